#include "app/ui/FeatureWindows.h"
#include "common/SharedData.h"
#include "display/DrawingSession.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "logs/DataLogFile.h"
#include "logs/LogFileLoader.h"
#include "logs/OpenFileAsker.h"
#include "logs/ReplayLayout.h"
#include "logs/ui/frmDataReplay.h"
#include "logs/ui/frmDataReplayModern.h"
#include "platform/Tick.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

const QString kPng = QStringLiteral(TORVANE_BINARY_DIR "/");

class AnswerAsker : public logs::OpenFileAsker {
public:
    explicit AnswerAsker(QString answer) : answer(std::move(answer)) {}
    QString ask(const logs::OpenFileQuestion &) override
    {
        ++asked;
        return answer;
    }
    QString answer;
    int asked = 0;
};

// A log written by the program's own writer: records of RPM, Water Temp C and Air Con sw.
QString writeLog(const QString &path, int records)
{
    datalog::DataLogFile file;
    if (!file.create(path, datalog::headerLine({QStringLiteral("RPM"), QStringLiteral("Water Temp C"),
                                                QStringLiteral("Air Con sw"), QStringLiteral("Idle sw")})))
        return QString();
    for (int r = 0; r < records; ++r) {
        const float rpm = float(800 + (r * 37) % 5200);
        const float temp = 60.0f + float(r % 40) / 2;
        file.writeRecord(datalog::recordLine(std::uint64_t(r) * 63,
                                             {datalog::valueText(rpm), datalog::valueText(temp),
                                              r % 3 ? QStringLiteral("On") : QStringLiteral("Off"),
                                              r % 2 ? QStringLiteral("High") : QStringLiteral("Low")}));
    }
    file.close();
    return path;
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// A tick counter that runs a second on every reading: every wait ends at its first look.
void fastTicks()
{
    static std::uint32_t t = 0;
    tick::setSource([] { return t += 1000; });
}

} // namespace

class TestReplay : public QObject {
    Q_OBJECT

private slots:
    void logDataStartsEmpty();
    void decimalsStayIn16Bits();
    void positionScale_data();
    void positionScale();
    void fieldScan_data();
    void fieldScan();
    void loads_data();
    void loads();
    void writerLogLoads();
    void catalogueMatch();
    void layoutFromOuterSize();
    void lampColours();
    void classicReplay();
    void modernReplay();
    void brokenFilesGiveMessage_data();
    void brokenFilesGiveMessage();
    void closeRefusedWhilePlaying();
    void cancelKeepsLog();
    void modernWithoutDrawing();
    void emptyLogPlaysNothing();
};

void TestReplay::logDataStartsEmpty()
{
    LogData d;
    QVERIFY(d.Name().isEmpty());
    QCOMPARE(d.Min(), 0.0f);
    QCOMPARE(d.Max(), 0.0f);
    QCOMPARE(d.Warn(), 0);
    QVERIFY(!d.isGauge());
    QVERIFY(!d.vAlert());
    QCOMPARE(d.tickerNum(), 0);
}

void TestReplay::decimalsStayIn16Bits()
{
    LogData d;
    d.setDecPointNum(-32768);
    QCOMPARE(d.decPointNum(), -32768);
    QVERIFY(!guarded([&] { d.setDecPointNum(32768); }));
    QCOMPARE(d.decPointNum(), -32768);
}

void TestReplay::positionScale_data()
{
    QTest::addColumn<int>("recCount");
    QTest::addColumn<int>("posStep");
    QTest::addColumn<int>("barMax");
    const int cases[][3] = {{0, 1, 0},         {1, 1, 1},         {32764, 1, 32764},    {32765, 2, 16382},
                            {65529, 2, 32764}, {65530, 3, 21843}, {1000000, 31, 32258}};
    for (const auto &c : cases)
        QTest::addRow("%d", c[0]) << c[0] << c[1] << c[2];
}

void TestReplay::positionScale()
{
    QFETCH(int, recCount);
    const replay::PositionScale s = replay::positionScale(recCount);
    QTEST(s.posStep, "posStep");
    QTEST(s.barMax, "barMax");
}

void TestReplay::fieldScan_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("ok");
    QTest::newRow("header") << "Time, RPM, Water Temp C" << QStringList{"RPM", "Water Temp C"} << true;
    QTest::newRow("empty field") << "001.000, , 5" << QStringList{"", "5"} << true;
    QTest::newRow("trailing separator") << "001.000, 5, " << QStringList{"5", ""} << true;
    QTest::newRow("comma without blank") << "001.000, 87,5" << QStringList{"87,5"} << true;
    QTest::newRow("time alone") << "Time" << QStringList{} << true;
    QTest::newRow("empty line") << "" << QStringList{} << false;
}

