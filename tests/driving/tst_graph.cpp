/*
 * Exercises the chart data classes and the widget that draws them from the outside, through
 * signals, getters, saved state and pixels. A change to a point climbs through its Points and
 * Dataset to Datasets, where a spy counts it. The drawing tests fix the pixel size first, then set
 * scale and series options, add values and sample the resulting picture. Positions are worked out
 * in twips, 15 to a pixel, so a chart of 161 by 81 pixels spans 2400 by 1200. The collections are
 * indexed from 1.
 */
#include "driving/ChartData.h"
#include "driving/ui/Graph.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <stdexcept>

namespace {

// A chart without border, so its drawing area is exactly width x height pixels.
void size(Graph &g, int w, int h)
{
    g.setBorderStyle(0);
    g.resize(w, h);
}

// Masking drops the alpha byte that pixel() returns on top, so results compare directly with the
// 0xRRGGBB constants below.
QRgb px(const Graph &g, int x, int y) { return g.picture().pixel(x, y) & 0xFFFFFF; }

constexpr QRgb kBlack = 0x000000;
// Graph colours keep red in the low byte while QRgb keeps it in the third, so a colour of 255 is
// drawn as 0xFF0000. Green reads the same both ways.
constexpr QRgb kGreen = 0x00FF00; // 65280 as 0xBBGGRR
constexpr QRgb kWhite = 0xFFFFFF;

} // namespace

// Qt Test runs the private slots in declaration order and calls a test once for each row of the
// _data slot that shares its name. The class has no fields, so nothing carries over from one test
// to the next.
class TestGraph : public QObject {
    Q_OBJECT
private slots:
    void pointsAddRaisesChanged_data();
    void pointsAddRaisesChanged();
    void sameValueRaisesNothing();
    void removeAndClear();
    void outOfRangeFails();
    void changesReachDatasetsOnce();
    void detachedMembersAreQuiet();

    void defaultsAndState();
    void shortStateEntriesPadWithBlanks();
    void trimsToFixedPoints();
    void slotPositions_data();
    void slotPositions();
    void drawsLineGridAndBackground();
    void redrawOffSuspendsDrawing();
    void axisPosition_data();
    void axisPosition();
    void fadeInWidensBars();
    void degenerateScalesDoNotFail_data();
    void degenerateScalesDoNotFail();
    void designModeShowsSample();
};

// Adding 12.5 signals twice, and at the first signal the count is still 0: the value is announced
// before the point is counted. Adding 0 gives a single signal, with the count already 1.
void TestGraph::pointsAddRaisesChanged_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("firstCount");
    QTest::newRow("zero") << 0.0 << 1 << 1;
    QTest::newRow("non-zero") << 12.5 << 2 << 0;
}

void TestGraph::pointsAddRaisesChanged()
{
    QFETCH(double, value);
    QFETCH(int, events);
    QFETCH(int, firstCount);
    Points pts;
    std::vector<int> counts;
    // A lambda rather than a QSignalSpy, because the count has to be read while the signal is
    // being raised; a spy could only show it afterwards.
    connect(&pts, &Points::Changed, this, [&] { counts.push_back(pts.count()); });
    auto p = pts.add(value);
    QCOMPARE(int(counts.size()), events);
    QCOMPARE(counts.front(), firstCount);
    QCOMPARE(p->value(), value);
    QCOMPARE(pts.count(), 1);
}

// Setters must compare before they signal. The spy starts after the adds, and each call then
// writes what is already held, true for visible and false for caps being the defaults.
void TestGraph::sameValueRaisesNothing()
{
    Datasets sets;
    auto set = sets.add();
    auto p = set->points().add(3);
    QSignalSpy spy(&sets, &Datasets::Changed);
    p->setValue(3);
    set->setVisible(true);
    set->setLineColor(set->lineColor());
    set->setShowCaps(false);
    QCOMPARE(spy.count(), 0);
}

