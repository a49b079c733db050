#pragma once
#include "support/SimProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// How much the simulated line behaves like a real one; all off by default.
struct SimLine {
    bool staleTail = false;    // after 0x30 the frame in progress is finished before 0xCF
    bool trickyTail = false;   // that tail's data bytes are 0xCF, 0x3E, 0xA5, echoes
    bool trickyData = false;   // register and memory frames carry those bytes all along
    int batchMinMs = 0;        // bytes arrive in chunks every batchMinMs..batchMaxMs
    int batchMaxMs = 0;        // (a USB adapter's latency timer); 0: byte by byte
    int baud = 0;              // line speed; 0: the units' 9600

    // Stale tails full of tricky bytes and adapter batching of 1 to 16 ms.
    static SimLine real();
    QStringList args() const;
};

// The simulated control units as a separate process on a pseudo-terminal.
// TORVANE_SIM_LINE=real in the environment runs every simulator on a real line.
class SimUnits : public SimProcess {
public:
    // Starts the simulator with `args`; maps port number `portNumber` to its device
    // in the settings store (section Ports) when portNumber > 0.
    explicit SimUnits(const QStringList &args = {}, int portNumber = 1);
    SimUnits(const SimLine &line, const QStringList &args, int portNumber = 1);

    // Faults of a chosen answer: `replyTo` is the byte the answer replies to
    // (0xC1 for the clear's 0x3E); each holds for every such answer until off.
    // A duplicate's second copy comes `gapMs` after the first (0: back to back).
    bool duplicateAnswerTo(quint8 replyTo, int gapMs = 0);
    bool lateAnswerTo(quint8 replyTo, int delayMs = 300);
    bool dropAnswerTo(quint8 replyTo);
    bool answersNormal();   // ends every answer fault
    // The line closes as if the cable were pulled.
    bool pullCable() { return command(QStringLiteral("close")); }
    // Sets engine registers in one step: no frame carries only some of them.
    bool setValues(std::initializer_list<std::pair<quint8, quint8>> values);
    bool setLine(const SimLine &line);

    // Arguments for a 64 KiB random memory image rich in 0xCF, saved to `file`
    // as served; `image` reads it back.
    static QStringList randomMemoryArgs(const QString &file, unsigned seed = 1);
    static QByteArray image(const QString &file);
    // The bytes the units received, in order, from a `--trace` file.
    static QByteArray received(const QString &trace);
    // The stream bytes the units sent from line `fromLine` of a `--trace` file on, in order.
    static QByteArray streamed(const QString &trace, int fromLine = 0);
    // The lines of a `--trace` file so far (a mark for testsRun).
    static int traceLines(const QString &trace);
    // The tests the units ran from line `fromLine` of a `--trace` file on, in order:
    // "test RR VV" (engine) or "hicas test RR VV", followed by " never stopped" when
    // no 0x30 reached the unit after it.
    static QStringList testsRun(const QString &trace, int fromLine = 0);
    // What the units did from line `fromLine` of a `--trace` file on, in order: the tests
    // run ("test RR VV", "hicas test RR VV"), codes cleared ("codes cleared: engine", "...
    // hicas", "... airbag") and memory read ("memory read AAAA"); with `registers` also
    // each register read ("register read RR").
    static QStringList actions(const QString &trace, int fromLine = 0, bool registers = false);
};

// Another process that holds a serial device open (as a second program would).
class PortHolder {
public:
    explicit PortHolder(const QString &device);
    ~PortHolder();
    bool holding() const { return holding_; }

private:
    QProcess process_;
    bool holding_ = false;
};
