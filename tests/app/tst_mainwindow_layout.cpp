/*
 * Checks the built main window against fixed tables: captions, tabs, status bar, enabled states,
 * shortcuts, and which button each menu entry presses. Slots ending in _data supply rows that the
 * slot of the same name reads with QFETCH. Almost every window test builds a fresh window through
 * the Window helper, whose constructor only calls layout.build, so tests of final captions must
 * call setCaptions themselves. Tests that send keys or clicks to the main window first go through
 * showActive. The last slots cover the About box, the message boxes and an optional rendering to
 * picture files.
 */
#include "app/ui/AboutBox.h"
#include "app/ui/MainWindowLayout.h"
#include "app/ui/QtMessageBoxes.h"
#include "lang/LangTable.h"
#include "lang/Texts.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Lets a Button travel inside a QVariant, which is how addColumn<Button> stores it and QFETCH
// takes it out. It has to stand at global scope, ahead of the first such use.
Q_DECLARE_METATYPE(Button)

namespace {

struct Window;
QList<QAction *> followingEntries(const Window &w);

// A freshly built main window for one test. The layout is declared after the window, so it is
// constructed later and destroyed first, while the widgets it refers to still exist.
struct Window {
    QMainWindow window;
    MainWindowLayout layout;
    Window() { layout.build(&window); }

    // Searches the whole object tree by objectName. With the default T any kind of object matches,
    // and a narrower T also demands the type. A missing control gives a warning and nullptr, so
    // callers that dereference the result check it first.
    template <class T = QObject>
    T *find(const QString &name) const
    {
        T *found = window.findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    QString caption(const QString &name) const
    {
        QObject *control = find(name);
        if (auto *b = qobject_cast<QPushButton *>(control))
            return b->text();
        if (auto *l = qobject_cast<QLabel *>(control))
            return l->text();
        if (auto *g = qobject_cast<QGroupBox *>(control))
            return g->title();
        if (auto *m = qobject_cast<QMenu *>(control))
            return m->title();
        if (auto *a = qobject_cast<QAction *>(control))
            return a->text();
        return QStringLiteral("<none>");
    }

    // Shortcuts match only in the active window, so being visible is not enough for the key tests.
    // A failing QVERIFY returns from this helper only: the test is marked failed, but its
    // remaining lines still run.
    void showActive()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, testwait::limitMs()));
    }
};

// Replaces any earlier test.lang in the folder, since Truncate drops the old content. The QFile
// destructor flushes and closes the file on return, so the caller can load the path at once.
QString writeLang(const QString &folder, const QByteArray &bytes)
{
    const QString path = folder + QStringLiteral("/test.lang");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}


