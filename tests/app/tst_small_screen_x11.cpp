#include "app/ui/MainWindow.h"
#include "app/ui/QtMessageBoxes.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "tools/ui/MapTraceWindow.h"
#include "units/HicasAirBagChains.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/X11Session.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

namespace {

// Empty when `w`, framed as the window manager frames it (when there is one), lies inside its
// screen's free area; else what lies where. A modal box may be measured before Qt hears of its
// frame: it is then taken to have the frame of `framedLike`, a window the same manager framed.
// A window whose frame Qt has not heard of after the wait (a loaded machine) is measured with
// the frame of `framedOtherwise`.
QString fitOnScreen(QWidget *w, const QWidget *framedLike = nullptr, const QWidget *framedOtherwise = nullptr)
{
    const QRect area = w->screen()->availableGeometry();
    const bool managed = qEnvironmentVariable("TORVANE_X11_WM", QStringLiteral("none")) != QLatin1String("none");
    const auto frame = [&] {
        if (!managed || !framedLike || w->frameGeometry() != w->geometry())
            return w->frameGeometry();
        const QRect outer = framedLike->frameGeometry(), inner = framedLike->geometry();
        return w->geometry().marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                   outer.right() - inner.right(), outer.bottom() - inner.bottom()));
    };
    const auto fits = [&] { return area.contains(frame()); };
    if (managed && !w->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        if (!framedLike && !waitFor([&] { return w->frameGeometry() != w->geometry(); })) {
            if (!framedOtherwise)
                return QStringLiteral("%1 was never framed").arg(w->objectName());
            framedLike = framedOtherwise;
        }
    } else if (w->frameGeometry() != w->geometry()) {
        return QStringLiteral("%1 has a frame without a window manager").arg(w->objectName());
    }
    // The frame may still move into its place.
    waitFor([&] { return fits(); });
    if (fits())
        return QString();
    const QRect f = frame();
    return QStringLiteral("%1: frame (%2,%3 %4x%5), screen's free area (%6,%7 %8x%9)")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

} // namespace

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
        using C = HicasAirBagChains;
        const QStringList names{
            "LogAnalyserWindow", "ClassicDataDisplay", "ModernDataDisplay", "ClassicReplayWindow",
            "ModernReplayWindow", "EngineLoggingWindow", "TripComputerWindow", "WideBandWindow",
            "ModernWideBandWindow", "ClassicDashboard", "ModernDashboard", "CommSettingsDialog",
            "EngineCodesWindow", "ActiveTestWindow", "RomReadWindow", "AddressWatchWindow", "MapTraceWindow",
            "DisplaySettingsDialog", "DashboardSettingsDialog", "ParameterSettingsDialog", "PreferencesDialog",
            "SpeedTrialWindow", C::kHicasCodesWindow, C::kAirBagCodesWindow, C::kAirBagPastCodesWindow,
            C::kDiscNumberWindow, C::kHicasActiveTestWindow, C::kHicasClassicDisplayWindow,
            C::kHicasLoggingWindow, C::kHicasModernDisplayWindow};
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        QVERIFY(QGuiApplication::primaryScreen()->size().height() <= 600); // the runner's small screen
        QVERIFY(feature::available(window));
        QWidget *w = feature::show(window, main());
        if (!w && window == HicasAirBagChains::kHicasModernDisplayWindow)
            QSKIP("the anti-aliased HICAS display opens only with HICAS data to show");
        QVERIFY(w);
        if (auto *tracer = qobject_cast<MapTraceWindow *>(w))
            tracer->openPresets(); // at once, as the program does
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString fit = fitOnScreen(w, nullptr, main());
        QVERIFY2(fit.isEmpty(), qPrintable(window + ": " + fit));
        // Nothing the window shows lies below its inside.
        for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow())
                QVERIFY2(child->geometry().bottom() < w->height(),
                         qPrintable(QStringLiteral("%1: %2 %3 ends at %4, the window's inside at %5")
                                        .arg(window, QString::fromLatin1(child->metaObject()->className()),
                                             child->objectName())
                                        .arg(child->geometry().bottom() + 1)
                                        .arg(w->height())));
        // The tracer's address dialog, opened over it as the tracer opens.
        if (auto *tracer = qobject_cast<MapTraceWindow *>(w)) {
            QVERIFY(tracer->presets());
            QVERIFY(QTest::qWaitForWindowExposed(tracer->presets()));
            const QString presetsFit = fitOnScreen(tracer->presets());
            QVERIFY2(presetsFit.isEmpty(), qPrintable(presetsFit));
        }
        w->close();
    }

    // The modal colour dialog and a start-up message naming many values.
    void modalWindowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("gauge colours") << QStringLiteral("GaugeColoursDialog");
        QTest::newRow("start-up message") << QStringLiteral("message");
    }
    void modalWindowsFitTheScreen()
    {
        QFETCH(QString, window);
        QString fit = QStringLiteral("never shown");
        bool scrolls = false;
        // A modal window runs its own loop: it is measured and closed from inside it.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            scrolls = modal->findChild<QScrollArea *>() != nullptr;
            QVERIFY(QTest::qWaitForWindowExposed(modal));
            fit = fitOnScreen(modal, main());
            modal->close();
        });
        poll.start();
        if (window == QLatin1String("message")) {
            installQtMessageBoxes();
            QStringList lines{QStringLiteral("These stored values could not be read; defaults are used:")};
            for (int i = 1; i <= 41; ++i)
                lines << QStringLiteral("Param%1\\maxVal = \"1,5x\"").arg(i);
            msgbox::show(lines.join(QLatin1Char('\n')), QStringLiteral("Dazide Torvane I"), msgbox::Buttons::Ok,
                         msgbox::Icon::Exclamation);
            msgbox::install(nullptr);
        } else {
            feature::show(window, main());
        }
        QVERIFY2(fit.isEmpty(), qPrintable(window + ": " + fit));
        if (window == QLatin1String("message"))
            QVERIFY(scrolls); // the list scrolls in its box
    }
};

QTEST_MAIN(SmallScreenX11Test)
#include "tst_small_screen_x11.moc"