void TestReplay::fieldScan()
{
    QFETCH(QString, line);
    const auto fields = logs::LogFileLoader::scanFields(line);
    QTEST(fields.has_value(), "ok");
    if (!fields)
        return;
    QStringList got;
    for (QStringView f : *fields)
        got << f.toString();
    QTEST(got, "fields");
}

// Column kinds and ranges, line ends and the cases that refuse a file.
void TestReplay::loads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error"); // LoadError::Kind
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("kinds"); // g gauge, t text, per column
    QTest::addColumn<QString>("ranges"); // "min:max" per column
    using K = logs::LoadError::Kind;
    QTest::newRow("crlf") << QByteArray("Time, A, B\r\n000.001, 5, On\r\n000.002, -2.5, Off\r\n") << int(K::None) << 2
                          << "gt" << "-2.5:5 0:1";
    QTest::newRow("last line without end") << QByteArray("Time, A\r\n000.001, 5\r\n000.002, 7") << int(K::None) << 2
                                           << "g" << "5:7";
    QTest::newRow("lone cr") << QByteArray("Time, A\r000.001, 5\r") << int(K::None) << 1 << "g" << "5:5";
    QTest::newRow("lf file") << QByteArray("Time, A\n000.001, 5\n000.002, 9") << int(K::None) << 1 << "g" << "5:5";
    QTest::newRow("header only") << QByteArray("Time, A, B\r\n") << int(K::None) << 0 << "tt" << "0:0 0:0";
    QTest::newRow("short record 1") << QByteArray("Time, A, B\r\n000.001, 5\r\n") << int(K::None) << 1 << "gt"
                                    << "5:5 0:0";
    QTest::newRow("text then numbers") << QByteArray("Time, A\r\n000.001, x\r\n000.002, 5\r\n000.003, -2\r\n")
                                       << int(K::None) << 3 << "t" << "-2:5";
    QTest::newRow("number then text") << QByteArray("Time, A\r\n000.001, 3\r\n000.002, x\r\n") << int(K::None) << 2
                                      << "g" << "3:3";
    QTest::newRow("latin1 name") << QByteArray("Time, Temp\xb0" "C\r\n000.001, 5\r\n") << int(K::None) << 1 << "g"
                                 << "5:5";
    QTest::newRow("empty file") << QByteArray() << int(K::NoHeader) << 0 << "" << "";
    QTest::newRow("empty header") << QByteArray("\r\n000.001, 5\r\n") << int(K::NoHeader) << 0 << "" << "";
    QTest::newRow("no columns") << QByteArray("garbage\r\n") << int(K::NoColumns) << 0 << "" << "";
    QTest::newRow("more fields") << QByteArray("Time, A\r\n000.001, 5, 6\r\n") << int(K::TooManyFields) << 1 << ""
                                 << "";
    QTest::newRow("empty line") << QByteArray("Time, A\r\n000.001, 5\r\n\r\n000.002, 6\r\n") << int(K::EmptyLine)
                                << 3 << "" << "";
    QTest::newRow("empty last line") << QByteArray("Time, A\r\n000.001, 5\r\n\r\n") << int(K::EmptyLine) << 2 << ""
                                     << "";
    QTest::newRow("huge number") << QByteArray("Time, A\r\n000.001, 1e39\r\n") << int(K::NumberTooLarge) << 1 << ""
                                 << "";
    QTest::newRow("beyond double") << QByteArray("Time, A\r\n000.001, 1e400\r\n") << int(K::NumberTooLarge) << 1
                                   << "" << "";
    QByteArray wide = "Time";
    for (int c = 0; c < 51; ++c)
        wide += ", C" + QByteArray::number(c);
    QTest::newRow("51 columns") << (wide + "\r\n") << int(K::None) << 0 << QString(51, QLatin1Char('t'))
                                << QString();
    QTest::newRow("52 columns") << (wide + ", X\r\n") << int(K::TooManyColumns) << 0 << "" << "";
}

void TestReplay::loads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(QString, kinds);
    QFETCH(QString, ranges);
    QTemporaryDir dir;
    logs::LogFileLoader loader;
    const bool ok = loader.load(writeBytes(dir.filePath("a.log"), bytes));
    QCOMPARE(int(loader.error().kind), error);
    QCOMPARE(ok, error == 0);
    if (!ok) {
        QVERIFY(!loader.error().text().isEmpty());
        return;
    }
    QTEST(int(loader.recCount()), "records");
    QCOMPARE(int(loader.columns().size()), kinds.size());
    const QStringList rangeList = ranges.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int c = 0; c < kinds.size(); ++c) {
        const LogData &d = loader.columns()[std::size_t(c)];
        QCOMPARE(d.isGauge(), kinds[c] == QLatin1Char('g'));
        if (c < rangeList.size())
            QCOMPARE(QStringLiteral("%1:%2").arg(d.Min()).arg(d.Max()), rangeList[c]);
    }
}

