// A line model for the stream reader: a unit streaming `FF n data` frames at 9600 baud
// with values that drift as an engine's do (a few fast, most slow), a pair FF + count
// standing in the data (or none), and one kind of disturbance per line. The reader is fed
// a byte at a time; where it stays in doubt for a second the stream starts afresh, as the
// link does. Per line: frames handed on (% of sent), frames the unit never sent (and of
// them, frames whose lost bytes noise made up: a byte changed in flight), restarts a
// minute and the share of the time in doubt. The pair stands at the start, the middle or the
// end of the data, moves, or flips: a switch in the middle reading FF and FE in turn before a
// value equal to the count.
//
// With "sweeping", every value moves all the time, as a running engine's do: 16-bit values
// whose low bytes leap by tens a frame, the others sweeping up and down by a step or so a
// frame, past each other's values; frames of 17, 8 and 6 data bytes.
//
//     frame_line_model [seconds per line, default 600] [seed] [sweeping]
#include "link/FrameStream.h"

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 9600.0; // 10 bits a byte at 9600 baud
constexpr double kDoubtRestartMs = 1000.0;
constexpr double kRestartMs = 150.0; // the stop, its answer and the request before frames come again

enum class Pair { None, Start, Middle, End, Moving, Flipping };
enum class Fault { Clean, Garbage, Lost, Stray, Cut };

struct LineShape {
    int count;
    Pair pair;
    Fault fault;
    double percent;
};

struct Result {
    long long sent = 0;
    long long handed = 0;
    long long neverSent = 0;
    long long changedInFlight = 0;
    long long restarts = 0;
    double doubtMs = 0;
    double totalMs = 0;
};

const char *pairName(Pair p)
{
    switch (p) {
    case Pair::None: return "none";
    case Pair::Start: return "start";
    case Pair::Middle: return "middle";
    case Pair::End: return "end";
    case Pair::Moving: return "moving";
    case Pair::Flipping: return "flipping";
    }
    return "";
}

std::string faultName(const LineShape &l)
{
    char text[48];
    switch (l.fault) {
    case Fault::Clean: return "clean";
    case Fault::Garbage: std::snprintf(text, sizeof text, "gap garbage %g %%", l.percent); break;
    case Fault::Lost: std::snprintf(text, sizeof text, "lost bytes %g %%", l.percent); break;
    case Fault::Stray: std::snprintf(text, sizeof text, "stray pairs %g %%", l.percent); break;
    case Fault::Cut: std::snprintf(text, sizeof text, "cut frames %g %%", l.percent); break;
    }
    return text;
}

// The unit: its register values and the frames it sends.
class Unit {
public:
    Unit(int count, Pair pair, bool sweeping, std::mt19937 &random)
        : count_(count), pair_(pair), sweeping_(sweeping), random_(random), values_(count)
    {
        for (int &v : values_)
            v = draw(0xFE);
        fast_ = std::max(1, count / 6);
        for (int i = 0; sweeping && i < count; ++i)
            sweeps_.push_back(Sweep{double(values_[i]), 20.0 + draw(40), 4000.0 + draw(4000), double(draw(1000)) / 1000.0});
        placePair();
    }
    QByteArray nextFrame(double nowMs)
    {
        if (sweeping_) {
            sweepValues(nowMs);
        } else {
            // Fast values move every frame, slow ones now and then, by little.
            for (int i = 0; i < count_; ++i) {
                const bool fast = i % (count_ / fast_) == 1;
                if (fast || draw(50) == 0)
                    values_[i] = std::clamp(values_[i] + draw(fast ? 17 : 3) - (fast ? 8 : 1), 0, 0xFE);
            }
        }
        if (pair_ == Pair::Moving && nowMs >= nextMoveMs_) {
            nextMoveMs_ = nowMs + 2000 + draw(4000);
            pairAt_ = draw(4) == 0 ? -1 : draw(count_ - 1);
        }
        QByteArray frame(count_ + 2, 0);
        frame[0] = char(0xFF);
        frame[1] = char(count_);
        for (int i = 0; i < count_; ++i)
            frame[2 + i] = char(values_[i]);
        if (pairAt_ >= 0) {
            frame[2 + pairAt_] = char(pair_ == Pair::Flipping && frames_ % 2 ? 0xFE : 0xFF);
            frame[3 + pairAt_] = char(count_);
        }
        ++frames_;
        return frame;
    }
    int draw(int n) { return int(random_() % unsigned(n)); }

private:
    struct Sweep {
        double middle;
        double amplitude;
        double periodMs;
        double phase; // of a period
    };
    double swept(const Sweep &w, double nowMs) const
    {
        return w.middle + w.amplitude * std::sin(2 * 3.14159265358979 * (nowMs / w.periodMs + w.phase));
    }
    // Each sixth register begins a 16-bit value (high byte first) swinging by a few thousand in
    // a few seconds, its low byte by tens a frame; the others sweep by tens.
    void sweepValues(double nowMs)
    {
        for (int i = 0; i < count_; ++i) {
            if (i % 6 == 0 && i + 1 < count_) {
                const Sweep &w = sweeps_[std::size_t(i)];
                const int wide = int((w.middle + 30.0) * 128.0 + 40.0 * (swept(w, nowMs) - w.middle));
                values_[i] = std::min(0xFE, wide >> 8);
                values_[i + 1] = std::min(0xFE, wide & 0xFF);
                ++i;
            } else {
                values_[i] = std::clamp(int(swept(sweeps_[std::size_t(i)], nowMs)), 0, 0xFE);
            }
        }
    }
    void placePair()
    {
        switch (pair_) {
        case Pair::None: pairAt_ = -1; break;
        case Pair::Start: pairAt_ = 0; break;
        case Pair::Middle:
        case Pair::Flipping: pairAt_ = count_ / 2 - 1; break;
        case Pair::End: pairAt_ = count_ - 2; break;
        case Pair::Moving: pairAt_ = draw(count_ - 1); break;
        }
    }
    int count_;
    Pair pair_;
    bool sweeping_;
    std::mt19937 &random_;
    std::vector<int> values_;
    std::vector<Sweep> sweeps_;
    int fast_ = 1;
    int pairAt_ = -1;
    double nextMoveMs_ = 0;
    long long frames_ = 0;
};

