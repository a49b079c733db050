/*
 * Drives the data display, dashboard and parameter settings dialogs and checks what they show,
 * refuse, store and put in force. A test makes a TestEnv, calls startUp to write the defaults and
 * build the catalogue, then adjusts support marks or stored texts before it opens a dialog through
 * the feature window registry. It edits controls found by object name, saves or cancels, and
 * compares the store, the gauge selections, the shared catalogue and the recorded messages. The
 * selections, preferences and shared data outlive a single test, so startUp has to come before the
 * dialog opens.
 */
#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "platform/Convert.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/RequestList.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "settings/ParamChoiceList.h"
#include "settings/ui/DashboardSettingsDialog.h"
#include "settings/ui/ParameterSettingsDialog.h"
#include "settings/ui/DisplaySettingsDialog.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QFontMetrics>
#include <QTest>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// The display and the dashboard dialog share this refusal text. It covers a list the user left
// unselected as well as one that opened without a selection because its parameter is unsupported.
const QString kSelectEvery = "Please select parameter for every gauge";
// Title of the messages from the display and dashboard dialogs. The parameter dialog titles its
// own messages "Error!", so its tests do not compare with this.
const QString kTitle = "Dazide Torvane I";

// The preferences the dialogs are opened with.
UserPreferences &inForce()
{
    // One object lives for the whole run, so the reference handed to a dialog stays valid. The
    // price is that values carry over between tests: startUp sets the diesel, Fahrenheit and mph
    // flags again for that reason.
    static UserPreferences prefs;
    return prefs;
}

// The store after start-up, the catalogue built, every parameter and switch bit supported.
void startUp(bool diesel = false, bool fahr = false, bool mph = false)
{
    // The defaults go in first because the catalogue build below takes its limits and selections
    // from the store.
    startup::writeDefaults("/opt");
    SharedData &d = shared();
    // The flags are set before the build, since they decide names, units and the section a
    // parameter is read from. Built with mph set, for example, entry 6 is "Speed mph" with a
    // maximum of 150.
    inForce().setDiesel(diesel);
    inForce().setFahrenheit(fahr);
    inForce().setMph(mph);
    buildEngineCatalogue(inForce(), sel);
    for (GaugeInfo &g : d.catalogue())
        g.setIsValid(true);
    // Switch bits carry their own support marks, apart from the catalogue entries. Without this
    // loop the register boxes would depend on marks left by an earlier test.
    for (RegInfo &r : d.registerBits())
        r.isValid = true;
}

// Clears the support marks of the catalogue entries alone; the switch register bits keep theirs.
// The choice lists come out empty afterwards.
void supportNone()
{
    for (GaugeInfo &g : shared().catalogue())
        g.setIsValid(false);
}

// Opens dialog W under a hidden-from-the-test owner and finds its controls by object name. The
// constructor registers the window and shows it at once, so support marks and stored texts have to
// be in place before a Rig is made. Its tests call the dialog's save directly instead of clicking
// a button.
template <class W>
struct Rig {
    explicit Rig(const char *name)
    {
        const QString n = QString::fromLatin1(name);
        // The factory captures nothing: the preferences and selections it passes on are reached at
        // namespace scope, so it does not depend on this Rig staying alive.
        feature::registerWindow(n, [](QWidget *owner) {
            // Picks the constructor at compile time. The display and dashboard dialogs take the
            // gauge selections as a third argument, the parameter dialog takes just owner and
            // preferences; a plain if would not compile for both kinds.
            if constexpr (std::is_constructible_v<W, QWidget *, const UserPreferences &, GaugeSelections &>)
                return new W(owner, inForce(), sel);
            else
                return new W(owner, inForce());
        });
        // The cast is unchecked. It holds because the name was registered just above with a
        // factory that makes a W.
        form = static_cast<W *>(feature::show(n, &owner));
    }
    template <class T>
    T *get(const QString &name) const
    {
        // The search goes through nested children and matches type as well as name, so a control
        // of another class under the right name counts as not found.
        T *w = form->template findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        // Reached with a real control only: qFatal ends the whole test program, since a missing
        // control would otherwise be used as a null pointer.
        return w;
    }
    // Counts from 0 while test rows and messages count gauges from 1: list(4) is the control of
    // gauge 5.
    QComboBox *list(int i) const { return get<QComboBox>(QString("cmbGauge%1").arg(i)); }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(QString::fromLatin1(name)); }
    // A closed dialog may be hidden or already deleted. The QPointer turns null on deletion, so
    // both cases answer true without touching a dead object.
    bool closed() const { return !form || !form->isVisible(); }

    // Declared before form, so form is destroyed first and the owner then takes its remaining
    // child windows with it.
    QWidget owner;
    QPointer<W> form;
};

// The parameter indices behind a list's rows, in row order. Comparing two results therefore
// compares order as well as content.
std::vector<int> itemData(const QComboBox *list)
{
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->itemData(i).toInt());
    return out;
}

// Spells a row of flags as text: '1' is true and any other character false, so bits("0101") gives
// false, true, false, true.
QList<bool> bits(const char *pattern)
{
    QList<bool> out;
    for (const char *p = pattern; *p; ++p)
        out << (*p == '1');
    return out;
}

// Selects by parameter index, not by row, because rows shift once an unsupported parameter is left
// out. An index that is not offered makes findData return -1, which leaves the list without a
// selection.
void pick(QComboBox *list, int index) { list->setCurrentIndex(list->findData(index)); }

// Reads the keys of one section into a list in the order given, so a whole section can be compared
// at once and a key that changed unexpectedly shows up too.
QStringList stored(const QString &section, const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys)
        out << settings::read(section, k);
    return out;
}

// Order matters: positions 0 to 11 are the gauges and 12 to 15 the registers. displaySave
// overwrites its expected values by these positions, and the gauge selection has the same layout.
const QStringList kSetupKeys{"Gauge0", "Gauge1", "Gauge2",  "Gauge3",     "Gauge4",     "Gauge5",
                             "Gauge6", "Gauge7", "Gauge8",  "Gauge9",     "Gauge10",    "Gauge11",
                             "Register13", "Register1E", "Register1F", "Register21"};
// The expected lists of the dashboard tests follow this order: two gauges, then the RPM limit,
// then the speed limit.
const QStringList kDashKeys{"Gauge0", "Gauge1", "RPM", "Speed"};

