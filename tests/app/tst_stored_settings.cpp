#include "app/LinkNotices.h"
#include "app/ui/MainWindow.h"
#include "support/LinkWaits.h"
#include "common/SettingDefaults.h"
#include "common/SettingRules.h"
#include "common/UnreadableSettings.h"
#include "display/DashAlerts.h"
#include "display/GaugeColours.h"
#include "driving/SpeedFrame.h"
#include "driving/TripComputer.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "link/CommSettings.h"
#include "link/EcuLink.h"
#include "support/PtyLine.h"
#include "params/SharedData.h"
#include "platform/Convert.h"
#include "platform/SettingsStore.h"
#include "settings/Preferences.h"
#include "settings/ui/CommSettingsDialog.h"
#include "settings/ui/DashboardSettingsDialog.h"
#include "settings/ui/ParameterSettingsDialog.h"
#include "settings/ui/PreferencesDialog.h"
#include "driving/ui/TripComputerWindow.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>

// Every stored value the program reads, good, spoiled and missing: a spoiled one takes its
// default, is named once in the one message start-up shows, and stays in the file as the
// user left it until a dialog saves over it.
namespace {

struct Value {
    const char *section;
    const char *key;
    const char *good;
    const char *bad;
};

// Each value a dialog or window of the program reads, with a good text that is not the
// default and one the dialog that edits it would refuse.
const std::vector<Value> &values()
{
    static const std::vector<Value> table{
        {"Setup", "Gauge0", "41", "42"},         {"Setup", "Gauge1", "24", "25"},
        {"Setup", "Gauge2", "28", "26"},         {"Setup", "Gauge3", "1", "x"},
        {"Setup", "Gauge4", "2", "-1"},          {"Setup", "Gauge5", "5", "27"},
        {"Setup", "Gauge6", "21", "300"},        {"Setup", "Gauge7", "0", "7a"},
        {"Setup", "Gauge8", "9", "99"},          {"Setup", "Gauge9", "10", "4 2"},
        {"Setup", "Gauge10", "11", "50"},        {"Setup", "Gauge11", "13", "fourteen"},
        {"Setup", "Register13", "0", "2"},       {"Setup", "Register1E", "0", "yes"},
        {"Setup", "Register1F", "0", "-1"},      {"Setup", "Register21", "0", "11"},
        {"Comms", "ComPort", "3", "COM3"},       {"Comms", "ComPortAuto", "0", "3"},
        {"Comms", "Speed", "19200", "fast"},     {"Comms", "RomComm", "C8", "C"},
        {"Comms", "ECUid", "EE", "EFF"},         {"Comms", "ECUidHICAS", "E5", "ZZ"},
        {"Comms", "ECUidAirBag", "DD", "D C"},   {"Comms", "OBDIImodel", "1", "5"},
        {"Comms", "AutoConnect", "2", "on"},     {"Comms", "Debug", "2", "-2"},
        {"Comms", "UnitMayAwaitValue", "0", "maybe"},
        {"WBO2", "ComPort", "2", "two"},         {"WBO2", "Manufacture", "Innovate", "Bogus"},
        {"Preferences", "Speed", "1", "7"},      {"Preferences", "Temperature", "1", "2"},
        {"Preferences", "TimeCorr", "-60", "61"}, {"Preferences", "GaugeDesign", "1", "5"},
        {"Display", "GaugeBack", "255", "notacolour"},
        {"Display", "GaugeDigits", "0", "16777216"},
        {"Display", "GaugeMax", "-2147483624", "-2147483623"}, // system colour 24, then 25
        {"Display", "GaugeValue", "65535", "-1"},
        {"Display", "GaugeName", "1", "green"},
        {"Display", "GaugeNeedle", "16711680", "&HFF"},
        {"Display", "GaugeCircle", "255", "1e9"},
        {"Display", "GaugeTicker", "0", "x"},
        {"Display", "GaugeSubTicker", "0", "x"},
        {"Display", "GaugeWarnTicker", "255", "x"},
        {"Display", "GaugeWindow", "0", "-5"},
        {"Display", "GaugeRegister", "0", "-2147483392"},
        {"RomData", "StartAddress", "1000", "10000"}, {"RomData", "StopAddress", "1FFF", "1fff"},
        {"AdrWatch", "Address1", "F000", "F00"},  {"AdrWatch", "Address2", "F001", "G001"},
        {"AdrWatch", "Address3", "F002", " F02"},
        {"MapTrace", "TPmsbAddress", "F778", "F77"}, {"MapTrace", "RPMmsbAddress", "F70A", "F70X"},
        {"MapTrace", "RPMlsbAddress", "F70B", "F 0B"},   {"MapTrace", "MapAddress", "FF00", "FF01"},
        {"MapTrace", "TPscaleAddress", "FFF0", "FFF1"}, {"MapTrace", "RPMscaleAddress", "7B10", "7B1"},
        {"TyreSize", "Swidth", "095", "95"},     {"TyreSize", "Shight", "40", "4"},
        {"TyreSize", "Ssize", "18", "1a"},       {"TyreSize", "Uwidth", "235", "2350"},
        {"TyreSize", "Uhight", "45", "-5"},      {"TyreSize", "Usize", "17", "17.5"},
        {"TyreSize", "Correction", "1.02", "0"},
        {"Dashboard", "Gauge0", "1", "26"},      {"Dashboard", "Gauge1", "0", "x"},
        {"Dashboard", "RPM", "0900", "lots"},    {"Dashboard", "Speed", "99", "-5"},
        {"Trial", "customSpd", "9", "-1"},       {"Trial", "customStart", "050", "4x"},
        {"Trial", "customStop", "200", "2000"},
        {"ParamSet", "Last", "41", "42"},
        {"Trip", "Cylinder", "0", "3"},          {"Trip", "InjSize", "550", "0"},
        {"Trip", "USgallon", "0", "us"},         {"Trip", "Distance", "12.5", "-3"},
        {"Trip", "Fuel", "1,5", "lots"},
        {"DataLog", "Param0", "0", "2"},         {"DataLog", "Reg12", "0", "ticked"},
        {"Param0", "minVal", "500", "9000"},     {"Param0", "warnVal", "7000", "7000rpm"},
        {"Param0", "maxVal", "9000", "-5"},      {"Param0", "decPoint", "2", "99"},
        {"Param0", "ticker", "10", "0"},         {"Param0", "subTicker", "4", "101"},
        {"Param0", "vAlert", "True", "maybe"},
    };
    return table;
}

// The text start-up gives a value that is missing: its default, or the built-in value the
// catalogue writes for a parameter key, or "1" for a logging box.
QString missingText(const Value &v)
{
    const QString builtIn = defaults::defaultText(QString::fromLatin1(v.section), QString::fromLatin1(v.key));
    if (!builtIn.isEmpty())
        return builtIn;
    static const QHash<QString, QString> others{{"Param0/minVal", "0"},     {"Param0/warnVal", "6500"},
                                                {"Param0/maxVal", "8000"},  {"Param0/decPoint", "0"},
                                                {"Param0/ticker", "8"},     {"Param0/subTicker", "5"},
                                                {"Param0/vAlert", "False"}, {"Comms/UnitMayAwaitValue", "0"},
                                                {"DataLog/Param0", "1"},    {"DataLog/Reg12", "1"}};
    return others.value(QLatin1String(v.section) + QLatin1Char('/') + QLatin1String(v.key));
}

// The value in use: a parameter key as the catalogue holds it, any other as its readers get it.
QString inUseText(const Value &v, const QString &missing)
{
    const QString section = QLatin1String(v.section), key = QLatin1String(v.key);
    if (section != QLatin1String("Param0"))
        return unreadable::checkedText(section, key, missing);
    const GaugeInfo &g = shared().catalogue()[0];
    const QHash<QString, QString> fields{{"minVal", QString::number(g.minVal())},
                                         {"warnVal", QString::number(g.warnVal())},
                                         {"maxVal", QString::number(g.maxVal())},
                                         {"decPoint", QString::number(g.decPointNum())},
                                         {"ticker", QString::number(g.tickerNum())},
                                         {"subTicker", QString::number(g.subTickerNum())},
                                         {"vAlert", g.vAlert() ? "True" : "False"}};
    return fields.value(key);
}

QByteArray fileBytes()
{
    settings::sync();
    QFile file(settings::location());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr const char *kIntro = "These stored settings could not be read";

// The lines of the start-up messages that name stored values: those after the intro, up to
// the paragraph that says what to do.
QStringList namedValues(const MessageRecorder &recorder)
{
    QStringList lines;
    for (const RecordedMessage &m : recorder.messages) {
        const qsizetype at = m.text.indexOf(QLatin1String(kIntro));
        if (at < 0)
            continue;
        const QString list = m.text.mid(at).section(QStringLiteral("\n\n"), 0, 0);
        lines << list.split(QLatin1Char('\n')).mid(1);
    }
    return lines;
}

int startMessages(const MessageRecorder &recorder)
{
    int count = 0;
    for (const RecordedMessage &m : recorder.messages)
        count += m.text.contains(QLatin1String(kIntro)) ? 1 : 0;
    return count;
}

// A value as the message names it: where the user sets it follows.
QString namedLine(const QString &section, const QString &key, const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QString line = section + QLatin1Char('\\') + key + QStringLiteral(" = \"") + shown + QLatin1Char('"');
    const QString where = setting_rules::editedIn(section, key);
    return where.isEmpty() ? line : line + QStringLiteral(" (") + where + QLatin1Char(')');
}

} // namespace

class StoredSettingsTest : public QObject {
    Q_OBJECT