void TestReplay::writerLogLoads()
{
    TestEnv env;
    QTemporaryDir dir;
    logs::LogFileLoader loader;
    int calls = 0;
    QVERIFY(loader.load(writeLog(dir.filePath("w.log"), 500), [&](const logs::LoadProgress &) { return ++calls; }));
    QCOMPARE(loader.recCount(), 500);
    QCOMPARE(calls, 1000); // once a record in each pass
    QCOMPARE(loader.columns()[1].Name(), QStringLiteral("Water Temp C"));
    QCOMPARE(loader.table().text(1, 0), QStringLiteral("800"));
    QCOMPARE(loader.table().text(2, 1), QStringLiteral("60.5"));
    QCOMPARE(loader.table().text(1, 2), QStringLiteral("Off"));
    QVERIFY(loader.table().text(0, 0).isEmpty());
    QVERIFY(loader.table().text(501, 0).isEmpty());
    // A callback that says stop ends the load.
    QVERIFY(!loader.load(dir.filePath("w.log"), [](const logs::LoadProgress &) { return false; }));
    QCOMPARE(loader.error().kind, logs::LoadError::Kind::Cancelled);
}

void TestReplay::catalogueMatch()
{
    std::array<GaugeInfo, kCatalogueSize> cat{};
    cat[3].setName(QStringLiteral("RPM"));
    cat[3].setMinVal(0);
    cat[3].setMaxVal(8000);
    cat[3].setWarnVal(7000);
    cat[3].setTickerNum(8);
    cat[3].setSubTickerNum(4);
    cat[3].setDecPointNum(0);
    cat[9].setName(QStringLiteral("RPM"));
    cat[9].setMaxVal(9000);
    cat[9].setTickerNum(9);
    cat[5].setName(QStringLiteral("MAF"));
    cat[5].setMinVal(-5);
    cat[5].setMaxVal(5);
    auto column = [](const char *name, float min, float max, bool gauge = true) {
        LogData d;
        d.setName(QString::fromLatin1(name));
        d.setMin(min);
        d.setMax(max);
        d.setIsGauge(gauge);
        return d;
    };
    std::vector<LogData> cols{column("RPM", 700, 3000), column("rpm", 700, 3000), column("MAF", 1, 2),
                              column("X", 0, 12.5f), column("Y", 0, 13.5f), column("Off", 0, 1, false)};
    QCOMPARE(logs::applyCatalogue(cols, cat), -1);
    QCOMPARE(cols[0].Max(), 9000.0f); // the last equal entry wins
    QCOMPARE(cols[0].tickerNum(), 9);
    QCOMPARE(cols[1].Max(), 3000.0f); // letter case counts
    QCOMPARE(cols[1].tickerNum(), 5);
    QCOMPARE(cols[1].subTickerNum(), 10);
    QCOMPARE(cols[1].decPointNum(), 1);
    QCOMPARE(cols[2].Min(), -5.0f); // matched with no divisions: catalogue scale, defaults
    QCOMPARE(cols[2].Warn(), 5);
    QCOMPARE(cols[3].Warn(), 12);
    QCOMPARE(cols[4].Warn(), 14);
    QCOMPARE(cols[5].tickerNum(), 0);
    std::vector<LogData> huge{column("Z", 0, 1e20f)};
    QCOMPARE(logs::applyCatalogue(huge, cat), 0);
}

void TestReplay::layoutFromOuterSize()
{
    const auto l = replay::ReplayLayout::fromOuterSize(14400, 10800);
    QCOMPARE(l.c, 3600);
    QCOMPARE(l.r, 3000);
    QCOMPARE(l.cell(5), QRectF(3600, 3000, 3600, 3000));
    QCOMPARE(l.positionFrame(), QRectF(10800, 8970, 3510, 500));
    QCOMPARE(l.barInFrame(), QRectF(108, 180, 3312, 200));
    QCOMPARE(l.speedFrame().top(), 9450.0);
    QCOMPARE(l.button(0), QRectF(10980, 10020, 900, 272));
    QCOMPARE(l.button(1).left(), 12060.0);
    QCOMPARE(l.button(2).left(), 13140.0);
    QCOMPARE(l.lampState(5), QPointF(3960, 9333));
    QCOMPARE(l.lampName(5), QPointF(4320, 9333));
    QCOMPARE(l.frameFontPoints(false), 7);
    QCOMPARE(l.frameFontPoints(true), 8);
    QCOMPARE(l.lampNameFontPoints(), 12);
    QCOMPARE(l.buttonFontPoints(), 10);
    QCOMPARE(replay::ReplayLayout::fromOuterSize(14190, 11415).c, 3547);
    QCOMPARE(replay::ReplayLayout::fromOuterSize(14190, 11415).r, 3171);
    QCOMPARE(replay::ReplayLayout::fromOuterSize(15360, 100).barInFrame().left(), 115.2);
    // Far beyond 16 bits still lays out.
    QCOMPARE(replay::ReplayLayout::fromOuterSize(14400, 60000).lampState(3).y(), 3.0 * 16666 + 3 * (16666 / 9));
}

