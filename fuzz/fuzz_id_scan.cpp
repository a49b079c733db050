// The id scan on a real (pseudo-)terminal: for each wake-up burst FF FF <id> the unit side
// answers with the next piece of the input (length byte, bytes). Input: first id, number
// of ids, then the answers. Beyond "no crash": every id of the range gets its burst, in
// order, and nothing else is sent; an id is reported found only when an answer held
// 255 - id; the scan ends once, as completed.
#include "FuzzSupport.h"

#include "link/EcuLink.h"
#include "link/UnitIdScan.h"
#include "platform/SettingsStore.h"

#include <cstdlib>

namespace {

std::unique_ptr<fuzz::Pty> g_pty;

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
    if (!g_pty->ready() || size < 2)
        return 0;
    fuzz::Reader in(data, size);
    const std::uint8_t first = in.byte();
    const int count = std::min<int>(in.byte() % 16 + 1, first + 1);
    const auto last = std::uint8_t(first - (count - 1));
    UnitIdScan::setDefaultRange({first, last});

    (void)g_pty->sent(); // the stop that closed the last input's port
    QByteArray sent;
    QByteArray answers; // a late answer may still count for the next id: all of them
    g_pty->answer([&](const QByteArray &received) {
        sent += received;
        // One answer per completed burst.
        if (sent.size() % 3 != 0 || received.isEmpty())
            return QByteArray();
        const QByteArray answer = in.block(in.byte() % 8);
        answers += answer;
        return answer;
    });
    EcuLink link;
    // The ignition question a stuck end of the last input leaves is answered as the user does.
    QObject::connect(&link, &EcuLink::ignitionQuestion, &link, [&link] { link.answerIgnitionQuestion(true); });
    const auto scan = std::make_shared<UnitIdScan>(link);
    QList<int> found;
    int completed = 0;
    QObject::connect(scan.get(), &UnitIdScan::found, [&](std::uint8_t id) { found.push_back(id); });
    QObject::connect(scan.get(), &UnitIdScan::completed, [&] { ++completed; });
    scan->run();
    // The scan runs on the event loop, one id a step: it ends by itself, or it hangs.
    fuzz::awaitEnd([&] { return completed > 0; });
    fuzz::Pty::pump();
    g_pty->answer({});
    sent += g_pty->sent();

    QByteArray expected;
    for (int id = first; id >= last; --id)
        expected += QByteArray("\xFF\xFF", 2) + char(id);
    if (sent != expected || completed != 1)
        std::abort();
    for (int id : found)
        if (!answers.contains(char(0xFF - id)))
            std::abort();
    bool closed = false;
    link.closePort([&] { closed = true; });
    fuzz::awaitEnd([&] { return closed; });
    fuzz::Pty::pump();
    (void)g_pty->sent(); // the stop of the close
    g_pty->drain();
    return 0;
}
