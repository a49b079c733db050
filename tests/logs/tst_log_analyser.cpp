/*
 * Checks the log analyser from the bottom up: first the arithmetic for scroll range, zoom, cursor
 * and trace scales, then a real window fed with log files, then the graph and read-out widgets
 * alone. Window tests write a log into a TestEnv folder, hand its path to openLog and wait until
 * isLoading is false before looking at anything, because the load ends through the event loop.
 * After that they tick boxes, zoom, scroll or click and compare traces, read-outs, button states
 * and recorded messages. Widths and positions of graphs are in twips, 15 to the pixel; cursor
 * records count from 1, while indexes into a trace's values count from 0.
 */
#include "logs/DataLogFile.h"
#include "logs/LogAnalysis.h"
#include "logs/ui/AnalyserGraph.h"
#include "logs/ui/LogAnalyserWindow.h"
#include "logs/ui/ReadOutLabel.h"
#include <cmath>
#include "support/PictureFolder.h"
#include "support/FifoWatch.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// A log as the logger writes it; `records` are the data fields after the time.
QString writeLog(const QString &folder, const QString &name, const QStringList &captions,
                 const QList<QStringList> &records)
{
    // The log goes through the same DataLogFile, headerLine and recordLine that the tests include
    // from the logs code, so a change of the file format reaches these tests without edits here. A
    // null string comes back if the file cannot be created.
    const QString path = folder + QLatin1Char('/') + name;
    datalog::DataLogFile file;
    if (!file.create(path, datalog::headerLine(captions)))
        return QString();
    // The addition happens before the record is built, so the first record is stamped 100 ms, the
    // second 200 ms and so on; no record carries time 0.
    std::uint64_t ms = 0;
    for (const QStringList &r : records)
        file.writeRecord(datalog::recordLine(ms += 100, r));
    file.close();
    return path;
}

// Puts the bytes on disk exactly as given, which writeLog cannot do: this is how the tests get
// logs that are cut off, too wide or without any record. The QFile closes, and so flushes, when
// the function returns, before a caller can open the path.
QString writeRaw(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A log as the program writes it under a locale with digits of its own.
QString arabicLog(const QString &folder)
{
    // The default locale must be set before the field values are built, since valueText is called
    // while the arguments of writeLog are put together. The row that uses this log expects 87.5
    // and -0.25 in plain digits with a dot, so the values must not follow the locale.
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    const QString path = writeLog(folder, QStringLiteral("arabic.log"),
                                  {QStringLiteral("Water Temp C"), QStringLiteral("Boost"), QStringLiteral("AC")},
                                  {{datalog::valueText(87.5f), datalog::valueText(-0.25f), QStringLiteral("On")},
                                   {datalog::valueText(90.0f), datalog::valueText(1.5f), QStringLiteral("Off")}});
    // The default locale is shared by the whole process. It is put back to C before returning, so
    // that the window which reads the log, and the tests that follow, run under C.
    QLocale::setDefault(QLocale::c());
    return path;
}

// The columns of a read-out cell's picture where its text is drawn.
std::pair<int, int> inkedColumns(QLabel *label)
{
    // Grabbing paints the label into a picture even if it is not on screen. The columns returned
    // are pixels of that picture, so comparing them with the label's width() relies on a device
    // pixel ratio of 1.
    const QImage image = label->grab().toImage();
    // Ink is whatever differs from the palette's Window colour, so the check works for any colours
    // a cell has at that moment. The alpha byte is masked off on both sides, as only red, green
    // and blue matter.
    const QRgb back = label->palette().color(QPalette::Window).rgb();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) != (back & 0xFFFFFF)) {
                if (first < 0)
                    first = x;
                last = x;
                // One differing pixel settles a column, so the rest of it is skipped. With nothing
                // drawn the result is {-1, -1}, which fails the callers' test that first is at
                // least 1.
                break;
            }
    return {first, last};
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data is
// not a test of its own: it fills a table, and the slot of the same name without the ending then
// runs once for each row.
class TestLogAnalyser : public QObject {
    Q_OBJECT
private slots:
    void scrollRange_data();
    void scrollRange();
    void zoomWidths();
    void cursorFromMouse_data();
    void cursorFromMouse();
    void coloursAndValues();
    void layoutUnits();

    void loadsAndReadsOut();
    void loadRunsBesideTheWindow();
    void ticksDrawTraces();
    void cursorButtons();
    void zoomAndScroll();
    void brokenLogs_data();
    void brokenLogs();
    void oneRecordDrawsFlat();
    void badFieldIsAGapToldOnce();
    void cursorAgreesWithReadOut_data();
    void cursorAgreesWithReadOut();
    void cursorButtonsFollowCursor();
    void rendersLoadedLog();
    void logsAsTheyStand_data();
    void logsAsTheyStand();
    void greatestZoomReachesTheEnd();
    void readingBetweenGapsIsAPoint_data();
    void readingBetweenGapsIsAPoint();
    void longReadOutsStayReadable_data();
    void longReadOutsStayReadable();
};