// Points the store at a place it cannot write.
void breakStore(const QString &folder)
{
    // An ordinary file takes the place where the store expects a folder, so nothing can be created
    // below it. This fails in the same way whatever rights the user running the tests has.
    QFile blocker(folder + "/blocker");
    // A failed check returns from this helper alone; the calling test carries on.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings::setLocation(folder + "/blocker");
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data: that one fills the table,
// and the test then runs once for a row. Rows share the namespace-level state, so the tests set it
// up again inside the test body.
class SelectionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The parameter choice list: order, long names and diesel alternatives.
    void choiceList_data()
    {
        // Twelve rows have a diesel name of their own; the last five carry the same name twice, to
        // show that the diesel flag leaves other entries alone.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("petrol");
        QTest::addColumn<QString>("diesel");
        const struct {
            int index;
            const char *petrol;
            const char *diesel;
        } rows[] = {
            {5, "O2 Sensor Right Hand", "Spill Valve"},        {10, "Intake Air Temperature", "A/C Evap Temp Sen"},
            {11, "Exhaust Gas Temperature", "Intercooler Intake Air Sensor"},
            {12, "Injector Time", "Sleev Position Sensor"},    {14, "AAC Valve", "Injector Timing"},
            {15, "Air Fuel Base", "Injector Timing C/V"},      {19, "Injector Time Right Hand", "Pump RPM"},
            {30, "Throttle Position Sensor 2", "Baro Sensor"}, {32, "EGR Temp Sensor", "I/C Cool T/Sensor"},
            {33, "Exhaust Gas Temperature RH", "Transfer Temperature"},
            {36, "Waste Gate Control", "Turbo Boost Sensor"},  {38, "Purg Vol C/V", "Ventilation Solenoid Valve"},
            {0, "RPM", "RPM"},                                 {9, "Fuel Temperature", "Fuel Temperature"},
            {20, "Duty Cycle (require RPM & Inj)", "Duty Cycle (require RPM & Inj)"},
            {23, "O2 sensor Rear RH", "O2 sensor Rear RH"},    {41, "Airflow gms", "Airflow gms"},
        };
        // The row is named after the parameter index, so a failure report points at the entry
        // directly.
        for (const auto &r : rows)
            QTest::addRow("%d", r.index) << r.index << QString(r.petrol) << QString(r.diesel);
    }
    void choiceList()
    {
        QFETCH(int, index);
        QFETCH(QString, petrol);
        QFETCH(QString, diesel);
        TestEnv env;
        startUp();
        // Both name sets come from one start-up made for petrol: the flag passed to choiceList
        // decides the name, not the preferences in force.
        for (const bool isDiesel : {false, true}) {
            const auto items = choice::choiceList(choice::Dialog::DataDisplay, isDiesel);
            const auto it = std::find_if(items.begin(), items.end(), [&](const auto &i) { return i.index == index; });
            // Stops before the comparison below, which would otherwise dereference the end
            // iterator.
            QVERIFY(it != items.end());
            QCOMPARE(it->text, isDiesel ? diesel : petrol);
        }
    }

    // Every index but the HICAS scales, ascending; only supported ones; 290's dashboard spelling.
    void choiceListContents()
    {
        TestEnv env;
        startUp();
        // Built by rule instead of listed: 42 catalogue entries without 25, 26 and 27 leave 39,
        // the count the lists are checked for below.
        std::vector<int> expected;
        for (int i = 0; i < kCatalogueSize; ++i)
            if (i < 25 || i > 27)
                expected.push_back(i);
        QCOMPARE(choice::offeredIndices(), expected);
        auto all = choice::choiceList(choice::Dialog::DataDisplay, false);
        QCOMPARE(int(all.size()), 39);
        // Position 23 is also index 23, as the omitted entries start at 25. The data display list
        // spells the same entry "O2 sensor Rear RH", with a small s.
        QCOMPARE(choice::choiceList(choice::Dialog::Dashboard, false)[23].text, QString("O2 Sensor Rear RH"));
        shared().catalogue()[7].setIsValid(false);
        // Entry 25 is marked supported on purpose: it has to stay out of the list all the same.
        // Taking out entry 7 brings 39 to 38; had 25 been let in, the count would still be 39.
        shared().catalogue()[25].setIsValid(true);
        all = choice::choiceList(choice::Dialog::DataDisplay, false);
        QCOMPARE(int(all.size()), 38);
        QVERIFY(std::none_of(all.begin(), all.end(), [](const auto &i) { return i.index == 7 || i.index == 25; }));
        supportNone();
        QVERIFY(choice::choiceList(choice::Dialog::Dashboard, false).empty());
    }

    // Opening the data display dialog: selections from the gauge selection, register boxes by support and store.
    void displayLoad_data()
    {
        // The enabled and ticked flags are in box order: registers 0x13, 0x1E, 0x1F, 0x21. In the
        // row "1E off", 1011 means that only the second box is clear.
        QTest::addColumn<bool>("reg13Supported");
        QTest::addColumn<QString>("reg1E");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QList<bool>>("ticked");
        QTest::newRow("defaults") << true << "1" << bits("1111") << bits("1111");
        // A stored 0 clears the tick but leaves the box enabled: support decides whether it can be
        // used, the store whether it is ticked.
        QTest::newRow("1E off") << true << "0" << bits("1111") << bits("1011");
        // A flag that does not read is its default, streamed, and the box shows it so.
        QTest::newRow("1E not a number") << true << "x" << bits("1111") << bits("1111");
        // A number other than 0 and 1 is treated like a text that is no number, and the box shows
        // the default, ticked.
        QTest::newRow("1E two") << true << "2" << bits("1111") << bits("1111");
        QTest::newRow("1E missing") << true << "" << bits("1111") << bits("1111");
        // Each box follows its own register: the other three were answered.
        QTest::newRow("0x13 unsupported") << false << "1" << bits("0111") << bits("0111");
    }
    void displayLoad()
    {
        QFETCH(bool, reg13Supported);
        QFETCH(QString, reg1E);
        QFETCH(QList<bool>, enabled);
        QFETCH(QList<bool>, ticked);
        TestEnv env;
        startUp();
        // Written after startUp, which would put the default back, and before the build on the
        // next line, which reads it into the selection.
        settings::write("Setup", "Register1E", reg1E);
        buildEngineCatalogue(inForce(), sel); // the selection in force, as a start with this store reads it
        // Bits 0 to 4 are those of register 0x13; the other registers keep the support that
        // startUp gave them. In the unsupported row the first box ends up disabled and unticked
        // although "1" is stored for it.
        for (int r = 0; r < 5; ++r)
            shared().registerBits()[std::size_t(r)].isValid = reg13Supported;
        Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
        QCOMPARE(rig.form->windowTitle(), QString("Data Display Settings"));
        // The default parameter for gauges 1 to 12, by index. They do not ascend as the list rows
        // do, so a list that merely selected its own row number would fail here.
        const int expected[] = {0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14};
        for (int c = 0; c < 12; ++c) {
            // Still 39 rows after the second build: building the catalogue again keeps the support
            // marks.
            QCOMPARE(rig.list(c)->count(), 39);
            QCOMPARE(rig.list(c)->currentData().toInt(), expected[c]);
        }
        for (int r = 0; r < 4; ++r) {
            auto *box = rig.get<QCheckBox>(QString("chkReg%1").arg(r));
            QCOMPARE(box->isEnabled(), enabled[r]);
            QCOMPARE(box->isChecked(), ticked[r]);
        }
    }

    // Each register box follows its own register's probe result, the rule the data display
    // checks before it starts: what can be ticked and saved is what the display accepts.
    void displayRegisterBoxes_data()
    {
        // One flag for a whole register, spread over that register's bits in the test below.
        QTest::addColumn<QList<bool>>("answered"); // registers 0x13, 0x1E, 0x1F, 0x21
        QTest::newRow("all") << bits("1111");
        QTest::newRow("none") << bits("0000");
        QTest::newRow("0x13 only") << bits("1000");
        QTest::newRow("all but 0x13") << bits("0111");
        QTest::newRow("0x1E and 0x21") << bits("0101");
        QTest::newRow("0x1F only") << bits("0010");
    }
    void displayRegisterBoxes()
    {
        QFETCH(QList<bool>, answered);
        TestEnv env;
        startUp();
        // First bit of each register in the shared bit table, with the end of the table part as
        // fifth value. Register k owns the bits from firstBit[k] up to but not including
        // firstBit[k + 1]: 0x13 has 0 to 4, 0x1E has 5 to 8, 0x1F has 9 to 11 and 0x21 has 12
        // alone.
        const int firstBit[] = {0, 5, 9, 12, 13};
        for (int k = 0; k < 4; ++k)
            for (int bit = firstBit[k]; bit < firstBit[k + 1]; ++bit)
                shared().registerBits()[std::size_t(bit)].isValid = answered[k];
        Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
        for (int r = 0; r < 4; ++r) {
            auto *box = rig.get<QCheckBox>(QString("chkReg%1").arg(r));
            QCOMPARE(box->isEnabled(), answered[r]);
            QCOMPARE(box->isChecked(), answered[r]); // "1" stored for each
            // Asks the request code the same question, so the dialog and the display cannot drift
            // apart on what counts as supported.
            QCOMPARE(requests::switchRegisterSupported(r), answered[r]);
        }
        // Whatever the user could tick, the display accepts.
        for (int r = 0; r < 4; ++r) {
            auto *box = rig.get<QCheckBox>(QString("chkReg%1").arg(r));
            box->setChecked(box->isEnabled());
        }
        // The twelve gauge lists keep their defaults, which are supported here, so the save can
        // only turn on the register boxes.
        rig.form->save();
        QVERIFY(rig.closed());
        // Register flags follow the twelve gauges in the selection, hence the offset of 12.
        for (int r = 0; r < 4; ++r)
            QCOMPARE(int(sel.gaugeSelection()[std::size_t(12 + r)]), int(answered[r]));
        QVERIFY(requests::checkGaugesValid(sel));
    }

    // Saving the data display choice: keys, the gauge selection, the frame length and what a refusal keeps.
    void displaySave_data()
    {
        // The frame length adds up the bytes requested: 2 or 1 for a gauge, none for a derived
        // one, and 1 for a ticked register. Twelve 2-byte gauges and four registers give 12 * 2 +
        // 4 = 28; twelve 1-byte gauges and one register give 13.
        QTest::addColumn<QList<int>>("choice"); // -1: no selection
        QTest::addColumn<QList<bool>>("registers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("frameLen");
        QTest::addColumn<int>("keysWritten");
        // Lets a row state its registers by name. The refused rows use none, which differs from
        // the stored defaults, so a register written by mistake would be noticed.
        const QList<bool> all = bits("1111"), none = bits("0000");
        QTest::newRow("defaults") << QList<int>{0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14} << all << QString() << 18
                                  << 16;
        // The same parameter in all twelve places is allowed, and it counts once for each place.
        QTest::newRow("twelve 2-byte, four registers") << QList<int>(12, 0) << all << QString() << 28 << 16;
        QTest::newRow("twelve derived, no register") << QList<int>{20, 21, 24, 20, 21, 24, 20, 21, 24, 20, 21, 24}
                                                     << none << QString() << 0 << 16;
        // Index 6 is a 1-byte parameter, so repeating it twelve times gives 12 bytes, not one
        // shared byte.
        QTest::newRow("same one-byte parameter, one register") << QList<int>(12, 6) << bits("0100")
                                                                << QString() << 13 << 16;
        // A refused save stores nothing: no half-new selection under the old one.
        QTest::newRow("gauge 5 without selection") << QList<int>{41, 41, 41, 41, -1, 41, 41, 41, 41, 41, 41, 41}
                                                   << none << kSelectEvery << 18 << 0;
        // The last gauge is the unselected one: eleven good choices come before it, which would
        // already be stored if the dialog wrote while it checked. Index 41 is not among the
        // defaults, so such a write would show.
        QTest::newRow("gauge 12 without selection") << QList<int>{41, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41, -1}
                                                    << none << kSelectEvery << 18 << 0;
        QTest::newRow("gauge 1 without selection") << QList<int>{-1, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41}
                                                   << none << kSelectEvery << 18 << 0;
    }
    void displaySave()
    {
        QFETCH(QList<int>, choice);
        QFETCH(QList<bool>, registers);
        QFETCH(QString, message);
        QFETCH(int, frameLen);
        QFETCH(int, keysWritten);
        TestEnv env;
        startUp();
        // Fixes the starting length. The refused rows expect 18 again, which then means that the
        // length was left alone.
        QCOMPARE(int(sel.frameLength()), 18);
        // The store and the selection are copied before the dialog opens, so opening it must not
        // change them either.
        const QStringList before = stored("Setup", kSetupKeys);
        const auto selBefore = sel.gaugeSelection();
        Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
        for (int c = 0; c < 12; ++c) {
            // A negative choice stands for a list without selection and must not go through pick,
            // where -1 would be looked up as a parameter index.
            if (choice[c] < 0)
                rig.list(c)->setCurrentIndex(-1);
            else
                pick(rig.list(c), choice[c]);
        }
        for (int r = 0; r < 4; ++r)
            rig.get<QCheckBox>(QString("chkReg%1").arg(r))->setChecked(registers[r]);
        rig.form->save();

        // Starts from the old values and replaces only what the row says is written. With
        // keysWritten 0 neither loop runs and the store has to match its former state in full.
        QStringList expected = before;
        for (int c = 0; c < std::min(keysWritten, 12); ++c)
            expected[c] = QString::number(choice[c]);
        // Registers are stored as "1" and "0", the form the box states are read from at the next
        // opening.
        for (int r = 0; keysWritten == 16 && r < 4; ++r)
            expected[12 + r] = registers[r] ? "1" : "0";
        QCOMPARE(stored("Setup", kSetupKeys), expected);
        QCOMPARE(int(sel.frameLength()), frameLen);
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
            QVERIFY(rig.closed());
            // A successful save changes the selection in use as well as the store, so the new
            // gauges apply without a restart.
            for (int c = 0; c < 12; ++c)
                QCOMPARE(int(sel.gaugeSelection()[std::size_t(c)]), choice[c]);
            for (int r = 0; r < 4; ++r)
                QCOMPARE(int(sel.gaugeSelection()[std::size_t(12 + r)]), int(registers[r]));
            return;
        }
        // Exactly one message, even though several things could be reported: a refusal must not be
        // followed by a second complaint.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, message);
        QCOMPARE(env.messages->messages[0].title, kTitle);
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::None);
        QVERIFY(!rig.closed());
        // The dialog stays open with the user's edits, while the selection in use is still the old
        // one.
        QCOMPARE(sel.gaugeSelection(), selBefore);
    }

    // Unsupported parameters: lists open without a selection and Save refuses.
    void displayUnsupported()
    {
        TestEnv env;
        startUp();
        // Marked after startUp, as that sets all the support marks again.
        shared().catalogue()[13].setIsValid(false); // gauge 5's default
        {
            Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
            QCOMPARE(rig.list(4)->currentIndex(), -1);
            // The neighbouring gauge keeps its selection, so one unsupported default does not
            // clear the other lists.
            QCOMPARE(rig.list(3)->currentData().toInt(), 7);
            // First and last list offer the same parameters in the same order; removing entry 13
            // affects them alike.
            QVERIFY(itemData(rig.list(0)) == itemData(rig.list(11)));
            rig.form->save();
            QCOMPARE(env.messages->messages.back().text, kSelectEvery);
            QVERIFY(!rig.closed());
            // Closed before the block ends, because the second half opens a new dialog under the
            // same window name.
            rig.form->close();
        }
        supportNone();
        // Empties the record, so that the message checked below has to come from the second save.
        env.messages->messages.clear();
        // A value that differs from the default "0", so the final read can tell a refused save
        // from one that wrote the default back.
        settings::write("Setup", "Gauge0", "9");
        Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
        QCOMPARE(rig.list(0)->count(), 0);
        rig.form->save();
        QCOMPARE(env.messages->messages.back().text, kSelectEvery);
        QCOMPARE(settings::read("Setup", "Gauge0"), QString("9"));
    }

    // Cancel and Esc store nothing and leave the selections in use.
    void cancelAndEsc_data()
    {
        // Three dialogs and two ways out make six rows.
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("esc");
        for (const char *w : {"DisplaySettingsDialog", "DashboardSettingsDialog", "ParameterSettingsDialog"}) {
            QTest::addRow("%s cancel", w) << QString(w) << false;
            QTest::addRow("%s esc", w) << QString(w) << true;
        }
    }
    void cancelAndEsc()
    {
        QFETCH(QString, window);
        QFETCH(bool, esc);
        TestEnv env;
        startUp();
        const QString ini = settings::location();
        // Pending writes have to reach the file first. Otherwise the later sync could add
        // start-up's own values and the files would differ without the dialog being at fault.
        settings::sync();
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared as raw bytes, so a key the dialog added or rewrote is caught without naming it.
        const QByteArray before = f.readAll();
        // The same QFile is opened again after the dialog is gone, which fails while it is still
        // open.
        f.close();
        // A copy, not a reference, so it keeps the old catalogue values for the comparison at the
        // end.
        const SharedData snapshot = shared();
        const GaugeSelections selSnapshot = sel;
        // A QPointer, because the test waits for the dialog's deletion and has to see it become
        // null.
        QPointer<QWidget> form;
        QWidget owner;
        if (window == "DisplaySettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DisplaySettingsDialog(o, inForce(), sel); });
        else if (window == "DashboardSettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DashboardSettingsDialog(o, inForce(), sel); });
        else
            feature::registerWindow(window, [](QWidget *o) { return new ParameterSettingsDialog(o, inForce()); });
        form = feature::show(window, &owner);
        QVERIFY(form);
        // Lists come first: changing the parameter in the parameter dialog reloads its boxes and
        // would undo the edits made below.
        for (QComboBox *c : form->findChildren<QComboBox *>())
            c->setCurrentIndex(c->count() - 1);
        // The text does not matter much, as nothing here is checked or saved; it only has to leave
        // the boxes edited.
        for (QLineEdit *e : form->findChildren<QLineEdit *>())
            e->setText("12");
        for (QCheckBox *b : form->findChildren<QCheckBox *>())
            b->setChecked(!b->isChecked());
        if (esc) {
            // The key goes to a child control, as it does when a user presses it, so it has to
            // travel up to the dialog to close it.
            QTest::keyClick(form->findChildren<QComboBox *>().first(), Qt::Key_Escape);
        } else {
            auto *cancel = form->findChild<QPushButton *>("btnCancel");
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        // A widget closed with delayed deletion is only removed by a posted event, and no event
        // loop runs between test steps. Without this call the pointer would still be set below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
        settings::sync();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Selections are compared in memory too: a dialog could leave the file alone and still
        // have changed what is in use.
        QCOMPARE(sel.gaugeSelection(), selSnapshot.gaugeSelection());
        QCOMPARE(sel.frameLength(), selSnapshot.frameLength());
        QCOMPARE(sel.dashSelection(), selSnapshot.dashSelection());
        QCOMPARE(sel.dashFrameLength(), selSnapshot.dashFrameLength());
        QCOMPARE(shared().catalogue()[0].maxVal(), snapshot.catalogue()[0].maxVal());
    }

    // The dashboard limits: the first failing check alone, nothing stored, focus kept.
    void dashLimits_data()
    {
        // The RPM limit takes exactly four digits, the speed limit two or three. An empty message
        // column marks a pair that is accepted.
        QTest::addColumn<QString>("rpm");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("message");
        const QString badRpm = "Invalid RPM enetered", badSpeed = "Invalid Speed entered";
        QTest::newRow("defaults") << "6000" << "110" << QString();
        // Digits are counted, the value is not weighed: "0600" has four digits and is stored as
        // typed, with its leading zero.
        QTest::newRow("leading zero") << "0600" << "09" << QString();
        QTest::newRow("two-digit speed") << "7000" << "99" << QString();
        QTest::newRow("three-digit speed") << "7000" << "240" << QString();
        QTest::newRow("three-digit rpm") << "600" << "110" << badRpm;
        QTest::newRow("blank in rpm") << "60 0" << "110" << badRpm;
        QTest::newRow("letter in rpm") << "6a00" << "110" << badRpm;
        // A number parser would read "+600" as 600; the limit is refused because the sign is not a
        // digit.
        QTest::newRow("sign in rpm") << "+600" << "110" << badRpm;
        QTest::newRow("empty rpm") << "" << "110" << badRpm;
        // These characters are digits in Unicode, so a general digit test would let them pass.
        // Only 0 to 9 count here.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٦٠٠٠") << "110" << badRpm;
        QTest::newRow("one-digit speed") << "6000" << "9" << badSpeed;
        QTest::newRow("letter in speed") << "6000" << "1a0" << badSpeed;
        QTest::newRow("empty speed") << "6000" << "" << badSpeed;
        // Both boxes fail, and the RPM message alone appears, which fixes the order of the two
        // checks.
        QTest::newRow("both bad") << "60" << "9" << badRpm;
    }
    void dashLimits()
    {
        QFETCH(QString, rpm);
        QFETCH(QString, speed);
        QFETCH(QString, message);
        TestEnv env;
        startUp();
        const QStringList before = stored("Dashboard", kDashKeys);
        Rig<DashboardSettingsDialog> rig("DashboardSettingsDialog");
        QCOMPARE(rig.edit("txtRPM")->text(), QString("6000"));
        QCOMPARE(rig.edit("txtSpeed")->text(), QString("110"));
        rig.edit("txtRPM")->setText(rpm);
        rig.edit("txtSpeed")->setText(speed);
        // Moves the focus away from both boxes, so that finding it in one of them afterwards
        // proves that save put it there.
        rig.list(1)->setFocus();
        rig.form->save();
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
            QVERIFY(rig.closed());
            // The untouched gauges 0 and 6 are stored along with the limits, and the limits as
            // text, exactly as typed.
            QCOMPARE(stored("Dashboard", kDashKeys), (QStringList{"0", "6", rpm, speed}));
            return;
        }
        QCOMPARE(int(env.messages->messages.size()), 1);
        const RecordedMessage &m = env.messages->messages[0];
        QCOMPARE(m.text, message);
        QCOMPARE(m.title, kTitle);
        QCOMPARE(m.icon, msgbox::Icon::Exclamation);
        QVERIFY(!rig.closed());
        // A bad speed must not let a good RPM through: the limits and both gauges keep their
        // stored values.
        QCOMPARE(stored("Dashboard", kDashKeys), before);
        // The keyboard is back in the box the message names, its text selected to type over.
        QLineEdit *named = rig.edit(message.contains("RPM") ? "txtRPM" : "txtSpeed");
        // The form's own focus widget is asked, which gives an answer even when the window is not
        // the active one on the machine.
        QCOMPARE(rig.form->focusWidget(), named);
        QCOMPARE(named->selectedText(), named->text());
    }

    // At most four and three characters can be typed; a longer stored text is no limit the
    // dialog takes: it shows the default in use, and the stored text stays until Save.
    void dashTyping()
    {
        TestEnv env;
        startUp();
        // Changed in the store after the start, so the dialog meets a text longer than its box
        // allows when it opens.
        settings::write("Dashboard", "Speed", "1100");
        Rig<DashboardSettingsDialog> rig("DashboardSettingsDialog");
        QCOMPARE(rig.edit("txtSpeed")->text(), QString("110"));
        QCOMPARE(settings::read("Dashboard", "Speed"), QString("1100"));
        QLineEdit *rpm = rig.edit("txtRPM");
        // Cleared first, because a full box would ignore the keys typed next.
        rpm->clear();
        // Real key events, so the box's length limit applies one character at a time: the fifth
        // key is dropped and "6500" remains.
        QTest::keyClicks(rpm, "65000");
        QCOMPARE(rpm->text(), QString("6500"));
        QLineEdit *speed = rig.edit("txtSpeed");
        speed->clear();
        QTest::keyClicks(speed, "1234");
        QCOMPARE(speed->text(), QString("123"));
    }

    // The two gauges: the dashboard selection and the dashboard frame length after Save, and what a refusal keeps.
    void dashSave_data()
    {
        // Frame lengths follow the byte counts of the gauges: two 2-byte ones give 4, two derived
        // ones 0 and two 1-byte ones 2.
        QTest::addColumn<int>("gauge1");
        QTest::addColumn<int>("gauge2");
        QTest::addColumn<int>("frameLen");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two 2-byte") << 0 << 0 << 4 << QStringList{"0", "0", "7000", "120"};
        QTest::newRow("two derived") << 20 << 24 << 0 << QStringList{"20", "24", "7000", "120"};
        QTest::newRow("one-byte pair") << 6 << 7 << 2 << QStringList{"6", "7", "7000", "120"};
        // Gauge 1 is a good new choice here, yet "0" stays stored: the missing second gauge holds
        // back the whole save.
        QTest::newRow("gauge 2 unset, nothing stored") << 41 << -1 << 3 << QStringList{"0", "6", "6000", "110"};
        QTest::newRow("gauge 1 unset") << -1 << 41 << 3 << QStringList{"0", "6", "6000", "110"};
    }
    void dashSave()
    {
        QFETCH(int, gauge1);
        QFETCH(int, gauge2);
        QFETCH(int, frameLen);
        QFETCH(QStringList, keys);
        TestEnv env;
        startUp();
        // The default pair, one 2-byte and one 1-byte parameter, gives 3. A refused row expects
        // this 3 again.
        QCOMPARE(int(sel.dashFrameLength()), 3);
        Rig<DashboardSettingsDialog> rig("DashboardSettingsDialog");
        QCOMPARE(rig.list(0)->currentData().toInt(), 0);
        QCOMPARE(rig.list(1)->currentData().toInt(), 6);
        const int g[] = {gauge1, gauge2};
        for (int c = 0; c < 2; ++c) {
            if (g[c] < 0)
                rig.list(c)->setCurrentIndex(-1);
            else
                pick(rig.list(c), g[c]);
        }
        // Valid limits that differ from the defaults. They let the save get as far as the gauges,
        // and in the refused rows they would show up in the store if written.
        rig.edit("txtRPM")->setText("7000");
        rig.edit("txtSpeed")->setText("120");
        rig.form->save();
        QCOMPARE(stored("Dashboard", kDashKeys), keys);
        QCOMPARE(int(sel.dashFrameLength()), frameLen);
        if (gauge1 >= 0 && gauge2 >= 0) {
            QVERIFY(rig.closed());
            QCOMPARE(int(sel.dashSelection()[0]), gauge1);
            QCOMPARE(int(sel.dashSelection()[1]), gauge2);
        } else {
            QVERIFY(!rig.closed());
            // An unselected gauge brings the plain message, without the exclamation icon that a
            // bad limit gets.
            QCOMPARE(env.messages->messages.back().text, kSelectEvery);
            QCOMPARE(env.messages->messages.back().icon, msgbox::Icon::None);
            QCOMPARE(int(sel.dashSelection()[0]), 0);
        }
    }

    // Diesel names in the dashboard lists, unsupported stored gauge opens unselected.
    void dashLists()
    {
        TestEnv env;
        startUp(true);
        // Parameter 6 is the default of the second gauge, so its list has to open without a
        // selection while the first one is unaffected.
        shared().catalogue()[6].setIsValid(false);
        Rig<DashboardSettingsDialog> rig("DashboardSettingsDialog");
        QCOMPARE(rig.form->windowTitle(), QString("Dashboard Settings"));
        // Looks the row up by parameter index, so the check of the diesel name does not depend on
        // where the entry stands.
        const int at = rig.list(0)->findData(5);
        QCOMPARE(rig.list(0)->itemText(at), QString("Spill Valve"));
        QCOMPARE(rig.list(1)->currentIndex(), -1);
        QCOMPARE(rig.list(0)->currentData().toInt(), 0);
    }

    // Each dialog is wide enough for its title beside the frame's icon and close button: the
    // window manager cuts nothing ("Parame... Settings").
    void titleShowsWhole_data() { storeFailure_data(); }
    // Borrows its rows from the store failure test, so both run over the same three dialogs.
    void titleShowsWhole()
    {
        QFETCH(QString, window);
        TestEnv env;
        startUp();
        QWidget owner;
        if (window == "DisplaySettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DisplaySettingsDialog(o, inForce(), sel); });
        else if (window == "DashboardSettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DashboardSettingsDialog(o, inForce(), sel); });
        else
            feature::registerWindow(window, [](QWidget *o) { return new ParameterSettingsDialog(o, inForce()); });
        QPointer<QWidget> form = feature::show(window, &owner);
        QVERIFY(form);
        // Measured in the font of the subwindow title bar, which can differ from the dialog's own
        // font.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        // The title needs its own width plus 140 pixels: a 200 pixel title asks for a dialog at
        // least 340 wide. A failure reports the width found and the title.
        QVERIFY2(form->width() >= title.horizontalAdvance(form->windowTitle()) + 140,
                 qPrintable(QString("%1 px for \"%2\"").arg(form->width()).arg(form->windowTitle())));
        const PictureFolder pictures;
        QVERIFY(pictures.save(form->grab(), window));
        form->close();
    }

    // A store that cannot be written: the choice is put in force for the run, and the user is
    // told once which file could not be written and why.
    void storeFailure_data()
    {
        // Only window names, as the checks are the same; titleShowsWhole uses this table as well.
        QTest::addColumn<QString>("window");
        QTest::newRow("display") << "DisplaySettingsDialog";
        QTest::newRow("dashboard") << "DashboardSettingsDialog";
        QTest::newRow("parameter") << "ParameterSettingsDialog";
    }
    void storeFailure()
    {
        QFETCH(QString, window);
        TestEnv env;
        startUp();
        const SharedData snapshot = shared();
        const GaugeSelections selSnapshot = sel;
        QWidget owner;
        QPointer<QWidget> form;
        if (window == "DisplaySettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DisplaySettingsDialog(o, inForce(), sel); });
        else if (window == "DashboardSettingsDialog")
            feature::registerWindow(window, [](QWidget *o) { return new DashboardSettingsDialog(o, inForce(), sel); });
        else
            feature::registerWindow(window, [](QWidget *o) { return new ParameterSettingsDialog(o, inForce()); });
        // Done after startUp, which needs a working store for the defaults, and before the dialog
        // opens, so reading and writing both meet the broken place.
        breakStore(env.folder());
        form = feature::show(window, &owner);
        QVERIFY(form);
        // Only the parameter dialog has this box. The new maximum shows at the end that the edit
        // took effect in memory though it could not be stored.
        if (auto *max = form->findChild<QLineEdit *>("txtMax"))
            max->setText("9999");
        // The pointer is a plain QWidget here, and save belongs to the dialog classes, so the type
        // has to be found again first.
        if (auto *w = qobject_cast<DisplaySettingsDialog *>(form))
            w->save();
        else if (auto *w = qobject_cast<DashboardSettingsDialog *>(form)) {
            // Four and two or three digits, so the limits pass their check and the save gets as
            // far as writing.
            form->findChild<QLineEdit *>("txtRPM")->setText("6000");
            form->findChild<QLineEdit *>("txtSpeed")->setText("110");
            w->save();
        } else
            qobject_cast<ParameterSettingsDialog *>(form)->save();
        // One message in all, although a save writes many keys: the failure is reported for the
        // store, not for a key.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text,
                 "The settings could not be saved to " + QDir::toNativeSeparators(env.folder() + "/blocker/NTorvane.ini") +
                     ": " + QDir::toNativeSeparators(env.folder() + "/blocker") +
                     " is a file, not a folder. Your changes are used until the program ends.");
        // The dialog closes despite the failure, because the choice was accepted and is in use.
        QVERIFY(!form || !form->isVisible());
        QCOMPARE(sel.gaugeSelection(), selSnapshot.gaugeSelection()); // saved as they were
        QCOMPARE(sel.dashFrameLength(), selSnapshot.dashFrameLength());
        if (window == "ParameterSettingsDialog")
            QCOMPARE(shared().catalogue()[0].maxVal(), 9999);
    }

    // Parameter checks in their order, with the focus on the failing box and its text selected.
    void paramChecks_data()
    {
        // Two stages show in the rows: first all six texts have to be whole numbers, then the
        // values are checked against their ranges. The message column holds only the start of the
        // text.
        QTest::addColumn<QStringList>("fields"); // Min, Warn, Max, DecPoint, Ticker, SubTicker
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("good") << QStringList{"0", "6500", "8000", "0", "8", "5"} << QString() << QString();
        // Whole-number boxes refuse a fraction as they refuse a non-number, rather than rounding it.
        QTest::newRow("dec 2.5") << QStringList{"0", "1", "2", "2.5", "8", "5"} << "Invalid Decimal Point value"
                                 << "txtDecPoint";
        QTest::newRow("dec -0.4") << QStringList{"0", "1", "2", "-0.4", "8", "5"} << "Invalid Decimal Point value"
                                  << "txtDecPoint";
        QTest::newRow("dec 1,5") << QStringList{"0", "1", "2", "1,5", "8", "5"} << "Invalid Decimal Point value"
                                 << "txtDecPoint";
        QTest::newRow("min 1,5") << QStringList{"1,5", "5", "10", "0", "8", "5"} << "Invalid Min value" << "txtMin";
        QTest::newRow("warn 6500,5") << QStringList{"0", "6500,5", "8000", "0", "8", "5"} << "Invalid Warn value"
                                     << "txtWarn";
        QTest::newRow("max 8000.5") << QStringList{"0", "6500", "8000.5", "0", "8", "5"} << "Invalid Max value"
                                    << "txtMax";
        // Surrounding blanks and a plus sign are accepted. The warn value is not tied to the scale
        // either: -5 lies below the minimum of 1000 and is saved.
        QTest::newRow("blanks and signs") << QStringList{" 1000 ", "-5", "+7000", "1", "8", "5"} << QString()
                                          << QString();
        // A scale the gauges cannot draw: no range, or no divisions.
        QTest::newRow("min above max") << QStringList{"10", "5", "1", "0", "8", "5"}
                                       << "Max value has to be above Min value" << "txtMax";
        // The maximum has to be strictly above the minimum; 10 and 10 leave no range to draw.
        QTest::newRow("min equals max") << QStringList{"10", "5", "10", "0", "8", "5"}
                                        << "Max value has to be above Min value" << "txtMax";
        QTest::newRow("min and max fractions") << QStringList{"10.4", "5", "9.6", "0", "8", "5"}
                                               << "Invalid Min value" << "txtMin";
        QTest::newRow("ticker 0") << QStringList{"0", "1", "2", "0", "0", "5"}
                                  << "Ticker value has to be between 1 and 100" << "txtTicker";
        QTest::newRow("sub ticker 0") << QStringList{"0", "1", "2", "0", "8", "0"}
                                      << "Sub Ticker value has to be between 1 and 100" << "txtSubTicker";
        // Both faults are present, 3 above 2 and a text that is no number. The unreadable text is
        // reported, so reading comes before the range checks.
        QTest::newRow("bad sub ticker before min above max") << QStringList{"3", "1", "2", "0", "8", "x"}
                                                             << "Invalid Sub Ticker value" << "txtSubTicker";
        QTest::newRow("min empty, max bad") << QStringList{"", "1", "x", "0", "8", "5"} << "Invalid Min value"
                                            << "txtMin";
        // Warn and Max are both unreadable and Max is named: the order of the checks is not the
        // order of the columns.
        QTest::newRow("max before warn") << QStringList{"0", "x", "y", "0", "8", "5"} << "Invalid Max value"
                                         << "txtMax";
        QTest::newRow("warn") << QStringList{"0", "w", "1", "0", "8", "5"} << "Invalid Warn value" << "txtWarn";
        QTest::newRow("dec letters") << QStringList{"0", "1", "2", "ab", "8", "5"} << "Invalid Decimal Point value"
                                     << "txtDecPoint";
        QTest::newRow("dec 2.6") << QStringList{"0", "1", "2", "2.6", "8", "5"} << "Invalid Decimal Point value"
                                 << "txtDecPoint";
        // Reads well as a whole number but exceeds the range, so the message names the limits 0
        // and 2 instead of calling the value invalid.
        QTest::newRow("dec 3") << QStringList{"0", "1", "2", "3", "8", "5"}
                               << "Decimal Point value has to be between 0 and 2" << "txtDecPoint";
        QTest::newRow("dec -1") << QStringList{"0", "1", "2", "-1", "8", "5"}
                                << "Decimal Point value has to be between 0 and 2" << "txtDecPoint";
        QTest::newRow("ticker") << QStringList{"0", "1", "2", "0", "", "5"} << "Invalid Ticker value" << "txtTicker";
        QTest::newRow("sub ticker") << QStringList{"0", "1", "2", "0", "8", "5.5.5"} << "Invalid Sub Ticker value"
                                    << "txtSubTicker";
        // The dial draws every tick: counts are bounded to what a real gauge could need.
        QTest::newRow("100 by 100") << QStringList{"0", "1", "2", "0", "100", "100"} << QString() << QString();
        QTest::newRow("ticker 101") << QStringList{"0", "1", "2", "0", "101", "5"}
                                    << "Ticker value has to be between 1 and 100" << "txtTicker";
        // The largest 32-bit value can still be read, so it gets the range message.
        QTest::newRow("ticker largest") << QStringList{"0", "1", "2", "0", "2147483647", "5"}
                                        << "Ticker value has to be between 1 and 100" << "txtTicker";
        QTest::newRow("ticker 0.4") << QStringList{"0", "1", "2", "0", "0.4", "5"} << "Invalid Ticker value"
                                    << "txtTicker";
        QTest::newRow("sub ticker a million") << QStringList{"0", "1", "2", "0", "8", "1000000"}
                                              << "Sub Ticker value has to be between 1 and 100" << "txtSubTicker";
        // The smallest 32-bit value likewise reads and then fails the range.
        QTest::newRow("sub ticker most negative") << QStringList{"0", "1", "2", "0", "8", "-2147483648"}
                                                  << "Sub Ticker value has to be between 1 and 100"
                                                  << "txtSubTicker";
        // Larger than 2147483647, so it cannot be read into 32 bits and is refused as invalid
        // rather than wrapped round to another number.
        QTest::newRow("min beyond 32 bits") << QStringList{"3000000000", "1", "2", "0", "8", "5"}
                                            << "Invalid Min value" << "txtMin";
        QTest::newRow("grouped max") << QStringList{"0", "1", "1,000", "0", "8", "5"} << "Invalid Max value"
                                     << "txtMax";
        // The rule the stored value is read by: a fraction is no whole number, nor is 2.0.
        QTest::newRow("min 1.5") << QStringList{"1.5", "2", "3", "0", "8", "5"} << "Invalid Min value" << "txtMin";
        QTest::newRow("min as exponent") << QStringList{"-1.2e1", "2", "3", "0", "8", "5"} << "Invalid Min value"
                                         << "txtMin";
        QTest::newRow("max 2.0") << QStringList{"0", "1", "2.0", "0", "8", "5"} << "Invalid Max value" << "txtMax";
    }
    void paramChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        startUp();
        Rig<ParameterSettingsDialog> rig("ParameterSettingsDialog");
        // In the order of the fields column; the key names further down follow it too, so one
        // index serves all three.
        const char *names[] = {"txtMin", "txtWarn", "txtMax", "txtDecPoint", "txtTicker", "txtSubTicker"};
        for (int i = 0; i < 6; ++i)
            rig.edit(names[i])->setText(fields[i]);
        // The focus starts outside the boxes, so a later focus on the failing one must come from
        // save.
        rig.get<QComboBox>("cmbParams")->setFocus();
        rig.form->save();
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
            QVERIFY(rig.closed());
            // The number each box was accepted as, in the form every locale reads back.
            static const QRegularExpression pointForm(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
            // Same order as the box names above, with the decimal point count fourth.
            const char *keys[] = {"minVal", "warnVal", "maxVal", "decPoint", "ticker", "subTicker"};
            for (int i = 0; i < 6; ++i) {
                const QString stored = settings::read("Param0", keys[i]);
                QVERIFY2(pointForm.match(stored).hasMatch(), qPrintable(stored));
                // Compares numbers, not texts, since the forms may differ: "+7000" is typed and
                // "7000" stored.
                QCOMPARE(convert::storedDouble(stored), convert::toDouble(fields[i]));
            }
            return;
        }
        QCOMPARE(int(env.messages->messages.size()), 1);
        const RecordedMessage &m = env.messages->messages[0];
        QVERIFY2(m.text.startsWith(message), qPrintable(m.text)); // then, where it helps, what to type
        QCOMPARE(m.title, QString("Error!"));
        QCOMPARE(m.icon, msgbox::Icon::None);
        QVERIFY(!rig.closed());
        QLineEdit *box = rig.edit(qPrintable(focus));
        QCOMPARE(rig.form->focusWidget(), box);
        QCOMPARE(box->selectedText(), box->text());
        // With an empty box nothing can be selected, and Qt reports a start of -1.
        if (!box->text().isEmpty())
            QCOMPARE(box->selectionStart(), 0);
        // The rows that fail use other maxima, so a partial save would replace the 8000.
        QCOMPARE(settings::read("Param0", "maxVal"), QString("8000")); // as start-up wrote it
    }

    // The dialog takes numbers as the user's locale writes them and stores them with "."
    // as the point, so that start-up reads them back under any locale.
    void paramSaveStoresPointForm_data()
    {
        // The point form must not depend on the locale in which the numbers were typed.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("typed"); // Min, DecPoint
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("German") << "de_DE" << QStringList{"-12", "2"} << QStringList{"-12", "2"};
        QTest::newRow("C") << "C" << QStringList{"-12", "2"} << QStringList{"-12", "2"};
        QTest::newRow("plus sign") << "de_DE" << QStringList{"-12", "+2"} << QStringList{"-12", "2"};
    }
    void paramSaveStoresPointForm()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        TestEnv env;
        // A default-constructed QLocale is the current default, kept here to be put back.
        const QLocale before;
        startUp();
        QLocale::setDefault(QLocale(locale));
        Rig<ParameterSettingsDialog> rig("ParameterSettingsDialog");
        rig.edit("txtMin")->setText(typed[0]);
        rig.edit("txtDecPoint")->setText(typed[1]);
        rig.form->save();
        // Restored before the first check: a failing check returns at once and would leave the
        // other locale in force for later tests.
        QLocale::setDefault(before);
        QVERIFY(env.messages->messages.empty());
        QVERIFY(rig.closed());
        QCOMPARE(settings::read("Param0", "minVal"), stored[0]);
        QCOMPARE(settings::read("Param0", "decPoint"), stored[1]);
        QCOMPARE(shared().catalogue()[0].minVal(), -12);
        QCOMPARE(shared().catalogue()[0].decPointNum(), 2);
    }

    // The section written for the variant in force, ParamSet\Last and the catalogue entry.
    void paramSave_data()
    {
        // The section name is the index plus a suffix for the variant in force, and not all flags
        // matter to all entries: index 0 stays "Param0" with all three set.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("diesel");
        QTest::addColumn<bool>("fahr");
        QTest::addColumn<bool>("mph");
        QTest::addColumn<QString>("section");
        QTest::newRow("0") << 0 << true << true << true << "Param0";
        QTest::newRow("31 F") << 31 << false << true << false << "Param31f";
        QTest::newRow("31 C") << 31 << false << false << false << "Param31";
        QTest::newRow("3 F") << 3 << false << true << false << "Param3f";
        QTest::newRow("6 mph") << 6 << false << false << true << "Param6m";
        QTest::newRow("13 diesel") << 13 << true << false << false << "Param13d";
        // Diesel outranks Fahrenheit for index 10: both flags are on and only the d appears. Index
        // 33 differs, with "Param33df" for the same flags.
        QTest::newRow("10 diesel F") << 10 << true << true << false << "Param10d";
        QTest::newRow("10 petrol F") << 10 << false << true << false << "Param10f";
        QTest::newRow("10 petrol C") << 10 << false << false << false << "Param10";
        QTest::newRow("33 diesel F") << 33 << true << true << false << "Param33df";
        QTest::newRow("33 diesel C") << 33 << true << false << false << "Param33d";
        // Fahrenheit alone changes nothing for index 33; its f appears only together with diesel.
        QTest::newRow("33 petrol F") << 33 << false << true << false << "Param33";
        QTest::newRow("unsupported 27") << 27 << false << false << false << "Param27";
    }
    void paramSave()
    {
        QFETCH(int, index);
        QFETCH(bool, diesel);
        QFETCH(bool, fahr);
        QFETCH(bool, mph);
        QFETCH(QString, section);
        TestEnv env;
        startUp(diesel, fahr, mph);
        // The entry is marked unsupported in all rows, because the dialog has to offer and save
        // parameters the engine does not answer for.
        shared().catalogue()[std::size_t(index)].setIsValid(false);
        Rig<ParameterSettingsDialog> rig("ParameterSettingsDialog");
        auto *list = rig.get<QComboBox>("cmbParams");
        // All 42 entries are listed, so row and parameter index agree and the index can be set
        // directly below.
        QCOMPARE(list->count(), 42);
        // Before the boxes are filled, since selecting a parameter loads its values into them.
        list->setCurrentIndex(index);
        // Six different values, so two boxes saved under each other's key would be noticed.
        const QStringList fields{"1", "5", "10", "2", "4", "3"};
        const char *names[] = {"txtMin", "txtWarn", "txtMax", "txtDecPoint", "txtTicker", "txtSubTicker"};
        for (int i = 0; i < 6; ++i)
            rig.edit(names[i])->setText(fields[i]);
        rig.get<QCheckBox>("chbAlert")->setChecked(true);
        rig.form->save();
        QVERIFY(rig.closed());
        QCOMPARE(stored(section, {"minVal", "warnVal", "maxVal", "decPoint", "ticker", "subTicker", "vAlert"}),
                 fields + QStringList{"True"});
        // The parameter saved last is remembered, and the dialog opens on it next time.
        QCOMPARE(settings::read("ParamSet", "Last"), QString::number(index));
        const GaugeInfo &g = shared().catalogue()[std::size_t(index)];
        QCOMPARE(g.minVal(), 1);
        QCOMPARE(g.warnVal(), 5);
        QCOMPARE(g.maxVal(), 10);
        QCOMPARE(g.decPointNum(), 2);
        QCOMPARE(g.tickerNum(), 4);
        QCOMPARE(g.subTickerNum(), 3);
        QVERIFY(g.vAlert());
        // The builder reads the stored texts back to the same values.
        buildEngineCatalogue(inForce(), sel);
        // Looked up afresh after the rebuild. It proves that the builder reads the same section
        // the dialog wrote; a wrong suffix would bring back the old values.
        QCOMPARE(shared().catalogue()[std::size_t(index)].decPointNum(), 2);
        QCOMPARE(shared().catalogue()[std::size_t(index)].maxVal(), 10);
    }

    // Opening on ParamSet\Last, showing the entry's values; a bad position opens the first.
    void paramOpen_data()
    {
        // Valid positions run from 0 to 41, so "42" is the first one beyond the end.
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("position");
        QTest::newRow("6") << "6" << 6;
        QTest::newRow("41") << "41" << 41;
        QTest::newRow("beyond") << "42" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("not a number") << "x" << 0;
    }
    void paramOpen()
    {
        QFETCH(QString, last);
        QFETCH(int, position);
        TestEnv env;
        startUp(false, false, true);
        // Written after startUp, which sets up the store, and before the dialog opens, as the
        // position is read then.
        settings::write("ParamSet", "Last", last);
        // Set in the catalogue only, not in the store: the ticked box further down shows that the
        // dialog takes its values from the catalogue entry.
        shared().catalogue()[std::size_t(position)].setVAlert(true);
        Rig<ParameterSettingsDialog> rig("ParameterSettingsDialog");
        QCOMPARE(rig.form->windowTitle(), QString("Parameter Settings"));
        auto *list = rig.get<QComboBox>("cmbParams");
        QCOMPARE(list->currentIndex(), position);
        const GaugeInfo &g = shared().catalogue()[std::size_t(position)];
        QCOMPARE(list->currentText(), g.Name());
        QCOMPARE(rig.edit("txtMin")->text(), QString::number(g.minVal()));
        QCOMPARE(rig.edit("txtWarn")->text(), QString::number(g.warnVal()));
        QCOMPARE(rig.edit("txtMax")->text(), QString::number(g.maxVal()));
        QCOMPARE(rig.edit("txtDecPoint")->text(), QString::number(g.decPointNum()));
        QCOMPARE(rig.edit("txtTicker")->text(), QString::number(g.tickerNum()));
        QCOMPARE(rig.edit("txtSubTicker")->text(), QString::number(g.subTickerNum()));
        QVERIFY(rig.get<QCheckBox>("chbAlert")->isChecked());
        // Changing the selection has to reload the boxes, which the mph values of parameter 6 then
        // show.
        list->setCurrentIndex(6);
        QCOMPARE(rig.edit("txtMax")->text(), QString("150")); // speed in mph
        QCOMPARE(list->currentText(), QString("Speed mph"));
    }

    // Pictures of the three dialogs for a look (TORVANE_SNAPSHOTS=folder).
    void snapshots()
    {
        // Skipped unless the variable names a folder. The folder has to exist, as saving a picture
        // does not create it and the test then fails.
        const QString folder = qEnvironmentVariable("TORVANE_SNAPSHOTS");
        if (folder.isEmpty())
            QSKIP("TORVANE_SNAPSHOTS not set");
        TestEnv env;
        startUp();
        // Parameter 13 is the default of gauge 5, so the display picture also shows a list without
        // a selection.
        shared().catalogue()[13].setIsValid(false);
        {
            // The dialogs open one at a time in blocks of their own, so each is gone before the
            // next is shown.
            Rig<DisplaySettingsDialog> rig("DisplaySettingsDialog");
            QVERIFY(rig.form->grab().save(folder + "/DisplaySettingsDialog.png"));
        }
        {
            Rig<DashboardSettingsDialog> rig("DashboardSettingsDialog");
            QVERIFY(rig.form->grab().save(folder + "/DashboardSettingsDialog.png"));
        }
        {
            Rig<ParameterSettingsDialog> rig("ParameterSettingsDialog");
            QVERIFY(rig.form->grab().save(folder + "/ParameterSettingsDialog.png"));
        }
    }
};

// Supplies main with the application object the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file; without the include its slots would not
// link.
QTEST_MAIN(SelectionDialogsTest)
#include "tst_selection_dialogs.moc"