void TestGraph::removeAndClear()
{
    Points pts;
    auto a = pts.add(1);
    auto b = pts.add(2);
    auto c = pts.add(3);
    QSignalSpy spy(&pts, &Points::Changed);
    pts.remove(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(pts.count(), 2);
    // Removal closes the gap: b moves from index 2 to 1 and c from 3 to 2, as the same shared
    // objects.
    QCOMPARE(pts.item(1), b);
    QCOMPARE(pts.item(2), c);
    pts.clear();
    QCOMPARE(pts.count(), 0);
    // Clearing two points raises one signal, not one for each point.
    QCOMPARE(spy.count(), 2);
    int seen = 0;
    // Range-for must also work on an emptied collection, giving no iterations.
    for (const auto &p : pts)
        seen += p ? 1 : 0;
    QCOMPARE(seen, 0);
}

void TestGraph::outOfRangeFails()
{
    Datasets sets;
    sets.add();
    QSignalSpy spy(&sets, &Datasets::Changed);
    for (int bad : {0, 2, -1}) {
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sets.item(bad));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sets.remove(bad));
        // The set has no points, so 5 (used in place of 0), 2 and -1 all lie outside. item(1)
        // itself is valid, which leaves remove() as the only source of the exception.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, sets.item(1)->points().remove(bad + 1 == 1 ? 5 : bad));
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(sets.count(), 1);
}

void TestGraph::changesReachDatasetsOnce()
{
    Datasets sets;
    auto set = sets.add();
    auto p = set->points().add(0);
    QSignalSpy spy(&sets, &Datasets::Changed);
    p->setValue(7);
    QCOMPARE(spy.count(), 1);
    set->setBarColor(255);
    QCOMPARE(spy.count(), 2);
    set->points().add(12.5); // two Changed of Points -> two of Datasets
    QCOMPARE(spy.count(), 4);
    // Defaults of a new series.
    QCOMPARE(set->lineColor(), 11109204);
    QCOMPARE(set->pointColor(), 16777152);
    QCOMPARE(set->capColor(), 16711680);
    QVERIFY(set->showLines() && set->showBars() && set->showPoints() && !set->showCaps() && set->visible());
}

void TestGraph::detachedMembersAreQuiet()
{
    // Declared outside the block so that the point and its set outlive the Datasets they were
    // added to.
    std::shared_ptr<Point> kept;
    std::shared_ptr<Dataset> keptSet;
    {
        Datasets sets;
        keptSet = sets.add();
        kept = keptSet->points().add(1);
        QSignalSpy spy(&sets, &Datasets::Changed);
        sets.clear();
        keptSet->setVisible(false);
        QCOMPARE(spy.count(), 1); // the clear only
    }
    kept->setValue(5); // its collection is gone: nothing to tell, no crash
    keptSet->points().add(2);
    QCOMPARE(kept->value(), 5.0);
}

void TestGraph::defaultsAndState()
{
    Graph g;
    QCOMPARE(g.backColor(), 16777215);
    QCOMPARE(g.gridColor(), 14671839);
    QCOMPARE(g.fixedPoints(), 20);
    QCOMPARE(g.maxValue(), 100.0);
    QCOMPARE(g.barWidth(), 0.8f);
    QVERIFY(g.redraw() && g.showGrid() && !g.showAxis() && !g.fadeIn());

    QSignalSpy told(&g, &Graph::stateChanged);
    g.setBackColor(0);
    g.setGridColor(32768);
    g.setFixedPoints(80);
    g.setXGridInc(5);
    g.setYGridInc(5);
    g.setMaxValue(30);
    g.setMinValue(5);
    g.setShowAxis(true);
    g.setFadeIn(true);
    g.setBarWidth(0.5f);
    g.setAppearance(0x10000); // held in 16 bits
    // One signal for each of the eleven setters above, including the appearance whose low 16 bits
    // are 0.
    QCOMPARE(told.count(), 11);
    QCOMPARE(g.appearance(), 0);

    // The Graph block as it lies in the container: little-endian, 56 bytes.
    QMap<QString, QByteArray> bag;
    QDataStream in(g.state());
    in >> bag;
    const QByteArray graph = bag.value(QStringLiteral("Graph"));
    const QByteArray control = bag.value(QStringLiteral("Control"));
    QCOMPARE(graph.size(), 56);
    QCOMPARE(control.size(), 6);
    // The offsets are a storage format: moving a field would make states saved earlier load
    // wrongly.
    QCOMPARE(qFromLittleEndian<qint32>(graph.constData() + 8), 32768);
    QCOMPARE(qFromLittleEndian<qint32>(graph.constData() + 12), 80);
    QCOMPARE(qFromLittleEndian<double>(graph.constData() + 28), 30.0);
    // True is stored as a 16-bit -1, not as 1.
    QCOMPARE(qFromLittleEndian<qint16>(graph.constData() + 44), qint16(-1));
    QCOMPARE(qFromLittleEndian<qint16>(control.constData() + 0), qint16(-1));

    Graph h;
    h.setState(g.state());
    QCOMPARE(h.state(), g.state());
    QCOMPARE(h.minValue(), 5.0);
    QCOMPARE(h.barWidth(), 0.5f);
    QVERIFY(h.showAxis() && h.fadeIn());

    h.setState(QByteArray("garbage")); // unreadable: kept as it was
    QCOMPARE(h.state(), g.state());
}