void TestLogAnalyser::scrollRange_data()
{
    // The first column is the graph's width in twips; the other three are what scrollRange must
    // answer for it. The scroll bar's value times step is the distance scrolled, so max times step
    // has to cover the overhang, that is graph width less container width.
    QTest::addColumn<double>("graph");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("large");
    // Containers 9000 twips wide.
    QTest::newRow("fits") << 9000.0 << 0 << 1 << 10;
    // The overhang is 20000 - 9000 = 11000 and fits the bar at one twip a step. The large change
    // is a fiftieth of max: 11000 / 50 = 220.
    QTest::newRow("20000 records") << 20000.0 << 11000 << 1 << 220;
    // Rounded up: the bar's end reaches the graph's end.
    QTest::newRow("100000 records") << 100000.0 << 30334 << 3 << 606;
    // This is the largest overhang that still gets step 1. One twip more, in the next row, doubles
    // the step and halves max to 32766 / 2 = 16383, so an edit to the limit shows up in one of
    // these two rows.
    QTest::newRow("overhang 32765") << 41765.0 << 32765 << 1 << 655;
    QTest::newRow("overhang 32766") << 41766.0 << 16383 << 2 << 327;
    QTest::newRow("overhang 40000") << 49000.0 << 20000 << 2 << 400;
    // The last two rows pin the lower bound of the large change. 549 / 50 is cut to 10 and 550 /
    // 50 is 11; a max of 0, as in the first row, still gives 10.
    QTest::newRow("max 549") << 9549.0 << 549 << 1 << 10;
    QTest::newRow("max 550") << 9550.0 << 550 << 1 << 11;
}

void TestLogAnalyser::scrollRange()
{
    QFETCH(double, graph);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(int, large);
    const analyser::ScrollRange r = analyser::scrollRange(graph, 9000);
    QCOMPARE(r.max, max);
    QCOMPARE(r.step, step);
    QCOMPARE(r.largeChange, large);
}

void TestLogAnalyser::zoomWidths()
{
    // Zooming in multiplies by 1.25 and zooming out by 0.75, so one does not undo the other: 12500
    // grows to 15625 and comes back as 11718.75, rounded to 11719. Results are whole twips, and
    // the half in 937.5 goes up to 938.
    QCOMPARE(analyser::zoomInWidth(10000), 12500.0);
    QCOMPARE(analyser::zoomInWidth(12500), 15625.0);
    QCOMPARE(analyser::zoomOutWidth(15625), 11719.0);
    QCOMPARE(analyser::zoomOutWidth(1250), 938.0);
    // The first argument is the least width allowed, the second the width wished for; the larger
    // wins. This is what keeps a graph from becoming narrower than its container.
    QCOMPARE(analyser::floorWidth(9000, 5000), 9000.0);
    QCOMPARE(analyser::floorWidth(9000, 20000), 20000.0);
}

void TestLogAnalyser::cursorFromMouse_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("record");
    // The test uses 10 twips per record and records 1 to 50, so the record is x / 10 + 1, rounded
    // and then held within that range. At x = 0 this is record 1.
    QTest::newRow("left edge") << 0.0 << 1;
    // 15 / 10 + 1 = 2.5 goes down to 2, while 25 / 10 + 1 = 3.5 in the next row goes up to 4.
    // Rounding halves upwards would pass the second of these but give 3 for the first.
    QTest::newRow("2.5 to even") << 15.0 << 2;
    QTest::newRow("3.5 to even") << 25.0 << 4;
    // 5000 / 10 + 1 = 501 is past the end and is held at 50; -100 gives -9 and is held at 1. A
    // click outside the records therefore still selects one that exists.
    QTest::newRow("right of the last") << 5000.0 << 50;
    QTest::newRow("left of the first") << -100.0 << 1;
}

void TestLogAnalyser::cursorFromMouse()
{
    QFETCH(double, x);
    QFETCH(int, record);
    QCOMPARE(analyser::cursorFromX(x, 10.0f, 1, 50), record);
}

void TestLogAnalyser::coloursAndValues()
{
    QCOMPARE(analyser::traceColour(0), 0x000000);
    // The colours start again after fifteen columns, so column 15 shares black with column 0 and
    // column 23 has the colour of column 8.
    QCOMPARE(analyser::traceColour(15), 0x000000);
    QCOMPARE(analyser::traceColour(23), 0x808080);
    QCOMPARE(analyser::traceColour(14), 0x00FFFF);
    LogData text;
    text.setMax(1);
    // Words are matched with their case: "on" and "On" count as 1, but "ON" falls into the list
    // below and counts as 0, as does an empty field. A text column has a value for every one of
    // these words, which is why the optional can be read without a check.
    for (const char *on : {"on", "On", "Rich", "High"})
        QCOMPARE(*analyser::traceValue(text, QString::fromLatin1(on)), 1.0);
    for (const char *off : {"Off", "ON", "Low", "Lean", ""})
        QCOMPARE(*analyser::traceValue(text, QString::fromLatin1(off)), 0.0);
    LogData num;
    num.setIsGauge(true);
    num.setMin(10);
    num.setMax(10);
    // A numeric column answers with an empty optional for a field that is no number, not with 0,
    // so that the trace can leave a gap there.
    QVERIFY(!analyser::traceValue(num, u"abc"));
    // A flat column lies 3 % above the bottom; a 0..0 text column draws 1 at 0.495.
    const float ys = analyser::yScaleFor(1000, num);
    QCOMPARE(analyser::traceY(1000, num, ys, 10), 970.0f);
    LogData empty;
    // Y runs downwards, with the least value at 0.97 of the height and 0.95 of it available for
    // the trace. With Min and Max both 0, a value of 1 rises by half of that: 970 - 475 = 495.
    QCOMPARE(analyser::traceY(1000, empty, analyser::yScaleFor(1000, empty), 1), 495.0f);
    QCOMPARE(analyser::xScaleFor(9000, 1, 1), 9000.0f); // one record: no division by zero
}

