// The link's stop protocol on a real (pseudo-)terminal: a stream is stopped (or a chain
// abandoned, where the unit may echo the stop as an argument) and the unit's bytes come in
// pieces. Input: flags, frame length, bytes seen, then pieces (length byte, bytes); a
// zero length lets the line fall quiet. Beyond "no crash": the link sends nothing but the
// stop byte, and not too often; the stop's answer is handed on at most once, only after
// an answer byte came last, and the link then rests in the state it was asked for.
#include "FuzzSupport.h"

#include "link/EcuLink.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

namespace {

// The fuzzed stop's own receive state.
enum class StopStep { kAnswered };
constexpr const char *receiveChainName(StopStep) { return "fuzzed stop"; }
using enum StopStep;
std::unique_ptr<fuzz::Pty> g_pty;

// Lets the link's quiet-line timers run out (they run on real time).
void quiet()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30) {
        fuzz::Pty::pump();
        QThread::msleep(2);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    g_pty = std::make_unique<fuzz::Pty>();
    if (g_pty->ready()) {
        g_pty->nameAsPort(1);
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        settings::write("Comms", "Debug", "0");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!g_pty->ready() || size < 3)
        return 0;
    fuzz::Reader in(data, size);
    const bool abandon = in.byte() & 1;
    StreamGrid grid;
    grid.frameBytes = in.byte() % 40;
    grid.seen = in.byte();

    EcuLink link;
    // The ignition question a stuck end of the last input leaves is answered as the user does.
    QObject::connect(&link, &EcuLink::ignitionQuestion, &link, [&link] { link.answerIgnitionQuestion(true); });
    bool opened = false;
    link.openPort([&](bool ok) { opened = ok; }); // a closed port: at once
    if (!opened)
        std::abort();
    fuzz::Pty::pump();
    (void)g_pty->sent();
    int answers = 0;
    std::uint8_t lastByte = 0;
    bool any = false;
    const auto answerCameLast = [&] { return any && (lastByte == 0xCF || (abandon && lastByte == 0x30)); };
    link.receiveStates().dispatcher().setHandler(kAnswered, [&](QByteArray &block) {
        // The first block is the stop's answer; after it the stream is the handler's own.
        if (answers++ == 0 && (block != QByteArray(1, char(0xCF)) || !answerCameLast()))
            std::abort();
    });
    int thens = 0;
    if (abandon) {
        link.abandonChain([&] {
            ++thens;
            if (link.state() != EcuLink::kStopped)
                std::abort();
        });
    } else {
        link.stopStream(kAnswered, grid);
    }
    while (!in.atEnd()) {
        const std::uint8_t length = in.byte();
        if (length == 0) {
            quiet();
            continue;
        }
        const QByteArray piece = in.block(length % 64);
        if (piece.isEmpty())
            break;
        lastByte = std::uint8_t(piece.back());
        any = true;
        g_pty->send(piece);
    }
    quiet();
    const QByteArray sent = g_pty->sent();
    // The first stop and its repeats (a silent unit, an echo taken for an argument).
    if (sent.count(char(0x30)) != sent.size() || sent.size() < 1 || sent.size() > 8)
        std::abort();
    if (thens > 1 || (abandon && answers > 0))
        std::abort();
    if (answers > 0 && link.state() != kAnswered)
        std::abort();
    bool closed = false;
    link.closePort([&] { closed = true; });
    fuzz::awaitEnd([&] { return closed; });
    fuzz::Pty::pump();
    (void)g_pty->sent(); // the stop of the close
    g_pty->drain();
    return 0;
}