void TestReplay::lampColours()
{
    TestEnv env;
    AutoSizeLabel lamp;
    lamp.setBackColor(1);
    const struct {
        const char *text;
        std::int32_t colour;
    } cases[] = {{"Off", 0x00FF00}, {"On", 0x0000FF},  {"Low", 0x0080FF},
                 {"High", 0x0000FF}, {"Rich", 0x00FF00}, {"on", 0x00FF00}, {"Lean", 0x0000FF}};
    for (const auto &c : cases) {
        ReplayWindow::ChangelblOnOff(lamp, QString::fromLatin1(c.text));
        QCOMPARE(lamp.text(), QString::fromLatin1(c.text));
        QCOMPARE(lamp.backColor(), c.colour);
    }
    QCOMPARE(replay::speedTip(63), QStringLiteral("63ms"));
}

void TestReplay::classicReplay()
{
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    auto asker = std::make_shared<AnswerAsker>(writeLog(dir.filePath("drive.log"), 300));
    logs::installOpenFileAsker(asker);
    shared().ParamCatalogue[0].setName(QStringLiteral("RPM"));
    shared().ParamCatalogue[0].setMaxVal(8000);
    shared().ParamCatalogue[0].setWarnVal(6500);
    shared().ParamCatalogue[0].setTickerNum(8);
    shared().ParamCatalogue[0].setSubTickerNum(5);
    frmDataReplay w;
    w.show();
    QVERIFY(!w.btnPlay()->isEnabled());
    QVERIFY(w.btnBrowse()->isEnabled());
    w.btnBrowse_Click();
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Data Replay - ") + asker->answer);
    QCOMPARE(w.recCount(), 300);
    QCOMPARE(w.replayPos(), 1);
    QVERIFY(w.btnPlay()->isEnabled());
    QCOMPARE(w.lblName(0)->text(), QStringLiteral("RPM"));
    QCOMPARE(w.gauge(0)->warningValue(), 6500);
    QCOMPARE(w.lblRegister(0)->text(), QStringLiteral(" - Air Con sw"));
    QVERIFY(w.lblRegister(1)->isEnabled());
    QVERIFY(!w.lblRegister(2)->isEnabled());

    // Stop from inside the loop's wait, after a few records.
    QTimer::singleShot(0, &w, [&] { w.btnStop_Click(); });
    w.btnPlay_Click();
    QVERIFY(!w.isReplaying());
    QVERIFY(w.replayPos() >= 2 && w.replayPos() < 300);
    const int at = w.replayPos();
    QCOMPARE(w.scrollBar1()->value(), at);
    QCOMPARE(w.gauge(0)->Value(), float(800 + ((at - 1) * 37) % 5200));
    QCOMPARE(w.lblOnOff(0)->text(), (at - 1) % 3 ? QStringLiteral("On") : QStringLiteral("Off"));

    w.scrollBar1()->setValue(100);
    QCOMPARE(w.scrollBar1()->toolTip(), QStringLiteral("100"));
    QCOMPARE(w.replayPos(), 100);
    w.scrollBar2()->setValue(250);
    QCOMPARE(w.scrollBar2()->toolTip(), QStringLiteral("250ms"));
    w.scrollBar2()->setValue(1);
    QVERIFY(w.grab().save(kPng + "replay_classic.png"));

    // A resize keeps the log's scales.
    w.resize(900, 640);
    QCOMPARE(w.gauge(0)->warningValue(), 6500);
    QCOMPARE(w.gauge(0)->Value(), float(800 + (99 * 37) % 5200));

    w.btnPlay_Click(); // to the end
    QCOMPARE(w.replayPos(), 300);
    QVERIFY(w.btnPlay()->isEnabled());
    w.lblMax_Click(0);
    QCOMPARE(w.lblMax(0)->text(), QStringLiteral("0"));
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::modernReplay()
{
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("drive.log"), 200)));
    feature::registerWindow(QStringLiteral("frmDataReplayModern"), &frmDataReplayModern::create);
    QPointer<QWidget> opened = feature::show(QStringLiteral("frmDataReplayModern"), nullptr);
    auto *w = qobject_cast<frmDataReplayModern *>(opened.data());
    QVERIFY(w);
    QVERIFY(w->drawingStarted());
    QCOMPARE(w->gauge(11)->gaugeTitle(), QStringLiteral("Gauge12"));
    w->btnBrowse_Click();
    QCOMPARE(w->gauge(1)->gaugeTitle(), QStringLiteral("Water Temp C"));
    QCOMPARE(w->gauge(2)->gaugeTitle(), QStringLiteral("Gauge3"));
    QTimer::singleShot(0, w, [&] { w->btnStop_Click(); });
    w->btnPlay_Click();
    const int at = w->replayPos();
    QVERIFY(at >= 2);
    QCOMPARE(w->gauge(1)->Value(), 60.0f + float((at - 1) % 40) / 2);
    w->scrollBar1()->setValue(150);
    QVERIFY(w->grab().save(kPng + "replay_modern.png"));
    QVERIFY(w->close());
    QVERIFY(waitFor([&] { return opened.isNull(); }));
    QVERIFY(!DrawingSession::anyRunning());
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::brokenFilesGiveMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << "no header";
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << "no data columns";
    QTest::newRow("long line") << QByteArray("Time, A\r\n001.000, 1, 2, 3\r\n") << "Line 2 has more fields";
    QTest::newRow("huge") << QByteArray("Time, A\r\n001.000, 3e38\r\n") << "Column A holds values too large";
}