void TestLogAnalyser::layoutUnits()
{
    // The expected values fit a form of 6 columns by 13 rows: 15360 / 6 = 2560 and 13000 / 13 =
    // 1000. The font base is the smaller of the column unit and 3.6 row units, here 2560 against
    // 3600.
    auto u = analyser::layoutUnits(15360, 13000);
    QVERIFY(u);
    QCOMPARE(u->colUnit, 2560);
    QCOMPARE(u->rowUnit, 1000);
    QCOMPARE(u->fontBase, 2560);
    // Wide and low, so the height now limits the font: the row unit is 5200 / 13 = 400, and 400 *
    // 3.6 = 1440 is less than the column unit of 5000.
    u = analyser::layoutUnits(30000, 5200);
    QCOMPARE(u->fontBase, 1440);
    // A height of 12 is less than one unit for each of 13 rows, so the row unit would be 0. The
    // result is then empty, and a caller has to test it before use.
    QVERIFY(!analyser::layoutUnits(3000, 12));
}

void TestLogAnalyser::loadsAndReadsOut()
{
    TestEnv env;
    // The two columns cover both kinds the window tells apart: numbers, which get a Min and Max
    // from the data, and switch words, which make the column a text one.
    const QString path = writeLog(env.folder(), QStringLiteral("a.log"),
                                  {QStringLiteral("RPM"), QStringLiteral("Air Con sw")},
                                  {{QStringLiteral("800"), QStringLiteral("Off")},
                                   {QStringLiteral("2450"), QStringLiteral("On")},
                                   {QStringLiteral("1200"), QStringLiteral("Off")}});
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(w.recCount(), 3);
    QCOMPARE(w.windowTitle(), QStringLiteral("Data Log - ") + path);
    QCOMPARE(w.cellBox(0)->title(), QStringLiteral("RPM"));
    QCOMPARE(w.cellBox(1)->title(), QStringLiteral("Air Con sw"));
    QVERIFY(w.cellBox(1)->isEnabled() && w.graph1Box(1)->isEnabled() && w.graph2Box(0)->isEnabled());
    // The log has two columns, so the third cell and its tick box must stay disabled; ticking one
    // would ask for a column that the log does not have.
    QVERIFY(!w.cellBox(2)->isEnabled() && !w.graph1Box(2)->isEnabled());
    QCOMPARE(w.lblParam(0)->text(), QStringLiteral("800"));
    QCOMPARE(w.lblParam(1)->text(), QStringLiteral("Off"));
    QCOMPARE(w.recordNumber()->text(), QStringLiteral("1"));
    QVERIFY(w.fraPosition()->isEnabled() && w.btnBrowse()->isEnabled());
    // After a load the graph is as wide as its container, which is its least width, so there is
    // nothing to zoom out to.
    QVERIFY(!w.btnZoomOut()->isEnabled());
    QCOMPARE(w.log().columns()[0].Min(), 800.0f);
    QCOMPARE(w.log().columns()[0].Max(), 2450.0f);
    QVERIFY(!w.log().columns()[1].isGauge());
}

// The read runs beside the window: Open is off and the ticks do nothing until it has ended;
// a close meanwhile stops it, and nothing is told.
void TestLogAnalyser::loadRunsBesideTheWindow()
{
    TestEnv env;
    QList<QStringList> recs;
    for (int i = 0; i < 3000; ++i)
        recs << QStringList{QString::number(800 + i)};
    const QString path = writeLog(env.folder(), QStringLiteral("l.log"), {QStringLiteral("RPM")}, recs);
    // Each pass builds its own window on the same file: the first lets the load finish, the second
    // closes the window while the load is still running. The window object outlives the wait in
    // both, so the end of the load still finds it.
    for (const bool closeEarly : {false, true}) {
        LogAnalyserWindow w;
        w.show();
        w.openLog(path);
        QVERIFY(w.isLoading()); // its end comes through the event loop
        QVERIFY(!w.btnBrowse()->isEnabled());
        w.graph1Box(0)->setChecked(true);
        // Nothing is ticked for graph 2, so its picture serves as the empty one. If the tick had
        // drawn a trace from a half-read log, graph 1 would differ from it.
        QVERIFY(w.picGraph(0)->grab().toImage() == w.picGraph(1)->grab().toImage()); // nothing drawn
        if (closeEarly)
            w.close();
        QVERIFY(waitFor([&] { return !w.isLoading(); }));
        QVERIFY(env.messages->messages.empty());
        // In the closed pass this also proves that the end of the load does not bring the window
        // back.
        QCOMPARE(w.isVisible(), !closeEarly);
        if (!closeEarly) {
            QCOMPARE(w.recCount(), 3000);
            QCOMPARE(w.recordNumber()->text(), QStringLiteral("1"));
            QVERIFY(w.btnBrowse()->isEnabled());
        }
    }
}

