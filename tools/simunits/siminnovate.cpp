// torvane-siminnovate: a simulated Innovate wide-band controller (or a chain of
// them) on a pseudo-terminal. It sends a data packet every 81.92 ms, unasked, at
// 19200 baud, as the head of a real chain does, and can be told to warm up, read
// free air, report errors, lose bytes, send junk or fall silent.
// Plain C++20 and POSIX, no Qt and none of the program's own code.
#include "ptyhost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ptyhost::Byte;
using ptyhost::nowSeconds;
using ptyhost::reply;

// A packet is queued once per period and then leaves at the line's byte rate. The longest one here
// is 22 bytes, about 11.5 ms of line time, so the line drains well before the next falls due.
constexpr double kPacketPeriod = 0.08192;   // 8 MHz / 655360
constexpr double kBytesPerSecond = 1920.0;  // 19200 baud, 10 bits a byte

// Function codes of a lambda channel.
enum Function { Lambda = 0, O2 = 1, Calibrating = 2, NeedCalibration = 3, WarmUp = 4, HeaterCal = 5, Error = 6 };

enum class Chain { Lc1, Lc2Ssi4, Ssi4Lc1, TwoLc1, Lm1, TwoSsi4Lc1 };

struct Settings {
    std::string linkPath;
    Chain chain = Chain::Lc1;
    // Eight bits, as the packets split it into a top bit and seven low ones. 147 is 0x93, so the
    // header word carries 1 and then 0x13.
    int afrMultiplier = 147;
    // Above zero only while a timed warm-up is wanted. It is set back to zero when the time is up
    // or a command takes over the reading, which keeps advance() from overwriting that reading.
    double warmUpSeconds = 0;
    bool sweep = false;
    double lambda = 1.0;
};

void usage()
{
    std::fputs(
        "usage: torvane-siminnovate [options]\n"
        "  --link PATH        symlink PATH -> slave device (replaced if present)\n"
        "  --chain NAME       lc1 (default), lc2-ssi4, ssi4-lc1, two-lc1, lm1 (the LM-1's older stream),\n"
        "                     ssi4-ssi4-lc1 (lambda the ninth input)\n"
        "  --afr-mult N       stoichiometric ratio times ten (default 147)\n"
        "  --lambda X         starting lambda (default 1.000)\n"
        "  --warmup SECONDS   start warming up, reading lambda after SECONDS\n"
        "  --sweep            lambda sweeps between 0.75 and 1.25\n"
        "stdin: lambda X | o2 PCT | warmup PCT | error N | state calibrating|need-cal|heater-cal\n"
        "       aux I V | sweep on|off | silent on|off | junk on|off | lose [N] | response\n"
        "       recording on|off | received | quit   (each answered OK, ERR or a value then OK)\n",
        stderr);
}

// False means the usage text has been printed and the caller should exit; settings read before the
// bad argument stay changed.
bool parseArgs(int argc, char **argv, Settings &s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps past the option only when a value follows. A trailing "--link" gets null, fails
        // its own test and every later one, and so ends in the usage branch.
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        const char *v = nullptr;
        if (a == "--link" && (v = next())) {
            s.linkPath = v;
        } else if (a == "--chain" && (v = next())) {
            const std::string c = v;
            if (c == "lc1") s.chain = Chain::Lc1;
            else if (c == "lc2-ssi4") s.chain = Chain::Lc2Ssi4;
            else if (c == "ssi4-lc1") s.chain = Chain::Ssi4Lc1;
            else if (c == "two-lc1") s.chain = Chain::TwoLc1;
            else if (c == "lm1") s.chain = Chain::Lm1;
            else if (c == "ssi4-ssi4-lc1") s.chain = Chain::TwoSsi4Lc1;
            else { usage(); return false; }
        } else if (a == "--afr-mult" && (v = next())) {
            // Keeps the low eight bits, so 300 becomes 44. Text that is not a number counts as 0.
            s.afrMultiplier = std::atoi(v) & 0xFF;
        } else if (a == "--lambda" && (v = next())) {
            s.lambda = std::atof(v);
        } else if (a == "--warmup" && (v = next())) {
            s.warmUpSeconds = std::atof(v);
        } else if (a == "--sweep") {
            s.sweep = true;
        } else {
            usage();
            return false;
        }
    }
    return true;
}