    QByteArray normalFile_;

    // A store as a normal run leaves it, with `text` under section\key ("" leaves it missing).
    void writeStore(TestEnv &env, const Value &v, const QString &text)
    {
        QFile file(env.folder() + QStringLiteral("/NTorvane.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(normalFile_);
        file.close();
        settings::setLocation(env.folder());
        QCOMPARE(settings::location(), file.fileName());
        settings::write(QLatin1String(v.section), QLatin1String(v.key), text);
        settings::sync();
    }

    // A start of the program on the store, as the user starts it.
    // `opened` sees the window once start-up has read everything.
    static void start(const std::function<void(MainWindow &)> &opened = {})
    {
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        // The message is shown once the event loop is free: start-up has then read everything.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (opened)
            opened(main);
    }

private slots:
    void initTestCase()
    {
        TestEnv env;
        start();
        if (!env.messages->messages.empty())
            QFAIL(qPrintable(env.messages->messages.front().text));
        normalFile_ = fileBytes();
        QVERIFY(!normalFile_.isEmpty());
    }

    // The table holds every value that start-up writes a default for.
    void everyStoredValueIsInTheTable()
    {
        for (const auto &row : defaults::settingDefaults()) {
            const bool listed = std::any_of(values().begin(), values().end(), [&](const Value &v) {
                return qstrcmp(v.section, row.section) == 0 && qstrcmp(v.key, row.key) == 0;
            });
            // The Innovate port name: any text names one.
            const bool anyText = qstrcmp(row.section, "WBO2") == 0 && qstrcmp(row.key, "PortName") == 0;
            QVERIFY2(listed || anyText, qPrintable(QString("%1\\%2").arg(row.section, row.key)));
        }
    }

    void goodBadMissing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("stored"); // "good", "bad" or "missing"
        for (int i = 0; i < int(values().size()); ++i) {
            const Value &v = values()[std::size_t(i)];
            const QByteArray name = QByteArray(v.section) + '\\' + v.key;
            QTest::newRow(name + " good") << i << "good";
            QTest::newRow(name + " bad") << i << "bad";
            QTest::newRow(name + " missing") << i << "missing";
        }
    }
    void goodBadMissing()
    {
        QFETCH(int, row);
        QFETCH(QString, stored);
        const Value &v = values()[std::size_t(row)];
        const QString section = QLatin1String(v.section), key = QLatin1String(v.key);
        const QString text = stored == "good" ? QLatin1String(v.good) : stored == "bad" ? QLatin1String(v.bad) : QString();
        TestEnv env;
        writeStore(env, v, text);
        const QByteArray before = fileBytes();
        start();

        const QString line = namedLine(section, key, text);
        const QStringList named = namedValues(*env.messages);
        if (stored == "bad") {
            // Named once, in the one message; read as its default; the file as it was.
            QCOMPARE(startMessages(*env.messages), 1);
            QCOMPARE(named, QStringList{line});
            QCOMPARE(inUseText(v, missingText(v)), missingText(v));
            QCOMPARE(fileBytes(), before);
        } else {
            QVERIFY2(named.isEmpty(), qPrintable(named.join('\n')));
            QCOMPARE(startMessages(*env.messages), 0);
            const QString inUse = stored == "good" ? text : missingText(v);
            QCOMPARE(inUseText(v, missingText(v)), inUse);
            // (A unit of mph or Fahrenheit writes the built-in values of its own variants.)
            if (stored == "good")
                QCOMPARE(settings::read(section, key), text);
        }
    }

    // Several spoiled values at once: one message names each of them once.
    void oneMessageForAll()
    {
        TestEnv env;
        writeStore(env, values()[0], QLatin1String(values()[0].bad));
        for (const Value &v : values())
            settings::write(QLatin1String(v.section), QLatin1String(v.key), QLatin1String(v.bad));
        settings::sync();
        start();
        QCOMPARE(startMessages(*env.messages), 1);
        QStringList expected;
        for (const Value &v : values())
            expected << namedLine(QLatin1String(v.section), QLatin1String(v.key), QLatin1String(v.bad));
        QStringList named = namedValues(*env.messages);
        named.sort();
        expected.sort();
        QCOMPARE(named, expected);
        // Opening a window that reads them again names nothing new.
        SpeedTrialWindow trial;
        QCoreApplication::processEvents();
        QCOMPARE(startMessages(*env.messages), 1);
    }

    // What the program does with a spoiled value: the default, where the reader uses it.
    void readersTakeTheDefault_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("inUse");
        QTest::newRow("tyre correction 0") << "TyreSize" << "Correction" << "0" << "speed 100";
        QTest::newRow("minimum above maximum") << "Param0" << "minVal" << "9000" << "scale 0 8000";
        QTest::newRow("maximum below minimum") << "Param0" << "maxVal" << "-5" << "scale 0 8000";
        QTest::newRow("speed unit 7") << "Preferences" << "Speed" << "7" << "km/h";
        QTest::newRow("gauge design 5") << "Preferences" << "GaugeDesign" << "5" << "classic";
        QTest::newRow("HICAS id ZZ") << "Comms" << "ECUidHICAS" << "ZZ" << "HICAS id E4";
        QTest::newRow("rpm limit lots") << "Dashboard" << "RPM" << "lots" << "limits 6000 110";
        QTest::newRow("speed limit -5") << "Dashboard" << "Speed" << "-5" << "limits 6000 110";
        QTest::newRow("background notacolour") << "Display" << "GaugeBack" << "notacolour" << "background 0";
        QTest::newRow("ticker 0") << "Param0" << "ticker" << "0" << "divisions 8 5";
        QTest::newRow("decimals 99") << "Param0" << "decPoint" << "99" << "decimals 0";
        QTest::newRow("injector 0") << "Trip" << "InjSize" << "0" << "trip 250 6";
        QTest::newRow("cylinders 3") << "Trip" << "Cylinder" << "3" << "trip 250 6";
        QTest::newRow("custom speed -1") << "Trial" << "customSpd" << "-1" << "trial 62";
        QTest::newRow("port speed fast") << "Comms" << "Speed" << "fast" << "panel Auto - 9600";
    }
    void readersTakeTheDefault()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, bad);
        QFETCH(QString, inUse);
        TestEnv env;
        writeStore(env, {"Setup", "Gauge0", "", ""}, QStringLiteral("0"));
        settings::write(section, key, bad);
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        QTRY_COMPARE(startMessages(*env.messages), 1);