void TestLogAnalyser::ticksDrawTraces()
{
    TestEnv env;
    const QString path = writeLog(env.folder(), QStringLiteral("a.log"), {QStringLiteral("RPM"), QStringLiteral("AC")},
                                  {{QStringLiteral("800"), QStringLiteral("Off")},
                                   {QStringLiteral("2450"), QStringLiteral("On")},
                                   {QStringLiteral("1200"), QStringLiteral("Off")}});
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.graph1Box(0)->setChecked(true);
    w.graph1Box(1)->setChecked(true);
    const auto &traces = w.picGraph(0)->traces();
    QCOMPARE(int(traces.size()), 2);
    const double width = w.picGraph(0)->widthTwips();
    const double h = w.picGraph(0)->heightTwips();
    // Three records span two intervals, so the scale is width / 2 twips per record. The expected
    // value is passed through float because the window keeps its scale in single precision;
    // comparing with the plain double could fail on the last digits.
    QCOMPARE(double(w.xScale()), double(float(width / 2)));
    // RPM: Min at 0.97 of the height, Max at 0.02; the AC text: On near the top.
    const AnalyserGraph *g = w.picGraph(0);
    // 800 is the column's Min and stands at index 0, 2450 is its Max at index 1. The switch column
    // maps Off to 0 and On to 1, so On reaches the same height as the RPM peak.
    QCOMPARE(float(g->traceY(traces[0], 0)), float(h * 0.97));
    QVERIFY(qAbs(g->traceY(traces[0], 1) - h * 0.02) < 1);
    QVERIFY(qAbs(g->traceY(traces[1], 1) - h * 0.02) < 1);
    // Index 2 is the last record and lies exactly on the right edge: 2 * (width / 2) = width.
    QCOMPARE(g->traceX(traces[0], 2), width);
    // A ticked column's read-out takes a white background, tying the cell to its trace; unticking
    // it on the only graph that showed it must undo this, as checked next.
    QCOMPARE(w.lblParam(1)->palette().color(QPalette::Window), QColor(Qt::white));
    // Unticked and not on graph 2: back to green on black.
    w.graph1Box(1)->setChecked(false);
    QCOMPARE(int(w.picGraph(0)->traces().size()), 1);
    QCOMPARE(w.lblParam(1)->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(w.lblParam(1)->palette().color(QPalette::WindowText), QColor(Qt::green));
    // The mouse: a left press at the right edge selects the last record.
    w.picGraph_Mouse(Qt::LeftButton, width);
    QCOMPARE(w.cursorRec(), 3);
    QCOMPARE(w.lblParam(0)->text(), QStringLiteral("1200"));
    // Both of these presses aim at x = 0, which a left press alone would turn into record 1. The
    // cursor staying on 3 shows that neither the right button nor both together move it.
    w.picGraph_Mouse(Qt::RightButton, 0);
    w.picGraph_Mouse(Qt::LeftButton | Qt::RightButton, 0);
    QCOMPARE(w.cursorRec(), 3);
}

void TestLogAnalyser::cursorButtons()
{
    TestEnv env;
    const QString path = writeLog(env.folder(), QStringLiteral("a.log"), {QStringLiteral("RPM")},
                                  {{QStringLiteral("1")}, {QStringLiteral("2")}});
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    // The load leaves the cursor on record 1, so this step has nowhere to go: the cursor stays and
    // the -1 button goes off. The second stepUp below does the same at the other end of this
    // two-record log.
    w.stepDown();
    QVERIFY(!w.btnMinus1()->isEnabled());
    QCOMPARE(w.cursorRec(), 1);
    w.stepUp();
    QCOMPARE(w.cursorRec(), 2);
    QCOMPARE(w.recordNumber()->text(), QStringLiteral("2"));
    QVERIFY(w.btnMinus1()->isEnabled());
    w.stepUp();
    QVERIFY(!w.btnPlus1()->isEnabled());
    QCOMPARE(w.cursorRec(), 2);
}

void TestLogAnalyser::zoomAndScroll()
{
    TestEnv env;
    QList<QStringList> recs;
    for (int i = 0; i < 200; ++i)
        recs << QStringList{QString::number(i % 17)};
    const QString path = writeLog(env.folder(), QStringLiteral("z.log"), {QStringLiteral("RPM")}, recs);
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    const double floor = w.picGraph(0)->widthTwips();
    QCOMPARE(floor, w.containerWidth(0));
    w.graph1Box(0)->setChecked(true);
    w.zoomIn();
    QCOMPARE(w.picGraph(0)->widthTwips(), analyser::zoomInWidth(floor));
    // Both graphs share one width, though only the first has a trace, so that the same record lies
    // at the same x in each.
    QCOMPARE(w.picGraph(1)->widthTwips(), w.picGraph(0)->widthTwips());
    QVERIFY(w.btnZoomOut()->isEnabled() && w.scrollBar1()->isEnabled());
    // Zooming rebuilds the traces for the new width. The count shows that the old one was
    // replaced, neither lost nor added to.
    QCOMPARE(int(w.picGraph(0)->traces().size()), 1);
    w.scrollBar1()->setValue(w.scrollBar1()->maximum());
    // Scrolling moves the graph to the left under its container, hence the negative position. The
    // bar counts in steps, not twips, so its value has to be multiplied by scrollStep.
    QCOMPARE(w.picGraph(0)->leftTwips(), -double(w.scrollBar1()->maximum() * w.scrollStep()));
    // 1.25 * 0.75 = 0.9375 of the starting width would be narrower than the container, so the
    // width is held at the floor. One zoom out therefore ends the zoom completely, and the scroll
    // position must return to 0 with it.
    w.zoomOut();
    QCOMPARE(w.picGraph(0)->widthTwips(), floor);
    QVERIFY(!w.btnZoomOut()->isEnabled());
    QVERIFY(!w.scrollBar1()->isEnabled());
    QCOMPARE(w.picGraph(0)->leftTwips(), 0.0);
}

void TestLogAnalyser::brokenLogs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("header only") << QByteArray("Time, RPM\r\n");
    // The header names one column after the time, but the record holds two values, so the second
    // belongs to no column.
    QTest::newRow("too many fields") << QByteArray("Time, RPM\r\n000.100, 5, 6\r\n");
    QByteArray wide("Time");
    // The header and its one record agree with each other here, C0 to C24 and 25 values, so the
    // number of columns alone is what makes the log invalid.
    for (int i = 0; i < 25; ++i)
        wide += ", C" + QByteArray::number(i);
    wide += "\r\n000.100";
    for (int i = 0; i < 25; ++i)
        wide += ", 1";
    QTest::newRow("25 columns") << wide + "\r\n";
}