// Holds the simulated state and connects it to the host's loop. Stdin commands change the state,
// turn() keeps the beat, and queuePacket() moves warm-up and sweep on before packet() encodes the
// result for the paced line. Silence, junk and a lost byte are applied outside packet(), so the
// encoders know nothing of them.
class Controller {
public:
    explicit Controller(Settings s) : cfg_(std::move(s))
    {
        // Set even when starting in warm-up, so this lambda is what appears once the warm-up ends.
        setLambda(cfg_.lambda);
        sweep_ = cfg_.sweep;
        // Five entries, because the LM-1 stream reads indexes 0 to 4 unchecked. The chains send
        // only the first four.
        aux_ = {294, 1023, 0, 1023, 512};
        if (cfg_.warmUpSeconds > 0) {
            function_ = WarmUp;
            value_ = 0;
        }
    }
    int run();

private:
    // Thousandths above lambda 0.5, held to 13 bits: 1.000 gives 500, 0.75 gives 250, and anything
    // below 0.5 gives 0.
    void setLambda(double lambda) { lambdaValue_ = std::clamp(int(std::lround(lambda * 1000.0 - 500.0)), 0, 8191); }
    int readingValue() const { return function_ == Lambda ? lambdaValue_ : value_; }
    std::vector<Byte> packet();
    std::vector<Byte> oldPacket();
    void appendLambda(std::vector<Byte> &out, int function, int value) const;
    void queuePacket(double now);
    void advance(double now);
    double turn(double now);
    void command(const std::string &line);

    Settings cfg_;
    // Must stay declared before line_, which is constructed from it.
    ptyhost::PtyHost host_{"torvane-siminnovate"};
    ptyhost::PacedOutput line_{host_, kBytesPerSecond};

    int function_ = Lambda;
    int value_ = 0;        // the reading of a status function (O2, warm-up, error code)
    int lambdaValue_ = 500;
    std::vector<int> aux_;
    bool sweep_ = false;
    int sweepStep_ = 5;
    bool silent_ = false;
    bool junk_ = false;
    bool recording_ = false;
    int loseAt_ = -1;       // index of the byte of the next packet that goes missing
    bool response_ = false; // the next packet answers a query instead of carrying data
    long received_ = 0;

    double start_ = nowSeconds();
    // Starts equal to start_, so the first turn sends at once; start_ must therefore be
    // initialised first.
    double nextPacket_ = start_;
};

// Word 0: 0 1 0 F2 F1 F0 1 AF7 | 0 AF6..AF0; word 1: 0 0 L12..L7 | 0 L6..L0.
void Controller::appendLambda(std::vector<Byte> &out, int function, int value) const
{
    // Bit 7 stays clear in all four bytes, which leaves it to mark the packet header. With lambda
    // 1.000 and ratio 147 they are 43 13 03 74, since 500 is 3 * 128 + 116.
    out.push_back(Byte(0x42 | ((function & 7) << 2) | ((cfg_.afrMultiplier >> 7) & 1)));
    out.push_back(Byte(cfg_.afrMultiplier & 0x7F));
    out.push_back(Byte((value >> 7) & 0x3F));
    out.push_back(Byte(value & 0x7F));
}

