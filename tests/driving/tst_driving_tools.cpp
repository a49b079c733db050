#include "app/LinkNotices.h"
#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "platform/Convert.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/Beeper.h"
#include "driving/DrivingStates.h"
#include "driving/SpeedTrial.h"
#include "driving/TripComputer.h"
#include "driving/ui/EconBar.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "driving/ui/TripComputerWindow.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/WindowsByName.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <limits>

using driving::SpeedTrial;
using driving::TripComputer;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A tick counter the test moves by hand.
struct ManualTick {
    std::uint32_t now = 0;
    ManualTick() { tick::setSource([this] { return now; }); }
    ~ManualTick() { tick::setSource({}); }
};

// The tick counter of a run against the simulated units. It follows real time while the
// link connects and ends its chains (their waits go by it); while it steps, it stands
// between blocks and every block of the stream moves it on by kStepMs, after the block's
// sample. Times and distances then follow the blocks the program got, whatever the machine
// was doing meanwhile.
struct StreamTick {
    static constexpr std::uint32_t kStepMs = 40;
    QElapsedTimer real;
    std::uint32_t base = 0;
    std::uint32_t held = 0;
    bool stepping = false;

    explicit StreamTick(EcuLink &link)
    {
        real.start();
        tick::setSource([this] { return now(); });
        QObject::connect(&link, &EcuLink::progressChanged, &link, [this] {
            if (stepping)
                held += kStepMs;
        });
    }
    ~StreamTick() { tick::setSource({}); }
    std::uint32_t now() const { return stepping ? held : base + std::uint32_t(real.elapsed()); }
    void step(bool on)
    {
        if (on)
            held = now();
        else
            base = held - std::uint32_t(real.elapsed());
        stepping = on;
    }
    // The counter wraps `ms` from now.
    void wrapIn(std::uint32_t ms)
    {
        if (stepping)
            held = 0u - ms;
        else
            base = 0u - ms - std::uint32_t(real.elapsed());
    }
};

struct Rig : LinkRig {
    DrivingStates driving{link, view,
                          {host.window<SpeedTrialView>(DrivingStates::kTrialWindow),
                           host.window<TripView>(DrivingStates::kTripWindow)}};
    Rig()
    {
        feature::registerWindow(DrivingStates::kTripWindow, [this](QWidget *owner) { return new TripComputerWindow(owner, &link, &view.live, view.prefs); });
        feature::registerWindow(DrivingStates::kTrialWindow,
                                [this](QWidget *owner) { return new SpeedTrialWindow(owner, &link); });
    }
    TripComputerWindow *trip() const { return qobject_cast<TripComputerWindow *>(feature::find(DrivingStates::kTripWindow)); }
    SpeedTrialWindow *trial() const { return qobject_cast<SpeedTrialWindow *>(feature::find(DrivingStates::kTrialWindow)); }
    void feed(ReceiveState state, const QByteArray &bytes)
    {
        QByteArray block = bytes;
        link.receiveStates().dispatcher().dispatch(state, block);
    }
};

void writeTripSettings(const QString &cylinder = "1", const QString &usGallon = "1")
{
    settings::write("Trip", "InjSize", "250");
    settings::write("Trip", "Cylinder", cylinder);
    settings::write("Trip", "USgallon", usGallon);
    settings::write("Trip", "Distance", "0");
    settings::write("Trip", "Fuel", "0");
}


} // namespace

class DrivingToolsTest : public QObject {
    Q_OBJECT
private slots:
    // One sample after the first: the interval's means, steps and figures.
    void tripSample_data()
    {
        QTest::addColumn<QString>("cylinder");
        QTest::addColumn<bool>("usGallon");
        QTest::addColumn<bool>("mph");
        QTest::addColumn<double>("speed");  // km/h, both samples
        QTest::addColumn<double>("injTime"); // ms, both samples
        QTest::addColumn<QStringList>("shown"); // distance, fuel, trip, current ("-" = kept)
        QTest::addColumn<double>("bar");
        // 250 cc/min, 6 cylinders, 3000 rpm, 2.5 ms, 100 km/h over 1 s then 1 s:
        // 0.0015625 L and 0.02778 km a second: 5.625 L/100 km.
        QTest::newRow("metric") << "1" << true << false << 100.0 << 2.5 << QStringList{"0.1", "0.00", "5.6", "5.6"} << 5.62;
        QTest::newRow("4 cylinders") << "0" << true << false << 100.0 << 2.5 << QStringList{"0.1", "0.00", "3.8", "3.8"}
                                     << 3.75;
        QTest::newRow("8 cylinders") << "2" << true << false << 100.0 << 2.5 << QStringList{"0.1", "0.00", "7.5", "7.5"}
                                     << 7.5;
        QTest::newRow("miles US") << "1" << true << true << 100.0 << 2.5 << QStringList{"0.0", "0.00", "41.8", "41.8"}
                                  << 41.81;
        QTest::newRow("miles imperial") << "1" << false << true << 100.0 << 2.5
                                        << QStringList{"0.0", "0.00", "50.2", "50.2"} << 50.22;
        QTest::newRow("standing still") << "1" << true << false << 0.0 << 2.5 << QStringList{"0.0", "0.00", "0.0", "0.0"}
                                        << 0.0;
        // Standing still shows in miles what it shows in km/h: no economy and an empty bar.
        QTest::newRow("standing still, miles") << "1" << true << true << 0.0 << 2.5
                                               << QStringList{"0.0", "0.00", "0.0", "0.0"} << 0.0;
        // Rolling on a fuel cut: miles per gallon without bound, the last figure stays.
        QTest::newRow("fuel cut, miles") << "1" << true << true << 100.0 << 0.0 << QStringList{"0.0", "0.00", "-", "-"}
                                         << -1.0;
        QTest::newRow("fuel cut") << "1" << true << false << 100.0 << 0.0 << QStringList{"0.1", "0.00", "0.0", "0.0"} << 0.0;
        // A count that does not read is the default, 6 cylinders, as the Preferences dialog shows it.
        QTest::newRow("cylinder 3") << "3" << true << false << 100.0 << 2.5 << QStringList{"0.1", "0.00", "5.6", "5.6"}
                                    << 5.62;
        QTest::newRow("cylinder 1.0") << "1.0x" << true << false << 100.0 << 2.5
                                      << QStringList{"0.1", "0.00", "5.6", "5.6"} << 5.62;
    }
    void tripSample()
    {
        QFETCH(QString, cylinder);
        QFETCH(bool, usGallon);
        QFETCH(bool, mph);
        QFETCH(double, speed);
        QFETCH(double, injTime);
        QFETCH(QStringList, shown);
        QFETCH(double, bar);
        TestEnv env;
        writeTripSettings(cylinder, usGallon ? "1" : "0");
        TripComputer t;
        t.load();
        t.start(1000);
        t.sample(3000, speed, injTime, 2000);
        t.sample(3000, speed, injTime, 3000);
        const auto f = t.figures(mph);
        QCOMPARE(f.distance, shown[0]);
        QCOMPARE(f.fuel, shown[1]);
        QCOMPARE(f.tripEconomy.value_or("-"), shown[2] == "-" ? QString("-") : shown[2]);
        QCOMPARE(f.currentEconomy.value_or("-"), shown[3]);
        QCOMPARE(double(f.bar.value_or(-1.0f)), double(float(bar)));
    }