void TestLogAnalyser::brokenLogs()
{
    QFETCH(QByteArray, bytes);
    TestEnv env;
    LogAnalyserWindow w;
    // Another window's pointer stands under the analyser's: the failed load gives back only its own.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    w.openLog(writeRaw(env.folder(), QStringLiteral("b.log"), bytes));
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    const QCursor *left = QApplication::overrideCursor();
    // The shape is read now because the pointer from overrideCursor is no longer valid once the
    // cursors are restored below.
    const bool othersKept = left && left->shape() == Qt::BusyCursor;
    // The cursor stack belongs to the application, not to this window. It is emptied before the
    // first check because QVERIFY leaves the function on failure, and a cursor left on the stack
    // would reach the tests that follow.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QVERIFY(othersKept);
    // One failed load tells exactly one message. The counts of 2 and 3 further down continue this
    // one, since the same window and the same recorder are used for all three failures.
    QCOMPARE(int(env.messages->messages.size()), 1);
    QVERIFY(env.messages->messages[0].text.startsWith(QStringLiteral("Invalid log file data structure")));
    QCOMPARE(env.messages->messages[0].title, QStringLiteral("Dazide Torvane I"));
    // Browse must come back after a failure, or no other log could be opened; the cursor controls
    // and tick boxes stay off because there are no records for them to work on.
    QVERIFY(w.btnBrowse()->isEnabled());
    QVERIFY(!w.fraPosition()->isEnabled());
    QVERIFY(!w.graph1Box(0)->isEnabled());
    // A missing file too.
    w.openLog(env.folder() + QStringLiteral("/none.log"));
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QCOMPARE(int(env.messages->messages.size()), 2);
    // And a FIFO, refused without being opened (the open would wait for a writer for ever).
    FifoWatch fifo(env.folder());
    QVERIFY(fifo.made());
    w.openLog(fifo.path());
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    // The watch would have noticed an open for reading. The refusal has to come from looking at
    // the kind of file first, and its message still says that the file cannot be opened.
    QVERIFY(!fifo.readerCame());
    QCOMPARE(int(env.messages->messages.size()), 3);
    QVERIFY(env.messages->messages[2].text.startsWith(QStringLiteral("Invalid log file data structure")));
    QVERIFY(env.messages->messages[2].text.contains(QStringLiteral("cannot be opened")));
    QVERIFY(w.btnBrowse()->isEnabled());
}

void TestLogAnalyser::oneRecordDrawsFlat()
{
    TestEnv env;
    const QString path = writeLog(env.folder(), QStringLiteral("one.log"), {QStringLiteral("RPM")},
                                  {{QStringLiteral("800")}});
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    // Both spans are zero here: Min equals Max, and the first record is also the last. Drawing
    // must get through both divisions without a message and still yield a trace of one value.
    w.graph1Box(0)->setChecked(true);
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(int(w.picGraph(0)->traces().size()), 1);
    QCOMPARE(int(w.picGraph(0)->traces()[0].values->size()), 1);
    // With a single record the cursor range is 1 to 1, so a click anywhere has to end on record 1.
    w.picGraph_Mouse(Qt::LeftButton, 500);
    QCOMPARE(w.cursorRec(), 1);
}

// A field that is no number is told once per column, and its trace goes on after a gap.
void TestLogAnalyser::badFieldIsAGapToldOnce()
{
    TestEnv env;
    const QString path = writeLog(env.folder(), QStringLiteral("bad.log"), {QStringLiteral("A"), QStringLiteral("B")},
                                  {{QStringLiteral("1"), QStringLiteral("2")},
                                   {QStringLiteral("x"), QStringLiteral("3")},
                                   {QStringLiteral("3"), QStringLiteral("4")}});
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.graph1Box(0)->setChecked(true);
    // Loading said nothing about the bad field; the message comes with the first tick, when the
    // column is turned into trace values.
    QCOMPARE(int(env.messages->messages.size()), 1);
    QVERIFY(env.messages->messages[0].text.startsWith(QStringLiteral("Invalid log data")));
    QVERIFY(env.messages->messages[0].text.contains(QStringLiteral("Column A holds 1 field")));
    const AnalyserGraph *g = w.picGraph(0);
    const AnalyserGraph::Trace &a = g->traces()[0];
    // The bad field keeps its place as a NaN, so index i still means record i + 1. Dropping it
    // would move the later readings one record to the left.
    QCOMPARE(int(a.values->size()), 3);
    QVERIFY(!std::isnan(g->traceY(a, 0)));
    QVERIFY(std::isnan(g->traceY(a, 1)));
    QVERIFY(!std::isnan(g->traceY(a, 2)));
    // Redraws of the column, on either graph, by a tick, a zoom or a resize, say nothing more.
    w.graph1Box(1)->setChecked(true);
    w.graph2Box(0)->setChecked(true);
    w.zoomIn();
    w.resize(w.width() + 40, w.height());
    QCOMPARE(int(env.messages->messages.size()), 1);
    // Graph 1 now holds columns A and B. B has no bad field, so its trace also has three values
    // and adds no message.
    QCOMPARE(int(w.picGraph(0)->traces().size()), 2);
    QCOMPARE(int(w.picGraph(0)->traces()[1].values->size()), 3);
    // A new load tells it again.
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.graph1Box(0)->setChecked(true);
    // The note of which columns have been told about belongs to the load, not to the window, so
    // the same file read again brings exactly one more message.
    QCOMPARE(int(env.messages->messages.size()), 2);
}

// The cursor line and the read-out name the same record after every zoom and resize, and a
// click places the cursor with nothing ticked.
void TestLogAnalyser::cursorAgreesWithReadOut_data()
{
    QTest::addColumn<QString>("actions"); // t tick, i zoom in, o zoom out, r resize
    QTest::newRow("nothing ticked") << "";
    QTest::newRow("zoom in, nothing ticked") << "i";
    QTest::newRow("zoom in twice") << "ii";
    QTest::newRow("ticked, zoom in") << "ti";
    QTest::newRow("zoom in, out") << "io";
    QTest::newRow("zoom in, resize") << "ir";
}

