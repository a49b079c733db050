// torvane-simunits: plays the engine ECU, the HICAS unit and the air-bag unit
// on a pseudo-terminal, from the unit's side of the serial line.
//
// The program under test opens the slave side of the pty as if it were the
// serial port; this process reads the master side byte by byte, keeps the
// state of the selected unit and answers the way a unit does: command bytes
// with their inverted echo, argument bytes with themselves, 0xF0 with an
// endless stream of 0xFF,n,data frames until 0x30 arrives.
//
// Plain C++20 and POSIX; no code of the program itself is used here.

#include "ptyhost.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Held up: a turn or a read this much after the wake-up the loop asked for.
constexpr double kHeldUpSeconds = 0.05;
constexpr double kAwakeWakeSeconds = 0.01;

using ptyhost::Byte;
using ptyhost::nowSeconds;

// ---------------------------------------------------------------- helpers

std::string lower(std::string s)
{
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<int> parseHexByte(const std::string& text)
{
    std::string s = text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = s.substr(2);
    if (s.empty() || s.size() > 2)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

std::vector<std::string> splitTokens(const std::string& text, const char* seps = " ,;\t")
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (std::strchr(seps, c)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// "12 03 55 01" or "12,03,55,01" -> bytes
std::optional<std::vector<Byte>> parseByteList(const std::string& text)
{
    std::vector<Byte> out;
    for (const auto& t : splitTokens(text)) {
        auto v = parseHexByte(t);
        if (!v) return std::nullopt;
        out.push_back(Byte(*v));
    }
    return out;
}

// A fault-code list: hex bytes, "hh*N" for N copies of one code. At most 255
// codes, the most a frame's count byte can say.
std::optional<std::vector<Byte>> parseCodeList(const std::string& text)
{
    std::vector<Byte> out;
    for (const auto& t : splitTokens(text)) {
        const auto star = t.find('*');
        auto v = parseHexByte(t.substr(0, star));
        int copies = 1;
        if (star != std::string::npos) {
            const std::string n = t.substr(star + 1);
            if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            copies = std::stoi(n);
        }
        if (!v) return std::nullopt;
        out.insert(out.end(), std::size_t(copies), Byte(*v));
        if (out.size() > 255) return std::nullopt;
    }
    return out;
}

// "00-21,35,36" -> set of bytes; ranges are inclusive
std::optional<std::set<int>> parseByteSet(const std::string& text)
{
    std::set<int> out;
    for (const auto& t : splitTokens(text)) {
        auto dash = t.find('-');
        if (dash != std::string::npos) {
            auto a = parseHexByte(t.substr(0, dash));
            auto b = parseHexByte(t.substr(dash + 1));
            if (!a || !b || *a > *b) return std::nullopt;
            for (int v = *a; v <= *b; ++v) out.insert(v);
        } else {
            auto v = parseHexByte(t);
            if (!v) return std::nullopt;
            out.insert(*v);
        }
    }
    return out;
}

// ---------------------------------------------------------------- settings

// What an answer replies to, beyond the byte: an active test's code or its value
// (HICAS: the simulated drive's test number or its value).
enum class AnswerRole { Other, TestCode, TestValue };

// Which answers a fault option hits: by count (the K-th answer since start,
// 1-based), by the received byte the answer replies to ("@C1": every answer
// to 0xC1, e.g. the clear's 0x3E), or by role ("test-code", "test-value").
struct AnswerChoice {
    std::set<long> counts;
    std::set<int> replyTo;
    std::set<AnswerRole> roles;

    bool empty() const { return counts.empty() && replyTo.empty() && roles.empty(); }
    bool hits(long count, Byte received, AnswerRole role) const
    {
        return counts.count(count) != 0 || replyTo.count(received) != 0 || roles.count(role) != 0;
    }
    void clear()
    {
        counts.clear();
        replyTo.clear();
        roles.clear();
    }
};

// "3,7,@C1,@5A" -> AnswerChoice; "next" stands for answer nextCount, "next+K" for the K-th
// after it.
bool parseAnswerChoice(const std::vector<std::string>& tokens, long nextCount, AnswerChoice& out)
{
    for (const auto& t : tokens) {
        if (t.empty()) return false;
        if (t[0] == '@') {
            auto v = parseHexByte(t.substr(1));
            if (!v) return false;
            out.replyTo.insert(*v);
        } else if (lower(t) == "next" && nextCount > 0) {
            out.counts.insert(nextCount);
        } else if (lower(t).rfind("next+", 0) == 0 && nextCount > 0) {
            char* end = nullptr;
            const long k = std::strtol(t.c_str() + 5, &end, 10);
            if (t.size() == 5 || !end || *end || k < 0) return false;
            out.counts.insert(nextCount + k);
        } else if (lower(t) == "test-code" || lower(t) == "test-value") {
            out.roles.insert(lower(t) == "test-code" ? AnswerRole::TestCode : AnswerRole::TestValue);
        } else {
            char* end = nullptr;
            long v = std::strtol(t.c_str(), &end, 10);
            if (!end || *end || v < 1) return false;
            out.counts.insert(v);
        }
    }
    return !tokens.empty();
}

// "1-16" or "16" -> milliseconds
bool parseRangeMs(const std::string& text, int& lo, int& hi)
{
    char* end = nullptr;
    lo = int(std::strtol(text.c_str(), &end, 10));
    hi = lo;
    if (end && *end == '-') hi = int(std::strtol(end + 1, &end, 10));
    return end && !*end && lo >= 1 && hi >= lo && hi <= 1000;
}

enum class UnsupportedReply { Silent, Echo, Fixed };

struct Settings {
    std::optional<Byte> ecuId = 0xEF;
    std::optional<Byte> hicasId = 0xE4;
    std::optional<Byte> airbagId = 0xDC;
    Byte romComm = 0xC9;

    bool diesel = false;
    bool longInfo = false;
    std::string ecuPart = "SIM01";
    std::string hicasPart = "SIM02";
    bool hicasShort = false;

    std::set<int> registers;   // supported engine registers
    std::set<int> adjust;      // supported adjustable registers
    std::array<Byte, 256> values{};
    std::array<bool, 256> pinned{};   // fixed by --value / "value": never moves
    bool moving = false;
    bool strictValue = false;          // 0x30 after a test code is its value, not the stop

    UnsupportedReply unsupported = UnsupportedReply::Fixed;
    Byte unsupportedByte = 0x00;

    // Code-frame data as the units send it: the engine pairs (code, start count),
    // HICAS pairs with the code second.
    std::vector<Byte> codesEcu{0x14, 0x05, 0x21, 0x02};
    std::vector<Byte> codesHicas{0x00, 0x06};
    std::vector<Byte> codesAirbag{0x12};
    std::vector<Byte> pastAirbag{0x12, 0x23};
    Byte airbagDisc = 0x2A;
    std::array<Byte, 6> hicasData{0x3C, 0x00, 0x5A, 0x05, 0x50, 0x28};

    std::vector<Byte> memory;
    bool engineMemory = true;   // the built-in image: maps, scales and live RAM

    int speed = 9600;
    bool stale = false;
    bool trickyTail = false;   // the tail finished after 0x30 carries tricky bytes
    bool trickyData = false;   // register and memory frames carry tricky bytes
    int batchMinMs = 0;        // adapter latency timer; 0: every byte at once
    int batchMaxMs = 0;
    int garbage = 0;
    int gapGarbagePercent = 0;   // frame gaps of a stream that carry 1 to 3 random bytes
    // Frames of a stream disturbed as a real line does, each at its own rate in percent:
    // a data byte lost (an overrun), a byte inserted, 0xFF and the count put before the
    // frame, the frame cut short.
    double frameLosePercent = 0;
    double frameInsertPercent = 0;
    double frameFakeHeaderPercent = 0;
    double frameCutPercent = 0;
    // Values that change frame by frame in register streams: a register that reads 0xFF and
    // 0xFE in turn, one that counts the frames (0 to 254), and a first frame one byte short.
    int flipRegister = -1;
    int countRegister = -1;
    bool firstFrameLose = false;
    // Every register stream's first frame loses a data byte: an adapter that drops a byte
    // as each burst begins.
    bool everyFirstFrameLose = false;
    // The trace notes every register frame as the unit built it, before the line's faults.
    bool traceFrames = false;
    // Each unit-information stream's first frame is cut to this many bytes (0: never).
    int firstInfoCut = 0;
    unsigned gapSeed = 1;
    AnswerChoice dropAnswers;
    AnswerChoice duplicateAnswers;
    AnswerChoice lateAnswers;
    int lateMs = 300;
    int duplicateGapMs = 0;   // pause before the second copy of a duplicated answer
    // Answers sent again once this many answers more have gone out: the copy stands where
    // a later answer is awaited (1: right after the next answer, two answers late).
    AnswerChoice repeatAnswers;
    int repeatAfter = 1;
    // Answers that go out as another byte, though the unit took what it answered (a refusal
    // may be read where the unit did not refuse): a fixed byte, or random (-1).
    AnswerChoice otherAnswers;
    int otherByte = -1;
    bool silent = false;
    bool frameless = false; // answers commands, sends no stream frame
    long closeAfter = 0;
    // Received bytes lost on their way to the unit (by count, by value, by role), each once.
    AnswerChoice loseReceived;
    unsigned seed = 12345;

    std::string tracePath;
    std::string linkPath;
    std::string saveMemoryPath;
    bool exitOnStdinEof = false;
};

// Engine register contents at start. Raw bytes as the unit sends them; the
// two-byte quantities are high byte first.
void setDefaultValues(Settings& s)
{
    s.values.fill(0x20);
    auto put16 = [&](int hi, unsigned v) {
        s.values[hi] = Byte(v >> 8);
        s.values[hi + 1] = Byte(v & 0xFF);
    };
    put16(0x00, 0x0040);   // engine speed
    put16(0x04, 0x0190);   // air flow
    put16(0x06, 0x0190);   // air flow RH
    s.values[0x08] = 0x82; // coolant
    s.values[0x09] = 0x20; // O2
    s.values[0x0A] = 0x20; // O2 RH
    s.values[0x0B] = 0x1E; // vehicle speed
    s.values[0x0C] = 0x9C; // battery
    s.values[0x0D] = 0x1A; // throttle
    s.values[0x0E] = 0x1A; // throttle 2
    s.values[0x0F] = 0x5A; // fuel temperature
    s.values[0x10] = 0x10;
    s.values[0x11] = 0x5F; // intake air
    s.values[0x12] = 0x40;
    s.values[0x13] = 0x05; // switches: neutral, closed throttle
    put16(0x14, 0x0190);   // injector time
    s.values[0x16] = 0x0F; // timing
    s.values[0x17] = 0x20;
    s.values[0x18] = 0x20;
    s.values[0x19] = 0x00;
    s.values[0x1A] = 0x64; // A/F alpha
    s.values[0x1B] = 0x64;
    s.values[0x1C] = 0x64;
    s.values[0x1D] = 0x64;
    s.values[0x1E] = 0x40; // switches: fuel pump
    s.values[0x1F] = 0x00;
    s.values[0x20] = 0x00;
    s.values[0x21] = 0x00;
    put16(0x22, 0x0190);
    put16(0x33, 0x0100);
    put16(0x38, 0x0190);
}

bool isSwitchRegister(int r)
{
    return r == 0x13 || r == 0x1E || r == 0x1F || r == 0x21;
}

// Registers that carry the high byte of a two-byte value; the next register
// holds the low byte.
bool isHighOfPair(int r)
{
    return r == 0x00 || r == 0x04 || r == 0x06 || r == 0x14 || r == 0x22 || r == 0x33
        || r == 0x38;
}

void usage(FILE* f)
{
    std::fputs(
        "usage: torvane-simunits [options]\n"
        "  --link PATH              symlink PATH -> slave device (replaced if present)\n"
        "  --exit-on-stdin-eof      quit when stdin reaches end of file\n"
        "  --speed N                pace output at N baud, 10 bits a byte (9600)\n"
        "  --ecu-id HH|none         engine unit id (EF)\n"
        "  --hicas-id HH|none       HICAS unit id (E4)\n"
        "  --airbag-id HH|none      air-bag unit id (DC)\n"
        "  --rom-comm HH            memory-read command byte (C9)\n"
        "  --diesel                 engine reports a diesel unit\n"
        "  --long-info              engine sends the 32-byte information frame\n"
        "  --ecu-part XXXXX         engine part-number suffix (SIM01)\n"
        "  --hicas-part XXXXX       HICAS part-number suffix (SIM02)\n"
        "  --hicas-short            HICAS sends the 12-byte information frame\n"
        "  --registers LIST         supported engine registers, hex, ranges a-b (00-21)\n"
        "  --adjust LIST            supported adjustable registers (80-95)\n"
        "  --strict-value           a test's value is the byte after its code, 0x30 too\n"
        "  --unsupported none|echo|HH  reply to an unsupported register (00)\n"
        "  --value RR=VV            fixed engine register value (repeatable)\n"
        "  --moving                 register and HICAS values change over time\n"
        "  --codes-ecu \"hh ..\"      engine fault-code data bytes: code, start count, ..\n"
        "                           (in every code list hh*N is N copies of hh;\n"
        "                           255 codes at most)\n"
        "  --codes-hicas \"hh ..\"    HICAS fault-code data bytes: 00, code, ..\n"
        "  --codes-airbag \"hh ..\"   air-bag current fault codes\n"
        "  --codes-airbag-past \"hh ..\"  air-bag past fault codes (register AB)\n"
        "  --airbag-disc HH         air-bag discriminated number (register AC)\n"
        "  --hicas-data \"hh x6\"     HICAS data: speed, angle hi, angle lo, switches,\n"
        "                           HICAS sol, power-steering sol\n"
        "  --memory FILE            memory image (up to 64 KiB, placed to end at FFFF)\n"
        "                           in place of the built-in one (fuel and timing maps\n"
        "                           with their scales, engine speed and throttle in RAM)\n"
        "  --random-memory SEED     memory image of random bytes, one in four 0xCF and\n"
        "                           many 0x3E, 0xA5, 0x30, 0xFF\n"
        "  --save-memory FILE       write the 64 KiB memory image served (for comparing)\n"
        "  --stale                  on 0x30 finish the current frame before 0xCF\n"
        "  --tricky-tail            that finished tail carries 0xCF, 0x3E, 0xA5 and echoes\n"
        "  --tricky-data            register and memory frames carry those bytes\n"
        "  --batch MS|MIN-MAX       deliver output in chunks, as a USB adapter's latency\n"
        "                           timer does (e.g. 1-16), at most 62 bytes a chunk\n"
        "  --garbage N              send N random bytes before each answer\n"
        "  --gap-garbage PCT        PCT %% of a stream's frame gaps carry 1 to 3 random\n"
        "                           bytes, as a noisy line does (0)\n"
        "  --gap-seed N             seed of that noise, apart from all else (1)\n"
        "  --frame-lose PCT         that percentage of a stream's frames (0.3 allowed) lose\n"
        "                           one data byte, as an overrun does (0)\n"
        "  --frame-insert PCT       ... get one random byte inserted (0)\n"
        "  --frame-fake-header PCT  ... follow 0xFF and their count (0)\n"
        "  --frame-cut PCT          ... are cut short (0)\n"
        "  --flip-register RR       register RR reads FF and FE in turn, frame by frame\n"
        "  --count-register RR      register RR counts the frames of a stream, 00 to FE\n"
        "  --first-frame-lose       the first register stream's first frame loses a data byte\n"
        "  --every-first-frame-lose every register stream's first frame loses a data byte\n"
        "  --trace-frames           the trace notes each register frame as sent, before the faults\n"
        "  --first-info-cut N       each unit-information stream's first frame is cut to N bytes\n"
        "  ANSWERS: K (the K-th answer, 1-based), @HH (every answer to byte HH) or\n"
        "           (stdin only) next, next+K (the K-th answer after the next) or\n"
        "           test-code / test-value (the echo of an active test's code / value;\n"
        "           HICAS: of the simulated drive's two bytes), by commas\n"
        "  --drop-answer ANSWERS    never send these answers\n"
        "  --duplicate-answer ANSWERS  send these answers twice back to back\n"
        "  --late-answer ANSWERS    send these answers only after --late-ms\n"
        "  --late-ms N              delay of a late answer (300)\n"
        "  --duplicate-gap-ms N     pause before a duplicated answer's second copy (0)\n"
        "  --repeat-answer ANSWERS  send these answers again after the next answer (two\n"
        "                           answers late, where another answer is awaited)\n"
        "  --repeat-after N         answers between an answer and its repeat (1)\n"
        "  --other-answer ANSWERS   send another byte for these answers; the unit still\n"
        "                           took what it answered\n"
        "  --other-byte HH|random   that byte, never the answer itself (random)\n"
        "  --lose-received BYTES    these received bytes never reach the unit, each once:\n"
        "                           K (the K-th received), @HH (the next HH), test-code /\n"
        "                           test-value (the next test's code / value)\n"
        "  --silent                 read but never answer\n"
        "  --close-after N          close the line after N received bytes\n"
        "  --seed N                 seed of the garbage generator\n"
        "  --trace FILE             log every received and sent byte\n"
        "stdin commands: silent on|off, frameless on|off, close, diesel on|off, value RR VV [RR VV ..],\n"
        "  codes ecu|hicas|airbag|airbag-past [hh ..], moving on|off, stale on|off,\n"
        "  tricky-tail on|off, tricky-data on|off, batch MS|MIN-MAX|off,\n"
        "  drop|duplicate|late|repeat|other ANSWERS|next|off, lose BYTES|off, late-ms N,\n"
        "  duplicate-gap-ms N, repeat-after N, other-byte HH|random,\n"
        "  garbage N, gap-garbage PCT, frame-lose|frame-insert|frame-fake-header|frame-cut PCT,\n"
        "  flip-register|count-register RR|off, quit\n",
        f);
}

bool parseId(const std::string& v, std::optional<Byte>& out)
{
    if (lower(v) == "none") {
        out.reset();
        return true;
    }
    auto b = parseHexByte(v);
    if (!b) return false;
    out = Byte(*b);
    return true;
}

// "HH" or "random" (-1).
bool parseOtherByte(const std::string& v, int& out)
{
    if (lower(v) == "random") {
        out = -1;
        return true;
    }
    auto b = parseHexByte(v);
    if (!b) return false;
    out = *b;
    return true;
}

bool parseValueAssign(const std::string& v, Settings& s)
{
    auto eq = v.find('=');
    if (eq == std::string::npos) return false;
    auto r = parseHexByte(v.substr(0, eq));
    auto x = parseHexByte(v.substr(eq + 1));
    if (!r || !x) return false;
    s.values[*r] = Byte(*x);
    s.pinned[*r] = true;
    return true;
}

// Random bytes rich in those a careless reader takes for an answer.
void randomMemory(unsigned seed, std::vector<Byte>& mem)
{
    std::uint32_t x = seed ? seed : 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static constexpr Byte kTricky[] = {0x3E, 0xA5, 0x30, 0xFF, 0x36, 0x2F};
    for (auto& b : mem) {
        const std::uint32_t r = next();
        const unsigned pick = (r >> 24) % 16;
        if (pick < 4) b = 0xCF;
        else if (pick < 7) b = kTricky[(r >> 8) % std::size(kTricky)];
        else b = Byte(r);
    }
}

bool saveMemory(const std::string& path, const std::vector<Byte>& mem)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(mem.data()), std::streamsize(mem.size()));
    return bool(out);
}

bool loadMemory(const std::string& path, std::vector<Byte>& mem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<Byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > mem.size()) return false;
    std::copy(data.begin(), data.end(), mem.end() - std::ptrdiff_t(data.size()));
    return true;
}

