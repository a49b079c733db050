/*
 * Tests the HICAS display, steering wheel picture and logging window at three levels: the wheel
 * alone on a bare picture box, single windows whose values are set by hand, and whole sessions
 * against a simulated unit. The shared arrays hicasValues and hicasFlags link the levels: window
 * tests fill them and then call setDataDisplay or saveLogData, while in the sessions the values
 * arrive by the stream. Settings, catalogue entries and the current folder are prepared before a
 * window is built, since the windows pick them up from there. Sessions connect, wait for idle,
 * open a window, wait for its data and close it, which must bring the link back to idle.
 */
#include "app/StartupSettings.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/DrawingSession.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "logs/SaveFileAsker.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/UnitWindowsByName.h"
#include "support/WindowsByName.h"
#include "units/HicasAirBagChains.h"
#include "units/HicasLogFile.h"
#include "units/UnitFrames.h"
#include "units/UnitFunctions.h"
#include "units/ui/SteeringWheel.h"
#include "units/ui/HicasActiveTestWindow.h"
#include "units/ui/HicasClassicDisplay.h"
#include "units/ui/HicasModernDisplay.h"
#include "units/ui/HicasLoggingWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

using Flags = std::array<bool, 6>;
using Values = std::array<float, 4>;

// A picture box of the given twips with the wheel's six controls, as a window gives them.
struct WheelRig {
    // Parent of the picture box, so it owns pic and must outlive the shapes placed on it. Sizes
    // are given in twips at 15 to the pixel: 3000 by 2400 twips gives a picture of 200 by 160
    // pixels, and the host is 20 pixels larger each way.
    QWidget host;
    PictureBox *pic;
    LineShape *left, *bottom, *right, *direction;
    CircleShape *in, *out;
    SteeringWheel wheel;
    // Drawing operations in the order they reached the picture. Tests clear it between steps, so
    // that counts and indexes refer to the last step alone.
    std::vector<DrawOp> ops;
    WheelRig(int widthTwips, int heightTwips)
    {
        host.resize(widthTwips / 15 + 20, heightTwips / 15 + 20);
        pic = new PictureBox(&host);
        pic->setGeometry(0, 0, widthTwips / 15, heightTwips / 15);
        pic->setBackColor(0);
        left = pic->addLine();
        bottom = pic->addLine();
        right = pic->addLine();
        direction = pic->addLine();
        for (LineShape *l : {left, bottom, right})
            l->setBorderColor(0xFFFFFF);
        direction->setBorderColor(0x00FF00);
        out = new CircleShape(pic);
        in = new CircleShape(pic);
        out->setBorderColor(0xFFFFFF);
        in->setBorderColor(0xFFFFFF);
        in->setFill(true, 0xFFFFFF);
        // Installed before setup() runs, so the clearing and drawing done by the first layout are
        // recorded too. The lambda holds this, which ties the rig to the place where it was built.
        pic->setDrawObserver([this](const DrawOp &op) { ops.push_back(op); });
    }
    // Kept apart from the constructor so that a test can decide when the wheel is laid out.
    void setup() { wheel.configure(pic, left, bottom, right, direction, in, out); }
};

// The free end of a spoke, rounded to whole twips so that it can be compared with a QPoint. At 30
// degrees the bottom spoke ends at y = 1440 + 816 * cos 30 = 2146.7, which becomes 2147.
QPoint end(const LineShape *l) { return QPoint(int(std::lrint(l->x2())), int(std::lrint(l->y2()))); }

// The directions (degrees, counter-clockwise from 3 o'clock) in which bright spokes
// cross a circle of `radius` pixels round the hub centre in the rendered picture.
QList<double> spokeDirections(const QImage &image, QPointF centre, double radius)
{
    // Samples the circle once per degree and gathers neighbouring bright degrees into a run; the
    // middle of a run is the direction of the spoke. Bright degrees 43 to 47 give 45. The whole
    // circle has to lie inside the image, because the pixels are read without a bounds check.
    QList<double> found;
    QList<int> run;
    // Ends the current run, if there is one. Dark degrees call this again and again, so an empty
    // run must add nothing.
    auto flush = [&] {
        if (!run.isEmpty())
            found << (run.first() + run.last()) / 2.0;
        run.clear();
    };
    for (int deg = 0; deg < 360; ++deg) {
        const double a = deg * std::numbers::pi / 180;
        // Image rows grow downwards, hence the minus before the sine: it makes the angles run
        // counter-clockwise.
        const QPoint p(int(std::lrint(centre.x() + radius * std::cos(a))),
                       int(std::lrint(centre.y() - radius * std::sin(a))));
        // The brightest channel decides, so a coloured line counts as well as a white one, and the
        // threshold of 100 still accepts edge pixels softened by anti-aliasing.
        const QColor c(image.pixel(p));
        if (std::max({c.red(), c.green(), c.blue()}) > 100)
            run << deg;
        else
            flush();
    }
    // A run that reaches 359 degrees has no dark degree after it to end it.
    flush();
    // A run across 0 degrees is one spoke.
    if (found.size() > 3 && found.first() < 5 && found.last() > 355) {
        // A spoke at 3 o'clock is split into a run at the start and one at the end, which makes
        // four entries out of three spokes. Middles 1 and 358 become (1 + 358 - 360) / 2 = -0.5.
        // The result may thus be slightly negative, which near() copes with.
        found.first() = (found.first() + found.last() - 360) / 2;
        found.removeLast();
    }
    return found;
}

// Compares directions on the circle, not on the number line: 359.5 and 0 differ by 359.5, and the
// smaller of that and 360 - 359.5 = 0.5 is what counts.
bool near(double a, double b, double tolerance)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d) <= tolerance;
}

// Stands in for the save dialog: it answers at once with a prepared path and keeps each question,
// so that a test can check the suffix and filter the window asked for. An empty answer plays the
// part of a cancelled dialog.
class AnswerAsker : public logs::SaveFileAsker {
public:
    QString ask(const logs::SaveFileQuestion &q) override
    {
        asked << q;
        return answer;
    }
    QString answer;
    QList<logs::SaveFileQuestion> asked;
};

