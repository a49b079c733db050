/*
 * Drives the preferences and gauge colours dialogs through their controls and checks the settings
 * store, the recorded messages and the main window afterwards. A test creates its TestEnv first
 * and then a Rig, which loads the main window from default settings; values a dialog should show
 * are written before it is opened. Rig opens the preferences dialog through the window registry
 * and finds controls by object name. File and colour questions go to scripted answers, so no
 * system dialog blocks a run. Registrations and question objects are shared by the whole program,
 * so they are taken back after use.
 */
#include "app/ui/MainWindow.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "common/ui/FeatureWindows.h"
#include "platform/SettingsStore.h"
#include "settings/ClassicColours.h"
#include "settings/Preferences.h"
#include "settings/TyreSize.h"
#include "settings/ui/GaugeColoursDialog.h"
#include "settings/ui/PreferencesDialog.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Answers the language-file question with a fixed path (empty = Cancel) and notes the folder asked in.
struct AnswerFile : LangFileQuestion {
    // The tests keep a shared pointer to this object, so they can change the answer between two
    // clicks while the dialog is open.
    QString answer;
    // One entry per question in the order asked, cancelled ones included.
    QStringList folders;
    QString askLangFile(QWidget *, const QString &folder) override
    {
        folders << folder;
        return answer;
    }
};

// Answers each colour question from a queue (nothing = Cancel) and notes the colours offered.
struct AnswerColour : ColourQuestion {
    std::vector<std::optional<QColor>> answers;
    std::vector<QColor> offered;
    std::optional<QColor> askColour(QWidget *, const QColor &current) override
    {
        // Noted before the queue is looked at, so a cancelled question is counted as well.
        offered.push_back(current);
        if (answers.empty())
            return std::nullopt;
        // Taken as a copy, because the erase that follows destroys the queue's front element.
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// The store after start-up (every default), the main window loaded but not shown.
struct Rig {
    Rig() { main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR)); }
    // The questions are static to the dialog classes and would reach into the next test. A failed
    // QCOMPARE returns from the test early, but this destructor still runs.
    ~Rig()
    {
        PreferencesDialog::setFileQuestion(nullptr);
        GaugeColoursDialog::setColourQuestion(nullptr);
    }
    // Registers a creator that captures this Rig, then shows the dialog by name. The cast is
    // unchecked and relies on that creator making a PreferencesDialog. Settings have to be written
    // before this call to appear in the controls.
    PreferencesDialog *open()
    {
        feature::registerWindow("PreferencesDialog", [this](QWidget *owner) { return new PreferencesDialog(owner, &main); });
        form = static_cast<PreferencesDialog *>(feature::show("PreferencesDialog", &main));
        return form.data();
    }
    // Looks the control up by type and object name. A wrong name aborts the run with that name in
    // the output, so callers can use the result without a null check. form is null until open()
    // has run, so open() has to come first.
    template <class T>
    T *get(const char *name) const
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QComboBox *list(const char *name) const { return get<QComboBox>(name); }
    // True for a dialog that is hidden and for one already deleted, since the QPointer turns null
    // on deletion. Hiding can come before deletion, so a test that needs the object gone has to
    // wait for that separately.
    bool closed() const { return !form || !form->isVisible(); }
    // Takes width, aspect and rim of the OEM tyre, then the same three of the current tyre. The
    // list must hold at least six entries.
    void setTyres(const QStringList &six)
    {
        const char *names[] = {"txtSwidth", "txtShight", "txtSsize", "txtUwidth", "txtUhight", "txtUsize"};
        for (int i = 0; i < 6; ++i)
            edit(names[i])->setText(six[i]);
    }

    MainWindow main;
    // Watches the dialog without owning it, and so shows whether it has been deleted.
    QPointer<PreferencesDialog> form;
};

// The fifteen values that Save is checked against. save() compares the whole map, so a key added
// here needs an entry in its expected map too.
const QList<QPair<QString, QString>> kPrefKeys{
    {"Preferences", "Speed"}, {"Preferences", "Temperature"}, {"Preferences", "TimeCorr"},
    {"Preferences", "GaugeDesign"}, {"TyreSize", "Swidth"}, {"TyreSize", "Shight"}, {"TyreSize", "Ssize"},
    {"TyreSize", "Uwidth"}, {"TyreSize", "Uhight"}, {"TyreSize", "Usize"}, {"TyreSize", "Correction"},
    {"Trip", "Cylinder"}, {"Trip", "InjSize"}, {"Trip", "USgallon"}, {"Lang", "File"}};