// The eight air-bag and HICAS entries whose enabled state follows their button. initialMenuStates
// expects them off at start, and forwarding excuses them from being enabled before their button
// is. A new entry of this kind belongs here and in the rows of unitEntriesFollowButtons.
QList<QAction *> followingEntries(const Window &w)
{
    const auto &m = w.layout.menus();
    return {m.mnuSelfDiagnosticsAirBag, m.mnuPastSelfDiagnosticsAirBag, m.mnuECUNoAirBag, m.mnuDataDisplayHICAS,
            m.mnuDataLoggingHICAS,      m.mnuSelfDiagnosticsHICAS,      m.mnuLogAnalyserHICAS, m.mnuActiveTestHICAS};
}
} // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // One row per captioned control. Several controls share the same English, for example
    // "Connect" under 0, 49, 54 and 63, so the English alone cannot show that a control uses the
    // right id. The second half of captions settles that. Id 48 belongs to no control.
    void captions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("english");
        const struct { const char *control; int id; const char *english; } rows[] = {
            {"btnConnect", 0, "Connect"},
            {"Label1", 1, "ECU PART NUMBER: 23710 -"},
            {"Frame1", 2, "Basic Functions"},
            {"Frame2", 3, "Advance Functions"},
            {"btnDataDisplay", 4, "Data Display     F1"},
            {"btnDataLogging", 5, "Data Logging    F2"},
            {"btnSelfDiag", 6, "Self Diagnostics F3"},
            {"btnSpeedTrial", 7, "Time Trial F4"},
            {"btnDashBoard", 8, "Dashboard F5"},
            {"btnDataReplay", 9, "Data Replay F6"},
            {"btnLogAnalyzer", 10, "Log Analyser F7"},
            {"btnTrip", 11, "Trip Computer"},
            {"btnActiveTest", 12, "Active Test F8"},
            {"btnRomData", 13, "Rom Data F9"},
            {"btnAdrWatch", 14, "Address Watch F11"},
            {"btnMapTrace", 15, "Map Trace F12"},
            {"mnuSettings", 16, "&Settings"},
            {"mnuSetCom", 17, "&Communication"},
            {"mnuSetDisplay", 18, "&Classic Gauge Colours"},
            {"mnuPreferences", 19, "&Preferences"},
            {"mnuSetup", 20, "&Data Display ECM"},
            {"mnuDashboardSetup", 21, "&Dashboard ECM"},
            {"mnuParameterSettings", 22, "&Parameter Settings"},
            {"mnuFunction", 23, "&ECM"},
            {"mnuDataDisplay", 24, "Data Display"},
            {"mnuDataLogging", 25, "Data Logging"},
            {"mnuSelfDiagnostics", 26, "Self Diagnostics"},
            {"mnuSpeedTrial", 27, "Time Trial"},
            {"mnuDashboard", 28, "Dashboard"},
            {"mnuReplayData", 29, "Replay Data"},
            {"mnuLogAnalyzer", 30, "Log Analyser"},
            {"mnuTripComputer", 31, "Trip Computer"},
            {"mnuActiveTest", 32, "Active Test"},
            {"mnuRomData", 33, "Rom Data"},
            {"mnuAddressWatch", 34, "Address Watch"},
            {"mnuMapTrace", 35, "Map Trace"},
            {"mnuAirBagfunction", 36, "&Air Bag"},
            {"mnuSelfDiagnosticsAirBag", 37, "Self Diagnostics"},
            {"mnuPastSelfDiagnosticsAirBag", 38, "Past Self Diagnostics"},
            {"mnuECUNoAirBag", 39, "ECU Discriminated No."},
            {"mnuHICASfunction", 40, "&HICAS"},
            {"mnuDataDisplayHICAS", 41, "Data Display"},
            {"mnuDataLoggingHICAS", 42, "Data Logging"},
            {"mnuSelfDiagnosticsHICAS", 43, "Self Diagnostics"},
            {"mnuLogAnalyserHICAS", 44, "Log Analyser"},
            {"mnuActiveTestHICAS", 45, "Active Test"},
            {"mnuHelp", 46, "&Help"},
            {"mnuAbout", 47, "&About"},
            {"btnConnectAirbag", 49, "Connect"},
            {"fraAirbagFunc", 50, "Basic Functions"},
            {"btnSelfDiagAirBag", 51, "Self Diagnostics"},
            {"btnPastSelfDiagAirBag", 52, "Past Self Diag"},
            {"btnDiscNoAirBag", 53, "ECU Discriminated No."},
            {"btnConnectHICAS", 54, "Connect"},
            {"Frame5", 55, "Basic Functions"},
            {"Frame6", 56, "Advance Function"},
            {"Label2", 57, "ECU PART NUMBER: 28505 -"},
            {"btnDataDisplayHICAS", 58, "Data Display"},
            {"btnDataLoggingHICAS", 59, "Data Logging"},
            {"btnSelfDiagHICAS", 60, "Self Diagnostics"},
            {"btnLogAnalyserHICAS", 61, "Log Analyser"},
            {"btnActiveTestHICAS", 62, "Active Test"},
            {"btnConnect2", 63, "Connect"},
            {"lblInfo", 64, "ROM VERSION: "},
            {"Frame3", 65, "Display"},
            {"Frame4", 66, "Function"},
            {"Label3", 67, "A/F Ratio"},
            {"btnAFR", 68, "AFR Display"},
        };
        // The control name is also the row's tag, so a failure names the control and a single row
        // can be run by it.
        for (const auto &row : rows)
            QTest::newRow(row.control) << QString(row.control) << row.id << QString(row.english);
    }
    // Defaults without a language table; with one, each control shows its own id's text.
    void captions()
    {
        QFETCH(QString, control);
        QFETCH(int, id);
        QFETCH(QString, english);
        // The row before this one loaded a language table, yet each row begins by expecting
        // defaults, so that table must not carry over into a new TestEnv.
        TestEnv env;
        Window w;
        // Needed even for the defaults: build alone leaves a few captions in another wording, as
        // firstDrawnCaptions shows for mnuDataLogging.
        w.layout.setCaptions();
        QCOMPARE(w.caption(control), english);

        QByteArrayList lines;
        // Makes a table of "0:T0" to "68:T68", a different text for each id. The row for
        // btnDataDisplay has id 4 and must then read "T4"; if it took the menu entry's id 24 it
        // would read "T24", though both ids say much the same in English. The join leaves the last
        // line without a line end, so the loader must accept that too.
        for (int i = 0; i <= 68; ++i)
            lines << QByteArray::number(i) + ":T" + QByteArray::number(i);
        QVERIFY(lang::loadLangFile(writeLang(env.folder(), lines.join("\r\n"))));
        // Runs on a window that already has its captions, so this also shows that they can be
        // replaced after the first call.
        w.layout.setCaptions();
        QCOMPARE(w.caption(control), QStringLiteral("T%1").arg(id));
    }

    // Ties the ids used by the captions rows to the program's own text list: 0 to 68 must all be
    // there except 48, which must be absent, and so must 80 and 81 be present.
    void captionIdsAreTheTextList()
    {
        QSet<int> ids;
        for (const texts::Text &t : texts::all())
            ids.insert(t.id);
        for (int id = 0; id <= 68; ++id)
            QCOMPARE(ids.contains(id), id != 48);
        QVERIFY(ids.contains(80) && ids.contains(81));
        // These messages send the user to a menu by its caption. Changing the English of ids 16,
        // 20 or 21 means changing the messages too.
        QVERIFY(QString(texts::MsgDashboardUnsupported.english).contains("Settings -> Dashboard ECM"));
        QVERIFY(QString(texts::MsgDataDisplayUnsupported.english).contains("Settings -> Data Display ECM"));
    }

    void oneTranslatedTextChangesOneControl()
    {
        TestEnv env;
        // Covers three cases in one table: a translated text, an empty text and a last line
        // without a line end. Every id left out of the table keeps its default.
        QVERIFY(lang::loadLangFile(writeLang(env.folder(), "4:Datenanzeige\r\n5:\r\n6:x")));
        Window w;
        w.layout.setCaptions();
        QCOMPARE(w.layout.button(Button::DataDisplay)->text(), QString("Datenanzeige"));
        // The entry has id 24, not the button's 4, so translating the button leaves the menu entry
        // in English.
        QCOMPARE(w.layout.menus().mnuDataDisplay->text(), QString("Data Display"));
        QCOMPARE(w.layout.button(Button::DataLogging)->text(), QString("Data Logging    F2")); // empty: default
        QCOMPARE(w.layout.button(Button::SelfDiag)->text(), QString("x"));
    }

    void firstDrawnCaptions()
    {
        TestEnv env;
        Window w;
        // No setCaptions here: these are the texts build draws by itself. They differ from the
        // later "Data Logging" and "Log Analyser", while the button already has its final text.
        QCOMPARE(w.layout.menus().mnuDataLogging->text(), QString("DataLogging"));
        QCOMPARE(w.layout.menus().mnuLogAnalyzer->text(), QString("Log Analyzer"));
        QCOMPARE(w.layout.button(Button::DataDisplay)->text(), QString("Data Display     F1"));
    }

    void fixedTexts()
    {
        TestEnv env;
        // A language table is loaded on purpose: the title, tabs, tool tips and placeholders below
        // have no entry in it and must come through setCaptions unchanged.
        QVERIFY(lang::loadLangFile(writeLang(env.folder(), "0:a\r\n1:b")));
        Window w;
        w.layout.setCaptions();
        QCOMPARE(w.window.windowTitle(), QString("Dazide Torvane I v1.63"));
        const QStringList tabs{"ECM", "Air Bag", "HICAS", "WBO2"};
        const QStringList tips{"ECM diagnostics", "Air Bag diagnostics", "HICAS diagnostics",
                               "Wide Band Oxygen Sensor"};
        const QStringList pages{"fraQVX", "fraAirBag", "fraHICAS", "fraWBO2"};
        QTabWidget *strip = w.layout.tabStrip();
        QCOMPARE(strip->count(), 4);
        // The three lists run in parallel by tab index, so a new or moved tab must change at the
        // same place in each.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(strip->tabText(i), tabs[i]);
            QCOMPARE(strip->tabToolTip(i), tips[i]);
            QCOMPARE(strip->widget(i)->objectName(), pages[i]);
        }
        QCOMPARE(w.layout.lblEcuNo()->text(), QString("#####"));
        QCOMPARE(w.layout.lblECUnoHICAS()->text(), QString("#####"));
        QCOMPARE(w.layout.lblROMver()->text(), QString("#####"));
        QCOMPARE(w.layout.lblAFR()->text(), QString("--.--"));

        const QStringList panelTips{"Speed Correction", "Com Port - Speed", "Speed Unit", "Temperature Unit"};
        // Panels are numbered from 1 while the lists count from 0. The second text therefore lands
        // in panel(2), and panel n has the tip at n - 1.
        w.layout.setPanelTexts({"Spd Corr: 1", "Auto - 9600", "KPH", "Celsius"});
        // Counts every label under the status bar at any depth, so one more label there fails the
        // test even if the panels are right.
        QCOMPARE(w.window.statusBar()->findChildren<QLabel *>().size(), 4);
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(w.layout.panel(n)->toolTip(), panelTips[n - 1]);
        QCOMPARE(w.layout.panel(2)->text(), QString("Auto - 9600"));
        for (QProgressBar *bar : {w.layout.progressBar1(), w.layout.progressBar2()}) {
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
            QCOMPARE(bar->parentWidget(), w.window.statusBar());
        }
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(w.window.minimumSize(), w.window.maximumSize());
        // Both activity bars lie whole inside the window, the wide-band one by the right edge too.
        w.window.show();
        // Layouts settle when the window is shown, so positions measured before this point could
        // still change.
        QVERIFY(QTest::qWaitForWindowExposed(&w.window, testwait::limitMs()));
        for (QProgressBar *bar : {w.layout.progressBar1(), w.layout.progressBar2()}) {
            // The bar's own coordinates are relative to the status bar, so its corner is mapped to
            // the window first.
            const QRect inWindow(bar->mapTo(&w.window, QPoint(0, 0)), bar->size());
            // QRect::right() is the last column inside, left + width - 1. In a window 600 wide the
            // last column is 599: contains alone would accept a bar ending there, while the second
            // test wants 598 or less, leaving at least one column free.
            QVERIFY2(w.window.rect().contains(inWindow) && inWindow.right() < w.window.width() - 1,
                     qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(bar->objectName()).arg(inWindow.right()).arg(w.window.width())));
        }
    }

    void initialStates_data()
    {
        QTest::addColumn<Button>("button");
        QTest::addColumn<bool>("enabled");
        using B = Button;
        // The functions that must be off in a window that has connected to nothing.
        for (B b : {B::DataDisplay, B::DataLogging, B::SelfDiag, B::SpeedTrial, B::DashBoard, B::Trip,
                    B::ActiveTest, B::RomData, B::AddressWatch, B::MapTrace, B::SelfDiagAirBag, B::PastSelfDiagAirBag,
                    B::DiscNoAirBag, B::DataDisplayHICAS, B::DataLoggingHICAS, B::SelfDiagHICAS,
                    B::LogAnalyserHICAS, B::ActiveTestHICAS, B::WideBandDisplay})
            QTest::addRow("off %d", int(b)) << b << false;
        // The buttons that must work without a connection: the four Connect buttons, Data Replay
        // and the engine's Log Analyser. The HICAS Log Analyser is not among them and starts off.
        for (B b : {B::DataReplay, B::LogAnalyser, B::ConnectEngine, B::ConnectAirBag, B::ConnectHICAS, B::ConnectWideBand})
            QTest::addRow("on %d", int(b)) << b << true;
    }
    void initialStates()
    {
        QFETCH(Button, button);
        QFETCH(bool, enabled);
        TestEnv env;
        Window w;
        // Ends the test on a null button before the next line dereferences it.
        QVERIFY(w.layout.button(button));
        QCOMPARE(w.layout.button(button)->isEnabled(), enabled);
    }

    void initialMenuStates()
    {
        TestEnv env;
        Window w;
        QAction *setup = w.layout.menuAction(MenuEntry::Setup);
        QAction *dash = w.layout.menuAction(MenuEntry::DashboardSetup);
        // menuAction and the fields of menus() are two ways to the same QAction, not copies, so a
        // state set through one is seen through the other.
        QCOMPARE(setup, w.layout.menus().mnuSetup);
        QCOMPARE(dash, w.layout.menus().mnuDashboardSetup);
        // The name pattern leaves out unnamed actions, such as the one each QMenu holds for
        // itself. The 27 entries are the same ones listed in shortcuts_data, so a new entry
        // changes both places.
        const auto actions = w.window.findChildren<QAction *>(QRegularExpression("^mnu"));
        QCOMPARE(actions.size(), 27);
        // The HICAS and air-bag entries are greyed like their buttons (all disabled when created).
        const QList<QAction *> unitEntries = followingEntries(w);
        for (QAction *a : actions) {
            // Ten entries start disabled, Setup, DashboardSetup and the eight followers, which
            // leaves 17 enabled.
            QCOMPARE(a->isEnabled(), a != setup && a != dash && !unitEntries.contains(a));
            QVERIFY(a->isVisible());
        }
    }

    // The HICAS and air-bag entries follow their buttons' enabled state both ways; the
    // engine entries stay enabled and forward only while their button is.
    void unitEntriesFollowButtons()
    {
        TestEnv env;
        Window w;
        const auto &m = w.layout.menus();
        const struct { QAction *entry; Button button; } rows[] = {
            {m.mnuSelfDiagnosticsAirBag, Button::SelfDiagAirBag}, {m.mnuPastSelfDiagnosticsAirBag, Button::PastSelfDiagAirBag},
            {m.mnuECUNoAirBag, Button::DiscNoAirBag},             {m.mnuDataDisplayHICAS, Button::DataDisplayHICAS},
            {m.mnuDataLoggingHICAS, Button::DataLoggingHICAS},    {m.mnuSelfDiagnosticsHICAS, Button::SelfDiagHICAS},
            {m.mnuLogAnalyserHICAS, Button::LogAnalyserHICAS},    {m.mnuActiveTestHICAS, Button::ActiveTestHICAS},
        };
        // Goes off, on, off, so an entry that only ever switches on would fail at the last step.
        // No events are processed between setEnabled and the check, so the entry has to follow at
        // once, not on a later turn of the event loop.
        for (const auto &row : rows) {
            QPushButton *button = w.layout.button(row.button);
            QCOMPARE(row.entry->isEnabled(), false);
            button->setEnabled(true);
            QCOMPARE(row.entry->isEnabled(), true);
            button->setEnabled(false);
            QCOMPARE(row.entry->isEnabled(), false);
        }
        // An engine entry does not follow its button: it stays enabled here, and forwarding checks
        // that it then presses nothing.
        w.layout.button(Button::DataDisplay)->setEnabled(false);
        QVERIFY(m.mnuDataDisplay->isEnabled());
    }

    void shortcuts_data()
    {
        // An empty QKeySequence means the entry must have no shortcut at all. The engine function
        // keys here must agree with the key column of forwarding_data.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QKeySequence>("key");
        const struct { const char *entry; QKeySequence key; } rows[] = {
            {"mnuSetCom", QKeySequence(Qt::CTRL | Qt::Key_F1)},
            {"mnuSetDisplay", QKeySequence(Qt::CTRL | Qt::Key_F2)},
            {"mnuPreferences", QKeySequence(Qt::CTRL | Qt::Key_F3)},
            {"mnuSetup", QKeySequence(Qt::CTRL | Qt::Key_F4)},
            {"mnuDashboardSetup", QKeySequence(Qt::CTRL | Qt::Key_F5)},
            {"mnuParameterSettings", QKeySequence(Qt::CTRL | Qt::Key_F6)},
            {"mnuDataDisplay", QKeySequence(Qt::Key_F1)},
            {"mnuDataLogging", QKeySequence(Qt::Key_F2)},
            {"mnuSelfDiagnostics", QKeySequence(Qt::Key_F3)},
            {"mnuSpeedTrial", QKeySequence(Qt::Key_F4)},
            {"mnuDashboard", QKeySequence(Qt::Key_F5)},
            {"mnuReplayData", QKeySequence(Qt::Key_F6)},
            {"mnuLogAnalyzer", QKeySequence(Qt::Key_F7)},
            {"mnuTripComputer", QKeySequence()},
            {"mnuActiveTest", QKeySequence(Qt::Key_F8)},
            {"mnuRomData", QKeySequence(Qt::Key_F9)},
            {"mnuAddressWatch", QKeySequence(Qt::Key_F11)},
            {"mnuMapTrace", QKeySequence(Qt::Key_F12)},
            {"mnuSelfDiagnosticsAirBag", QKeySequence()},
            {"mnuPastSelfDiagnosticsAirBag", QKeySequence()},
            {"mnuECUNoAirBag", QKeySequence()},
            {"mnuDataDisplayHICAS", QKeySequence()},
            {"mnuDataLoggingHICAS", QKeySequence()},
            {"mnuSelfDiagnosticsHICAS", QKeySequence()},
            {"mnuLogAnalyserHICAS", QKeySequence()},
            {"mnuActiveTestHICAS", QKeySequence()},
            {"mnuAbout", QKeySequence()},
        };
        for (const auto &row : rows)
            QTest::newRow(row.entry) << QString(row.entry) << row.key;
    }
    void shortcuts()
    {
        QFETCH(QString, entry);
        QFETCH(QKeySequence, key);
        TestEnv env;
        Window w;
        QAction *action = w.find<QAction>(entry);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key);
        // Looks at every action in the window, named or not, because F10 must stay free
        // everywhere. f10DoesNothing checks the same by pressing it.
        for (QAction *other : w.window.findChildren<QAction *>())
            QVERIFY(other->shortcut() != QKeySequence(Qt::Key_F10));
    }

    void forwarding_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Button>("button");
        QTest::addColumn<int>("key"); // 0: none
        using B = Button;
        const struct { const char *entry; B button; int key; } rows[] = {
            {"mnuDataDisplay", B::DataDisplay, Qt::Key_F1},
            {"mnuDataLogging", B::DataLogging, Qt::Key_F2},
            {"mnuSelfDiagnostics", B::SelfDiag, Qt::Key_F3},
            {"mnuSpeedTrial", B::SpeedTrial, Qt::Key_F4},
            {"mnuDashboard", B::DashBoard, Qt::Key_F5},
            {"mnuReplayData", B::DataReplay, Qt::Key_F6},
            {"mnuLogAnalyzer", B::LogAnalyser, Qt::Key_F7},
            {"mnuTripComputer", B::Trip, 0},
            {"mnuActiveTest", B::ActiveTest, Qt::Key_F8},
            {"mnuRomData", B::RomData, Qt::Key_F9},
            {"mnuAddressWatch", B::AddressWatch, Qt::Key_F11},
            {"mnuMapTrace", B::MapTrace, Qt::Key_F12},
            {"mnuSelfDiagnosticsAirBag", B::SelfDiagAirBag, 0},
            {"mnuPastSelfDiagnosticsAirBag", B::PastSelfDiagAirBag, 0},
            {"mnuECUNoAirBag", B::DiscNoAirBag, 0},
            {"mnuDataDisplayHICAS", B::DataDisplayHICAS, 0},
            {"mnuDataLoggingHICAS", B::DataLoggingHICAS, 0},
            {"mnuSelfDiagnosticsHICAS", B::SelfDiagHICAS, 0},
            {"mnuLogAnalyserHICAS", B::LogAnalyserHICAS, 0},
            {"mnuActiveTestHICAS", B::ActiveTestHICAS, 0},
        };
        for (const auto &row : rows)
            QTest::newRow(row.entry) << QString(row.entry) << row.button << row.key;
    }
    // The entry and its key press the button only while it is enabled.
    void forwarding()
    {
        QFETCH(QString, entry);
        QFETCH(Button, button);
        QFETCH(int, key);
        TestEnv env;
        Window w;
        w.showActive();
        QPushButton *target = w.layout.button(button);
        QAction *action = w.find<QAction>(entry);
        QVERIFY(action);
        // Checked before any button is switched on: an engine entry must already be enabled, while
        // a follower may still be off.
        QVERIFY(action->isEnabled() || followingEntries(w).contains(action));

        int clicks = 0;
        // Counts clicks on all the buttons, while the spy below sees only the target. Equal counts
        // prove that nothing else was pressed: an entry that also hit a second button would raise
        // clicks but not the spy. The loop relies on Button values running from 0 to Count - 1,
        // each with a button behind it.
        for (int b = 0; b < int(Button::Count); ++b)
            QObject::connect(w.layout.button(Button(b)), &QPushButton::clicked, [&clicks] { ++clicks; });
        QSignalSpy targetClicks(target, &QPushButton::clicked);

        // With the button off, nothing may arrive, whether the entry itself is disabled with it or
        // is enabled and finds a button that takes no click.
        for (bool enabled : {false, true}) {
            target->setEnabled(enabled);
            clicks = 0;
            action->trigger();
            if (key)
                QTest::keyClick(&w.window, Qt::Key(key));
            // With the button on, the trigger gives one click and the key another: mnuDataDisplay
            // with F1 expects 2, mnuTripComputer without a key expects 1. With the button off both
            // expect 0.
            const int expected = enabled ? (key ? 2 : 1) : 0;
            QCOMPARE(clicks, expected);
            QCOMPARE(targetClicks.count(), expected);
            // The spy keeps its records between turns, so it is emptied here just as clicks is
            // reset at the top of the loop.
            targetClicks.clear();
            // Pressing an entry must not leave a menu or a dialog open, which would also swallow
            // the next key.
            QVERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
        }
    }

    void f10DoesNothing()
    {
        TestEnv env;
        Window w;
        w.showActive();
        int clicks = 0;
        for (int b = 0; b < int(Button::Count); ++b) {
            // All buttons are enabled so that a click caused by F10 could not go unnoticed on a
            // disabled one.
            w.layout.button(Button(b))->setEnabled(true);
            QObject::connect(w.layout.button(Button(b)), &QPushButton::clicked, [&clicks] { ++clicks; });
        }
        int triggered = 0;
        for (QAction *a : w.window.findChildren<QAction *>())
            QObject::connect(a, &QAction::triggered, [&triggered] { ++triggered; });
        QTest::keyClick(&w.window, Qt::Key_F10);
        QCOMPARE(clicks, 0);
        QCOMPARE(triggered, 0);
        // F10 commonly opens the menu bar, which neither counter would notice, hence the look for
        // an open popup.
        QVERIFY(!QApplication::activePopupWidget());
    }

    void settingsKeysTriggerTheirEntries()
    {
        TestEnv env;
        Window w;
        w.showActive();
        QSignalSpy com(w.layout.menus().mnuSetCom, &QAction::triggered);
        QSignalSpy setup(w.layout.menus().mnuSetup, &QAction::triggered);
        QTest::keyClick(&w.window, Qt::Key_F1, Qt::ControlModifier);
        // The shortcut is assigned, but a disabled action does not emit triggered, so the setup
        // spy stays at 0.
        QTest::keyClick(&w.window, Qt::Key_F4, Qt::ControlModifier); // disabled at start
        QCOMPARE(com.count(), 1);
        QCOMPARE(setup.count(), 0);
    }

    void tabSwitching_data()
    {
        QTest::addColumn<int>("tab");
        for (int i : {0, 1, 2, 3, 0})
            QTest::addRow("tab %d", i) << i;
    }
    void tabSwitching()
    {
        QFETCH(int, tab);
        TestEnv env;
        Window w;
        w.showActive();
        QCOMPARE(w.layout.tabStrip()->currentIndex(), 0);
        QTabBar *bar = w.layout.tabStrip()->tabBar();
        // Clicks the tab itself instead of calling setCurrentIndex, so the way the user takes is
        // tested. tabRect is in the tab bar's coordinates, which is why the bar receives the
        // click.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QCOMPARE(w.layout.tabStrip()->currentIndex(), tab);
        // isVisible is true only if the parents are shown as well, so this check depends on
        // showActive above. Exactly one page may be visible.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.layout.page(i)->isVisible(), i == tab);
        QCOMPARE(w.layout.lblEcuNo()->text(), QString("#####"));
    }

    void aboutBox()
    {
        TestEnv env;
        QMainWindow owner;
        // Declared after its parent, so it is destroyed first and the parent does not try to
        // delete an object on the stack.
        AboutBox about(&owner);
        QCOMPARE(about.windowTitle(), QString("About"));
        QVERIFY(about.isModal());
        // With no button in the box, the keyboard has to be able to close it; the Esc check at the
        // end makes sure of that.
        QVERIFY(about.findChildren<QAbstractButton *>().isEmpty());
        QStringList texts;
        for (QLabel *label : about.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains("Dazide Torvane I"));
        QVERIFY(texts.contains("Version 1.63"));
        QLabel *product = about.findChild<QLabel *>("lblProduct");
        QVERIFY(product->font().bold());
        // pointSize() is -1 for a font sized in pixels, so this also requires the size to be given
        // in points.
        QVERIFY(product->font().pointSize() >= 18);

        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about, testwait::limitMs()));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    // The question whose OK confirms what only the user can have done: Return and Esc answer
    // Cancel; OK goes only by choice. The plain OK/Cancel question keeps OK as its default.
    void safeQuestionDefaultsToCancel_data()
    {
        // The enums travel as int and are cast back in the test body.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        using B = msgbox::Buttons;
        using A = msgbox::Answer;
        QTest::newRow("safe, Return") << int(B::OkCancelDefaultCancel) << int(Qt::Key_Return) << int(A::Cancel);
        QTest::newRow("safe, Esc") << int(B::OkCancelDefaultCancel) << int(Qt::Key_Escape) << int(A::Cancel);
        QTest::newRow("plain, Return") << int(B::OkCancel) << int(Qt::Key_Return) << int(A::Ok);
    }
    void safeQuestionDefaultsToCancel()
    {
        QFETCH(int, buttons);
        QFETCH(int, key);
        QFETCH(int, answer);
        // Puts the Qt boxes behind msgbox::show for this test only; they are taken out again right
        // after the answer.
        installQtMessageBoxes();
        QString defaultText;
        // The box runs its own modal loop: the key comes from inside it, once it is shown.
        QTimer poll;
        poll.setInterval(5);
        // msgbox::show does not return until the box is answered, so the key must come from a
        // timer that fires within the box's own loop. Until a QMessageBox is the active modal
        // widget, each tick returns and the next one tries again.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the key is sent, so no later tick can send a second one. The default
            // button's text is read first as well, because the key ends the box.
            poll.stop();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key(key));
        });
        poll.start();
        const msgbox::Answer got = msgbox::show("Switched the ignition off and on?", "Dazide Torvane I",
                                                msgbox::Buttons(buttons), msgbox::Icon::Exclamation);
        // Done before the comparisons: a failing QCOMPARE returns at once and would leave the Qt
        // boxes installed for the tests that follow.
        msgbox::install(nullptr);
        QCOMPARE(int(got), answer);
        // The Return row alone would not show which button is the default in the Esc row, so the
        // text is compared too. The expected text comes from a throwaway box whose only button is
        // Cancel, so it matches whatever wording or accelerator mark the platform gives it.
        if (msgbox::Buttons(buttons) == msgbox::Buttons::OkCancelDefaultCancel)
            QCOMPARE(defaultText, QMessageBox(QMessageBox::NoIcon, {}, {}, QMessageBox::Cancel).buttons().constFirst()->text());
    }

    // A message box with a short text is still wide enough for its whole title.
    void messageBoxShowsItsTitle()
    {
        QMessageBox box;
        box.setWindowTitle(QStringLiteral("Dazide Torvane I"));
        box.setText(QStringLiteral("OK"));
        box.setStandardButtons(QMessageBox::Ok);
        fitTitle(box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box, testwait::limitMs()));
        // Measures the title in the font Qt keeps for sub-window title bars. A title 120 pixels
        // wide needs a box of at least 260; on failure the message gives the actual width.
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
        QVERIFY2(box.width() >= title + 140, qPrintable(QString::number(box.width())));
    }

    // TORVANE_LAYOUT_PNG=folder writes the window and the About box as pictures, to look at.
    void render()
    {
        const QString folder = qEnvironmentVariable("TORVANE_LAYOUT_PNG");
        // QSKIP returns from the test, so an ordinary run writes no pictures.
        if (folder.isEmpty())
            QSKIP("TORVANE_LAYOUT_PNG not set");
        TestEnv env;
        Window w;
        w.layout.setCaptions();
        w.layout.setPanelTexts({"Spd Corr: 1", "Auto - 9600", "KPH", "Celsius"});
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window, testwait::limitMs()));
        for (int i = 0; i < 4; ++i) {
            w.layout.tabStrip()->setCurrentIndex(i);
            // File names count from 1, so index 0 goes to mainwindow_tab1.png. The folder must
            // already exist: save does not create it, returns false, and the test fails.
            QVERIFY(w.window.grab().save(QStringLiteral("%1/mainwindow_tab%2.png").arg(folder).arg(i + 1)));
        }
        // popup returns at once, where exec would wait for the user, so the menu can be grabbed in
        // the next line and has to be hidden by hand afterwards.
        w.layout.menus().mnuFunction->popup(w.window.mapToGlobal(QPoint(40, 20)));
        QVERIFY(w.layout.menus().mnuFunction->grab().save(folder + "/menu_ecm.png"));
        // The Settings menu is never opened: grab can draw a widget that is not on screen.
        QVERIFY(w.layout.menus().mnuSettings->grab().save(folder + "/menu_settings.png"));
        w.layout.menus().mnuFunction->hide();
        AboutBox about(&w.window);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about, testwait::limitMs()));
        QVERIFY(about.grab().save(folder + "/about.png"));
        qInfo("size %dx%d", w.window.width(), w.window.height());
    }
};

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(MainWindowLayoutTest)
#include "tst_mainwindow_layout.moc"
