/*
 * Opens the display, replay and dashboard windows at several sizes and measures where their
 * gauges, readings and lamp lines end up. A data row names the window kind and size; open() wraps
 * that window in a Shown, whose callbacks let one set of checks serve all three kinds. The shape
 * test shows the window first, then sets extreme readings and long lamp texts, saves a picture,
 * and only then measures. The gauge loop also finds the lowest face edge, which the lamp loop
 * needs afterwards.
 */
#include "app/StartupSettings.h"
#include "display/DrawingSession.h"
#include "display/LampBand.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/ModernDashboard.h"
#include "display/ui/ModernDataDisplay.h"
#include "logs/ui/ModernReplayWindow.h"
#include "params/Catalogue.h"
#include "params/GaugeSelections.h"
#include "params/LiveValues.h"
#include "params/UserPreferences.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

// The anti-aliased windows at wide, short shapes as well as at their opening size: every
// gauge's reading, scale numbers and name stay inside its face and apart, and every lamp line
// lies inside the window, under the gauges, clear of the next one.
namespace {

// Filled by buildCatalogue() and passed by address to the display and dashboard windows, so it
// must outlive them.
GaugeSelections sel;

// The defaults have to be written before the preferences are read, and the catalogue is built last
// because it takes those preferences and fills the selections.
void buildCatalogue()
{
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    startup::StatusPanels panels;
    UserPreferences prefs;
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
}

// Used in failure messages; a rectangle at the origin of 1024 by 330 prints as "(0,0 1024x330)".
// QRect arguments convert to QRectF by themselves.
QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// One window under test: its gauges and its lamp pairs (none on the dashboard).
struct Shown {
    // Owns the window. The callbacks below hold a plain pointer to the same object, so none may be
    // called once this is reset.
    std::unique_ptr<QWidget> window;
    std::function<QWidget *(int)> face;
    std::function<QLabel *(int)> reading;
    std::function<const ModernGauge *(int)> gauge;
    int gauges = 0;
    std::function<AutoSizeLabel *(int)> lampName;
    std::function<AutoSizeLabel *(int)> lampState;
    int lamps = 0;
};

} // namespace

class ModernWindowShapesTest : public QObject {
    Q_OBJECT

    LiveValues live_;

    // A kind other than "display" or "replay" gives the dashboard. The window comes back hidden
    // and unsized, leaving both steps to the caller.
    Shown open(const QString &kind)
    {
        Shown s;
        if (kind == QLatin1String("display")) {
            // create() gets a static_cast, which checks nothing at run time: the object must
            // really be of the modern class, whose accessors the callbacks use.
            auto *w = static_cast<ModernDataDisplay *>(ModernDataDisplay::create(nullptr, nullptr, &live_, nullptr, &sel));
            s.window.reset(w);
            s.face = [w](int i) { return w->picGauge(i); };
            s.reading = [w](int i) { return w->lblValue(i); };
            s.gauge = [w](int i) { return w->gauge(i); };
            s.gauges = DataDisplayWindow::kCells;
            s.lampName = [w](int k) { return w->lblRegister(k); };
            s.lampState = [w](int k) { return w->lblOnOff(k); };
            s.lamps = DataDisplayWindow::kLampRows;
        } else if (kind == QLatin1String("replay")) {
            auto *w = static_cast<ModernReplayWindow *>(ModernReplayWindow::create(nullptr));
            s.window.reset(w);
            s.face = [w](int i) { return w->picGauge(i); };
            s.reading = [w](int i) { return w->lblValue(i); };
            s.gauge = [w](int i) { return w->gauge(i); };
            s.gauges = ReplayWindow::kCells;
            s.lampName = [w](int k) { return w->lblRegister(k); };
            s.lampState = [w](int k) { return w->lblOnOff(k); };
            s.lamps = ReplayWindow::kLampPairs;
        } else {
            auto *w = new ModernDashboard(nullptr, nullptr, &live_, nullptr, &sel);
            // Clears states such as maximized or full screen, so that the size given later by
            // resize() is the one that counts.
            w->setWindowState(Qt::WindowNoState);
            s.window.reset(w);
            s.face = [w](int i) { return w->picGauge(i); };
            s.reading = [w](int i) { return w->lblValue(i); };
            // The dashboard hands out its gauge by reference, so the address is taken to fit the
            // pointer the callback returns.
            s.gauge = [w](int i) { return &w->gauge(i); };
            // The lamp count keeps its default of 0, so the lamp loops do nothing here and the
            // unset lamp callbacks are never called.
            s.gauges = 2;
        }
        return s;
    }

private slots:
    void initTestCase() { DrawingSession::setStartFails(false); }

