#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/DrawingSession.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "logs/DataLogFile.h"
#include "logs/LogFileLoader.h"
#include "logs/OpenFileAsker.h"
#include "logs/ReplayLayout.h"
#include "logs/ui/ClassicReplayWindow.h"
#include "logs/ui/ModernReplayWindow.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTest>

namespace {

const QString kPng = PictureFolder::ofProgram();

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

// A log as the program writes it under a locale with digits of its own.
QByteArray arabicLog(const QString &path)
{
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    datalog::DataLogFile file;
    file.create(path, datalog::headerLine({QStringLiteral("Water Temp C"), QStringLiteral("Boost"),
                                           QStringLiteral("AC")}));
    file.writeRecord(datalog::recordLine(100, {datalog::valueText(87.5f), datalog::valueText(-0.25f), "On"}));
    file.writeRecord(datalog::recordLine(200, {datalog::valueText(90.0f), datalog::valueText(1.5f), "Off"}));
    file.close();
    QLocale::setDefault(QLocale::c());
    QFile read(path);
    read.open(QIODevice::ReadOnly);
    return read.readAll();
}

float gaugeValue(ReplayWindow &window, bool modern, int g)
{
    return modern ? static_cast<ModernReplayWindow &>(window).gauge(g)->value()
                  : static_cast<ClassicReplayWindow &>(window).gauge(g)->value();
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
    void fieldTextsComeBack();
    void storageFollowsInput_data();
    void storageFollowsInput();
    void progressAndEarlyRefusal();
    void writerLogLoads();
    void catalogueMatch();
    void wholeNumberDivisions_data();
    void wholeNumberDivisions();
    void layoutFromOuterSize();
    void lampColours();
    void classicReplay();
    void modernReplay();
    void brokenFilesGiveMessage_data();
    void brokenFilesGiveMessage();
    void closeRefusedWhilePlaying();
    void cancelKeepsLog();
    void loadRunsBesideTheWindow();
    void modernWithoutDrawing();
    void emptyLogPlaysNothing();
    void recordOneShownAfterLoad_data();
    void recordOneShownAfterLoad();
    void badFieldSkipsOnlyThatField_data();
    void badFieldSkipsOnlyThatField();
    void mainWindowCloseStopsReplay();
    void readingTexts_data();
    void readingTexts();
    void widenedScales_data();
    void widenedScales();
    void positionBarReachesLastRecord_data();
    void positionBarReachesLastRecord();
    void twelveLamps_data();
    void twelveLamps();
    void logsAsTheyStand_data();
    void logsAsTheyStand();
    void programEndsWhenMainClosesDuringPlay_data();
    void programEndsWhenMainClosesDuringPlay();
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
    // The bar's last unit reaches the last record: its maximum is rounded up.
    const int cases[][3] = {{0, 1, 0},         {1, 1, 1},         {32764, 1, 32764},    {32765, 2, 16383},
                            {65529, 2, 32765}, {65530, 3, 21844}, {1000000, 31, 32259}};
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
    QTest::addColumn<int>("dropped");    // line of a cut last record left out
    using K = logs::LoadError::Kind;
    auto row = [](const char *name, const QByteArray &bytes, K error, int records, const QString &kinds,
                  const QString &ranges, int dropped = 0) {
        QTest::newRow(name) << bytes << int(error) << records << kinds << ranges << dropped;
    };
    row("crlf", "Time, A, B\r\n000.001, 5, On\r\n000.002, -2.5, Off\r\n", K::None, 2, "gt", "-2.5:5 0:1");
    // The writer ends every line: a last line without its end was cut, whole as it may look.
    row("last line without end", "Time, A\r\n000.001, 5\r\n000.002, 7", K::None, 1, "g", "5:5", 3);
    row("lone cr", "Time, A\r000.001, 5\r", K::None, 1, "g", "5:5");
    // Line ends in any mix, and empty lines anywhere among the records.
    row("lf file", "Time, A\n000.001, 5\n000.002, 9\n", K::None, 2, "g", "5:9");
    row("lf file without last end", "Time, A\n000.001, 5\n000.002, 9", K::None, 1, "g", "5:5", 3);
    row("lf header, crlf records", "Time, A\n000.001, 5\r\n000.002, 6\r\n000.003, 7\r\n", K::None, 3, "g", "5:7");
    row("mixed ends", "Time, A\r\n000.001, 5\n000.002, 6\r\n000.003, 7\r000.004, 8\n", K::None, 4, "g", "5:8");
    row("empty line", "Time, A\r\n000.001, 5\r\n\r\n000.002, 6\r\n", K::None, 2, "g", "5:6");
    row("empty last line", "Time, A\r\n000.001, 5\r\n\r\n", K::None, 1, "g", "5:5");
    row("empty lines of every kind", "Time, A\n\n000.001, 5\r\n\r\n\r\r\n  \n000.002, 6\n\n", K::None, 2, "g", "5:6");
    // A last line without its end is a record cut by a crash unless it is whole.
    row("cut in the last field", "Time, A, B\r\n000.001, 5, 6\r\n000.002, 7, ", K::None, 1, "gg", "5:5 6:6", 3);
    row("cut before the last field", "Time, A, B\r\n000.001, 5, 6\r\n000.002, 7", K::None, 1, "gg", "5:5 6:6", 3);
    row("cut in the time", "Time, A\r\n000.001, 5\r\n000.0", K::None, 1, "g", "5:5", 3);
    row("cut in a number", "Time, A\r\n000.001, 5\r\n000.002, 6.", K::None, 1, "g", "5:5", 3);
    // Both decimal separators, whichever locale reads the file; never a group separator.
    row("decimal comma", "Time, A\r\n000.001, 87,5\r\n000.002, 1,25\r\n", K::None, 2, "g", "1.25:87.5");
    row("decimal point", "Time, A\r\n000.001, 87.5\r\n000.002, -1.25\r\n", K::None, 2, "g", "-1.25:87.5");
    row("both in one file", "Time, A, B\r\n000.001, 87,5, 0.5\r\n000.002, 1.5, 2,5\r\n", K::None, 2, "gg",
        "1.5:87.5 0.5:2.5");
    row("comma is no group", "Time, A\r\n000.001, 1,234\r\n", K::None, 1, "g", "1.234:1.234");
    row("two separators", "Time, A\r\n000.001, 1,234.5\r\n", K::None, 1, "t", "0:1");
    row("exponent and blanks", "Time, A\r\n000.001,  2e3 \r\n000.002, +1,5E-1\r\n", K::None, 2, "g", "0.15:2000");
    row("header only", "Time, A, B\r\n", K::None, 0, "tt", "0:0 0:0");
    row("short record 1", "Time, A, B\r\n000.001, 5\r\n", K::None, 1, "gt", "5:5 0:0");
    // Most of a column's fields decide its kind, not record 1.
    row("text then numbers", "Time, A\r\n000.001, x\r\n000.002, 5\r\n000.003, -2\r\n", K::None, 3, "g", "-2:5");
    row("number then text", "Time, A\r\n000.001, 3\r\n000.002, x\r\n", K::None, 2, "g", "3:3");
    row("mostly texts", "Time, A\r\n000.001, 3\r\n000.002, x\r\n000.003, y\r\n", K::None, 3, "t", "0:3");
    row("latin1 name", "Time, Temp\xb0" "C\r\n000.001, 5\r\n", K::None, 1, "g", "5:5");
    row("empty file", QByteArray(), K::NoHeader, 0, "", "");
    row("empty header", "\r\n000.001, 5\r\n", K::NoHeader, 0, "", "");
    row("no columns", "garbage\r\n", K::NoColumns, 0, "", "");
    row("more fields", "Time, A\r\n000.001, 5, 6\r\n", K::TooManyFields, 1, "", "");
    // A number beyond single precision is a bad field of its column, not a broken log.
    row("huge number", "Time, A\r\n000.001, 1e39\r\n000.002, 5\r\n000.003, 7\r\n", K::None, 3, "g", "5:7");
    row("beyond double", "Time, A\r\n000.001, 1e400\r\n000.002, 5\r\n000.003, 6\r\n", K::None, 3, "g", "5:6");
    row("forty digits", "Time, A\r\n000.001, 5\r\n000.002, 1234567890123456789012345678901234567890\r\n"
                        "000.003, 6\r\n", K::None, 3, "g", "5:6");
    QByteArray wide = "Time";
    for (int c = 0; c < 51; ++c)
        wide += ", C" + QByteArray::number(c);
    row("51 columns", wide + "\r\n", K::None, 0, QString(51, QLatin1Char('t')), QString());
    row("52 columns", wide + ", X\r\n", K::TooManyColumns, 0, "", "");
}

void TestReplay::loads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(QString, kinds);
    QFETCH(QString, ranges);
    QTemporaryDir dir;
    logs::LogFileLoader fromFile;
    logs::LogFileLoader fromBytes;
    const bool ok = fromFile.load(writeBytes(dir.filePath("a.log"), bytes));
    QCOMPARE(fromBytes.loadBytes(bytes), ok);
    for (const logs::LogFileLoader *loader : {&fromFile, &fromBytes}) {
        QCOMPARE(int(loader->error().kind), error);
        QCOMPARE(ok, error == 0);
        if (!ok) {
            QVERIFY(!loader->error().text().isEmpty());
            continue;
        }
        QTEST(int(loader->recCount()), "records");
        QTEST(int(loader->droppedLine()), "dropped");
        QCOMPARE(int(loader->columns().size()), kinds.size());
        const QStringList rangeList = ranges.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int c = 0; c < kinds.size(); ++c) {
            const LogData &d = loader->columns()[std::size_t(c)];
            QCOMPARE(d.isGauge(), kinds[c] == QLatin1Char('g'));
            if (c < rangeList.size())
                QCOMPARE(QStringLiteral("%1:%2").arg(d.Min()).arg(d.Max()), rangeList[c]);
        }
    }
}

