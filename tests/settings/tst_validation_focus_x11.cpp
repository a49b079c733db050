#include "app/ui/MainWindow.h"
#include "app/ui/QtMessageBoxes.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"
#include "support/X11Session.h"
#include "support/WaitFor.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// A refused entry as a user meets it on a real X server (tests/support/x11-run.sh, bare and
// under a window manager): the message box takes the keyboard, Return closes it, and the next
// key typed lands in the field the message named, not in the main window.
namespace {

using x11::pressKey;

struct Case {
    const char *window;
    const char *field; // object name, or the window's own accessor below
    const char *text;  // what the user had typed, refused
};

QLineEdit *fieldOf(QWidget *w, const QString &name)
{
    if (auto *trial = qobject_cast<SpeedTrialWindow *>(w))
        return trial->txtCustomSpeed();
    if (auto *watch = qobject_cast<AddressWatchWindow *>(w))
        return watch->txtAddress(1);
    if (auto *rom = qobject_cast<RomReadWindow *>(w))
        return rom->txtStart();
    return w->findChild<QLineEdit *>(name);
}

// Presses the button that checks the entries, as a click does.
void submit(QWidget *w)
{
    if (auto *trial = qobject_cast<SpeedTrialWindow *>(w)) {
        trial->chcTime(3)->setChecked(true);
        for (QPushButton *b : trial->findChildren<QPushButton *>())
            if (b->isEnabled() && b->text() == QLatin1String("Activate"))
                b->click();
        return;
    }
    if (auto *watch = qobject_cast<AddressWatchWindow *>(w))
        return watch->start();
    if (auto *rom = qobject_cast<RomReadWindow *>(w))
        return rom->startRead();
    w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
}

} // namespace

class ValidationFocusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<X11MainWindow> session_;
    MainWindow *main() const { return session_->window(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(x11::ready(), "xdotool is missing (tools/packages.sh installs it)");
        registerFeatureWindows();
    }

    void init()
    {
        session_ = std::make_unique<X11MainWindow>();
        installQtMessageBoxes(); // real boxes: they take the keyboard as they do for a user
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
    }

    void cleanup() { session_.reset(); }

    void focusReturnsToTheField_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const Case cases[] = {
            {"CommSettingsDialog", "txtSpeed", "abc"},
            {"CommSettingsDialog", "txtECUidHICAS", "Z"},
            {"CommSettingsDialog", "txtComPort", "0"}, // the wide-band controller's port too
            {"DashboardSettingsDialog", "txtRPM", "600"},
            {"DashboardSettingsDialog", "txtSpeed", "9"},
            {"ParameterSettingsDialog", "txtMin", "low"},
            {"ParameterSettingsDialog", "txtDecPoint", "3"},
            {"PreferencesDialog", "txtUwidth", "23"},
            {"PreferencesDialog", "txtInjector", "50"},
            {"SpeedTrialWindow", "custom speed", "x"},
            {"AddressWatchWindow", "address 2", "G"},
            {"RomReadWindow", "start", "1"},
        };
        for (const Case &c : cases)
            QTest::newRow(QByteArray(c.window) + ' ' + c.field) << c.window << c.field << c.text;
    }
    void focusReturnsToTheField()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QPointer<QWidget> w = feature::show(window, main());
        QVERIFY(w);
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == w; }, 10000));
        QPointer<QLineEdit> box = fieldOf(w, field);
        QVERIFY(box);
        box->setText(text);
        if (window == QLatin1String("PreferencesDialog") && field == QLatin1String("txtInjector"))
            w->findChild<QLineEdit *>(QStringLiteral("txtUwidth"))->setText(QStringLiteral("205"));
        // The keyboard is elsewhere in the window when the user presses the button.
        w->findChild<QPushButton *>() ? w->findChild<QPushButton *>()->setFocus() : w->setFocus();

        // Return closes the message once it has the keyboard; the button is pressed inside
        // the event loop, as a click is, since the message's own loop runs until then.
        bool answered = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!answered && message && x11::hasKeyboard(message))
                answered = pressKey(QStringLiteral("Return"));
        });
        watch.start();
        QTimer::singleShot(0, w, [w] { submit(w); });
        QVERIFY(waitFor([&] { return answered && !QApplication::activeModalWidget(); }, 10000));
        watch.stop();

        QVERIFY(waitFor([&] { return box && QApplication::focusWidget() == box && x11::hasKeyboard(w); }, 10000));
        // What the user types next lands in the field.
        QVERIFY(pressKey(QStringLiteral("7")));
        QVERIFY2(waitFor([&] { return box && box->text().endsWith(QLatin1Char('7')); }, 10000),
                 qPrintable(box ? box->text() : QStringLiteral("(gone)")));
        QVERIFY(main()->isVisible());
        w->close();
    }
};

QTEST_MAIN(ValidationFocusTest)
#include "tst_validation_focus_x11.moc"
