#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "display/ui/SpeedometerGauge.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/PartialRepaint.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kBack = 0, kDigits = 0xFFFFFF, kGreen = 0x00FF00, kCyan = 0xFFFF00, kNeedle = 0x0000FF,
                       kRim = 0xFF0000, kOrange = 33023;

void writeColours()
{
    settings::write("Display", "GaugeBack", QString::number(kBack));
    settings::write("Display", "GaugeCircle", QString::number(kRim));
    settings::write("Display", "GaugeTicker", QString::number(kGreen));
    settings::write("Display", "GaugeSubTicker", QString::number(kGreen));
    settings::write("Display", "GaugeWarnTicker", QString::number(kOrange));
}

struct Scale {
    std::int32_t min = 0, max = 8000, warn = 0, majors = 4, minors = 5;
    std::int16_t decimals = 0;
    bool alert = false;
};

} // namespace
Q_DECLARE_METATYPE(Scale)
namespace {

// One gauge as a classic window sets it up: a picture box with the needle and
// three labels inside it, coloured from the Display settings.
struct Gauge {
    PictureBox pic;
    LineShape *needle = pic.addLine();
    AutoSizeLabel *peak = new AutoSizeLabel("0", &pic);
    AutoSizeLabel *value = new AutoSizeLabel("0", &pic);
    AutoSizeLabel *name = new AutoSizeLabel("Engine Speed", &pic);
    SpeedometerGauge gauge;
    std::vector<DrawOp> ops;

    explicit Gauge(int widthPx = 200, int heightPx = 160)
    {
        pic.resize(widthPx, heightPx);
        pic.setBackColor(kBack);
        pic.setForeColor(kDigits);
        peak->setForeColor(kGreen);
        value->setForeColor(kGreen);
        name->setForeColor(kCyan);
        needle->setBorderColor(kNeedle);
        pic.setDrawObserver([this](const DrawOp &op) { ops.push_back(op); });
    }

    void setup(const Scale &s)
    {
        ops.clear();
        gauge.configure(&pic, needle, peak, value, name, s.min, s.max, s.warn, s.majors, s.minors, s.decimals, s.alert);
    }

    std::vector<DrawOp> of(DrawOp::Kind kind, int width = -1) const
    {
        std::vector<DrawOp> found;
        for (const DrawOp &op : ops)
            if (op.kind == kind && (width < 0 || op.width == width))
                found.push_back(op);
        return found;
    }

    // Dial drawings: each starts with the rim's outer ring.
    int clears() const
    {
        int n = 0;
        for (const DrawOp &op : of(DrawOp::Kind::Arc))
            n += op.radius == gauge.radius();
        return n;
    }

    // The point at scale angle theta and distance rho, in twips.
    QPoint at(double theta, double rho) const
    {
        return QPoint(gauge.centreX(), gauge.centreY()) + SpeedometerGauge::pointOffset(theta, rho);
    }
};

// True when the colour shows within one pixel of the twip position.
bool showsNear(const QImage &image, QPointF twipsPos, std::int32_t bgr)
{
    const QColor wanted = colourFromBgr(bgr);
    const int px = qRound(twipsPos.x() / 15), py = qRound(twipsPos.y() / 15);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(px + dx, py + dy);
            if (image.rect().contains(p) && image.pixelColor(p) == wanted)
                return true;
        }
    return false;
}

QImage shown(Gauge &g) { return g.pic.grab().toImage(); }

} // namespace

class SpeedometerGaugeTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        env_ = std::make_unique<TestEnv>();
        writeColours();
    }
    void cleanup() { env_.reset(); }

    void geometry_data()
    {
        QTest::addColumn<int>("widthPx");
        QTest::addColumn<int>("heightPx");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<int>("radius");
        QTest::newRow("wide: radius from the height") << 200 << 160 << 1500 << 1344 << 1320;
        QTest::newRow("narrow: radius from the width") << 134 << 160 << 1005 << 1344 << 955;
        QTest::newRow("tall") << 100 << 300 << 750 << 2520 << 712;
    }
    void geometry()
    {
        QFETCH(int, widthPx);
        QFETCH(int, heightPx);
        Gauge g(widthPx, heightPx);
        g.setup({});
        QTEST(g.gauge.centreX(), "cx");
        QTEST(g.gauge.centreY(), "cy");
        QTEST(g.gauge.radius(), "radius");
        QTEST(g.gauge.needleLength(), "radius");
    }

    void needle_data()
    {
        QTest::addColumn<float>("reading");
        QTest::addColumn<double>("theta");
        QTest::addColumn<QString>("text");
        QTest::newRow("minimum: lower left") << 0.f << 0.0 << "0";
        QTest::newRow("mid-scale: straight up") << 4000.f << 135.0 << "4000";
        QTest::newRow("maximum: lower right") << 8000.f << 270.0 << "8000";
        // Beyond the scale only the needle stops at its end; the text is the reading.
        QTest::newRow("below the scale: needle at the minimum, text the reading") << -500.f << 0.0 << "-500";
        QTest::newRow("above the scale: needle at the maximum, text the reading") << 9999.f << 270.0 << "9999";
        QTest::newRow("quarter") << 2000.f << 67.5 << "2000";
        // No reading: no text and no needle.
        QTest::newRow("not a number shows no reading") << std::numeric_limits<float>::quiet_NaN() << 0.0 << "";
    }
    void needle()
    {
        QFETCH(float, reading);
        QFETCH(double, theta);
        Gauge g;
        g.setup({});
        g.gauge.setValue(reading);
        QTEST(g.value->text(), "text");
        QCOMPARE(g.needle->isVisible(), !std::isnan(reading));
        if (std::isnan(reading))
            return;
        const QPoint tip = g.at(theta, g.gauge.needleLength());
        QCOMPARE(QPointF(g.needle->x1(), g.needle->y1()), QPointF(1500, 1344));
        QCOMPARE(QPointF(g.needle->x2(), g.needle->y2()), QPointF(tip));
        if (theta == 135.0)
            QCOMPARE(tip, QPoint(1500, 1344 - 1320));
        // The needle shows on screen most of the way to its tip, over the dial.
        const QPointF near = QPointF(1500, 1344) + (QPointF(tip) - QPointF(1500, 1344)) * 0.9;
        QVERIFY(showsNear(shown(g), near, kNeedle));
        QCOMPARE(g.needle->borderWidth(), 3); // 0.002 x 1320 rounded
    }

    void scaleNumbers_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("majors");
        QTest::addColumn<int>("minors");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("0 to 8000 by 4") << 0 << 8000 << 4 << 5
                                        << QStringList{" 0", " 2000", " 4000", " 6000", " 8000"};
        // Each number stands at its own tick: never a neighbour's rounded value.
        QTest::newRow("divisions that are no whole numbers") << 0 << 10 << 4 << 2
                                                              << QStringList{" 0", " 2.5", " 5", " 7.5", " 10"};
        QTest::newRow("0 to 6 in five") << 0 << 6 << 5 << 2 << QStringList{" 0", " 1.2", " 2.4", " 3.6", " 4.8", " 6"};
        QTest::newRow("negative numbers have no blank") << -20 << 40 << 3 << 4
                                                        << QStringList{"-20", " 0", " 20", " 40"};
        QTest::newRow("no minor ticks when 1 per major") << 0 << 100 << 2 << 1 << QStringList{" 0", " 50", " 100"};
        QTest::newRow("no major divisions: no ticks, no numbers") << 0 << 100 << 0 << 5 << QStringList{};
        QTest::newRow("no minor divisions: majors only") << 0 << 100 << 2 << 0 << QStringList{" 0", " 50", " 100"};
        QTest::newRow("empty scale: rim only") << 50 << 50 << 4 << 5 << QStringList{};
    }
    void scaleNumbers()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, majors);
        QFETCH(int, minors);
        QFETCH(QStringList, printed);
        Gauge g;
        g.setup({min, max, 0, majors, minors});
        QStringList texts;
        for (const DrawOp &op : g.of(DrawOp::Kind::Text))
            texts << op.text;
        QCOMPARE(texts, printed);
        QCOMPARE(int(g.of(DrawOp::Kind::Line, 2).size()), int(printed.size()));
        const int expectedMinors = printed.isEmpty() || minors < 1 ? 0 : majors * (minors - 1);
        QCOMPARE(int(g.of(DrawOp::Kind::Line, 1).size()), expectedMinors);
        QCOMPARE(int(g.of(DrawOp::Kind::Arc).size()), 6); // 1320 down to 1120 in steps of 40: one band
        // The labels are placed whatever the ticks did.
        QCOMPARE(g.name->top() + g.name->heightTwips(), 1200.0);
        QCOMPARE(g.value->top() + g.value->heightTwips(), 2400.0);
    }

    // Counts from a hand-edited file or a caller without the catalogue's checks: the dial
    // draws every tick one by one, so counts beyond its bounds draw none of their kind
    // (a million minor ticks took seconds per redraw, the largest counts never finished).
    void divisionBounds_data()
    {
        QTest::addColumn<int>("majors");
        QTest::addColumn<int>("minors");
        QTest::addColumn<int>("majorTicks");
        QTest::addColumn<int>("minorTicks");
        QTest::newRow("a million minor") << 8 << 1000000 << 9 << 0;
        QTest::newRow("most negative minor") << 8 << std::numeric_limits<int>::min() << 9 << 0;
        QTest::newRow("largest minor") << 8 << std::numeric_limits<int>::max() << 9 << 0;
        QTest::newRow("largest major") << std::numeric_limits<int>::max() << 5 << 0 << 0;
        QTest::newRow("most negative major") << std::numeric_limits<int>::min() << 5 << 0 << 0;
        QTest::newRow("101 major") << 101 << 5 << 0 << 0;
        QTest::newRow("100 by 100") << 100 << 100 << 101 << 100 * 99;
        QTest::newRow("1 by 1") << 1 << 1 << 2 << 0;
    }
    void divisionBounds()
    {
        QFETCH(int, majors);
        QFETCH(int, minors);
        Gauge g;
        g.setup({0, 8000, 0, majors, minors});
        QTEST(int(g.of(DrawOp::Kind::Line, 2).size()), "majorTicks");
        QTEST(int(g.of(DrawOp::Kind::Line, 1).size()), "minorTicks");
        QCOMPARE(g.value->top() + g.value->heightTwips(), 2400.0);
    }

    // Every number stands inside the ticks and within the picture.
    void numbersInsideTheDial_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("majors");
        QTest::newRow("0 to 8000 by 8") << 0 << 8000 << 8;
        QTest::newRow("-20 to 120 by 7") << -20 << 120 << 7;
        QTest::newRow("0 to 100 by 4") << 0 << 100 << 4;
    }
    void numbersInsideTheDial()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, majors);
        Gauge g;
        g.setup({min, max, 0, majors, 5});
        const auto texts = g.of(DrawOp::Kind::Text);
        QCOMPARE(int(texts.size()), majors + 1);
        for (const DrawOp &t : texts) {
            const double tw = g.pic.textWidth(t.text), th = g.pic.textHeight(t.text);
            const QPointF middle = t.from + QPointF(tw / 2, th / 2);
            const QPointF fromCentre = middle - QPointF(g.gauge.centreX(), g.gauge.centreY());
            QVERIFY2(std::hypot(fromCentre.x(), fromCentre.y()) < 0.82 * g.gauge.needleLength(), qPrintable(t.text));
            QVERIFY(QRectF(0, 0, 3000, 2400).contains(QRectF(t.from, QSizeF(tw, th))));
        }
    }

    void tickColours_data()
    {
        QTest::addColumn<int>("majors");
        QTest::addColumn<int>("warn");
        QTest::addColumn<QList<int>>("warnMajors");   // major ticks in the warning colour
        QTest::addColumn<QList<int>>("warnSpans");    // spans whose minor ticks take it
        QTest::newRow("warning 6500") << 8 << 6500 << QList<int>{7, 8} << QList<int>{7};
        QTest::newRow("warning 0 means the maximum") << 4 << 0 << QList<int>{4} << QList<int>{};
        QTest::newRow("warning on a major tick") << 4 << 4000 << QList<int>{2, 3, 4} << QList<int>{2, 3};
    }
    void tickColours()
    {
        QFETCH(int, majors);
        QFETCH(int, warn);
        QFETCH(QList<int>, warnMajors);
        QFETCH(QList<int>, warnSpans);
        Gauge g;
        g.setup({0, 8000, warn, majors, 5});
        const QImage dial = g.pic.image();
        const double step = 270.0 / majors;
        const double L = g.gauge.needleLength();
        for (int i = 0; i <= majors; ++i) {
            const std::int32_t expected = warnMajors.contains(i) ? kOrange : kGreen;
            // Half-way along the tick, over the rim band.
            QVERIFY2(showsNear(dial, g.at(i * step, 0.91 * L), expected), qPrintable(QString::number(i)));
            if (i == majors)
                break;
            const std::int32_t minor = warnSpans.contains(i) ? kOrange : kGreen;
            for (int j = 1; j < 5; ++j)
                QVERIFY2(showsNear(dial, g.at(i * step + j * step / 5, 0.96 * L), minor),
                         qPrintable(QString("%1.%2").arg(i).arg(j)));
            // Between a major and the first minor tick the rim shows.
            QVERIFY(showsNear(dial, g.at(i * step + step / 10, 0.95 * L), kRim));
        }
        // Nothing below the dial's open bottom.
        QCOMPARE(dial.pixelColor(100, 157), colourFromBgr(kBack));
    }

    void dialColoursReadAtRedraw()
    {
        Gauge g;
        g.setup({});
        settings::write("Display", "GaugeCircle", QString::number(0x00FFFF));
        g.gauge.setValue(5000); // no redraw: the old rim stays
        QVERIFY(showsNear(g.pic.image(), g.at(100, 1290), kRim));
        g.setup({});
        QVERIFY(showsNear(g.pic.image(), g.at(100, 1290), 0x00FFFF));
        // A broken colour falls back to the default instead of stopping the dial.
        settings::write("Display", "GaugeCircle", "blue");
        g.setup({});
        QVERIFY(showsNear(g.pic.image(), g.at(100, 1290), kRim));
        QCOMPARE(int(g.of(DrawOp::Kind::Text).size()), 5);
    }

    void alert_data()
    {
        QTest::addColumn<bool>("visual");
        QTest::addColumn<int>("warn");
        QTest::addColumn<QList<float>>("readings");
        QTest::addColumn<int>("redraws");
        QTest::addColumn<bool>("alertAtEnd");
        QTest::newRow("crossing up redraws once") << true << 6000 << QList<float>{1000, 6000, 7000, 7500} << 1 << true;
        QTest::newRow("and down once more") << true << 6000 << QList<float>{6500, 7000, 100, 200} << 2 << false;
        QTest::newRow("visual alert off never redraws") << false << 6000 << QList<float>{7000, 100, 8000} << 0
                                                        << false;
        QTest::newRow("warning 0: only at the maximum") << true << 0 << QList<float>{7999} << 0 << false;
        QTest::newRow("warning 0: above the maximum too") << true << 0 << QList<float>{9000} << 1 << true;
    }
    void alert()
    {
        QFETCH(bool, visual);
        QFETCH(int, warn);
        QFETCH(QList<float>, readings);
        Gauge g;
        Scale s;
        s.warn = warn;
        s.alert = visual;
        g.setup(s);
        g.ops.clear();
        for (float r : readings)
            g.gauge.setValue(r);
        QTEST(g.clears(), "redraws");
        QFETCH(bool, alertAtEnd);
        QCOMPARE(g.gauge.alertShowing(), alertAtEnd);
        const std::int32_t back = alertAtEnd ? bgrFromRgb(SpeedometerGauge::kAlertBackground) : kBack;
        QCOMPARE(g.pic.backColor(), back);
        QCOMPARE(shown(g).pixelColor(2, 2), colourFromBgr(back));
        QCOMPARE(shown(g).pixelColor(2, 2), alertAtEnd ? QColor(255, 128, 128) : QColor(0, 0, 0));
    }

    // Readings beyond either end of scales the windows use: the needle stops at the end, the
    // text is the reading in the gauge's decimals, and the alert follows the reading.
    void valueBeyondTheScale_data()
    {
        QTest::addColumn<Scale>("scale");
        QTest::addColumn<float>("reading");
        QTest::addColumn<double>("theta");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alertOn");
        const Scale steering{0, 360, 0, 4, 5, 1, false};
        const Scale coolant{0, 120, 100, 4, 5, 0, true};
        const Scale battery{10, 16, 15, 3, 2, 2, true};
        QTest::newRow("steering 451.5 on 0-360") << steering << 451.5f << 270.0 << "451.5" << false;
        QTest::newRow("steering -30 on 0-360") << steering << -30.f << 0.0 << "-30.0" << false;
        QTest::newRow("coolant -12.5 on 0-120") << coolant << -12.5f << 0.0 << "-12.5" << false;
        QTest::newRow("coolant 130 on 0-120: alert") << coolant << 130.f << 270.0 << "130" << true;
        QTest::newRow("battery 9.25 on 10-16") << battery << 9.25f << 0.0 << "9.25" << false;
        QTest::newRow("battery 17.5 on 10-16: alert") << battery << 17.5f << 270.0 << "17.50" << true;
        // A warning value below the scale: a reading below it ends the alert, whatever the needle.
        QTest::newRow("below a warning below the scale") << Scale{0, 100, -10, 4, 5, 0, true} << -50.f << 0.0 << "-50"
                                                         << false;
    }
    void valueBeyondTheScale()
    {
        QFETCH(Scale, scale);
        QFETCH(float, reading);
        QFETCH(double, theta);
        Gauge g;
        g.setup(scale);
        g.gauge.setValue(reading);
        QTEST(g.value->text(), "text");
        QCOMPARE(QPointF(g.needle->x2(), g.needle->y2()), QPointF(g.at(theta, g.gauge.needleLength())));
        QCOMPARE(g.gauge.value(), float(theta == 0 ? scale.min : scale.max));
        QTEST(g.gauge.alertShowing(), "alertOn");
        // The text stays centred under the dial whatever its length.
        QVERIFY(std::abs(g.value->left() + g.value->widthTwips() / 2 - g.pic.scaleWidth() / 2.0) <= 1);
        shown(g).save(PictureFolder::ofProgram() + QStringLiteral("classic-beyond-%1.png")
                          .arg(QString(QTest::currentDataTag()).replace(' ', '_')));
    }

    void alertAtSetup()
    {
        // A warning value at or below 0 with the visual alert on: configure shows no reading, so no
        // alert; the first reading at or above the warning starts it.
        Gauge g;
        g.setup({-100, 100, -50, 4, 5, 0, true});
        QVERIFY(!g.gauge.alertShowing());
        QCOMPARE(g.value->text(), QString());
        QVERIFY(!g.needle->isVisible());
        QCOMPARE(g.clears(), 1);
        g.gauge.setValue(0);
        QVERIFY(g.gauge.alertShowing());
        QCOMPARE(g.clears(), 2);
    }

    void valueText_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<float>("reading");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 decimals") << 2 << 12.3456f << "12.35";
        QTest::newRow("1 decimal") << 1 << 12.3456f << "12.3";
        QTest::newRow("0: general form") << 0 << 12.3456f << "12.3456";
        QTest::newRow("3: general form") << 3 << 12.3456f << "12.3456";
        QTest::newRow("whole number") << 0 << 3000.f << "3000";
        QTest::newRow("2 decimals of a whole number") << 2 << 14.f << "14.00";
        QTest::newRow("no minus zero") << 1 << -0.01f << "0.0";
        // Whole numbers that single precision holds are written out; beyond, a true rounding.
        QTest::newRow("large whole number") << 0 << 12345678.f << "12345678";
        // Beyond, a true rounding in the same plain form: a column never changes notation.
        QTest::newRow("beyond single precision") << 0 << 123456789.f << "123456800";
        QTest::newRow("2 decimals beyond single precision") << 2 << 1234567.89f << "1234568";
    }
    void valueText()
    {
        QFETCH(int, decimals);
        QFETCH(float, reading);
        Gauge g;
        Scale s{-100, 8000, 0, 4, 5, std::int16_t(decimals)};
        g.setup(s);
        g.gauge.setValue(reading);
        QTEST(g.value->text(), "text");
        // Whatever its length, the text stays centred across the picture.
        QVERIFY(std::abs(g.value->left() + g.value->widthTwips() / 2.0 - 1500) <= 15);
    }

    void storedColours_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QColor>("colour");
        const QPalette palette;
        QTest::newRow("red in the low byte") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("orange") << 33023 << QColor(255, 128, 0);
        QTest::newRow("alert back") << 8421631 << QColor(255, 128, 128);
        QTest::newRow("button face") << -2147483633 << palette.color(QPalette::Button);
        QTest::newRow("button text") << -2147483630 << palette.color(QPalette::ButtonText);
    }
    void storedColours()
    {
        QFETCH(int, stored);
        QTEST(colourFromBgr(stored, QPalette()), "colour");
    }

    void peak_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<QList<float>>("readings");
        QTest::addColumn<QStringList>("peaks");
        // In the value's own format (two decimals here): a value "-0.20" has the peak "-0.20".
        QTest::newRow("only rises") << 0 << QList<float>{10, 30, 20} << QStringList{"10.00", "30.00", "30.00"};
        // The highest reading, not the scale's end.
        QTest::newRow("below 0") << -20 << QList<float>{-5, -15, -1} << QStringList{"-5.00", "-5.00", "-1.00"};
        QTest::newRow("all negative, below the scale") << -20 << QList<float>{-55, -60} << QStringList{"-55.00", "-55.00"};
        QTest::newRow("above the scale") << 0 << QList<float>{451.5f, 20} << QStringList{"451.50", "451.50"};
        QTest::newRow("fraction") << 0 << QList<float>{20.4f, 22.05f} << QStringList{"20.40", "22.05"};
        QTest::newRow("negative fraction") << -1 << QList<float>{-0.2f} << QStringList{"-0.20"};
        QTest::newRow("no reading keeps the peak")
            << 0 << QList<float>{12, std::numeric_limits<float>::quiet_NaN()} << QStringList{"12.00", "12.00"};
        QTest::newRow("no reading first: no peak")
            << 0 << QList<float>{std::numeric_limits<float>::quiet_NaN(), 7} << QStringList{"", "7.00"};
    }
    void peak()
    {
        QFETCH(int, min);
        QFETCH(QList<float>, readings);
        QFETCH(QStringList, peaks);
        Gauge g;
        g.setup({min, 40, 0, 3, 2, 2});
        QCOMPARE(g.peak->text(), QString());
        for (int k = 0; k < readings.size(); ++k) {
            g.gauge.setValue(readings[k]);
            QCOMPARE(g.peak->text(), peaks[k]);
            QCOMPARE(g.value->text().isEmpty(), std::isnan(readings[k]));
            if (!std::isnan(readings[k]))
                QCOMPARE(g.value->text(), QString::number(double(readings[k]), 'f', 2));
        }
        // A new layout sets the gauge up again: the peak stays.
        const QString held = g.peak->text();
        g.setup({min, 40, 0, 3, 2, 2});
        QCOMPARE(g.peak->text(), held);
        // The user's reset: no number until the next reading, which is the peak again, below 0 too.
        g.gauge.resetPeak();
        QCOMPARE(g.peak->text(), QString());
        g.gauge.setValue(-3);
        QCOMPARE(g.peak->text(), QString("-3.00"));
        g.gauge.setValue(3);
        QCOMPARE(g.peak->text(), QString("3.00"));
        // A window that writes the label itself also starts the peak again.
        g.peak->setText("0");
        g.gauge.setValue(-4);
        QCOMPARE(g.peak->text(), QString("-4.00"));
    }

    void minimumAboveZero()
    {
        Gauge g;
        g.setup({100, 200, 0, 4, 5});
        // Before a reading: no needle, no number, no peak (never a 0 below the scale).
        QVERIFY(!g.needle->isVisible());
        QCOMPARE(g.value->text(), QString());
        QCOMPARE(g.peak->text(), QString());
        g.gauge.setValue(50);
        QCOMPARE(QPointF(g.needle->x2(), g.needle->y2()), QPointF(g.at(0, g.gauge.needleLength())));
        g.gauge.resetPeak();
        g.gauge.setValue(150);
        QCOMPARE(g.peak->text(), QString("150"));
    }

    // Sizes and scales that would break the sums or divisions keep the gauge usable.
    void awkwardInput_data()
    {
        QTest::addColumn<int>("widthPx");
        QTest::addColumn<int>("heightPx");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<float>("reading");
        QTest::addColumn<float>("shows");
        QTest::newRow("empty scale") << 200 << 160 << 50 << 50 << 80.f << 50.f;
        QTest::newRow("whole 32-bit range") << 200 << 160 << std::numeric_limits<int>::min()
                                            << std::numeric_limits<int>::max() << 0.f << 0.f;
        QTest::newRow("large picture") << 1000 << 800 << 0 << 100 << 50.f << 50.f;
        QTest::newRow("tiny picture") << 3 << 3 << 0 << 100 << 50.f << 50.f;
        QTest::newRow("reversed scale") << 200 << 160 << 100 << 0 << 50.f << 0.f;
    }
    void awkwardInput()
    {
        QFETCH(int, widthPx);
        QFETCH(int, heightPx);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(float, reading);
        Gauge g(widthPx, heightPx);
        g.setup({min, max, 0, 4, 5});
        g.gauge.setValue(reading);
        QTEST(g.gauge.value(), "shows");
        QVERIFY(g.needle->borderWidth() >= 1);
        if (widthPx == 1000) // mid-scale points straight up
            QCOMPARE(QPointF(g.needle->x2(), g.needle->y2()),
                     QPointF(g.gauge.centreX(), g.gauge.centreY() - g.gauge.needleLength()));
    }

    // Offsets are whole 32-bit numbers: a radius beyond 16 bits still gives its point.
    void pointOffsets_data()
    {
        QTest::addColumn<double>("theta");
        QTest::addColumn<double>("rho");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("minimum end") << 0.0 << 1000.0 << QPoint(-707, 707);
        QTest::newRow("top") << 135.0 << 1320.0 << QPoint(0, -1320);
        QTest::newRow("maximum end") << 270.0 << 1000.0 << QPoint(707, 707);
        QTest::newRow("left") << 45.0 << 500.0 << QPoint(-500, 0);
        QTest::newRow("beyond 16 bits") << 135.0 << 40000.0 << QPoint(0, -40000);
    }
    void pointOffsets()
    {
        QFETCH(double, theta);
        QFETCH(double, rho);
        QTEST(SpeedometerGauge::pointOffset(theta, rho), "offset");
    }

    void valueBeforeSetupAndLostControls()
    {
        SpeedometerGauge lone;
        lone.setValue(12);
        QCOMPARE(lone.value(), 0.f); // an unset scale is 0 to 0
        auto g = std::make_unique<Gauge>();
        g->setup({});
        delete g->name;
        g->gauge.setValue(10);
        QCOMPARE(g->value->text(), QString("10"));
    }

    // A reading must stay far cheaper than a block time (about 60 ms for 12 gauges): it
    // moves the needle and sets two texts, never redraws a dial. The times are printed as
    // figures; what is checked is the work done, so a busy machine cannot fail it.
    void readingCost()
    {
        QWidget window; // outlives the gauges, whose picture boxes it holds
        std::vector<std::unique_ptr<Gauge>> gauges;
        for (int i = 0; i < 12; ++i) {
            gauges.push_back(std::make_unique<Gauge>(230, 200));
            gauges.back()->pic.setParent(&window);
            gauges.back()->pic.move(230 * (i % 4), 200 * (i / 4));
        }
        int dialDrawings = 0;
        for (auto &g : gauges)
            g->pic.setDrawObserver([&](const DrawOp &) { ++dialDrawings; });
        QElapsedTimer timer;
        timer.start();
        for (auto &g : gauges)
            g->setup({0, 8000, 6500, 8, 5, 0, true});
        const double setupMs = timer.nsecsElapsed() / 1e6 / 12;
        QVERIFY(dialDrawings > 0);
        dialDrawings = 0;
        window.show();
        QCoreApplication::processEvents();
        const int frames = 500;
        timer.restart();
        for (int f = 0; f < frames; ++f)
            for (auto &g : gauges)
                g->gauge.setValue(float((f * 37) % 6000));
        const double valueMs = timer.nsecsElapsed() / 1e6 / (frames * 12);
        timer.restart();
        window.repaint();
        const double paintMs = timer.nsecsElapsed() / 1e6;
        qInfo("full redraw %.3f ms per gauge, reading %.4f ms per gauge, window repaint %.2f ms", setupMs, valueMs,
              paintMs);
        QCOMPARE(dialDrawings, 0);
        if (qEnvironmentVariableIsSet("TORVANE_GAUGE_PNG"))
            window.grab().save(qEnvironmentVariable("TORVANE_GAUGE_PNG"));
    }

    // A moving needle repaints scattered areas (where it was, where it is, the labels):
    // each shows what a whole repaint shows, the needle and the labels over the dial included.
    void scatteredRepaint()
    {
        Gauge g(230, 200);
        g.setup({0, 8000, 6500, 8, 5, 0, true});
        g.gauge.setValue(3000);
        QRegion region(10, 10, 60, 40);
        region += QRect(100, 60, 90, 120);
        region += QRect(40, 150, 150, 30);
        region += QRect(0, 0, 230, 3);
        QCOMPARE(pixelsOffAfterPartialRepaint(g.pic, region), 0);
    }

    // A needle moved over and over, repainted each time only along where it was and where
    // it is, leaves no trace: the window shows what a whole repaint shows.
    void needleLeavesNoTrace()
    {
        Gauge g(230, 200);
        g.setup({0, 8000, 6500, 8, 5, 0, true});
        g.pic.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.pic, testwait::limitMs()));
        for (int v = 0; v <= 8000; v += 333) {
            g.gauge.setValue(float(v));
            QCoreApplication::processEvents();
        }
        const QImage onScreen = g.pic.screen()->grabWindow(g.pic.winId()).toImage();
        QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32), shown(g).convertToFormat(QImage::Format_RGB32));
    }

    // Pictures to look at: TORVANE_GAUGE_PNG_DIR=/tmp/x saves a few gauges, enlarged.
    void samplePictures()
    {
        const QString dir = qEnvironmentVariable("TORVANE_GAUGE_PNG_DIR");
        if (dir.isEmpty())
            QSKIP("no picture folder given");
        struct Sample {
            const char *name;
            int w, h;
            Scale scale;
            float reading;
        };
        const Sample samples[] = {
            {"rpm", 200, 160, {0, 8000, 6500, 8, 5, 0, true}, 3000},
            {"rpm-alert", 200, 160, {0, 8000, 6500, 8, 5, 0, true}, 8000},
            {"temp", 200, 160, {-20, 120, 100, 7, 2, 1, false}, 88.46f},
            {"small", 120, 96, {0, 100, 0, 4, 5, 2, false}, 33.333f},
            {"narrow", 134, 160, {0, 10, 0, 4, 2, 2, false}, 10},
            {"big", 400, 320, {0, 260, 0, 13, 2, 0, false}, 130},
        };
        for (const Sample &s : samples) {
            Gauge g(s.w, s.h);
            g.setup(s.scale);
            g.gauge.setValue(s.reading);
            g.gauge.setValue(s.reading * 0.9f);
            const QImage image = shown(g);
            image.scaled(image.size() * 3).save(dir + "/" + s.name + ".png");
        }
    }

private:
    std::unique_ptr<TestEnv> env_;
};

QTEST_MAIN(SpeedometerGaugeTest)
#include "tst_speedometer_gauge.moc"
