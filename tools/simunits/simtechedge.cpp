// torvane-simtechedge: a simulated TechEdge wide-band controller on a
// pseudo-terminal. It answers the ASCII set-up dialogue (each command ends in
// CR) and, after "t1", streams its 28-byte binary sample frames at 19200 baud.
// It can be told to send lambda words outside the controller's range, frames
// whose data hold a false sync pair, or to fall silent.
// Plain C++20 and POSIX, no Qt and none of the program's own code.
#include "ptyhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using ptyhost::Byte;
using ptyhost::nowSeconds;
using ptyhost::reply;

constexpr int kFrameLength = 28;
constexpr double kBytesPerSecond = 1920.0; // 19200 baud, 10 bits a byte
constexpr double kReplyDelay = 0.03;       // a reply comes a little after its command
// Where a frame's data can hold a false sync pair, and the word that would then be read.
constexpr int kFalseSyncOffset = 12;
// Lambda words above the controller's range (0 to 8191), in turn.
constexpr int kBadWords[] = {8192, 12000, 20000, 32767};

struct Settings {
    std::string linkPath;
    std::string version = "2.16";
    int word = 4096; // 14.70
    int status = 0;
    int heater = 0;
    int periodMs = 20;
    int badEvery = 0;       // every Nth frame carries a word out of range (0: none)
    int falseSyncEvery = 0; // every Nth frame holds 5A A5 in its data (0: none)
};

void usage()
{
    std::fputs(
        "usage: torvane-simtechedge [options]\n"
        "  --link PATH            symlink PATH -> slave device (replaced if present)\n"
        "  --version TEXT         the four-character firmware version (2.16)\n"
        "  --word N               lambda word, 0 to 8191 in range (4096: 14.70)\n"
        "  --status N --heater N  status and heater bytes (0)\n"
        "  --period MS            one frame every MS milliseconds (20)\n"
        "  --bad-every N          every Nth frame carries a word above the range\n"
        "  --false-sync-every N   every Nth frame holds a sync pair inside its data\n"
        "stdin: word N | status N | heater N | bad-every N | false-sync-every N\n"
        "       silent on|off | commands | quit   (each answered OK or ERR)\n",
        stderr);
}

bool parseArgs(int argc, char **argv, Settings &s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            usage();
            return false;
        }
        ++i;
        if (a == "--link") s.linkPath = v;
        else if (a == "--version") s.version = v;
        else if (a == "--word") s.word = std::atoi(v) & 0xFFFF;
        else if (a == "--status") s.status = std::atoi(v) & 0xFF;
        else if (a == "--heater") s.heater = std::atoi(v) & 0xFF;
        else if (a == "--period") s.periodMs = std::max(1, std::atoi(v));
        else if (a == "--bad-every") s.badEvery = std::max(0, std::atoi(v));
        else if (a == "--false-sync-every") s.falseSyncEvery = std::max(0, std::atoi(v));
        else {
            usage();
            return false;
        }
    }
    s.version.resize(4, ' ');
    return true;
}

class Controller {
public:
    explicit Controller(Settings s) : cfg_(std::move(s)) {}
    int run();

private:
    std::vector<Byte> frame();
    void queue(const std::string &text) { line_.queue(std::vector<Byte>(text.begin(), text.end())); }
    double turn(double now);
    void receive(const Byte *data, std::size_t size, double now);
    void answer(const std::string &command, double now);
    void command(const std::string &line);

    Settings cfg_;
    ptyhost::PtyHost host_{"torvane-simtechedge"};
    ptyhost::PacedOutput line_{host_, kBytesPerSecond};
    std::string pendingCommand_;
    std::vector<std::string> commandsSeen_;

    bool streaming_ = false;
    bool silent_ = false;
    unsigned frameCount_ = 0;
    unsigned badCount_ = 0;
    double nextFrame_ = 0;
    std::deque<std::pair<double, std::string>> replies_; // due time, text
};

