/*
 * Drives the real main window against simulated units by clicking its buttons, then checks what
 * the opened windows show. Each test gets its own environment, simulator and main window, which
 * init builds in that order and cleanup takes down in reverse. The simulator's options come from a
 * file, not from the test. Results arrive while the program runs, so checks on them poll with a
 * time limit in milliseconds.
 */
#include "common/ui/FeatureWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/MapGrid.h"
#include "tools/ui/MapPresetsDialog.h"
#include "tools/ui/MapTraceWindow.h"
#include "units/ui/UnitCodesWindow.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// The simulated units as tools/run.sh starts them, and the program on its default
// settings, as a newcomer tries it without a car: every function shows something.
namespace {

QStringList runOptions()
{
    QFile f(QStringLiteral(TORVANE_SOURCE_DIR "/tools/simunits/run.options"));
    // An unreadable file gives an empty list, which initTestCase turns into a failure before a
    // simulator is started.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Spaces and line breaks both separate options, so an option's value cannot contain a space,
    // even in quotes.
    return QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QColor rgb(const mapgrid::Rgb &c) { return QColor(c.red, c.green, c.blue); }

} // namespace

class TryOutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env_;
    std::unique_ptr<SimUnits> sim_;
    std::unique_ptr<MainWindow> main_;

private slots:
    void initTestCase()
    {
        QVERIFY(!runOptions().isEmpty());
        registerFeatureWindows();
    }

    void init()
    {
        env_ = std::make_unique<TestEnv>();
        sim_ = std::make_unique<SimUnits>(runOptions());
        QVERIFY(sim_->ready());
        // Written before the main window is built and loads its settings, so that the value is
        // there from the start.
        settings::write("Comms", "ComPortAuto", "0");
        main_ = std::make_unique<MainWindow>();
        main_->loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main_->show();
    }

    void cleanup()
    {
        // The window goes first, while the simulator and the environment it was built on still
        // exist.
        main_.reset();
        sim_.reset();
        env_.reset();
    }

    // Map Trace on the default map set: the live frames land on map cells, and the engine
    // moving between cells leaves a trail.
    void mapTraceFollowsTheEngine()
    {
        main_->connectEngine();
        QVERIFY(waitFor([&] { return main_->buttonEnabled(Button::MapTrace); }, 8000));
        main_->controls().button(Button::MapTrace)->click();
        MapTraceWindow *w = nullptr;
        // Each poll looks the window up again and leaves it in w for the steps below; the null
        // check must come before presets().
        QVERIFY(waitFor([&] { return (w = qobject_cast<MapTraceWindow *>(feature::find("MapTraceWindow"))) && w->presets(); },
                        5000));
        QTest::mouseClick(w->presets()->btnOK(), Qt::LeftButton);
        // Cell 0 counts as no cell yet, so the colour check below needs this wait.
        QVERIFY(waitFor([&] { return w->lastCell() != 0; }, 60000));
        QCOMPARE(w->cellColour(w->lastCell()), rgb(mapgrid::kCurrentColour));
        QVERIFY(w->lblRPM()->text().toInt() > 0);
        auto visited = [&] {
            for (int c = mapgrid::mapCell(1, 1); c <= mapgrid::mapCell(16, 16); ++c)
                if (w->cellColour(c) == rgb(mapgrid::kVisitedColour))
                    return true;
            return false;
        };
        QVERIFY(waitFor(visited, 30000));
        QVERIFY(PictureFolder().save(w->grab(), "tryout-MapTraceWindow"));
        QVERIFY(env_->messages->messages.empty());
    }

    // HICAS fault codes: the unit's code frame lists its code.
    void hicasCodesShow()
    {
        main_->connectHicas();
        QVERIFY(waitFor([&] { return main_->buttonEnabled(Button::SelfDiagHICAS); }, 8000));
        main_->controls().button(Button::SelfDiagHICAS)->click();
        UnitCodesWindow *w = nullptr;
        QVERIFY(waitFor(
            [&] {
                // Looked up on each poll, as w stays null until the window exists and its text may
                // come later still.
                w = qobject_cast<UnitCodesWindow *>(feature::find("HicasCodesWindow"));
                return w && w->faultText().startsWith("Code 6: Steering angle signal");
            },
            8000));
        QVERIFY(PictureFolder().save(w->grab(), "tryout-HicasCodesWindow"));
    }
};

QTEST_MAIN(TryOutTest)
#include "tst_try_out.moc"
