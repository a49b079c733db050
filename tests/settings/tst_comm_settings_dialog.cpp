#include "app/ui/MainWindow.h"
#include "common/ui/FeatureWindows.h"
#include "link/CommSettings.h"
#include "settings/ui/CommSettingsDialog.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QTest>

namespace {

// A wide-band controller with ports, as the maker's control would list them.
class PortsControl : public NoWideBandControl {
public:
    explicit PortsControl(QStringList names) : names_(std::move(names)) {}
    int portCount() const override { return int(names_.size()); }
    void setCurrentPort(int index) override { current_ = index; }
    QString portName() const override { return names_.value(current_); }

private:
    QStringList names_;
    int current_ = 0;
};

// The store after start-up (every default), the main window loaded but not shown.
struct Rig {
    explicit Rig(std::shared_ptr<WideBandControl> mts = std::make_shared<NoWideBandControl>()) : main(mts)
    {
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
    }
    CommSettingsDialog *open()
    {
        feature::registerWindow("CommSettingsDialog",
                                [this](QWidget *owner) { return new CommSettingsDialog(owner, &main, &main); });
        form = static_cast<CommSettingsDialog *>(feature::show("CommSettingsDialog", &main));
        return form.data();
    }
    template <class T>
    T *get(const char *name) const
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QCheckBox *box(const char *name) const { return get<QCheckBox>(name); }
    bool closed() const { return !form || !form->isVisible(); }

    MainWindow main;
    QPointer<CommSettingsDialog> form;
};

const QStringList kCommsKeys{"ComPort", "Speed", "RomComm", "ECUid", "ECUidHICAS", "ECUidAirBag",
                             "ComPortAuto", "OBDIImodel", "AutoConnect", "Debug"};

QStringList storedValues()
{
    QStringList out;
    for (const QString &key : kCommsKeys)
        out << settings::read("Comms", key);
    for (const char *key : {"ComPort", "PortName", "Manufacture"})
        out << settings::read("WBO2", key);
    return out;
}

} // namespace

class CommSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { feature::registerWindow("CommSettingsDialog", nullptr); }

    // The checks of Save in their order: the first failing one alone is shown,
    // nothing is written, the dialog stays and the focus stays where it was.
    void validation_data()
    {
        QTest::addColumn<QStringList>("fields"); // RomComm, ECUid, HICAS, AirBag, ComPort, WBO2 ComPort
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        const QString t = "Dazide Torvane", tI = "Dazide Torvane I";
        const QString same = "Can not use same port number";
        QTest::newRow("all good") << QStringList{"C9", "EF", "E4", "DC", "1", "0"} << QString() << QString();
        QTest::newRow("bad command") << QStringList{"G9", "EF", "E4", "DC", "1", "0"}
                                     << "Invalid address read command" << tI;
        QTest::newRow("bad command and ECM id") << QStringList{"C", "E", "E4", "DC", "1", "0"}
                                                << "Invalid address read command" << tI;
        QTest::newRow("one digit") << QStringList{"C9", "E", "E4", "DC", "1", "0"} << "Invalid ECM Id" << t;
        QTest::newRow("digit and space") << QStringList{"C9", "E ", "E4", "DC", "1", "0"} << "Invalid ECM Id" << t;
        QTest::newRow("space and digit") << QStringList{"C9", " E", "E4", "DC", "1", "0"} << "Invalid ECM Id" << t;
        QTest::newRow("two spaces") << QStringList{"  ", "EF", "E4", "DC", "1", "0"}
                                    << "Invalid address read command" << tI;
        QTest::newRow("lower case is upper-cased") << QStringList{"c9", "ef", "e4", "dc", "1", "0"} << QString()
                                                   << QString();
        QTest::newRow("bad HICAS id") << QStringList{"C9", "EF", "EG", "DC", "1", "0"} << "Invalid HICAS Id" << t;
        QTest::newRow("HICAS id with space") << QStringList{"C9", "EF", "4 ", "DC", "1", "0"} << "Invalid HICAS Id"
                                             << t;
        QTest::newRow("empty air-bag id") << QStringList{"C9", "EF", "E4", "", "1", "0"} << "Invalid Air Bag Id" << t;
        QTest::newRow("same port") << QStringList{"C9", "EF", "E4", "DC", "3", "3"} << same << tI;
        // A port is a number of one or two digits, and two texts that name one port are the same.
        QTest::newRow("both ports empty") << QStringList{"C9", "EF", "E4", "DC", "", ""} << "Invalid COM Port" << tI;
        QTest::newRow("3 against 03") << QStringList{"C9", "EF", "E4", "DC", "3", "03"} << same << tI;
        QTest::newRow("01 against 1") << QStringList{"C9", "EF", "E4", "DC", "01", "1"} << same << tI;
        QTest::newRow("letters as the port") << QStringList{"C9", "EF", "E4", "DC", "ab", "0"} << "Invalid COM Port"
                                             << tI;
        QTest::newRow("letters as the wide-band port") << QStringList{"C9", "EF", "E4", "DC", "1", "ab"}
                                                       << "Invalid COM Port" << tI;
        QTest::newRow("ids before ports") << QStringList{"C9", "EF", "E4", "D", "3", "3"} << "Invalid Air Bag Id"
                                          << t;
    }
    void validation()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(QString, title);
        TestEnv env;
        Rig rig;
        rig.open();
        settings::write("WBO2", "PortName", "COM9");
        const QStringList before = storedValues();
        const char *names[] = {"txtRomComm", "txtECUid", "txtECUidHICAS", "txtECUidAirBag", "txtComPort",
                               "txtComPort2"};
        for (int i = 0; i < 6; ++i)
            rig.edit(names[i])->setText(fields[i]);
        rig.edit("txtSpeed")->setFocus();
        env.messages->messages.clear();
        rig.form->save();
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
            QVERIFY(rig.closed());
            QCOMPARE(settings::read("Comms", "ECUid"), fields[1].toUpper());
            QCOMPARE(settings::read("Comms", "RomComm"), fields[0].toUpper());
            return;
        }
        QCOMPARE(int(env.messages->messages.size()), 1);
        const RecordedMessage &m = env.messages->messages[0];
        // The system's text first, then what the field takes.
        QVERIFY2(m.text.startsWith(message), qPrintable(m.text));
        QVERIFY(m.text.size() > message.size() + 20);
        QCOMPARE(m.title, title);
        QCOMPARE(m.icon, msgbox::Icon::Exclamation);
        QCOMPARE(m.buttons, msgbox::Buttons::Ok);
        QVERIFY(!rig.closed());
        QCOMPARE(storedValues(), before); // not even the keys before the failing field
        // The keyboard is back in the field the message names (the wide-band port: automatic
        // search keeps the ECU port's field disabled), its text selected to type over.
        const QHash<QString, const char *> named{{"Invalid address read command", "txtRomComm"},
                                                 {"Invalid ECM Id", "txtECUid"},
                                                 {"Invalid HICAS Id", "txtECUidHICAS"},
                                                 {"Invalid Air Bag Id", "txtECUidAirBag"},
                                                 {"Can not use same port number", "txtComPort2"}};
        // (A port refusal too: with automatic search the ECU port's field takes no keys.)
        QLineEdit *field = rig.edit(named.value(message, "txtComPort2"));
        QCOMPARE(rig.form->focusWidget(), field);
        QCOMPARE(field->selectedText(), field->text());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.edit(names[i])->text(), fields[i].toUpper()); // as typed
        for (int i = 4; i < 6; ++i)
            QCOMPARE(rig.edit(names[i])->text(), fields[i]);
    }

    // After the first refusal is mended, the next Save shows the next one.
    void refusalsInOrder()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        rig.edit("txtRomComm")->setText("X");
        rig.edit("txtECUid")->setText("E ");
        rig.form->save();
        rig.edit("txtRomComm")->setText("C9");
        rig.form->save();
        rig.edit("txtECUid")->setText("EF");
        rig.edit("txtComPort")->setText("0");
        rig.form->save();
        QCOMPARE(int(env.messages->messages.size()), 3);
        QVERIFY(env.messages->messages[0].text.startsWith("Invalid address read command. Type "));
        QVERIFY(env.messages->messages[1].text.startsWith("Invalid ECM Id. Type "));
        QVERIFY(env.messages->messages[2].text.startsWith("Can not use same port number. "));
    }

    // The port speed must be one the port takes: checked first, with a message that names the
    // field and the speeds; nothing is stored and the keyboard is back in the field.
    void portSpeed_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no standard speed") << "9601" << false;
        QTest::newRow("leading zero") << "09600" << false;
        QTest::newRow("19200") << "19200" << true;
        QTest::newRow("300") << "300" << true;
        QTest::newRow("14400") << "14400" << true;
        QTest::newRow("a fast adapter's, kept as stored") << "115200" << true;
    }
    void portSpeed()
    {
        QFETCH(QString, speed);
        QFETCH(bool, saved);
        TestEnv env;
        Rig rig;
        rig.open();
        const QStringList before = storedValues();
        rig.edit("txtSpeed")->setText(speed);
        rig.edit("txtECUidHICAS")->setText("ZZ"); // checked after the speed
        rig.get<QPushButton>("btnCancel")->setFocus();
        env.messages->messages.clear();
        rig.form->save();
        QCOMPARE(int(env.messages->messages.size()), 1);
        const QString text = env.messages->messages[0].text;
        if (saved) {
            QVERIFY(text.startsWith("Invalid HICAS Id. "));
            return;
        }
        QCOMPARE(text, QString("Invalid Port Speed \"%1\": use 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 56000 or 57600.")
                           .arg(speed));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        QCOMPARE(storedValues(), before);
        QVERIFY(!rig.closed());
        QCOMPARE(rig.form->focusWidget(), rig.edit("txtSpeed"));
    }

    // Tab runs through the frames as they stand: the left column from the top, then the right
    // one, then Save and Cancel.
    void tabFollowsTheFrames()
    {
        TestEnv env;
        settings::write("Comms", "ComPortAuto", "0"); // the port field takes the keyboard
        Rig rig;
        rig.open();
        rig.edit("txtComPort")->setFocus();
        QStringList visited{rig.form->focusWidget()->objectName()};
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(rig.form->focusWidget(), Qt::Key_Tab);
            visited << rig.form->focusWidget()->objectName();
        }
        // TechEdge chosen: the Innovate port list is disabled and passed over.
        QCOMPARE(visited, (QStringList{"txtComPort", "chkComAuto", "txtSpeed", "chkDebug", "btnECUfind", "txtECUid",
                                       "txtRomComm", "chkOBDIImodel", "chkAutoConnect", "optTechEdge", "txtComPort2",
                                       "optInnovate", "txtECUidHICAS", "txtECUidAirBag", "btnSave", "btnCancel",
                                       "txtComPort"}));
    }

    // Return saves from a field or a box; on a focused button it presses that button.
    void returnPressesTheDefault_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stored");
        QTest::newRow("in a field") << "txtECUid" << true;
        QTest::newRow("on a box") << "chkOBDIImodel" << true;
        QTest::newRow("on Save") << "btnSave" << true;
        QTest::newRow("on Cancel") << "btnCancel" << false;
    }
    void returnPressesTheDefault()
    {
        QFETCH(QString, focus);
        QFETCH(bool, stored);
        TestEnv env;
        Rig rig;
        rig.open();
        rig.edit("txtECUid")->setText("EE");
        QWidget *w = rig.form->findChild<QWidget *>(focus);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(rig.closed());
        QCOMPARE(settings::read("Comms", "ECUid"), stored ? QString("EE") : QString("EF"));
        QVERIFY(env.messages->messages.empty());
    }

    // Typing: at most two characters in an id field, upper-cased. A stored speed the field
    // cannot take shows the default in use; the stored text stays until Save.
    void typing()
    {
        TestEnv env;
        settings::write("Comms", "Speed", "9601");
        Rig rig;
        rig.open();
        QCOMPARE(rig.edit("txtSpeed")->text(), QString("9600"));
        QCOMPARE(settings::read("Comms", "Speed"), QString("9601"));
        QLineEdit *id = rig.edit("txtECUid");
        id->clear();
        QTest::keyClicks(id, "efa");
        QCOMPARE(id->text(), QString("EF"));
        QLineEdit *port = rig.edit("txtComPort2");
        port->clear();
        QTest::keyClicks(port, "123");
        QCOMPARE(port->text(), QString("12"));
    }

    void load_data()
    {
        QTest::addColumn<QString>("comPortAuto");
        QTest::addColumn<QString>("boxes"); // OBDIImodel, AutoConnect, Debug as stored
        QTest::addColumn<QString>("manufacture");
        QTest::addColumn<bool>("autoTicked");
        QTest::addColumn<QList<int>>("states"); // Qt::CheckState of the three boxes
        QTest::addColumn<bool>("techEdge");
        using L = QList<int>;
        QTest::newRow("defaults") << "1" << "0,0,0" << "TechEdge" << true << L{0, 0, 0} << true;
        QTest::newRow("ticked") << "0" << "1,1,1" << "Innovate" << false << L{2, 2, 2} << false;
        QTest::newRow("greyed") << "2" << "2,2,2" << "TechEdge" << false << L{1, 1, 1} << true;
        QTest::newRow("Innovate") << "1" << "1,0,2" << "Innovate" << true << L{2, 0, 1} << false;
        // Values no box takes show their defaults, the ones in use: a maker other than the two
        // offered (the case of a letter changed too), a fraction in a box's value.
        QTest::newRow("not showable") << "x" << "3,x,-1" << "techedge" << true << L{0, 0, 0} << true;
        QTest::newRow("fractions") << "0.6" << "0.6,1.4,2.5" << "Bogus" << true << L{0, 0, 0} << true;
    }
    void load()
    {
        QFETCH(QString, comPortAuto);
        QFETCH(QString, boxes);
        QFETCH(QString, manufacture);
        QFETCH(bool, autoTicked);
        QFETCH(QList<int>, states);
        QFETCH(bool, techEdge);
        TestEnv env;
        Rig rig;
        settings::write("Comms", "ComPortAuto", comPortAuto);
        const QStringList b = boxes.split(',');
        settings::write("Comms", "OBDIImodel", b[0]);
        settings::write("Comms", "AutoConnect", b[1]);
        settings::write("Comms", "Debug", b[2]);
        settings::write("WBO2", "Manufacture", manufacture);
        settings::write("WBO2", "ComPort", "4");
        settings::write("Comms", "ComPort", "7");
        rig.open();
        QCOMPARE(rig.edit("txtComPort")->text(), QString("7"));
        QCOMPARE(rig.edit("txtSpeed")->text(), QString("9600"));
        QCOMPARE(rig.edit("txtRomComm")->text(), QString("C9"));
        QCOMPARE(rig.edit("txtECUid")->text(), QString("EF"));
        QCOMPARE(rig.edit("txtECUidHICAS")->text(), QString("E4"));
        QCOMPARE(rig.edit("txtECUidAirBag")->text(), QString("DC"));
        QCOMPARE(rig.edit("txtComPort2")->text(), QString("4"));
        QCOMPARE(rig.box("chkComAuto")->isChecked(), autoTicked);
        QCOMPARE(rig.edit("txtComPort")->isEnabled(), !autoTicked);
        QCOMPARE(int(rig.box("chkOBDIImodel")->checkState()), states[0]);
        QCOMPARE(int(rig.box("chkAutoConnect")->checkState()), states[1]);
        QCOMPARE(int(rig.box("chkDebug")->checkState()), states[2]);
        QCOMPARE(rig.get<QRadioButton>("optTechEdge")->isChecked(), techEdge);
        QCOMPARE(rig.get<QRadioButton>("optInnovate")->isChecked(), !techEdge);
        QCOMPARE(rig.get<QComboBox>("PortList")->isEnabled(), !techEdge);
        QCOMPARE(rig.edit("txtComPort2")->isEnabled(), techEdge);
        QCOMPARE(rig.get<QLabel>("lblComPort2")->isEnabled(), techEdge);
        // The control offers no port here: the list is empty and the stored name is not shown.
        QCOMPARE(rig.get<QComboBox>("PortList")->count(), 0);
        QCOMPARE(rig.get<QComboBox>("PortList")->currentText(), QString());
        QCOMPARE(rig.form->windowTitle(), QString("Communiction"));
        QCOMPARE(rig.form->focusWidget(), rig.get<QPushButton>("btnSave"));
    }

    // What Save stores, from what the dialog shows.
    void save_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("comPortAuto");
        QTest::addColumn<QString>("manufacture");
        QTest::addColumn<QString>("savedBoxes");
        QTest::addColumn<QString>("savedAuto");
        QTest::addColumn<QString>("savedManufacture");
        QTest::newRow("as stored") << "0,1,0" << "1" << "TechEdge" << "0,1,0" << "1" << "TechEdge";
        QTest::newRow("greyed stays 2, auto 2 becomes 0") << "2,2,2" << "2" << "Innovate" << "2,2,2" << "0"
                                                           << "Innovate";
        QTest::newRow("another maker is the default") << "1,0,1" << "0" << "TECHEDGE" << "1,0,1" << "0" << "TechEdge";
        QTest::newRow("not showable saved unticked") << "5,x,1" << "1" << "TechEdge" << "0,0,1" << "1" << "TechEdge";
    }
    void save()
    {
        QFETCH(QString, boxes);
        QFETCH(QString, comPortAuto);
        QFETCH(QString, manufacture);
        QFETCH(QString, savedBoxes);
        QFETCH(QString, savedAuto);
        QFETCH(QString, savedManufacture);
        TestEnv env;
        Rig rig;
        const QStringList b = boxes.split(',');
        settings::write("Comms", "OBDIImodel", b[0]);
        settings::write("Comms", "AutoConnect", "0"); // no connect here
        settings::write("Comms", "Debug", b[2]);
        settings::write("Comms", "ComPortAuto", comPortAuto);
        settings::write("WBO2", "Manufacture", manufacture);
        settings::write("WBO2", "ComPort", "5");
        settings::write("WBO2", "PortName", "MTS 2");
        rig.open();
        // AutoConnect as the stored value would be shown, without connecting.
        if (const auto v = comms::boxValue(b[1]); v && *v != comms::BoxValue::Ticked)
            rig.box("chkAutoConnect")->setCheckState(Qt::CheckState(*v == comms::BoxValue::Greyed ? 1 : 0));
        rig.edit("txtSpeed")->setText("19200");
        rig.edit("txtComPort")->setText("2");
        rig.edit("txtComPort2")->setText("6");
        rig.form->save();
        QVERIFY(env.messages->messages.empty());
        QVERIFY(rig.closed());
        const QStringList sb = savedBoxes.split(',');
        QCOMPARE(settings::read("Comms", "OBDIImodel"), sb[0]);
        QCOMPARE(settings::read("Comms", "Debug"), sb[2]);
        QCOMPARE(settings::read("Comms", "ComPortAuto"), savedAuto);
        QCOMPARE(settings::read("Comms", "Speed"), QString("19200"));
        QCOMPARE(settings::read("Comms", "ComPort"), QString("2")); // saved also with Auto ticked
        QCOMPARE(settings::read("WBO2", "Manufacture"), savedManufacture);
        if (savedManufacture == "TechEdge") {
            QCOMPARE(settings::read("WBO2", "ComPort"), QString("6"));
            QCOMPARE(settings::read("WBO2", "PortName"), QString("MTS 2"));
        } else {
            QCOMPARE(settings::read("WBO2", "ComPort"), QString("5"));
            QCOMPARE(settings::read("WBO2", "PortName"), QString("MTS 2")); // no port offered: kept
        }
        // Applied to the main window: the status bar shows the new speed.
        QVERIFY(rig.main.controls().panel(2)->text().endsWith("19200"));
    }

    // A controller with ports: the list names them, shows the stored name, and Save stores the pick.
    void innovatePorts()
    {
        TestEnv env;
        Rig rig(std::make_shared<PortsControl>(QStringList{"MTS 1", "MTS 2", "MTS 3"}));
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", "MTS 9");
        rig.open();
        auto *list = rig.get<QComboBox>("PortList");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2), QString("MTS 3"));
        QCOMPARE(list->currentText(), QString("MTS 9"));
        list->setCurrentIndex(1);
        rig.form->save();
        QCOMPARE(settings::read("WBO2", "PortName"), QString("MTS 2"));
    }

    // The serial control: the machine's serial devices, then the Ports section's devices by path.
    void innovateSerialDevices()
    {
        TestEnv env;
        settings::write("Ports", "9", "/tmp/wbo2-sim");
        Rig rig(std::make_shared<InnovateSerialControl>());
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", "/tmp/wbo2-sim");
        rig.open();
        auto *list = rig.get<QComboBox>("PortList");
        QStringList machine;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            machine << info.portName();
        machine.sort();
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        QCOMPARE(shown, machine + QStringList{"/tmp/wbo2-sim"});
        QCOMPARE(list->currentText(), QString("/tmp/wbo2-sim"));
    }

    // Auto disables the port field and unticking enables it; option buttons switch their fields.
    void enabling()
    {
        TestEnv env;
        Rig rig;
        settings::write("Comms", "OBDIImodel", "2");
        rig.open();
        QCheckBox *autoBox = rig.box("chkComAuto");
        QVERIFY(autoBox->isChecked());
        QVERIFY(!rig.edit("txtComPort")->isEnabled());
        autoBox->click();
        QVERIFY(rig.edit("txtComPort")->isEnabled());
        autoBox->click();
        QVERIFY(!rig.edit("txtComPort")->isEnabled());
        rig.get<QRadioButton>("optInnovate")->click();
        QVERIFY(rig.get<QComboBox>("PortList")->isEnabled());
        QVERIFY(!rig.edit("txtComPort2")->isEnabled());
        rig.get<QRadioButton>("optTechEdge")->click();
        QVERIFY(!rig.get<QComboBox>("PortList")->isEnabled());
        QVERIFY(rig.edit("txtComPort2")->isEnabled());
        // A greyed box becomes a plain one at the first click.
        QCheckBox *obd = rig.box("chkOBDIImodel");
        QCOMPARE(obd->checkState(), Qt::PartiallyChecked);
        obd->click();
        QCOMPARE(obd->checkState(), Qt::Checked);
        obd->click();
        QCOMPARE(obd->checkState(), Qt::Unchecked);
        obd->click();
        QCOMPARE(obd->checkState(), Qt::Checked);
    }

    // Cancel, Esc and the close box close without writing.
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
        rig.open();
        const QStringList before = storedValues();
        rig.edit("txtECUid")->setText("E4");
        rig.box("chkDebug")->click();
        if (how == 0)
            rig.get<QPushButton>("btnCancel")->click();
        else if (how == 1)
            QTest::keyClick(rig.edit("txtECUid"), Qt::Key_Escape);
        else
            rig.form->close();
        QVERIFY(rig.closed());
        QVERIFY(QTest::qWaitFor([&] { return rig.form.isNull(); }, testwait::limitMs())); // nothing survives a close
        QCOMPARE(storedValues(), before);
        QVERIFY(env.messages->messages.empty());
    }

    // A store that cannot be written: the settings are used for this run (the user can still
    // choose a port), told once with the file and the cause; the next Save says nothing more.
    void storeNotWritten()
    {
        TestEnv env;
        Rig rig;
        rig.open();
        rig.edit("txtSpeed")->setText("4800");
        const QString langFile = settings::read("Lang", "File");
        settings::setLocation("/dev/null/no-folder");
        settings::write("Lang", "File", langFile); // as the start writes it
        rig.form->save();
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        QVERIFY(env.messages->messages[0].text.contains("/dev/null/no-folder/NTorvane.ini: /dev/null is a file"));
        QVERIFY(rig.closed());
        QCOMPARE(settings::read("Comms", "Speed"), QString("4800"));
        rig.open();
        rig.edit("txtSpeed")->setText("1200");
        rig.form->save();
        QVERIFY(rig.closed());
        QCOMPARE(settings::read("Comms", "Speed"), QString("1200"));
        QCOMPARE(int(env.messages->messages.size()), 1);
    }

    // With "Auto Connect to ECU" ticked, Save connects before the dialog closes.
    void saveConnects()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "F3SAV"});
        QVERIFY(sim.ready());
        Rig rig;
        rig.main.show();
        rig.open();
        rig.box("chkComAuto")->setChecked(false);
        rig.edit("txtComPort")->setText("1");
        rig.box("chkAutoConnect")->setChecked(true);
        bool portOpenAtClose = false;
        QString panelAtClose;
        struct CloseWatch : QObject {
            std::function<void()> onClose;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Close)
                    onClose();
                return false;
            }
        } watch;
        watch.onClose = [&] {
            portOpenAtClose = rig.main.link().port().isOpen();
            panelAtClose = rig.main.controls().panel(2)->text();
        };
        rig.form->installEventFilter(&watch);
        rig.form->save();
        QVERIFY(portOpenAtClose);
        QCOMPARE(panelAtClose, QString("1 - 9600"));
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "F3SAV"; }, 8000));
        QCOMPARE(settings::read("Comms", "AutoConnect"), QString("1"));
    }

    // The dialog as a user sees it.
    void render()
    {
        TestEnv env;
        Rig rig;
        settings::write("Comms", "OBDIImodel", "2");
        rig.open();
        const PictureFolder pictures;
        QVERIFY(pictures.save(rig.form->grab(), "comm-settings"));
        rig.get<QRadioButton>("optInnovate")->click();
        QVERIFY(pictures.save(rig.form->grab(), "comm-settings-innovate"));
        QVERIFY(rig.form->width() < 700 && rig.form->height() < 500);
    }
};

QTEST_MAIN(CommSettingsDialogTest)
#include "tst_comm_settings_dialog.moc"
