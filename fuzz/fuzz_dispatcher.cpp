// The main window's receive path fed arbitrary blocks in every receive state. An
// input is a run of blocks, each "state, counter, length, bytes": the state is the number of
// a registered state in registration order, any number past them none; 0xFF keeps
// the state the previous block's handler chose, so a chain can be walked step by
// step. The windows the chains open stay open between inputs, as in a session.
#include "FuzzSupport.h"

#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "logs/OpenFileAsker.h"
#include "logs/SaveFileAsker.h"

#include <QApplication>
#include <memory>

namespace {

MainWindow *g_main = nullptr;

// A file dialog answered with Cancel, as no window may block.
struct Cancel : logs::SaveFileAsker, logs::OpenFileAsker {
    QString ask(const logs::SaveFileQuestion &) override { return {}; }
    QString ask(const logs::OpenFileQuestion &) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(fuzz::argCount(), fuzz::arguments(*argv));
    fuzz::initialise(*argv);
    auto cancel = std::make_shared<Cancel>();
    logs::installSaveFileAsker(cancel);
    logs::installOpenFileAsker(cancel);
    registerFeatureWindows();
    g_main = new MainWindow;
    g_main->loadSettings(fuzz::folder());
    g_main->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    EcuLink &link = g_main->link();
    for (int blocks = 0; !in.atEnd() && blocks < 64; ++blocks) {
        const std::uint8_t state = in.byte();
        const std::vector<ReceiveState> &states = link.receiveStates().dispatcher().states();
        if (state != 0xFF)
            link.setState(state < states.size() ? states[state] : ReceiveState());
        link.chain().setListIndex(in.byte());
        link.exchange().handleBlock(in.block(in.byte()));
    }
    QCoreApplication::processEvents();
    return 0;
}