// A log device that takes `room` bytes and then fails, as a full disk does.
class FullDisk : public QBuffer {
public:
    // The room is counted in bytes over the life of the device; nothing gives any back.
    explicit FullDisk(qint64 room) : room_(room) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // A write that does not fit is refused as a whole, so no half record gets into the buffer.
        // The room stays as it was, and a shorter write could still succeed afterwards.
        if (len > room_) {
            setErrorString("No space left on device");
            return -1;
        }
        room_ -= len;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 room_;
};

// The lines of a log without their CRLF. A file that cannot be opened and an empty file both give
// an empty list, so a size check also proves that the file exists.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out = QString::fromLatin1(f.readAll()).split("\r\n");
    // The last line ends in CRLF too, which leaves an empty piece after the split. Without it the
    // size is one header plus the number of records.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}


// The program's link and HICAS windows against the simulated units.
struct Rig : LinkRig {
    // Built before the constructor body runs, with two callbacks into the rig: one finds or shows
    // windows by name, the other starts a new HICAS connection. The latter lets the link become
    // idle again after a window has closed.
    UnitFunctions units{link, link, view, unitWindowsByName([this](const QString &n, bool show) { return host.lookup(n, show); }), [this] { connect.connectHicas(); }, {}};
    Rig()
    {
        using C = HicasAirBagChains;
        // The factories hand out windows bound to this rig's units, so they must not be used once
        // the rig is gone. A later rig registers its own under the same names.
        feature::registerWindow(C::kHicasClassicDisplayWindow,
                                [this](QWidget *o) { return new HicasClassicDisplay(o, &units); });
        feature::registerWindow(C::kHicasModernDisplayWindow,
                                [this](QWidget *o) { return HicasModernDisplay::make(o, &units); });
        feature::registerWindow(C::kHicasLoggingWindow, [this](QWidget *o) { return new HicasLoggingWindow(o, &units); });
        feature::registerWindow(C::kHicasActiveTestWindow, [this](QWidget *o) { return new HicasActiveTestWindow(o, &units); });
    }
    ~Rig()
    {
        // Runs while units and the base's link are still alive, which the windows may need as they
        // go. The logging window comes before the displays because it can be the child of one.
        // Each name is looked up just before its delete, and a window that is not open gives null,
        // which delete accepts.
        for (const QString &name : {HicasAirBagChains::kHicasLoggingWindow, HicasAirBagChains::kHicasActiveTestWindow,
                                    HicasAirBagChains::kHicasClassicDisplayWindow, HicasAirBagChains::kHicasModernDisplayWindow})
            delete feature::find(name);
    }
    template <class W>
    W *window(const QString &name) const
    {
        // Null both when no window of that name is open and when it is of another class, so
        // callers check the result before using it.
        return qobject_cast<W *>(feature::find(name));
    }
    // Needs both signs: the link has reached its idle state, and the HICAS button has been given
    // back to the user. Either alone could be seen while a reconnect is still under way.
    bool idle() const { return view.controlEnabled(UnitControl::HicasFunctions) && link.state() == ConnectStates::kHicasIdle; }
};