// Every field reads back as the very text the file holds, numbers included.
void TestReplay::fieldTextsComeBack()
{
    const QStringList fields{"87.50", "0.05",  "-0",    "007",  " 5",  "1e3", "On", "",
                             "87,5",  "-12.5", "2450",  "0",    "x, y", "123456789012345678", "Temp\u00b0"};
    QByteArray bytes = "Time";
    for (int c = 0; c < fields.size(); ++c)
        bytes += ", C" + QByteArray::number(c);
    bytes += "\r\n000.001";
    for (const QString &f : fields)
        bytes += ", " + f.toUtf8();
    bytes += "\r\n";
    bytes.replace("x, y", "xy");
    logs::LogFileLoader loader;
    QVERIFY(loader.loadBytes(bytes));
    for (int c = 0; c < fields.size(); ++c)
        QCOMPARE(loader.table().text(1, c), QString(fields[c]).replace(QStringLiteral("x, y"), QStringLiteral("xy")));
    QCOMPARE(*loader.table().number(1, 0), 87.5f);
    QCOMPARE(*loader.table().number(1, 8), 87.5f);
    QVERIFY(!loader.table().number(1, 6));
    QVERIFY(!loader.table().number(1, 7));
}

// Memory follows the bytes of the file, not its records times the header's columns.
void TestReplay::storageFollowsInput_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("time alone") << QByteArray("0\n");
    QTest::newRow("empty fields") << QByteArray("0, , , , , , , , , , , , , , , , , , , , , , , , \n");
    QTest::newRow("short numbers") << QByteArray("1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5\r\n");
    QTest::newRow("writer numbers") << QByteArray("012.345, 2450, 87.5, 14.27, 0.3333333, -12.5, 100\r\n");
    QTest::newRow("states") << QByteArray("012.345, On, Off, High, Low, Lean, Rich\r\n");
    QTest::newRow("texts") << QByteArray("012.345, abcdefgh, ijklmnopqrstuvwxyz, ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl\r\n");
}