std::vector<Byte> Controller::packet()
{
    // The older stream has no packet header or word count, so it bypasses everything below,
    // including the name-list answer.
    if (cfg_.chain == Chain::Lm1)
        return oldPacket();
    std::vector<Byte> body;
    auto addAux = [&](std::size_t count) {
        for (std::size_t i = 0; i < count && i < aux_.size(); ++i) {
            body.push_back(Byte((aux_[i] >> 7) & 0x3F));
            body.push_back(Byte(aux_[i] & 0x7F));
        }
    };
    const int reading = readingValue();
    switch (cfg_.chain) {
    case Chain::Lc1: appendLambda(body, function_, reading); break;
    case Chain::Lc2Ssi4: appendLambda(body, function_, reading); addAux(4); break;
    case Chain::Ssi4Lc1: addAux(4); appendLambda(body, function_, reading); break;
    case Chain::TwoSsi4Lc1:
        addAux(4);
        // The same four inputs go out again, putting eight words ahead of lambda.
        addAux(4);
        appendLambda(body, function_, reading);
        break;
    case Chain::TwoLc1:
        appendLambda(body, function_, reading);
        // The second controller reads 0.020 higher, 520 beside 500, so the two can be told apart.
        // A status value is repeated unchanged, because adding 20 would turn it into another error
        // code or percentage.
        appendLambda(body, function_, function_ == Lambda ? std::min(reading + 20, 8191) : reading);
        break;
    case Chain::Lm1: break;
    }
    const int words = int(body.size() / 2);
    std::vector<Byte> out;
    if (response_) {
        // A name-list answer for one device, "LC-1".
        response_ = false;
        // The second byte counts five words, matching the ten bytes after the header; change the
        // name field and the count together.
        out = {0xA2, 0x85, 0x01, 0x4E, 'L', 'C', '-', '1', 0, 0, 0, 0};
        return out;
    }
    // The count covers the body alone and relies on its even length. A single LC-1 has four body
    // bytes, so its header is B2 82, or F2 82 while recording.
    out.push_back(Byte(0xB2 | (recording_ ? 0x40 : 0) | ((words >> 7) & 1)));
    out.push_back(Byte(0x80 | (words & 0x7F)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The LM-1's own stream: 1 R F3..F0 0 AF7 | AF6..AF0, lambda, battery, five aux;
// only the first two words while it is not reading lambda or O2.
std::vector<Byte> Controller::oldPacket()
{
    const int reading = readingValue();
    std::vector<Byte> out;
    out.push_back(Byte(0x80 | (recording_ ? 0x40 : 0) | ((function_ & 0x0F) << 2) | ((cfg_.afrMultiplier >> 7) & 1)));
    out.push_back(Byte(cfg_.afrMultiplier & 0x7F));
    out.push_back(Byte((reading >> 7) & 0x3F));
    out.push_back(Byte(reading & 0x7F));
    if (function_ == Lambda || function_ == O2) {
        // Split as 6 and 92, giving the bytes 1E 5C with the divider in bits 3 to 5.
        const int battery = 860; // 12.6 V with divider 3
        out.push_back(Byte((3 << 3) | ((battery >> 7) & 0x07)));
        out.push_back(Byte(battery & 0x7F));
        for (int i = 0; i < 5; ++i) {
            // The aux command accepts 13 bits but this stream carries ten, so 1100 goes out as 76.
            const int v = aux_[std::size_t(i)] & 0x3FF;
            out.push_back(Byte((v >> 7) & 0x07));
            out.push_back(Byte(v & 0x7F));
        }
    }
    return out;
}

// Runs once per queued packet, junk included. While silent nothing calls it, so the sweep pauses,
// whereas warm-up follows the clock and catches up afterwards.
void Controller::advance(double now)
{
    if (function_ == WarmUp && cfg_.warmUpSeconds > 0) {
        const double elapsed = now - start_;
        if (elapsed >= cfg_.warmUpSeconds) {
            function_ = Lambda;
            cfg_.warmUpSeconds = 0;
        } else {
            // Real sensors report well under 100 % when they switch over.
            value_ = int(180.0 * elapsed / cfg_.warmUpSeconds);
        }
    }
    if (sweep_ && function_ == Lambda) {
        // From 500, fifty packets of 5 reach 750, about 4.1 s, and then the step turns round.
        lambdaValue_ += sweepStep_;
        if (lambdaValue_ >= 750 || lambdaValue_ <= 250)
            sweepStep_ = -sweepStep_;
    }
}

void Controller::queuePacket(double now)
{
    advance(now);
    std::vector<Byte> bytes;
    if (junk_) {
        // What a line at the wrong speed or another device gives: no header ever completes.
        bytes = {0x00, 0x00, 0xFF, 0xFE, 0x7F, 0x13, 0x11, 0x40, 0x20};
    } else {
        bytes = packet();
        // An index past the end stays pending until a long enough packet comes; a negative one
        // loses nothing. The header still counts the missing byte.
        if (loseAt_ >= 0 && loseAt_ < int(bytes.size())) {
            bytes.erase(bytes.begin() + loseAt_);
            loseAt_ = -1;
        }
    }
    line_.queue(bytes);
}

void Controller::command(const std::string &line)
{
    std::istringstream in(line);
    std::string word, arg;
    in >> word;
    // Any word but on or off leaves the flag as it was and makes the command answer ERR.
    auto onOff = [&](bool &flag) {
        in >> arg;
        if (arg != "on" && arg != "off")
            return false;
        flag = arg == "on";
        return true;
    };
    bool ok = true;
    if (word == "lambda") {
        double x = 0;
        ok = bool(in >> x);
        if (ok) {
            setLambda(x);
            function_ = Lambda;
            // Ends a timed warm-up for good, so the lambda given here holds.
            cfg_.warmUpSeconds = 0;
        }
    } else if (word == "o2" || word == "warmup") {
        double pct = 0;
        ok = bool(in >> pct);
        if (ok) {
            function_ = word == "o2" ? O2 : WarmUp;
            value_ = std::clamp(int(std::lround(pct * 10.0)), 0, 8191);
            cfg_.warmUpSeconds = 0;
        }
    } else if (word == "error") {
        int code = 0;
        ok = bool(in >> code);
        if (ok) {
            function_ = Error;
            value_ = code & 0x1FFF;
        }
    } else if (word == "state") {
        in >> arg;
        if (arg == "calibrating") function_ = Calibrating;
        else if (arg == "need-cal") function_ = NeedCalibration;
        else if (arg == "heater-cal") function_ = HeaterCal;
        else ok = false;
        value_ = 0;
    } else if (word == "aux") {
        int i = -1, v = 0;
        ok = bool(in >> i >> v) && i >= 0 && i < int(aux_.size());
        if (ok)
            aux_[std::size_t(i)] = v & 0x1FFF;
    } else if (word == "sweep") {
        ok = onOff(sweep_);
    } else if (word == "silent") {
        ok = onOff(silent_);
    } else if (word == "junk") {
        ok = onOff(junk_);
    } else if (word == "recording") {
        ok = onOff(recording_);
    } else if (word == "lose") {
        int at = 3;
        // A failed read of text can store 0 in the variable, so the default has to be put back.
        if (!(in >> at))
            at = 3;
        loseAt_ = at;
    } else if (word == "response") {
        response_ = true;
    } else if (word == "received") {
        reply("RECEIVED " + std::to_string(received_));
    } else if (word == "quit") {
        host_.stop();
    } else {
        ok = false;
    }
    reply(ok ? "OK" : "ERR");
}

double Controller::turn(double now)
{
    if (now >= nextPacket_) {
        if (!silent_)
            queuePacket(now);
        // Keep the beat; after a stall, start afresh rather than send a burst.
        nextPacket_ += kPacketPeriod;
        // Due at 1.000 and called at 1.010, the next packet is due at 1.08192. Called at 1.300,
        // that time has passed, so it moves to 1.38192.
        if (nextPacket_ < now)
            nextPacket_ = now + kPacketPeriod;
    }
    // Comes after queuing so that a new packet can start leaving in this same turn.
    line_.flush(now);

    return line_.wait(nextPacket_ - now);
}

int Controller::run()
{
    // Bytes from the other side are only counted, for the "received" command; no packet depends on
    // them.
    return host_.run(cfg_.linkPath, [this](double now) { return turn(now); },
              [this](const Byte *, std::size_t size) { received_ += long(size); },
              [this](const std::string &line) { command(line); });
}

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    if (!parseArgs(argc, argv, s))
        return 2;
    return Controller(std::move(s)).run();
}