    // Samples before the first trip frame (readings not read yet) count nothing: the totals
    // never take a number nobody sent, and the first reading starts afresh.
    void tripWithoutAReading()
    {
        TestEnv env;
        writeTripSettings();
        const double none = std::numeric_limits<double>::quiet_NaN();
        TripComputer t;
        t.load();
        t.start(1000);
        t.sample(none, none, none, 2000);
        t.sample(3000, none, 2.5, 3000);
        TripComputer fresh;
        fresh.load();
        fresh.start(3000);
        QCOMPARE(t.figures(false).distance, fresh.figures(false).distance);
        QCOMPARE(t.figures(false).fuel, fresh.figures(false).fuel);
        for (TripComputer *c : {&t, &fresh}) {
            c->sample(3000, 100, 2.5, 4000);
            c->sample(3000, 100, 2.5, 5000);
        }
        QCOMPARE(t.figures(false).distance, fresh.figures(false).distance);
        QCOMPARE(t.figures(false).fuel, fresh.figures(false).fuel);
        QVERIFY(!t.figures(false).distance.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }

    void tripAveragesAndTime()
    {
        TestEnv env;
        writeTripSettings();
        TripComputer t;
        t.load();
        QCOMPARE(t.injectorSize, 250);
        QCOMPARE(t.cylinderCount, 6);
        QVERIFY(t.usGallonUnits);
        // The first interval runs from the start; its means are the values themselves.
        t.start(0xFFFFFF00u);
        t.sample(3000, 100, 2.5, 0x00000100u); // across the wrap: 512 ms
        QCOMPARE(t.lastDt, 512.0);
        QCOMPARE(t.avgSpeed, 100.0);
        QCOMPARE(t.distanceStep, 512 * 100.0 / 3600000);
        t.sample(1000, 50, 1.5, 0x00000100u + 1000);
        QCOMPARE(t.avgSpeed, 75.0);
        QCOMPARE(t.avgRPM, 2000.0);
        QCOMPARE(t.avgInjTime, 2.0);
        QCOMPARE(t.lastDt, 1000.0);
        // Two blocks in the same millisecond: nothing added, the current economy stays.
        const double economy = t.currentEconomy, distance = t.totalDistance;
        QVERIFY(economy > 0);
        t.sample(1000, 0, 1.5, 0x00000100u + 1000);
        QCOMPARE(t.currentEconomy, economy);
        QCOMPARE(t.totalDistance, distance);
        t.reset();
        QCOMPARE(t.totalDistance, 0.0);
        QCOMPARE(t.totalFuel, 0.0);
    }

    // A bad engine setting loses neither the totals nor the other settings.
    void tripLoadKeepsTotals()
    {
        TestEnv env;
        writeTripSettings();
        settings::write("Trip", "InjSize", "lots");
        settings::write("Trip", "Distance", "1234.5");
        settings::write("Trip", "Fuel", "98.765432");
        settings::write("Trip", "USgallon", "yes");
        TripComputer t;
        t.load();
        // Each takes its default, as the Preferences dialog shows it, and is told once.
        QCOMPARE(t.injectorSize, 250);
        QVERIFY(t.usGallonUnits);
        QCOMPARE(t.cylinderCount, 6);
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }));
        QVERIFY(env.messages->messages[0].text.contains("InjSize"));
        QVERIFY(env.messages->messages[0].text.contains("USgallon"));
        QCOMPARE(t.totalDistance, 1234.5);
        QCOMPARE(t.totalFuel, 98.765432);
        t.totalDistance = 1.23456789;
        t.totalFuel = 0.0000004;
        QVERIFY(t.saveTotals());
        QCOMPARE(settings::read("Trip", "Distance"), QString("1.234568"));
        QCOMPARE(settings::read("Trip", "Fuel"), QString("0"));
    }

    // Totals stored under one locale read back under another: "." and "," are both the point.
    void tripTotalsAcrossLocales_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::newRow("German to English") << "de_DE" << "en_US";
        QTest::newRow("English to German") << "en_US" << "de_DE";
        QTest::newRow("French to English") << "fr_FR" << "en_US";
        QTest::newRow("English to English") << "en_US" << "en_US";
    }
    void tripTotalsAcrossLocales()
    {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        TestEnv env;
        const QLocale before;
        writeTripSettings();
        QLocale::setDefault(QLocale(writer));
        TripComputer stored;
        stored.load();
        stored.totalDistance = 1234.56789;
        stored.totalFuel = 98.5;
        QVERIFY(stored.saveTotals());
        QLocale::setDefault(QLocale(reader));
        TripComputer t;
        t.load();
        QLocale::setDefault(before);
        QVERIFY(!t.totalsUnreadable());
        QCOMPARE(t.totalDistance, 1234.56789);
        QCOMPARE(t.totalFuel, 98.5);
        // Written with "." whatever the writer's locale.
        QCOMPARE(settings::read("Trip", "Distance"), QString("1234.56789"));
        QCOMPARE(settings::read("Trip", "Fuel"), QString("98.5"));
    }

    void anyPointNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // NaN: not a number
        const double none = std::nan("");
        QTest::newRow("point") << "12.5" << 12.5;
        QTest::newRow("comma") << "12,5" << 12.5;
        QTest::newRow("blanks") << " 3 " << 3.0;
        QTest::newRow("negative comma") << "-0,25" << -0.25;
        QTest::newRow("leading point") << ",5" << 0.5;
        QTest::newRow("both separators") << "1,234.5" << none;
        QTest::newRow("two commas") << "1,234,5" << none;
        QTest::newRow("exponent") << "1e3" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("point alone") << "." << none;
    }
    void anyPointNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto read = convert::toDoubleAnyPoint(text);
        if (std::isnan(value))
            QVERIFY(!read);
        else
            QCOMPARE(read.value_or(-999), value);
    }

    // A stored total that cannot be read is the user's data: never overwritten until Reset.
    // Distance and fuel are one trip: both restart together, so the economy is this trip's.
    void tripUnreadableTotalKept_data()
    {
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("fuel");
        QTest::newRow("distance unreadable") << "12;5 km" << "2,25";
        QTest::newRow("fuel unreadable") << "1234.5" << "lots";
    }
    void tripUnreadableTotalKept()
    {
        QFETCH(QString, distance);
        QFETCH(QString, fuel);
        TestEnv env;
        writeTripSettings();
        settings::write("Trip", "Distance", distance);
        settings::write("Trip", "Fuel", fuel);
        TripComputer t;
        t.load();
        QVERIFY(t.totalsUnreadable());
        QCOMPARE(t.totalDistance, 0.0);
        QCOMPARE(t.totalFuel, 0.0); // restarts with the distance, never carried on alone
        t.start(0);
        t.sample(3000, 100, 2.5, 1000);
        t.sample(3000, 100, 2.5, 2000);
        // This trip's own economy (5.625 L/100 km), not the stored fuel over a fresh distance.
        QCOMPARE(*t.figures(false).tripEconomy, QString("5.6"));
        QVERIFY(t.saveTotals());
        QCOMPARE(settings::read("Trip", "Distance"), distance);
        QCOMPARE(settings::read("Trip", "Fuel"), fuel); // kept with its partner
        t.reset();
        QVERIFY(!t.totalsUnreadable());
        QVERIFY(t.saveTotals());
        QCOMPARE(settings::read("Trip", "Distance"), QString("0"));
        // A missing total is an empty trip, not an unreadable one.
        settings::write("Trip", "Distance", "");
        TripComputer empty;
        empty.load();
        QVERIFY(!empty.totalsUnreadable());
    }

    // No current economy is shown that no interval of the present data gave: none before the
    // first interval, none after a stall or a pause, until the next interval.
    void tripCurrentOnlyFromNewData()
    {
        TestEnv env;
        writeTripSettings();
        TripComputer t;
        t.load();
        t.start(0);
        for (bool mph : {false, true}) {
            QVERIFY(!t.figures(mph).currentKnown);
            QCOMPARE(t.figures(mph).currentEconomy.value_or("-"), QString());
            QVERIFY(!t.figures(mph).bar);
        }
        t.sample(3000, 100, 2.5, 100);
        QVERIFY(t.figures(false).currentKnown);
        QCOMPARE(*t.figures(false).currentEconomy, QString("5.6"));
        t.sample(3000, 100, 2.5, 200);
        const double distance = t.totalDistance;
        t.sample(3000, 100, 2.5, 10000); // a stall
        QVERIFY(!t.figures(false).currentKnown);
        QCOMPARE(t.totalDistance, distance);
        t.sample(3000, 100, 2.5, 10100);
        QCOMPARE(*t.figures(true).currentEconomy, QString("41.8"));
        t.pause(10150); // no data: the time up to here counts nothing
        QVERIFY(!t.figures(true).currentKnown);
        const double before = t.totalDistance;
        t.sample(3000, 100, 2.5, 10250);
        QCOMPARE(t.totalDistance, before + 100 * 100.0 / 3600000);
        QVERIFY(t.figures(false).currentKnown);
    }

    // Intervals between blocks: a stall adds no phantom distance or fuel.
    void tripStall_data()
    {
        QTest::addColumn<QList<int>>("ticks"); // ms of each sample after the start at 0, 100 km/h throughout
        QTest::addColumn<double>("distance");  // km
        const auto steady = [](int from, int count, int step) {
            QList<int> out;
            for (int k = 1; k <= count; ++k)
                out << from + k * step;
            return out;
        };
        const double perMs = 100.0 / 3600000;
        QTest::newRow("steady 100 ms") << steady(0, 20, 100) << 2000 * perMs;
        QTest::newRow("60 s stall") << steady(0, 10, 100) + steady(61000, 10, 100) << 1900 * perMs;
        QTest::newRow("3 s stall at 100 ms blocks") << steady(0, 10, 100) + steady(4000, 5, 100) << 1400 * perMs;
        QTest::newRow("short hiccup is driven") << steady(0, 10, 100) + steady(1500, 5, 100) << 2000 * perMs;
        QTest::newRow("1 s blocks") << steady(0, 5, 1000) << 5000 * perMs;
        QTest::newRow("slow stream stalls") << steady(0, 5, 1000) + steady(65000, 2, 1000) << 6000 * perMs;
    }
    void tripStall()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(double, distance);
        TestEnv env;
        writeTripSettings();
        TripComputer t;
        t.load();
        t.start(0);
        for (int tick : ticks)
            t.sample(3000, 100, 2.5, std::uint32_t(tick));
        QVERIFY2(std::abs(t.totalDistance - distance) < 1e-9, qPrintable(QString::number(t.totalDistance)));
        // Fuel goes with the distance: the same economy throughout.
        QVERIFY(std::abs(t.totalFuel / t.totalDistance * 100 - 5.625) < 1e-9);
    }

    void econBar_data()
    {
        QTest::addColumn<QRectF>("container"); // twips
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QList<double>>("lineY"); // minimum, a third, two thirds, maximum
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("points");
        QTest::newRow("0 to 30, tall") << QRectF(1000, 500, 600, 3000) << 0 << 30
                                       << QList<double>{3500, 2524, 1524, 500} << QStringList{"0", "10", "20", "30"} << 6;
        QTest::newRow("0 to 31") << QRectF(1000, 500, 600, 3100) << 0 << 31 << QList<double>{3600, 2624, 1624, 500}
                                 << QStringList{"0", "10", "20", "31"} << 6;
        QTest::newRow("wide and low") << QRectF(0, 0, 3000, 1000) << 0 << 30
                                      << QList<double>{1000, 24 + 1000 - 1000.0 / 3, 24 + 1000 - 2000.0 / 3, 0}
                                      << QStringList{"0", "10", "20", "30"} << 5;
        QTest::newRow("10 to 40") << QRectF(1000, 500, 600, 3000) << 10 << 40 << QList<double>{3500, 2524, 1524, 500}
                                  << QStringList{"10", "20", "30", "40"} << 6;
        QTest::newRow("-30 to 0") << QRectF(1000, 500, 600, 3000) << -30 << 0 << QList<double>{3500, 2524, 1524, 500}
                                  << QStringList{"-30", "-20", "-10", "0"} << 6;
    }
    void econBar()
    {
        QFETCH(QRectF, container);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QList<double>, lineY);
        QFETCH(QStringList, captions);
        QFETCH(int, points);
        QWidget window;
        BarBox pic1(&window);
        pic1.setRectTwips(container.left(), container.top(), container.width(), container.height());
        BarBox pic2(&pic1);
        BarLine lines[4] = {BarLine(&window), BarLine(&window), BarLine(&window), BarLine(&window)};
        AutoSizeLabel labels[4] = {AutoSizeLabel(&window), AutoSizeLabel(&window), AutoSizeLabel(&window),
                                   AutoSizeLabel(&window)};
        for (auto &l : lines)
            l.setBorderWidth(2);
        BarLine edge(&pic2);
        EconBar bar;
        bar.configure(pic1, pic2, lines[0], lines[1], lines[2], lines[3], labels[0], labels[1], labels[2], labels[3], edge,
                  min, max);
        for (int k = 0; k < 4; ++k) {
            QVERIFY2(std::abs(lines[k].y1() - lineY[k]) < 0.01, qPrintable(QString::number(lines[k].y1())));
            QCOMPARE(lines[k].x1(), container.left() - int(container.width()) / 4);
            QCOMPARE(lines[k].x2(), lines[k].x1() + container.width() + int(container.width()) / 2);
            QCOMPARE(labels[k].text(), captions[k]);
            QCOMPARE(labels[k].fontSize(), double(points));
            QCOMPARE(labels[k].left(), container.left() + container.width() + 2);
        }
        QCOMPARE(labels[0].top(), lines[0].y2() - labels[0].heightTwips() - 24);
        QCOMPARE(labels[3].top(), lines[3].y2() + 24);
        QCOMPARE(pic2.widthTwips(), container.width());
        QCOMPARE(edge.x2(), container.width());
        // Values clamp; the bar's visible part is the value's share of the container.
        bar.setValue(float(max) + 10);
        QCOMPARE(bar.value(), float(max));
        QVERIFY(std::abs(pic2.topTwips()) < 0.01);
        bar.setValue(float(min) - 5);
        QCOMPARE(bar.value(), float(min));
        QVERIFY(std::abs(pic2.topTwips() - container.height()) < 0.01);
        bar.setValue(float(min) + 10);
        QVERIFY(std::abs(pic2.topTwips() - (container.height() - 10 * double(bar.scaleFactor()))) < 1e-6);
    }

    // A scale the bar cannot show is refused where it is set up: nothing is laid out or moved.
    void econBarEmptyScale_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("empty") << 7 << 7;
        QTest::newRow("max below min") << 30 << 0;
        QTest::newRow("max just below min") << 1 << 0;
    }
    void econBarEmptyScale()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QWidget window;
        BarBox pic1(&window), pic2(&pic1);
        pic1.setRectTwips(0, 0, 600, 3000);
        pic2.setRectTwips(0, 1500, 0, 0);
        BarLine l0(&window), l1(&window), l2(&window), l3(&window), edge(&pic2);
        AutoSizeLabel a(&window), b(&window), c(&window), d(&window);
        EconBar bar;
        bar.configure(pic1, pic2, l0, l1, l2, l3, a, b, c, d, edge, min, max);
        QCOMPARE(a.text(), QString());
        QCOMPARE(d.text(), QString());
        QCOMPARE(pic2.widthTwips(), 0.0);
        QCOMPARE(l3.y1(), 0.0);
        for (float value : {-5.f, 0.f, 12.f, 40.f}) {
            bar.setValue(value);
            QCOMPARE(pic2.topTwips(), 1500.0); // the bar is never drawn upside down
        }
        if (min == max)
            QCOMPARE(bar.value(), float(min));
    }

    // Speed sequences against the tick: each row a run of (speed, tick) pairs.
    void trialRuns_data()
    {
        QTest::addColumn<QList<int>>("options");
        QTest::addColumn<QList<QPointF>>("speeds"); // speed, tick
        QTest::addColumn<QStringList>("results");   // per option 0..4, "" = not finished
        const QList<QPointF> run{{0, 1000}, {10, 2000}, {50, 5000}, {61.5, 7200}, {99.9, 9000}, {100, 12000}};
        QTest::newRow("all fixed") << QList<int>{0, 1, 2} << run << QStringList{"5.2", "10", "7", "", ""};
        QTest::newRow("custom") << QList<int>{3, 4} << run << QStringList{"", "", "", "5.2", "7"};
        // No time, with the reason, rather than "0": moving already, or a range that ends where it starts.
        QTest::newRow("already at 60") << QList<int>{0} << QList<QPointF>{{60, 500}}
                                       << QStringList{"moving", "", "", "", ""};
        QTest::newRow("already moving") << QList<int>{0, 1, 2, 3} << QList<QPointF>{{20, 100}, {50, 3000}, {100, 5000}}
                                        << QStringList{"moving", "moving", "2", "moving", ""};
        QTest::newRow("already above 50") << QList<int>{2, 4} << QList<QPointF>{{55, 100}, {100, 2000}}
                                          << QStringList{"", "", "moving", "", "moving"};
        QTest::newRow("stop below start") << QList<int>{4} << QList<QPointF>{{5, 100}, {45, 900}, {120, 1400}}
                                          << QStringList{"", "", "", "", "stop"};
        QTest::newRow("custom 0") << QList<int>{3} << QList<QPointF>{{0, 100}, {0, 200}, {3, 300}}
                                  << QStringList{"", "", "", "0", ""};
        QTest::newRow("across the wrap") << QList<int>{0}
                                         << QList<QPointF>{{0, double(0xFFFFE000u)}, {2, double(0xFFFFF000u)},
                                                           {60, double(0x00000E10u)}}
                                         << QStringList{"7.7", "", "", "", ""};
        QTest::newRow("rounded half to even")
            << QList<int>{0, 1} << QList<QPointF>{{0, 0}, {1, 0}, {60, 1125}, {100, 1135}}
            << QStringList{"1.12", "1.14", "", "", ""};
    }
    void trialRuns()
    {
        QFETCH(QList<int>, options);
        QFETCH(QList<QPointF>, speeds);
        QFETCH(QStringList, results);
        SpeedTrial t;
        // "custom" row: 0-62 and 40-120 would not finish; use 61 and 50-100.
        t.customSpeed = 61;
        t.customStartSpeed = 50;
        t.customStopSpeed = 100;
        if (QTest::currentDataTag() == QLatin1String("custom 0"))
            t.customSpeed = 0;
        if (QTest::currentDataTag() == QLatin1String("stop below start")) {
            t.customStartSpeed = 120;
            t.customStopSpeed = 40;
        }
        std::array<bool, SpeedTrial::OptionCount> ticked{};
        for (int o : options)
            ticked[std::size_t(o)] = true;
        QStringList got(5);
        for (const QPointF &p : speeds)
            for (const auto &done : t.check(float(p.x()), ticked, std::uint32_t(p.y()))) {
                QVERIFY(got[done.option].isEmpty()); // each run once
                got[done.option] = done.noTime == SpeedTrial::NoTime::AlreadyMoving       ? QStringLiteral("moving")
                                   : done.noTime == SpeedTrial::NoTime::StopNotAboveStart ? QStringLiteral("stop")
                                                                                          : SpeedTrial::resultText(done.seconds);
                ticked[std::size_t(done.option)] = false;
            }
        QCOMPARE(got, results);
    }

    void speedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        for (const char *ok : {"0", "62", "999"})
            QTest::newRow(ok) << QString(ok) << true;
        for (const char *bad : {"1000", "6a", " 62", "", "-1", "6.2"})
            QTest::newRow(bad[0] ? bad : "empty") << QString(bad) << false;
    }
    void speedText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(SpeedTrial::validSpeedText(text), valid);
    }

    void trialWindow()
    {
        TestEnv env;
        ManualTick clock;
        auto beeps = std::make_shared<CountingBeeper>();
        beeper::install(beeps);
        startup::writeDefaults("/opt");
        EcuLink link;
        showLinkNotices(link);
        auto *w = new SpeedTrialWindow(nullptr, &link);
        QCOMPARE(w->windowTitle(), QString("Speed Trial"));
        QCOMPARE(w->txtCustomSpeed()->text(), QString("62"));
        QCOMPARE(w->txtCustomStart()->text(), QString("40"));
        QCOMPARE(w->txtCustomStop()->text(), QString("120"));
        QVERIFY(!w->btnCancel()->isEnabled());
        QVERIFY(w->lblMsg()->isHidden());

        // No speed yet: nothing, not a "0". Not armed: the speed shows, nothing is timed.
        QCOMPARE(w->lblSpeed()->text(), QString());
        w->checkSpeed(33.0f);
        QCOMPARE(w->lblSpeed()->text(), QString("33"));
        QVERIFY(w->lblMsg()->isHidden());

        // A bad custom speed of a ticked option: message, not armed.
        w->chcTime(3)->setChecked(true);
        w->txtCustomSpeed()->setText("6x");
        w->btnStart()->click();
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        QCOMPARE(env.messages->messages[0].text, QString("Invalid speed entered"));
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        QVERIFY(!w->armed());
        // Unticked, its box is not looked at.
        w->chcTime(3)->setChecked(false);
        w->chcTime(0)->setChecked(true);
        w->chcTime(2)->setChecked(true);
        w->btnStart()->click();
        QVERIFY(w->armed());
        QVERIFY(!w->chcTime(0)->isEnabled());
        QVERIFY(!w->txtCustomStop()->isEnabled());
        QVERIFY(!w->lblMsg()->isHidden());

        const QList<QPointF> run{{0, 1000}, {12.5, 2000}, {50, 4000}, {60, 7200}, {100, 9000}};
        for (const QPointF &p : run) {
            clock.now = std::uint32_t(p.y());
            w->checkSpeed(float(p.x()));
        }
        QCOMPARE(w->lblSpeed()->text(), QString("100"));
        QCOMPARE(w->lblTime(0)->text(), QString("5.2"));
        QCOMPARE(w->lblTime(2)->text(), QString("5"));
        QCOMPARE(w->lblTime(0)->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(!w->chcTime(0)->isChecked());
        QVERIFY(w->armed()); // disarms at the next value
        QCOMPARE(beeps->count, 0);
        w->checkSpeed(101.0f);
        QVERIFY(!w->armed());
        QCOMPARE(beeps->count, 1);
        QVERIFY(w->chcTime(0)->isEnabled());
        QCOMPARE(w->lblTime(0)->text(), QString("5.2")); // results stay until the next Activate
        QVERIFY(PictureFolder().save(w->grab(), "SpeedTrialWindow-unit"));

        // Activate with nothing ticked arms; the next value disarms with a beep.
        w->btnStart()->click();
        QCOMPARE(w->lblTime(0)->text(), QString("0"));
        QCOMPARE(w->lblTime(0)->palette().color(QPalette::WindowText), QColor(Qt::black));
        w->checkSpeed(20.0f);
        QVERIFY(!w->armed());
        QCOMPARE(beeps->count, 2);

        // Already moving when timing starts: no time, and the window says why.
        w->chcTime(0)->setChecked(true);
        w->btnStart()->click();
        QCOMPARE(w->lblMsg()->text(), QString("* Time will start when Speed > Start speed"));
        w->checkSpeed(70.0f);
        QCOMPARE(w->lblTime(0)->text(), QString());
        QCOMPARE(w->lblMsg()->text(), QString("No time: already moving when timing started"));
        QVERIFY(!w->chcTime(0)->isChecked());
        w->checkSpeed(70.0f);
        QVERIFY(!w->armed());
        // Disarmed, the reason stays with the empty result until the next Activate.
        QVERIFY(!w->lblMsg()->isHidden());
        QCOMPARE(w->lblMsg()->text(), QString("No time: already moving when timing started"));
        w->checkSpeed(72.0f);
        QVERIFY(!w->lblMsg()->isHidden());

        // A custom stop at or below the custom start: told at Activate, not armed.
        const std::size_t told = env.messages->messages.size();
        w->chcTime(4)->setChecked(true);
        w->txtCustomStart()->setText("80");
        w->txtCustomStop()->setText("80");
        w->btnStart()->click();
        QCOMPARE(env.messages->messages.size(), told + 1);
        QCOMPARE(env.messages->messages.back().text,
                 QString("The custom stop speed must be above the custom start speed."));
        QVERIFY(!w->armed());
        w->chcTime(4)->setChecked(false);

        // Close stores the boxes that hold a speed, keeps the stored value of one that does
        // not, and stops the stream once.
        w->txtCustomStart()->setText("3x");
        w->txtCustomStop()->setText("95");
        w->close();
        QCOMPARE(settings::read("Trial", "customStart"), QString("40"));
        QCOMPARE(settings::read("Trial", "customStop"), QString("95"));
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        link.setState({});
        w->close();
        QCOMPARE(link.state(), ReceiveState());
        delete w;
        beeper::install(nullptr);
    }

    // The window laid out from its size: three columns and four rows, the bar's container
    // from the whole height. Pixels as the user sees them, the container in twips.
    void tripLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("container");
        QTest::addColumn<QList<QRect>>("frames"); // distance, fuel, trip economy, current economy
        QTest::addColumn<QRect>("value");         // each value label in its frame
        QTest::addColumn<QRect>("reset");
        QTest::newRow("designed size") << QSize(678, 356) << QRectF(4068, 267, 2034, 4806)
                                       << QList<QRect>{{23, 53, 181, 71}, {23, 142, 181, 71}, {23, 231, 181, 71},
                                                       {475, 142, 181, 71}}
                                       << QRect(18, 15, 145, 50) << QRect(497, 62, 136, 53);
        QTest::newRow("larger") << QSize(900, 600) << QRectF(5400, 450, 2700, 8100)
                                << QList<QRect>{{30, 90, 240, 120}, {30, 240, 240, 120}, {30, 390, 240, 120},
                                                {630, 240, 240, 120}}
                                << QRect(24, 25, 192, 84) << QRect(660, 105, 180, 90);
    }
    void tripLayout()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, container);
        QFETCH(QList<QRect>, frames);
        QFETCH(QRect, value);
        QFETCH(QRect, reset);
        TestEnv env;
        writeTripSettings();
        EcuLink link;
        showLinkNotices(link);
        std::unique_ptr<TripComputerWindow> w(new TripComputerWindow(nullptr, &link));
        w->resize(size);
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), size, testwait::limitMs());
        QCOMPARE(QRectF(w->barContainer()->leftTwips(), w->barContainer()->topTwips(), w->barContainer()->widthTwips(),
                        w->barContainer()->heightTwips()),
                 container);
        const QGroupBox *boxes[4] = {w->distanceBox(), w->fuelBox(), w->tripEconomyBox(), w->currentEconomyBox()};
        const QLabel *values[4] = {w->lblDistance(), w->lblFuel(), w->lblTripEcon(), w->lblCurEcon()};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(boxes[k]->geometry(), frames[k]);
            QCOMPARE(values[k]->geometry(), value);
        }
        QCOMPARE(w->btnReset()->geometry(), reset);
    }

    void tripWindow()
    {
        TestEnv env;
        ManualTick clock;
        writeTripSettings();
        settings::write("Trip", "Distance", "12.34");
        settings::write("Trip", "Fuel", "1.5");
        EcuLink link;
        showLinkNotices(link);
        UserPreferences prefs;
        clock.now = 5000;
        auto *live = new LiveValues;
        auto *w = new TripComputerWindow(nullptr, &link, live, prefs);
        live->setParent(w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        // No interval measured yet: no current economy, no bar.
        QCOMPARE(w->lblCurEcon()->text(), QString());
        QVERIFY(w->barFill()->isHidden());
        QCOMPARE(w->currentEconomyBox()->title(), QString("Current Economy L/100Km"));
        QCOMPARE(w->btnReset()->text(), QString("Reset"));
        // Stored totals show at once.
        QCOMPARE(w->lblDistance()->text(), QString("12.3"));
        QCOMPARE(w->lblFuel()->text(), QString("1.50"));
        QCOMPARE(w->size(), QSize(678, 356)); // the designed 10170 x 5340 twips
        QCOMPARE(w->scaleLabel(3)->text(), QString("30"));

        live->decodeFrame([](float *v, QString *) {
            v[0] = 3000;
            v[6] = 100;
            v[12] = 2.5f;
            return true;
        });
        clock.now = 6000;
        w->setTripDisplay();
        clock.now = 7000;
        w->setTripDisplay();
        QCOMPARE(w->lblCurEcon()->text(), QString("5.6"));
        QCOMPARE(w->econBar().value(), 5.62f);
        QCOMPARE(w->trip().totalDistance, 12.34 + 2 * 100.0 / 3600);
        QVERIFY(PictureFolder().save(w->grab(), "TripComputerWindow-unit"));

        // Ten seconds on, the totals are stored while the window stays open. Nine of them
        // without a block are a stall, which adds nothing.
        clock.now = 16000;
        w->setTripDisplay();
        QCOMPARE(settings::read("Trip", "Distance").toDouble(), convert::roundTo(w->trip().totalDistance, 6));
        // After the stall the economy of before is not the current one.
        QCOMPARE(w->lblCurEcon()->text(), QString());
        QVERIFY(w->barFill()->isHidden());

        // Reset: totals 0 at once, labels at the next sample; a close stores "0".
        w->btnReset()->click();
        QCOMPARE(w->lblDistance()->text(), QString("12.4"));
        QCOMPARE(settings::read("Trip", "Distance"), QString("0"));
        prefs.setMph(true);
        live->setValue(6, 0); // slowing to a stop: standing, miles show what km/h shows, no stale figure
        clock.now = 17000;
        w->setTripDisplay();
        const QString current = w->lblCurEcon()->text();
        QVERIFY(current != "5.6");
        clock.now = 18000;
        w->setTripDisplay();
        QCOMPARE(w->trip().currentEconomy, 0.0);
        QCOMPARE(w->lblCurEcon()->text(), QString("0.0"));
        QCOMPARE(w->econBar().value(), 0.0f); // the bar on its 0-30 scale, empty
        QCOMPARE(w->distanceBox()->title(), QString("Distance Travelled Km")); // captions from the load
        clock.now = 19000;
        live->setValue(6, 100);
        w->setTripDisplay();
        QCOMPARE(w->lblDistance()->text(), QString("0.0"));
        w->close();
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        QVERIFY(settings::read("Trip", "Distance").toDouble() > 0);
        QCOMPARE(env.messages->messages.size(), std::size_t(0));
        delete w;

        // Miles captions at load; destroyed without a close, the totals are still kept.
        settings::write("Trip", "USgallon", "0");
        settings::write("Trip", "Distance", "3");
        link.setState({});
        LiveValues moving; // the readings the first window had last
        moving.decodeFrame([](float *v, QString *) {
            v[0] = 3000;
            v[6] = 100;
            v[12] = 2.5f;
            return true;
        });
        auto *m = new TripComputerWindow(nullptr, &link, &moving, prefs);
        QCOMPARE(m->fuelBox()->title(), QString("Fuel Used Gal"));
        QCOMPARE(m->currentEconomyBox()->title(), QString("Current Economy MPG"));
        QCOMPARE(m->lblDistance()->text(), QString("1.9"));
        clock.now = 20000;
        m->setTripDisplay();
        delete m;
        QVERIFY(settings::read("Trip", "Distance").toDouble() > 3);
        QCOMPARE(link.state(), ReceiveState());
    }

    // The window with an unreadable stored distance and a stalled stream: told once, the stored
    // text survives the periodic saves and the close, and the stall adds nothing.
    void tripWindowUnreadableAndStalled()
    {
        TestEnv env;
        ManualTick clock;
        writeTripSettings();
        settings::write("Trip", "Distance", "twelve");
        settings::write("Trip", "Fuel", "12.5");
        EcuLink link;
        showLinkNotices(link);
        clock.now = 1000;
        auto *live = new LiveValues;
        auto *w = new TripComputerWindow(nullptr, &link, live);
        live->setParent(w);
        // The clock is held by hand here: wait on the real one.
        QVERIFY(QTest::qWaitFor([&] { return env.messages->messages.size() == 1; }, testwait::limitMs()));
        QVERIFY(env.messages->messages[0].text.contains("could not be read"));
        live->decodeFrame([](float *v, QString *) {
            v[0] = 3000;
            v[6] = 100;
            v[12] = 2.5f;
            return true;
        });
        for (int k = 1; k <= 200; ++k) { // 20 s of blocks, then a minute without any
            clock.now = 1000 + std::uint32_t(k) * 100;
            w->setTripDisplay();
        }
        const double driven = w->trip().totalDistance;
        QVERIFY(std::abs(driven - 20000 * 100.0 / 3600000) < 1e-9);
        clock.now += 60000;
        w->setTripDisplay();
        QCOMPARE(w->trip().totalDistance, driven);
        QCOMPARE(w->lblDistance()->text(), QString("0.6"));
        // The stored fuel restarted with the distance: this trip's economy, not 12.5 L over 0.6 km.
        QCOMPARE(w->lblFuel()->text(), QString("0.03"));
        QCOMPARE(w->lblTripEcon()->text(), QString("5.6"));
        QCOMPARE(settings::read("Trip", "Distance"), QString("twelve"));
        QCOMPARE(settings::read("Trip", "Fuel"), QString("12.5")); // kept with its partner
        w->close();
        QCOMPARE(settings::read("Trip", "Distance"), QString("twelve"));
        QCOMPARE(settings::read("Trip", "Fuel"), QString("12.5"));
        QTest::qWait(50);
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        delete w;
    }

    void tripWindowClosesOnPress()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        auto *w = new TripComputerWindow(nullptr, &link);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TripComputerWindow> guard(w);
        w->show();
        QTest::mouseClick(w->btnReset(), Qt::LeftButton);
        QVERIFY(guard);
        QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(waitFor([&] { return guard.isNull(); }, 1000));
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
    }

    // The totals could not be stored: said so, not passed over.
    void tripSaveFailureIsReported()
    {
        TestEnv env;
        QTemporaryFile file;
        QVERIFY(file.open());
        EcuLink link;
        showLinkNotices(link);
        auto *w = new TripComputerWindow(nullptr, &link);
        settings::setLocation(file.fileName() + "/cannot");
        w->close();
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        QCOMPARE(env.messages->messages[0].text, QString("The trip totals could not be saved."));
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        delete w;
    }

    // The chains' states by hand: thresholds, the request walk, a frameless block.
    void chainStates()
    {
        TestEnv env;
        ManualTick clock;
        writeTripSettings();
        Rig rig;
        rig.feed(DrivingStates::kTrialEntry, hex("00 CF"));
        QCOMPARE(rig.link.state(), DrivingStates::kTrialCommand);
        QVERIFY(rig.trial());
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        rig.feed(DrivingStates::kTrialCommand, hex("A5"));
        QCOMPARE(rig.link.state(), DrivingStates::kTrialEcho);
        rig.feed(DrivingStates::kTrialEcho, hex("5A")); // not the echo: waits
        QCOMPARE(rig.link.state(), DrivingStates::kTrialEcho);
        rig.feed(DrivingStates::kTrialEcho, hex("0B"));
        QCOMPARE(rig.link.state(), DrivingStates::kTrialStream);
        QCOMPARE(rig.link.port().readThreshold(), 6);
        const int progress = rig.link.progress();
        rig.feed(DrivingStates::kTrialStream, hex("00 FF 01 32 FF 01 32 FF 01"));
        QCOMPARE(rig.view.live.value(6), 100.0f);
        QVERIFY(rig.link.progress() != progress);
        rig.trial()->close();
        QCOMPARE(rig.link.state(), EcuLink::kIdleEntry);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.trial(), testwait::limitMs()); // the manual clock stands: waits by the test's own timer

        rig.link.chain().requestList() = {0x00, 0x01, 0x14, 0x15, 0x0B};
        rig.feed(DrivingStates::kTripEntry, hex("CF"));
        QCOMPARE(rig.link.state(), DrivingStates::kTripCommand);
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(int(rig.link.chain().listIndex()), k);
            rig.feed(DrivingStates::kTripCommand, hex("A5"));
            QCOMPARE(rig.link.state(), DrivingStates::kTripEcho);
            rig.feed(DrivingStates::kTripEcho, QByteArray(1, char(rig.link.chain().requestList()[std::size_t(k)])));
        }
        QCOMPARE(rig.link.state(), DrivingStates::kTripStream);
        QCOMPARE(rig.link.port().readThreshold(), 14);
        TripComputerWindow *w = rig.trip();
        QVERIFY(w);
        clock.now = 1000;
        rig.feed(DrivingStates::kTripStream, hex("FF 05 00 F0 00 FA 32 FF 05 00 F0 00 FA 32 FF 05"));
        QCOMPARE(rig.view.live.value(0), 3000.0f);
        const double before = w->trip().totalDistance;
        clock.now = 2000;
        rig.feed(DrivingStates::kTripStream, hex("00 00 00")); // no frame: a sample all the same
        QCOMPARE(w->trip().lastDt, 1000.0);
        QVERIFY(w->trip().totalDistance > before);
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.trip(), testwait::limitMs());
        QCOMPARE(rig.host.opened, (QStringList{"SpeedTrialWindow", "TripComputerWindow"}));

        // A window that is not built: back to the idle stream, not streaming for nobody.
        feature::registerWindow(DrivingStates::kTripWindow, [](QWidget *) { return nullptr; });
        rig.feed(DrivingStates::kTripEntry, hex("CF"));
        QCOMPARE(rig.link.state(), EcuLink::kIdleEntry);
    }

    // Against the simulated ECU, with the tick counter wrapping during the runs.
    void endToEnd()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--value", "0B=00", "--value", "00=00", "--value",
                      "01=F0", "--value", "14=00", "--value", "15=FA"});
        QVERIFY(sim.ready());
        auto beeps = std::make_shared<CountingBeeper>();
        beeper::install(beeps);
        Rig rig;
        StreamTick clock(rig.link);
        QVERIFY(connectEngine(rig));
        // While the clock steps it moves only with the stream: the test waits by its own timer.
        const int limit = testwait::limitMs();

        // Speed trial: 0-60 and 0-100 from a standstill.
        QVERIFY(engine::start(engine::Function::SpeedTrial, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == DrivingStates::kTrialStream; }, 5000));
        SpeedTrialWindow *t = rig.trial();
        QVERIFY(t);
        t->chcTime(0)->setChecked(true);
        t->chcTime(1)->setChecked(true);
        // The first speed after Activate tells whether the car stood: wait until the armed
        // trial has shown one, rather than taking the speed shown before it for it.
        QVERIFY(waitFor([&] { return t->lblSpeed()->text() == "0"; }, 3000));
        QTest::mouseClick(t->btnStart(), Qt::LeftButton);
        QVERIFY(t->armed());
        t->lblSpeed()->clear();
        clock.step(true);
        QTRY_VERIFY_WITH_TIMEOUT(t->lblSpeed()->text() == "0", limit);
        clock.wrapIn(700);
        // Each step of the run happens after its command is sent and before the test sees
        // it on screen: the times shown lie between those instants of the clock.
        const std::uint32_t sent10 = tick::now();
        QVERIFY(sim.command("value 0B 05")); // 10 km/h: the clock starts
        QTRY_VERIFY_WITH_TIMEOUT(t->lblSpeed()->text() == "10", limit);
        const std::uint32_t seen10 = tick::now();
        QTRY_VERIFY_WITH_TIMEOUT(std::uint32_t(tick::now() - seen10) >= 1500, limit);
        const std::uint32_t sent60 = tick::now();
        QVERIFY(sim.command("value 0B 1E")); // 60
        QTRY_VERIFY_WITH_TIMEOUT(t->lblTime(0)->text() != "0", limit);
        const std::uint32_t seen60 = tick::now();
        QTRY_VERIFY_WITH_TIMEOUT(std::uint32_t(tick::now() - seen60) >= 1000, limit);
        const std::uint32_t sent100 = tick::now();
        QVERIFY(sim.command("value 0B 32")); // 100
        QTRY_VERIFY_WITH_TIMEOUT(!t->armed(), limit);
        const std::uint32_t seen100 = tick::now();
        QVERIFY(seen10 > 0x80000000u && seen100 < 0x80000000u); // the counter has wrapped meanwhile
        clock.step(false);
        QCOMPARE(beeps->count, 1);
        const double r60 = t->lblTime(0)->text().toDouble(), r100 = t->lblTime(1)->text().toDouble();
        const double shown = 5; // the times are shown to a hundredth of a second
        const auto between = [](std::uint32_t from, std::uint32_t to) { return double(std::uint32_t(to - from)); };
        QVERIFY2(r60 * 1000 >= between(seen10, sent60) - shown && r60 * 1000 <= between(sent10, seen60) + shown,
                 qPrintable(t->lblTime(0)->text()));
        QVERIFY2(r100 * 1000 >= between(seen10, sent100) - shown && r100 * 1000 <= between(sent10, seen100) + shown,
                 qPrintable(t->lblTime(1)->text()));
        QVERIFY2(r100 > r60, qPrintable(t->lblTime(1)->text()));
        QVERIFY(PictureFolder().save(t->grab(), "SpeedTrialWindow"));
        rig.view.ecu = kNoPartNumber;
        QTest::keyClick(t, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !rig.trial(); }, 2000));
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));

        // Trip: 3000 rpm, 2.5 ms, 100 km/h: 5.6 L/100 km whatever the intervals.
        settings::write("Trip", "Distance", "10");
        settings::write("Trip", "Fuel", "0.5");
        QVERIFY(sim.command("value 0B 32"));
        QVERIFY(engine::start(engine::Function::Trip, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == DrivingStates::kTripStream; }, 5000));
        QCOMPARE(rig.link.port().readThreshold(), 14);
        TripComputerWindow *w = rig.trip();
        QVERIFY(w);
        QVERIFY(waitFor([&] { return w->lblCurEcon()->text() == "5.6"; }, 3000));
        // The counter jumps to 1 s before its wrap; the interval across the jump adds nothing
        // (a stall), from the next on every sample adds the distance of its interval, also
        // across the wrap: between two readings, the counter's time at 100 km/h.
        clock.step(true);
        clock.wrapIn(1000);
        const std::uint32_t jumped = tick::now();
        QTRY_VERIFY_WITH_TIMEOUT(between(jumped, tick::now()) >= 2 * StreamTick::kStepMs, limit);
        const double distance0 = w->trip().totalDistance;
        const std::uint32_t from = tick::now();
        const auto covered = [&] { return between(from, tick::now()) * 100 / 3600000; };
        QTRY_VERIFY_WITH_TIMEOUT(between(from, tick::now()) >= 2000, limit);
        QCOMPARE(w->lblCurEcon()->text(), QString("5.6"));
        QVERIFY(std::abs(w->econBar().value() - 5.62f) < 0.015f);
        QCOMPARE(w->trip().lastDt, double(StreamTick::kStepMs));
        double km = w->trip().totalDistance - distance0;
        QVERIFY2(std::abs(km - covered()) < 1e-9, qPrintable(QString::number(km)));
        QVERIFY(PictureFolder().save(w->grab(), "TripComputerWindow"));
        QVERIFY(tick::now() < 0x80000000u); // the counter has wrapped meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(between(from, tick::now()) >= 3000, limit);
        km = w->trip().totalDistance - distance0;
        QVERIFY2(std::abs(km - covered()) < 1e-9, qPrintable(QString::number(km)));
        clock.step(false);
        QVERIFY(sim.command("value 0B 00")); // standing: 0.0 and an empty bar
        QVERIFY(waitFor([&] { return w->lblCurEcon()->text() == "0.0"; }, 3000));
        QCOMPARE(w->econBar().value(), 0.0f);
        const double total = w->trip().totalDistance;
        rig.view.ecu = kNoPartNumber;
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !rig.trip(); }, 2000));
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(std::abs(settings::read("Trip", "Distance").toDouble() - total) < 1e-6);
        QVERIFY(rig.view.controlEnabled(UnitControl::TripComputer));
        beeper::install(nullptr);
    }
};

QTEST_MAIN(DrivingToolsTest)
#include "tst_driving_tools.moc"
