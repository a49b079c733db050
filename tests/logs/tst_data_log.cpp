/*
 * Drives the data logging code from the smallest text helper up to a whole session against a
 * simulated engine. The first tests pin down how a log line, a file name and a file's bytes are
 * made, then feed the result back to the log loader to show that it reads as it was written. The
 * middle tests operate the logging window alone, with a filled-in catalogue and, where the failure
 * matters, a device or a limit that runs out of room. The last ones run the main window, link and
 * simulator together and follow the link's state while windows open, stream and close. Catalogue,
 * settings, locale, save question and device factory are shared by the whole process, so a test
 * sets them before it builds a window, and cleanup() puts some of them back.
 */
#include "app/LinkNotices.h"
#include "params/GaugeSelections.h"
#include "app/ui/MainWindow.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/LiveDataStates.h"
#include "display/ui/ClassicDataDisplay.h"
#include "link/ConnectStates.h"
#include "logs/DataLogFile.h"
#include "logs/LogFileLoader.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/FileSizeLimit.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ActiveTestStates.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// Picture names are appended to this as they stand, so any separator has to be part of it already.
const QString kPng = PictureFolder::ofProgram();

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers the save question with a fixed path ("" = cancel) and remembers what was asked.
class AnswerAsker : public logs::SaveFileAsker {
public:
    explicit AnswerAsker(QString answer) : answer_(std::move(answer)) {}
    QString ask(const logs::SaveFileQuestion &question) override
    {
        // The question is kept even when the answer is a cancel, so a test that holds on to the
        // asker can look at the suggested name and filter afterwards.
        asked.push_back(question);
        return answer_;
    }
    std::vector<logs::SaveFileQuestion> asked;

private:
    QString answer_;
};

// A file that takes `room` bytes and then refuses, as a full disk does: a write that does not
// fit is refused whole, or with `inPart` takes what fits first. It cannot be cut back.
class FullDisk : public QBuffer {
public:
    // The room counts the whole file, header and line ends included. With 25 bytes, "Time, RPM"
    // and its line end take 11 and the record "000.001, 1" takes 12, 23 in all; a second record of
    // 12 would make 35 and is refused.
    explicit FullDisk(qint64 room, bool inPart = false) : room_(room), inPart_(inPart) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // The limit is checked against the size and not the write position, which is the same
        // thing only while the log is appended to.
        if (size() + len > room_) {
            // A write in part returns the short count and sets no error, as a device may. With a
            // room of 30 and 23 bytes in it, 7 of the next 12 go in; the write after that finds
            // the size equal to the room and falls through to the refusal, which is where the
            // reason comes from.
            if (inPart_ && size() < room_)
                return QBuffer::writeData(data, room_ - size());
            // fileFailures() and writeFailureIsReported() look for this very text, to see that the
            // device's own reason reaches the caller and the user.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, len);
    }

private:
    qint64 room_;
    bool inPart_;
};

// Both factories copy the pointers and not what they point to, so link, live values and selections
// must outlive any window made through them. Tests that leave out the last argument share the
// file's own selections, which fakeCatalogue() fills.
void registerLogWindow(EcuLink *link, LiveValues *live, const StreamSelection *stream = nullptr,
                       const GaugeSelections *selections = &sel)
{
    feature::registerWindow(QStringLiteral("EngineLoggingWindow"),
                            [=](QWidget *owner) { return new EngineLoggingWindow(owner, link, live, selections); });
    feature::registerWindow(QStringLiteral("ClassicDataDisplay"),
                            [=](QWidget *owner) { return ClassicDataDisplay::create(owner, link, live, stream, selections); });
}

// A catalogue of `params` valid parameters (catalogue order, RPM and Water Temp C among
// them) and the named switch bits of the registers 0x13 and 0x1E.
void fakeCatalogue(int params = 8)
{
    // This only sets entries and clears none: whatever stood in the shared catalogue beyond the
    // given count stays. It has to run before a logging window is built, because the window makes
    // its boxes from the catalogue when it loads.
    SharedData &d = shared();
    const char *names[] = {"RPM", "Air Flow", "Air Flow RH", "Water Temp F", "Water Temp C"};
    for (int p = 0; p < params && p < kCatalogueSize; ++p) {
        d.catalogue()[std::size_t(p)].setIsValid(true);
        d.catalogue()[std::size_t(p)].setName(p < 5 ? names[p] : QStringLiteral("P%1").arg(p));
    }
    // The position in this list is the number used in the settings and in boxReg(), so Reg2 is
    // "Neutral sw" and Reg4 is "Throttle cl". The second entry has no name and gets no box, which
    // leaves a gap: six entries give the five boxes 0, 2, 3, 4 and 5.
    const std::pair<std::uint8_t, const char *> bits[] = {{0x13, "Air Con sw"}, {0x13, ""},        {0x13, "Neutral sw"},
                                                          {0x13, "Start sig"},  {0x13, "Throttle cl"}, {0x1E, "Fuel pump"}};
    for (std::size_t r = 0; r < std::size(bits); ++r)
        d.registerBits()[r] = RegInfo{true, bits[r].first, QString::fromUtf8(bits[r].second), 0};
    // Display cells: RPM, Water Temp C, Air Flow and P7; switch register 0x13 only.
    sel.gaugeSelection() = {0, 4, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
}

// The texts come in box order, parameters first and switches after them, so a comparison checks
// the order as well as the content. A ticked box is listed whether or not it is enabled.
QStringList captions(const EngineLoggingWindow &w, bool onlyChecked)
{
    QStringList list;
    for (int k = 0; k < w.boxCount(); ++k)
        if (!onlyChecked || w.chcLog(k)->isChecked())
            list << w.chcLog(k)->text();
    return list;
}

// The main window connected to the simulated engine, with the logging window registered.
struct Connected {
    // The simulator is declared before the window, so it is up before the window exists and is
    // torn down after it; the window never outlives the unit it talks to.
    SimUnits sim;
    MainWindow window;
    explicit Connected(const QStringList &values)
        : sim(QStringList{"--ecu-part", "3F010", "--registers", "00-3A"} + values)
    {
    }
    // The outcome is returned and not checked here, because a QVERIFY leaves its function without
    // a value and so cannot stand in one that returns bool. A simulator that did not start gives
    // false at once, without the wait of up to eight seconds.
    bool connect()
    {
        if (!sim.ready())
            return false;
        settings::write("Comms", "ComPortAuto", "0");
        // The windows get the main window's own selections and not the file's, so the ticks
        // offered in these tests follow what the program streams. The registration must precede
        // the first button click, which looks the windows up by name.
        registerLogWindow(&window.link(), &window.liveValues(), &window.streamSelection(), &window.gaugeSelections());
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        window.connectEngine();
        // The part number is the one given to the simulator above, so seeing it means that the
        // connection really read it from the unit.
        return waitFor([&] { return window.ecuNo() == "3F010"; }, 8000);
    }
    // Idle alone would not do: the part number must still be there too, so a link that lost the
    // engine and settled is not taken for one that ended its stream in good order.
    bool idleAgain()
    {
        return waitFor([&] { return window.link().state() == ConnectStates::kEngineIdle && window.ecuNo() == "3F010"; }, 5000);
    }
};

// RPM 0x0140 x 12.5 = 4000; closed throttle on, air con off.
const QStringList kValues = {"--value", "00=01", "--value", "01=40", "--value", "13=05", "--moving"};

} // namespace