Result runLine(const LineShape &shape, double seconds, unsigned seed, bool sweeping)
{
    std::mt19937 random(seed);
    Unit unit(shape.count, shape.pair, sweeping, random);
    frames::FrameStream reader;
    Result r;
    const int length = shape.count + 2;
    const double endMs = seconds * 1000.0;
    QSet<QByteArray> sent;     // whole frames the unit sent
    QSet<QByteArray> inFlight; // bytes between two of its headers a frame apart that are no frame it sent
    QByteArray wire;           // the current stream's bytes, for the headers' places
    std::vector<qsizetype> headerAt; // where the unit's headers stand in `wire`
    double now = 0;
    double doubtSince = -1;
    while (now < endMs) {
        QByteArray frame = unit.nextFrame(now);
        QByteArray bytes = frame;
        QByteArray before;
        const bool disturbed = shape.fault != Fault::Clean && random() % 100000 < unsigned(shape.percent * 1000);
        if (disturbed) {
            switch (shape.fault) {
            case Fault::Garbage:
                for (int n = 1 + unit.draw(3); n > 0; --n)
                    before += char(unit.draw(256));
                break;
            case Fault::Lost: bytes.remove(2 + unit.draw(shape.count), 1); break;
            case Fault::Stray: before = frame.left(2); break;
            case Fault::Cut: bytes.truncate(1 + unit.draw(length - 1)); break;
            case Fault::Clean: break;
            }
        }
        sent.insert(frame);
        ++r.sent;
        headerAt.push_back(wire.size() + before.size());
        if (headerAt.size() >= 2) {
            const qsizetype a = headerAt[headerAt.size() - 2], b = headerAt.back();
            if (b - a == length) {
                const QByteArray between = wire.mid(a, length);
                if (!sent.contains(between))
                    inFlight.insert(between);
            }
        }
        const QByteArray all = before + bytes;
        wire += all;
        bool restarted = false;
        for (qsizetype i = 0; i < all.size() && !restarted; ++i) {
            now += kByteMs;
            const auto handed = reader.take(all.mid(i, 1), shape.count);
            if (handed) {
                ++r.handed;
                if (!sent.contains(*handed)) {
                    ++r.neverSent;
                    if (inFlight.contains(*handed))
                        ++r.changedInFlight;
                }
            }
            if (reader.inDoubt())
                r.doubtMs += kByteMs;
            // Doubt lasts until a grid is taken again, as the link times it: a break meanwhile,
            // which ends the chains for a moment, does not end it.
            if (handed || reader.locked() || (doubtSince < 0 && !reader.inDoubt()))
                doubtSince = -1;
            else if (doubtSince < 0)
                doubtSince = now;
            else if (now - doubtSince >= kDoubtRestartMs)
                restarted = true;
        }
        if (restarted) {
            // The link stops the stream and asks for it again: the frame in flight is lost.
            ++r.restarts;
            now += kRestartMs;
            reader.restart();
            wire.clear();
            headerAt.clear();
            doubtSince = -1;
        } else if (wire.size() > 4096) {
            const qsizetype drop = wire.size() - 1024;
            wire.remove(0, drop);
            for (qsizetype &h : headerAt)
                h -= drop;
            headerAt.erase(headerAt.begin(), headerAt.end() - std::min<std::size_t>(headerAt.size(), 4));
        }
    }
    r.totalMs = now;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 56u;
    const bool sweeping = argc > 3 && std::string(argv[3]) == "sweeping";
    if (seconds <= 0 || (argc > 3 && !sweeping)) {
        std::fprintf(stderr, "usage: frame_line_model [seconds per line] [seed] [sweeping]\n");
        return 2;
    }
    const std::vector<std::pair<Fault, double>> faults = {
        {Fault::Clean, 0},   {Fault::Garbage, 1}, {Fault::Garbage, 3}, {Fault::Garbage, 5}, {Fault::Lost, 0.3},
        {Fault::Lost, 1},    {Fault::Stray, 0.5}, {Fault::Stray, 2},   {Fault::Cut, 1},
    };
    std::printf("| count | pair | line | sent | handed on | never sent (in flight) | restarts/min | in doubt |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int count : sweeping ? std::vector<int>{17, 8, 6} : std::vector<int>{17, 6}) {
        for (auto [fault, percent] : faults) {
            for (Pair pair : {Pair::None, Pair::Start, Pair::Middle, Pair::End, Pair::Moving, Pair::Flipping}) {
                const LineShape shape{count, pair, fault, percent};
                const Result r = runLine(shape, seconds, seed + unsigned(count) * 1000 + unsigned(pair) * 100
                                                          + unsigned(fault) * 10 + unsigned(percent * 10),
                                        sweeping);
                std::printf("| %d | %s | %s | %lld | %.1f %% | %lld (%lld) | %.2f | %.1f %% |\n", count,
                            pairName(pair), faultName(shape).c_str(), r.sent, 100.0 * double(r.handed) / double(r.sent),
                            r.neverSent, r.changedInFlight, double(r.restarts) * 60000.0 / r.totalMs,
                            100.0 * r.doubtMs / r.totalMs);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