void TestReplay::storageFollowsInput()
{
    QFETCH(QByteArray, line);
    QByteArray header = "Time";
    for (int c = 0; c < 24; ++c)
        header += ", C" + QByteArray::number(c);
    const QByteArray bytes = header + "\r\n" + line.repeated(20000);
    logs::LogFileLoader loader;
    QVERIFY(loader.loadBytes(bytes));
    QCOMPARE(loader.recCount(), 20000);
    QVERIFY2(double(loader.table().storageBytes()) <= 1.0 * double(bytes.size()),
             qPrintable(QStringLiteral("%1 bytes for %2").arg(loader.table().storageBytes()).arg(bytes.size())));
}

// Progress is told from the first byte, and a stop asked there ends the load at once;
// a header wider than the window takes is refused before any record is read.
void TestReplay::progressAndEarlyRefusal()
{
    const QByteArray bytes = "Time, A\r\n" + QByteArray("000.001, 5\r\n").repeated(300000);
    logs::LogFileLoader loader;
    std::vector<logs::LoadProgress> seen;
    QVERIFY(loader.loadBytes(bytes, [&](const logs::LoadProgress &p) {
        seen.push_back(p);
        return true;
    }));
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.front().done, std::int64_t(0));
    QCOMPARE(seen.front().total, std::int64_t(bytes.size()));
    QCOMPARE(seen.back().done, std::int64_t(bytes.size()));
    QVERIFY(!loader.loadBytes(bytes, [](const logs::LoadProgress &) { return false; }));
    QCOMPARE(loader.error().kind, logs::LoadError::Kind::Cancelled);
    QCOMPARE(loader.recCount(), 0);

    QByteArray wide = "Time";
    for (int c = 0; c < 25; ++c)
        wide += ", C" + QByteArray::number(c);
    logs::LogFileLoader narrow;
    narrow.setMaxColumns(24);
    QVERIFY(!narrow.loadBytes(wide + "\r\n" + QByteArray("0, 1\r\n").repeated(1000)));
    QCOMPARE(narrow.error().kind, logs::LoadError::Kind::TooManyColumns);
    QCOMPARE(narrow.recCount(), 0);
    QVERIFY(narrow.error().text().contains(QStringLiteral("24")));
}

