#include "app/ui/FeatureWindows.h"
#include "app/ui/Form2.h"
#include "app/ui/RegisterWindows.h"
#include "platform/SettingsStore.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

// Every chain of the main window against the simulated units on a line that
// behaves like a real one: each stop leaves the frame in progress to finish, its
// data bytes full of 0xCF, 0x3E, 0xA5 and echoes, and the adapter hands the
// bytes over in chunks of 1 to 16 ms. Each chain must reach its stream and end
// cleanly.
namespace {

// The simulator's trace, read from a given line on.
class Transcript {
public:
    explicit Transcript(QString file) : file_(std::move(file)) {}

    // Starts a new part: later calls look only at what comes after.
    void mark() { from_ = lines().size(); }

    QByteArray received() const { return bytes("RX"); }
    int streamed() const { return int(bytes("TS").size()); }
    // Bytes the program sent while the unit was still sending.
    QStringList early() const
    {
        QStringList out;
        for (const QByteArray &line : part())
            if (line.contains("-- early byte"))
                out << QString::fromLatin1(line.simplified());
        return out;
    }
    QString text() const
    {
        QString out;
        for (const QByteArray &line : part()) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() == 3 && f[1] == "RX")
                out += QStringLiteral(">%1 ").arg(QString::fromLatin1(f[2]));
            else if (f.size() >= 2 && f[1] == "--")
                out += QStringLiteral("[%1] ").arg(QString::fromLatin1(line.mid(line.indexOf("--") + 3).trimmed()));
        }
        return out;
    }

private:
    QList<QByteArray> lines() const
    {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = f.readAll().split('\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    QList<QByteArray> part() const { return lines().mid(from_); }
    QByteArray bytes(const QByteArray &kind) const
    {
        QByteArray out;
        for (const QByteArray &line : part()) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() == 3 && f[1] == kind)
                out.append(char(f[2].toInt(nullptr, 16)));
        }
        return out;
    }

    QString file_;
    qsizetype from_ = 0;
};

// Checks a finished part of the transcript: it began with the stop byte and the
// unit streamed when it should.
void checkPart(const Transcript &t, bool streams)
{
    const QByteArray sent = t.received();
    QVERIFY2(sent.isEmpty() || sent.startsWith('\x30'), qPrintable(t.text()));
    if (streams)
        QVERIFY2(t.streamed() > 40, qPrintable(t.text()));
}

struct Main {
    Form2 window;
    explicit Main(bool modern = false)
    {
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        registerFeatureWindows();
        window.Form_Load(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
    }
};

} // namespace

class RealLineTest : public QObject {
    Q_OBJECT
private slots:
    void engineChains_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("streams");
        QTest::newRow("data display") << int(Button::DataDisplay) << "Form1" << false << true;
        QTest::newRow("modern data display") << int(Button::DataDisplay) << "frmDataDisplayModern" << true << true;
        QTest::newRow("data logging") << int(Button::DataLogging) << "frmDataLog" << false << true;
        QTest::newRow("fault codes") << int(Button::SelfDiag) << "frmSelfDiag" << false << true;
        QTest::newRow("speed trial") << int(Button::SpeedTrial) << "frmTimeTrial" << false << true;
        QTest::newRow("dashboard") << int(Button::DashBoard) << "frmDashboard" << false << true;
        QTest::newRow("modern dashboard") << int(Button::DashBoard) << "frmDashboardModern" << true << true;
        QTest::newRow("trip") << int(Button::Trip) << "frmTrip" << false << true;
        QTest::newRow("rom read window") << int(Button::RomData) << "frmRomData" << false << false;
        QTest::newRow("address watch window") << int(Button::AdrWatch) << "frmAdrWatch" << false << false;
        QTest::newRow("map trace") << int(Button::MapTrace) << "frmMapTrace" << false << false;
        QTest::newRow("active tests window") << int(Button::ActiveTest) << "frmActiveTest" << false << false;
    }
    // Connect, open the function's window, let it stream, close it, back to the idle stream.
    void engineChains()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(bool, modern);
        QFETCH(bool, streams);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        Transcript t(trace);
        Main main(modern);
        main.window.btnConnect_Click();
        QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));

        t.mark();
        main.window.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        if (streams)
            QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
        feature::find(window)->close();
        QVERIFY2(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::DataDisplay); },
                         8000),
                 qPrintable(t.text()));
        checkPart(t, streams);
    }

    void unitChains_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("HICAS display") << true << int(Button::DataDisplayHICAS) << "frmDataDisplayHICAS";
        QTest::newRow("HICAS logging") << true << int(Button::DataLoggingHICAS) << "frmDataLogHICAS";
        QTest::newRow("HICAS codes") << true << int(Button::SelfDiagHICAS) << "frmSelfDiagHICAS";
        QTest::newRow("air-bag codes") << false << int(Button::SelfDiagAirBag) << "frmSelfDiagAirBag";
        QTest::newRow("air-bag past codes") << false << int(Button::PastSelfDiagAirBag) << "frmSelfDiagAirBagPast";
        QTest::newRow("discriminated number") << false << int(Button::DiscNoAirBag) << "frmDiscNoAirBag";
    }
    // The HICAS and air-bag functions: the window streams, closing it connects the unit again.
    void unitChains()
    {
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(QString, window);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(SimLine::real(), {"--hicas-part", "4N100", "--codes-hicas", "00 06 00 01", "--codes-airbag",
                                       "12 05", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        Transcript t(trace);
        Main main;
        const Button group = hicas ? Button::SelfDiagHICAS : Button::SelfDiagAirBag;
        if (hicas)
            main.window.btnConnectHICAS_Click();
        else
            main.window.btnConnectAirbag_Click();
        QVERIFY(waitFor([&] { return main.window.buttonEnabled(group); }, 8000));

        t.mark();
        main.window.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
        feature::find(window)->close();
        QVERIFY2(waitFor([&] { return main.window.buttonEnabled(group); }, 8000), qPrintable(t.text()));
        checkPart(t, true);
    }
};

QTEST_MAIN(RealLineTest)
#include "tst_real_line.moc"
