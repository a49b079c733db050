// What every simulated unit does alike: sit on a pseudo-terminal, take control
// lines on stdin, answer them on stdout, and wait for both in one loop until it
// is told to quit or gets SIGTERM/SIGINT.
// Plain C++20 and POSIX, no Qt and none of the program's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ptyhost {

using Byte = std::uint8_t;

// Seconds on the monotonic clock.
double nowSeconds();

// One line on stdout, flushed at once: a test waits for it.
void reply(const std::string& text);

class PtyHost {
public:
    // One turn of the loop: does what is due at `now` and returns how long the
    // loop may then wait for input at the most (seconds).
    using Turn = std::function<double(double now)>;
    using Received = std::function<void(const Byte* data, std::size_t size)>;
    using ControlLine = std::function<void(const std::string& line)>;

    explicit PtyHost(std::string program) : program_(std::move(program)) {}
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    bool lineOpen() const { return master_ >= 0; }
    // How many more bytes the line takes before they are lost on the wire, as
    // they are when nobody reads the slave side.
    std::size_t roomOnLine() const;
    ssize_t write(const Byte* data, std::size_t size);
    // A pulled cable: both ends close and the program's port sees the line go.
    void closeLine();

    // Quit when stdin reaches its end (a test that dies leaves nothing behind).
    void stopWhenControlEnds() { stopOnControlEnd_ = true; }
    // Ends the loop after the current turn.
    void stop() { stop_ = true; }

    // Opens the pseudo-terminal raw on both ends and, when `linkPath` is not
    // empty, points that path at its slave side (a file already there is
    // replaced). Prints "READY <slave device>", then runs turns and hands on
    // what the line and stdin bring until a stop; the link goes at the end.
    // Returns the exit status: 1 when there is no line to sit on.
    int run(const std::string& linkPath, const Turn& turn, const Received& received,
            const ControlLine& control);

private:
    bool open(const std::string& linkPath);
    void readLine(const Received& received);
    void readControl(const ControlLine& control);
    void removeLink();

    std::string program_;
    int master_ = -1;
    int slave_ = -1;   // kept open, so the line stays up between the program's opens
    std::string slavePath_;
    std::string linkPath_;
    bool controlOpen_ = true;
    std::string controlBuffer_;
    bool stopOnControlEnd_ = false;
    bool stop_ = false;
};

// Bytes leave one by one at the line's speed, so a packet arrives over a few
// milliseconds and never in a burst after a pause.
class PacedOutput {
public:
    PacedOutput(PtyHost& host, double bytesPerSecond);

    // Lost on the wire instead when nobody reads the line.
    void queue(const std::vector<Byte>& bytes);
    void flush(double now);
    void clear() { out_.clear(); }
    bool empty() const { return out_.empty(); }
    // How long the loop may wait, at most `untilDue`, while bytes are still
    // to go: in whole milliseconds, as waking more often only loads a busy machine.
    double wait(double untilDue) const;

private:
    PtyHost& host_;
    double bytesPerSecond_;
    double credit_ = 0;
    double lastCredit_;
    std::deque<Byte> out_;
};

} // namespace ptyhost