void TestReplay::brokenFilesGiveMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("bad.log"), bytes)));
    frmDataReplay w;
    w.btnBrowse_Click();
    QCOMPARE(env.messages->messages.size(), std::size_t(1));
    const QString text = env.messages->messages[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Invalid log file data structure")), qPrintable(text));
    QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(w.btnBrowse()->isEnabled());
    QVERIFY(!w.btnPlay()->isEnabled());
    QVERIFY(!w.scrollBar1()->isEnabled());
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::closeRefusedWhilePlaying()
{
    TestEnv env;
    QTemporaryDir dir;
    // Real ticks and the slowest pace: the loop is still running when the close comes.
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("d.log"), 50)));
    frmDataReplay w;
    w.show();
    w.btnBrowse_Click();
    w.scrollBar2()->setValue(250);
    bool refused = false;
    QTimer::singleShot(20, &w, [&] {
        refused = !w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        w.btnStop_Click();
        // Closing right after Stop, while the loop's wait is still on the stack, waits for it.
        w.close();
    });
    w.btnPlay_Click();
    QVERIFY(refused);
    QCOMPARE(env.messages->messages.size(), std::size_t(2));
    QCOMPARE(env.messages->messages[0].text, QStringLiteral("Stop data replay before closing window"));
    QVERIFY(!w.isVisible());
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::cancelKeepsLog()
{
    TestEnv env;
    QTemporaryDir dir;
    auto asker = std::make_shared<AnswerAsker>(writeLog(dir.filePath("d.log"), 20));
    logs::installOpenFileAsker(asker);
    frmDataReplay w;
    w.btnBrowse_Click();
    const QString title = w.windowTitle();
    w.scrollBar1()->setValue(7);
    asker->answer.clear();
    w.btnBrowse_Click();
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.replayPos(), 7);
    QCOMPARE(w.recCount(), 20);
    QVERIFY(w.btnPlay()->isEnabled());
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::modernWithoutDrawing()
{
    TestEnv env;
    DrawingSession::setStartFails(true);
    QVERIFY(frmDataReplayModern::create(nullptr) == nullptr);
    DrawingSession::setStartFails(false);
    QCOMPARE(env.messages->messages.size(), std::size_t(1));
    QCOMPARE(env.messages->messages[0].text, QStringLiteral("Error loading GDI+!"));
    QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Critical);
    QVERIFY(!DrawingSession::anyRunning());
}

void TestReplay::emptyLogPlaysNothing()
{
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("e.log"), 0)));
    frmDataReplay w;
    w.btnBrowse_Click();
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(w.recCount(), 0);
    QCOMPARE(w.lblRegister(3)->text(), QStringLiteral(" - Idle sw"));
    w.btnPlay_Click();
    QVERIFY(!w.isReplaying());
    QVERIFY(w.btnPlay()->isEnabled());
    logs::installOpenFileAsker(nullptr);
}

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