// Saves a picture of the window for a person to look at, when TORVANE_SHOTS names a folder. No
// check depends on it, and a picture that cannot be saved does not fail the test.
void grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("TORVANE_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// Waits until `count` more blocks of the stream have reached the program.
bool blocksPass(const EcuLink &link, int count)
{
    // Each round takes a new starting value and waits up to five seconds for it to change. Several
    // blocks arriving between two looks count as one change, so at least count blocks have passed
    // when this returns true.
    for (int k = 0; k < count; ++k) {
        const int before = link.progress();
        if (!waitFor([&] { return link.progress() != before; }, 5000))
            return false;
    }
    return true;
}

// Where the wheel's hub centre lies in the picture, in pixels.
QPointF hubCentre(const HicasDisplayWindow &w)
{
    // The three spokes start at the hub, so the first point of the left one gives the centre.
    // Dividing by 15 turns twips into pixels.
    const LineShape *l = w.linLeft();
    return QPointF(l->x1() / 15.0, l->y1() / 15.0);
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data first
// fills the table for the slot it is named after. Each test creates its own TestEnv before it
// touches settings, messages or windows.
class HicasDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void wheelLayout()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        WheelRig r(3000, 2400);
        r.setup();
        // The size is the smaller side, here the height, and the other measures follow from it.
        // The hub lies at half the width and 60 % of the height: 1500 and 1440.
        QCOMPARE(r.wheel.size(), 2400);
        QCOMPARE(r.wheel.arrowDrawWidth(), 2);
        QCOMPARE(r.wheel.arrowColor(), 65280);
        // The rim's radius is 35 % of the size: 840. Its box therefore starts at 1500 - 840 = 660
        // and 1440 - 840 = 600 and is 1680 wide.
        QCOMPARE(QRectF(r.out->left(), r.out->top(), r.out->widthTwips(), r.out->heightTwips()),
                 QRectF(660, 600, 1680, 1680));
        // The hub's radius is 8 % of the size: 192, so its box starts at 1308 and 1248.
        QCOMPARE(QRectF(r.in->left(), r.in->top(), r.in->widthTwips(), r.in->heightTwips()),
                 QRectF(1308, 1248, 384, 384));
        QCOMPARE(r.out->borderWidth(), 10);
        QCOMPARE(r.in->borderWidth(), 10);
        // The direction line covers the middle third of the 3000 twips of width, at 15 % of the
        // height.
        QCOMPARE(QLineF(r.direction->x1(), r.direction->y1(), r.direction->x2(), r.direction->y2()),
                 QLineF(1000, 360, 2000, 360));
        QCOMPARE(r.direction->borderWidth(), 5);
        for (LineShape *l : {r.left, r.bottom, r.right}) {
            QCOMPARE(QPointF(l->x1(), l->y1()), QPointF(1500, 1440));
            QCOMPARE(l->borderWidth(), 10);
        }
        // A tall picture: sizes from the width, the hub at half the width and 60 % of the height.
        WheelRig tall(2400, 3000);
        tall.setup();
        QCOMPARE(tall.wheel.size(), 2400);
        QCOMPARE(QPointF(tall.left->x1(), tall.left->y1()), QPointF(1200, 1800));
        // The radius comes from the width of 2400, again 840; taken from the height it would be
        // 1050.
        QCOMPARE(tall.out->left(), 1200 - 840.0);
        // A small picture still draws its arrowhead with one pixel.
        WheelRig small(900, 600);
        small.setup();
        QCOMPARE(small.wheel.arrowDrawWidth(), 1);
        // A damaged colour setting: the wheel is drawn all the same, arrowhead green.
        settings::write("Display", "GaugeValue", "green");
        WheelRig damaged(3000, 2400);
        damaged.setup();
        QCOMPARE(damaged.wheel.arrowColor(), 65280);
        // The spoke ends where it does with sound settings, 1500 - 816 = 684, which shows that the
        // layout ran to its end despite the bad value.
        QCOMPARE(end(damaged.left), QPoint(684, 1440));
    }

    void wheelSpokes_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QPoint>("bottom");
        QTest::addColumn<QPoint>("leftEnd");
        QTest::addColumn<QPoint>("rightEnd");
        // Spokes are 816 twips long, 34 % of the size of 2400, and start at the hub at 1500, 1440.
        // Straight ahead they point left, down and right.
        QTest::newRow("straight") << 0.0f << false << QPoint(1500, 2256) << QPoint(684, 1440) << QPoint(2316, 1440);
        // A left turn is counter-clockwise, so the bottom spoke swings to the right: x = 1500 +
        // 816 * sin 30 = 1908 and y = 1440 + 816 * cos 30 = 2147. The next row mirrors it to x =
        // 1500 - 408 = 1092.
        QTest::newRow("30 left") << 30.0f << true << QPoint(1908, 2147) << QPoint(793, 1848) << QPoint(2207, 1032);
        QTest::newRow("30 right") << 30.0f << false << QPoint(1092, 2147) << QPoint(793, 1032) << QPoint(2207, 1848);
        // At zero degrees the side must make no difference to the spokes.
        QTest::newRow("straight, left") << 0.0f << true << QPoint(1500, 2256) << QPoint(684, 1440)
                                        << QPoint(2316, 1440);
    }
    void wheelSpokes()
    {
        QFETCH(float, angle);
        QFETCH(bool, left);
        TestEnv env;
        startup::writeDefaults("/opt");
        WheelRig r(3000, 2400);
        r.setup();
        // Both setters have to move the spokes. The wheel starts out turned to the right, so for a
        // right turn the angle alone must place them, and for a left turn the change of direction
        // must mirror what the angle has just drawn.
        r.wheel.setValueAngle(angle);
        r.wheel.setValueDirection(left);
        QTEST(end(r.bottom), "bottom");
        QTEST(end(r.left), "leftEnd");
        QTEST(end(r.right), "rightEnd");
    }

    // The arrowhead: drawn only on a change, eight nested outlines at the side turned to.
    void wheelArrow()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        WheelRig r(3000, 2400);
        r.setup();
        // The layout clears the picture, then the arrowhead clears it again before drawing.
        QCOMPARE(r.ops[0].kind, DrawOp::Kind::Clear);
        QCOMPARE(r.ops[1].kind, DrawOp::Kind::Clear);
        // Two clearings and then eight outlines of four lines each: 34 operations.
        QCOMPARE(int(r.ops.size()), 2 + 8 * 4);
        QCOMPARE(r.ops[2].from, QPointF(2000, 360));
        // The tip lies 21 times the direction line's width of 5 beyond its right end: 2000 + 105 =
        // 2105.
        QCOMPARE(r.ops[3].to, QPointF(2000 + 21 * 5, 360)); // tip to the right
        QCOMPARE(r.ops[2].width, 2);
        QCOMPARE(r.ops[2].colour, 65280);
        // The counts below start from an empty list.
        r.ops.clear();
        // What the wheel already shows draws nothing.
        r.wheel.setValueAngle(0);
        r.wheel.setValueDirection(false);
        QVERIFY(r.ops.empty());
        r.wheel.setValueDirection(true);
        // One clearing this time, since no layout takes place: 1 + 32 = 33 operations. That
        // clearing is also what removes the arrowhead from the other side.
        QCOMPARE(int(r.ops.size()), 1 + 8 * 4);
        QCOMPARE(r.ops[1].from, QPointF(1000, 360));
        QCOMPARE(r.ops[2].to, QPointF(1000 - 105, 360)); // tip to the left
        QCOMPARE(r.ops.back().to, QPointF(1000, 360));   // the last pass is a point
        r.ops.clear();
        // The second call repeats the value, the first one changes it; neither may draw. The
        // spokes are shapes of their own, so moving them does not pass through the draw observer.
        r.wheel.setValueAngle(12.5f);
        r.wheel.setValueAngle(12.5f);
        QVERIFY(r.ops.empty()); // turning moves the spokes, not the picture
        QCOMPARE(r.wheel.angle(), 12.5f);
        // Before any configure the values are kept and nothing is drawn.
        SteeringWheel bare;
        bare.setValueAngle(40);
        bare.setValueDirection(true);
        QCOMPARE(bare.angle(), 40.0f);
    }

    // The turn as the user sees it: spoke directions read back from the rendered picture.
    void wheelImage_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QList<double>>("spokes");
        // Order within a row: right, left and bottom spoke. A left turn adds the angle and a right
        // turn subtracts it, modulo 360: at 150 left the bottom spoke goes from 270 to 420, which
        // is 60.
        QTest::newRow("straight") << 0.0f << false << QList<double>{0, 180, 270};
        QTest::newRow("45 left") << 45.0f << true << QList<double>{45, 225, 315};
        QTest::newRow("45 right") << 45.0f << false << QList<double>{315, 135, 225};
        QTest::newRow("150 left") << 150.0f << true << QList<double>{150, 330, 60};
        QTest::newRow("90 right") << 90.0f << false << QList<double>{270, 90, 180};
    }
    void wheelImage()
    {
        QFETCH(float, angle);
        QFETCH(bool, left);
        QFETCH(QList<double>, spokes);
        TestEnv env;
        startup::writeDefaults("/opt");
        WheelRig r(4500, 3600);
        r.setup();
        r.wheel.setValueAngle(angle);
        r.wheel.setValueDirection(left);
        // grab() renders the widget together with its line and circle shapes, which is where the
        // spokes are.
        const QImage image = r.pic->grab().toImage();
        // Half of 4500 and 60 % of 3600 twips, in pixels: 150 and 144.
        const QPointF centre(2250 / 15.0, 2160 / 15.0);
        // Between the hub (radius 288 twips) and the rim (1260): only spokes are bright there.
        const QList<double> found = spokeDirections(image, centre, 800 / 15.0);
        // With exactly three directions found, expected ones at least 90 degrees apart and a
        // tolerance of 3, one found spoke cannot serve for two expected ones. The loop below is
        // therefore a one-to-one match.
        QCOMPARE(found.size(), 3);
        for (double expected : spokes) {
            bool matched = false;
            for (double f : found)
                matched = matched || near(f, expected, 3);
            QVERIFY2(matched, qPrintable(QString("no spoke at %1").arg(expected)));
        }
        // The arrowhead lies at the end the wheel is turned to, and only there.
        const QImage drawn = r.pic->image();
        // Four pixels beyond each end of the direction line, at its height: x = 96 on the left and
        // 204 on the right. That is past the line and inside the arrowhead.
        const QPoint leftTip(r.direction->x1() / 15 - 4, r.direction->y1() / 15);
        const QPoint rightTip(r.direction->x2() / 15 + 4, r.direction->y2() / 15);
        // Comparing with left and then with !left demands green on one side and its absence on the
        // other.
        QCOMPARE(QColor(drawn.pixel(leftTip)) == QColor(Qt::green), left);
        QCOMPARE(QColor(drawn.pixel(rightTip)) == QColor(Qt::green), !left);
    }

    void logLines_data()
    {
        QTest::addColumn<qulonglong>("ms");
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("line");
        // Bit k of the flags column stands for flag k: 0x21 has bits 0 and 5 set, so the first and
        // the last column read On. Times are seconds padded to three digits, with three decimals
        // for the milliseconds.
        QTest::newRow("frame") << 12345ull << Values{80.5f, 150, 0.5f, 0.05f} << 0x21
                               << "012.345, 80.5, 150, 0.5, 0.05, On, Off, Off, Off, Off, On";
        QTest::newRow("first after 1234 ms") << 1234ull << Values{80, 150, 0.5f, 0.05f} << 0x3F
                                             << "001.234, 80, 150, 0.5, 0.05, On, On, On, On, On, On";
        QTest::newRow("all zero") << 0ull << Values{0, 0, 0, 0} << 0
                                  << "000.000, 0, 0, 0, 0, Off, Off, Off, Off, Off, Off";
        // Beyond 999 seconds the time grows to four digits instead of being cut or wrapped.
        QTest::newRow("1000 s") << 1000500ull << Values{1, 32767.5f, 1.28f, 1.27f} << 0x02
                                << "1000.500, 1, 32767.5, 1.28, 1.27, Off, On, Off, Off, Off, Off";
        // Values are written without trailing zeros, and whole numbers without a decimal point.
        QTest::newRow("125 s") << 125000ull << Values{62.5f, 0.5f, 0, 0} << 0
                               << "125.000, 62.5, 0.5, 0, 0, Off, Off, Off, Off, Off, Off";
    }
    void logLines()
    {
        QFETCH(qulonglong, ms);
        QFETCH(Values, values);
        QFETCH(int, flags);
        Flags f{};
        // Spreads the bits over the array, lowest bit first; the shift binds tighter than the &.
        for (int k = 0; k < 6; ++k)
            f[std::size_t(k)] = flags >> k & 1;
        QTEST(hicaslog::recordLine(ms, values, f), "line");
        // Eleven column names, matching the time, four values and six flags of a record. The
        // argument changes the unit in the speed column.
        QCOMPARE(hicaslog::headerLine(true), QString("Time, Speed mph, Steering Angle, HICAS sol, Pwr Steer sol, "
                                                     "Steer Dir, Neutral Signal, Stop Lamp, Clutch sw, Neutral Sw, "
                                                     "1500 RPM"));
        QVERIFY(hicaslog::headerLine(false).startsWith("Time, Speed kph, Steering Angle,"));
    }

    // START with the suggestion untouched logs into a file named by the START's own time; a
    // name of the user's stays for the next START.
    void logWindowFreshNameAtStart()
    {
        TestEnv env;
        // Done before the window is built, because with no folder in the settings the window takes
        // the current one. The logs thus land in the test's own folder.
        QDir::setCurrent(env.folder());
        HicasLoggingWindow w;
        // The name has a resolution of one second, so the limits leave a second on either side of
        // START.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w.start();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QVERIFY(w.isLogging());
        w.stop();
        const QString name = w.txtPath()->text();
        QVERIFY2(QRegularExpression("^\\d{14}\\.log$").match(name).hasMatch(), qPrintable(name));
        const QDateTime named = QDateTime::fromString(name.left(14), QStringLiteral("yyyyMMddHHmmss"));
        // The lower limit also loses its milliseconds. With START at 10:00:05.000 and before at
        // 10:00:04.700, a name of 10:00:04 is still accepted.
        QVERIFY(named >= before.addMSecs(-before.time().msec()) && named <= after);
        QVERIFY(QFile::exists(w.folder() + name));
        // A name typed by the user is not a suggestion, so this START must leave it alone.
        w.txtPath()->setText("mine.log");
        w.start();
        w.stop();
        QCOMPARE(w.txtPath()->text(), QString("mine.log"));
        QVERIFY(QFile::exists(w.folder() + "mine.log"));
    }

    // The logging window on its own: load, START, records, STOP, and every way a log could be lost.
    void logWindow()
    {
        TestEnv env;
        std::uint32_t now = 0xFFFFFF00; // 256 ms before the counter wraps
        // The log's clock reads this variable from here on, so time moves when the test assigns to
        // now and at no other moment.
        tick::setSource([&] { return now; });
        QDir::setCurrent(env.folder());
        EcuLink link;
        FakeView view;
        WindowsByName host;
        UnitFunctions units(link, link, view, unitWindowsByName([&](const QString &n, bool show) { return host.lookup(n, show); }), {}, {});
        HicasLoggingWindow w(nullptr, &units);
        const QString folder = QDir::fromNativeSeparators(env.folder()) + "/";
        // Building the window has already stored the folder it chose, with forward slashes and a
        // closing one.
        QCOMPARE(settings::read("DataLog", "Path"), folder);
        QCOMPARE(w.folder(), folder);
        QVERIFY(QRegularExpression("^\\d{14}\\.log$").match(w.txtPath()->text()).hasMatch());
        QCOMPARE(w.windowTitle(), QString("Data Logging HICAS"));
        QCOMPARE(w.lblInfo()->text(), QString("All possible parameter and registers will be logged."));
        QCOMPARE(w.directoryCaption()->text(), QString("Directory:"));
        QVERIFY(!w.btnStop()->isEnabled());
        grab(&w, "HicasLoggingWindow");

        w.txtPath()->setText("run.log");
        const QString path = folder + "run.log";
        hicasValues = {80, 150, 0.5f, 0.05f};
        hicasFlags = {true, false, false, false, false, true};
        w.saveLogData(); // before START: dropped
        // The header takes the unit in force at START; the change a few lines below must not reach
        // this log, but shows in the header of the next.
        view.prefs.setMph(true);
        w.start();
        QVERIFY(w.isLogging());
        QVERIFY(!w.btnStart()->isEnabled() && !w.btnBrowse()->isEnabled());
        view.prefs.setMph(false); // the running log keeps its header
        // 256 ms up to the wrap and 256 after it. The unsigned 32-bit difference stays right
        // across the wrap; at 1234 it gives 1234 + 256 = 1490, the 001.490 expected below.
        now = 256; // wrapped: 512 ms since START
        w.saveLogData();
        now = 1234;
        hicasFlags.fill(false);
        hicasValues.fill(0);
        w.saveLogData();
        w.stop();
        w.saveLogData(); // after STOP: dropped
        // Header and two records: the calls before START and after STOP have left no trace.
        QCOMPARE(fileLines(path), QStringList({hicaslog::headerLine(true),
                                               "000.512, 80, 150, 0.5, 0.05, On, Off, Off, Off, Off, On",
                                               "001.490, 0, 0, 0, 0, Off, Off, Off, Off, Off, Off"}));
        QCOMPARE(w.recordsWritten(), 2);

        // A second START on the same name replaces the old log only when the user says so.
        env.messages->answer = msgbox::Answer::No;
        w.start();
        QVERIFY(!w.isLogging());
        QCOMPARE(env.messages->messages.back().icon, msgbox::Icon::Question);
        // After No the old log must be untouched: still its header and two records.
        QCOMPARE(fileLines(path).size(), 3);
        env.messages->answer = msgbox::Answer::Yes;
        w.start();
        QVERIFY(w.isLogging());
        w.stop();
        // After Yes the old records are gone. The new header says kph, the unit in force at this
        // START.
        QCOMPARE(fileLines(path), QStringList{hicaslog::headerLine(false)});

        // A folder that is gone: a clear message, and no log pretends to run.
        const int before = int(env.messages->messages.size());
        w.txtPath()->setText("missing/run.log");
        w.start();
        QVERIFY(!w.isLogging());
        QCOMPARE(int(env.messages->messages.size()), before + 1);
        QVERIFY(env.messages->messages.back().text.startsWith("The log file cannot be created:"));
        // No name at all.
        w.txtPath()->setText(" ");
        w.start();
        QVERIFY(!w.isLogging());
        QCOMPARE(env.messages->messages.back().text, QString("Enter a file name for the log."));

        tick::setSource({}); // the waits below run on the real counter
        // A disk that fills up: logging stops and the user is told how many records are safe.
        datalog::DataLogFile::setDeviceFactory([](const QString &) { return std::make_unique<FullDisk>(200); });
        w.txtPath()->setText("full.log");
        w.start();
        QVERIFY(w.isLogging());
        // The limit of ten ends the loop even if the failure goes unnoticed; the check after it
        // then fails.
        for (int i = 0; i < 10 && w.isLogging(); ++i)
            w.saveLogData();
        // Real files again, and before the checks, so that a failing one does not leave the small
        // device in place for later logs.
        datalog::DataLogFile::setDeviceFactory({});
        QVERIFY(!w.isLogging());
        // Waited for, since the message need not be there yet when saveLogData returns.
        QVERIFY(waitFor([&] { return env.messages->messages.back().text.startsWith("Logging has stopped"); }));
        // The line break after the number pins it down: a count of 1 would otherwise also match
        // 10.
        QVERIFY(env.messages->messages.back().text.contains("Records saved in the file: " + QString::number(w.recordsWritten()) + "\n"));
        QVERIFY(w.recordsWritten() > 0);

        // Browse: the chosen folder and name, kept as the folder for next time; a cancel keeps both.
        auto asker = std::make_shared<AnswerAsker>();
        logs::installSaveFileAsker(asker);
        // The folder has to exist, because a log is started in it below.
        QDir(env.folder()).mkdir("logs");
        asker->answer = env.folder() + "/logs/drive.log";
        w.browse();
        QCOMPARE(w.folder(), folder + "logs/");
        QCOMPARE(w.txtPath()->text(), QString("drive.log"));
        QCOMPARE(settings::read("DataLog", "Path"), folder + "logs/");
        QCOMPARE(asker->asked.back().defaultSuffix, QString("log"));
        QVERIFY(asker->asked.back().filter.startsWith("Log Files (*.log)"));
        asker->answer.clear();
        w.browse();
        QCOMPARE(w.txtPath()->text(), QString("drive.log"));
        logs::installSaveFileAsker(nullptr);

        // Closing while logging ends the file after its last record.
        w.start();
        w.saveLogData();
        // Set by hand, as this window was not opened through UnitFunctions. Closing must clear it.
        view.runState().setHicasLogging(true);
        w.close();
        QVERIFY(!view.runState().hicasLogging());
        // Header and one record, although stop() was not called.
        QCOMPARE(fileLines(folder + "logs/drive.log").size(), 2);
    }

    void classicWindow_data()
    {
        QTest::addColumn<bool>("mph");
        QTest::addColumn<QString>("speedName");
        QTest::newRow("kph") << false << "Speed kph";
        QTest::newRow("mph") << true << "Speed mph";
    }
    void classicWindow()
    {
        QFETCH(bool, mph);
        TestEnv env;
        EcuLink link;
        FakeView view;
        WindowsByName host;
        UnitFunctions units(link, link, view, unitWindowsByName([&](const QString &n, bool show) { return host.lookup(n, show); }), {}, {});
        QVERIFY(startWithDefaults(view));
        // The unit goes in before the catalogue is built, and the catalogue before the window: the
        // name of the speed gauge carries the unit.
        view.prefs.setMph(mph);
        buildEngineCatalogue(view.prefs, view.selections);
        HicasClassicDisplay w(nullptr, &units);
        QCOMPARE(w.face(1).name->text(), QString("Speed")); // until the first layout
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, testwait::limitMs()));
        QCOMPARE(w.windowTitle(), QString("Data Display HICAS"));
        QTEST(w.face(1).name->text(), "speedName");
        QCOMPARE(w.face(0).name->text(), QString("Steering Angle"));
        QCOMPARE(w.face(2).name->text(), QString("HICAS sol"));
        QCOMPARE(w.btnDataLog()->text(), QString("Data Logging"));

        // The wheel in the middle two columns of the top two thirds, the gauges either side.
        const QRect frame = w.frameGeometry();
        // The expected layout is worked out in twips from the outer frame: q is a quarter of its
        // width, t a third of its height. A frame 800 pixels wide gives q = 3000.
        const double q = frame.width() * 15 / 4.0;
        const int t = int(std::lrint(frame.height() * 15 / 3.0));
        // This QRect constructor takes the last pixel inside, hence the -1. In the 800 pixel frame
        // the wheel covers pixels 200 to 599.
        QCOMPARE(w.picSteeringWheel()->geometry(),
                 QRect(QPoint(qRound(q / 15), 0), QPoint(qRound(3 * q / 15) - 1, qRound(2.0 * t / 15) - 1)));
        QCOMPARE(w.face(1).picture->y(), qRound(t / 15.0));
        QCOMPARE(w.face(3).picture->x(), qRound(3 * q / 15));
        QCOMPARE(w.lamp(0)->y(), qRound(2.0 * t / 15));
        QCOMPARE(w.lamp(4)->y(), w.lamp(0)->y() + w.lamp(0)->height());
        QCOMPARE(w.lamp(4)->width(), frame.width()); // the outer width, as the layout measures it
        // The layout measures with the title bar included, so the buttons could slip below the
        // inner area; this rules it out.
        QVERIFY(w.btnActTest()->geometry().bottom() < w.height());
        QVERIFY(!w.btnActTest()->geometry().intersects(w.btnDataLog()->geometry()));
        QCOMPARE(w.wheel().size(), std::min(w.picSteeringWheel()->scaleWidth(), w.picSteeringWheel()->scaleHeight()));

        // Stored order is speed, angle and the two solenoids, but gauge 0 shows the angle and
        // gauge 1 the speed. Flag 0 gives the wheel's direction, and lamp k follows flag k + 1.
        hicasValues = {80, 150, 0.5f, 0.05f};
        hicasFlags = {true, false, true, false, false, true};
        w.setDataDisplay();
        QCOMPARE(w.gauge(0)->value(), 150.0f);
        QCOMPARE(w.gauge(1)->value(), 80.0f);
        QCOMPARE(w.gauge(2)->value(), 0.5f);
        QCOMPARE(w.gauge(3)->value(), 0.05f);
        QCOMPARE(w.wheel().angle(), 150.0f);
        QVERIFY(w.wheel().direction());
        const QStringList texts{"Neutral Signal - OFF", "Stop Lamp - ON", "PBK/Clutch sw - OFF",
                                "WOT/Neutral Sw - OFF", "Engine Speed > 1500 RPM"};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(w.lamp(k)->text(), texts[k]);
            QCOMPARE(w.lampBack(k), hicasFlags[std::size_t(k + 1)] ? 0x0000FF : 0x00FF00);
        }
        grab(&w, QString("HicasClassicDisplay-%1").arg(mph ? "mph" : "kph"));
        // A resize lays out again: the gauges keep their readings, the wheel is straight until
        // the next frame.
        const float before = w.gauge(0)->value();
        w.resize(w.width() + 120, w.height() + 60);
        // Waits, as the layout may come after resize() has returned. The angle of 0 is the sign
        // that it has happened.
        QTRY_COMPARE_WITH_TIMEOUT(w.wheel().angle(), 0.0f, testwait::limitMs());
        QCOMPARE(w.gauge(0)->value(), before);
        // The stored values have not changed, yet this call must turn the wheel again.
        w.setDataDisplay();
        QCOMPARE(w.wheel().angle(), 150.0f);
        hicasFlags.fill(false);
        w.setDataDisplay();
        QCOMPARE(w.lamp(4)->text(), QString("Engine Speed < 1500 RPM"));
        QCOMPARE(w.lampBack(1), 0x00FF00);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void modernWindow()
    {
        TestEnv env;
        EcuLink link;
        FakeView view;
        WindowsByName host;
        UnitFunctions units(link, link, view, unitWindowsByName([&](const QString &n, bool show) { return host.lookup(n, show); }), {}, {});
        QVERIFY(startWithDefaults(view));
        view.prefs.setMph(true);
        buildEngineCatalogue(view.prefs, view.selections);
        // Made without a parent, so the test owns the window. make() may return null, which is
        // checked before anything else.
        std::unique_ptr<HicasModernDisplay> w(HicasModernDisplay::make(nullptr, &units));
        QVERIFY(w);
        // The drawing session has to run before the window is shown and to end when it closes, as
        // checked further down.
        QVERIFY(w->drawingStarted());
        QCOMPARE(w->gauge(0)->gaugeTitle(), QString("Steering Angle"));
        QCOMPARE(w->gauge(1)->gaugeTitle(), QString("Speed mph"));
        QCOMPARE(w->gauge(3)->gaugeTitle(), QString("Pwr Steer sol"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), testwait::limitMs()));
        hicasValues = {50, 150, 0.5f, 0.05f};
        // Lamp k follows flag k + 1 here as well: flags 1 and 4 switch on lamps 0 and 3, and flag
        // 0 is off, so the wheel points to the right.
        hicasFlags = {false, true, false, false, true, true};
        w->setDataDisplay();
        QCOMPARE(w->gauge(1)->value(), 50.0f);
        QCOMPARE(w->lblValue(2)->text(), QString("0.50"));
        QCOMPARE(w->lamp(0)->text(), QString("Neutral Signal - ON"));
        QCOMPARE(w->lampBack(3), 0x0000FF);
        QVERIFY(!w->wheel().direction());
        grab(w.get(), "HicasModernDisplay");
        w->close();
        QVERIFY(!w->drawingStarted());

        // No drawing: the user is told, and the window does not open.
        DrawingSession::setStartFails(true);
        QVERIFY(!HicasModernDisplay::make(nullptr, nullptr));
        DrawingSession::setStartFails(false);
        QCOMPARE(env.messages->messages.back().text, QString("Error loading GDI+!"));
        QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane I"));
        QCOMPARE(env.messages->messages.back().icon, msgbox::Icon::Critical);
    }

    // Against the simulated HICAS unit: display, logging from the display, Browse, and the reconnects.
    void displayEndToEnd_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("classic") << false;
        QTest::newRow("anti-aliased") << true;
    }
    void displayEndToEnd()
    {
        QFETCH(bool, modern);
        TestEnv env;
        // The unit repeats these data; the log checked below shows them as 80, 150, 0.5 and 0.05
        // with the first and last flags on.
        SimUnits sim({"--hicas-data", "50 01 2C 21 64 0A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        // Picks the display design, so it has to be set before showHicasDisplay chooses the
        // window.
        rig.view.prefs.setModernGauges(modern);
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));

        // Clears what earlier tests left behind, so that the 150 degrees below can come from the
        // stream alone.
        hicasValues.fill(0);
        rig.units.showHicasDisplay();
        QVERIFY(!rig.view.controlEnabled(UnitControl::HicasFunctions));
        const QString name = modern ? HicasAirBagChains::kHicasModernDisplayWindow : HicasAirBagChains::kHicasClassicDisplayWindow;
        // Both designs derive from HicasDisplayWindow, so the checks from here on serve either
        // one.
        auto *w = rig.window<HicasDisplayWindow>(name);
        QVERIFY(w);
        // This lamp text appears with the first frame shown, so the values after it can be checked
        // without more waiting.
        QVERIFY(waitFor([&] { return w->lamp(4)->text() == "Engine Speed > 1500 RPM"; }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));
        QCOMPARE(w->wheel().angle(), 150.0f);
        QVERIFY(w->wheel().direction());
        QCOMPARE(w->lampBack(4), 0x0000FF);
        QCOMPARE(w->lampBack(0), 0x00FF00);
        // The wheel as drawn: turned 150 degrees to the left.
        const double radius = w->wheel().size() * 0.2 / 15;
        QList<double> found;
        // The picture may lag behind the values, so it is grabbed anew until three spokes are
        // found.
        QVERIFY(waitFor([&] {
            found = spokeDirections(w->picSteeringWheel()->grab().toImage(), hubCentre(*w), radius);
            return found.size() == 3;
        }));
        for (double expected : {150.0, 330.0, 60.0}) {
            bool matched = false;
            for (double f : found)
                matched = matched || near(f, expected, 3);
            QVERIFY2(matched, qPrintable(QString("no spoke at %1").arg(expected)));
        }
        grab(w, modern ? "stream-modern" : "stream-classic");

        // Logging from the display: both are fed by the display stream.
        QDir(env.folder()).mkdir("logs");
        // Set before the logging window opens, because it reads its folder when it is built.
        settings::write("DataLog", "Path", env.folder() + "/logs/");
        w->showDataLog();
        QVERIFY(rig.view.runState().hicasLogging());
        auto *log = rig.window<HicasLoggingWindow>(HicasAirBagChains::kHicasLoggingWindow);
        QVERIFY(log);
        QCOMPARE(log->parentWidget(), w);
        log->txtPath()->setText("display.log");
        log->start();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 3; }, 5000));
        // The state is still that of the display: the records came from its stream, and no logging
        // stream was started.
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));
        // Browse keeps the display streaming.
        auto asker = std::make_shared<AnswerAsker>();
        logs::installSaveFileAsker(asker);
        log->stop();
        log->browse();
        logs::installSaveFileAsker(nullptr);
        // A marker that a new frame has to overwrite. Seeing the old text return proves that data
        // still flow after Browse.
        w->lamp(4)->setText("x");
        QVERIFY(waitFor([&] { return w->lamp(4)->text() == "Engine Speed > 1500 RPM"; }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));
        const QStringList lines = fileLines(env.folder() + "/logs/display.log");
        QCOMPARE(lines.first(), hicaslog::headerLine(false));
        QVERIFY(lines.size() >= 4);
        // The start of the line is left out of the comparison, as the time depends on the run.
        QVERIFY2(lines[1].endsWith(", 80, 150, 0.5, 0.05, On, Off, Off, Off, Off, On"), qPrintable(lines[1]));
        grab(log, "HicasLoggingWindow-from-display");
        // Closing the logging window: the display goes on, without logging.
        log->close();
        QVERIFY(!rig.view.runState().hicasLogging());
        // Three further blocks after the close show that the stream has not stopped with the
        // logging window.
        QVERIFY(blocksPass(rig.link, 3));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));

        // Closing the display, with a logging window open: one reconnect, the buttons come back.
        w->showDataLog();
        // Looked up again, because the earlier pointer belongs to the logging window closed above.
        log = rig.window<HicasLoggingWindow>(HicasAirBagChains::kHicasLoggingWindow);
        log->txtPath()->setText("second.log");
        log->start();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 1; }, 5000));
        // The logging window is a child of this display and still logging. Closing the parent has
        // to end its file, clear the flag and remove it.
        w->close();
        QVERIFY2(waitFor([&] { return rig.idle(); }, 5000),
                 qPrintable(QString("state %1, HICAS %2").arg(QLatin1String(rig.link.state().name())).arg(rig.view.hicas)));
        QVERIFY(!rig.view.runState().hicasLogging());
        QVERIFY(!rig.window<HicasLoggingWindow>(HicasAirBagChains::kHicasLoggingWindow));
        QVERIFY(fileLines(env.folder() + "/logs/second.log").size() >= 2);
    }

    // A gauge in alert keeps its red face across resizes, against the simulated HICAS unit.
    void alertFaceAcrossResizes()
    {
        TestEnv env;
        SimUnits sim({"--hicas-data", "50 01 2C 21 64 0A"}); // 80 km/h
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.view.prefs.setModernGauges(true);
        // The entry behind the speed gauge, which is gauge 1. The stream's 80 lies above the
        // warning value of 60, so it goes into alert; gauge 0 gets no alert here and serves as the
        // control.
        GaugeInfo &speed = shared().catalogue()[6];
        speed.setVAlert(true);
        speed.setWarnVal(60);
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
        rig.units.showHicasDisplay();
        auto *w = rig.window<HicasModernDisplay>(HicasAirBagChains::kHicasModernDisplayWindow);
        QVERIFY(w);
        QVERIFY(waitFor([&] { return w->gauge(1)->alertOn(); }, 5000));
        // The face's background, left of the scale and above the foot band.
        const auto faceAt = [&](int gauge) {
            QWidget *pic = w->gaugePicture(gauge);
            const QImage image = pic->grab().toImage();
            return image.pixelColor(image.width() / 30 + 3, image.height() / 2);
        };
        QVERIFY(waitFor([&] { return faceAt(1) == QColor(Qt::red); }, 5000));
        QCOMPARE(faceAt(0), QColor(Qt::black));
        // Shrinks and then grows the window. Each step must change the gauge's width, since the
        // wait below takes that as the sign that the layout is done.
        for (const QSize size : {QSize(900, 500), QSize(700, 400), QSize(1000, 700)}) {
            const int oldWidth = w->gaugePicture(1)->width();
            w->resize(size);
            QVERIFY(waitFor([&] { return w->gaugePicture(1)->width() != oldWidth; }, 2000));
            QVERIFY(blocksPass(rig.link, 3)); // a few more blocks: the value stays in the alert range
            QVERIFY(w->gauge(1)->alertOn());
            QCOMPARE(faceAt(1), QColor(Qt::red));
            QCOMPARE(faceAt(0), QColor(Qt::black));
        }
        grab(w, "hicas-modern-alert");
        w->close();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
    }

    void loggingOnlyEndToEnd()
    {
        TestEnv env;
        SimUnits sim({"--hicas-data", "50 01 2C 21 64 0A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
        // Has to be in the settings before showHicasLogging builds the window.
        settings::write("DataLog", "Path", env.folder() + "/");
        rig.units.showHicasLogging();
        auto *log = rig.window<HicasLoggingWindow>(HicasAirBagChains::kHicasLoggingWindow);
        QVERIFY(log);
        // Opened without a display, the window has a stream of its own, with its own link state.
        QVERIFY(waitFor([&] { return rig.link.state() == HicasAirBagChains::kHicasLogging; }, 5000));
        log->txtPath()->setText("only.log");
        log->start();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 3; }, 5000));
        // Browse stops the stream while asking, then streams again.
        auto asker = std::make_shared<AnswerAsker>();
        // Another name in the same folder, so the second START meets no existing file and asks no
        // question.
        asker->answer = env.folder() + "/next.log";
        logs::installSaveFileAsker(asker);
        log->stop();
        log->browse();
        logs::installSaveFileAsker(nullptr);
        QVERIFY(waitFor([&] { return rig.link.state() == HicasAirBagChains::kHicasLogging; }, 5000));
        log->start();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 2; }, 5000));
        log->close();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
        // At least one header and three records; the file after Browse needs one header and two.
        QVERIFY(fileLines(env.folder() + "/only.log").size() >= 4);
        QVERIFY(fileLines(env.folder() + "/next.log").size() >= 3);
        // Stopping, browsing and starting again must go through without one message to the user.
        QVERIFY(env.messages->messages.empty());

        // Closed before its stream began: the unit is reconnected all the same.
        rig.units.showHicasLogging();
        // Follows the opening directly, with no wait between, so the link has had no chance to
        // report the logging state.
        rig.window<HicasLoggingWindow>(HicasAirBagChains::kHicasLoggingWindow)->close();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
    }

    // A unit whose steering angle moves turns the wheel: each of four pictures shows its
    // spokes and direction arrow somewhere new, in both designs (saved for the eye with
    // TORVANE_SHOTS).
    void wheelFollowsMovingUnit()
    {
        TestEnv env;
        SimUnits sim({"--hicas-data", "60 00 B4 3C 90 50", "--moving"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
        for (bool modern : {false, true}) {
            rig.view.prefs.setModernGauges(modern);
            rig.units.showHicasDisplay();
            auto *w = rig.window<HicasDisplayWindow>(modern ? HicasAirBagChains::kHicasModernDisplayWindow
                                                            : HicasAirBagChains::kHicasClassicDisplayWindow);
            QVERIFY(w);
            // The ends of the spokes and the direction line as one list of 16 numbers; a
            // difference in one of them means that the wheel has moved.
            const auto direction = [&] {
                QList<double> ends;
                for (const LineShape *l : {w->linLeft(), w->linBottom(), w->linRight(), w->linDirection()})
                    ends << l->x1() << l->y1() << l->x2() << l->y2();
                return ends;
            };
            QList<double> shown = direction();
            for (int i = 0; i < 4; ++i) {
                // Each wait compares with the positions seen last and then stores the new ones, so
                // every picture differs from the one before it.
                QVERIFY(waitFor([&] {
                    if (direction() == shown)
                        return false;
                    shown = direction();
                    return true;
                }));
                grab(w, QString("moving-%1-%2").arg(modern ? "modern" : "classic").arg(i));
            }
            // The second design can be opened once the link is idle again, so the loop waits for
            // that before it goes on.
            w->close();
            QVERIFY(waitFor([&] { return rig.idle(); }, 5000));
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is declared
// in a .cpp file, so the code moc generates for it has to be included below.
QTEST_MAIN(HicasDisplayTest)
#include "tst_hicas_display.moc"