// The engine's memory as the map trace finds it on a real unit (the addresses of
// the program's default map set): fuel map 7400 with its throttle and RPM scales
// at 7AF0 and 7B00, timing map 7800 with its scales at 7B10 and 7B20. Elsewhere a
// pattern a ROM read can be checked against.
void engineMemoryImage(std::vector<Byte>& mem)
{
    mem.resize(0x10000);
    for (std::size_t a = 0; a < mem.size(); ++a)
        mem[a] = Byte((a ^ (a >> 8)) & 0xFF);
    for (int k = 0; k < 16; ++k) {
        for (int scale : {0x7AF0, 0x7B10})
            mem[std::size_t(scale + k)] = Byte(10 * (k + 1));   // throttle 10 to 160
        for (int scale : {0x7B00, 0x7B20})
            mem[std::size_t(scale + k)] = Byte(8 * (k + 1));    // RPM 400 to 6400 (x 50)
    }
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            mem[std::size_t(0x7400 + 16 * row + col)] = Byte(16 + 12 * row + 2 * col);   // fuel
            mem[std::size_t(0x7800 + 16 * row + col)] = Byte(20 + row + 2 * (15 - col)); // timing
        }
    }
}

// Engine RAM that holds live values: engine speed high and low byte, throttle.
std::optional<int> ramRegister(std::uint16_t address)
{
    switch (address) {
    case 0xF70C: return 0x00;
    case 0xF70D: return 0x01;
    case 0xF777: return 0x0D;
    default: return std::nullopt;
    }
}