void TestGraph::shortStateEntriesPadWithBlanks()
{
    QMap<QString, QByteArray> bag;
    bag.insert(QStringLiteral("Control"), QByteArray("\xff\xff", 2)); // Redraw only
    bag.insert(QStringLiteral("Graph"), QByteArray(4, '\0'));        // BackColor only
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << bag;
    Graph g;
    g.setState(bytes);
    QVERIFY(g.redraw());
    // Bytes absent from an entry read as 16-bit blanks, 0x0020. A 16-bit field therefore becomes
    // 0x20, and a 32-bit one takes two blanks and becomes 0x00200020.
    QCOMPARE(g.appearance(), 0x20);
    QCOMPARE(g.borderStyle(), 0x20);
    QCOMPARE(g.backColor(), 0);
    QCOMPARE(g.axisColor(), 0x00200020);
    QCOMPARE(g.fixedPoints(), 0x00200020);
}

void TestGraph::trimsToFixedPoints()
{
    Graph g;
    size(g, 161, 81);
    g.setFixedPoints(80);
    auto set = g.datasets().add();
    for (int i = 1; i <= 81; ++i)
        set->points().add(i);
    // The 81st add pushes out the oldest point, value 1, so the series now starts at 2.
    QCOMPARE(set->points().count(), 80);
    QCOMPARE(set->points().item(1)->value(), 2.0);
    // Lowering the limit drops the oldest at once.
    g.setFixedPoints(10);
    QCOMPARE(set->points().count(), 10);
    // Of the values 2 to 81 the newest ten stay, 72 to 81.
    QCOMPARE(set->points().item(1)->value(), 72.0);
    // Zero means no limit, so the next add grows the series to 11 and drops nothing.
    g.setFixedPoints(0);
    set->points().add(1);
    QCOMPARE(set->points().count(), 11);
}

// With n slots and a bar width b, index i lies at b/2 + (i-1) * (2400-b) / (n-1). For the first
// row that is 9 * 2400 / 79 = 273.4, giving 273. Without a limit n is the number of values, and a
// single value is centred, which avoids dividing by zero.
void TestGraph::slotPositions_data()
{
    QTest::addColumn<int>("fixed");
    QTest::addColumn<int>("values");
    QTest::addColumn<double>("bar");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("x");
    // W = 2400 twips for a 161 pixel wide chart.
    QTest::newRow("10 of 80 from the left") << 80 << 10 << 0.0 << 10 << 273;
    QTest::newRow("first slot at the edge") << 80 << 10 << 0.0 << 1 << 0;
    QTest::newRow("unlimited, one value in the middle") << 0 << 1 << 0.0 << 1 << 1200;
    QTest::newRow("unlimited, last at right") << 0 << 5 << 0.0 << 5 << 2400;
    QTest::newRow("bars keep half a bar in") << 4 << 4 << 200.0 << 1 << 100;
    QTest::newRow("last bar half a bar in") << 4 << 4 << 200.0 << 4 << 2300;
}