void TestReplay::writerLogLoads()
{
    TestEnv env;
    QTemporaryDir dir;
    logs::LogFileLoader loader;
    int calls = 0;
    QVERIFY(loader.load(writeLog(dir.filePath("w.log"), 500), [&](const logs::LoadProgress &) { return ++calls; }));
    QCOMPARE(loader.recCount(), 500);
    QCOMPARE(calls, 2); // before the first byte and after the only block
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

// A column no parameter describes gets divisions whose values are whole numbers, so the
// classic dial prints each tick's own value (never "4" at 3.6).
void TestReplay::wholeNumberDivisions_data()
{
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("scaleMax");
    QTest::addColumn<int>("divisions");
    QTest::newRow("0 to 6") << 0.f << 6.f << 6.f << 6;
    QTest::newRow("10 to 17") << 10.f << 17.f << 17.f << 7;
    QTest::newRow("1 to 9") << 1.f << 9.f << 9.f << 4;
    QTest::newRow("0 to 10") << 0.f << 10.f << 10.f << 5;
    QTest::newRow("0 to 3") << 0.f << 3.f << 3.f << 3;
    QTest::newRow("0 to 13 widens to 15") << 0.f << 13.f << 15.f << 5;
    QTest::newRow("data 0.5 to 22.4: 0 to 23, widens to 25") << 0.5f << 22.4f << 25.f << 5;
    QTest::newRow("-7 to 4: 11 wide, widens to 15") << -7.f << 4.f << 8.f << 5;
}

void TestReplay::wholeNumberDivisions()
{
    QFETCH(float, min);
    QFETCH(float, max);
    std::array<GaugeInfo, kCatalogueSize> cat{};
    LogData column;
    column.setName(QStringLiteral("Unknown"));
    column.setMin(min);
    column.setMax(max);
    column.setIsGauge(true);
    std::vector<LogData> cols{column};
    QCOMPARE(logs::applyCatalogue(cols, cat), -1);
    QTEST(cols[0].Max(), "scaleMax");
    QTEST(cols[0].tickerNum(), "divisions");
    const double step = (double(cols[0].Max()) - double(cols[0].Min())) / cols[0].tickerNum();
    QCOMPARE(step, std::floor(step));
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
    cols[1].setDecPointNum(3); // as the loader found it in the column's numbers
    QCOMPARE(logs::applyCatalogue(cols, cat), -1);
    QCOMPARE(cols[0].Max(), 9000.0f); // the last equal entry wins
    QCOMPARE(cols[0].tickerNum(), 9);
    QCOMPARE(cols[1].Max(), 3000.0f); // letter case counts
    QCOMPARE(cols[1].tickerNum(), 5);
    QCOMPARE(cols[1].subTickerNum(), 10);
    QCOMPARE(cols[1].decPointNum(), 3); // the data's decimals, not always 1
    QCOMPARE(cols[2].Min(), -5.0f); // matched with no divisions: catalogue scale, defaults
    QCOMPARE(cols[2].Warn(), 5);
    // Matched by no entry: no warning zone inside the widened scale, and divisions of whole
    // numbers: 0 to 13 has none, so it goes to 15 in fives; 0 to 14 goes in sevens.
    QCOMPARE(cols[3].Max(), 15.0f);
    QCOMPARE(cols[3].Warn(), 16);
    QCOMPARE(cols[3].tickerNum(), 5);
    QCOMPARE(cols[4].Max(), 14.0f);
    QCOMPARE(cols[4].Warn(), 15);
    QCOMPARE(cols[4].tickerNum(), 7);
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
    shared().catalogue()[0].setName(QStringLiteral("RPM"));
    shared().catalogue()[0].setMaxVal(8000);
    shared().catalogue()[0].setWarnVal(6500);
    shared().catalogue()[0].setTickerNum(8);
    shared().catalogue()[0].setSubTickerNum(5);
    ClassicReplayWindow w;
    w.show();
    QVERIFY(!w.btnPlay()->isEnabled());
    QVERIFY(w.btnBrowse()->isEnabled());
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Data Replay - ") + asker->answer);
    QCOMPARE(w.recCount(), 300);
    QCOMPARE(w.replayPos(), 1);
    QVERIFY(w.btnPlay()->isEnabled());
    QCOMPARE(w.face(0).name->text(), QStringLiteral("RPM"));
    // Each name centred across its dial, as in the live display, not drawn from the middle on.
    for (int g = 0; g < 2; ++g) {
        const double middle = w.face(g).name->left() + w.face(g).name->widthTwips() / 2.0;
        QVERIFY2(std::abs(middle - w.face(g).picture->scaleWidth() / 2.0) <= 30, qPrintable(QString::number(middle)));
    }
    QCOMPARE(w.gauge(0)->warningValue(), 6500);
    QCOMPARE(w.lblRegister(0)->text(), QStringLiteral(" - Air Con sw"));
    QVERIFY(w.lblRegister(1)->isEnabled());
    QVERIFY(!w.lblRegister(2)->isEnabled());

    // Stop after a few records.
    w.play();
    QVERIFY(w.isReplaying());
    QVERIFY(waitFor([&] { return w.replayPos() >= 4; }));
    w.stop();
    QVERIFY(!w.isReplaying());
    QVERIFY(w.replayPos() >= 2 && w.replayPos() < 300);
    const int at = w.replayPos();
    QCOMPARE(w.scrollBar1()->value(), at);
    QCOMPARE(w.gauge(0)->value(), float(800 + ((at - 1) * 37) % 5200));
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
    QCOMPARE(w.gauge(0)->value(), float(800 + (99 * 37) % 5200));

    w.play(); // to the end
    QVERIFY(waitFor([&] { return !w.isReplaying(); }));
    QCOMPARE(w.replayPos(), 300);
    QVERIFY(w.btnPlay()->isEnabled());
    w.resetPeak(0);
    QCOMPARE(w.face(0).max->text(), QString()); // no peak until the next reading
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::modernReplay()
{
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("drive.log"), 200)));
    feature::registerWindow(QStringLiteral("ModernReplayWindow"), &ModernReplayWindow::create);
    QPointer<QWidget> opened = feature::show(QStringLiteral("ModernReplayWindow"), nullptr);
    auto *w = qobject_cast<ModernReplayWindow *>(opened.data());
    QVERIFY(w);
    QVERIFY(w->drawingStarted());
    QCOMPARE(w->gauge(11)->gaugeTitle(), QStringLiteral("Gauge12"));
    w->browse();
    QVERIFY(waitFor([&] { return !w->isLoading(); }));
    QCOMPARE(w->gauge(1)->gaugeTitle(), QStringLiteral("Water Temp C"));
    QCOMPARE(w->gauge(2)->gaugeTitle(), QStringLiteral("Gauge3"));
    w->play();
    QVERIFY(waitFor([&] { return w->replayPos() >= 4; }));
    w->stop();
    const int at = w->replayPos();
    QVERIFY(at >= 2);
    QCOMPARE(w->gauge(1)->value(), 60.0f + float((at - 1) % 40) / 2);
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
}

void TestReplay::brokenFilesGiveMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("bad.log"), bytes)));
    ClassicReplayWindow w;
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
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
    ClassicReplayWindow w;
    w.show();
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.scrollBar2()->setValue(250);
    w.play();
    QVERIFY(w.isReplaying());
    QVERIFY(!w.close());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    w.stop();
    QVERIFY(w.close()); // right after Stop
    QCOMPARE(env.messages->messages.size(), std::size_t(2));
    QCOMPARE(env.messages->messages[0].text, QStringLiteral("Stop data replay before closing window"));
    QVERIFY(!w.isVisible());
    logs::installOpenFileAsker(nullptr);
}

// The read runs beside the window, its progress shown: Play and Open are off until it has
// ended; a close meanwhile stops it, and nothing is told.
void TestReplay::loadRunsBesideTheWindow()
{
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("l.log"), 3000)));
    for (const bool closeEarly : {false, true}) {
        ClassicReplayWindow w;
        w.show();
        w.browse();
        QVERIFY(w.isLoading()); // its end comes through the event loop
        QVERIFY(w.loadProgress()->isVisible());
        QVERIFY(!w.btnBrowse()->isEnabled());
        w.play();
        QVERIFY(!w.isReplaying());
        if (closeEarly)
            QVERIFY(w.close());
        QVERIFY(waitFor([&] { return !w.isLoading(); }));
        QVERIFY(!w.loadProgress()->isVisible());
        QVERIFY(env.messages->messages.empty());
        QCOMPARE(w.isVisible(), !closeEarly);
        if (!closeEarly) {
            QCOMPARE(w.recCount(), 3000);
            QCOMPARE(w.replayPos(), 1);
            QVERIFY(w.btnPlay()->isEnabled());
        }
    }
    logs::installOpenFileAsker(nullptr);
}