void TestLogAnalyser::cursorAgreesWithReadOut()
{
    QFETCH(QString, actions);
    TestEnv env;
    QList<QStringList> recs;
    // Each value equals its record's number, so the read-out text itself says which record the
    // window believes the cursor is on.
    for (int i = 0; i < 2000; ++i)
        recs << QStringList{QString::number(i + 1)};
    LogAnalyserWindow w;
    w.openLog(writeLog(env.folder(), QStringLiteral("c.log"), {QStringLiteral("N")}, recs));
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    for (QChar a : actions) {
        // The letters are applied one after the other, so "io" and "ir" test the state left behind
        // by the first action. Any letter other than t, i and o resizes.
        if (a == QLatin1Char('t'))
            w.graph1Box(0)->setChecked(true);
        else if (a == QLatin1Char('i'))
            w.zoomIn();
        else if (a == QLatin1Char('o'))
            w.zoomOut();
        else
            w.resize(w.width() - 30, w.height());
    }
    const double width = w.picGraph(0)->widthTwips();
    // 2000 records have 1999 intervals. If a zoom or resize changed the width but left the old
    // scale in place, this would fail even with nothing ticked.
    QCOMPARE(double(w.xScale()), double(float(width / 1999)));
    // A click on record 700's place reads out 700; +1 moves line and read-out together.
    w.picGraph_Mouse(Qt::LeftButton, 699 * width / 1999);
    QCOMPARE(w.cursorRec(), 700);
    QCOMPARE(w.lblParam(0)->text(), QStringLiteral("700"));
    w.stepUp();
    QCOMPARE(w.lblParam(0)->text(), QStringLiteral("701"));
    const double x = w.picGraph(0)->cursorX();
    QVERIFY(qAbs(x - 700 * width / 1999) < 1);
    // Closes the circle: the place where the line is drawn, put back through the mouse formula,
    // must give the record that is read out.
    QCOMPARE(analyser::cursorFromX(x, w.xScale(), 1, 1999 + 1), 701);
}

// -1 and +1 follow the cursor wherever it is moved from, and a load sets them anew.
void TestLogAnalyser::cursorButtonsFollowCursor()
{
    TestEnv env;
    QList<QStringList> recs;
    for (int i = 0; i < 50; ++i)
        recs << QStringList{QString::number(i)};
    const QString path = writeLog(env.folder(), QStringLiteral("b.log"), {QStringLiteral("N")}, recs);
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    const struct {
        double at; // share of the width clicked; < 0: a load
        bool minus;
        bool plus;
    } steps[] = {{-1, false, true}, {0.5, true, true}, {1.0, true, false}, {-1, false, true},
                 {1.0, true, false}, {0.0, false, true}};
    for (const auto &step : steps) {
        if (step.at < 0) {
            w.openLog(path);
            QVERIFY(waitFor([&] { return !w.isLoading(); }));
        } else {
            w.picGraph_Mouse(Qt::LeftButton, step.at * w.picGraph(0)->widthTwips());
        }
        QCOMPARE(w.btnMinus1()->isEnabled(), step.minus);
        QCOMPARE(w.btnPlus1()->isEnabled(), step.plus);
    }
    // A log of one record leaves both off.
    w.openLog(writeLog(env.folder(), QStringLiteral("one.log"), {QStringLiteral("N")}, {{QStringLiteral("5")}}));
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QVERIFY(!w.btnMinus1()->isEnabled() && !w.btnPlus1()->isEnabled());
}

void TestLogAnalyser::rendersLoadedLog()
{
    TestEnv env;
    QList<QStringList> recs;
    for (int i = 0; i < 400; ++i)
        recs << QStringList{QString::number(800 + (i * 37) % 3000), QString::number(80 + (i % 50) / 10.0),
                            i % 40 < 20 ? QStringLiteral("On") : QStringLiteral("Off")};
    const QString path = writeLog(env.folder(), QStringLiteral("r.log"),
                                  {QStringLiteral("RPM"), QStringLiteral("Water Temp C"), QStringLiteral("Air Con sw")},
                                  recs);
    LogAnalyserWindow w;
    w.show();
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.graph1Box(0)->setChecked(true);
    w.graph2Box(1)->setChecked(true);
    w.graph2Box(2)->setChecked(true);
    w.stepUp();
    // The picture is saved for looking at; what the test judges is the graph grabbed below.
    const QImage shot = w.grab().toImage();
    shot.save(PictureFolder::ofProgram() + QStringLiteral("log_analyser.png"));
    // The RPM trace of graph 1 is drawn in black somewhere in its picture.
    const QImage g = w.picGraph(0)->grab().toImage();
    bool dark = false;
    // Column 0 of the log is drawn in colour 0, which is black. The first three pixel columns do
    // not count, so a black line at the left edge alone cannot pass for the trace.
    for (int x = 0; x < g.width() && !dark; ++x)
        for (int y = 0; y < g.height() && !dark; ++y)
            dark = (g.pixel(x, y) & 0xFFFFFF) == 0 && x > 2;
    QVERIFY(dark);
}