bool parseArgs(int argc, char** argv, Settings& s)
{
    engineMemoryImage(s.memory);
    for (int r = 0x00; r <= 0x21; ++r)
        s.registers.insert(r);
    for (int r = 0x80; r <= 0x95; ++r)
        s.adjust.insert(r);
    setDefaultValues(s);

    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::string val;
        bool hasInline = false;
        if (auto eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            val = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
            hasInline = true;
        }
        auto need = [&]() -> bool {
            if (hasInline) return true;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "torvane-simunits: %s needs a value\n", opt.c_str());
                return false;
            }
            val = argv[++i];
            return true;
        };
        auto bad = [&]() {
            std::fprintf(stderr, "torvane-simunits: bad value for %s: '%s'\n", opt.c_str(),
                         val.c_str());
            return false;
        };

        if (opt == "--help" || opt == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (opt == "--link") {
            if (!need()) return false;
            s.linkPath = val;
        } else if (opt == "--exit-on-stdin-eof") {
            s.exitOnStdinEof = true;
        } else if (opt == "--speed") {
            if (!need()) return false;
            s.speed = std::atoi(val.c_str());
            if (s.speed < 10) return bad();
        } else if (opt == "--ecu-id") {
            if (!need() || !parseId(val, s.ecuId)) return bad();
        } else if (opt == "--hicas-id") {
            if (!need() || !parseId(val, s.hicasId)) return bad();
        } else if (opt == "--airbag-id") {
            if (!need() || !parseId(val, s.airbagId)) return bad();
        } else if (opt == "--rom-comm") {
            if (!need()) return false;
            auto b = parseHexByte(val);
            if (!b) return bad();
            s.romComm = Byte(*b);
        } else if (opt == "--diesel") {
            s.diesel = true;
        } else if (opt == "--long-info") {
            s.longInfo = true;
        } else if (opt == "--ecu-part") {
            if (!need()) return false;
            s.ecuPart = val;
        } else if (opt == "--hicas-part") {
            if (!need()) return false;
            s.hicasPart = val;
        } else if (opt == "--hicas-short") {
            s.hicasShort = true;
        } else if (opt == "--registers") {
            if (!need()) return false;
            auto set = parseByteSet(val);
            if (!set) return bad();
            s.registers = *set;
        } else if (opt == "--adjust") {
            if (!need()) return false;
            auto set = parseByteSet(val);
            if (!set) return bad();
            s.adjust = *set;
        } else if (opt == "--unsupported") {
            if (!need()) return false;
            if (lower(val) == "none") {
                s.unsupported = UnsupportedReply::Silent;
            } else if (lower(val) == "echo") {
                s.unsupported = UnsupportedReply::Echo;
            } else if (auto b = parseHexByte(val)) {
                s.unsupported = UnsupportedReply::Fixed;
                s.unsupportedByte = Byte(*b);
            } else {
                return bad();
            }
        } else if (opt == "--value") {
            if (!need() || !parseValueAssign(val, s)) return bad();
        } else if (opt == "--strict-value") {
            s.strictValue = true;
        } else if (opt == "--moving") {
            s.moving = true;
        } else if (opt == "--codes-ecu" || opt == "--codes-hicas" || opt == "--codes-airbag"
                   || opt == "--codes-airbag-past") {
            if (!need()) return false;
            auto list = parseCodeList(val);
            if (!list) return bad();
            if (opt == "--codes-ecu") s.codesEcu = *list;
            else if (opt == "--codes-hicas") s.codesHicas = *list;
            else if (opt == "--codes-airbag") s.codesAirbag = *list;
            else s.pastAirbag = *list;
        } else if (opt == "--airbag-disc") {
            if (!need()) return false;
            auto b = parseHexByte(val);
            if (!b) return bad();
            s.airbagDisc = Byte(*b);
        } else if (opt == "--hicas-data") {
            if (!need()) return false;
            auto list = parseByteList(val);
            if (!list || list->size() != 6) return bad();
            std::copy(list->begin(), list->end(), s.hicasData.begin());
        } else if (opt == "--memory") {
            if (!need()) return false;
            if (!loadMemory(val, s.memory)) return bad();
            s.engineMemory = false;
        } else if (opt == "--random-memory") {
            if (!need()) return false;
            randomMemory(unsigned(std::strtoul(val.c_str(), nullptr, 10)), s.memory);
            s.engineMemory = false;
        } else if (opt == "--save-memory") {
            if (!need()) return false;
            s.saveMemoryPath = val;
        } else if (opt == "--stale") {
            s.stale = true;
        } else if (opt == "--tricky-tail") {
            s.trickyTail = true;
        } else if (opt == "--tricky-data") {
            s.trickyData = true;
        } else if (opt == "--batch") {
            if (!need() || !parseRangeMs(val, s.batchMinMs, s.batchMaxMs)) return bad();
        } else if (opt == "--late-ms") {
            if (!need()) return false;
            s.lateMs = std::atoi(val.c_str());
            if (s.lateMs < 1) return bad();
        } else if (opt == "--duplicate-gap-ms") {
            if (!need()) return false;
            s.duplicateGapMs = std::atoi(val.c_str());
            if (s.duplicateGapMs < 0) return bad();
        } else if (opt == "--repeat-after") {
            if (!need()) return false;
            s.repeatAfter = std::atoi(val.c_str());
            if (s.repeatAfter < 1 || s.repeatAfter > 16) return bad();
        } else if (opt == "--other-byte") {
            if (!need() || !parseOtherByte(val, s.otherByte)) return bad();
        } else if (opt == "--garbage") {
            if (!need()) return false;
            s.garbage = std::atoi(val.c_str());
            if (s.garbage < 0) return bad();
        } else if (opt == "--gap-garbage") {
            if (!need()) return false;
            s.gapGarbagePercent = std::atoi(val.c_str());
            if (s.gapGarbagePercent < 0 || s.gapGarbagePercent > 100) return bad();
        } else if (opt == "--frame-lose" || opt == "--frame-insert" || opt == "--frame-fake-header"
                   || opt == "--frame-cut") {
            if (!need()) return false;
            const double pct = std::atof(val.c_str());
            if (pct < 0 || pct > 100) return bad();
            (opt == "--frame-lose"     ? s.frameLosePercent
             : opt == "--frame-insert" ? s.frameInsertPercent
             : opt == "--frame-cut"    ? s.frameCutPercent
                                       : s.frameFakeHeaderPercent) = pct;
        } else if (opt == "--flip-register" || opt == "--count-register") {
            if (!need()) return false;
            const auto r = parseHexByte(val);
            if (!r) return bad();
            (opt == "--flip-register" ? s.flipRegister : s.countRegister) = *r;
        } else if (opt == "--first-frame-lose") {
            s.firstFrameLose = true;
        } else if (opt == "--every-first-frame-lose") {
            s.everyFirstFrameLose = true;
        } else if (opt == "--trace-frames") {
            s.traceFrames = true;
        } else if (opt == "--first-info-cut") {
            if (!need()) return false;
            s.firstInfoCut = std::atoi(val.c_str());
            if (s.firstInfoCut < 1) return bad();
        } else if (opt == "--gap-seed") {
            if (!need()) return false;
            s.gapSeed = unsigned(std::strtoul(val.c_str(), nullptr, 10));
        } else if (opt == "--drop-answer" || opt == "--duplicate-answer"
                   || opt == "--late-answer" || opt == "--repeat-answer" || opt == "--other-answer") {
            if (!need()) return false;
            auto& target = opt == "--drop-answer"        ? s.dropAnswers
                           : opt == "--duplicate-answer" ? s.duplicateAnswers
                           : opt == "--repeat-answer"    ? s.repeatAnswers
                           : opt == "--other-answer"     ? s.otherAnswers
                                                         : s.lateAnswers;
            if (!parseAnswerChoice(splitTokens(val), 0, target)) return bad();
        } else if (opt == "--lose-received") {
            if (!need()) return false;
            if (!parseAnswerChoice(splitTokens(val), 0, s.loseReceived)) return bad();
        } else if (opt == "--silent") {
            s.silent = true;
        } else if (opt == "--close-after") {
            if (!need()) return false;
            s.closeAfter = std::atol(val.c_str());
            if (s.closeAfter < 1) return bad();
        } else if (opt == "--seed") {
            if (!need()) return false;
            s.seed = unsigned(std::strtoul(val.c_str(), nullptr, 10));
        } else if (opt == "--trace") {
            if (!need()) return false;
            s.tracePath = val;
        } else {
            std::fprintf(stderr, "torvane-simunits: unknown option %s\n", opt.c_str());
            usage(stderr);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the units

enum class Unit { None, Engine, Hicas, Airbag };

// What the unit expects next when it is not a command.
enum class Expect { Command, Register, AddrHigh, AddrLow, AdjustReg, AdjustValue, DriveArg1,
                    DriveArg2 };

// What a 0xF0 will stream.
enum class StreamKind { Info, Codes, Clear, List, HicasData, ActiveTest };

struct Request {
    bool memory;
    std::uint16_t where;   // register number or address
};

struct OutByte {
    Byte value;
    bool stream;            // part of a stream frame (may be cut short by 0x30)
    bool data = false;      // a data byte of a stream frame (not its header)
    double notBefore = 0;   // a late answer: not on the wire before this time
};

class Simulator {
public:
    explicit Simulator(Settings s) : cfg_(std::move(s)), rng_(cfg_.seed ? cfg_.seed : 1) {}

    bool openTrace();
    int run();

private:
    // line
    void closeLine(const char* why);
    void receiveBytes(const Byte* data, std::size_t size);
    void flushOutput(double now);
    void deliver();
    double nextWake(double now) const;
    void trace(const char* dir, Byte b);
    void traceNote(const std::string& text);

    // protocol
    void receive(Byte b);
    bool lostOnItsWay(Byte b);
    void wake(Unit u, Byte id);
    void sleep();
    void command(Byte b);
    void argument(Byte b);
    void stopCommand();
    void answer(Byte b);
    void unsupportedArgument(Byte b, bool addToList);
    void noteTest(const char* what, Byte test, Byte value);
    bool registerSupported(Byte r) const;

    // frames
    void queueFrame();
    std::vector<Byte> frameData();
    std::vector<Byte> infoData() const;
    Byte registerValue(int r, double t) const;
    Byte memoryByte(std::uint16_t address, double t) const;
    std::array<Byte, 6> hicasValues(double t) const;
    Byte trickyByte();
    void makeTailTricky();
    std::vector<Byte>& codesOf(Unit u);
    static std::vector<Byte> noFaults(Unit u);
    std::optional<Byte> idOf(Unit u) const;

    // control
    void control(const std::string& line);

    Byte randomByte()
    {
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return Byte(rng_ >> 7);
    }

    // The line noise between frames has a generator of its own, so that a seed
    // gives the same noise whatever else draws random bytes.
    std::uint32_t gapRandom()
    {
        gapRng_ ^= gapRng_ << 13;
        gapRng_ ^= gapRng_ >> 17;
        gapRng_ ^= gapRng_ << 5;
        return gapRng_;
    }
    // True at `percent` % of the draws (none at 0), from the line noise's generator.
    bool chance(double percent) { return percent > 0 && double(gapRandom() % 100000) < percent * 1000; }

    Settings cfg_;
    std::uint32_t rng_;
    std::uint32_t gapRng_ = cfg_.gapSeed ? cfg_.gapSeed * 2654435761u : 1;

    ptyhost::PtyHost host_{"torvane-simunits"};
    FILE* trace_ = nullptr;
    unsigned long framesQueued_ = 0; // frames of register streams
    bool firstFrameLost_ = false;
    bool infoCut_ = false; // this stream's first information frame was cut
    double start_ = nowSeconds();

    std::deque<OutByte> out_;
    double credit_ = 0;
    double lastCredit_ = 0;
    // Bytes already on the wire that the adapter still holds (batching).
    std::vector<Byte> held_;
    double heldDue_ = 0;
    // A busy machine can hold this process up: bytes the program sent in good
    // time then wait on the line while answers this process still owes pile up.
    // Until those owed bytes are out, a byte that finds the unit sending is not
    // the program's fault and is not judged.
    double wakeBy_ = 0;          // when the loop asked to run again at the latest
    long delivered_ = 0;         // bytes handed to the program so far
    long owedUntil_ = 0;         // delivered_ once the held-up stretch is caught up
    bool readHeldUp_ = false;    // the read being handled came late
    bool heldUp() const
    {
        return readHeldUp_ || (delivered_ < owedUntil_ && !(out_.empty() && held_.empty()));
    }
    bool lateTurn(double now) const { return now > wakeBy_ + kHeldUpSeconds; }
    void owePending() { owedUntil_ = delivered_ + long(out_.size() + held_.size()); }

    long received_ = 0;
    long answers_ = 0;
    Byte lastReceived_ = 0;
    Byte lastArgument_ = 0;
    unsigned trickyIndex_ = 0;

    Unit unit_ = Unit::None;
    Expect expect_ = Expect::Command;
    StreamKind kind_ = StreamKind::Info;
    bool streaming_ = false;
    int ffRun_ = 0;
    std::vector<Request> requests_;
    Byte addrHigh_ = 0;
    Byte adjustReg_ = 0;
    Byte driveTest_ = 0;
    AnswerRole role_ = AnswerRole::Other;   // of the answer being sent
    // Copies of chosen answers still to go out, each after this many more answers.
    struct Repeat {
        Byte value;
        int answersLeft;
    };
    std::vector<Repeat> repeats_;
    std::array<Byte, 256> adjustValues_{};
};

bool Simulator::openTrace()
{
    if (cfg_.tracePath.empty()) return true;
    trace_ = std::fopen(cfg_.tracePath.c_str(), "w");
    if (!trace_) std::perror("torvane-simunits: trace file");
    if (trace_) {
        // The system's monotonic clock at time 0 of the trace, for a reader that times the far end.
        std::fprintf(trace_, "%10.6f -- clock %.6f\n", 0.0, start_);
        std::fflush(trace_);
    }
    return trace_ != nullptr;
}

void Simulator::trace(const char* dir, Byte b)
{
    if (!trace_) return;
    std::fprintf(trace_, "%10.6f %s %02X\n", nowSeconds() - start_, dir, b);
    std::fflush(trace_);
}

void Simulator::traceNote(const std::string& text)
{
    if (!trace_) return;
    std::fprintf(trace_, "%10.6f -- %s\n", nowSeconds() - start_, text.c_str());
    std::fflush(trace_);
}

void Simulator::closeLine(const char* why)
{
    if (!host_.lineOpen()) return;
    traceNote(std::string("line closed: ") + why);
    host_.closeLine();
    out_.clear();
    held_.clear();
    repeats_.clear();
    streaming_ = false;
    unit_ = Unit::None;
    expect_ = Expect::Command;
}

std::optional<Byte> Simulator::idOf(Unit u) const
{
    switch (u) {
    case Unit::Engine: return cfg_.ecuId;
    case Unit::Hicas: return cfg_.hicasId;
    case Unit::Airbag: return cfg_.airbagId;
    default: return std::nullopt;
    }
}

// What a unit without stored faults reports: the engine code 55, HICAS code 54;
// the air-bag unit an empty frame.
std::vector<Byte> Simulator::noFaults(Unit u)
{
    switch (u) {
    case Unit::Engine: return {0x55, 0x00};
    case Unit::Hicas: return {0x00, 0x54};
    default: return {};
    }
}

std::vector<Byte>& Simulator::codesOf(Unit u)
{
    switch (u) {
    case Unit::Hicas: return cfg_.codesHicas;
    case Unit::Airbag: return cfg_.codesAirbag;
    default: return cfg_.codesEcu;
    }
}

// ---- receiving

void Simulator::receive(Byte b)
{
    trace("RX", b);
    lastReceived_ = b;
    // A byte other than a stop or a wake-up while the unit is still sending
    // (a stream, its tail, an answer not yet handed over): the program did not
    // wait for the answer it needed. Noted for transcript checks.
    const bool sending = streaming_ || !out_.empty() || !held_.empty();
    if (unit_ != Unit::None && sending && b != 0x30 && b != 0xFF && ffRun_ < 2) {
        char note[80];
        if (heldUp())
            std::snprintf(note, sizeof note, "byte %02X while the simulator was held up: not judged", b);
        else
            std::snprintf(note, sizeof note, "early byte %02X: the unit was still sending", b);
        traceNote(note);
    }

    // An awaited argument is taken as such, 0xFF included: addresses and
    // register numbers may be 0xFF and must not start a wake-up.
    if (unit_ != Unit::None && expect_ != Expect::Command) {
        argument(b);
        return;
    }

    if (b == 0xFF) {
        ++ffRun_;
        return;
    }
    if (ffRun_ >= 2) {
        ffRun_ = 0;
        for (Unit u : {Unit::Engine, Unit::Hicas, Unit::Airbag}) {
            if (auto id = idOf(u); id && *id == b) {
                wake(u, b);
                return;
            }
        }
        // A wake-up for a unit that is not on this line: the awake unit
        // stops listening too, so an id scan finds only the units present
        // (a command byte's inverted echo would look like a wake-up answer).
        sleep();
        return;
    }
    ffRun_ = 0;

    if (unit_ == Unit::None) return;   // nobody awake: the line stays quiet
    if (streaming_) {
        // A streaming unit only listens for the stop byte.
        if (b == 0x30) stopCommand();
        return;
    }
    command(b);
}

void Simulator::wake(Unit u, Byte id)
{
    if (streaming_) {
        streaming_ = false;
        std::erase_if(out_, [](const OutByte& o) { return o.stream; });
    }
    unit_ = u;
    expect_ = Expect::Command;
    kind_ = StreamKind::Info;
    requests_.clear();
    answer(Byte(0xFF - id));
}

void Simulator::sleep()
{
    if (unit_ == Unit::None) return;
    if (streaming_) {
        streaming_ = false;
        std::erase_if(out_, [](const OutByte& o) { return o.stream; });
    }
    unit_ = Unit::None;
    expect_ = Expect::Command;
    requests_.clear();
    traceNote("wake-up for another id: unit asleep");
}

void Simulator::stopCommand()
{
    if (streaming_) {
        streaming_ = false;
        // Without --stale the frame in progress is cut off here; with it the
        // tail goes out first and the 0xCF follows it.
        if (!cfg_.stale)
            std::erase_if(out_, [](const OutByte& o) { return o.stream; });
        else if (cfg_.trickyTail)
            makeTailTricky();
    }
    requests_.clear();
    kind_ = StreamKind::Info;
    answer(0xCF);
}

void Simulator::command(Byte b)
{
    const Unit u = unit_;
    if (b == 0x30) {
        stopCommand();
        return;
    }
    if (b == 0xF0) {
        streaming_ = true;
        if (cfg_.everyFirstFrameLose)
            firstFrameLost_ = false;
        infoCut_ = false;
        return;
    }
    if (u == Unit::Engine && b == cfg_.romComm) {
        answer(Byte(0xFF - b));
        expect_ = Expect::AddrHigh;
        return;
    }
    switch (b) {
    case 0xD0:
        kind_ = StreamKind::Info;
        answer(0x2F);
        break;
    case 0xD1:
        kind_ = StreamKind::Codes;
        answer(0x2E);
        break;
    case 0xC1:
        kind_ = StreamKind::Clear;
        codesOf(u) = noFaults(u);
        traceNote(u == Unit::Hicas    ? "codes cleared: hicas"
                  : u == Unit::Airbag ? "codes cleared: airbag"
                                      : "codes cleared: engine");
        answer(0x3E);
        break;
    case 0x9F:
        if (u != Unit::Hicas) return;
        kind_ = StreamKind::HicasData;
        answer(0x60);
        break;
    case 0x5A:
        if (u == Unit::Hicas) return;
        answer(0xA5);
        expect_ = Expect::Register;
        break;
    case 0x0A:
        if (u == Unit::Airbag) return;
        kind_ = StreamKind::ActiveTest;
        answer(0xF5);
        expect_ = u == Unit::Hicas ? Expect::DriveArg1 : Expect::AdjustReg;
        break;
    default:
        traceNote("ignored byte, not a command of this unit");
        break;
    }
}

bool Simulator::registerSupported(Byte r) const
{
    if (unit_ == Unit::Airbag) return r == 0xAB || r == 0xAC;
    return cfg_.registers.count(r) != 0;
}

void Simulator::unsupportedArgument(Byte b, bool addToList)
{
    switch (cfg_.unsupported) {
    case UnsupportedReply::Silent:
        break;
    case UnsupportedReply::Echo:
        answer(b);
        if (addToList) {
            requests_.push_back({false, b});
            kind_ = StreamKind::List;
        }
        break;
    case UnsupportedReply::Fixed: {
        // Some other byte: never the argument itself.
        Byte r = cfg_.unsupportedByte;
        if (r == b) r = Byte(r + 1);
        answer(r);
        break;
    }
    }
}

void Simulator::argument(Byte b)
{
    lastArgument_ = b;
    const Expect e = expect_;
    expect_ = Expect::Command;
    switch (e) {
    case Expect::Register:
        if (registerSupported(b)) {
            char note[48];
            std::snprintf(note, sizeof note, "register read %02X", b);
            traceNote(note);
            answer(b);
            requests_.push_back({false, b});
            kind_ = StreamKind::List;
        } else {
            unsupportedArgument(b, true);
        }
        break;
    case Expect::AddrHigh:
        addrHigh_ = b;
        answer(b);
        expect_ = Expect::AddrLow;
        break;
    case Expect::AddrLow: {
        char note[48];
        std::snprintf(note, sizeof note, "memory read %02X%02X", addrHigh_, b);
        traceNote(note);
        answer(b);
        requests_.push_back({true, std::uint16_t(addrHigh_ << 8 | b)});
        kind_ = StreamKind::List;
        break;
    }
    case Expect::AdjustReg:
        adjustReg_ = b;
        role_ = AnswerRole::TestCode;
        if (cfg_.adjust.count(b)) answer(b);
        else unsupportedArgument(b, false);
        // An active test follows the register with its value; the probe
        // follows it with 0x30 instead.
        expect_ = Expect::AdjustValue;
        break;
    case Expect::AdjustValue:
        // A unit cannot tell a stop from a value: with --strict-value it takes the
        // byte after the code as the value, whatever it is.
        if (b == 0x30 && !cfg_.strictValue) {
            stopCommand();
        } else {
            adjustValues_[adjustReg_] = b;
            if (cfg_.adjust.count(adjustReg_)) noteTest("test", adjustReg_, b);
            role_ = AnswerRole::TestValue;
            answer(b);
        }
        break;
    case Expect::DriveArg1:
        driveTest_ = b;
        role_ = AnswerRole::TestCode;
        answer(b);
        expect_ = Expect::DriveArg2;
        break;
    case Expect::DriveArg2:
        noteTest("hicas test", driveTest_, b);
        role_ = AnswerRole::TestValue;
        answer(b);
        break;
    case Expect::Command:
        break;
    }
    role_ = AnswerRole::Other;
}

// The transcript line a test checks: which test the unit runs, with which value.
void Simulator::noteTest(const char* what, Byte test, Byte value)
{
    char note[64];
    std::snprintf(note, sizeof note, "%s %02X runs with value %02X", what, test, value);
    traceNote(note);
}

// ---- answering

void Simulator::answer(Byte b)
{
    if (cfg_.silent) return;
    ++answers_;
    char note[80];
    if (cfg_.dropAnswers.hits(answers_, lastReceived_, role_)) {
        std::snprintf(note, sizeof note, "answer %ld (%02X) dropped", answers_, b);
        traceNote(note);
        return;
    }
    if (cfg_.otherAnswers.hits(answers_, lastReceived_, role_)) {
        // Some byte that answers nothing: never the answer itself nor the byte received.
        Byte other = cfg_.otherByte >= 0 ? Byte(cfg_.otherByte) : randomByte();
        while (other == b || (cfg_.otherByte < 0 && other == lastReceived_))
            other = Byte(other + 1);
        std::snprintf(note, sizeof note, "answer %ld (%02X) sent as %02X", answers_, b, other);
        traceNote(note);
        b = other;
    }
    double notBefore = 0;
    if (cfg_.lateAnswers.hits(answers_, lastReceived_, role_)) {
        notBefore = nowSeconds() + cfg_.lateMs / 1000.0;
        std::snprintf(note, sizeof note, "answer %ld (%02X) late by %d ms", answers_, b, cfg_.lateMs);
        traceNote(note);
    }
    for (int i = 0; i < cfg_.garbage; ++i) {
        Byte g = randomByte();
        if (g == b) g = Byte(g ^ 0x55);   // garbage never fakes the answer
        out_.push_back({g, false, false, notBefore});
    }
    out_.push_back({b, false, false, notBefore});
    if (cfg_.duplicateAnswers.hits(answers_, lastReceived_, role_)) {
        std::snprintf(note, sizeof note, "answer %ld (%02X) sent twice", answers_, b);
        traceNote(note);
        // A repeat after a pause (the unit or the adapter sending it again) holds back
        // whatever follows it, as on a wire.
        const double again = cfg_.duplicateGapMs > 0 ? nowSeconds() + cfg_.duplicateGapMs / 1000.0 : 0;
        out_.push_back({b, false, false, std::max(notBefore, again)});
    }
    // Copies owed by answers before this one follow it once their count runs out.
    for (auto it = repeats_.begin(); it != repeats_.end();) {
        if (--it->answersLeft > 0) {
            ++it;
            continue;
        }
        std::snprintf(note, sizeof note, "answer %02X repeated", it->value);
        traceNote(note);
        out_.push_back({it->value, false, false, notBefore});
        it = repeats_.erase(it);
    }
    if (cfg_.repeatAnswers.hits(answers_, lastReceived_, role_)) {
        std::snprintf(note, sizeof note, "answer %ld (%02X) to be repeated after %d more", answers_, b,
                      cfg_.repeatAfter);
        traceNote(note);
        repeats_.push_back({b, cfg_.repeatAfter});
    }
}

// ---- frames

std::vector<Byte> Simulator::infoData() const
{
    auto fill = [](std::size_t n, const std::string& part, Byte first) {
        std::vector<Byte> d(n);
        for (std::size_t i = 0; i < n; ++i)
            d[i] = Byte(0x30 + i % 0x40);
        d[0] = first;
        std::string p = part;
        p.resize(5, ' ');
        for (int i = 0; i < 5; ++i)
            d[n - 5 + i] = Byte(p[i]);
        return d;
    };
    switch (unit_) {
    case Unit::Engine:
        // Data byte 0: bit 4 tells a diesel unit; the other bits carry noise
        // that a reader has to mask off.
        return fill(cfg_.longInfo ? 32 : 22, cfg_.ecuPart, cfg_.diesel ? 0xB2 : 0xA2);
    case Unit::Hicas:
        return fill(cfg_.hicasShort ? 12 : 26, cfg_.hicasPart, 0x41);
    case Unit::Airbag:
        return {0x41, 0x42, 0x30, 0x30, 0x30, 0x31};
    default:
        return {};
    }
}

Byte Simulator::registerValue(int r, double t) const
{
    if (!cfg_.moving || cfg_.pinned[r]) return cfg_.values[r];
    if (isSwitchRegister(r)) {
        // One switch bit flips each second, walking through the byte.
        int step = int(t) % 16;
        return step < 8 ? Byte(cfg_.values[r] ^ (1 << step)) : cfg_.values[r];
    }
    const bool high = isHighOfPair(r);
    const bool low = r > 0 && isHighOfPair(r - 1) && !cfg_.pinned[r - 1];
    if ((high && !cfg_.pinned[r + 1]) || low) {
        const int h = high ? r : r - 1;
        const double base = cfg_.values[h] * 256.0 + cfg_.values[h + 1];
        const double v = base * (1.0 + 0.9 * std::sin(t * 2 * std::numbers::pi / (5.0 + h % 4)));
        const unsigned u = unsigned(std::clamp(v, 0.0, 65535.0));
        return high ? Byte(u >> 8) : Byte(u & 0xFF);
    }
    const double base = cfg_.values[r];
    const double amp = std::max(8.0, base / 2);
    const double v = base + amp * std::sin(t * 2 * std::numbers::pi / (4.0 + r % 5) + r);
    return Byte(std::clamp(v, 0.0, 255.0));
}

Byte Simulator::memoryByte(std::uint16_t address, double t) const
{
    if (cfg_.engineMemory)
        if (auto r = ramRegister(address)) return registerValue(*r, t);
    return cfg_.memory[address];
}

std::array<Byte, 6> Simulator::hicasValues(double t) const
{
    std::array<Byte, 6> d = cfg_.hicasData;
    if (!cfg_.moving) return d;
    const double speed = d[0] * (1.0 + 0.5 * std::sin(t * 2 * std::numbers::pi / 8.0));
    const double angle = (d[1] * 256.0 + d[2]) * std::sin(t * 2 * std::numbers::pi / 4.0);
    const unsigned a = unsigned(std::min(65535.0, std::fabs(angle)));
    d[0] = Byte(std::clamp(speed, 0.0, 255.0));
    d[1] = Byte(a >> 8);
    d[2] = Byte(a & 0xFF);
    d[3] = Byte((d[3] & ~0x01) | (angle < 0 ? 0x01 : 0x00));   // steering direction
    d[4] = Byte(std::clamp(d[4] * std::fabs(std::sin(t * 2 * std::numbers::pi / 4.0)), 0.0, 255.0));
    return d;
}

std::vector<Byte> Simulator::frameData()
{
    const double t = nowSeconds() - start_;
    switch (kind_) {
    case StreamKind::Info:
        return infoData();
    case StreamKind::Codes:
        return codesOf(unit_);
    case StreamKind::Clear:
        return {0x00};
    case StreamKind::HicasData: {
        auto d = hicasValues(t);
        return {d.begin(), d.end()};
    }
    case StreamKind::ActiveTest:
        if (unit_ == Unit::Hicas) return {0x01, 0x01};
        return {adjustValues_[adjustReg_]};
    case StreamKind::List:
        break;
    }
    if (unit_ == Unit::Airbag) {
        for (const auto& r : requests_) {
            if (!r.memory && r.where == 0xAB) return cfg_.pastAirbag;
            if (!r.memory && r.where == 0xAC) return {cfg_.airbagDisc};
        }
        return {};
    }
    std::vector<Byte> d;
    d.reserve(requests_.size());
    for (const auto& r : requests_)
        d.push_back(r.memory ? memoryByte(r.where, t) : registerValue(r.where, t));
    return d;
}

// The bytes a careless reader takes for an answer: the stop answer, the
// clear's 0x3E, the register request's 0xA5, the last argument's echo and the
// other command echoes. Walks on from frame to frame, so each lands in every
// position of a frame in turn.
Byte Simulator::trickyByte()
{
    const Byte set[] = {0xCF, 0x3E, 0xA5, lastArgument_, 0x2F, 0x2E, 0x60, 0xF5,
                        Byte(0xFF - cfg_.romComm), 0x10, 0x1B, 0x23, 0xCF};
    return set[trickyIndex_++ % std::size(set)];
}

// The frame still to go out after a stop byte gets tricky data bytes.
void Simulator::makeTailTricky()
{
    for (auto& o : out_)
        if (o.stream && o.data) o.value = trickyByte();
}

void Simulator::queueFrame()
{
    auto d = frameData();
    if (kind_ == StreamKind::List && unit_ == Unit::Engine) {
        for (std::size_t i = 0; i < d.size() && i < requests_.size(); ++i) {
            if (requests_[i].memory) continue;
            if (int(requests_[i].where) == cfg_.flipRegister) d[i] = framesQueued_ % 2 ? 0xFE : 0xFF;
            if (int(requests_[i].where) == cfg_.countRegister) d[i] = Byte(framesQueued_ % 255);
        }
        ++framesQueued_;
    }
    if (cfg_.trickyData && kind_ == StreamKind::List)
        for (auto& b : d)
            b = trickyByte();
    if (cfg_.gapGarbagePercent > 0 && int(gapRandom() % 100) < cfg_.gapGarbagePercent) {
        const int n = 1 + int(gapRandom() % 3);
        for (int i = 0; i < n; ++i)
            out_.push_back({Byte(gapRandom() >> 11), true});
        traceNote("gap garbage " + std::to_string(n));
    }
    // The frame as the line delivers it: the header, then the data, disturbed at the rates set.
    std::vector<Byte> frame{0xFF, Byte(d.size())};
    frame.insert(frame.end(), d.begin(), d.end());
    if (chance(cfg_.frameFakeHeaderPercent)) {
        out_.push_back({0xFF, true});
        out_.push_back({Byte(d.size()), true});
        traceNote("frame after a fake header");
    }
    if (cfg_.traceFrames && kind_ == StreamKind::List && unit_ == Unit::Engine) {
        std::string sent = "sent frame";
        char hexByte[4];
        for (Byte b : frame) {
            std::snprintf(hexByte, sizeof hexByte, " %02X", unsigned(b));
            sent += hexByte;
        }
        traceNote(sent);
    }
    if ((cfg_.firstFrameLose || cfg_.everyFirstFrameLose) && !firstFrameLost_ && kind_ == StreamKind::List && unit_ == Unit::Engine && !d.empty()) {
        firstFrameLost_ = true;
        frame.erase(frame.begin() + 2 + std::ptrdiff_t(gapRandom() % d.size()));
        traceNote("first frame lost a byte");
    } else if (!d.empty() && chance(cfg_.frameLosePercent)) {
        frame.erase(frame.begin() + 2 + std::ptrdiff_t(gapRandom() % d.size()));
        traceNote("frame lost a byte");
    }
    if (chance(cfg_.frameInsertPercent)) {
        frame.insert(frame.begin() + 1 + std::ptrdiff_t(gapRandom() % frame.size()), Byte(gapRandom() >> 11));
        traceNote("frame got a byte inserted");
    }
    if (kind_ == StreamKind::Info && cfg_.firstInfoCut > 0 && !infoCut_) {
        infoCut_ = true;
        if (std::size_t(cfg_.firstInfoCut) < frame.size()) {
            frame.resize(std::size_t(cfg_.firstInfoCut));
            traceNote("information frame cut to " + std::to_string(frame.size()));
        }
    } else if (frame.size() > 1 && chance(cfg_.frameCutPercent)) {
        frame.resize(1 + gapRandom() % (frame.size() - 1));
        traceNote("frame cut to " + std::to_string(frame.size()));
    }
    for (std::size_t i = 0; i < frame.size(); ++i)
        out_.push_back({frame[i], true, i >= 2});
}

// ---- the line

void Simulator::flushOutput(double now)
{
    const double bytesPerSecond = cfg_.speed / 10.0;
    credit_ += (now - lastCredit_) * bytesPerSecond;
    lastCredit_ = now;
    // Never save up more than a few milliseconds of line time: output goes
    // out in small paced chunks, never in a burst after a pause.
    credit_ = std::min(credit_, std::max(2.0, bytesPerSecond * 0.004));

    if (!host_.lineOpen()) return;
    if (out_.empty() && streaming_ && !cfg_.silent && !cfg_.frameless) queueFrame();

    const bool batching = cfg_.batchMaxMs > 0;
    while (credit_ >= 1.0 && !out_.empty() && out_.front().notBefore <= now) {
        const OutByte o = out_.front();
        out_.pop_front();
        credit_ -= 1.0;
        trace(o.stream ? "TS" : "TX", o.value);
        if (batching) {
            // The adapter keeps what the wire brought until its latency
            // timer runs out or a USB packet is full.
            if (held_.empty()) {
                const int span = cfg_.batchMaxMs - cfg_.batchMinMs + 1;
                heldDue_ = now + (cfg_.batchMinMs + int(randomByte()) % span) / 1000.0;
            }
            held_.push_back(o.value);
            if (held_.size() >= 62) deliver();
        } else {
            held_.push_back(o.value);
            deliver();
        }
        if (!host_.lineOpen()) return;
        if (out_.empty() && streaming_ && !cfg_.silent && !cfg_.frameless) queueFrame();
    }
    if (!held_.empty() && now >= heldDue_) deliver();
}

// Hands the held bytes to the program in one write.
void Simulator::deliver()
{
    if (held_.empty() || !host_.lineOpen()) return;
    // Nobody reading the slave side: the bytes are lost on the wire rather
    // than piling up in the pty buffers.
    const std::size_t room = std::min(held_.size(), host_.roomOnLine());
    std::size_t done = 0;
    while (done < room) {
        ssize_t n = host_.write(held_.data() + done, room - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;   // line buffer full: lost as well
        if (n < 0) {
            closeLine("write failed");
            return;
        }
        done += std::size_t(n);
    }
    delivered_ += long(done);
    held_.clear();
}

// When the main loop must look at the line again at the latest.
double Simulator::nextWake(double now) const
{
    double wait = 0.2;
    if (!host_.lineOpen()) return wait;
    // An awake unit looks at the line often, so that being held up shows.
    if (unit_ != Unit::None) wait = kAwakeWakeSeconds;
    if (!out_.empty() || (streaming_ && !cfg_.silent && !cfg_.frameless)) {
        const double bytesPerSecond = cfg_.speed / 10.0;
        double w = std::max(0.0002, (1.0 - credit_) / bytesPerSecond);
        if (!out_.empty() && out_.front().notBefore > now)
            w = std::max(w, out_.front().notBefore - now);
        wait = std::min(wait, w);
    }
    if (!held_.empty()) wait = std::min(wait, std::max(0.0002, heldDue_ - now));
    return wait;
}

void Simulator::receiveBytes(const Byte* data, std::size_t size)
{
    readHeldUp_ = lateTurn(nowSeconds());
    struct EndOfRead {
        Simulator* sim;
        ~EndOfRead()
        {
            if (sim->readHeldUp_) sim->owePending();
            sim->readHeldUp_ = false;
        }
    } endOfRead{this};
    for (std::size_t i = 0; i < size; ++i) {
        ++received_;
        if (lostOnItsWay(data[i])) continue;
        receive(data[i]);
        if (cfg_.closeAfter && received_ >= cfg_.closeAfter) {
            closeLine("--close-after reached");
            return;
        }
    }
}

// A byte the program sent that never reaches the unit (a line fault on the way there):
// noted in the trace instead of a received byte.
bool Simulator::lostOnItsWay(Byte b)
{
    AnswerChoice& lose = cfg_.loseReceived;
    if (lose.empty()) return false;
    const bool awaited = unit_ != Unit::None;
    const AnswerRole role = !awaited                                                   ? AnswerRole::Other
                            : expect_ == Expect::AdjustReg || expect_ == Expect::DriveArg1   ? AnswerRole::TestCode
                            : expect_ == Expect::AdjustValue || expect_ == Expect::DriveArg2 ? AnswerRole::TestValue
                                                                                             : AnswerRole::Other;
    if (!lose.hits(received_, b, role)) return false;
    lose.counts.erase(received_);
    lose.replyTo.erase(b);
    lose.roles.erase(role);
    char note[64];
    std::snprintf(note, sizeof note, "byte %02X lost on its way to the unit", b);
    traceNote(note);
    return true;
}

// ---- control on stdin

void Simulator::control(const std::string& line)
{
    auto tok = splitTokens(line, " \t");
    if (tok.empty()) return;
    const std::string cmd = lower(tok[0]);
    auto onOff = [&](bool& flag) {
        if (tok.size() == 2 && lower(tok[1]) == "on") flag = true;
        else if (tok.size() == 2 && lower(tok[1]) == "off") flag = false;
        else return false;
        return true;
    };
    traceNote("control: " + line);

    bool ok = true;
    if (cmd == "silent") {
        ok = onOff(cfg_.silent);
        if (ok && cfg_.silent) out_.clear();
    } else if (cmd == "frameless") {
        ok = onOff(cfg_.frameless);
    } else if (cmd == "diesel") {
        ok = onOff(cfg_.diesel);
    } else if (cmd == "moving") {
        ok = onOff(cfg_.moving);
    } else if (cmd == "stale") {
        ok = onOff(cfg_.stale);
    } else if (cmd == "tricky-tail") {
        ok = onOff(cfg_.trickyTail);
    } else if (cmd == "tricky-data") {
        ok = onOff(cfg_.trickyData);
    } else if (cmd == "batch") {
        if (tok.size() == 2 && lower(tok[1]) == "off") {
            cfg_.batchMinMs = cfg_.batchMaxMs = 0;
        } else {
            int lo = 0, hi = 0;
            ok = tok.size() == 2 && parseRangeMs(tok[1], lo, hi);
            if (ok) {
                cfg_.batchMinMs = lo;
                cfg_.batchMaxMs = hi;
            }
        }
    } else if (cmd == "drop" || cmd == "duplicate" || cmd == "late" || cmd == "repeat" || cmd == "other") {
        AnswerChoice& choice = cmd == "drop"        ? cfg_.dropAnswers
                               : cmd == "duplicate" ? cfg_.duplicateAnswers
                               : cmd == "repeat"    ? cfg_.repeatAnswers
                               : cmd == "other"     ? cfg_.otherAnswers
                                                    : cfg_.lateAnswers;
        if (tok.size() == 2 && lower(tok[1]) == "off") {
            choice.clear();
        } else {
            AnswerChoice more;
            ok = parseAnswerChoice({tok.begin() + 1, tok.end()}, answers_ + 1, more);
            if (ok) {
                choice.counts.insert(more.counts.begin(), more.counts.end());
                choice.replyTo.insert(more.replyTo.begin(), more.replyTo.end());
                choice.roles.insert(more.roles.begin(), more.roles.end());
            }
        }
    } else if (cmd == "lose") {
        if (tok.size() == 2 && lower(tok[1]) == "off") {
            cfg_.loseReceived.clear();
        } else {
            AnswerChoice more;
            ok = parseAnswerChoice({tok.begin() + 1, tok.end()}, received_ + 1, more);
            if (ok) {
                cfg_.loseReceived.counts.insert(more.counts.begin(), more.counts.end());
                cfg_.loseReceived.replyTo.insert(more.replyTo.begin(), more.replyTo.end());
                cfg_.loseReceived.roles.insert(more.roles.begin(), more.roles.end());
            }
        }
    } else if (cmd == "garbage") {
        const int n = tok.size() == 2 ? std::atoi(tok[1].c_str()) : -1;
        ok = n >= 0;
        if (ok) cfg_.garbage = n;
    } else if (cmd == "flip-register" || cmd == "count-register") {
        const auto r = tok.size() == 2 && tok[1] != "off" ? parseHexByte(tok[1]) : std::optional<int>(-1);
        ok = tok.size() == 2 && r.has_value();
        if (ok) (cmd == "flip-register" ? cfg_.flipRegister : cfg_.countRegister) = *r;
    } else if (cmd == "gap-garbage") {
        const int pct = tok.size() == 2 ? std::atoi(tok[1].c_str()) : -1;
        ok = pct >= 0 && pct <= 100;
        if (ok) cfg_.gapGarbagePercent = pct;
    } else if (cmd == "frame-lose" || cmd == "frame-insert" || cmd == "frame-fake-header" || cmd == "frame-cut") {
        const double pct = tok.size() == 2 ? std::atof(tok[1].c_str()) : -1;
        ok = pct >= 0 && pct <= 100;
        if (ok)
            (cmd == "frame-lose"     ? cfg_.frameLosePercent
             : cmd == "frame-insert" ? cfg_.frameInsertPercent
             : cmd == "frame-cut"    ? cfg_.frameCutPercent
                                     : cfg_.frameFakeHeaderPercent) = pct;
    } else if (cmd == "late-ms") {
        const int ms = tok.size() == 2 ? std::atoi(tok[1].c_str()) : 0;
        ok = ms >= 1;
        if (ok) cfg_.lateMs = ms;
    } else if (cmd == "repeat-after") {
        const int n = tok.size() == 2 ? std::atoi(tok[1].c_str()) : 0;
        ok = n >= 1 && n <= 16;
        if (ok) cfg_.repeatAfter = n;
    } else if (cmd == "other-byte") {
        ok = tok.size() == 2 && parseOtherByte(tok[1], cfg_.otherByte);
    } else if (cmd == "duplicate-gap-ms") {
        const int ms = tok.size() == 2 ? std::atoi(tok[1].c_str()) : -1;
        ok = ms >= 0;
        if (ok) cfg_.duplicateGapMs = ms;
    } else if (cmd == "close") {
        closeLine("close command");
    } else if (cmd == "settled") {
        // OK when the units owe no answer (none held back, late or not yet on the wire).
        ok = held_.empty() && std::none_of(out_.begin(), out_.end(), [](const OutByte& o) { return !o.stream; });
    } else if (cmd == "ignition") {
        // Ignition off and on: every unit starts afresh, asleep, waiting for nothing.
        streaming_ = false;
        out_.clear();
        held_.clear();
        unit_ = Unit::None;
        expect_ = Expect::Command;
        ffRun_ = 0;
        requests_.clear();
        repeats_.clear();
        adjustValues_ = {};
        traceNote("ignition cycle: every unit reset");
    } else if (cmd == "value") {
        // Several pairs change together: no frame shows only some of them.
        std::vector<std::pair<int, int>> pairs;
        ok = tok.size() >= 3 && tok.size() % 2 == 1;
        for (std::size_t i = 1; ok && i + 1 < tok.size(); i += 2) {
            auto r = parseHexByte(tok[i]);
            auto v = parseHexByte(tok[i + 1]);
            ok = r && v;
            if (ok) pairs.emplace_back(*r, *v);
        }
        if (ok) {
            for (auto [r, v] : pairs) {
                cfg_.values[r] = Byte(v);
                cfg_.pinned[r] = true;
            }
        }
    } else if (cmd == "codes" && tok.size() >= 2) {
        std::string rest;
        for (std::size_t i = 2; i < tok.size(); ++i)
            rest += tok[i] + " ";
        auto list = parseCodeList(rest);
        const std::string which = lower(tok[1]);
        ok = bool(list);
        if (!ok) {
        } else if (which == "ecu") {
            cfg_.codesEcu = *list;
        } else if (which == "hicas") {
            cfg_.codesHicas = *list;
        } else if (which == "airbag") {
            cfg_.codesAirbag = *list;
        } else if (which == "airbag-past") {
            cfg_.pastAirbag = *list;
        } else {
            ok = false;
        }
    } else if (cmd == "quit") {
        host_.stop();
    } else {
        ok = false;
    }
    ptyhost::reply(ok ? "OK" : "ERR");
}

// ---- main loop

int Simulator::run()
{
    if (cfg_.exitOnStdinEof) host_.stopWhenControlEnds();
    lastCredit_ = nowSeconds();
    const int status = host_.run(
        cfg_.linkPath,
        [this](double now) {
            if (lateTurn(now)) owePending();
            flushOutput(now);
            const double wait = nextWake(now);
            wakeBy_ = now + wait;
            return wait;
        },
        [this](const Byte* data, std::size_t size) { receiveBytes(data, size); },
        [this](const std::string& line) { control(line); });
    closeLine("exit");
    if (trace_) std::fclose(trace_);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!parseArgs(argc, argv, s)) return 2;
    if (!s.saveMemoryPath.empty() && !saveMemory(s.saveMemoryPath, s.memory)) {
        std::perror("torvane-simunits: --save-memory");
        return 1;
    }
    Simulator sim(std::move(s));
    if (!sim.openTrace()) return 1;
    return sim.run();
}