// 0-1 sync, 2-3 frame counter, 7-8 lambda word, 9-24 inputs and temperatures,
// 25 status, 26 heater, 27 checksum.
std::vector<Byte> Controller::frame()
{
    ++frameCount_;
    std::vector<Byte> f(kFrameLength, 0x11);
    f[0] = 0x5A;
    f[1] = 0xA5;
    f[2] = Byte(frameCount_ >> 8);
    f[3] = Byte(frameCount_);
    int word = cfg_.word;
    if (cfg_.badEvery > 0 && frameCount_ % unsigned(cfg_.badEvery) == 0)
        word = kBadWords[badCount_++ % std::size(kBadWords)];
    f[7] = Byte(word >> 8);
    f[8] = Byte(word);
    if (cfg_.falseSyncEvery > 0 && frameCount_ % unsigned(cfg_.falseSyncEvery) == 0) {
        // Data that happen to look like a sync pair, with a plausible word after it.
        f[kFalseSyncOffset] = 0x5A;
        f[kFalseSyncOffset + 1] = 0xA5;
        f[kFalseSyncOffset + 7] = 0x02;
        f[kFalseSyncOffset + 8] = 0x00;
    }
    f[25] = Byte(cfg_.status);
    f[26] = Byte(cfg_.heater);
    unsigned sum = 0;
    for (int i = 0; i < kFrameLength - 1; ++i)
        sum += f[std::size_t(i)];
    f[27] = Byte(sum);
    return f;
}

void Controller::receive(const Byte *data, std::size_t size, double now)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r') {
            answer(pendingCommand_, now);
            pendingCommand_.clear();
        } else if (data[i] != '\n') {
            pendingCommand_ += char(data[i]);
        }
    }
}

// Replies are at least ten bytes, the link's receive threshold during the dialogue.
// They leave at the line's speed, so the link may take a reply in two blocks.
void Controller::answer(const std::string &command, double now)
{
    commandsSeen_.push_back(command);
    if (command == "tf") {
        // A frame in flight is finished before the reply, as the controller's own UART does.
        streaming_ = false;
        replies_.clear();
        // Exactly the link's threshold: nothing of it is left to precede the version reply.
        queue("tf\r\nreset\r");
    } else if (command == "v") {
        replies_.emplace_back(now + kReplyDelay, "v\r\n> " + cfg_.version + "\r\n");
    } else if (command == "s03e1") {
        replies_.emplace_back(now + kReplyDelay, "\r\n> 03E1\r\n");
    } else if (command == "s0406" || command == "w") {
        replies_.emplace_back(now + kReplyDelay, "> " + command + "ok....\r\n");
    } else if (command == "t1") {
        replies_.emplace_back(now + kReplyDelay, std::string());
    }
}

void Controller::command(const std::string &line)
{
    std::istringstream in(line);
    std::string word, arg;
    in >> word;
    int n = 0;
    bool ok = true;
    if (word == "word" && (in >> n)) cfg_.word = n & 0xFFFF;
    else if (word == "status" && (in >> n)) cfg_.status = n & 0xFF;
    else if (word == "heater" && (in >> n)) cfg_.heater = n & 0xFF;
    else if (word == "bad-every" && (in >> n)) cfg_.badEvery = std::max(0, n);
    else if (word == "false-sync-every" && (in >> n)) cfg_.falseSyncEvery = std::max(0, n);
    else if (word == "silent" && (in >> arg) && (arg == "on" || arg == "off")) silent_ = arg == "on";
    else if (word == "commands") {
        std::string all;
        for (const std::string &c : commandsSeen_)
            all += (all.empty() ? "" : ",") + c;
        reply("COMMANDS " + all);
    } else if (word == "quit") host_.stop();
    else ok = false;
    reply(ok ? "OK" : "ERR");
}

double Controller::turn(double now)
{
    while (!replies_.empty() && replies_.front().first <= now) {
        const std::string text = replies_.front().second;
        replies_.pop_front();
        if (text.empty()) {
            streaming_ = true; // "t1": the binary stream starts
            nextFrame_ = now;
        } else {
            queue(text);
        }
    }
    const double period = cfg_.periodMs / 1000.0;
    if (streaming_ && now >= nextFrame_) {
        if (!silent_)
            line_.queue(frame());
        nextFrame_ += period;
        if (nextFrame_ < now)
            nextFrame_ = now + period;
    }
    line_.flush(now);

    double wait = 0.2;
    if (streaming_)
        wait = std::min(wait, nextFrame_ - now);
    if (!replies_.empty())
        wait = std::min(wait, replies_.front().first - now);
    return line_.wait(wait);
}

int Controller::run()
{
    return host_.run(cfg_.linkPath, [this](double now) { return turn(now); },
              [this](const Byte *data, std::size_t size) { receive(data, size, nowSeconds()); },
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
