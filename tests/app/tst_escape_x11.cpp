#include "common/ui/FeatureWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "settings/ui/CommSettingsDialog.h"
#include "link/ui/UnitIdScanWindow.h"
#include "logs/ui/LogSaveDialog.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"
#include "support/X11Session.h"
#include "support/WaitFor.h"
#include "tools/ui/MapPresetsDialog.h"
#include "tools/ui/MapTraceWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTimer>
#include <QTest>

// Esc as a user presses it: real key events from a real X server (tests/support/x11-run.sh
// starts Xvfb, with or without a window manager) reach the window that has the keyboard.
// Offscreen there is no active window, and a test sending keys to a widget never meets the
// shortcut map the way a key from the keyboard does.
namespace {

using x11::pressKey;
bool pressEscape() { return pressKey(QStringLiteral("Escape")); }

// Gives `w` the keyboard, and one of its controls the focus where it has one: a window
// manager may take its time, and without one a new window gets no focus by itself.
bool giveKeyboard(QWidget *w)
{
    w->raise();
    w->activateWindow();
    if (!waitFor([&] { return x11::hasKeyboard(w); }, 10000))
        return false;
    for (QWidget *child : w->findChildren<QWidget *>())
        if (child->focusPolicy() & Qt::TabFocus && child->isVisible() && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            break;
        }
    return true;
}

// A list or menu takes the keyboard by an X grab, which the server makes some time after
// Qt shows the popup; a key typed before it goes to the window beneath and closes that.
// The grab shows as a focus change in grab mode, which this watch waits for.
class KeyboardGrabWatch : public QAbstractNativeEventFilter {
public:
    KeyboardGrabWatch() { qApp->installNativeEventFilter(this); }
    ~KeyboardGrabWatch() override { qApp->removeNativeEventFilter(this); }
    bool waitForGrab() { return waitFor([this] { return grabbed_; }, 10000); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        // An X focus event: type, detail, sequence (2 bytes), window (4 bytes), mode.
        const auto *event = static_cast<const unsigned char *>(message);
        constexpr unsigned char kFocusIn = 9, kFocusOut = 10, kNotifyGrab = 1;
        const unsigned char kind = event[0] & 0x7f;
        if ((kind == kFocusIn || kind == kFocusOut) && event[8] == kNotifyGrab)
            grabbed_ = true;
        return false;
    }

private:
    bool grabbed_ = false;
};

// An editor is open on the view's current item.
bool editing(QAbstractItemView *view) { return view->indexWidget(view->currentIndex()) != nullptr; }

bool gone(const QPointer<QWidget> &w) { return !w || !w->isVisible(); }

// Esc typed in `w` closes it.
bool escCloses(const QPointer<QWidget> &w)
{
    return giveKeyboard(w) && pressEscape() && waitFor([&] { return gone(w); }, 10000);
}

// A window that has just opened has the keyboard by itself, with no click and nothing
// done for it here: the first key typed after it appears is its own.
bool tookTheKeyboard(const QPointer<QWidget> &w)
{
    return waitFor([&] { return w && x11::hasKeyboard(w); }, 10000);
}

// Esc typed at once in a window that has just opened closes it.
bool escClosesAtOnce(const QPointer<QWidget> &w)
{
    return tookTheKeyboard(w) && pressEscape() && waitFor([&] { return gone(w); }, 10000);
}

// The settings dialogs as Ctrl+F1 and Ctrl+F3 to Ctrl+F6 open them (Ctrl+F2 is the
// modal colour dialog, below).
const std::vector<std::pair<const char *, const char *>> &settingsDialogs()
{
    static const std::vector<std::pair<const char *, const char *>> dialogs{
        {"CommSettingsDialog", "ctrl+F1"},        {"PreferencesDialog", "ctrl+F3"},   {"DisplaySettingsDialog", "ctrl+F4"},
        {"DashboardSettingsDialog", "ctrl+F5"}, {"ParameterSettingsDialog", "ctrl+F6"},
    };
    return dialogs;
}

} // namespace

