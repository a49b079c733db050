// The TechEdge controller's side of the dialogue and its sample stream, as the link reads
// them from a real (pseudo-)terminal: the bytes come in pieces (first byte of each piece:
// its length). Beyond "no crash": the link is always in one of its states, sends only its
// own commands, and a ratio it shows is the caption of the value it stored.
#include "FuzzSupport.h"

#include "params/SharedData.h"
#include "params/WideBandReadings.h"
#include "driving/TechEdgeLink.h"
#include "platform/SettingsStore.h"

#include <QSet>
#include <cstdlib>

namespace {

class View : public WideBandView {
public:
    explicit View(const WideBandReadings &readings) : readings_(readings) {}
    QString romVersion() const override { return rom; }
    void setRomVersion(const QString &text) override { rom = text; }
    QString afrText() const override { return afr; }
    void setAfrText(const QString &text) override
    {
        afr = text;
        // The caption is the stored ratio's, whatever the frame held.
        if (text != wideband::fixedCaption(readings_.value(WideBandReadings::kRatio)))
            std::abort();
    }
    void setAfrBackColor(std::int32_t) override {}
    void setAfrForeColor(std::int32_t) override {}
    bool afrButtonEnabled() const override { return button; }
    void setAfrButtonEnabled(bool enabled) override { button = enabled; }
    void setProgress2(int) override {}
    void refreshWindows() override {}
    QString rom;
    QString afr;
    bool button = false;

private:
    const WideBandReadings &readings_;
};

std::unique_ptr<fuzz::Pty> g_pty;

// What the link may send: its commands, each closed by a carriage return.
bool onlyCommands(const QByteArray &sent)
{
    static const QSet<QByteArray> commands{"tf", "v", "s03e1", "s0406", "w", "t1"};
    if (sent.isEmpty())
        return true;
    if (!sent.endsWith('\r'))
        return false;
    const QList<QByteArray> parts = sent.chopped(1).split('\r');
    for (const QByteArray &c : parts)
        if (!commands.contains(c))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    g_pty = std::make_unique<fuzz::Pty>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!g_pty->ready())
        return 0;
    resetShared();
    g_pty->nameAsPort(2);
    settings::write("WBO2", "ComPort", "2");
    WideBandReadings readings;
    View view(readings);
    TechEdgeLink link(view, readings);
    link.connectController();
    if (!link.port().isOpen())
        std::abort(); // the terminal is there: the port opens
    fuzz::Reader in(data, size);
    static const QSet<int> states{TechEdgeLink::Idle,        TechEdgeLink::AwaitReset, TechEdgeLink::AwaitVersion,
                                  TechEdgeLink::AwaitSetup,  TechEdgeLink::AwaitSetup2, TechEdgeLink::AwaitW,
                                  TechEdgeLink::AwaitStream, TechEdgeLink::Streaming,
                                  TechEdgeLink::PauseBeforeSetup, TechEdgeLink::SetupRefused};
    QByteArray sent;
    while (!in.atEnd()) {
        const std::uint8_t length = in.byte();
        g_pty->send(in.block(std::size_t(length % 80) + 1));
        sent += g_pty->sent();
        if (!states.contains(link.wideBandState))
            std::abort();
    }
    fuzz::Pty::pump();
    sent += g_pty->sent();
    if (!onlyCommands(sent))
        std::abort();
    link.closeWideBandPort();
    g_pty->drain();
    return 0;
}