        const SharedData &d = shared();
        const GaugeInfo &rpm = d.catalogue()[0];
        QString seen;
        if (inUse.startsWith("speed")) {
            // 50 counts of 2 km/h: 100 km/h, never 0 while the car moves.
            driving::takeSpeedFrame(QByteArray("\xFF\x01\x32", 3), main.liveValues(), main.preferences());
            seen = QStringLiteral("speed %1").arg(double(main.liveValues().value(6)));
        } else if (inUse.startsWith("scale")) {
            seen = QStringLiteral("scale %1 %2").arg(rpm.minVal()).arg(rpm.maxVal());
        } else if (inUse == "km/h" || inUse == "mph") {
            seen = main.preferences().mph() ? "mph" : "km/h";
        } else if (inUse == "classic" || inUse == "modern") {
            seen = main.preferences().modernGauges() ? "modern" : "classic";
        } else if (inUse.startsWith("HICAS")) {
            seen = QStringLiteral("HICAS id ") + comms::load().ecuIdHicas;
        } else if (inUse.startsWith("limits")) {
            const dash::Limits limits = dash::readLimits();
            seen = QStringLiteral("limits %1 %2").arg(limits.rpm).arg(limits.speed);
        } else if (inUse.startsWith("background")) {
            seen = QStringLiteral("background %1").arg(GaugeColours::read().GaugeBack);
        } else if (inUse.startsWith("divisions")) {
            seen = QStringLiteral("divisions %1 %2").arg(rpm.tickerNum()).arg(rpm.subTickerNum());
        } else if (inUse.startsWith("decimals")) {
            seen = QStringLiteral("decimals %1").arg(rpm.decPointNum());
        } else if (inUse.startsWith("trip")) {
            driving::TripComputer trip;
            trip.load();
            seen = QStringLiteral("trip %1 %2").arg(trip.injectorSize).arg(trip.cylinderCount);
        } else if (inUse.startsWith("trial")) {
            SpeedTrialWindow trial;
            seen = QStringLiteral("trial ") + trial.txtCustomSpeed()->text();
        } else if (inUse.startsWith("panel")) {
            seen = QStringLiteral("panel ") + main.controls().panel(2)->text();
        }
        QCOMPARE(seen, inUse);
        QCOMPARE(settings::read(section, key), bad); // the file as the user left it
    }

    // A port speed that is no number: the link opens at the default speed, with no message of
    // its own beside the one that names the value. A fast adapter's speed, longer than the
    // dialog's field, is a good one.
    void portSpeedAtOpen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("no number") << "fast" << "9600,N,8,1"
                                   << QStringList{"Comms\\Speed = \"fast\" (Settings > Communication)"};
        QTest::newRow("fast adapter") << "115200" << "115200,N,8,1" << QStringList{};
    }
    void portSpeedAtOpen()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(QStringList, named);
        TestEnv env;
        writeStore(env, {"Comms", "Speed", "", ""}, stored);
        settings::write("Comms", "ComPortAuto", "0");
        PtyLine line(1);
        QVERIFY(line.ready());
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openPortNow(link));
        QCOMPARE(link.port().settings(), opened);
        if (named.isEmpty()) {
            QCoreApplication::processEvents(); // where a message is due, it is shown by now
            QCoreApplication::processEvents();
            QVERIFY(env.messages->messages.empty());
        } else {
            QTRY_COMPARE(startMessages(*env.messages), 1);
            QCOMPARE(int(env.messages->messages.size()), 1);
            QCOMPARE(namedValues(*env.messages), named);
        }
        link.closePort();
    }

    // What the program's own dialogs and windows save starts the next run without a word: the
    // widest pair of tyres the boxes take, both ways round, and a speed trial closed with a
    // half-typed box.
    void whatTheProgramSavesReadsBack_data()
    {
        QTest::addColumn<QStringList>("tyres"); // OEM w, h, d, current w, h, d
        QTest::addColumn<bool>("saved");
        QTest::newRow("largest over smallest") << QStringList{"001", "01", "00", "999", "99", "99"} << true;
        QTest::newRow("usual") << QStringList{"205", "55", "16", "235", "40", "18"} << true;
        // The ratio rounds to 0: every speed would read 0, so the dialog refuses it.
        QTest::newRow("smallest over largest") << QStringList{"999", "99", "99", "001", "01", "00"} << false;
    }
    void whatTheProgramSavesReadsBack()
    {
        QFETCH(QStringList, tyres);
        QFETCH(bool, saved);
        TestEnv env;
        writeStore(env, {"Setup", "Gauge0", "", ""}, QStringLiteral("0"));
        {
            MainWindow main;
            main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
            PreferencesDialog dialog(&main);
            dialog.show();
            const char *boxes[] = {"txtSwidth", "txtShight", "txtSsize", "txtUwidth", "txtUhight", "txtUsize"};
            for (int i = 0; i < 6; ++i)
                dialog.findChild<QLineEdit *>(QLatin1String(boxes[i]))->setText(tyres[i]);
            env.messages->messages.clear();
            dialog.findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(int(env.messages->messages.size()), saved ? 0 : 1);
            SpeedTrialWindow trial;
            trial.txtCustomSpeed()->setText("-1");
            trial.close();
        }
        QCOMPARE(settings::read("TyreSize", "Correction") != QLatin1String("1"), saved);
        QCoreApplication::processEvents();
        unreadable::forget();
        env.messages->messages.clear();
        float correction = 0;
        start([&](MainWindow &main) { correction = main.preferences().speedCorrection(); });
        QVERIFY2(namedValues(*env.messages).isEmpty(), qPrintable(namedValues(*env.messages).join('\n')));
        QCOMPARE(settings::read("Trial", "customSpd"), defaults::defaultText(u"Trial", u"customSpd"));
        QCOMPARE(convert::storedSingle(settings::read("TyreSize", "Correction")), correction);
        QVERIFY(correction > 0);
    }

    // One rule for each stored value: a spoiled value read at start-up is named and its default
    // is used, the dialog that edits it shows that default, and the same text typed into the
    // dialog is refused (nothing saved). Fractions in whole-number settings, a pasted line end,
    // letters as a port, a maker the dialog does not offer.
    void spoiledValueReadAndTypedAgree_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("spoiled");
        QTest::addColumn<QString>("shown"); // what the dialog shows: the value in use
        QTest::newRow("speed unit 0.6") << "Preferences" << "Speed" << "0.6" << "KPH";
        QTest::newRow("temperature 1,4") << "Preferences" << "Temperature" << "1,4" << "Celsius";
        QTest::newRow("gauge design 0.7") << "Preferences" << "GaugeDesign" << "0.7" << "Classic";
        QTest::newRow("gauge cell 6.4") << "Setup" << "Gauge2" << "6.4" << "3";
        QTest::newRow("port 1.4") << "Comms" << "ComPort" << "1.4" << "1";
        QTest::newRow("port ab") << "Comms" << "ComPort" << "ab" << "1";
        QTest::newRow("parameter minimum 1.5") << "Param5" << "minVal" << "1.5" << "builtIn";
        QTest::newRow("dashboard speed with line end") << "Dashboard" << "Speed" << "90\n" << "110";
        QTest::newRow("trial speed with line end") << "Trial" << "customSpd" << "90\n" << "62";
        QTest::newRow("unknown maker") << "WBO2" << "Manufacture" << "Bogus" << "TechEdge";
    }
    void spoiledValueReadAndTypedAgree()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, spoiled);
        QFETCH(QString, shown);
        TestEnv env;
        writeStore(env, {"Setup", "Gauge0", "", ""}, QStringLiteral("0"));
        settings::write(section, key, spoiled);
        settings::sync();
        const QByteArray before = fileBytes();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        QTRY_COMPARE(startMessages(*env.messages), 1);
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(namedValues(*env.messages), QStringList{namedLine(section, key, spoiled)});
        QCOMPARE(fileBytes(), before);
        env.messages->messages.clear();

        // The dialog shows the value in use, and refuses the spoiled text typed into its box.
        const auto typeAndSave = [&](SettingsDialog &dialog, const char *box) {
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(box));
            QVERIFY(edit);
            QCOMPARE(edit->text(), shown);
            edit->setText(spoiled);
            dialog.save();
            QCOMPARE(int(env.messages->messages.size()), 1); // refused, saying what the box takes
            QVERIFY(dialog.isVisible());
        };
        if (section == "Preferences") {
            PreferencesDialog dialog(&main);
            dialog.show();
            const char *list = key == "Speed" ? "cmbSpeed" : key == "Temperature" ? "cmbTemp" : "cmbGaugeDesign";
            QCOMPARE(dialog.findChild<QComboBox *>(QLatin1String(list))->currentText(), shown);
        } else if (section == "Setup") {
            QCOMPARE(int(main.gaugeSelections().gaugeSelection()[2]), shown.toInt());
        } else if (section == "Comms") {
            CommSettingsDialog dialog(&main, &main, &main);
            dialog.show();
            dialog.findChild<QCheckBox *>("chkComAuto")->setChecked(false);
            typeAndSave(dialog, "txtComPort");
        } else if (section == "Param5") {
            ParameterSettingsDialog dialog(&main, main.preferences());
            dialog.show();
            dialog.findChild<QComboBox *>("cmbParams")->setCurrentIndex(5);
            shown = QString::number(shared().catalogue()[5].minVal());
            QVERIFY(shown != "2"); // not the spoiled value rounded
            typeAndSave(dialog, "txtMin");
        } else if (section == "Dashboard") {
            DashboardSettingsDialog dialog(&main, main.preferences(), main.gaugeSelections());
            dialog.show();
            typeAndSave(dialog, "txtSpeed");
        } else if (section == "Trial") {
            SpeedTrialWindow trial;
            QCOMPARE(trial.txtCustomSpeed()->text(), shown);
            trial.txtCustomSpeed()->setText(spoiled);
            trial.close(); // a box Activate would refuse is not kept
        } else if (section == "WBO2") {
            CommSettingsDialog dialog(&main, &main, &main);
            dialog.show();
            QCOMPARE(dialog.findChild<QRadioButton *>("optTechEdge")->isChecked(), shown == "TechEdge");
        }
        QCOMPARE(settings::read(section, key), spoiled); // the file as the user left it
        QCOMPARE(fileBytes(), before);
    }

    // A language file that does not load and a spoiled parameter value: one message at start-up
    // says both, the language file first.
    void languageAndValuesInOneMessage()
    {
        TestEnv env;
        writeStore(env, {"Param5", "maxVal", "", ""}, QStringLiteral("1.5"));
        settings::write("Lang", "File", env.folder() + "/Missing.lang");
        settings::sync();
        start();
        QTRY_COMPARE(startMessages(*env.messages), 1);
        QCoreApplication::processEvents();
        QCOMPARE(int(env.messages->messages.size()), 1);
        const QString text = env.messages->messages[0].text;
        QVERIFY2(text.startsWith("Language file not loaded."), qPrintable(text));
        QCOMPARE(namedValues(*env.messages), QStringList{namedLine("Param5", "maxVal", "1.5")});
    }

    // A spoiled trip total is named once, at start-up: opening the trip computer says nothing
    // more, and it counts from 0 as the message says.
    void tripTotalNamedOnceAtStartUp()
    {
        TestEnv env;
        writeStore(env, {"Trip", "Distance", "", ""}, QStringLiteral("-10"));
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        QTRY_COMPARE(startMessages(*env.messages), 1);
        QCOMPARE(namedValues(*env.messages), QStringList{namedLine("Trip", "Distance", "-10")});
        for (int opening = 0; opening < 2; ++opening) {
            TripComputerWindow trip(&main);
            trip.show();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(trip.lblDistance()->text(), QString("0.0"));
        }
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(settings::read("Trip", "Distance"), QString("-10")); // until Reset saves over it
    }

    // Saving the dialog that edits a spoiled value puts the value in use into the file.
    void saveReplacesTheSpoiledValue()
    {
        TestEnv env;
        writeStore(env, {"Preferences", "Speed", "", ""}, QStringLiteral("7"));
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        PreferencesDialog dialog(&main);
        dialog.show();
        QCOMPARE(settings::read("Preferences", "Speed"), QString("7"));
        dialog.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(settings::read("Preferences", "Speed"), QString("0"));
        QVERIFY(!main.preferences().mph());
    }
};

QTEST_MAIN(StoredSettingsTest)
#include "tst_stored_settings.moc"