// Logs that no test here wrote: each column is read as most of its fields stand, every field is
// read out whole, and what was left out is told.
void TestLogAnalyser::logsAsTheyStand_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: written by the program under ar_EG
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("kinds");   // g numeric, t text, per column
    QTest::addColumn<QString>("readOut"); // record 1, "|" between the cells
    QTest::addColumn<QString>("told");    // what loading and ticking every column tell, ";" between
    QTest::newRow("cut in the last field") << QByteArray("Time, Batt\r\n000.001, 12.5\r\n000.002, 13.5\r\n000.003, 8")
                                           << 2 << "g" << "12.5"
                                           << "The last record (line 4) was cut off while it was written (a crash, a "
                                              "power loss or a full disk) and is left out.";
    // Two of the three RPM fields are numbers, so the column stays numeric although its first
    // field is not. The read-out still shows ERR as it stands, and the bad field is told when the
    // column is ticked.
    QTest::newRow("ERR in record 1")
        << QByteArray("Time, RPM, AC\r\n000.001, ERR, On\r\n000.002, 2450, Off\r\n000.003, 800, On\r\n") << 3
        << "gt" << "ERR|On" << "Column RPM holds 1 fields that are no number";
    QTest::newRow("long values")
        << QByteArray("Time, Batt, O2, Speed, Long\r\n000.001, 14.38281, 0.3333333, 6537.5, -1234567\r\n"
                      "000.002, 14.4, 0.5, 6540, 1\r\n")
        << 2 << "gggg" << "14.38281|0.3333333|6537.5|-1234567" << "";
    // Beyond single precision: a bad field of its column, told once, not a broken log.
    QTest::newRow("1e39 in record 1")
        << QByteArray("Time, A, B\r\n000.001, 1e39, 1\r\n000.002, 5, 2\r\n000.003, "
                      "1234567890123456789012345678901234567890, 3\r\n000.004, 7, 4\r\n")
        << 4 << "gg" << "1e39|1" << "Column A holds 2 fields that are no number";
    // The empty byte array makes the test call arabicLog. Its fields must load as two numeric
    // columns and one text column, without any message.
    QTest::newRow("written under ar_EG") << QByteArray() << 2 << "ggt" << "87.5|-0.25|On" << "";
}