void TestGraph::slotPositions()
{
    QFETCH(int, fixed);
    QFETCH(int, values);
    QFETCH(double, bar);
    QFETCH(int, index);
    QFETCH(int, x);
    Graph g;
    size(g, 161, 81);
    g.setFixedPoints(fixed);
    Points pts;
    for (int i = 0; i < values; ++i)
        pts.add(50);
    const auto list = g.pointCoordinates(pts, {0, 2400, 0, 1200}, bar);
    QCOMPARE(int(list.size()), values);
    // The rows count from 1 like the collections, while the returned list starts at 0.
    QCOMPARE(list[std::size_t(index - 1)].X, x);
    QCOMPARE(list[std::size_t(index - 1)].Y, 600); // 50 of 0..100 halfway down
}

void TestGraph::drawsLineGridAndBackground()
{
    // The wide-band strip chart: 5 to 30 by 5, black, dark green grid, green line.
    Graph g;
    size(g, 161, 81); // W 2400, H 1200 twips: pixels 0..160, 0..80
    g.setBackColor(0);
    g.setGridColor(32768);
    g.setFixedPoints(0);
    g.setXGridInc(0);
    g.setYGridInc(5);
    g.setMaxValue(30);
    g.setMinValue(5);
    auto set = g.datasets().add();
    set->setShowBars(false);
    set->setShowPoints(false);
    set->setLineColor(65280);
    set->points().add(5);
    set->points().add(30);

    const QImage &img = g.picture();
    QCOMPARE(img.size(), QSize(161, 81));
    // Z = 1200/25*30 = 1440: value 5 at y 1200 (bottom), 30 at y 0 (top).
    QCOMPARE(px(g, 0, 80), kGreen);
    QCOMPARE(px(g, 160, 0), kGreen);
    // The line climbs from bottom left to top right, so its midpoint is the centre of the chart.
    QCOMPARE(px(g, 80, 40), kGreen);
    // Grid lines at the heights of 5 + 30 - 5j: 240 twips apart, from the bottom.
    const QRgb dark = 0x008000;
    // Column 150 is free of the data line here, which passes it near row 5.
    QCOMPARE(px(g, 150, 80 - 16), dark); // y = 1200 - 240 twips -> pixel 64
    QCOMPARE(px(g, 150, 80 - 32), dark);
    // Background elsewhere.
    QCOMPARE(px(g, 150, 70), kBlack);
    QCOMPARE(px(g, 10, 10), kBlack);
}

void TestGraph::redrawOffSuspendsDrawing()
{
    Graph g;
    size(g, 101, 51);
    g.setShowGrid(false);
    g.setFixedPoints(0);
    auto set = g.datasets().add();
    set->setShowBars(false);
    set->setShowPoints(false);
    set->setLineColor(255);
    g.setRedraw(false);
    set->points().add(0);
    set->points().add(100);
    // Nothing drawn yet: the diagonal is still white.
    QCOMPARE(px(g, 50, 25), kWhite);
    // Switching redraw back on must itself paint the points added meanwhile, as nothing else
    // changes before the next sample.
    g.setRedraw(true);
    QCOMPARE(px(g, 50, 25), QRgb(0xFF0000)); // 255 is red
}

// The horizontal axis stands at value 0. For -10 to 30 it is 30/40 of the height from the top: 900
// twips, or pixel 60.
void TestGraph::axisPosition_data()
{
    QTest::addColumn<double>("minV");
    QTest::addColumn<double>("maxV");
    QTest::addColumn<int>("row");
    // H = 1200 twips, 81 pixels high.
    QTest::newRow("-10..30 at three quarters") << -10.0 << 30.0 << 60;
    QTest::newRow("0..100 on the bottom") << 0.0 << 100.0 << 80;
    QTest::newRow("-50..0 on the top") << -50.0 << 0.0 << 0;
}

