#include "display/DrawingSession.h"
#include "display/ui/AaCanvas.h"
#include "display/ui/ModernGauge.h"
#include "support/PartialRepaint.h"
#include "support/PictureFolder.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cmath>

namespace {

// A picture box with its value label, as the modern windows set them up.
struct Rig {
    QWidget pic;
    QLabel *label;
    ModernGauge gauge;
    DrawingSession session;

    explicit Rig(QSize size = {240, 200})
    {
        pic.resize(size);
        label = new QLabel(QStringLiteral("0"), &pic);
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        session.start();
    }
    void setup(int min, int max, int warn, int decimals = 0, bool alert = true)
    {
        gauge.configure(&pic, label, QStringLiteral("Engine Speed"), min, max, warn, std::uint8_t(decimals), alert);
        gauge.drawGauge(0xFF000000);
    }
    QImage shot() { return pic.grab().toImage(); }
    QColor labelBack() const { return label->palette().color(QPalette::Window); }
};

enum Ring { ValueRing, TrackRing };

// The point at a clockwise angle on the middle line of the value arc or of the track.
QPoint pointAt(QSize size, Ring ring, double degrees)
{
    const double W = size.width(), H = size.height();
    const ModernGauge::FaceSizes sizes = ModernGauge::faceSizes(W, H);
    const double inset = sizes.inset + sizes.valuePen / 2;
    QRectF box(W / 10, H / 5, W / 1.25, H);
    if (ring == ValueRing)
        box.adjust(inset, inset, -inset, -inset);
    const double a = box.width() / 2, b = box.height() / 2, t = qDegreesToRadians(degrees);
    const double r = a * b / std::hypot(b * std::cos(t), a * std::sin(t));
    return QPointF(box.center().x() + r * std::cos(t), box.center().y() + r * std::sin(t)).toPoint();
}

QString colourClass(QColor c)
{
    if (c.red() > 220 && c.green() > 220 && c.blue() > 220)
        return QStringLiteral("white");
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
        return QStringLiteral("red");
    if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
        return QStringLiteral("dark");
    return c.name();
}

// Forwards the picture box's paint requests to drawGauge, as a window may do.
struct PaintForwarder : QObject {
    ModernGauge *gauge = nullptr;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            gauge->drawGauge(0xFF000000);
        }
        return false;
    }
};

} // namespace