class EscapeX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<X11MainWindow> session_;
    MainWindow *main() const { return session_->window(); }

private slots:
    void initTestCase()
    {
        // Offscreen would pass without ever meeting a real focus or shortcut map.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(x11::ready(), "xdotool is missing (tools/packages.sh installs it)");
        registerFeatureWindows();
    }

    void init()
    {
        session_ = std::make_unique<X11MainWindow>();
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
    }

    void cleanup() { session_.reset(); }

    // Every window the main window opens closes on Esc, whichever control has the focus,
    // and the main window stays.
    void escClosesTheWindowOnly_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name :
             {"CommSettingsDialog", "DisplaySettingsDialog", "DashboardSettingsDialog", "ParameterSettingsDialog", "PreferencesDialog", "ClassicDataDisplay",
              "ModernDataDisplay", "ClassicDashboard", "ModernDashboard", "EngineLoggingWindow", "EngineCodesWindow", "ActiveTestWindow",
              "RomReadWindow", "AddressWatchWindow", "MapTraceWindow", "SpeedTrialWindow", "TripComputerWindow", "ClassicReplayWindow", "ModernReplayWindow",
              "LogAnalyserWindow", "HicasCodesWindow", "HicasClassicDisplay", "HicasModernDisplay", "HicasLoggingWindow",
              "HicasActiveTestWindow", "AirBagCodesWindow", "AirBagPastCodesWindow", "AirBagDiscNumberWindow", "WideBandWindow",
              "ModernWideBandWindow"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void escClosesTheWindowOnly()
    {
        QFETCH(QString, window);
        QVERIFY(giveKeyboard(main()));
        QPointer<QWidget> w = feature::show(window, main());
        QVERIFY(w);
        QVERIFY(escClosesAtOnce(w));
        QVERIFY(main()->isVisible());
        QVERIFY(waitFor([&] { return feature::find(window) == nullptr; }, 10000));
    }

    // A window opened by a window: Esc reaches it, not the main window.
    void escClosesAWindowOfAWindow()
    {
        QPointer<QWidget> trace = feature::show(QStringLiteral("MapTraceWindow"), main());
        QVERIFY(trace);
        QVERIFY(tookTheKeyboard(trace));
        auto *mapTrace = static_cast<MapTraceWindow *>(trace.data());
        mapTrace->openPresets();
        QPointer<QWidget> presets = mapTrace->presets();
        QVERIFY(presets);
        QVERIFY(escClosesAtOnce(presets));
        // Esc cancels the address dialog: the tracer has nothing to read, and its window goes
        // with it; the main window stays.
        QVERIFY(waitFor([&] { return !trace || !trace->isVisible(); }, 10000));
        QVERIFY(main()->isVisible());
    }

    // The settings dialogs opened by their keys in the main window: the Esc typed next
    // closes the dialog, not the main window.
    void settingsDialogByKeyTakesTheEsc_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("key");
        for (const auto &[name, key] : settingsDialogs())
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(key);
    }
    void settingsDialogByKeyTakesTheEsc()
    {
        QFETCH(QString, window);
        QFETCH(QString, key);
        // Setup and Dashboard Setup wait for a connected unit: open them as then.
        main()->controls().menus().mnuSetup->setEnabled(true);
        main()->controls().menus().mnuDashboardSetup->setEnabled(true);
        QVERIFY(giveKeyboard(main()));
        QVERIFY(pressKey(key));
        QPointer<QWidget> w;
        QVERIFY(waitFor([&] { return (w = feature::find(window)) != nullptr; }, 10000));
        QVERIFY(escClosesAtOnce(w));
        QVERIFY(main()->isVisible());
    }

    // The same dialogs chosen from the Settings menu with the keyboard.
    void settingsDialogByMenuTakesTheEsc_data() { settingsDialogByKeyTakesTheEsc_data(); }
    void settingsDialogByMenuTakesTheEsc()
    {
        QFETCH(QString, window);
        const MainWindowLayout::Menus &m = main()->controls().menus();
        m.mnuSetup->setEnabled(true);
        m.mnuDashboardSetup->setEnabled(true);
        const QHash<QString, QAction *> entries{
            {"CommSettingsDialog", m.mnuSetCom},          {"PreferencesDialog", m.mnuPreferences},
            {"DisplaySettingsDialog", m.mnuSetup},     {"DashboardSettingsDialog", m.mnuDashboardSetup},
            {"ParameterSettingsDialog", m.mnuParameterSettings},
        };
        QVERIFY(giveKeyboard(main()));
        KeyboardGrabWatch grab;
        m.mnuSettings->popup(main()->mapToGlobal(QPoint(10, 10)));
        QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == m.mnuSettings; }, 10000));
        QVERIFY(grab.waitForGrab());
        m.mnuSettings->setActiveAction(entries.value(window));
        QVERIFY(pressKey(QStringLiteral("Return")));
        QPointer<QWidget> w;
        QVERIFY(waitFor([&] { return (w = feature::find(window)) != nullptr; }, 10000));
        QVERIFY(escClosesAtOnce(w));
        QVERIFY(main()->isVisible());
    }

    // Esc during a file rename in the log-save dialog cancels the rename; the next Esc
    // closes the dialog, and the file keeps its name.
    void escCancelsAFileRename()
    {
        const QString folder = session_->env().folder() + "/logs";
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/old.log");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        bool cancelled = false, stayed = false, pressed = false;
        QString failedAt;
        QTimer::singleShot(0, main(), [&] {
            QPointer<QFileDialog> dialog;
            auto giveUp = [&](const char *step) {
                failedAt = QString::fromLatin1(step);
                if (dialog)
                    dialog->reject();
            };
            if (!waitFor([&] { return (dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); }))
                return giveUp("no dialog");
            if (!tookTheKeyboard(dialog.data()))
                return giveUp("no keyboard");
            // The file list the dialog shows: its list or its detail view.
            QAbstractItemView *view = nullptr;
            for (const char *name : {"listView", "treeView"})
                if (auto *v = dialog->findChild<QAbstractItemView *>(QString::fromLatin1(name)); v && v->isVisible())
                    view = v;
            auto *model = qobject_cast<QFileSystemModel *>(view ? view->model() : nullptr);
            if (!model)
                return giveUp("no file list");
            QModelIndex index;
            if (!waitFor([&] { return (index = model->index(folder + "/old.log")).isValid(); }))
                return giveUp("file not listed");
            // The user clicks the file and starts its rename (the dialog's context menu
            // enables Rename for a writable file as it opens), then types a name.
            view->setFocus(Qt::MouseFocusReason);
            view->setCurrentIndex(index);
            QAction *rename = dialog->findChild<QAction *>(QStringLiteral("qt_rename_action"));
            if (!rename)
                return giveUp("no rename");
            rename->setEnabled(true);
            rename->trigger();
            if (!waitFor([&] { return editing(view) && QApplication::focusWidget() == view->indexWidget(index); }))
                return giveUp("no editor");
            if (!pressKey(QStringLiteral("n")) || !pressEscape())
                return giveUp("keys");
            cancelled = waitFor([&] { return !editing(view); });
            stayed = dialog && dialog->isVisible();
            pressed = pressEscape();
            if (!waitFor([&] { return !dialog || !dialog->isVisible(); }))
                giveUp("second Esc");
        });
        const QString chosen = askLogFileName(main(), "Save log", folder);
        QVERIFY2(failedAt.isEmpty(), qPrintable(failedAt));
        QVERIFY(cancelled);
        QVERIFY(stayed);
        QVERIFY(pressed);
        QVERIFY(chosen.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"old.log"});
        QVERIFY(main()->isVisible());
    }

    // Esc while a table cell is edited cancels the edit: the cell keeps its text and the
    // window stays; the next Esc closes it.
    void escCancelsACellEdit()
    {
        auto *dialog = new QDialog(main());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *table = new QTableWidget(1, 1, dialog);
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("12")));
        (new QVBoxLayout(dialog))->addWidget(table);
        QPointer<QWidget> w = dialog;
        dialog->show();
        QVERIFY(tookTheKeyboard(w));
        table->setFocus(Qt::MouseFocusReason);
        table->setCurrentCell(0, 0);
        QVERIFY(pressKey(QStringLiteral("F2")));
        QVERIFY(waitFor([&] { return editing(table); }, 10000));
        QVERIFY(pressKey(QStringLiteral("9")));
        QVERIFY(pressEscape());
        QVERIFY(waitFor([&] { return !editing(table); }, 10000));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("12"));
        QVERIFY(w && w->isVisible());
        QVERIFY(pressEscape());
        QVERIFY(waitFor([&] { return gone(w); }, 10000));
        QVERIFY(main()->isVisible());
    }

    // Esc closes the Find ECU scanner during its scan; the settings dialog and the main window stay.
    void escClosesTheScanner()
    {
        QPointer<QWidget> dialog = feature::show(QStringLiteral("CommSettingsDialog"), main());
        QVERIFY(dialog);
        auto *commSettings = static_cast<CommSettingsDialog *>(dialog.data());
        QPointer<QWidget> scanner;
        commSettings->findUnitIds(); // the scanner shows once the exchange under way has ended
        QVERIFY(waitFor([&] { return (scanner = commSettings->finder()) && scanner->isVisible(); }, 10000));
        QVERIFY(QTest::qWaitForWindowExposed(scanner));
        QVERIFY(escCloses(scanner));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(main()->isVisible());
        // The keyboard comes back to the dialog by itself: the next Esc closes it, not the program.
        QVERIFY(escClosesAtOnce(dialog));
        QVERIFY(main()->isVisible());
    }

    // A language file picked in the preferences' file dialog: the dialog closes, the keyboard
    // goes back to the preferences, and the next Esc closes them, not the program.
    void escAfterTheFilePicker()
    {
        const QString file = session_->env().folder() + "/German.lang";
        QFile lang(file);
        QVERIFY(lang.open(QIODevice::WriteOnly));
        lang.close();
        QPointer<QWidget> prefs = feature::show(QStringLiteral("PreferencesDialog"), main());
        QVERIFY(prefs);
        QVERIFY(tookTheKeyboard(prefs));
        auto *browse = prefs->findChild<QPushButton *>(QStringLiteral("btnBrowse"));
        QVERIFY(browse);
        QString failedAt;
        QTimer::singleShot(0, main(), [&] {
            QPointer<QFileDialog> picker;
            if (!waitFor([&] { return (picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); }))
                return void(failedAt = "no file dialog");
            if (!tookTheKeyboard(picker.data())) {
                failedAt = "no keyboard";
                return picker->reject();
            }
            // The user types the file's name and presses Enter.
            auto *name = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                failedAt = "no name box";
                return picker->reject();
            }
            name->setFocus(Qt::MouseFocusReason);
            name->setText(file);
            if (!pressKey(QStringLiteral("Return")) || !waitFor([&] { return gone(picker.data()); })) {
                failedAt = "not accepted";
                if (picker)
                    picker->reject();
            }
        });
        browse->click(); // the file dialog's own loop runs inside
        QVERIFY2(failedAt.isEmpty(), qPrintable(failedAt));
        QVERIFY(prefs && prefs->isVisible());
        QVERIFY(escClosesAtOnce(prefs));
        QVERIFY(main()->isVisible());
    }

    // The modal dialogs: the colour dialog and the About box close on Esc, the main window stays.
    void escClosesAModalDialog_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("classic gauge colours") << false;
        QTest::newRow("about box") << true;
    }
    void escClosesAModalDialog()
    {
        QFETCH(bool, about);
        bool pressed = false;
        bool active = false;
        bool stuck = false;
        // Only so that a dialog deaf to Esc fails the test instead of hanging it: later
        // than the two waits before the key could ever take.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                stuck = true;
                modal->close();
            }
        });
        guard.start(3 * testwait::limitMs());
        // The dialog runs its own loop: the key goes in from inside it.
        QTimer::singleShot(0, main(), [&] {
            QWidget *modal = nullptr;
            active = waitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 10000) &&
                     giveKeyboard(modal);
            pressed = active && pressEscape();
        });
        if (about)
            main()->controls().menus().mnuAbout->trigger();
        else
            feature::show(QStringLiteral("GaugeColoursDialog"), main());
        guard.stop();
        QVERIFY(active);
        QVERIFY(pressed);
        QVERIFY(!stuck);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(main()->isVisible());
    }

    // Esc on an open drop-down list closes the list only; the next Esc the dialog.
    void escOnADropDownList_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"CommSettingsDialog", "DisplaySettingsDialog", "DashboardSettingsDialog", "ParameterSettingsDialog", "PreferencesDialog"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void escOnADropDownList()
    {
        QFETCH(QString, window);
        // Lists with entries: every parameter supported, the Innovate port list in use.
        for (GaugeInfo &g : shared().catalogue())
            g.setIsValid(true);
        settings::write("WBO2", "Manufacture", "Innovate");
        QPointer<QWidget> w = feature::show(window, main());
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(giveKeyboard(w));
        QComboBox *list = nullptr;
        for (QComboBox *c : w->findChildren<QComboBox *>())
            if (c->isVisible() && c->isEnabled() && c->count() > 0) {
                list = c;
                break;
            }
        QVERIFY(list);
        list->setFocus();
        KeyboardGrabWatch grab;
        list->showPopup();
        QVERIFY(waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000));
        QVERIFY(grab.waitForGrab());
        QVERIFY(pressEscape());
        QVERIFY(waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
        // An Esc that reached a window would have closed it while closing the list.
        QVERIFY(w && w->isVisible());
        QVERIFY(main()->isVisible());
        QVERIFY(escCloses(w));
        QVERIFY(main()->isVisible());
    }

    // Esc on an open menu of the main window closes the menu only; then Esc ends the program.
    void escOnAMenuThenOnTheMainWindow()
    {
        QVERIFY(giveKeyboard(main()));
        QMenu *menu = main()->menuBar()->actions().constFirst()->menu();
        QVERIFY(menu);
        KeyboardGrabWatch grab;
        menu->popup(main()->mapToGlobal(QPoint(10, 10)));
        QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == menu; }, 10000));
        QVERIFY(grab.waitForGrab());
        QVERIFY(pressEscape());
        QVERIFY(waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
        QVERIFY(main()->isVisible());
        QVERIFY(giveKeyboard(main()));
        QVERIFY(pressEscape());
        QVERIFY(waitFor([&] { return !main()->isVisible(); }, 10000));
    }

    // A menu opened from the menu bar and closed with Esc: the next Esc is the main window's,
    // never swallowed by a menu bar left in keyboard mode.
    void escOnAMenuBarMenuThenOnTheMainWindow()
    {
        QVERIFY(giveKeyboard(main()));
        QMenuBar *bar = main()->menuBar();
        QAction *first = bar->actions().constFirst();
        KeyboardGrabWatch grab;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first).center());
        QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == first->menu(); }, 10000));
        QVERIFY(grab.waitForGrab());
        QVERIFY(pressEscape());
        QVERIFY(waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
        QVERIFY(waitFor([&] { return QApplication::focusWidget() != bar; }, 10000));
        QVERIFY(main()->isVisible());
        QVERIFY(pressEscape());
        QVERIFY(waitFor([&] { return !main()->isVisible(); }, 10000));
    }
};

QTEST_MAIN(EscapeX11Test)
#include "tst_escape_x11.moc"