void TestGraph::axisPosition()
{
    QFETCH(double, minV);
    QFETCH(double, maxV);
    QFETCH(int, row);
    Graph g;
    size(g, 161, 81);
    g.setShowGrid(false);
    g.setShowAxis(true);
    g.setMinValue(minV);
    g.setMaxValue(maxV);
    auto set = g.datasets().add();
    set->setShowBars(false);
    set->setShowPoints(false);
    set->setShowLines(false);
    set->points().add(minV);
    QCOMPARE(px(g, 100, row), kBlack);
    QCOMPARE(px(g, 0, 30), kBlack); // the vertical axis
    // A row away from the axis must stay blank; 20 replaces 40 should a data row ever put the axis
    // on 40.
    QCOMPARE(px(g, 100, row == 40 ? 20 : 40), kWhite);
}

void TestGraph::fadeInWidensBars()
{
    Graph g;
    size(g, 161, 81);
    g.setShowGrid(false);
    g.setFixedPoints(80);
    g.setFadeIn(true);
    auto set = g.datasets().add();
    set->setShowLines(false);
    set->setShowPoints(false);
    set->setBarColor(255);
    for (int i = 0; i < 10; ++i)
        set->points().add(100);
    // b = 2400 / 10 * 0.8 = 192 twips, still at the slots of 80: the tenth bar
    // spans 252..444 twips (pixels 16..29), nothing lies beyond.
    QCOMPARE(px(g, 25, 40), QRgb(0xFF0000));
    // Pixel 35 is 525 twips, past the end of the last bar at 444.
    QCOMPARE(px(g, 35, 40), kWhite);
    g.setFadeIn(false); // b = 2400 / 80 * 0.8 = 24 twips: narrow bars up to pixel 19
    QCOMPARE(px(g, 25, 40), kWhite);
}

// Each row strains the scaling: a zero or negative span, a negative slot count, or a position too
// large for a 32-bit integer. In the last row, value 0 lies 1e9 units below a range one unit high.
void TestGraph::degenerateScalesDoNotFail_data()
{
    QTest::addColumn<double>("minV");
    QTest::addColumn<double>("maxV");
    QTest::addColumn<int>("fixed");
    QTest::addColumn<double>("value");
    QTest::newRow("flat range") << 50.0 << 50.0 << 20 << 50.0;
    QTest::newRow("inverted range") << 100.0 << 0.0 << 20 << 30.0;
    QTest::newRow("negative slots") << 0.0 << 100.0 << -3 << 30.0;
    QTest::newRow("huge value") << 0.0 << 100.0 << 20 << 1e300;
    QTest::newRow("tiny step far off") << 1e9 << 1e9 + 1 << 20 << 0.0;
}

void TestGraph::degenerateScalesDoNotFail()
{
    QFETCH(double, minV);
    QFETCH(double, maxV);
    QFETCH(int, fixed);
    QFETCH(double, value);
    Graph g;
    size(g, 161, 81);
    g.setMinValue(minV);
    g.setMaxValue(maxV);
    g.setFixedPoints(fixed);
    auto set = g.datasets().add();
    set->setShowCaps(true);
    set->points().add(value);
    set->points().add(value);
    // Reaching this line with a picture of full size is the whole check for most rows.
    QCOMPARE(g.picture().size(), QSize(161, 81));
    // The two points fill the first of 20 slots and their bars end near pixel 14, so column 80 is
    // clear of them.
    if (minV == maxV) // all values on the top edge, no horizontal grid
        QCOMPARE(px(g, 80, 40), kWhite);
}

void TestGraph::designModeShowsSample()
{
    Graph g;
    size(g, 161, 81);
    g.setDesignMode(true);
    g.setRedraw(false); // ignored in design mode
    g.refresh();
    // The sample series is added by the widget itself; the test never adds one.
    QCOMPARE(g.datasets().count(), 1);
    QCOMPARE(g.datasets().item(1)->points().count(), 11);
    QCOMPARE(g.datasets().item(1)->points().item(1)->value(), 80.0);
}

// The generated moc code is included below because a Q_OBJECT class defined in a .cpp file needs
// its meta-object code in the same translation unit.
QTEST_MAIN(TestGraph)
#include "tst_graph.moc"