// Takes a snapshot keyed "section/key", so two snapshots compare in one step. A change to a
// setting outside kPrefKeys does not show in it.
QMap<QString, QString> stored()
{
    QMap<QString, QString> out;
    for (const auto &[section, key] : kPrefKeys)
        out[section + "/" + key] = settings::read(section, key);
    return out;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", and calls
// cleanup() after each of those runs.
class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    // The creator registered by Rig::open() holds a pointer to a Rig that is gone by now, so a
    // later show() must not be able to call it.
    void cleanup()
    {
        feature::registerWindow("PreferencesDialog", nullptr);
        feature::registerWindow("GaugeColoursDialog", nullptr);
    }

    // The speed correction from the two tyre sizes, with the worked values.
    void correction_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // OEM w, h, d, current w, h, d
        QTest::addColumn<double>("oemCm");
        QTest::addColumn<double>("currentCm");
        QTest::addColumn<QString>("stored");
        using L = QList<int>;
        // The factor is current over OEM circumference: 202.69 / 198.51 = 1.021, stored with two
        // decimals as 1.02. For 205/55 R16 the diameter is 16 x 2.54 cm plus twice 55 % of 20.5
        // cm, which is 63.19 cm.
        QTest::newRow("235/40 R18 on 205/55 R16") << L{205, 55, 16, 235, 40, 18} << 198.51 << 202.69 << "1.02";
        // A whole factor is written without decimals, as "1" and not "1.00".
        QTest::newRow("equal sizes") << L{205, 55, 16, 205, 55, 16} << 198.51 << 198.51 << "1";
        // 215.48 / 198.51 = 1.0855, which is rounded up to 1.09 and not cut to 1.08.
        QTest::newRow("215/65 R16 on 205/55 R16") << L{205, 55, 16, 215, 65, 16} << 198.51 << 215.48 << "1.09";
        // A smaller current tyre gives a factor below 1: 181.45 / 198.51 = 0.914.
        QTest::newRow("smaller tyre") << L{205, 55, 16, 185, 60, 14} << 198.51 << 181.45 << "0.91";
    }
    void correction()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(double, oemCm);
        QFETCH(double, currentCm);
        QFETCH(QString, stored);
        const tyre::Size oem{sizes[0], sizes[1], sizes[2]}, current{sizes[3], sizes[4], sizes[5]};
        // Compared in whole hundredths of a centimetre, since the table gives the circumference to
        // two decimals only.
        QCOMPARE(qRound(tyre::circumference(oem) * 100), qRound(oemCm * 100));
        QCOMPARE(qRound(tyre::circumference(current) * 100), qRound(currentCm * 100));
        const auto factor = tyre::correction(oem, current);
        // Has to pass before the factor is dereferenced; on failure QVERIFY leaves the test here.
        QVERIFY(factor);
        QCOMPARE(tyre::correctionText(*factor), stored);
        // Stored with "." under a locale that writes a decimal comma, so any locale reads it back.
        const QLocale before;
        QLocale::setDefault(QLocale("de_DE"));
        const QString german = tyre::correctionText(*factor);
        // The default locale belongs to the whole process. It is put back before the comparison,
        // because a failing QCOMPARE returns and would leave later tests running in German.
        QLocale::setDefault(before);
        QCOMPARE(german, stored);
        // A tyre without a circumference gives no factor, whichever side it is on.
        QVERIFY(!tyre::correction({0, 55, 0}, current));
        // The width alone is no help here: 0 % of 205 mm plus a rim of 0 gives a diameter of 0.
        QVERIFY(!tyre::correction(oem, {205, 0, 0}));
        // Nor one that rounds to 0, which would make every speed read 0.
        QVERIFY(!tyre::correction({999, 99, 99}, {1, 1, 0}));
    }

    // The checks of Save in their order, what each leaves stored, and the dialog staying open
    // with the focus where it was.
    void validation_data()
    {
        QTest::addColumn<QStringList>("tyres");
        QTest::addColumn<QString>("injector");
        QTest::addColumn<QString>("message");
        // Refused rows expect "1", the value from before Save. Equal tyres also give "1", so for
        // those rows only restStored tells whether Save went through.
        QTest::addColumn<QString>("correction"); // stored afterwards
        QTest::addColumn<bool>("restStored");
        const QString tyre = "Invalid tyre size", inj = "Invalid injector size";
        const QStringList std{"205", "55", "16", "235", "40", "18"};
        QTest::newRow("all good") << std << "300" << QString() << "1.02" << true;
        // The form decides, not the value: "95" is refused for a width, while "095" in the next
        // row is accepted.
        QTest::newRow("two-digit width") << QStringList{"95", "55", "16", "205", "55", "16"} << "300" << tyre << "1"
                                         << false;
        QTest::newRow("095 is 95 mm") << QStringList{"095", "55", "16", "095", "55", "16"} << "300" << QString()
                                      << "1" << true;
        QTest::newRow("one-digit rim") << QStringList{"205", "55", "16", "205", "55", "9"} << "300" << tyre << "1"
                                       << false;
        QTest::newRow("09 rim") << QStringList{"205", "55", "09", "205", "55", "09"} << "300" << QString() << "1"
                                << true;
        // The second entry is a 5 followed by the letter O, not the number fifty.
        QTest::newRow("letter in aspect") << QStringList{"205", "5O", "16", "205", "55", "16"} << "300" << tyre
                                          << "1" << false;
        QTest::newRow("empty box") << QStringList{"205", "55", "16", "", "55", "16"} << "300" << tyre << "1"
                                   << false;
        // Both the tyre width "20" and the injector size "50" are wrong here. The tyre check comes
        // first, and the user gets one message, not two.
        QTest::newRow("tyre before injector") << QStringList{"20", "55", "16", "205", "55", "16"} << "50" << tyre
                                              << "1" << false;
        // The six entries have the right number of digits, so this row gets past the check of form
        // and is refused for the circumference of 0 alone.
        QTest::newRow("OEM without circumference") << QStringList{"000", "55", "00", "205", "55", "16"} << "300"
                                                   << tyre << "1" << false;
        QTest::newRow("current without circumference") << QStringList{"205", "55", "16", "205", "00", "00"}
                                                       << "300" << tyre << "1" << false;
        // A refused injector size stores nothing, not even the new tyre correction.
        QTest::newRow("injector 50") << std << "50" << inj << "1" << false;
        // Accepted with its leading zero and stored as typed, "050". As with the widths, three
        // digits are required.
        QTest::newRow("injector 050") << std << "050" << QString() << "1.02" << true;
        // Three digits are not enough by themselves; a size of 0 is refused.
        QTest::newRow("injector 000") << std << "000" << inj << "1" << false;
        // The entry is three characters long, so this row shows that length is not what is tested.
        QTest::newRow("injector with a space") << std << "30 " << inj << "1" << false;
    }
    void validation()
    {
        QFETCH(QStringList, tyres);
        QFETCH(QString, injector);
        QFETCH(QString, message);
        QFETCH(QString, correction);
        QFETCH(bool, restStored);
        TestEnv env;
        Rig rig;
        rig.open();
        const auto before = stored();
        rig.setTyres(tyres);
        rig.edit("txtInjector")->setText(injector);
        // Changes the speed unit from its stored "0". Whether "1" arrives in the store shows if
        // Save went on to the settings that have nothing to do with tyres.
        rig.list("cmbSpeed")->setCurrentIndex(1);
        // Starts the focus in the last tyre box, so a refusal about another box has to move it. In
        // the "one-digit rim" row this is already the box at fault.
        rig.edit("txtUsize")->setFocus();
        // From here on, only messages that come from Save are counted.
        env.messages->messages.clear();
        rig.form->save();
        QCOMPARE(settings::read("TyreSize", "Correction"), correction);
        QCOMPARE(settings::read("Preferences", "Speed"), restStored ? QString("1") : QString("0"));
        // A refused Save must leave the old width; an accepted one stores the text as typed, so
        // "095" keeps its zero.
        QCOMPARE(settings::read("TyreSize", "Uwidth"), restStored ? tyres[3] : before["TyreSize/Uwidth"]);
        QCOMPARE(settings::read("Trip", "InjSize"), restStored ? injector : QString("250"));
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
            QVERIFY(rig.closed());
            return;
        }
        QCOMPARE(int(env.messages->messages.size()), 1);
        const RecordedMessage &m = env.messages->messages[0];
        QVERIFY2(m.text.startsWith(message + ". Type "), qPrintable(m.text)); // then the form it takes
        QCOMPARE(m.title, QString("Dazide Torvane I"));
        QCOMPARE(m.icon, msgbox::Icon::Exclamation);
        QCOMPARE(m.buttons, msgbox::Buttons::Ok);
        QVERIFY(!rig.closed());
        // The keyboard is back in the box the message is about.
        QLineEdit *named = rig.edit("txtInjector");
        if (message != QLatin1String("Invalid injector size")) {
            // The first box that is no size; where all are, the tyre without a circumference.
            const auto oem = tyre::parse(tyres[0], tyres[1], tyres[2]);
            // The starting guess for rows whose boxes are well formed. With "000", "55", "00" the
            // OEM circumference is 0, so its width box is named; otherwise the current tyre must
            // be the one at fault.
            named = rig.edit(oem && tyre::circumference(*oem) > 0 ? "txtUwidth" : "txtSwidth");
            const char *boxes[] = {"txtSwidth", "txtShight", "txtSsize", "txtUwidth", "txtUhight", "txtUsize"};
            // Walks backwards so that the last assignment made belongs to the first bad box.
            // Indexes 0 and 3 are widths and follow another rule than aspect and rim. In the
            // "empty box" row only index 3 fails, which names txtUwidth.
            for (int i = 5; i >= 0; --i)
                if (!(i % 3 == 0 ? tyre::isWidth(tyres[i]) : tyre::isTwoDigits(tyres[i])))
                    named = rig.edit(boxes[i]);
        }
        // focusWidget() on the form gives the child that has its focus even when the window is not
        // the active one.
        QCOMPARE(rig.form->focusWidget(), named);
        QCOMPARE(rig.edit("txtSwidth")->text(), tyres[0]); // the entries stay as typed
        // Cancel now keeps what Save stored.
        rig.get<QPushButton>("btnCancel")->click();
        QVERIFY(rig.closed());
        QCOMPARE(settings::read("TyreSize", "Correction"), correction);
    }

    // What the dialog shows for what is stored; a value it cannot show leaves the design's.
    void load_data()
    {
        QTest::addColumn<QStringList>("values"); // Speed, Temperature, GaugeDesign, TimeCorr, Cylinder, USgallon
        QTest::addColumn<QList<int>>("shown");   // the three lists, correction, cylinders, gallon box
        using L = QList<int>;
        QTest::newRow("defaults") << QStringList{"0", "0", "0", "0", "1", "1"} << L{0, 0, 0, 0, 1, 1};
        QTest::newRow("all set") << QStringList{"1", "1", "1", "-12", "2", "0"} << L{1, 1, 1, -12, 2, 0};
        // The correction's upper limit of 60 is still accepted, and so is the first cylinder
        // entry, 0.
        QTest::newRow("edges") << QStringList{"0", "1", "0", "60", "0", "1"} << L{0, 1, 0, 60, 0, 1};
        // Each value lies outside its range, such as 61 against a limit of 60 and cylinder entry 3
        // where the last index is 2. The -1 matters because a combo box given that index would
        // show no choice at all.
        QTest::newRow("out of range") << QStringList{"2", "-1", "7", "61", "3", "2"} << L{0, 0, 0, 0, 1, 1};
        // Empty text counts as no number, just like letters do.
        QTest::newRow("not numbers") << QStringList{"x", "", "one", "a", "", "yes"} << L{0, 0, 0, 0, 1, 1};
    }
    void load()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<int>, shown);
        TestEnv env;
        Rig rig;
        // The store is filled after Rig has loaded the main window but before open(), so what the
        // dialog shows must come from the store at opening time.
        settings::write("Preferences", "Speed", values[0]);
        settings::write("Preferences", "Temperature", values[1]);
        settings::write("Preferences", "GaugeDesign", values[2]);
        settings::write("Preferences", "TimeCorr", values[3]);
        settings::write("Trip", "Cylinder", values[4]);
        settings::write("Trip", "USgallon", values[5]);
        // Only the current tyre's width differs from the default. The OEM width must still show
        // 205, which proves that the two boxes read different keys.
        settings::write("TyreSize", "Uwidth", "225");
        settings::write("Trip", "InjSize", "370");
        settings::write("Lang", "File", "/opt/torvane/lang/Deutsch.lang");
        rig.open();
        QCOMPARE(rig.list("cmbSpeed")->currentIndex(), shown[0]);
        QCOMPARE(rig.list("cmbTemp")->currentIndex(), shown[1]);
        QCOMPARE(rig.list("cmbGaugeDesign")->currentIndex(), shown[2]);
        QCOMPARE(rig.get<QSpinBox>("updTimeCorr")->value(), shown[3]);
        QCOMPARE(rig.edit("txtTimeCorr")->text(), QString::number(shown[3]));
        QCOMPARE(rig.list("cmbCylinders")->count(), 3);
        QCOMPARE(rig.list("cmbCylinders")->currentIndex(), shown[4]);
        QCOMPARE(int(rig.get<QCheckBox>("chcUSgallon")->isChecked()), shown[5]);
        QCOMPARE(rig.edit("txtSwidth")->text(), QString("205"));
        QCOMPARE(rig.edit("txtUwidth")->text(), QString("225"));
        QCOMPARE(rig.edit("txtInjector")->text(), QString("370"));
        // The label shows only the file name, while langFile() keeps the full path that Save
        // needs.
        QCOMPARE(rig.get<QLabel>("lblLangFile")->text(), QString("Deutsch.lang"));
        QCOMPARE(rig.form->langFile(), QString("/opt/torvane/lang/Deutsch.lang"));
        QCOMPARE(rig.form->windowTitle(), QString("Preferences"));
        QVERIFY(rig.edit("txtTimeCorr")->isReadOnly());
    }

    // What Save stores, and the main window taking it up at once.
    void save()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        // The unit before Save, so that "MPH" in the same panel afterwards proves an update.
        QCOMPARE(rig.main.controls().panel(3)->text(), QString("KPH"));
        rig.list("cmbSpeed")->setCurrentIndex(1);
        rig.list("cmbTemp")->setCurrentIndex(1);
        rig.list("cmbGaugeDesign")->setCurrentIndex(1);
        // Starts from the default of 0, so five steps down give -5.
        rig.get<QSpinBox>("updTimeCorr")->stepBy(-5);
        rig.list("cmbCylinders")->setCurrentIndex(2);
        rig.edit("txtInjector")->setText("440");
        rig.get<QCheckBox>("chcUSgallon")->setChecked(false);
        // The larger tyre from the correction table, for a factor of 1.09.
        rig.setTyres({"205", "55", "16", "215", "65", "16"});
        rig.form->save();
        QVERIFY(env.messages->messages.empty());
        QVERIFY(rig.closed());
        const QMap<QString, QString> expected{
            {"Preferences/Speed", "1"}, {"Preferences/Temperature", "1"}, {"Preferences/TimeCorr", "-5"},
            {"Preferences/GaugeDesign", "1"}, {"TyreSize/Swidth", "205"}, {"TyreSize/Shight", "55"},
            {"TyreSize/Ssize", "16"}, {"TyreSize/Uwidth", "215"}, {"TyreSize/Uhight", "65"},
            {"TyreSize/Usize", "16"}, {"TyreSize/Correction", "1.09"}, {"Trip/Cylinder", "2"},
            {"Trip/InjSize", "440"}, {"Trip/USgallon", "0"},
            {"Lang/File", QStringLiteral(TORVANE_BINARY_DIR) + "/English.lang"}};
        // Compares the fifteen keys together, so the language file, which was not touched, must
        // also be stored with its full path.
        QCOMPARE(stored(), expected);
        // setStatusBar ran: units, design, timing and correction, the catalogue and the panels.
        const UserPreferences &p = rig.main.preferences();
        QVERIFY(p.mph() && p.fahrenheit() && p.modernGauges());
        // QCOMPARE needs the same type on both sides, hence the cast.
        QCOMPARE(p.timingCorrection(), std::int16_t(-5));
        // The main window works with the rounded factor from the store, not with the 1.0855 that
        // the circumferences give.
        QCOMPARE(p.speedCorrection(), 1.09f);
        QCOMPARE(shared().catalogue()[6].Name(), QString("Speed mph"));
        QCOMPARE(rig.main.controls().panel(1)->text(), QString("Spd Corr: 1.09"));
        QCOMPARE(rig.main.controls().panel(3)->text(), QString("MPH"));
        QCOMPARE(rig.main.controls().panel(4)->text(), QString("Fahrenheit"));
    }

    // Browse: the chosen file is shown and stored only by Save; Cancel in the file dialog changes nothing.
    void browse()
    {
        TestEnv env;
        Rig rig;
        // Shared with the dialog class, so the test can set answers and read the folders while the
        // dialog uses the same object.
        auto answer = std::make_shared<AnswerFile>();
        PreferencesDialog::setFileQuestion(answer);
        rig.open();
        const QString start = rig.form->langFile();
        rig.form->browse(); // cancelled
        QCOMPARE(rig.form->langFile(), start);
        // value() gives an empty string if no question was asked, so the comparison fails cleanly
        // where an index would run past the end.
        QCOMPARE(answer->folders.value(0), QStringLiteral(TORVANE_BINARY_DIR));
        // A file that does not load is refused at once: the file in use stays.
        answer->answer = env.folder() + "/Missing.lang";
        rig.get<QPushButton>("btnBrowse")->click();
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text,
                 "This language file cannot be loaded:\n" + QDir::toNativeSeparators(env.folder() + "/Missing.lang") +
                     ": there is no such file.\nThe language file in use stays; choose a language file that loads "
                     "with Browse.");
        QCOMPARE(rig.get<QLabel>("lblLangFile")->text(), preferences::fileNamePart(start));
        QCOMPARE(rig.form->langFile(), start);
        QCOMPARE(settings::read("Lang", "File"), start);
        // A copy of a catalogue that loads, under another name, so that it passes the check that
        // refused the missing file.
        QFile::copy(QStringLiteral(TORVANE_BINARY_DIR "/English.lang"), env.folder() + "/Other.lang");
        answer->answer = env.folder() + "/Other.lang";
        rig.get<QPushButton>("btnBrowse")->click();
        QCOMPARE(rig.get<QLabel>("lblLangFile")->text(), QString("Other.lang"));
        // Browse changes the label at once, but the store waits for Save.
        QCOMPARE(settings::read("Lang", "File"), start);
        // A path without a folder: the program's own folder is offered.
        settings::write("Lang", "File", "English.lang");
        // Closed and opened again, because the dialog has to take up the path just written to the
        // store.
        rig.form->close();
        rig.open();
        QCOMPARE(rig.get<QLabel>("lblLangFile")->text(), QString("English.lang"));
        rig.form->browse();
        // The fourth question: one was cancelled, one answered with the missing file, one with
        // Other.lang, and this one came after reopening.
        QCOMPARE(answer->folders.value(3), QCoreApplication::applicationDirPath());
        // Saved: the chosen file loads, and nothing is told.
        env.messages->messages.clear();
        // The last Browse was answered with Other.lang again, so that is the choice Save stores.
        rig.form->save();
        QCOMPARE(settings::read("Lang", "File"), env.folder() + "/Other.lang");
        // Lets queued events run first, so a message that comes late is caught too.
        QCoreApplication::processEvents();
        QVERIFY(env.messages->messages.empty());
        QVERIFY(rig.closed());
    }

    // Cancel, Esc and the close box store nothing; the next opening shows the stored file.
    void closeWithoutSaving_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void closeWithoutSaving()
    {
        QFETCH(int, how);
        TestEnv env;
        Rig rig;
        auto answer = std::make_shared<AnswerFile>();
        answer->answer = "/elsewhere/Other.lang";
        PreferencesDialog::setFileQuestion(answer);
        rig.open();
        // Taken before any control is touched; the store must match it again after closing.
        const auto before = stored();
        rig.form->browse();
        rig.list("cmbSpeed")->setCurrentIndex(1);
        rig.edit("txtUwidth")->setText("235");
        // Esc is sent to a text box, where a user would press it, and has to reach the dialog from
        // there.
        if (how == 0)
            rig.get<QPushButton>("btnCancel")->click();
        else if (how == 1)
            QTest::keyClick(rig.edit("txtUwidth"), Qt::Key_Escape);
        else
            rig.form->close();
        QVERIFY(rig.closed());
        // The dialog hides at once but is deleted later from the event loop. Waiting for that
        // makes sure the next open() shows a new dialog and not leftovers of this one.
        QVERIFY(QTest::qWaitFor([&] { return rig.form.isNull(); }, testwait::limitMs()));
        QCOMPARE(stored(), before);
        rig.open();
        QCOMPARE(rig.get<QLabel>("lblLangFile")->text(), QString("English.lang"));
        QCOMPARE(rig.edit("txtUwidth")->text(), QString("205"));
    }

    // The correction stops at -60 and 60; typing is limited to the boxes' lengths.
    void limits()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        auto *up = rig.get<QSpinBox>("updTimeCorr");
        // 0 + 100 is held at 60, and 60 - 500 in the next step at -60.
        up->stepBy(100);
        QCOMPARE(up->value(), 60);
        up->stepBy(-500);
        QCOMPARE(up->value(), -60);
        QCOMPARE(rig.edit("txtTimeCorr")->text(), QString("-60"));
        QLineEdit *inj = rig.edit("txtInjector");
        // The box opens with the stored size in it, which would leave no room for typing.
        inj->clear();
        QTest::keyClicks(inj, "1234");
        QCOMPARE(inj->text(), QString("123"));
        QLineEdit *rim = rig.edit("txtUsize");
        rim->clear();
        QTest::keyClicks(rim, "175");
        QCOMPARE(rim->text(), QString("17"));
    }

    // A store that cannot be written: the change is used for the run, and the user is told once
    // which file could not be written and why.
    void storeNotWritten()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        rig.list("cmbSpeed")->setCurrentIndex(1);
        // /dev/null is no folder, so nothing can be created below it whatever rights the test runs
        // with. The location changes only now, so start-up and opening still use a store that
        // works.
        settings::setLocation("/dev/null/no-folder");
        rig.form->save();
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text,
                 QString("The settings could not be saved to /dev/null/no-folder/NTorvane.ini: /dev/null is a file, "
                         "not a folder. Your changes are used until the program ends."));
        QVERIFY(rig.closed());
        QVERIFY(rig.main.preferences().mph());
        // The new value can still be read although the file was never written, which is what the
        // message promises.
        QCOMPARE(settings::read("Preferences", "Speed"), QString("1"));
    }

    // The colours dialog runs modal from the main window's registry: OK without changes
    // rewrites the twelve values as they were, the two system colours included.
    void coloursUnchanged()
    {
        TestEnv env;
        Rig rig;
        settings::write("Display", "GaugeNeedle", "4227327");
        // Registered here as modal, so show() does not return until the dialog has closed.
        feature::registerWindow(
            "GaugeColoursDialog", [](QWidget *owner) { return new GaugeColoursDialog(owner); }, true);
        // Filled by the timer's lambda and compared after show(). It is captured by reference,
        // which works because show() blocks in this function meanwhile.
        classic_colours::Colours seen{};
        // Has to be queued before show(), since nothing after that call runs while the dialog is
        // open. The dialog's own event loop then runs the lambda.
        QTimer::singleShot(0, [&] {
            auto *dlg = static_cast<GaugeColoursDialog *>(feature::find("GaugeColoursDialog"));
            QVERIFY(dlg && dlg->isModal() && dlg->isVisible());
            QCOMPARE(dlg->windowTitle(), QString("Classic Gauge Colours"));
            for (int i = 0; i < classic_colours::kCount; ++i)
                seen[std::size_t(i)] = dlg->colour(i);
            settings::clearAll(); // OK writes all twelve, changed or not
            dlg->findChild<QPushButton *>("btnOK")->click();
        });
        // The dialog has finished by the time show() returns, so it hands back null and the
        // registry no longer finds the window.
        QVERIFY(!feature::show("GaugeColoursDialog", &rig.main));
        QVERIFY(!feature::find("GaugeColoursDialog"));
        // In the order of the colour indexes, which is also the order of the keys below. The two
        // negative numbers are the system colours; they must come back as they are and not as the
        // colour the palette shows for them.
        const classic_colours::Colours expected{0,        16777215, 65280, 65280,       16776960,    4227327,
                                                16711680, 65280,    65280, -2147483633, -2147483630, 33023};
        QCOMPARE(seen, expected);
        const QStringList keys{"GaugeBack",   "GaugeDigits", "GaugeMax",       "GaugeValue",
                               "GaugeName",   "GaugeNeedle", "GaugeCircle",    "GaugeTicker",
                               "GaugeSubTicker", "GaugeWindow", "GaugeRegister", "GaugeWarnTicker"};
        for (int i = 0; i < 12; ++i)
            QCOMPARE(settings::read("Display", keys[i]), QString::number(expected[std::size_t(i)]));
        QCOMPARE(settings::read("Display", "GaugeWindow"), QString("-2147483633"));
    }

    // Picking a colour, and how each way of leaving treats it.
    void colourPicks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("pick"); // invalid = the colour dialog cancelled
        QTest::addColumn<int>("leave");   // 0 OK, 1 CANCEL, 2 Esc
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("red needle") << 5 << QColor(255, 0, 0) << 0 << "GaugeNeedle" << "255";
        // Blue is the highest of the three bytes: 255 x 65536 = 16711680, whereas pure red is just
        // 255.
        QTest::newRow("blue needle") << 5 << QColor(0, 0, 255) << 0 << "GaugeNeedle" << "16711680";
        // Red + green x 256 + blue x 65536: 18 + 52 x 256 + 86 x 65536 = 5649426.
        QTest::newRow("mixed warn ticks") << 11 << QColor(0x12, 0x34, 0x56) << 0 << "GaugeWarnTicker" << "5649426";
        QTest::newRow("system colour replaced") << 9 << QColor(255, 255, 255) << 0 << "GaugeWindow" << "16777215";
        // Cancelling must leave the system colour's own number, not turn it into a plain colour.
        QTest::newRow("colour dialog cancelled") << 9 << QColor() << 0 << "GaugeWindow" << "-2147483633";
        // Expects the 255 that the test writes before it opens the dialog.
        QTest::newRow("CANCEL drops it") << 5 << QColor(0, 0, 255) << 1 << "GaugeNeedle" << "255";
        QTest::newRow("Esc drops it") << 0 << QColor(255, 255, 255) << 2 << "GaugeBack" << "0";
    }
    void colourPicks()
    {
        QFETCH(int, index);
        QFETCH(QColor, pick);
        QFETCH(int, leave);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        TestEnv env;
        Rig rig;
        auto answer = std::make_shared<AnswerColour>();
        // With an invalid colour the queue stays empty, which the question object answers as
        // Cancel.
        if (pick.isValid())
            answer->answers.push_back(pick);
        GaugeColoursDialog::setColourQuestion(answer);
        feature::registerWindow(
            "GaugeColoursDialog", [](QWidget *owner) { return new GaugeColoursDialog(owner); }, true);
        // Gives the needle a known red, both as the colour offered in the question and as the
        // value that CANCEL has to keep.
        settings::write("Display", "GaugeNeedle", "255");
        QTimer::singleShot(0, [&] {
            auto *dlg = static_cast<GaugeColoursDialog *>(feature::find("GaugeColoursDialog"));
            QVERIFY(dlg);
            // The buttons are named by colour index, so index 5 clicks "button5", the needle.
            dlg->findChild<QPushButton *>(QString("button%1").arg(index))->click();
            if (leave == 0)
                dlg->findChild<QPushButton *>("btnOK")->click();
            else if (leave == 1)
                dlg->findChild<QPushButton *>("btnCancel")->click();
            else
                QTest::keyClick(dlg->findChild<QPushButton *>("button3"), Qt::Key_Escape);
        });
        feature::show("GaugeColoursDialog", &rig.main);
        QVERIFY(!feature::find("GaugeColoursDialog"));
        QCOMPARE(settings::read("Display", key), stored);
        // One click asks one question, even when it is cancelled.
        QCOMPARE(int(answer->offered.size()), 1);
        // The colour dialog starts from the button's colour (a system colour as the palette shows it).
        if (index == 5)
            QCOMPARE(answer->offered[0], QColor(255, 0, 0));
        QVERIFY(env.messages->messages.empty());
    }

    // A key that is not a number shows its start-up colour, and OK stores that.
    void colourNotANumber()
    {
        TestEnv env;
        Rig rig;
        settings::write("Display", "GaugeName", "cyan");
        // Digits only, but far above 2147483647, the largest 32-bit value, so it is treated like
        // text that is no number.
        settings::write("Display", "GaugeCircle", "99999999999");
        // Created directly and never run as modal, so confirm() can be called straight from the
        // test without a timer.
        GaugeColoursDialog dlg(&rig.main);
        // Index 4 is GaugeName and 6 is GaugeCircle; both show the same defaults that
        // coloursUnchanged() expects.
        QCOMPARE(dlg.colour(4), 16776960);
        QCOMPARE(dlg.colour(6), 16711680);
        dlg.confirm();
        QCOMPARE(settings::read("Display", "GaugeName"), QString("16776960"));
        QCOMPARE(settings::read("Display", "GaugeCircle"), QString("16711680"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // OK with a store that cannot be written: the colours are used for the run, told once.
    void coloursNotWritten()
    {
        TestEnv env;
        Rig rig;
        GaugeColoursDialog dlg(&rig.main);
        dlg.show();
        settings::setLocation("/dev/null/no-folder");
        dlg.confirm();
        // OK writes twelve values, yet a store that fails must bring one message and not twelve.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.startsWith("The settings could not be saved to /dev/null/no-folder/"));
        // A failed write does not keep the dialog open: it closes as accepted, since the colours
        // apply for this run.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!settings::read("Display", "GaugeNeedle").isEmpty());
    }

    // The dialogs as a user sees them.
    void render()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        const PictureFolder pictures;
        QVERIFY(pictures.save(rig.form->grab(), "preferences"));
        // Upper bounds in pixels, so a layout that grows out of shape fails even if nobody looks
        // at the pictures.
        QVERIFY(rig.form->width() < 700 && rig.form->height() < 500);
        GaugeColoursDialog dlg(&rig.main);
        dlg.show();
        QVERIFY(pictures.save(dlg.grab(), "colours"));
        QVERIFY(dlg.width() < 500 && dlg.height() < 600);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