void TestReplay::cancelKeepsLog()
{
    TestEnv env;
    QTemporaryDir dir;
    auto asker = std::make_shared<AnswerAsker>(writeLog(dir.filePath("d.log"), 20));
    logs::installOpenFileAsker(asker);
    ClassicReplayWindow w;
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    const QString title = w.windowTitle();
    w.scrollBar1()->setValue(7);
    asker->answer.clear();
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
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
    QVERIFY(ModernReplayWindow::create(nullptr) == nullptr);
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
    ClassicReplayWindow w;
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QVERIFY(env.messages->messages.empty());
    QCOMPARE(w.recCount(), 0);
    QCOMPARE(w.lblRegister(3)->text(), QStringLiteral(" - Idle sw"));
    w.play();
    QVERIFY(!w.isReplaying());
    QVERIFY(w.btnPlay()->isEnabled());
    logs::installOpenFileAsker(nullptr);
}

// Record 1 is on the gauges right after the load, and Play goes on with record 2, also when
// the position bar spans more than one record a unit.
void TestReplay::recordOneShownAfterLoad_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<int>("records");
    QTest::newRow("classic") << false << 300;
    QTest::newRow("classic, two records a bar unit") << false << 40000;
    QTest::newRow("modern") << true << 300;
    QTest::newRow("modern, two records a bar unit") << true << 40000;
}

void TestReplay::recordOneShownAfterLoad()
{
    QFETCH(bool, modern);
    QFETCH(int, records);
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("one.log"), records)));
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    auto rpm = [&] {
        return modern ? static_cast<ModernReplayWindow *>(window.get())->gauge(0)->value()
                      : static_cast<ClassicReplayWindow *>(window.get())->gauge(0)->value();
    };
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    QCOMPARE(window->replayPos(), 1);
    QCOMPARE(rpm(), 800.0f);
    QCOMPARE(window->lblOnOff(0)->text(), QStringLiteral("Off"));
    QCOMPARE(window->lblOnOff(1)->text(), QStringLiteral("Low"));
    window->play(); // shows record 2 at once
    QCOMPARE(window->replayPos(), 2);
    QCOMPARE(rpm(), 837.0f);
    QCOMPARE(window->lblOnOff(0)->text(), QStringLiteral("On"));
    window->stop();
    logs::installOpenFileAsker(nullptr);
}

// A field that reads as no number leaves only its own gauge as it was, and its column is told.
void TestReplay::badFieldSkipsOnlyThatField_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("gauges");
    QTest::newRow("whole record") << 1 << "1 2 3";
    QTest::newRow("text in the middle") << 2 << "4 2 6";
    QTest::newRow("empty field in the middle") << 3 << "7 2 9";
    QTest::newRow("short record") << 4 << "10 2 9";
    QTest::newRow("whole again") << 5 << "13 14 15";
}

void TestReplay::badFieldSkipsOnlyThatField()
{
    QFETCH(int, record);
    QFETCH(QString, gauges);
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(
        writeBytes(dir.filePath("bad.log"), "Time, A, B, C\r\n000.001, 1, 2, 3\r\n000.002, 4, x, 6\r\n"
                                            "000.003, 7, , 9\r\n000.004, 10\r\n000.005, 13, 14, 15\r\n")));
    ClassicReplayWindow w;
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    // Each column with such fields is told once, with the load.
    QCOMPARE(int(env.messages->messages.size()), 1);
    QVERIFY(env.messages->messages[0].text.contains(QStringLiteral("Column B holds 3 fields")));
    QVERIFY(env.messages->messages[0].text.contains(QStringLiteral("Column C holds 1 fields")));
    for (int r = 2; r <= record; ++r)
        w.scrollBar1()->setValue(r);
    QStringList shown;
    for (int g = 0; g < 3; ++g)
        shown << QString::number(w.gauge(g)->value());
    QCOMPARE(shown.join(QLatin1Char(' ')), gauges);
    logs::installOpenFileAsker(nullptr);
}

// Closing the main window while a replay plays stops the replay and closes the window, so
// that the program can end.
void TestReplay::mainWindowCloseStopsReplay()
{
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("d.log"), 200)));
    QWidget main;
    main.show();
    QPointer<ClassicReplayWindow> w = new ClassicReplayWindow(&main);
    w->show();
    w->browse();
    QVERIFY(waitFor([&] { return !w->isLoading(); }));
    w->scrollBar2()->setValue(250);
    w->play();
    QVERIFY(w->isReplaying());
    main.close();
    QVERIFY(w);
    QVERIFY(!w->isReplaying());
    QVERIFY(w->replayPos() < 200);
    QVERIFY(!w->isVisible());
    QVERIFY(env.messages->messages.empty()); // no "stop first" box stands in the way
    logs::installOpenFileAsker(nullptr);
}