class ModernGaugeTest : public QObject {
    Q_OBJECT
private slots:
    void valueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("two") << 12.3456f << 2 << "12.35";
        QTest::newRow("one") << 12.3456f << 1 << "12.3";
        QTest::newRow("none") << 12.3456f << 0 << "12";
        // More than two: the reading as it is, so that a small one does not read 0.
        QTest::newRow("three is the reading") << 12.3456f << 3 << "12.3456";
        QTest::newRow("small reading") << 0.0025f << 4 << "0.0025";
        QTest::newRow("tiny reading") << 1e-05f << 5 << "0.00001";
        // Ten decimals or more are a reading with decimals too (1.4142135623 is no 1).
        QTest::newRow("beyond nine is the reading") << 1.4142135623f << 10 << "1.414214";
        // Whole numbers beyond single precision: a rounding that is still true, never 123456792,
        // in the plain form of the smaller readings (one notation for a column's readings).
        QTest::newRow("beyond single precision") << 123456789.0f << 0 << "123456800";
        QTest::newRow("just beyond single precision") << 16777217.0f << 0 << "16777220";
        QTest::newRow("far beyond any scale") << 3e20f << 0 << "3e+20";
        QTest::newRow("large whole number held exactly") << 12345678.0f << 0 << "12345678";
        QTest::newRow("half to even") << 2.5f << 0 << "2";
        QTest::newRow("padded") << 3.0f << 2 << "3.00";
        QTest::newRow("no minus zero") << -0.4f << 0 << "0";
        QTest::newRow("negative") << -3.75f << 1 << "-3.8";
        QTest::newRow("no grouping") << 8000.0f << 0 << "8000";
    }
    void valueText()
    {
        QFETCH(float, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(ModernGauge::valueText(value, std::uint8_t(decimals)), text);
    }

    void scaleNumbers_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("rpm") << 0 << 8000 << QStringList{"0", "2000", "4000", "6000", "8000"};
        QTest::newRow("negative") << -10 << 15 << QStringList{"-10", "-3.75", "2.5", "8.75", "15"};
        QTest::newRow("two decimals") << 0 << 1 << QStringList{"0", "0.25", "0.5", "0.75", "1"};
        QTest::newRow("empty scale") << 5 << 5 << QStringList{"5", "5", "5", "5", "5"};
    }
    void scaleNumbers()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QStringList, texts);
        for (int k = 0; k <= 4; ++k)
            QCOMPARE(ModernGauge::scaleText(min, max, k), texts[k]);
    }

    void labelTextAndClamp_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("inside") << 12.3456f << 12.3456f << "12.3";
        // The arc stops at the scale's end; the label is the reading.
        QTest::newRow("below") << -5.0f << 0.0f << "-5.0";
        QTest::newRow("above") << 500.0f << 100.0f << "500.0";
        // No reading: no text; the arc stays where it was.
        QTest::newRow("nan") << std::nanf("") << 0.0f << "";
    }
    void labelTextAndClamp()
    {
        QFETCH(float, value);
        QFETCH(float, shown);
        QFETCH(QString, text);
        Rig rig;
        rig.setup(0, 100, 80, 1);
        rig.gauge.setValue(value);
        QCOMPARE(rig.gauge.value(), shown);
        QCOMPARE(rig.label->text(), text);
    }

    // Readings beyond either end of scales the windows use: the arc stops at the end, the label
    // shows the whole reading (never a digit cut off) and the alert follows the reading.
    void valueBeyondTheScale_data()
    {
        QTest::addColumn<QList<int>>("scale"); // min, max, warn, decimals
        QTest::addColumn<float>("reading");
        QTest::addColumn<float>("arcEnd");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alertOn");
        using L = QList<int>;
        QTest::newRow("steering 451.5 on 0-360") << L{0, 360, 400, 1} << 451.5f << 360.f << "451.5" << true;
        QTest::newRow("steering -30 on 0-360") << L{0, 360, 400, 1} << -30.f << 0.f << "-30.0" << false;
        QTest::newRow("coolant -12.5 on 0-120") << L{0, 120, 100, 0} << -12.5f << 0.f << "-12" << false;
        QTest::newRow("coolant -40 on 0-120") << L{0, 120, 100, 2} << -40.f << 0.f << "-40.00" << false;
        QTest::newRow("rpm 123456 on 0-8000") << L{0, 8000, 6500, 0} << 123456.f << 8000.f << "123456" << true;
        QTest::newRow("below a warning below the scale") << L{0, 100, -10, 0} << -50.f << 0.f << "-50" << false;
    }
    void valueBeyondTheScale()
    {
        QFETCH(QList<int>, scale);
        QFETCH(float, reading);
        Rig rig;
        rig.setup(scale[0], scale[1], scale[2], scale[3]);
        rig.gauge.setValue(reading);
        QTEST(rig.gauge.value(), "arcEnd");
        QTEST(rig.label->text(), "text");
        QTEST(rig.gauge.alertOn(), "alertOn");
        // The label holds its whole text and stays centred on the face.
        QVERIFY2(rig.label->width() >= rig.label->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(rig.label->width()).arg(rig.label->sizeHint().width())));
        QVERIFY(std::abs(rig.label->geometry().center().x() - rig.pic.width() / 2) <= 1);
        // A resize or repaint keeps it so.
        rig.gauge.drawGauge(0xFF000000);
        QVERIFY(rig.label->width() >= rig.label->sizeHint().width());
        QVERIFY(PictureFolder().save(rig.shot(), QStringLiteral("modern-beyond-%1")
                                                     .arg(QString(QTest::currentDataTag()).replace(' ', '_'))));
    }

    // Colours on the middle line of the value arc and of the track.
    void geometry_data()
    {
        QTest::addColumn<int>("warn");
        QTest::addColumn<QList<float>>("readings");
        QTest::addColumn<int>("ring");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("colour");
        const QList<float> half{4000};
        QTest::newRow("arc start") << 6000 << half << int(ValueRing) << 185.0 << "white";
        QTest::newRow("arc before reading") << 6000 << half << int(ValueRing) << 262.0 << "white";
        QTest::newRow("arc past reading") << 6000 << half << int(ValueRing) << 280.0 << "dark";
        QTest::newRow("arc right end empty") << 6000 << half << int(ValueRing) << 355.0 << "dark";
        QTest::newRow("track") << 6000 << half << int(TrackRing) << 300.0 << "dark";
        QTest::newRow("warning arc") << 6000 << half << int(TrackRing) << 345.0 << "red";
        QTest::newRow("warning at maximum") << 0 << half << int(TrackRing) << 345.0 << "dark";
        QTest::newRow("major tick") << 6000 << half << int(TrackRing) << 269.5 << "white";
        QTest::newRow("minor tick") << 6000 << half << int(TrackRing) << 202.9 << "white";
        QTest::newRow("above maximum") << 0 << QList<float>{9000} << int(ValueRing) << 355.0 << "white";
        QTest::newRow("below minimum") << 0 << QList<float>{-50} << int(ValueRing) << 185.0 << "dark";
        QTest::newRow("falling erases") << 0 << QList<float>{8000, 2000} << int(ValueRing) << 300.0 << "dark";
        QTest::newRow("falling keeps") << 0 << QList<float>{8000, 2000} << int(ValueRing) << 215.0 << "white";
        QTest::newRow("alert face") << 6000 << QList<float>{7000} << int(ValueRing) << 355.0 << "red";
        QTest::newRow("alert erase")
            << 6000 << QList<float>{8000, 6500} << int(ValueRing) << 355.0 << "red";
        QTest::newRow("alert ended") << 6000 << QList<float>{8000, 1000} << int(ValueRing) << 355.0 << "dark";
    }
    void geometry()
    {
        QFETCH(int, warn);
        QFETCH(QList<float>, readings);
        QFETCH(int, ring);
        QFETCH(double, angle);
        QFETCH(QString, colour);
        Rig rig;
        rig.setup(0, 8000, warn);
        for (float reading : readings)
            rig.gauge.setValue(reading);
        const QImage image = rig.shot();
        QCOMPARE(colourClass(image.pixelColor(pointAt(image.size(), Ring(ring), angle))), colour);
    }

    // Each reading redraws only where the arc's end moved: after any walk of readings the
    // face looks as if the last one had been drawn on a fresh face.
    void readingsWalkedShowAsDrawnAtOnce_data()
    {
        QTest::addColumn<QList<float>>("walk");
        QTest::addColumn<QSize>("size");
        QTest::newRow("rising") << QList<float>{500, 1200, 3100, 5900} << QSize(240, 200);
        QTest::newRow("falling") << QList<float>{5900, 3100, 1200, 500} << QSize(240, 200);
        QTest::newRow("across the top") << QList<float>{3000, 5000, 3990, 4010} << QSize(240, 200);
        QTest::newRow("to the ends") << QList<float>{8000, 0, 8000, 7999.5f} << QSize(240, 200);
        QTest::newRow("small steps") << QList<float>{4000, 4001, 4003, 4002, 3998} << QSize(240, 200);
        QTest::newRow("flat cell") << QList<float>{2000, 6000, 100, 4500} << QSize(400, 120);
        QTest::newRow("tall cell") << QList<float>{2000, 6000, 100, 4500} << QSize(150, 260);
        // Readings a garbled frame or a wrong scale can give: the arc stops at one turn.
        QTest::newRow("far beyond the scale") << QList<float>{1e30f, 4000, 3e38f, 1e9f, 8000} << QSize(240, 200);
    }
    void readingsWalkedShowAsDrawnAtOnce()
    {
        QFETCH(QList<float>, walk);
        QFETCH(QSize, size);
        Rig walked(size), once(size);
        walked.setup(0, 8000, 8000);
        once.setup(0, 8000, 8000);
        for (float reading : walk)
            walked.gauge.setValue(reading);
        once.gauge.setValue(walk.last());
        const QImage a = walked.shot(), b = once.shot();
        QCOMPARE(a.size(), b.size());
        // The same pixels (a shade of rounding allowed).
        int worst = 0;
        QPoint where;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }

    void alertTransitions()
    {
        Rig rig;
        rig.setup(0, 8000, 6000);
        const QPoint inside(120, 70); // the face within the arc, above the label
        QCOMPARE(colourClass(rig.shot().pixelColor(inside)), QStringLiteral("dark"));
        rig.gauge.setValue(5999);
        QVERIFY(!rig.gauge.alertOn());
        rig.gauge.setValue(6000); // the warning value itself starts the alert
        QVERIFY(rig.gauge.alertOn());
        QCOMPARE(rig.labelBack(), QColor(Qt::red));
        QCOMPARE(colourClass(rig.shot().pixelColor(inside)), QStringLiteral("red"));
        rig.gauge.setValue(5000);
        QVERIFY(!rig.gauge.alertOn());
        QCOMPARE(rig.labelBack(), QColor(Qt::black));
        QCOMPARE(colourClass(rig.shot().pixelColor(inside)), QStringLiteral("dark"));

        // A new configure clears the state but leaves the label as it is.
        rig.gauge.setValue(7000);
        rig.gauge.configure(&rig.pic, rig.label, QStringLiteral("x"), 0, 8000, 6000, 0, true);
        QVERIFY(!rig.gauge.alertOn());
        QCOMPARE(rig.labelBack(), QColor(Qt::red));
    }

    void alertOff()
    {
        Rig rig;
        const QColor before = rig.labelBack();
        rig.setup(0, 8000, 6000, 0, false);
        rig.gauge.setValue(8000);
        QVERIFY(!rig.gauge.alertOn());
        QCOMPARE(rig.labelBack(), before);
        QCOMPARE(colourClass(rig.shot().pixelColor(120, 70)), QStringLiteral("dark"));
    }

    void labelPlace()
    {
        Rig rig({300, 240});
        rig.label->hide();
        rig.setup(-10, 15, 0, 2);
        QVERIFY(rig.label->isVisibleTo(&rig.pic));
        const QRect g = rig.label->geometry();
        QCOMPARE(g.bottom() + 1, 200); // 5H/6
        QVERIFY(std::abs(g.center().x() - 150) <= 1);
        const QFontMetrics metrics(rig.label->font());
        QVERIFY(g.width() >= metrics.horizontalAdvance(QStringLiteral("-10.00")));
        QCOMPARE(rig.label->font().pixelSize(), 53); // 40 points
        QVERIFY(rig.label->font().bold());
        QCOMPARE(rig.gauge.picWidth(), 300.0f);
        QCOMPARE(rig.gauge.picHeight(), 240.0f);
    }

    void setupLimits()
    {
        ModernGauge gauge;
        QLabel label;
        gauge.configure(nullptr, &label, QStringLiteral("x"), 5, 5, 0, 0, true);
        QCOMPARE(gauge.degPerUnit(), 0.0f);
        gauge.setValue(9); // nothing to draw on, no size yet: only the label, with the reading
        QCOMPARE(gauge.value(), 5.0f);
        QCOMPARE(label.text(), QStringLiteral("9"));
        gauge.configure(nullptr, &label, QStringLiteral("x"), 0, 8000, 0, 0, true);
        QCOMPARE(gauge.scaleWarn(), 8000);
        QCOMPARE(gauge.degPerUnit(), 180.0f / 8000);
        // A span beyond 32 bits keeps the old degrees per unit.
        gauge.configure(nullptr, &label, QStringLiteral("x"), -2000000000, 2000000000, 1, 0, true);
        QCOMPARE(gauge.degPerUnit(), 180.0f / 8000);

        Rig rig({0, 0});
        rig.setup(0, 100, 0);
        rig.gauge.setValue(50);
        Rig equal;
        equal.setup(7, 7, 0);
        equal.gauge.setValue(7);
        QVERIFY(equal.gauge.alertOn());
    }

    void session()
    {
        DrawingSession::setStartFails(true);
        DrawingSession failing;
        QVERIFY(!failing.start());
        QVERIFY(!failing.isRunning());
        DrawingSession::setStartFails(false);
        QVERIFY(!DrawingSession::anyRunning());
        {
            DrawingSession running;
            QVERIFY(running.start());
            QVERIFY(DrawingSession::anyRunning());
        }
        QVERIFY(!DrawingSession::anyRunning());

        // Without a running session the label still follows, nothing is drawn.
        Rig rig;
        rig.session.shutdown();
        rig.setup(0, 100, 0);
        rig.gauge.setValue(40);
        QCOMPARE(rig.label->text(), QStringLiteral("40"));
        QVERIFY(!rig.pic.findChild<aa::Surface *>());
    }

    // A redraw from the paint handler must not ask for another paint, over and over.
    void paintForwarding()
    {
        Rig rig;
        rig.setup(0, 8000, 6000);
        PaintForwarder forwarder;
        forwarder.gauge = &rig.gauge;
        rig.pic.installEventFilter(&forwarder);
        rig.pic.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pic, testwait::limitMs()));
        rig.gauge.setValue(3000);
        QTest::qWait(300);
        QVERIFY2(forwarder.paints < 5, qPrintable(QString::number(forwarder.paints)));
        QCOMPARE(colourClass(rig.shot().pixelColor(pointAt(rig.pic.size(), ValueRing, 200))),
                 QStringLiteral("white"));
    }

    // A moving arc repaints scattered areas of the face: each shows what a whole repaint shows.
    void scatteredRepaint()
    {
        Rig rig;
        rig.setup(0, 8000, 6000);
        rig.gauge.setValue(3500);
        QRegion region(5, 5, 70, 50);
        region += QRect(120, 30, 100, 140);
        region += QRect(60, 150, 150, 40);
        region += QRect(0, 197, 240, 3);
        QCOMPARE(pixelsOffAfterPartialRepaint(rig.pic, region), 0);
    }

    // At any cell shape the reading's box leaves the arc, the scale's end numbers and its own
    // digits in view: along the whole arc up to the reading the ring is white, the end numbers
    // are drawn clear of the box, and the box holds its whole text inside the face.
    void cellShapes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("scale"); // min, max, decimals
        const QList<int> airFlow{0, 660, 2}, rpm{0, 8000, 0}, timing{-20, 40, 1};
        const std::pair<const char *, QSize> shapes[] = {
            {"wide", {420, 150}},     {"designed", {234, 204}}, {"square", {300, 300}},
            {"tall", {240, 420}},     {"very tall", {150, 520}}, {"small", {90, 80}},
            {"dashboard, square screen", {512, 900}}, {"display 700x1200", {175, 356}},
        };
        for (const auto &[name, size] : shapes) {
            QTest::addRow("%s, air flow", name) << size << airFlow;
            QTest::addRow("%s, rpm", name) << size << rpm;
            QTest::addRow("%s, timing", name) << size << timing;
        }
    }
    void cellShapes()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, scale);
        for (const double part : {0.15, 0.5, 0.9}) {
            Rig rig(size);
            rig.setup(scale[0], scale[1], 0, scale[2], false);
            const float reading = float(scale[0] + (scale[1] - scale[0]) * part);
            rig.gauge.setValue(reading);
            const QImage image = rig.shot();
            const QRect box = rig.label->geometry();
            const QString where = QStringLiteral("%1 at %2: box (%3,%4 %5x%6)")
                                      .arg(QTest::currentDataTag())
                                      .arg(part)
                                      .arg(box.x())
                                      .arg(box.y())
                                      .arg(box.width())
                                      .arg(box.height());
            // The arc, from its start to a little short of the reading (its end is smoothed).
            const double sweep = 180 * part;
            for (double angle = 181; angle < 180 + sweep - 3; angle += 1) {
                const QPoint at = pointAt(size, ValueRing, angle);
                QVERIFY2(!box.contains(at), qPrintable(where + QStringLiteral(" covers the arc at %1").arg(angle)));
                QVERIFY2(colourClass(image.pixelColor(at)) == QStringLiteral("white"),
                         qPrintable(where + QStringLiteral(" no arc at %1").arg(angle)));
            }
            // Past the reading the ring is empty.
            QCOMPARE(colourClass(image.pixelColor(pointAt(size, ValueRing, std::min(180 + sweep + 8, 359.0)))),
                     QStringLiteral("dark"));
            // The end numbers: clear of the box, inside the face, drawn.
            const ModernGauge::ReadingRoom room = rig.gauge.readingRoom(size.width(), size.height());
            for (const QRectF &end : room.ends) {
                QVERIFY2(!end.toAlignedRect().intersects(box), qPrintable(where + " covers a scale end"));
                bool inked = false;
                const QRect area = end.toAlignedRect() & image.rect();
                for (int y = area.top(); y <= area.bottom() && !inked; ++y)
                    for (int x = area.left(); x <= area.right() && !inked; ++x)
                        inked = image.pixelColor(x, y).lightness() > 150; // small text is drawn in greys
                QVERIFY2(inked, qPrintable(where + " an end number is not drawn"));
            }
            // The whole reading, inside the face.
            QVERIFY2(rig.pic.rect().contains(box), qPrintable(where));
            QVERIFY2(box.width() >= rig.label->sizeHint().width(), qPrintable(where));
            QVERIFY(rig.label->font().pixelSize() >= 1);
            if (part == 0.15)
                QVERIFY(PictureFolder().save(image, QStringLiteral("modern_cell_%1")
                                                        .arg(QString(QTest::currentDataTag())
                                                                 .replace(QRegularExpression("[^a-z0-9]+"), "_"))));
        }
    }

    // Pictures for a look by eye; each shows a face: a scale, a needle or arc and a value, not a
    // plain background.
    void pictures()
    {
        const PictureFolder pictures;
        // The colours of `area`, up to a few: a plain area has one, a drawn face many.
        const auto colours = [](const QImage &image, const QRect &area) {
            QSet<QRgb> seen;
            for (int y = area.top(); y <= area.bottom() && seen.size() < 8; ++y)
                for (int x = area.left(); x <= area.right() && seen.size() < 8; ++x)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        struct Case { const char *file; int min, max, warn, dec; float value; QSize size; };
        const Case cases[] = {
            {"rpm", 0, 8000, 6500, 0, 3150, {234, 204}},
            {"alert", 0, 8000, 6500, 0, 7200, {234, 204}},
            {"negative", -10, 15, 10, 2, 4.2f, {300, 240}},
            {"small", 0, 100, 0, 1, 64.7f, {120, 100}},
            {"wide", 0, 255, 200, 0, 255, {400, 200}},
        };
        for (const Case &c : cases) {
            Rig rig(c.size);
            rig.setup(c.min, c.max, c.warn, c.dec);
            rig.gauge.setValue(c.max);
            rig.gauge.setValue(c.value);
            const QImage image = rig.shot();
            QVERIFY2(colours(image, image.rect()) >= 8, c.file);
            QVERIFY(pictures.save(image, QStringLiteral("modern_gauge_%1").arg(c.file)));
            QVERIFY(pictures.save(image.scaled(image.size() * 3), QStringLiteral("modern_gauge_%1_x3").arg(c.file)));
        }

        // Twelve cells of the data display window.
        QWidget window;
        window.resize(936, 612);
        QPalette black = window.palette();
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        window.setAutoFillBackground(true);
        DrawingSession session;
        QVERIFY(session.start());
        std::vector<std::unique_ptr<ModernGauge>> gauges;
        for (int i = 0; i < 12; ++i) {
            auto *pic = new QWidget(&window);
            pic->setGeometry(234 * (i % 4), 204 * (i / 4), 234, 204);
            auto *label = new QLabel(QStringLiteral("0"), pic);
            label->setAlignment(Qt::AlignCenter);
            QPalette white = label->palette();
            white.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(white);
            gauges.push_back(std::make_unique<ModernGauge>());
            gauges.back()->configure(pic, label, QStringLiteral("Cell %1").arg(i), i == 5 ? -40 : 0,
                                     i % 2 ? 255 : 8000, i == 3 ? 200 : 0, std::uint8_t(i % 3), true);
            gauges.back()->drawGauge(0xFF000000);
            gauges.back()->setValue(float(i * 700 % 8000) / (i % 2 ? 31 : 1));
        }
        const QImage grid = window.grab().toImage();
        for (int i = 0; i < 12; ++i)
            QVERIFY2(colours(grid, QRect(234 * (i % 4), 204 * (i / 4), 234, 204)) >= 8, qPrintable(QString::number(i)));
        QVERIFY(pictures.save(grid, "modern_gauge_grid"));
    }
};

QTEST_MAIN(ModernGaugeTest)
#include "tst_modern_gauge.moc"