    void shapes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size"); // empty: as the window opens
        // Three kinds by four sizes give twelve rows. A default QSize is -1 by -1, so the
        // opening-size rows carry names such as "display -1x-1".
        for (const char *kind : {"display", "replay", "dashboard"})
            for (const QSize size : {QSize(), QSize(1024, 330), QSize(1024, 420), QSize(1020, 260)})
                QTest::addRow("%s %dx%d", kind, size.width(), size.height()) << QString::fromLatin1(kind) << size;
        // As small as the windows let the user make them, and narrow or flat within that.
        for (const char *kind : {"display", "replay"})
            for (const QSize size : {QSize(1, 1), QSize(1, 600), QSize(1280, 1)})
                QTest::addRow("%s at least %dx%d", kind, size.width(), size.height()) << QString::fromLatin1(kind) << size;
    }
    void shapes()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        TestEnv env;
        buildCatalogue();
        Shown s = open(kind);
        QVERIFY(s.window);
        QWidget &window = *s.window;
        // The dashboard has no opening size of its own in this test; its empty row is measured at
        // 1024x768 instead.
        if (kind == QLatin1String("dashboard") && size.isEmpty())
            size = QSize(1024, 768);
        // isEmpty() is true only when a side is 0 or less, so 1x1 still reaches resize(), where Qt
        // raises it to the window's minimum size.
        if (!size.isEmpty())
            window.resize(size);
        window.show();
        // Geometry is meaningful only after the window has been shown and laid out, so everything
        // measured below waits for this.
        QVERIFY(QTest::qWaitForWindowExposed(&window, testwait::limitMs()));
        // The largest readings each scale can show, and every lamp lit with its longest words.
        for (int i = 0; i < s.gauges; ++i) {
            // The accessor returns a const gauge, hence the cast. The scale's top value stands for
            // the widest reading, and it must be set before the label's size hint is compared with
            // its width.
            const_cast<ModernGauge *>(s.gauge(i))->setValue(float(s.gauge(i)->scaleMax()));
        }
        for (int k = 0; k < s.lamps; ++k) {
            s.lampState(k)->setText(QStringLiteral("High"));
            s.lampName(k)->setText(QStringLiteral(" - Air Conditioning Switch"));
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Saved ahead of the checks, so a failing row leaves its picture too. The replacement
        // works on a copy: "display 1024x330" becomes "shape_display_1024x330" while the messages
        // keep the tag with its blanks.
        QVERIFY(PictureFolder().save(window.grab(), QStringLiteral("shape_") + QString(tag).replace(' ', '_')));

        // Grows to the lowest bottom edge of all faces; complete only when the gauge loop has
        // ended.
        int gaugesBottom = 0;
        for (int i = 0; i < s.gauges; ++i) {
            QWidget *face = s.face(i);
            const ModernGauge &gauge = *s.gauge(i);
            const QString where = QStringLiteral("%1, gauge %2").arg(tag).arg(i);
            // The layouts size the columns on the outer width, frame included: the last column
            // may reach under the frame's right edge, by no more than the frame's width.
            const int frameWidth = window.frameGeometry().width() - window.width();
            QVERIFY2(window.rect().adjusted(0, 0, frameWidth, 0).contains(face->geometry()),
                     qPrintable(where + " " + rectText(face->geometry()) + " lies outside the window " +
                                rectText(window.rect())));
            // What must be read lies in the window's inside.
            const auto visible = [&](const QRectF &r) {
                // The rectangle is relative to the face's contents area, so it is moved by that
                // area's corner as mapped into the window before comparing.
                return QRectF(window.rect()).contains(r.translated(face->mapTo(&window, face->contentsRect().topLeft())));
            };
            gaugesBottom = std::max(gaugesBottom, face->geometry().bottom());
            // The gauge computes its boxes from the contents size, without the face's frame, and
            // so with the contents corner as origin.
            const double W = face->contentsRect().width(), H = face->contentsRect().height();
            const QRectF inside(0, 0, W, H);
            const ModernGauge::ReadingRoom room = gauge.readingRoom(W, H);
            // Brings the label into the same coordinates as the gauge's boxes: with a contents
            // corner at (2,2), a label at (12,50) becomes (10,48).
            const QRect reading = s.reading(i)->geometry().translated(-face->contentsRect().topLeft());
            QVERIFY2(!QRectF(reading).intersects(room.name),
                     qPrintable(where + ": the reading " + rectText(reading) + " meets the name " + rectText(room.name)));
            for (int k = 0; k <= 4; ++k) {
                const QRectF number = gauge.numberBox(k, W, H);
                QVERIFY2(inside.contains(number) && visible(number),
                         qPrintable(where + QStringLiteral(": number %1 ").arg(k) + rectText(number) + " is cut"));
            }
            for (const QRectF &end : room.ends)
                QVERIFY2(!QRectF(reading).intersects(end), qPrintable(where + ": the reading covers a scale end"));
            QVERIFY2(inside.contains(gauge.nameBox(W, H)) && visible(gauge.nameBox(W, H)),
                     qPrintable(where + ": the name is cut"));
            QVERIFY2(inside.contains(QRectF(reading)) && visible(QRectF(reading)), qPrintable(where + ": the reading is cut"));
            // A label narrower than its size hint would clip its text even though its rectangle
            // lies wholly inside the face.
            QVERIFY2(reading.width() >= s.reading(i)->sizeHint().width(), qPrintable(where + ": digits cut"));
            // Readable: the reading and the numbers are not shrunk to specks.
            QVERIFY2(s.reading(i)->font().pixelSize() >= 10,
                     qPrintable(where + QStringLiteral(": reading at %1 px").arg(s.reading(i)->font().pixelSize())));
            // This limit is in points while the reading's is in pixels. Qt returns -1 for the unit
            // a font was not sized in, so a change of unit in either font fails its check.
            QVERIFY2(ModernGauge::faceSizes(W, H).font.pointSizeF() >= 7, qPrintable(where + ": numbers too small"));
        }
        for (int k = 0; k < s.lamps; ++k) {
            const QString where = QStringLiteral("%1, lamp %2").arg(tag).arg(k);
            for (AutoSizeLabel *label : {s.lampName(k), s.lampState(k)}) {
                const QRect at = label->geometry();
                QVERIFY2(label->isVisible() && window.rect().contains(at),
                         qPrintable(where + " " + rectText(at) + " is not in the window " + rectText(window.rect())));
                // QRect::bottom() is the last row inside the rectangle, so a line starting on the
                // very next pixel row passes.
                QVERIFY2(at.top() > gaugesBottom, qPrintable(where + " lies on the gauges"));
                QVERIFY2(label->fontSize() >= lampband::kMinPoints, qPrintable(where + " too small to read"));
                // The next line of the same column starts below this one.
                if (k % 4 != 3) {
                    // Lines run down in columns of four: 0 is compared with 1, 2 with 3, but 3 is
                    // skipped because 4 starts another column. Names are compared with names and
                    // states with states.
                    AutoSizeLabel *next = label == s.lampName(k) ? s.lampName(k + 1) : s.lampState(k + 1);
                    QVERIFY2(next->geometry().top() > at.bottom(), qPrintable(where + " overlaps the next line"));
                }
            }
        }
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(ModernWindowShapesTest)
#include "tst_modern_window_shapes.moc"
