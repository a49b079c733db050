// Self-test of torvane-simunits: starts the simulator as a child process,
// opens the slave side of its pty raw, and talks to it the way the program
// does, checking the answers, a few stream frames and some fault options.
//
// usage: simunits_selftest /path/to/torvane-simunits

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Byte = std::uint8_t;
using Bytes = std::vector<Byte>;
using Clock = std::chrono::steady_clock;

int g_failures = 0;
std::string g_binary;

#define CHECK(cond, ...)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            ++g_failures;                                                                  \
            std::fprintf(stderr, "FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);           \
            std::fprintf(stderr, __VA_ARGS__);                                             \
            std::fputc('\n', stderr);                                                      \
        }                                                                                  \
    } while (0)

std::string hex(const Bytes& b, std::size_t max = 48)
{
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < b.size() && i < max; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", b[i]);
        s += buf;
    }
    if (b.size() > max) s += "...";
    return s;
}

long msSince(Clock::time_point t0)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// One running simulator with its control pipes and the opened slave device.
class Sim {
public:
    bool start(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[0]); close(in[1]); close(out[0]); close(out[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(g_binary.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(g_binary.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        ctlIn_ = in[1];
        ctlOut_ = out[0];

        std::string line = readLine(5000);
        if (line.rfind("READY ", 0) != 0) {
            std::fprintf(stderr, "no READY line, got '%s'\n", line.c_str());
            return false;
        }
        slave_ = line.substr(6);
        port_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (port_ < 0) {
            std::perror("open slave");
            return false;
        }
        termios tio{};
        tcgetattr(port_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(port_, TCSANOW, &tio);
        tcflush(port_, TCIOFLUSH);
        return true;
    }

    ~Sim() { stop(); }

    // Holds the simulator up as a busy machine can, or lets it run again.
    void hold(bool on)
    {
        if (pid_ <= 0) return;
        kill(pid_, on ? SIGSTOP : SIGCONT);
        // The stop takes effect some time after kill() returns: wait for it, or a byte sent
        // next may still be read by a simulator that was never held up.
        if (on) {
            int status = 0;
            waitpid(pid_, &status, WUNTRACED);
        }
    }

    // Ends the child; returns its exit status (or -1).
    int stop()
    {
        if (port_ >= 0) close(port_);
        port_ = -1;
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        close(ctlIn_);
        close(ctlOut_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int waitExit(int timeoutMs)
    {
        auto t0 = Clock::now();
        while (msSince(t0) < timeoutMs) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                close(ctlIn_);
                close(ctlOut_);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -2;
    }

    // Sends `sig` while stdin is kept full of blank lines (they get no answer),
    // so the simulator never finds its input quiet; returns the exit status, or
    // -2 when it is still running after timeoutMs (then it is killed).
    int stopWhileFlooded(int sig, int timeoutMs)
    {
        fcntl(ctlIn_, F_SETFL, fcntl(ctlIn_, F_GETFL) | O_NONBLOCK);
        const std::string blank(4096, '\n');
        while (write(ctlIn_, blank.data(), blank.size()) > 0) {
        }
        kill(pid_, sig);
        auto t0 = Clock::now();
        while (msSince(t0) < timeoutMs) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                close(ctlIn_);
                close(ctlOut_);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd p{ctlIn_, POLLOUT, 0};
            if (poll(&p, 1, 1) > 0 && (p.revents & POLLOUT))
                [[maybe_unused]] ssize_t n = write(ctlIn_, blank.data(), blank.size());
        }
        kill(pid_, SIGKILL);
        return -2;
    }

    std::string readLine(int timeoutMs)
    {
        std::string line;
        auto t0 = Clock::now();
        while (msSince(t0) < timeoutMs) {
            pollfd p{ctlOut_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            if (read(ctlOut_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    bool control(const std::string& cmd)
    {
        std::string l = cmd + "\n";
        if (write(ctlIn_, l.data(), l.size()) != ssize_t(l.size())) return false;
        return readLine(2000) == "OK";
    }

    void send(const Bytes& b)
    {
        if (write(port_, b.data(), b.size()) != ssize_t(b.size())) std::perror("write");
    }

    // Reads until the line has been quiet for quietMs, or maxMs in all.
    Bytes collect(int quietMs = 200, int maxMs = 2000)
    {
        Bytes got;
        auto t0 = Clock::now();
        auto last = Clock::now();
        while (msSince(t0) < maxMs && msSince(last) < quietMs) {
            pollfd p{port_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            Byte buf[256];
            ssize_t n = read(port_, buf, sizeof buf);
            if (n > 0) {
                got.insert(got.end(), buf, buf + n);
                last = Clock::now();
            }
        }
        return got;
    }

    // Reads for ms milliseconds, noting the size of every read.
    Bytes readChunks(int ms, std::vector<std::size_t>& sizes)
    {
        Bytes got;
        auto t0 = Clock::now();
        while (msSince(t0) < ms) {
            pollfd p{port_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            // Let a chunk that is still arriving byte by byte show as such.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            Byte buf[512];
            ssize_t n = read(port_, buf, sizeof buf);
            if (n > 0) {
                got.insert(got.end(), buf, buf + n);
                sizes.push_back(std::size_t(n));
            }
        }
        return got;
    }

    // True when the line has been closed under the port (read fails or hangs up).
    bool lineClosed(int maxMs)
    {
        auto t0 = Clock::now();
        while (msSince(t0) < maxMs) {
            pollfd p{port_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0 && (p.revents & (POLLHUP | POLLERR))) return true;
            Byte b;
            if (p.revents & POLLIN) {
                ssize_t n = read(port_, &b, 1);
                if (n < 0 && errno == EIO) return true;
            }
        }
        return false;
    }

    // Reads until at least `count` bytes have come, or maxMs in all: a busy machine may
    // schedule the simulator late, so a test waits for the bytes it needs, not for a time.
    Bytes readAtLeast(std::size_t count, int maxMs = 5000)
    {
        Bytes got;
        auto t0 = Clock::now();
        while (got.size() < count && msSince(t0) < maxMs) {
            pollfd p{port_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            Byte buf[256];
            ssize_t n = read(port_, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Reads until `stop` arrives (included) or the time is up.
    Bytes readUntil(Byte stop, int maxMs)
    {
        Bytes got;
        auto t0 = Clock::now();
        while (msSince(t0) < maxMs) {
            pollfd p{port_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            Byte b;
            while (read(port_, &b, 1) == 1) {
                got.push_back(b);
                if (b == stop) return got;
            }
        }
        return got;
    }

    // A busy machine can take a while to schedule the simulator: wait long enough
    // for a quiet line to mean "no more answer".
    // Sends and reads the answer: waits for its first byte (a busy machine may schedule the
    // simulator late), then until the line has been quiet for quietMs.
    Bytes exchange(const Bytes& b, int quietMs = 200)
    {
        send(b);
        Bytes got = readAtLeast(1);
        const Bytes rest = collect(quietMs);
        got.insert(got.end(), rest.begin(), rest.end());
        return got;
    }

    // Sends where no answer is due, and reads what comes anyway for quietMs.
    Bytes exchangeUnanswered(const Bytes& b, int quietMs = 200)
    {
        send(b);
        return collect(quietMs);
    }

    const std::string& slave() const { return slave_; }

private:
    pid_t pid_ = -1;
    int ctlIn_ = -1;
    int ctlOut_ = -1;
    int port_ = -1;
    std::string slave_;
};

// Position of the first frame header (0xFF, n) in `b`, or -1.
// A file's text, and the file removed.
std::string takeFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f))
            text += buf;
        std::fclose(f);
    }
    std::remove(path.c_str());
    return text;
}

long findHeader(const Bytes& b, Byte n, std::size_t from = 0)
{
    for (std::size_t i = from; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == n) return long(i);
    return -1;
}

// Counts back-to-back frames equal to `frame` starting at its first occurrence.
int countFrames(const Bytes& b, const Bytes& frame)
{
    long p = findHeader(b, frame[1]);
    if (p < 0) return 0;
    int count = 0;
    for (std::size_t i = std::size_t(p); i + frame.size() <= b.size(); i += frame.size()) {
        if (!std::equal(frame.begin(), frame.end(), b.begin() + long(i))) break;
        ++count;
    }
    return count;
}

void testEngineAndHicas()
{
    const std::string link = "/tmp/simunits-selftest-" + std::to_string(getpid());
    Sim sim;
    if (!sim.start({"--link", link, "--ecu-part", "AB123", "--value", "00=12", "--value",
                    "0B=34"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    char target[256] = {};
    CHECK(readlink(link.c_str(), target, sizeof target - 1) > 0 && sim.slave() == target,
          "link %s -> '%s', slave %s", link.c_str(), target, sim.slave().c_str());

    // Nobody awake yet: a command gets no answer.
    Bytes r = sim.exchangeUnanswered({0xD0});
    CHECK(r.empty(), "answer before wake-up: %s", hex(r).c_str());

    // Wake-up: no answer to the two 0xFF, 255 - id to the id.
    r = sim.exchangeUnanswered({0xFF});
    CHECK(r.empty(), "answer to 0xFF: %s", hex(r).c_str());
    r = sim.exchangeUnanswered({0xFF});
    CHECK(r.empty(), "answer to 0xFF: %s", hex(r).c_str());
    r = sim.exchange({0xEF});
    CHECK(r == Bytes{0x10}, "wake-up answer: %s", hex(r).c_str());

    // Unit information stream.
    r = sim.exchange({0xD0});
    CHECK(r == Bytes{0x2F}, "0xD0 answer: %s", hex(r).c_str());
    sim.send({0xF0});
    // 9600 baud is 960 bytes a second: 288 bytes take 300 ms on the wire, never less.
    const auto streamStart = Clock::now();
    r = sim.readAtLeast(288);
    const long streamMs = long(msSince(streamStart));
    CHECK(r.size() == 288 && streamMs >= 250, "paced stream: %zu bytes in %ld ms", r.size(), streamMs);
    long p = findHeader(r, 0x16);
    CHECK(p == 0, "information frame header at %ld: %s", p, hex(r).c_str());
    if (p >= 0 && r.size() >= std::size_t(p) + 24) {
        const Byte* d = r.data() + p + 2;
        CHECK(std::string(d + 17, d + 22) == "AB123", "part suffix '%s'",
              std::string(d + 17, d + 22).c_str());
        CHECK((d[0] & 0x10) == 0, "diesel bit set: %02X", d[0]);
        CHECK(r.size() >= std::size_t(p) + 48 && r[p + 24] == 0xFF && r[p + 25] == 0x16,
              "frames not back to back: %s", hex(r, 60).c_str());
    }
    sim.send({0x30});
    r = sim.readUntil(0xCF, 500);
    CHECK(!r.empty() && r.back() == 0xCF, "0x30 answer: %s", hex(r).c_str());
    r = sim.collect(60);
    CHECK(r.empty(), "bytes after 0xCF: %s", hex(r).c_str());

    // Register stream of two registers, in request order.
    CHECK(sim.exchange({0x5A}) == Bytes{0xA5}, "0x5A answer");
    CHECK(sim.exchange({0x00}) == Bytes{0x00}, "register 00 echo");
    CHECK(sim.exchange({0x5A}) == Bytes{0xA5}, "0x5A answer");
    CHECK(sim.exchange({0x0B}) == Bytes{0x0B}, "register 0B echo");
    sim.send({0xF0});
    r = sim.readAtLeast(11 * 4);
    CHECK(countFrames(r, {0xFF, 0x02, 0x12, 0x34}) >= 10, "register frames: %s", hex(r).c_str());
    sim.send({0x30});
    r = sim.readUntil(0xCF, 500);
    CHECK(!r.empty() && r.back() == 0xCF, "0x30 answer: %s", hex(r).c_str());
    sim.collect(30);

    // An unsupported register is answered with another byte.
    CHECK(sim.exchange({0x5A}) == Bytes{0xA5}, "0x5A answer");
    r = sim.exchange({0x50});
    CHECK(r == Bytes{0x00}, "unsupported register answer: %s", hex(r).c_str());
    CHECK(sim.exchange({0x30}) == Bytes{0xCF}, "0x30 answer");

    // Memory read: 0xFF as an address byte is an argument, not a wake-up.
    CHECK(sim.exchange({0xC9}) == Bytes{0x36}, "memory read answer");
    CHECK(sim.exchange({0x12}) == Bytes{0x12}, "address high echo");
    CHECK(sim.exchange({0x34}) == Bytes{0x34}, "address low echo");
    CHECK(sim.exchange({0xC9}) == Bytes{0x36}, "memory read answer");
    r = sim.exchange({0xFF});
    CHECK(r == Bytes{0xFF}, "address high FF echo: %s", hex(r).c_str());
    r = sim.exchange({0xFF});
    CHECK(r == Bytes{0xFF}, "address low FF echo: %s", hex(r).c_str());
    sim.send({0xF0});
    r = sim.readAtLeast(6 * 4);
    // default image: byte at a = (a ^ a >> 8) & 0xFF
    CHECK(countFrames(r, {0xFF, 0x02, 0x26, 0x00}) >= 5, "memory frames: %s", hex(r).c_str());
    sim.send({0x30});
    r = sim.readUntil(0xCF, 500);
    CHECK(!r.empty() && r.back() == 0xCF, "0x30 answer: %s", hex(r).c_str());
    sim.collect(30);

    // A wake-up for an id that is not on the line sends the awake unit to
    // sleep: no answer, and no answer to a command after it.
    r = sim.exchangeUnanswered({0xFF, 0xFF, 0x30});
    CHECK(r.empty(), "answer to a foreign wake-up: %s", hex(r).c_str());
    r = sim.exchangeUnanswered({0xD0});
    CHECK(r.empty(), "asleep unit answered: %s", hex(r).c_str());

    // HICAS wake-up carries 0xD0 at once; then its long information frame.
    r = sim.exchange({0xFF, 0xFF, 0xE4, 0xD0});
    CHECK(r == (Bytes{0x1B, 0x2F}), "HICAS wake-up answers: %s", hex(r).c_str());
    sim.send({0xF0});
    r = sim.readAtLeast(2 * 30);
    p = findHeader(r, 0x1A);
    CHECK(p >= 0 && r.size() >= std::size_t(p) + 28
              && std::string(r.begin() + p + 2 + 21, r.begin() + p + 2 + 26) == "SIM02",
          "HICAS information frame: %s", hex(r).c_str());
    sim.send({0x30});
    r = sim.readUntil(0xCF, 500);
    CHECK(!r.empty() && r.back() == 0xCF, "HICAS 0x30 answer: %s", hex(r).c_str());
    sim.collect(30);

    // Control on stdin.
    CHECK(sim.control("silent on"), "silent on");
    r = sim.exchangeUnanswered({0xFF, 0xFF, 0xEF});
    CHECK(r.empty(), "silent unit answered: %s", hex(r).c_str());
    CHECK(sim.control("silent off"), "silent off");
    r = sim.exchange({0xFF, 0xFF, 0xEF});
    CHECK(r == Bytes{0x10}, "wake-up after silent off: %s", hex(r).c_str());
    CHECK(sim.control("value 0B 55"), "value command");
    CHECK(!sim.control("bogus"), "unknown command accepted");
    r = sim.exchange({0x5A});
    r = sim.exchange({0x0B});
    CHECK(r == Bytes{0x0B}, "register 0B echo: %s", hex(r).c_str());
    sim.send({0xF0});
    r = sim.readAtLeast(4 * 3);
    CHECK(countFrames(r, {0xFF, 0x01, 0x55}) >= 3, "speed frames: %s", hex(r).c_str());

    CHECK(sim.control("quit"), "quit");
    CHECK(sim.waitExit(2000) == 0, "exit status after quit");
    struct stat st{};
    CHECK(lstat(link.c_str(), &st) != 0, "link left behind after exit");
}

void testStale()
{
    Sim sim;
    if (!sim.start({"--stale", "--long-info"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    CHECK(sim.exchange({0xD0}) == Bytes{0x2F}, "0xD0 answer");
    sim.send({0xF0});
    // A long frame is 34 bytes: stop in the middle of the second.
    Bytes r = sim.readAtLeast(34 + 17);
    sim.send({0x30});
    Bytes rest = sim.readUntil(0xCF, 500);
    r.insert(r.end(), rest.begin(), rest.end());
    CHECK(!r.empty() && r.back() == 0xCF, "no 0xCF: %s", hex(r).c_str());
    CHECK(findHeader(r, 0x20) == 0, "long information frame: %s", hex(r).c_str());
    const std::size_t streamed = r.size() - 1;
    CHECK(streamed > 0 && streamed % 34 == 0,
          "with --stale the frame is finished before 0xCF: %zu stream bytes", streamed);
}

// The tail finished after a stop byte carries the bytes a careless reader
// takes for an answer, 0xCF among them, before the real 0xCF.
void testTrickyTail()
{
    Sim sim;
    if (!sim.start({"--stale", "--tricky-tail", "--long-info"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    CHECK(sim.exchange({0xD0}) == Bytes{0x2F}, "0xD0 answer");
    sim.send({0xF0});
    Bytes r = sim.readAtLeast(1);
    sim.send({0x30});
    Bytes rest = sim.collect(200);
    r.insert(r.end(), rest.begin(), rest.end());
    CHECK(!r.empty() && r.back() == 0xCF && r.size() % 34 == 1, "tail then 0xCF: %s",
          hex(r, 80).c_str());
    const std::size_t cfs = std::size_t(std::count(r.begin(), r.end() - 1, Byte(0xCF)));
    const bool hasEchoes = std::find(r.begin(), r.end(), Byte(0x3E)) != r.end()
                           && std::find(r.begin(), r.end(), Byte(0xA5)) != r.end();
    CHECK(cfs >= 1 && hasEchoes, "no tricky bytes in the tail: %s", hex(r, 80).c_str());

    // Register and memory frames can carry them all the time.
    CHECK(sim.control("tricky-data on"), "tricky-data on");
    CHECK(sim.exchange({0x5A, 0x00}) == (Bytes{0xA5, 0x00}), "register request");
    sim.send({0xF0});
    r = sim.readAtLeast(20 * 3);
    sim.send({0x30});
    sim.readUntil(0xCF, 500);
    sim.collect(100);
    CHECK(findHeader(r, 0x01) == 0 && std::count(r.begin(), r.end(), Byte(0xCF)) >= 2,
          "tricky data: %s", hex(r, 80).c_str());
}

// Output reaches the reader in chunks, as a USB adapter delivers it.
void testBatching()
{
    Sim sim;
    if (!sim.start({"--batch", "16"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    CHECK(sim.exchange({0xD0}) == Bytes{0x2F}, "0xD0 answer");
    sim.send({0xF0});
    std::vector<std::size_t> sizes;
    Bytes r = sim.readChunks(400, sizes);
    // 16 ms at 960 bytes a second is about 15 bytes a chunk; a busy machine
    // only makes chunks larger.
    std::size_t small = 0;
    for (std::size_t n : sizes)
        small += n < 5;
    CHECK(r.size() >= 150 && sizes.size() >= 3 && small * 4 < sizes.size(),
          "%zu bytes in %zu reads, %zu small", r.size(), sizes.size(), small);
    CHECK(findHeader(r, 0x16) == 0, "stream: %s", hex(r).c_str());
    sim.send({0x30});
    r = sim.readUntil(0xCF, 500);
    CHECK(!r.empty() && r.back() == 0xCF, "0x30 answer: %s", hex(r).c_str());
    CHECK(sim.control("batch off"), "batch off");
}

// Chosen answers sent twice, late or never; the multi-value command; random
// memory; a pulled cable.
void testChosenAnswers()
{
    const std::string image = "/tmp/simunits-selftest-mem-" + std::to_string(getpid());
    Sim sim;
    if (!sim.start({"--duplicate-answer", "@5A", "--late-answer", "@D1", "--late-ms", "300",
                    "--drop-answer", "@C1", "--random-memory", "7", "--save-memory", image})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    Bytes r = sim.exchange({0x5A});
    CHECK(r == (Bytes{0xA5, 0xA5}), "duplicated answer: %s", hex(r).c_str());
    CHECK(sim.exchange({0x00}) == (Bytes{0x00}), "register echo");
    CHECK(sim.exchange({0x30}) == Bytes{0xCF}, "stop after a register request");
    sim.send({0xD1});
    auto t0 = Clock::now();
    r = sim.readUntil(0x2E, 2000);
    const long ms = msSince(t0);
    CHECK(r == Bytes{0x2E} && ms >= 280, "late answer after %ld ms: %s", ms, hex(r).c_str());
    r = sim.exchangeUnanswered({0xC1});
    CHECK(r.empty(), "dropped answer arrived: %s", hex(r).c_str());
    CHECK(sim.control("drop off") && sim.control("duplicate off"), "answer choices off");
    CHECK(sim.control("duplicate next"), "duplicate next");
    r = sim.exchange({0xD0});
    CHECK(r == (Bytes{0x2F, 0x2F}), "next answer duplicated: %s", hex(r).c_str());
    r = sim.exchange({0xD0});
    CHECK(r == Bytes{0x2F}, "only the next answer duplicated: %s", hex(r).c_str());

    // Several values in one command.
    CHECK(sim.control("value 00 12 01 34 0B 56"), "value with three pairs");
    CHECK(!sim.control("value 00 12 01"), "value with half a pair accepted");
    CHECK(sim.exchange({0x5A, 0x00, 0x5A, 0x01, 0x5A, 0x0B}) == (Bytes{0xA5, 0x00, 0xA5, 0x01, 0xA5, 0x0B}),
          "register requests");
    sim.send({0xF0});
    r = sim.readAtLeast(4 * 5);
    CHECK(countFrames(r, {0xFF, 0x03, 0x12, 0x34, 0x56}) >= 3, "frames: %s", hex(r).c_str());
    sim.send({0x30});
    sim.readUntil(0xCF, 500);
    sim.collect(100);

    // The memory image served is the one saved, and rich in 0xCF.
    Bytes mem(0x10000);
    FILE* f = std::fopen(image.c_str(), "rb");
    CHECK(f && std::fread(mem.data(), 1, mem.size(), f) == mem.size(), "saved memory image");
    if (f) std::fclose(f);
    std::remove(image.c_str());
    const long cfs = long(std::count(mem.begin() + 0x8000, mem.end(), Byte(0xCF)));
    CHECK(cfs > 0x8000 / 6 && cfs < 0x8000 / 2, "0xCF in the upper 32 KiB: %ld", cfs);
    CHECK(sim.exchange({0xC9, 0x81, 0x23}) == (Bytes{0x36, 0x81, 0x23}), "memory request");
    sim.send({0xF0});
    r = sim.readAtLeast(4 * 3);
    CHECK(countFrames(r, {0xFF, 0x01, mem[0x8123]}) >= 3, "memory frames (%02X): %s", mem[0x8123],
          hex(r).c_str());

    // A pulled cable: the line closes under the reader.
    CHECK(sim.control("close"), "close");
    CHECK(sim.lineClosed(2000), "line still open after close");
}

// A unit that takes the byte after a test's code as its value, whatever it is; the
// echoes of a test's code and value dropped or late by role; the transcript's record.
// An answer repeated two answers late (after the next answer), or any number of answers
// later; an answer sent as another byte while the unit took what it answered; "next+K".
void testRepeatedAndOtherAnswers()
{
    Sim sim;
    if (!sim.start({"--repeat-answer", "@5A", "--other-answer", "@D0", "--other-byte", "2E"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    CHECK(sim.exchange({0x5A}) == Bytes{0xA5}, "a repeated answer goes out once at first");
    Bytes r = sim.exchange({0x00});
    CHECK(r == (Bytes{0x00, 0xA5}), "register echo, then the repeat: %s", hex(r).c_str());
    CHECK(sim.exchange({0x30}) == Bytes{0xCF}, "stop after a register request");
    // The unit took 0xD0 though it answered 0x2E: the stream is the unit's information.
    r = sim.exchange({0xD0});
    CHECK(r == Bytes{0x2E}, "0xD0 answered another byte: %s", hex(r).c_str());
    sim.send({0xF0});
    r = sim.readAtLeast(2);
    CHECK(r == (Bytes{0xFF, 22}), "information stream after the other answer: %s", hex(r).c_str());
    sim.send({0x30});
    sim.readUntil(0xCF, 2000);
    sim.collect(100);
    CHECK(sim.control("repeat off") && sim.control("other off"), "answer choices off");
    CHECK(sim.exchange({0x5A, 0x01}) == (Bytes{0xA5, 0x01}), "no repeat once off");
    CHECK(sim.exchange({0x30}) == Bytes{0xCF}, "stop");

    // Three answers between, chosen as the one after the next; another byte by random.
    CHECK(sim.control("repeat-after 3") && sim.control("repeat next+1"), "repeat after three, next+1");
    CHECK(!sim.control("repeat next+") && !sim.control("repeat-after 0"), "bad repeat choices accepted");
    r = sim.exchange({0x5A, 0x0B, 0x5A, 0x0C, 0x30});
    CHECK(r == (Bytes{0xA5, 0x0B, 0xA5, 0x0C, 0xCF, 0x0B}), "echo of 0B repeated three answers late: %s",
          hex(r).c_str());
    CHECK(sim.control("other-byte random") && sim.control("other next"), "other byte at random, next");
    r = sim.exchange({0xD1});
    CHECK(r.size() == 1 && r[0] != 0x2E && r[0] != 0xD1, "0xD1 answered another byte: %s", hex(r).c_str());
    CHECK(sim.exchange({0xD1}) == Bytes{0x2E}, "only the next answer is another byte");
    CHECK(!sim.control("other-byte 123"), "bad other byte accepted");
}

void testActiveTestAnswers()
{
    const std::string trace = "/tmp/simunits-selftest-trace-" + std::to_string(getpid());
    Sim sim;
    if (!sim.start({"--strict-value", "--drop-answer", "test-code", "--late-answer", "test-value", "--late-ms",
                    "200", "--trace", trace})) {
        CHECK(false, "simulator did not start");
        return;
    }
    CHECK(sim.exchange({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "wake-up");
    CHECK(sim.exchange({0x0A}) == Bytes{0xF5}, "adjustable register request");
    Bytes r = sim.exchangeUnanswered({0x82});
    CHECK(r.empty(), "dropped code echo arrived: %s", hex(r).c_str());
    sim.send({0x30});
    auto t0 = Clock::now();
    r = sim.readUntil(0x30, 2000);
    const long ms = msSince(t0);
    CHECK(r == Bytes{0x30} && ms >= 180, "0x30 taken as the value, echoed late after %ld ms: %s", ms,
          hex(r).c_str());
    CHECK(sim.exchange({0x30}) == Bytes{0xCF}, "stop after the value");
    CHECK(sim.control("drop off") && sim.control("late off"), "answer choices off");
    CHECK(sim.exchange({0xFF, 0xFF, 0xE4}) == Bytes{0x1B}, "HICAS wake-up");
    CHECK(sim.exchange({0x0A, 0x01, 0x01}) == (Bytes{0xF5, 0x01, 0x01}), "simulated drive");
    sim.stop();

    const std::string text = takeFile(trace);
    CHECK(text.find("-- test 82 runs with value 30") != std::string::npos, "engine test not recorded");
    CHECK(text.find("-- hicas test 01 runs with value 01") != std::string::npos, "HICAS test not recorded");
}

// The program sends 0xF0 well after 0xD0 while the simulator is held up, so the
// answer to 0xD0 is still owed when 0xF0 is read: not the program's fault. Sent
// at once with nothing holding the simulator up, 0xF0 is early and is noted.
void testHeldUp()
{
    const std::string trace = "/tmp/simunits-selftest-held-" + std::to_string(getpid());
    for (bool held : {true, false}) {
        {
            Sim sim;
            if (!sim.start({"--trace", trace})) {
                CHECK(false, "simulator did not start");
                return;
            }
            CHECK(sim.exchange({0xFF, 0xFF, 0xE4}) == Bytes{0x1B}, "HICAS wake-up");
            if (held) {
                sim.hold(true);
                sim.send({0xD0});
                // Longer than the simulator's own measure of being held up.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                sim.send({0xF0});
                sim.hold(false);
            } else {
                sim.send({0xD0, 0xF0});
            }
            const Bytes r = sim.readAtLeast(3);
            CHECK(!r.empty() && r[0] == 0x2F, "answer to 0xD0 then the stream: %s", hex(r).c_str());
            sim.stop();
        }
        const std::string text = takeFile(trace);
        const bool early = text.find("-- early byte F0") != std::string::npos;
        const bool notJudged = text.find("-- byte F0 while the simulator was held up: not judged") != std::string::npos;
        if (held)
            CHECK(notJudged && !early, "held up: F0 judged early");
        else
            // A busy machine may hold the simulator up here too; the byte is never let pass unnoted.
            CHECK(early || notJudged, "F0 sent before the answer to 0xD0 not noted");
    }
}

void testFaults()
{
    {
        Sim sim;
        if (!sim.start({"--silent"})) {
            CHECK(false, "simulator did not start");
            return;
        }
        Bytes r = sim.exchangeUnanswered({0xFF, 0xFF, 0xEF});
        CHECK(r.empty(), "--silent answered: %s", hex(r).c_str());
    }
    {
        Sim sim;
        if (!sim.start({"--drop-answer", "1", "--garbage", "3", "--airbag-id", "none"})) {
            CHECK(false, "simulator did not start");
            return;
        }
        Bytes r = sim.exchangeUnanswered({0xFF, 0xFF, 0xEF});
        CHECK(r.empty(), "dropped answer arrived: %s", hex(r).c_str());
        r = sim.exchange({0xFF, 0xFF, 0xEF});
        CHECK(r.size() == 4 && r[3] == 0x10 && r[0] != 0x10 && r[1] != 0x10 && r[2] != 0x10,
              "garbage then answer: %s", hex(r).c_str());
        r = sim.exchangeUnanswered({0xFF, 0xFF, 0xDC});
        CHECK(r.empty(), "disabled air-bag unit answered: %s", hex(r).c_str());
    }
}

// Code lists of any count up to the 255 a count byte can say, "hh*N" for N copies.
void testCodeCounts()
{
    {
        Sim sim;
        if (!sim.start({"--codes-airbag", "41*253 FF 00"})) {
            CHECK(false, "simulator did not start");
            return;
        }
        Bytes r = sim.exchange({0xFF, 0xFF, 0xDC});
        CHECK(r == Bytes{0x23}, "air-bag wake-up answer: %s", hex(r).c_str());
        r = sim.exchange({0xD1});
        CHECK(r == Bytes{0x2E}, "0xD1 answer: %s", hex(r).c_str());
        sim.send({0xF0});
        r = sim.readAtLeast(259);
        const bool frame = r.size() >= 259 && r[0] == 0xFF && r[1] == 0xFF && r[2] == 0x41 && r[254] == 0x41
                           && r[255] == 0xFF && r[256] == 0x00 && r[257] == 0xFF && r[258] == 0xFF;
        CHECK(frame, "255-code frame: %s", hex(Bytes(r.begin(), r.begin() + std::min<std::size_t>(r.size(), 8))).c_str());
    }
    {
        Sim sim;
        CHECK(!sim.start({"--codes-airbag", "41*256"}), "256 codes accepted");
    }
}

// Code frames as the units send them, before and after a clear; the engine's
// memory with its map scales and the RAM that follows the live registers.
void testCodesAndMemory()
{
    Sim sim;
    if (!sim.start({"--value", "00=01", "--value", "01=2C", "--value", "0D=37"})) {
        CHECK(false, "simulator did not start");
        return;
    }
    // Waits for the answers (one a byte sent, one to a wake-up), not for a quiet line.
    auto ask = [&sim](const Bytes& b) {
        sim.send(b);
        return sim.readAtLeast(b[0] == 0xFF ? 1 : b.size());
    };
    auto stop = [&sim] {
        sim.send({0x30});
        sim.readUntil(0xCF, 5000);
    };
    auto streamOf = [&](Byte command, Byte echo) {
        CHECK(ask({command}) == Bytes{echo}, "answer to %02X", command);
        sim.send({0xF0});
        Bytes r = sim.readAtLeast(4 * 8);
        stop();
        return r;
    };
    CHECK(ask({0xFF, 0xFF, 0xEF}) == Bytes{0x10}, "engine wake-up");
    Bytes r = streamOf(0xD1, 0x2E);
    CHECK(countFrames(r, {0xFF, 0x04, 0x14, 0x05, 0x21, 0x02}) >= 2, "engine codes: %s", hex(r).c_str());
    streamOf(0xC1, 0x3E);
    r = streamOf(0xD1, 0x2E);
    CHECK(countFrames(r, {0xFF, 0x02, 0x55, 0x00}) >= 3, "engine codes after a clear: %s", hex(r).c_str());

    for (Byte lo : {0x0C, 0x0D, 0x77})
        CHECK(ask({0xC9, 0xF7, lo}) == (Bytes{0x36, 0xF7, lo}), "RAM address F7%02X", lo);
    CHECK(ask({0xC9, 0x7B, 0x00}) == (Bytes{0x36, 0x7B, 0x00}), "RPM scale address");
    CHECK(ask({0xC9, 0x7A, 0xF0}) == (Bytes{0x36, 0x7A, 0xF0}), "throttle scale address");
    sim.send({0xF0});
    r = sim.readAtLeast(7 * 3);
    CHECK(countFrames(r, {0xFF, 0x05, 0x01, 0x2C, 0x37, 0x08, 0x0A}) >= 2, "engine memory: %s", hex(r).c_str());
    stop();

    CHECK(ask({0xFF, 0xFF, 0xE4}) == Bytes{0x1B}, "HICAS wake-up");
    r = streamOf(0xD1, 0x2E);
    CHECK(countFrames(r, {0xFF, 0x02, 0x00, 0x06}) >= 3, "HICAS codes: %s", hex(r).c_str());
}

// A stop ends the simulator cleanly also while its input never falls quiet,
// whether it comes right after READY or once the simulator has answered.
void testStopWhileBusy()
{
    for (bool answeredFirst : {false, true}) {
        for (int sig : {SIGTERM, SIGINT}) {
            Sim sim;
            if (!sim.start({})) {
                CHECK(false, "simulator did not start");
                return;
            }
            if (answeredFirst) CHECK(sim.control("silent off"), "silent off");
            const int status = sim.stopWhileFlooded(sig, 5000);
            CHECK(status == 0, "signal %d with stdin never quiet (answered first: %d): exit status %d",
                  sig, int(answeredFirst), status);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s /path/to/torvane-simunits\n", argv[0]);
        return 2;
    }
    g_binary = argv[1];
    std::signal(SIGPIPE, SIG_IGN);

    testEngineAndHicas();
    testStale();
    testTrickyTail();
    testBatching();
    testChosenAnswers();
    testActiveTestAnswers();
    testRepeatedAndOtherAnswers();
    testHeldUp();
    testFaults();
    testCodeCounts();
    testCodesAndMemory();
    testStopWhileBusy();

    if (g_failures) {
        std::fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    std::puts("simunits self-test passed");
    return 0;
}