// What the value and peak labels read, record by record, in both windows: the reading itself,
// no reading for a bad field (never another record's), the peak the highest reading.
void TestReplay::readingTexts_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("moves"); // "record:text|text...;..." the value texts after moving there
    QTest::addColumn<QString>("peaks"); // the classic peak texts at the end, "|" between gauges
    for (bool modern : {false, true}) {
        auto row = [&](const char *name, const QByteArray &bytes, const char *moves, const char *peaks) {
            QTest::addRow("%s, %s", modern ? "modern" : "classic", name)
                << modern << bytes << QString::fromLatin1(moves) << QString::fromLatin1(peaks);
        };
        // Record 1 is shown as the load ends: its bad field reads as nothing, not "0".
        row("ERR in record 1", "Time, RPM, B\r\n000.001, ERR, 1\r\n000.002, 800, 2\r\n000.003, 900, 3\r\n",
            "1:|1;3:900|3;1:|1;2:800|2", "900|3");
        row("bad fields mid-log",
            "Time, A, B, C\r\n000.001, 1, 2, 3\r\n000.002, 4, x, 6\r\n000.003, 7, , 9\r\n000.004, 10\r\n"
            "000.005, 13, 14, 15\r\n",
            "1:1|2|3;2:4||6;3:7||9;4:10||;5:13|14|15;4:10||", "13|14|15");
        // Beyond single precision: a bad field of its column. Beyond a gauge's scale ends (3e9):
        // shown as read, in a rounding that is still true, the needle at the scale's end.
        row("1e39 and 3e9", "Time, A, B\r\n000.001, 5, 1\r\n000.002, 1e39, 3e9\r\n000.003, 7, 3\r\n",
            "1:5|1;2:|3000000000;3:7|3;2:|3000000000", "7|3000000000");
        // Catalogue scales 0 to 360, 0 to 16 and -20 to 40: readings off them are shown as read.
        row("off the scale", "Time, Deg, Battery, Timing\r\n000.001, 451.5, 20.4, -55\r\n000.002, 100, 12, -60\r\n",
            "1:451.5|20.40|-55;2:100.0|12.00|-60", "451.5|20.40|-55");
        // Columns no catalogue entry describes: decimals as the numbers show them.
        row("small readings",
            "Time, Tiny, O2, Batt, Whole\r\n000.001, 0.0025, 0.45, 13.6, 2450\r\n000.002, 1E-05, 0.3, 14.16, 900\r\n",
            "1:0.0025|0.45|13.60|2450;2:0.00001|0.30|14.16|900", "0.0025|0.45|14.16|2450");
        // Ten decimals or more are still decimals; whole numbers beyond single precision show a
        // rounding that is true (never 123456792), those it holds are written out: one plain
        // notation in each column, never "12345678" beside "1.234568e+08".
        row("ten decimals and large whole numbers",
            "Time, R, P, L, M\r\n000.001, 1.4142135623, 3.14159265358979, 123456789, 12345678\r\n"
            "000.002, 1.5, 3, 16777217, 7\r\n",
            "1:1.414214|3.141593|123456800|12345678;2:1.5|3|16777220|7;1:1.414214|3.141593|123456800|12345678",
            "1.5|3.141593|123456800|12345678");
    }
}

void TestReplay::readingTexts()
{
    QFETCH(bool, modern);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, moves);
    QFETCH(QString, peaks);
    TestEnv env;
    auto entry = [](int i, const char *name, int min, int max, int decimals) {
        GaugeInfo &e = shared().catalogue()[std::size_t(i)];
        e.setName(QString::fromLatin1(name));
        e.setMinVal(min);
        e.setMaxVal(max);
        e.setWarnVal(0);
        e.setTickerNum(4);
        e.setSubTickerNum(5);
        e.setDecPointNum(decimals);
    };
    entry(0, "Deg", 0, 360, 1);
    entry(1, "Battery", 0, 16, 2);
    entry(2, "Timing", -20, 40, 0);
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("r.log"), bytes)));
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    window->show();
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    QVERIFY(window->btnPlay()->isEnabled());
    auto valueText = [&](int g) {
        return modern ? static_cast<ModernReplayWindow *>(window.get())->lblValue(g)->text()
                      : static_cast<ClassicReplayWindow *>(window.get())->face(g).value->text();
    };
    for (const QString &move : moves.split(QLatin1Char(';'))) {
        const int record = move.section(QLatin1Char(':'), 0, 0).toInt();
        window->scrollBar1()->setValue(record);
        QCOMPARE(window->replayPos(), record);
        const QStringList texts = move.section(QLatin1Char(':'), 1).split(QLatin1Char('|'));
        QStringList got;
        for (int g = 0; g < texts.size(); ++g) {
            got << valueText(g);
            // No text, no needle or arc: never another record's reading on the dial.
            const bool reading = modern ? static_cast<ModernReplayWindow *>(window.get())->gauge(g)->showsReading()
                                        : static_cast<ClassicReplayWindow *>(window.get())->face(g).needle->isVisible();
            QCOMPARE(reading, !texts[g].isEmpty());
        }
        QCOMPARE(got.join(QLatin1Char('|')), texts.join(QLatin1Char('|')));
    }
    if (!modern) {
        auto &classic = static_cast<ClassicReplayWindow &>(*window);
        const QStringList expected = peaks.split(QLatin1Char('|'));
        QStringList got;
        for (int g = 0; g < expected.size(); ++g)
            got << classic.face(g).max->text();
        QCOMPARE(got.join(QLatin1Char('|')), peaks);
        // A new size draws the dials again; the peaks stay.
        window->resize(window->width() + 40, window->height() + 30);
        got.clear();
        for (int g = 0; g < expected.size(); ++g)
            got << classic.face(g).max->text();
        QCOMPARE(got.join(QLatin1Char('|')), peaks);
    }
    logs::installOpenFileAsker(nullptr);
}

// Scales taken from the data: dial numbers that never repeat and no warning zone nobody set.
void TestReplay::widenedScales_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("scale");  // min:max
    QTest::addColumn<QString>("numbers"); // the classic dial's numbers
    QTest::addColumn<int>("warn");
    QTest::newRow("battery 13 to 15") << "Batt" << "13:15" << "13 14 15" << 16;
    QTest::newRow("constant 5") << "Const" << "5:6" << "5 6" << 7;
    QTest::newRow("four wide") << "Four" << "0:4" << "0 1 2 3 4" << 5;
    // Divisions of whole numbers, so each number stands at its own tick: 14 wide goes in sevens.
    QTest::newRow("wide enough for five") << "Wide" << "-2:12" << "-2 0 2 4 6 8 10 12" << 13;
}