// Qt runs each private slot as a test of its own and feeds it the rows of the slot with the same
// name and _data. A failed check returns from the test at once, so what must be undone afterwards
// belongs in cleanup() and not at a test's end.
class DataLogTest : public QObject {
    Q_OBJECT
private slots:
    // Numbers in the records follow the default locale, so the expected texts hold only once the
    // machine's own setting is replaced by the C locale.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup()
    {
        // Asker, device factory and locale apply to the whole process. Left in place, a small
        // FullDisk would go on taking the files of the tests that follow.
        logs::installSaveFileAsker(nullptr);
        datalog::DataLogFile::setDeviceFactory({});
        QLocale::setDefault(QLocale::c());
    }

    // Seconds are padded to three digits and simply grow beyond them: 83 ms is 0 s and 83 ms,
    // "000.083", and 1234567 ms is 1234 s and 567 ms, "1234.567". The last row lies just past the
    // range of a signed 32-bit number.
    void timeStamp_data()
    {
        QTest::addColumn<qulonglong>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0ULL << "000.000";
        QTest::newRow("83") << 83ULL << "000.083";
        QTest::newRow("999") << 999ULL << "000.999";
        QTest::newRow("1000") << 1000ULL << "001.000";
        QTest::newRow("5046") << 5046ULL << "005.046";
        QTest::newRow("999999") << 999999ULL << "999.999";
        QTest::newRow("1000000") << 1000000ULL << "1000.000";
        QTest::newRow("1234567") << 1234567ULL << "1234.567";
        QTest::newRow("past 2^31") << 2147483648ULL << "2147483.648";
    }
    void timeStamp()
    {
        QFETCH(qulonglong, ms);
        QFETCH(QString, text);
        QCOMPARE(datalog::timeStamp(ms), text);
        QLocale::setDefault(QLocale(QLocale::German)); // the full stop stays
        QCOMPARE(datalog::timeStamp(ms), text);
    }

    // The tick counter has 32 bits and starts again at 0, while the elapsed time must go on. From
    // 4294967000 there are 296 ms to the wrap, and a reading of 200 makes 496. With two wraps
    // between 10 and 20 the result is 2 x 4294967296 + 10 = 8589934602.
    void elapsedClock_data()
    {
        QTest::addColumn<uint>("start");
        QTest::addColumn<QList<uint>>("readings");
        QTest::addColumn<qulonglong>("elapsed");
        QTest::newRow("plain") << 1000u << QList<uint>{1083} << 83ULL;
        QTest::newRow("wrap") << 4294967000u << QList<uint>{200} << 496ULL;
        // The readings between are needed: 5 after 4000000000 shows the first wrap and 20 after
        // 4000000000 the second. Start and end alone, 10 and 20, would look like 10 ms, so the
        // clock has to be read at least once in every turn of the counter.
        QTest::newRow("two wraps") << 10u << QList<uint>{2000000000, 4000000000u, 5, 2000000000, 4000000000u, 20}
                                   << 8589934602ULL;
    }
    void elapsedClock()
    {
        QFETCH(uint, start);
        QFETCH(QList<uint>, readings);
        QFETCH(qulonglong, elapsed);
        datalog::ElapsedClock clock;
        clock.start(start);
        std::uint64_t t = 0;
        // The same clock takes every reading in turn, and only the last result is compared; the
        // earlier ones matter through what the clock remembers.
        for (uint r : readings)
            t = clock.elapsed(r);
        QCOMPARE(qulonglong(t), elapsed);
    }

