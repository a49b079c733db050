#include "app/StartupSettings.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QRandomGenerator>
#include <QWidget>
#include <QTest>

// Whatever arrives in whatever receive state, the program neither crashes nor
// hangs: every chain of the main window gets random blocks, short and long.
class BadBytesTest : public QObject {
    Q_OBJECT
private slots:
    void randomBlocksInEveryState()
    {
        TestEnv env;
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        QRandomGenerator random(20261214);
        // Every state a chain registered, and none.
        std::vector<ReceiveState> states = main.link().receiveStates().dispatcher().states();
        states.insert(states.begin(), ReceiveState());
        for (ReceiveState state : states) {
            for (int round = 0; round < 12; ++round) {
                // Some blocks lean towards frame headers and echoes, the rest is noise.
                const int length = round < 4 ? int(random.bounded(4)) : int(random.bounded(120));
                QByteArray block(length, '\0');
                for (char &c : block)
                    c = char(random.bounded(4) == 0 ? 0xFF : random.bounded(256));
                main.link().setState(state);
                main.link().chain().setListIndex(std::uint8_t(random.bounded(256)));
                main.link().exchange().handleBlock(block);
            }
            QCoreApplication::processEvents();
        }
        // Every window the chains opened can still be closed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &main)
                w->close();
        QCoreApplication::processEvents();
        QVERIFY(main.isVisible());
    }
};

QTEST_MAIN(BadBytesTest)
#include "tst_bad_bytes.moc"