void TestReplay::widenedScales()
{
    QFETCH(QString, column);
    QFETCH(QString, scale);
    QFETCH(QString, numbers);
    QFETCH(int, warn);
    TestEnv env;
    QTemporaryDir dir;
    const QByteArray bytes = "Time, Batt, Const, Four, Wide, AC\r\n000.001, 13.6, 5, 0.5, -1.5, On\r\n"
                             "000.002, 14.16, 5, 3.5, 11.2, Off\r\n000.003, 14.5, 5, 2, 0, On\r\n";
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("wide.log"), bytes)));
    ClassicReplayWindow w;
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, testwait::limitMs()));
    const int g = QStringList{"Batt", "Const", "Four", "Wide"}.indexOf(column);
    std::vector<DrawOp> ops;
    w.face(g).picture->setDrawObserver([&](const DrawOp &op) { ops.push_back(op); });
    w.browse();
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    const LogData &data = w.log().columns()[std::size_t(g)];
    QCOMPARE(QStringLiteral("%1:%2").arg(data.Min()).arg(data.Max()), scale);
    QCOMPARE(w.gauge(g)->warningValue(), warn);
    QVERIFY(!w.gauge(g)->alertShowing());
    // The last dial drawn: its numbers, and no tick in the warning colour, as nobody set a
    // warning for these columns.
    constexpr std::int32_t kWarnTicker = 33023; // the start-up default, orange
    QStringList printed;
    int warnTicks = 0;
    for (const DrawOp &op : ops) {
        if (op.kind == DrawOp::Kind::Clear) {
            printed.clear();
            warnTicks = 0;
        } else if (op.kind == DrawOp::Kind::Text) {
            printed << op.text.trimmed();
        } else if (op.kind == DrawOp::Kind::Line && op.colour == kWarnTicker) {
            ++warnTicks;
        }
    }
    QCOMPARE(printed.join(QLatin1Char(' ')), numbers);
    QCOMPARE(warnTicks, 0);
    w.face(g).picture->setDrawObserver({});
    if (QTest::currentDataTag() == QLatin1String("battery 13 to 15")) {
        w.scrollBar1()->setValue(2);
        QVERIFY(w.grab().save(kPng + "replay_classic_widened.png"));
    }
    logs::installOpenFileAsker(nullptr);
}

// The position bar's end shows the last record, also where a unit spans several records.
void TestReplay::positionBarReachesLastRecord_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<int>("records");
    QTest::newRow("classic, a record a unit") << false << 300;
    QTest::newRow("classic, two records a unit") << false << 40001;
    QTest::newRow("modern, two records a unit") << true << 40001;
}

void TestReplay::positionBarReachesLastRecord()
{
    QFETCH(bool, modern);
    QFETCH(int, records);
    TestEnv env;
    fastTicks();
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("end.log"), records)));
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    window->scrollBar1()->setValue(window->scrollBar1()->maximum());
    QCOMPARE(window->replayPos(), records);
    QCOMPARE(window->scrollBar1()->toolTip(), QString::number(records));
    QCOMPARE(gaugeValue(*window, modern, 0), float(800 + ((records - 1) * 37) % 5200));
    // Play from one record before the end leaves the bar at its end.
    window->scrollBar1()->setValue(window->scrollBar1()->maximum() - 1);
    window->play();
    QCOMPARE(window->replayPos(), records);
    QCOMPARE(window->scrollBar1()->value(), window->scrollBar1()->maximum());
    logs::installOpenFileAsker(nullptr);
}

// A default engine log's twelve switch columns each get a lamp, in both windows.
void TestReplay::twelveLamps_data()
{
    QTest::addColumn<bool>("modern");
    QTest::newRow("classic") << false;
    QTest::newRow("modern") << true;
}

void TestReplay::twelveLamps()
{
    QFETCH(bool, modern);
    TestEnv env;
    const QStringList names{"Air Con sw", "Power Steering", "Neutral sw", "Start Signal", "Throttle Closed",
                            "Park/Neutral", "Air Con Relay", "Fuel Pump Relay", "Radiator Fan", "Purge Valve",
                            "Fuel Pressure", "A/F ratio"};
    QStringList states{"On", "Off", "On", "Off", "On", "Off", "On", "Off", "High", "On", "Off", "Lean"};
    QStringList second(11, QStringLiteral("Off"));
    second << QStringLiteral("Rich");
    const QByteArray bytes = "Time, RPM, " + names.join(QStringLiteral(", ")).toLatin1() + "\r\n000.001, 800, "
                             + states.join(QStringLiteral(", ")).toLatin1() + "\r\n000.002, 900, "
                             + second.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("lamps.log"), bytes)));
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    QStringList gotNames;
    QStringList gotStates;
    for (int l = 0; l < ReplayWindow::kLampPairs; ++l) {
        QVERIFY(window->lblRegister(l)->isEnabled());
        QVERIFY(window->lblOnOff(l)->isEnabled());
        gotNames << window->lblRegister(l)->text();
        gotStates << window->lblOnOff(l)->text();
    }
    QStringList wanted;
    for (const QString &name : names)
        wanted << QStringLiteral(" - ") + name;
    QCOMPARE(gotNames, wanted);
    QCOMPARE(gotStates, states);
    window->scrollBar1()->setValue(2);
    QCOMPARE(window->lblOnOff(11)->text(), QStringLiteral("Rich"));
    window->show();
    QVERIFY(window->grab().save(kPng + (modern ? "replay_modern_lamps.png" : "replay_classic_lamps.png")));
    QCOMPARE(window->lblOnOff(10)->text(), QStringLiteral("Off"));
    logs::installOpenFileAsker(nullptr);
}