    // A value is written in the shortest plain form that seven significant digits allow, without
    // trailing zeros, without grouping and without a sign on zero. The decimal mark is the one
    // thing taken from the locale.
    void valueText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << "C" << -12.5f << "-12.5";
        QTest::newRow("below one") << "C" << 0.25f << "0.25";
        QTest::newRow("whole") << "C" << 2450.0f << "2450";
        QTest::newRow("zero") << "C" << 0.0f << "0";
        QTest::newRow("negative zero") << "C" << -0.0f << "0";
        QTest::newRow("third") << "C" << 1.0f / 3.0f << "0.3333333";
        QTest::newRow("seven digits") << "C" << 12345.67f << "12345.67";
        QTest::newRow("no grouping") << "en_US" << 1234567.0f << "1234567";
        // A decimal comma can stand in a record because the field separator is a comma with a
        // blank behind it: "87,5" stays one field, where "87, 5" would be two.
        QTest::newRow("decimal comma") << "de_DE" << 87.5f << "87,5";
        QTest::newRow("comma, no grouping") << "de_DE" << -1234.5f << "-1234,5";
        // Locales with digits of their own still write ASCII digits, sign and exponent.
        QTest::newRow("arabic digits") << "ar_EG" << 87.5f << "87.5";
        QTest::newRow("arabic negative") << "ar_EG" << -12.5f << "-12.5";
        QTest::newRow("arabic exponent") << "ar_EG" << 1e-05f << "1e-05";
        QTest::newRow("persian digits") << "fa_IR" << 1234.5f << "1234.5";
        QTest::newRow("bengali digits") << "bn_BD" << 2450.0f << "2450";
        // A duty cycle whose inputs the frame did not hold: no value in the record.
        QTest::newRow("no reading") << "C" << std::numeric_limits<float>::quiet_NaN() << "";
    }
    void valueText()
    {
        QFETCH(QString, locale);
        QFETCH(float, value);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(datalog::valueText(value), text);
    }

    void lines()
    {
        // With no columns the line is the bare word, with no separator left over. Line ends are
        // not part of these texts; DataLogFile adds them when it writes.
        QCOMPARE(datalog::headerLine({}), QString("Time"));
        QCOMPARE(datalog::headerLine({"RPM", "Water Temp C", "Air Con sw"}), QString("Time, RPM, Water Temp C, Air Con sw"));
        QCOMPARE(datalog::recordLine(12345, {"2450", "87.5", "Off"}), QString("012.345, 2450, 87.5, Off"));
        QCOMPARE(datalog::recordLine(7, {}), QString("000.007"));
    }

    void suggestedName_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        // Zero-padded to the second, so that no two moments share a name.
        QTest::newRow("short") << QDateTime(QDate(2024, 3, 5), QTime(9, 7)) << "20240305090700";
        QTest::newRow("long") << QDateTime(QDate(2024, 12, 11), QTime(14, 30, 59)) << "20241211143059";
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "20250101000000";
        // This row and the next show why month and day are padded: without zeros, 12 January and 2
        // November at the same hour would both begin 2026112 and give the same name.
        QTest::newRow("12 January") << QDateTime(QDate(2026, 1, 12), QTime(3, 5)) << "20260112030500";
        QTest::newRow("2 November") << QDateTime(QDate(2026, 11, 2), QTime(3, 5)) << "20261102030500";
    }
    void suggestedName()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QCOMPARE(datalog::suggestedName(when), name);
    }

    // At START a name still as suggested is suggested afresh; a name of the user's stays.
    void startFileName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suggestedAfter");
        const QString before = "20260112030500.log";
        const QString now = "20260112031542.log";
        QTest::newRow("untouched") << before << before << now << now;
        QTest::newRow("typed") << "drive.log" << before << "drive.log" << before;
        QTest::newRow("edited suggestion") << "20260112030500b.log" << before << "20260112030500b.log" << before;
    }
    void startFileName()
    {
        QFETCH(QString, shown);
        QFETCH(QString, suggested);
        // The suggestion goes in and comes out through the same variable. Shown name and
        // suggestion equal means untouched, so both become the name for 03:15:42; if they differ
        // in even one letter, the shown name is returned and the suggestion stays as it was.
        const QString name = datalog::startFileName(shown, suggested, QDateTime(QDate(2026, 1, 12), QTime(3, 15, 42)));
        QTEST(name, "name");
        QTEST(suggested, "suggestedAfter");
    }

    // A caption holding the field separator still makes one column, and reads back as one.
    void captionWithSeparator_data()
    {
        // The separator is a comma followed by a blank, so it is enough to drop the blanks after a
        // comma: "Temp, C" becomes "Temp,C". A comma alone may stay, as in "1,5 bar". CR and LF
        // turn into one blank each, since either would break the header line.
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("header");
        QTest::newRow("plain") << QStringList{"RPM", "Air Con sw"} << "Time, RPM, Air Con sw";
        QTest::newRow("comma and blank") << QStringList{"Temp, C", "RPM"} << "Time, Temp,C, RPM";
        QTest::newRow("several blanks") << QStringList{"A,   B, C"} << "Time, A,B,C";
        QTest::newRow("trailing") << QStringList{"A, ", "B"} << "Time, A,, B";
        QTest::newRow("line end") << QStringList{"A\r\nB"} << "Time, A  B";
        QTest::newRow("decimal comma stays") << QStringList{"1,5 bar"} << "Time, 1,5 bar";
    }
    void captionWithSeparator()
    {
        QFETCH(QStringList, captions);
        const QString header = datalog::headerLine(captions);
        QTEST(header, "header");
        logs::LogFileLoader loader;
        // The header by itself is a complete log without records, which is enough to count the
        // columns the loader finds.
        QVERIFY(loader.loadBytes(header.toLatin1() + "\r\n"));
        QCOMPARE(int(loader.columns().size()), int(captions.size()));
        // The replay still finds the catalogue's scale for such a caption.
        std::array<GaugeInfo, kCatalogueSize> catalogue{};
        // The catalogue holds the caption as it was before the separator was taken out, while the
        // column carries the cleaned one, so the match has to allow for the difference. Entry 5 is
        // used for column 0 to show that the name finds it and not the position.
        catalogue[5].setName(captions[0]);
        catalogue[5].setMaxVal(250);
        catalogue[5].setTickerNum(5);
        std::vector<LogData> columns = loader.columns();
        // No record was loaded that could show the column to be numeric, so it is marked by hand
        // before the scale is applied.
        columns[0].setIsGauge(true);
        QCOMPARE(logs::applyCatalogue(columns, catalogue), -1);
        QCOMPARE(columns[0].Max(), 250.0f);
    }

    // START with the suggestion untouched logs into a file named by the START's own time.
    void freshNameAtStart()
    {
        TestEnv env;
        fakeCatalogue();
        settings::write("DataLog", "Path", env.folder() + "/");
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        // The second taken off here and the one added after the click leave room for the clock to
        // move on between the readings and the START.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w.btnStart()->click();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QVERIFY(w.isLogging());
        w.btnStop()->click();
        const QString name = w.txtPath()->text();
        QVERIFY2(QRegularExpression("^\\d{14}\\.log$").match(name).hasMatch(), qPrintable(name));
        const QDateTime named = QDateTime::fromString(name.left(14), QStringLiteral("yyyyMMddHHmmss"));
        // The name holds whole seconds only, so the lower bound loses its milliseconds before the
        // comparison. A bound of 10:00:04.400 becomes 10:00:04.000; left uncut, it would turn down
        // a file named for 10:00:04.
        QVERIFY(named >= before.addMSecs(-before.time().msec()) && named <= after);
        QVERIFY(QFileInfo::exists(env.folder() + "/" + name));
        // A name of the user's is kept for the next START.
        w.txtPath()->setText("mine.log");
        w.btnStart()->click();
        w.btnStop()->click();
        QCOMPARE(w.txtPath()->text(), QString("mine.log"));
        QVERIFY(QFileInfo::exists(env.folder() + "/mine.log"));
    }

    // Exact bytes: CR LF after every line, one byte a character while the captions allow it.
    void fileBytes_data()
    {
        // The captions decide the encoding of the whole file: Latin-1 while each character fits in
        // one byte, otherwise UTF-8, where each of the four Cyrillic letters takes two bytes.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "RPM" << QByteArray("Time, RPM\r\n000.000, 1\r\n001.500, 2\r\n");
        // The literal is split after the degree sign because C is a hexadecimal digit and would
        // otherwise be read as part of the escape.
        QTest::newRow("latin-1") << QString::fromUtf8("Temp \u00b0C")
                                 << QByteArray("Time, Temp \xb0" "C\r\n000.000, 1\r\n001.500, 2\r\n");
        QTest::newRow("beyond latin-1") << QString::fromUtf8("\u0422\u0435\u043c\u043f")
                                        << QByteArray("Time, \xd0\xa2\xd0\xb5\xd0\xbc\xd0\xbf\r\n000.000, 1\r\n001.500, 2\r\n");
    }
    void fileBytes()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, bytes);
        TestEnv env;
        const QString path = env.folder() + "/a.log";
        QFile::remove(path);
        {
            QFile old(path); // a longer earlier file is replaced, not overwritten in part
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(500, 'x'));
        }
        datalog::DataLogFile file;
        QVERIFY(file.create(path, datalog::headerLine({caption})));
        QVERIFY(file.writeRecord(datalog::recordLine(0, {"1"})));
        QVERIFY(file.writeRecord(datalog::recordLine(1500, {"2"})));
        // The bytes are read through a second handle while the log is still open, so each record
        // must have left the program's buffers when writeRecord() returns. A crash then costs no
        // record already written.
        QCOMPARE(readAll(path), bytes); // on disk before closing
        QVERIFY(file.close());
        // The header is not counted, and the count can still be asked for after the file is
        // closed.
        QCOMPARE(file.records(), 2);
        QCOMPARE(readAll(path), bytes);
    }

    // A file is read back in the one encoding it was written in, caption for caption.
    void captionsReadBack_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("ascii") << QStringList{"RPM", "Water Temp C"};
        QTest::newRow("latin-1") << QStringList{QString::fromUtf8("Temp \u00b0C"), QString::fromUtf8("D\u00e9bit")};
        // One byte a character, whose bytes would also read as UTF-8 ("\u00e9").
        QTest::newRow("latin-1 that looks like utf-8") << QStringList{QString::fromUtf8("\u00c3\u00a9"), "RPM"};
        QTest::newRow("beyond latin-1") << QStringList{QString::fromUtf8("\u0422\u0435\u043c\u043f"),
                                                        QString::fromUtf8("D\u00e9bit")};
    }
    void captionsReadBack()
    {
        QFETCH(QStringList, captions);
        TestEnv env;
        const QString path = env.folder() + "/captions.log";
        datalog::DataLogFile file;
        QVERIFY(file.create(path, datalog::headerLine(captions)));
        // One value for each caption, so that header and record have the same number of fields.
        QVERIFY(file.writeRecord(datalog::recordLine(0, QStringList(captions.size(), "1"))));
        QVERIFY(file.close());
        logs::LogFileLoader loader;
        QVERIFY(loader.load(path));
        QCOMPARE(int(loader.columns().size()), captions.size());
        for (int c = 0; c < captions.size(); ++c)
            QCOMPARE(loader.columns()[std::size_t(c)].Name(), captions[c]);
    }

    void fileFailures()
    {
        TestEnv env;
        datalog::DataLogFile file;
        // A failed create() leaves the object closed but usable: it gives a reason, refuses
        // records by returning false, and can be given another file, as the next lines do.
        QVERIFY(!file.create(env.folder() + "/no/such/folder/a.log", "Time"));
        QVERIFY(!file.isOpen());
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(!file.writeRecord("000.000"));

        // The factory is asked again at each create(), so each file starts on an empty device with
        // its full 25 bytes.
        datalog::DataLogFile::setDeviceFactory([](const QString &) { return std::make_unique<FullDisk>(25); });
        QVERIFY(file.create("x", "Time, RPM"));
        QVERIFY(file.writeRecord("000.001, 1"));
        QVERIFY(!file.writeRecord("000.002, 2"));
        QCOMPARE(file.errorString(), QString("No space left on device"));
        QCOMPARE(file.records(), 1);
        // Thirty letters and the line end make 32 bytes against a room of 25. A file without its
        // header is no log, so create() fails as a whole and does not stay open.
        QVERIFY(!file.create("x", QString(30, 'T'))); // not even the header fits
        QVERIFY(!file.isOpen());

        // A record that went out in part and cannot be taken out again is said to be there;
        // the reason is the system's, not a count of bytes.
        datalog::DataLogFile::setDeviceFactory([](const QString &) { return std::make_unique<FullDisk>(30, true); });
        // Header and first record take 23 of the 30 bytes, so 7 bytes of the second record go in
        // before the device stops.
        QVERIFY(file.create("x", "Time, RPM"));
        QVERIFY(file.writeRecord("000.001, 1"));
        QVERIFY(!file.endsInCutLine());
        QVERIFY(!file.writeRecord("000.002, 2"));
        QCOMPARE(file.errorString(), QString("No space left on device"));
        QVERIFY(file.endsInCutLine());
    }

    // A full file system mid-log (a file-size limit): the file ends in its last whole record,
    // the message names the system's reason and what to do, and the analyser reads every
    // record without a word of a cut one.
    void fullFileSystem_data()
    {
        // A room of 1000 lets the header and a number of records in before a record is cut; 10 is
        // less than the header needs, so START itself fails and the loop below never runs.
        QTest::addColumn<int>("room"); // bytes the file may hold
        QTest::newRow("cut mid-record") << 1000;
        QTest::newRow("cut in the header") << 10;
    }
    void fullFileSystem()
    {
        QFETCH(int, room);
        TestEnv env;
        fakeCatalogue();
        settings::write("DataLog", "Path", env.folder() + "/");
        const QString path = env.folder() + "/full.log";
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        w.txtPath()->setText("full.log");
        // The limit comes from the system and so exercises the real file path, which the FullDisk
        // tests replace. It applies to the process and not to one file, which is why it is lifted
        // before anything else is read or shown.
        FileSizeLimit limit{rlim_t(room)};
        QVERIFY(limit.isSet());
        w.btnStart()->click();
        int calls = 0;
        // The bound only stops a test that would otherwise hang. A record takes at least 9 bytes,
        // time and line end, so 1000 bytes are used up after at most 111 of them.
        while (w.isLogging() && calls < 1000) {
            w.saveLogData();
            ++calls;
        }
        limit.lift();
        QVERIFY(!w.isLogging());
        // The message need not be there when saveLogData() returns, so the test lets the event
        // loop run until it appears.
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        const QString text = env.messages->messages[0].text;
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(!text.contains("bytes written"), qPrintable(text));
        QVERIFY2(text.contains("If the disk is full, make room on it; or choose another folder with Browse. Then press START."),
                 qPrintable(text));
        QVERIFY2(!text.contains("cut off"), qPrintable(text));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.size() <= room);
        if (room < 100) {
            QVERIFY(text.startsWith("The log file cannot be created:"));
            QCOMPARE(bytes, QByteArray()); // not half a header
            return;
        }
        QVERIFY(text.startsWith("Logging has stopped: the log file could not be written."));
        QVERIFY(w.recordsWritten() > 0);
        QVERIFY(bytes.endsWith("\r\n"));
        QVERIFY2(bytes.size() < room, "the last record filled the room exactly: nothing was cut back");
        // One line end for each record and one for the header: an equal count means that the cut
        // record was taken out and no whole one went with it.
        QCOMPARE(bytes.count("\r\n"), w.recordsWritten() + 1);
        logs::LogFileLoader loader;
        QVERIFY(loader.load(path));
        QCOMPARE(loader.droppedLine(), std::int64_t(0));
        QCOMPARE(std::int64_t(loader.recCount()), w.recordsWritten());
    }

    // Loading: boxes in catalogue order, eight a column; only streamed ones enabled; ticks
    // from the settings for enabled boxes only; captions; default folder and name.
    void windowLoads()
    {
        TestEnv env;
        fakeCatalogue();
        // Param4 holds a readable 0 and must stay unticked; Param1 has a blank behind its digit
        // and must not pass for a 1 by lenient reading.
        settings::write("DataLog", "Param4", "0");
        settings::write("DataLog", "Param1", "1 ");
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        QCOMPARE(captions(w, false), (QStringList{"RPM", "Air Flow", "Air Flow RH", "Water Temp F", "Water Temp C", "P5",
                                                  "P6", "P7", "Air Con sw", "Neutral sw", "Start sig", "Throttle cl",
                                                  "Fuel pump"}));
        QCOMPARE(w.boxParam(), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        // Number 1 is missing because that bit has no name. The box number and the bit number
        // therefore part from the second switch on, and settings are stored under the bit's
        // number.
        QCOMPARE(w.boxReg(), (std::vector<std::uint8_t>{0, 2, 3, 4, 5}));
        QStringList enabled;
        for (int k = 0; k < w.boxCount(); ++k)
            if (w.chcLog(k)->isEnabled())
                enabled << w.chcLog(k)->text();
        QCOMPARE(enabled, (QStringList{"RPM", "Air Flow", "Water Temp C", "P7", "Air Con sw", "Neutral sw", "Start sig",
                                       "Throttle cl"}));
        // "1 " is no 0 or 1: unreadable, so it takes the default, ticked.
        QCOMPARE(captions(w, true),
                 (QStringList{"RPM", "Air Flow", "P7", "Air Con sw", "Neutral sw", "Start sig", "Throttle cl"}));
        // Loading also writes the default for entries that have no box here: only eight parameters
        // and six bits are set up, yet Param41 and Reg12 are stored as ticked. A value that could
        // be read, as in Param4, is left alone.
        QCOMPARE(settings::read("DataLog", "Param41"), QString("1"));
        QCOMPARE(settings::read("DataLog", "Reg12"), QString("1"));
        QCOMPARE(settings::read("DataLog", "Param4"), QString("0"));
        // Box 9: second column, second row (twips 2140, 840).
        QCOMPARE(w.chcLog(9)->geometry(), QRect(143, 56, 124, 17));
        QCOMPARE(w.chcLog(0)->geometry().topLeft(), QPoint(16, 32));
        QCOMPARE(w.size(), QSize(688, 376));
        // With no folder in the settings the window takes the current one, closes it with a slash
        // so that a file name can be appended, and stores it at once.
        QCOMPARE(w.folder(), QDir::currentPath() + "/");
        QCOMPARE(settings::read("DataLog", "Path"), w.folder());
        QVERIFY(w.txtPath()->text().endsWith(".log"));
        QCOMPARE(w.windowTitle(), QString("Data Logging"));
        QCOMPARE(w.selectionBox()->title(), QString("Select parameters to log"));
        QCOMPARE(w.locationBox()->title(), QString("Logfile location"));
        QCOMPARE(w.btnStart()->text(), QString("START"));
        QVERIFY(w.btnStart()->isEnabled() && !w.btnStop()->isEnabled() && w.btnBrowse()->isEnabled());
    }

    // Every valid parameter and bit offered: the window grows so that no box is cut off.
    void manyBoxesStayVisible()
    {
        TestEnv env;
        fakeCatalogue(kCatalogueSize);
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        QCOMPARE(w.boxCount(), kCatalogueSize + 5);
        // A child's geometry is given in its parent's coordinates, so it can be compared directly
        // with the group box's own contents. The check after the loop then places the group box
        // inside the window.
        for (int k = 0; k < w.boxCount(); ++k)
            QVERIFY2(w.selectionBox()->contentsRect().contains(w.chcLog(k)->geometry()), qPrintable(w.chcLog(k)->text()));
        QVERIFY(w.rect().contains(w.selectionBox()->geometry()));
    }

    // START, records, STOP: header with the ticks of START, one record per call, settings stored.
    void startRecordStop()
    {
        TestEnv env;
        fakeCatalogue();
        std::uint32_t now = 4294967000u; // the tick counter wraps during the log
        tick::setSource([&] { return now; });
        settings::write("DataLog", "Path", env.folder() + "/");
        // Boxes are ticked unless the settings say otherwise, so the unwanted ones are switched
        // off here, before the window reads them.
        settings::write("DataLog", "Reg2", "0");
        settings::write("DataLog", "Reg3", "0");
        settings::write("DataLog", "Reg4", "0");
        settings::write("DataLog", "Param7", "0");
        // The window reads the values from here at each saveLogData() call, which lets the test
        // decide exactly what every record holds without a link.
        LiveValues live;
        EngineLoggingWindow w(nullptr, nullptr, &live, &sel);
        w.chcLog(4)->setChecked(true);  // Water Temp C
        w.chcLog(1)->setChecked(false); // Air Flow
        w.txtPath()->setText("drive.log");
        w.saveLogData(); // not logging: nothing
        w.btnStart()->click();
        QVERIFY(w.isLogging());
        QVERIFY(!w.btnStart()->isEnabled() && !w.btnBrowse()->isEnabled() && !w.selectionBox()->isEnabled());
        QCOMPARE(settings::read("DataLog", "Param4"), QString("1"));
        QCOMPARE(settings::read("DataLog", "Param1"), QString("0")); // enabled, not ticked
        // A box that cannot be ticked is stored as 0 at START, although nothing was set for it
        // beforehand. The stored ticks therefore describe the columns of this log.
        QCOMPARE(settings::read("DataLog", "Param2"), QString("0")); // disabled
        QCOMPARE(settings::read("DataLog", "Reg0"), QString("1"));

        // Values are placed by catalogue index and switch texts by bit index, the same numbers
        // that the boxes carry, so index 4 ends up in the second column of the log.
        live.decodeFrame([](float *values, QString *lampTexts) {
            values[0] = 2450.0f;
            values[4] = 87.5f;
            lampTexts[0] = "Off";
            return true;
        });
        // The counter passes 0 after 296 ms, so a reading of 12049 stands for 296 + 12049 = 12345
        // ms since START, written as 012.345.
        now = 12345 - 296;
        w.saveLogData();
        w.chcLog(0)->setChecked(false); // locked while logging in the window; the columns stay anyway
        // This frame leaves Water Temp C alone, and the second record repeats 87.5: values stay
        // from one frame to the next until they are overwritten.
        live.decodeFrame([](float *values, QString *lampTexts) {
            values[0] = 1.0f / 3.0f;
            lampTexts[0] = "On";
            return true;
        });
        now += 1;
        w.saveLogData();
        w.btnStop()->click();
        QVERIFY(!w.isLogging() && w.btnStart()->isEnabled() && w.btnBrowse()->isEnabled());
        // A call after STOP must add nothing, just like the one before START; the exact comparison
        // below would show a third record.
        w.saveLogData();
        QCOMPARE(readAll(env.folder() + "/drive.log"),
                 QByteArray("Time, RPM, Water Temp C, Air Con sw\r\n"
                            "012.345, 2450, 87.5, Off\r\n"
                            "012.346, 0.3333333, 87.5, On\r\n"));
        QVERIFY(env.messages->messages.empty());
    }

    void noBoxTicked()
    {
        TestEnv env;
        fakeCatalogue();
        // The folder is stored without its closing slash here, and the file must still land inside
        // it and not beside it under a joined name.
        settings::write("DataLog", "Path", env.folder());
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        for (int k = 0; k < w.boxCount(); ++k)
            w.chcLog(k)->setChecked(false);
        w.txtPath()->setText("none.log");
        w.btnStart()->click();
        w.saveLogData();
        w.close();
        // "Time" with its line end is 6 bytes and a bare time stamp with its line end is 9. The
        // prefix also says that the record came within a tenth of a second of START.
        QVERIFY(readAll(env.folder() + "/none.log").startsWith("Time\r\n000.0"));
        QCOMPARE(readAll(env.folder() + "/none.log").size(), 6 + 9);
    }

    // An earlier log is not replaced behind the user's back; a file that cannot be made is said so.
    void startQuestionsAndFailures_data()
    {
        // An empty message means that no question or error may appear at all. The folder "gone" is
        // never made, and the name of two blanks must count as empty and not become a file.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<QString>("message");
        QTest::newRow("new file") << "new.log" << false << int(msgbox::Answer::Yes) << true << "";
        QTest::newRow("replace: yes") << "old.log" << true << int(msgbox::Answer::Yes) << true
                                      << "This log file already exists. Replace it?";
        QTest::newRow("replace: no") << "old.log" << true << int(msgbox::Answer::No) << false
                                     << "This log file already exists. Replace it?";
        QTest::newRow("no folder") << "gone/x.log" << false << int(msgbox::Answer::Ok) << false
                                   << "The log file cannot be created:";
        QTest::newRow("empty name") << "  " << false << int(msgbox::Answer::Ok) << false << "Enter a file name for the log.";
    }
    void startQuestionsAndFailures()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, logging);
        QFETCH(QString, message);
        TestEnv env;
        // The answer is set before the window exists because the message box replies with it at
        // once, in the middle of the click on START.
        env.messages->answer = msgbox::Answer(answer);
        fakeCatalogue();
        settings::write("DataLog", "Path", env.folder() + "/");
        const QString path = env.folder() + "/" + name;
        if (exists) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier log\r\n");
        }
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        w.txtPath()->setText(name);
        w.btnStart()->click();
        QCOMPARE(w.isLogging(), logging);
        // Exactly one message is expected where there is any: a refused replacement must not be
        // followed by an error about the file as well.
        QCOMPARE(int(env.messages->messages.size()), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY(env.messages->messages[0].text.startsWith(message));
        w.close();
        // The old text survives exactly when logging did not start, which shows both that No
        // leaves the file untouched and that Yes replaces it.
        if (exists)
            QCOMPARE(readAll(path).startsWith("earlier"), !logging);
    }

    // A full disk mid-log: logging stops, the user is told how many records are in the file.
    void writeFailureIsReported()
    {
        TestEnv env;
        fakeCatalogue();
        datalog::DataLogFile::setDeviceFactory([](const QString &) { return std::make_unique<FullDisk>(120); });
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        w.txtPath()->setText("full.log");
        w.btnStart()->click();
        QVERIFY(w.isLogging());
        int calls = 0;
        // At 9 bytes or more for each record, 120 bytes are full after at most 13 calls; the limit
        // of 50 only guards against an endless loop.
        while (w.isLogging() && calls < 50) {
            w.saveLogData();
            ++calls;
        }
        QVERIFY(!w.isLogging());
        QVERIFY(w.btnStart()->isEnabled());
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 1000));
        const QString text = env.messages->messages[0].text;
        QVERIFY(text.startsWith("Logging has stopped: the log file could not be written."));
        QVERIFY(text.contains("No space left on device"));
        // The line end belongs to the searched text, so that a count of 1 is not found at the
        // start of 12.
        QVERIFY(text.contains("Records saved in the file: " + QString::number(w.recordsWritten()) + "\n"));
        QVERIFY(text.endsWith("If the disk is full, make room on it; or choose another folder with Browse. Then press START."));
        // The last call is the one that failed, so it counts as a call but not as a record.
        QCOMPARE(w.recordsWritten(), calls - 1);
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Critical);
    }

    // Browse without a main window: the answer sets folder and name; cancel changes nothing.
    void browse()
    {
        TestEnv env;
        fakeCatalogue();
        // The folder does not exist, which does no harm here: nothing is created until START, and
        // a cancel must leave even such a path alone.
        settings::write("DataLog", "Path", "/nowhere/");
        EngineLoggingWindow w(nullptr, nullptr, nullptr, &sel);
        const QString before = w.txtPath()->text();
        // The test keeps a share of the asker so that the recorded question can be read after the
        // click.
        auto cancel = std::make_shared<AnswerAsker>(QString());
        logs::installSaveFileAsker(cancel);
        w.btnBrowse()->click();
        QCOMPARE(int(cancel->asked.size()), 1);
        QCOMPARE(cancel->asked[0].defaultSuffix, QString("log"));
        QVERIFY(cancel->asked[0].filter.startsWith("Log Files (*.log);;Text Files (*.txt)"));
        // The suggestion is the bare time without a suffix; the suffix is handed over separately
        // as the default.
        QVERIFY(QRegularExpression("^\\d{14}$").match(cancel->asked[0].suggestedName).hasMatch());
        QCOMPARE(w.folder(), QString("/nowhere/"));
        QCOMPARE(w.txtPath()->text(), before);

        logs::installSaveFileAsker(std::make_shared<AnswerAsker>(env.folder() + "/trip.txt"));
        w.btnBrowse()->click();
        // The chosen path is split at its last slash, and the slash stays with the folder. The
        // name keeps the user's own suffix, here txt, although log was the default.
        QCOMPARE(w.folder(), env.folder() + "/");
        QCOMPARE(w.txtPath()->text(), QString("trip.txt"));
        QCOMPARE(settings::read("DataLog", "Path"), env.folder() + "/");
        QCOMPARE(w.lblDirectory()->toolTip(), env.folder() + "/");
    }

    // The whole road: Data Logging button, chain to kLogging, Browse (the chain runs again),
    // START, a record for every streamed block, Esc: the file holds all of them, idle again.
    void loggingOnlyEndToEnd()
    {
        TestEnv env;
        Connected rig(kValues);
        QVERIFY(rig.connect());
        const QString path = env.folder() + "/road.log";
        // The asker must be in place before Browse is clicked, as the question is answered inside
        // that click.
        logs::installSaveFileAsker(std::make_shared<AnswerAsker>(path));
        rig.window.controls().button(Button::DataLogging)->click();
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kLogging; }, 5000));
        auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
        QVERIFY(log);
        QVERIFY(log->isVisible());
        QVERIFY(log->parentWidget() == &rig.window);

        log->btnBrowse()->click();
        QCOMPARE(log->txtPath()->text(), QString("road.log"));
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kLogging; }, 5000));
        QCOMPARE(feature::find("EngineLoggingWindow"), log); // the chain found the open window

        int blocks = 0;
        // The counter is tied to the log window and ends with it. It is connected just before
        // START with no event loop in between, so no block can slip in uncounted.
        QObject::connect(&rig.window.link(), &EcuLink::progressChanged, log, [&] { ++blocks; });
        log->grab().save(kPng + "data-log-ready.png");
        log->btnStart()->click();
        QVERIFY(log->isLogging());
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 40; }, 8000));
        log->grab().save(kPng + "data-log.png");
        QTest::keyClick(log, Qt::Key_Escape);
        // The window must be gone before the file is read, since closing it is what ends the log
        // and closes the file.
        QVERIFY(waitFor([&] { return !feature::find("EngineLoggingWindow"); }, 2000));
        QVERIFY(rig.idleAgain());

        // Splitting at LF leaves a CR at the end of each line and an empty piece after the last
        // one. Header and empty piece are taken off below, so what remains are the records alone.
        const QList<QByteArray> lines = readAll(path).split('\n');
        QVERIFY(lines.last().isEmpty()); // the last line ends too
        const QList<QByteArray> records = lines.mid(1, lines.size() - 2);
        // One record for every block received while logging, but the stream's first: its first
        // frame waits for the frame after it.
        QVERIFY2(records.size() == blocks || records.size() == blocks - 1,
                 qPrintable(QStringLiteral("%1 records, %2 blocks").arg(records.size()).arg(blocks)));
        QVERIFY(records.size() >= 40);
        const QByteArray header = lines[0];
        QVERIFY(header.startsWith("Time, RPM, "));
        QVERIFY(header.endsWith("\r"));
        // The time has no separator in front of it, so the number of separators equals the number
        // of columns besides the time, which is also how the loader counts them.
        const int columns = int(header.count(", "));
        double last = -1;
        for (const QByteArray &r : records) {
            QVERIFY2(r.endsWith("\r") && int(r.count(", ")) == columns, r.constData());
            // A split at the bare comma works here because the C locale writes decimal points.
            // Each field after the time keeps the blank of its separator, hence the " 4000" below.
            const QList<QByteArray> fields = r.chopped(1).split(',');
            QCOMPARE(fields[1], QByteArray(" 4000"));
            QVERIFY(QRegularExpression("^\\d{3,}\\.\\d{3}$").match(QString::fromLatin1(fields[0])).hasMatch());
            // Two blocks may fall into the same millisecond, so equal times are accepted and only
            // a step back is an error.
            QVERIFY(fields[0].toDouble() >= last);
            last = fields[0].toDouble();
        }
        QVERIFY(header.contains(", Throttle cl") || header.contains(", Air Con sw"));
        QVERIFY(env.messages->messages.empty());

        // The log reads back whole: every record, every column, RPM a numeric column.
        logs::LogFileLoader loader;
        QVERIFY(loader.load(path));
        QCOMPARE(int(loader.recCount()), int(records.size()));
        QCOMPARE(int(loader.columns().size()), columns);
        QCOMPARE(loader.droppedLine(), std::int64_t(0));
        QCOMPARE(loader.columns()[0].Name(), QString("RPM"));
        QVERIFY(loader.columns()[0].isGauge());
        // The simulated engine holds RPM at 4000 throughout, so smallest and largest value agree;
        // a misread record would pull them apart.
        QCOMPARE(loader.columns()[0].Min(), 4000.0f);
        QCOMPARE(loader.columns()[0].Max(), 4000.0f);
        // The loader numbers its records from 1 and the list read above from 0. The blank that the
        // split left in front of the last field is removed before the comparison.
        for (std::int32_t r = 1; r <= loader.recCount(); ++r) {
            const QList<QByteArray> fields = records[r - 1].chopped(1).split(',');
            QCOMPARE(loader.table().fieldCount(r), columns);
            QCOMPARE(loader.table().text(r, columns - 1), QString::fromLatin1(fields.last().mid(1)));
        }
    }

    // Logging beside a running display (kShowingAndLogging): closing the log window leaves
    // the display streaming without logging (kShowing).
    void displayAndLogging()
    {
        TestEnv env;
        Connected rig(kValues);
        QVERIFY(rig.connect());
        settings::write("DataLog", "Path", env.folder() + "/");
        rig.window.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kShowing; }, 5000));
        auto *display = qobject_cast<DataDisplayWindow *>(feature::find("ClassicDataDisplay"));
        QVERIFY(display);
        display->btnDataLog()->click();
        // The state is checked straight after the click without any waiting: logging joins the
        // running stream, and no new chain is started for it.
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowingAndLogging);
        auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
        QVERIFY(log && log->parentWidget() == display);
        log->txtPath()->setText("beside.log");
        log->btnStart()->click();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 10; }, 5000));
        log->close();
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowing);
        const QList<QByteArray> lines = readAll(env.folder() + "/beside.log").split('\n');
        // Ten records, the header and the empty piece behind the last line end make twelve.
        QVERIFY(lines.size() >= 12);
        QVERIFY(lines[0].startsWith("Time, RPM"));
        // The state was right immediately after the close; the pause lets further blocks arrive
        // and shows that none of them moves the link on or stops it.
        QTest::qWait(300);
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowing); // the display goes on
        display->close();
        QVERIFY(rig.idleAgain());
    }

    // The display's Data Logging button joins logging to the display's stream only while
    // that stream runs: not during its register requests, nor during an active test.
    void dataLoggingOnlyWhileTheDisplayStreams_data()
    {
        // Each row gives the link's state before and after the click. Only the first pair differs:
        // in the other states the click must neither change what the link is doing nor open a
        // window.
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<ReceiveState>("after");
        QTest::newRow("display streams") << ReceiveState(LiveDataStates::kShowing) << ReceiveState(LiveDataStates::kShowingAndLogging);
        QTest::newRow("register request") << ReceiveState(LiveDataStates::kDisplayCommand) << ReceiveState(LiveDataStates::kDisplayCommand);
        QTest::newRow("register echo") << ReceiveState(LiveDataStates::kDisplayEcho) << ReceiveState(LiveDataStates::kDisplayEcho);
        QTest::newRow("active test") << ReceiveState(ActiveTestStates::kTestCommand) << ReceiveState(ActiveTestStates::kTestCommand);
        QTest::newRow("stopped") << ReceiveState(EcuLink::kStopped) << ReceiveState(EcuLink::kStopped);
    }
    void dataLoggingOnlyWhileTheDisplayStreams()
    {
        QFETCH(ReceiveState, state);
        QFETCH(ReceiveState, after);
        TestEnv env;
        fakeCatalogue();
        // The link has no unit behind it and its state is set by hand, which allows states that
        // would pass too quickly to catch in a live session.
        EcuLink link;
        showLinkNotices(link);
        registerLogWindow(&link, nullptr);
        ClassicDataDisplay display(nullptr, &link, nullptr, nullptr, &sel);
        link.setState(state);
        display.btnDataLog()->click();
        QCOMPARE(link.state(), after);
        QCOMPARE(feature::find("EngineLoggingWindow") != nullptr, after == LiveDataStates::kShowingAndLogging);
        // The window is found by name, so one left over would be found again in the next row and
        // fail its check. Where none was opened this deletes a null pointer, which does nothing.
        delete feature::find("EngineLoggingWindow");
    }

    // Browse in a logger opened from a display: the display keeps its stream (nothing is
    // sent, no logging-only chain starts); when the display closes, the log ends with its
    // file closed after the last whole record.
    void browseFromDisplay()
    {
        TestEnv env;
        Connected rig(kValues);
        QVERIFY(rig.connect());
        settings::write("DataLog", "Path", env.folder() + "/");
        rig.window.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kShowing; }, 5000));
        auto *display = qobject_cast<DataDisplayWindow *>(feature::find("ClassicDataDisplay"));
        QVERIFY(display);
        display->btnDataLog()->click();
        auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
        QVERIFY(log);
        const QString path = env.folder() + "/browsed.log";
        logs::installSaveFileAsker(std::make_shared<AnswerAsker>(path));
        log->btnBrowse()->click();
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowingAndLogging);
        // The state alone would look the same if the stream had stalled, so the test also waits
        // for the progress count to move.
        const int progress = rig.window.link().progress();
        QVERIFY(waitFor([&] { return rig.window.link().progress() != progress; }, 3000)); // still streaming
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowingAndLogging);
        log->btnStart()->click();
        logs::installSaveFileAsker(nullptr);
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 5; }, 5000));
        // Closing the display may destroy the log window that belongs to it. The guarded pointer
        // turns null in that case, so the check after the close never touches a deleted window.
        QPointer<EngineLoggingWindow> guard(log);
        display->close();
        QVERIFY(!guard || !guard->isLogging());
        QVERIFY(rig.idleAgain());
        const QByteArray text = readAll(path);
        QVERIFY(text.endsWith("\r\n"));
        // At least five records and the header give six line ends; together with the check above
        // it, the file must end in a whole record although the log was never stopped by hand.
        QVERIFY(text.count('\n') >= 6);
    }
};

// The windows need an application object, which this main function creates before it runs the
// tests.
QTEST_MAIN(DataLogTest)
#include "tst_data_log.moc"

