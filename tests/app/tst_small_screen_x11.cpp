#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/X11Session.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Every window the main window opens lies inside the screen's free area, frame and title bar
// included, on a small screen too (the runner's screen size, e.g. 1024x600), with a window
// manager that frames it and without one.
class SmallScreenX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<X11MainWindow> session_;
    MainWindow *main() const { return session_->window(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        registerFeatureWindows();
    }

    void init()
    {
        session_ = std::make_unique<X11MainWindow>();
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
    }

    void cleanup() { session_.reset(); }

    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"LogAnalyserWindow", "ClassicDataDisplay", "ModernDataDisplay", "ClassicReplayWindow",
                                 "ModernReplayWindow", "EngineLoggingWindow", "TripComputerWindow", "WideBandWindow"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        QVERIFY(QGuiApplication::primaryScreen()->size().height() <= 600); // the runner's small screen
        QWidget *w = feature::show(window, main());
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect area = w->screen()->availableGeometry();
        // A window manager frames the window some time after it is mapped; then it must fit.
        const auto fits = [&] { return area.contains(w->frameGeometry()); };
        const bool managed = qEnvironmentVariable("TORVANE_X11_WM", QStringLiteral("none")) != QLatin1String("none");
        if (managed && !w->windowFlags().testFlag(Qt::FramelessWindowHint))
            QVERIFY(waitFor([&] { return w->frameGeometry() != w->geometry(); }));
        else
            QCOMPARE(w->frameGeometry(), w->geometry());
        // The frame may still move into its place.
        waitFor([&] { return fits(); });
        QVERIFY2(fits(), qPrintable(QStringLiteral("%1: frame (%2,%3 %4x%5), screen's free area (%6,%7 %8x%9)")
                                                  .arg(window)
                                                  .arg(w->frameGeometry().x())
                                                  .arg(w->frameGeometry().y())
                                                  .arg(w->frameGeometry().width())
                                                  .arg(w->frameGeometry().height())
                                                  .arg(area.x())
                                                  .arg(area.y())
                                                  .arg(area.width())
                                                  .arg(area.height())));
        w->close();
    }
};

QTEST_MAIN(SmallScreenX11Test)
#include "tst_small_screen_x11.moc"