// Logs that no test here wrote, in both windows: every record is shown as its fields stand,
// a field no gauge can show leaves its gauge as it was, and what was left out is told once.
void TestReplay::logsAsTheyStand_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("shown");  // per record ";", per gauge "|" its value ("-": not looked at)
    QTest::addColumn<QString>("scales"); // "min:max" per gauge column
    QTest::addColumn<QString>("lamps");  // the lamp names
    QTest::addColumn<QString>("told");   // what the one message says, ";" between parts; empty: none
    static QTemporaryDir dir;
    const QByteArray arabic = arabicLog(dir.filePath(QStringLiteral("arabic.log")));
    for (bool modern : {false, true}) {
        auto row = [&](const char *name, const QByteArray &bytes, int records, const char *shown,
                       const char *scales, const char *lamps, const char *told) {
            QTest::addRow("%s, %s", modern ? "modern" : "classic", name)
                << modern << bytes << records << QString::fromLatin1(shown) << QString::fromLatin1(scales)
                << QString::fromLatin1(lamps) << QString::fromLatin1(told);
        };
        row("cut in the last field", "Time, Batt\r\n000.001, 12.5\r\n000.002, 13.5\r\n000.003, 8", 2, "12.5;13.5",
            "12:14", "", "The last record (line 4) was cut off");
        row("ERR in record 1", "Time, RPM, AC\r\n000.001, ERR, On\r\n000.002, 2450, Off\r\n000.003, 800, On\r\n",
            3, "-;2450;800", "800:2450", " - AC", "Column RPM holds 1 fields that are no number");
        // Beyond a gauge's scale ends: the scale up to its bound, the needle at its end (the text
        // shows the reading, see readingTexts).
        row("3e9", "Time, A, B\r\n000.001, 5, 1\r\n000.002, 3e9, 2\r\n000.003, 7, 3\r\n", 3, "5|1;2.14748e+09|2;7|3",
            "5:2.14748e+09 1:3", "", "");
        // Refused as a broken log before: the one value beyond a gauge.
        row("3e38 alone", "Time, A\r\n001.000, 3e38\r\n", 1, "2.14748e+09", "2.14748e+09:2.14748e+09", "", "");
        row("2147483600", "Time, A\r\n001.000, 2147483600\r\n002.000, 5\r\n", 2, "2.14748e+09;5",
            "5:2.14748e+09", "", "");
        row("narrow fractions",
            "Time, Batt, O2, Tiny\r\n000.001, 13.6, 0.12, 1E-05\r\n000.002, 14.16, 0.45, 0.0025\r\n"
            "000.003, 14, 0.3, 0.001\r\n",
            3, "13.6|0.12|1e-05;14.16|0.45|0.0025", "13:15 0:1 0:1", "", "");
        row("one value", "Time, Batt\r\n000.001, 14\r\n000.002, 14\r\n", 2, "14;14", "14:15", "", "");
        row("written under ar_EG", arabic, 2, "87.5|-0.25;90|1.5", "87:90 -1:2", " - AC", "");
    }
}

void TestReplay::logsAsTheyStand()
{
    QFETCH(bool, modern);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, scales);
    QFETCH(QString, lamps);
    QFETCH(QString, told);
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeBytes(dir.filePath("a.log"), bytes)));
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    QVERIFY(window->btnPlay()->isEnabled());
    if (told.isEmpty()) {
        QVERIFY(env.messages->messages.empty());
    } else {
        QCOMPARE(int(env.messages->messages.size()), 1);
        for (const QString &part : told.split(QLatin1Char(';')))
            QVERIFY2(env.messages->messages[0].text.contains(part), qPrintable(env.messages->messages[0].text));
    }
    QStringList gotScales;
    for (const LogData &column : window->log().columns())
        if (column.isGauge())
            gotScales << QStringLiteral("%1:%2").arg(column.Min()).arg(column.Max());
    QCOMPARE(gotScales.join(QLatin1Char(' ')), scales);
    QStringList gotLamps;
    for (int l = 0; l < ReplayWindow::kLampSlots && window->lblRegister(l)->isEnabled(); ++l)
        gotLamps << window->lblRegister(l)->text();
    QCOMPARE(gotLamps.join(QLatin1Char('|')), lamps);
    const QStringList records = shown.split(QLatin1Char(';'));
    QTEST(int(window->recCount()), "records");
    for (int r = 0; r < records.size(); ++r) {
        window->scrollBar1()->setValue(r + 1);
        const QStringList values = records[r].split(QLatin1Char('|'));
        for (int g = 0; g < values.size(); ++g)
            if (values[g] != QLatin1String("-"))
                QCOMPARE(QString::number(gaugeValue(*window, modern, g)), values[g]);
    }
    logs::installOpenFileAsker(nullptr);
}

// Closing the main window while either replay window plays ends the program, as it does when
// nothing plays.
void TestReplay::programEndsWhenMainClosesDuringPlay_data()
{
    QTest::addColumn<bool>("modern");
    QTest::newRow("classic") << false;
    QTest::newRow("modern") << true;
}

void TestReplay::programEndsWhenMainClosesDuringPlay()
{
    QFETCH(bool, modern);
    TestEnv env;
    QTemporaryDir dir;
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(writeLog(dir.filePath("d.log"), 200)));
    QWidget main;
    main.show();
    // As the main window opens it: owned, and deleted when closed.
    QPointer<ReplayWindow> w = modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(&main))
                                      : new ClassicReplayWindow(&main);
    w->setWindowFlags(w->windowFlags() | Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->browse();
    QVERIFY(waitFor([&] { return !w->isLoading(); }));
    QVERIFY(waitFor([&] { return !w->isLoading(); }));
    w->scrollBar2()->setValue(250);
    bool played = false;
    QTimer::singleShot(0, w.data(), [&] {
        w->play();
        QTimer::singleShot(0, &main, [&] {
            played = w && w->isReplaying();
            main.close();
        });
    });
    // Only a program that hangs gets here by the clock.
    QTimer hung;
    hung.setSingleShot(true);
    connect(&hung, &QTimer::timeout, &hung, [] { QCoreApplication::exit(1); });
    hung.start(120000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(played);
    QVERIFY(!w || !w->isVisible());
    QVERIFY(env.messages->messages.empty()); // no "stop first" box stood in the way
    logs::installOpenFileAsker(nullptr);
}

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