void TestLogAnalyser::logsAsTheyStand()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kinds);
    QFETCH(QString, readOut);
    QFETCH(QString, told);
    TestEnv env;
    LogAnalyserWindow w;
    w.show();
    w.openLog(bytes.isEmpty() ? arabicLog(env.folder()) : writeRaw(env.folder(), QStringLiteral("a.log"), bytes));
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QTEST(int(w.recCount()), "records");
    QString gotKinds;
    for (const LogData &column : w.log().columns())
        gotKinds += column.isGauge() ? QLatin1Char('g') : QLatin1Char('t');
    QCOMPARE(gotKinds, kinds);
    const QStringList cells = readOut.split(QLatin1Char('|'));
    for (int i = 0; i < cells.size(); ++i) {
        QCOMPARE(w.lblParam(i)->text(), cells[i]);
        // The whole text is drawn: clear of both edges of its cell.
        const auto [first, last] = inkedColumns(w.lblParam(i));
        // At least one column of pixels must be free on each side. The last condition also rules
        // out an empty cell.
        QVERIFY2(first >= 1 && last <= w.lblParam(i)->width() - 2 && last > first,
                 qPrintable(QStringLiteral("%1: %2 to %3 of %4").arg(cells[i]).arg(first).arg(last).arg(
                     w.lblParam(i)->width())));
    }
    // Ticking comes before the messages are gathered because bad fields are told only when their
    // column is drawn; after the load alone, those rows would have nothing to find.
    for (int i = 0; i < kinds.size(); ++i)
        w.graph1Box(i)->setChecked(true);
    QStringList said;
    for (const RecordedMessage &m : env.messages->messages)
        said << m.text;
    // An empty expectation means complete silence, not merely that no particular text is asked
    // for.
    if (told.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    for (const QString &part : told.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        QVERIFY2(said.join(QLatin1Char('\n')).contains(part), qPrintable(said.join(QLatin1Char('\n'))));
    // Each row gets its own picture, named after the row with its spaces turned into underscores.
    w.grab().save(PictureFolder::ofProgram() + QStringLiteral("log_analyser_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
}

// Zoomed in as far as the surface goes, the scroll bar still reaches the last record of a
// million-record log.
void TestLogAnalyser::greatestZoomReachesTheEnd()
{
    TestEnv env;
    const QString path = env.folder() + QStringLiteral("/million.log");
    {
        // The inner block closes the file before openLog reads it, so no bytes are still waiting
        // in the buffer.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes = "Time, N\r\n";
        // A line takes at most 13 bytes, nine for the time, comma and space, two digits and the
        // line end, so the reserved 16 per record avoid regrowing the array while a million lines
        // are added.
        bytes.reserve(16 * 1'000'000);
        for (int r = 1; r <= 1'000'000; ++r)
            bytes += "000.001, " + QByteArray::number(r % 100) + "\r\n";
        f.write(bytes);
    }
    LogAnalyserWindow w;
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QCOMPARE(w.recCount(), 1'000'000);
    // The loop relies on the zoom-in button going off at the greatest width; the message checked
    // next is the one that announces the limit.
    while (w.btnZoomIn()->isEnabled())
        w.zoomIn();
    QCOMPARE(env.messages->messages.back().text, QStringLiteral("Maximum Zoom achieved!"));
    const double width = w.picGraph(0)->widthTwips();
    // At this width a step of the bar covers many twips. A max rounded down would leave the last
    // records out of reach, and one rounded up could push the graph past its end.
    w.scrollBar1()->setValue(w.scrollBar1()->maximum());
    // The graph's right end, and with it the last record, is in its container.
    const double shownTo = -w.picGraph(0)->leftTwips() + w.containerWidth(0);
    QVERIFY2(shownTo >= width, qPrintable(QStringLiteral("%1 of %2").arg(shownTo).arg(width)));
    // The check above only rules out falling short. This one also rules out scrolling too far: the
    // right edge of the graph has to meet the right edge of the container.
    QCOMPARE(shownTo, width);
}

// A reading with gaps on both sides is drawn, as a point, at every zoom.
void TestLogAnalyser::readingBetweenGapsIsAPoint_data()
{
    // Six records have five intervals, so these widths put them 80, 0.8 and 0.4 pixels apart. The
    // narrow ones test that a lone reading survives when several records share a pixel column.
    QTest::addColumn<int>("widthPixels");
    QTest::newRow("records wide apart") << 400;
    QTest::newRow("records a pixel apart") << 4;
    QTest::newRow("several records a pixel") << 2;
}

void TestLogAnalyser::readingBetweenGapsIsAPoint()
{
    QFETCH(int, widthPixels);
    // 10, x, 20, x, 30, 40: each of 10 and 20 stands alone.
    auto values = std::make_shared<std::vector<float>>(std::vector<float>{
        10, std::numeric_limits<float>::quiet_NaN(), 20, std::numeric_limits<float>::quiet_NaN(), 30, 40});
    AnalyserGraph g;
    // Sizes are set in twips, hence the factor 15. The graph stands alone here, without a window,
    // a log or a scroll bar.
    g.setWidthTwips(widthPixels * 15.0);
    g.setHeightTwips(200 * 15.0);
    g.addTrace({QColor(Qt::black), values, 10, 40});
    const QImage shot = g.grab().toImage();
    // Only indexes 0 and 2 are looked at, as these have no neighbour to draw a line to; 30 and 40
    // are joined.
    for (std::size_t i : {std::size_t(0), std::size_t(2)}) {
        const int x = std::min(shot.width() - 1, int(std::lround(g.traceX(g.traces()[0], i) / 15)));
        // At a height of 200 pixels, 10 lies near row 194 and 20 near row 131, while 30 is near
        // row 67. Ink found at one of these points therefore cannot come from another reading,
        // even in the narrow graphs.
        const int y = int(std::lround(g.traceY(g.traces()[0], i) / 15));
        bool inked = false;
        // One pixel of play in each direction allows for different rounding here and in the
        // painting; the contains test keeps points beyond the picture's edge from being read.
        for (int dx = -1; dx <= 1 && !inked; ++dx)
            for (int dy = -1; dy <= 1 && !inked; ++dy) {
                const QPoint at(x + dx, y + dy);
                inked = shot.rect().contains(at) && (shot.pixel(at) & 0xFFFFFF) == 0;
            }
        QVERIFY2(inked, qPrintable(QStringLiteral("record %1 at %2,%3").arg(i + 1).arg(x).arg(y)));
    }
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLogAnalyser)
#include "tst_log_analyser.moc"

// A field too long for its cell at a readable size is shown as a rounding that fits (the whole
// text as the log holds it in the tool tip); a text that is no number only shrinks.
void TestLogAnalyser::longReadOutsStayReadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("roundings"); // the first few, "|" between; empty: no number
    // Cells start with the longest rounding and lose one digit at a time, so the first form that
    // fits is also the most exact one that does.
    QTest::newRow("fits") << "14.38" << 80 << "14.4|14|1.438e+01";
    // 14.38 loses its decimals one by one, to 14.4 and 14, and the exponent forms follow after
    // these.
    QTest::newRow("e in a narrow cell") << "2.7182818284" << 49 << "2.718281828|2.71828183|2.7182818|2.718282";
    QTest::newRow("decimal comma") << "2,7182818284" << 49 << "2,718281828|2,71828183|2,7182818|2,718282";
    QTest::newRow("negative") << "-1234.56789" << 49 << "-1234.5679|-1234.568|-1234.57|-1234.6|-1235";
    // With no decimals to drop, the list goes straight to exponent forms, as shortening the whole
    // part itself would change the value's size.
    QTest::newRow("exponent when the whole part is too long") << "123456789012" << 49
                                                            << "1.23457e+11|1.2346e+11|1.235e+11";
    QTest::newRow("small") << "0.000123456789" << 49 << "0.00012345679|0.0001234568|0.000123457";
    QTest::newRow("no number") << "Overheated" << 49 << "";
}

void TestLogAnalyser::longReadOutsStayReadable()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, roundings);
    const QStringList forms = ReadOutLabel::roundings(text);
    const QStringList expected = roundings.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Only the start of the list is compared, so the rows need not spell out every form. The next
    // check makes sure that an empty expectation means no forms at all.
    QCOMPARE(forms.mid(0, expected.size()), expected);
    QCOMPARE(forms.isEmpty(), expected.isEmpty());
    ReadOutLabel label;
    label.setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Times New Roman"));
    f.setBold(true);
    f.setItalic(true);
    f.setPixelSize(13);
    label.setFont(f);
    label.resize(width, 20);
    label.setText(text);
    // text() keeps the log's field whatever the cell's width; only shownText() and shownFont()
    // change to make it fit.
    QCOMPARE(label.text(), text); // the field as the log holds it
    const QString shown = label.shownText();
    QVERIFY2(shown == text || forms.contains(shown), qPrintable(shown));
    // A number is never drawn smaller than a readable size; its rounding keeps its whole part.
    if (!forms.isEmpty()) {
        QVERIFY2(label.shownFont().pixelSize() >= label.readablePixels(),
                 qPrintable(QStringLiteral("%1 at %2 px").arg(shown).arg(label.shownFont().pixelSize())));
        QVERIFY(std::abs(shown.toDouble() - text.toDouble()) <= std::abs(text.toDouble()) * 0.01 || shown.contains(','));
    }
    const auto [first, last] = inkedColumns(&label);
    // This holds for the text without roundings too: "Overheated" has to fit by its font size
    // alone.
    QVERIFY(first >= 1 && last <= width - 2 && last > first);
    label.grab().save(PictureFolder::ofProgram()
                      + QStringLiteral("read_out_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
}
