/*
 * Builds the communication settings dialog, fills it from the store, and on Save gathers the
 * controls into a comms::Fields that is checked, written and then applied. The automatic-port box
 * and the two wide-band radio buttons decide which port controls are enabled, and that state also
 * steers where a refused Save puts the focus. Find ECU runs beside this: it waits for a running
 * Connect, lets the current exchange end, and then opens a scanner window owned by the dialog.
 * Those steps finish later on the event loop, so they test again whether the program is closing,
 * the dialog is still there and Connect is idle.
 */
#include "settings/ui/CommSettingsDialog.h"

#include "common/ui/FieldFocus.h"
#include "link/ConnectAndScan.h"
#include "driving/WideBandControl.h"
#include "link/MainView.h"
#include "lang/Texts.h"
#include "link/CommSettings.h"
#include "link/ui/UnitIdScanWindow.h"
#include "settings/ui/DialogFields.h"
#include "settings/MainCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The box is sized for two characters more than it accepts, and for at least four: a limit of 2
// gives room for 4, a limit of 5 room for 7. Hex fields turn typed letters into upper case;
// whether the text is a valid number is left to comms::check() at Save.
QLineEdit *field(QWidget *parent, const char *name, int maxChars, bool hexByte = false)
{
    QLineEdit *edit = dialog::textBox(parent, name, std::max(maxChars, 2) + 2, u'W');
    dialog::limitTyping(edit, maxChars, hexByte ? dialog::Letters::UpperCase : dialog::Letters::AsTyped);
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption)
{
    QCheckBox *box = dialog::checkBox(parent, name, caption);
    // A greyed value from the store becomes an ordinary box at the user's first click.
    QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    return box;
}

void showBox(QCheckBox *box, const std::optional<comms::BoxValue> &value)
{
    if (!value)
        return; // not 0, 1 or 2: the box keeps its initial state
    switch (*value) {
    case comms::BoxValue::Unticked: box->setCheckState(Qt::Unchecked); break;
    case comms::BoxValue::Ticked: box->setCheckState(Qt::Checked); break;
    // Qt switches a box to three states when it is set to partially checked. The clicked handler
    // in checkBox() switches that off again, so the user can leave the greyed state but not click
    // back into it.
    case comms::BoxValue::Greyed: box->setCheckState(Qt::PartiallyChecked); break;
    }
}

// The reverse of showBox(). A greyed box that was not clicked is saved as greyed, so opening and
// saving the dialog does not turn it into a yes or a no.
comms::BoxValue boxValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked: return comms::BoxValue::Ticked;
    case Qt::PartiallyChecked: return comms::BoxValue::Greyed;
    default: return comms::BoxValue::Unticked;
    }
}

} // namespace

// The controls must exist before loadSettings() writes to them, and the signals are connected at
// the end of build(), so loading already drives the enabling handlers. The title and captions set
// until then are replaced by the language texts in setCaptions().
CommSettingsDialog::CommSettingsDialog(QWidget *owner, MainCommands *main, MainView *view)
    : SettingsDialog(owner, QStringLiteral("CommSettingsDialog"), FirstFocus::Save), main_(main), view_(view)
{
    setWindowTitle(QStringLiteral("Communiction"));
    build();
    loadSettings();
}

// The scanner is a child: it goes with the dialog and stops its scan then.
CommSettingsDialog::~CommSettingsDialog() = default;

void CommSettingsDialog::build()
{
    connectionBox = dialog::frame(this, "Frame1", "Connection");
    comPortLabel = dialog::label(connectionBox, "Label1", "COM Port : ");
    txtComPort = field(connectionBox, "txtComPort", 2);
    // Disabled to match the ticked Auto box below; loadSettings() then sets both from the store.
    txtComPort->setEnabled(false);
    chkComAuto = checkBox(connectionBox, "chkComAuto", "Auto");
    chkComAuto->setChecked(true);
    portSpeedLabel = dialog::label(connectionBox, "Label2", "Port Speed: ");
    txtSpeed = field(connectionBox, "txtSpeed", 5);
    chkDebug = checkBox(connectionBox, "chkDebug", "Save Debug Data");
    btnECUfind = new QPushButton(QStringLiteral("Find ECU"), connectionBox);
    btnECUfind->setObjectName(QStringLiteral("btnECUfind"));
    btnECUfind->setAutoDefault(false); // as Save and Cancel, it does not answer Enter
    auto *g1 = new QGridLayout(connectionBox);
    g1->addWidget(comPortLabel, 0, 0);
    g1->addWidget(txtComPort, 0, 1);
    g1->addWidget(chkComAuto, 0, 2);
    g1->addWidget(portSpeedLabel, 1, 0);
    g1->addWidget(txtSpeed, 1, 1, 1, 2, Qt::AlignLeft);
    g1->addWidget(chkDebug, 2, 0, 1, 3);
    g1->addWidget(btnECUfind, 3, 0, 1, 3);
    g1->setColumnStretch(2, 1);

    ecmBox = dialog::frame(this, "Frame3", "ECM");
    ecuIdLabel = dialog::label(ecmBox, "Label5", "ECU Id (Hex):");
    txtECUid = field(ecmBox, "txtECUid", 2, true);
    readCommandLabel = dialog::label(ecmBox, "Label3", "Address read");
    readCommandHexLabel = dialog::label(ecmBox, "Label4", "command (Hex):");
    txtRomComm = field(ecmBox, "txtRomComm", 2, true);
    chkOBDIImodel = checkBox(ecmBox, "chkOBDIImodel", "96 model z32");
    chkAutoConnect = checkBox(ecmBox, "chkAutoConnect", "Auto Connect to ECU");
    auto *readCommand = new QVBoxLayout;
    readCommand->setSpacing(0);
    readCommand->addWidget(readCommandLabel);
    readCommand->addWidget(readCommandHexLabel);
    auto *g3 = new QGridLayout(ecmBox);
    g3->addWidget(ecuIdLabel, 0, 0);
    g3->addWidget(txtECUid, 0, 1);
    g3->addLayout(readCommand, 1, 0);
    g3->addWidget(txtRomComm, 1, 1);
    g3->addWidget(chkOBDIImodel, 2, 0, 1, 3);
    g3->addWidget(chkAutoConnect, 3, 0, 1, 3);
    g3->setColumnStretch(2, 1);

    wideBandBox = dialog::frame(this, "Frame2", "Wideband O2");
    manufacturerLabel = dialog::label(wideBandBox, "Label7", "Manufacture:");
    QFont bold = font();
    bold.setBold(true);
    optTechEdge = new QRadioButton(QStringLiteral("TechEdge"), wideBandBox);
    optTechEdge->setObjectName(QStringLiteral("optTechEdge"));
    optTechEdge->setFont(bold);
    lblComPort2 = dialog::label(wideBandBox, "lblComPort2", "COM Port : ");
    txtComPort2 = field(wideBandBox, "txtComPort2", 2);
    optInnovate = new QRadioButton(QStringLiteral("Innovate"), wideBandBox);
    optInnovate->setObjectName(QStringLiteral("optInnovate"));
    optInnovate->setFont(bold);
    PortList = new QComboBox(wideBandBox);
    PortList->setObjectName(QStringLiteral("PortList"));
    PortList->setEditable(true);
    // Pressing Return in the edit must not add the typed text to the list, which holds just the
    // ports the control reports.
    PortList->setInsertPolicy(QComboBox::NoInsert);
    PortList->setMinimumContentsLength(10);
    auto *g2 = new QGridLayout(wideBandBox);
    g2->addWidget(manufacturerLabel, 0, 0, 1, 3);
    g2->addWidget(optTechEdge, 1, 0);
    g2->addWidget(lblComPort2, 1, 1, Qt::AlignRight);
    g2->addWidget(txtComPort2, 1, 2);
    g2->addWidget(optInnovate, 2, 0);
    g2->addWidget(PortList, 2, 1, 1, 2);
    g2->setColumnStretch(1, 1);

    hicasBox = dialog::frame(this, "Frame4", "HICAS");
    hicasEcuIdLabel = dialog::label(hicasBox, "Label9", "ECU Id (Hex):");
    txtECUidHICAS = field(hicasBox, "txtECUidHICAS", 2, true);
    auto *g4 = new QHBoxLayout(hicasBox);
    g4->addWidget(hicasEcuIdLabel);
    g4->addWidget(txtECUidHICAS);
    g4->addStretch(1);

    airBagBox = dialog::frame(this, "Frame5", "Air Bag");
    airBagEcuIdLabel = dialog::label(airBagBox, "Label6", "ECU Id (Hex):");
    txtECUidAirBag = field(airBagBox, "txtECUidAirBag", 2, true);
    auto *g5 = new QHBoxLayout(airBagBox);
    g5->addWidget(airBagEcuIdLabel);
    g5->addWidget(txtECUidAirBag);
    g5->addStretch(1);

    auto *left = new QVBoxLayout;
    left->addWidget(connectionBox);
    left->addWidget(ecmBox);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(wideBandBox);
    right->addWidget(hicasBox);
    right->addWidget(airBagBox);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    QVBoxLayout *layout = fixedSizeLayout();
    layout->addLayout(columns);
    layout->addLayout(saveCancelRow(ButtonRow::BothRight));

    // Tab runs through the frames as they stand, each from the top: the left column, then the
    // right one, then the buttons.
    chainTabOrder({txtComPort, chkComAuto, txtSpeed, chkDebug, btnECUfind, txtECUid, txtRomComm, chkOBDIImodel,
                   chkAutoConnect, optTechEdge, txtComPort2, optInnovate, PortList, txtECUidHICAS, txtECUidAirBag,
                   btnSave, btnCancel});
    // Return saves, from any field; on a focused button it presses that button.
    btnSave->setDefault(true);

    connect(btnECUfind, &QPushButton::clicked, this, &CommSettingsDialog::findUnitIds);
    connect(chkComAuto, &QCheckBox::toggled, this, &CommSettingsDialog::automaticPortToggled);
    // Choosing one radio button also sends toggled(false) from the other, so each handler acts
    // only when its own button goes on. Otherwise the button being switched off would run its
    // enabling code as well.
    connect(optTechEdge, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseTechEdge();
    });
    connect(optInnovate, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseInnovate();
    });
}

void CommSettingsDialog::loadSettings()
{
    const comms::Fields f = comms::load();
    txtComPort->setText(f.comPort);
    txtSpeed->setText(f.speed);
    txtRomComm->setText(f.romComm);
    txtECUid->setText(f.ecuId);
    txtECUidHICAS->setText(f.ecuIdHicas);
    txtECUidAirBag->setText(f.ecuIdAirBag);
    chkComAuto->setChecked(f.comPortAuto);
    automaticPortToggled(); // also when the box was already in that state
    showBox(chkOBDIImodel, f.obdIIModel);
    showBox(chkAutoConnect, f.autoConnect);
    showBox(chkDebug, f.debug);
    txtComPort2->setText(f.wbComPort);
    fillPortList();
    // The choose function is called directly as well, because setChecked() sends no signal when
    // the button is already on. Running it twice does no harm, as it just sets enabled states.
    if (f.techEdge) {
        optTechEdge->setChecked(true);
        chooseTechEdge();
    } else {
        optInnovate->setChecked(true);
        chooseInnovate();
    }
    setCaptions();
}

void CommSettingsDialog::fillPortList()
{
    // Without a main window there is no wide-band control to ask, and the list is treated as
    // having no ports.
    WideBandControl *mts = main_ ? &main_->mts() : nullptr;
    const int n = mts ? mts->portCount() : 0;
    PortList->clear();
    if (n <= 0) {
        // The maker's control offers no port here: say so rather than show a stored name.
        PortList->lineEdit()->setPlaceholderText(QStringLiteral("no ports"));
        return;
    }
    PortList->lineEdit()->setPlaceholderText(QString());
    for (int i = 0; i < n; ++i) {
        // The name is read for whichever port is current, so each port is made current in turn.
        // The loop leaves the last port current in the control, not the stored one.
        mts->setCurrentPort(i);
        PortList->insertItem(i, mts->portName());
    }
    // Set after the items, since inserting into an empty list can change the edit text. The stored
    // name is shown even when no listed port carries it.
    PortList->setEditText(comms::storedPortName());
}

// Runs at the end of loading and replaces the fixed captions from build(). A new control with a
// caption needs a line here too, or it keeps its built-in text in every language. The Find ECU
// caption is also changed by waitForConnect().
void CommSettingsDialog::setCaptions()
{
    connectionBox->setTitle(langText(texts::CommsFrameConnection));
    ecmBox->setTitle(langText(texts::CommsFrameEcm));
    wideBandBox->setTitle(langText(texts::CommsFrameWideband));
    hicasBox->setTitle(langText(texts::CommsFrameHicas));
    airBagBox->setTitle(langText(texts::CommsFrameAirBag));
    comPortLabel->setText(langText(texts::CommsComPort));
    chkComAuto->setText(langText(texts::CommsComAuto));
    portSpeedLabel->setText(langText(texts::CommsPortSpeed));
    btnECUfind->setText(langText(texts::CommsFindEcu));
    chkDebug->setText(langText(texts::CommsSaveDebug));
    ecuIdLabel->setText(langText(texts::CommsEcuId));
    readCommandHexLabel->setText(langText(texts::CommsReadCommand2));
    readCommandLabel->setText(langText(texts::CommsReadCommand1));
    chkOBDIImodel->setText(langText(texts::CommsObdIIModel));
    chkAutoConnect->setText(langText(texts::CommsAutoConnect));
    manufacturerLabel->setText(langText(texts::CommsManufacture));
    lblComPort2->setText(langText(texts::CommsComPort2));
    hicasEcuIdLabel->setText(langText(texts::CommsEcuIdHicas));
    airBagEcuIdLabel->setText(langText(texts::CommsEcuIdAirBag));
    setWindowTitle(langText(texts::CommsTitle));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
}

// The port number can be typed only while automatic search is off. Its text stays in the box when
// disabled, and save() still reads it.
void CommSettingsDialog::automaticPortToggled() { txtComPort->setEnabled(!chkComAuto->isChecked()); }

// Enables the numbered port and disables the port list. chooseInnovate() is its mirror image, so a
// control added to one side needs its counterpart in the other.
void CommSettingsDialog::chooseTechEdge()
{
    PortList->setEnabled(false);
    lblComPort2->setEnabled(true);
    txtComPort2->setEnabled(true);
}

void CommSettingsDialog::chooseInnovate()
{
    PortList->setEnabled(true);
    lblComPort2->setEnabled(false);
    txtComPort2->setEnabled(false);
}

// Gathers all the controls, disabled ones included, then goes through check, write and apply. A
// failure in the first two steps shows a warning and returns with the dialog open and the edits
// intact; the settings are applied only after the write succeeded.
void CommSettingsDialog::save()
{
    comms::Fields f;
    f.comPort = txtComPort->text();
    f.speed = txtSpeed->text();
    f.romComm = txtRomComm->text();
    f.ecuId = txtECUid->text();
    f.ecuIdHicas = txtECUidHICAS->text();
    f.ecuIdAirBag = txtECUidAirBag->text();
    f.comPortAuto = chkComAuto->isChecked();
    f.obdIIModel = boxValue(chkOBDIImodel);
    f.autoConnect = boxValue(chkAutoConnect);
    f.debug = boxValue(chkDebug);
    f.techEdge = optTechEdge->isChecked();
    f.wbComPort = txtComPort2->text();
    // For an editable list this is the text in its edit, so a typed name counts as well as a
    // picked one.
    f.wbPortName = PortList->currentText();

    if (const auto refusal = comms::check(f)) {
        warn(refusal->text, refusal->title);
        // The focus moves after the warning, to the control that check() named.
        field_focus::returnTo(fieldOf(refusal->field));
        return;
    }
    if (!comms::save(f)) {
        // Closing would lose the edits without a word.
        warn(QStringLiteral("The settings could not be saved."));
        return;
    }
    applyAndClose(main_);
}

// Maps the field named by a refusal to its control. ComPort needs a choice because the refusal may
// concern either port box: with Auto ticked and TechEdge chosen the focus goes to the wide-band
// port, and with both boxes disabled the ECU port box is returned all the same.
QWidget *CommSettingsDialog::fieldOf(comms::Field field) const
{
    switch (field) {
    case comms::Field::Speed: return txtSpeed;
    case comms::Field::RomComm: return txtRomComm;
    case comms::Field::EcuId: return txtECUid;
    case comms::Field::EcuIdHicas: return txtECUidHICAS;
    case comms::Field::EcuIdAirBag: return txtECUidAirBag;
    case comms::Field::WideBandPort: return txtComPort2;
    case comms::Field::ComPort:
        // The field the user can change: the ECU port unless automatic search disables it.
        if (txtComPort->isEnabled())
            return txtComPort;
        return txtComPort2->isEnabled() ? txtComPort2 : static_cast<QWidget *>(txtComPort);
    }
    return nullptr;
}

// Null before the first scan and again once the scanner object is destroyed, because a QPointer
// clears itself. Callers must test the result.
UnitIdScanWindow *CommSettingsDialog::finder() const { return finder_.data(); }

void CommSettingsDialog::findUnitIds()
{
    // A second press during a scan brings the running scanner to the front instead of starting
    // another scan.
    if (finder_ && !finder_->closed() && finder_->scanning()) {
        finder_->raise();
        finder_->activateWindow();
        return;
    }
    // A press while already waiting is dropped, so only one callback is pending for Connect's end.
    if (!main_ || !view_ || waitingForConnect_)
        return;
    // Copied to a local so that the callback below can use it without touching the dialog, which
    // may be gone by then.
    MainCommands *main = main_;
    if (main->connectAndScan().shuttingDown())
        return;
    // Connect owns the link: the scan follows once it has ended, and the button says so.
    if (main->connectAndScan().connectUnderWay())
        return waitForConnect();
    // The exchange under way ends first: the dialog may be closed (and gone) by then.
    main->endUnitWork([self = QPointer<CommSettingsDialog>(this), main] {
        if (main->connectAndScan().shuttingDown())
            return; // the program is closing: no scan, no reconnect
        if (!self || !self->isVisible()) {
            // Closed before its scan began: the port closed and the unit windows went for a
            // scan that does not come, so the engine is connected again, as the scanner's
            // close does.
            main->connectEngine();
            return;
        }
        // A Connect pressed meanwhile owns the link now: the scan follows it.
        if (main->connectAndScan().connectUnderWay())
            return self->waitForConnect();
        // A scanner that is open but idle is used again; one that was closed is replaced. The
        // dialog is the parent of the new window, and the callback handed to it captures main
        // alone, so reconnecting the engine does not need the dialog.
        if (!self->finder_ || self->finder_->closed())
            self->finder_ = new UnitIdScanWindow(main->connectAndScan(), *self->view_, [main] { main->connectEngine(); }, self);
        UnitIdScanWindow *scanner = self->finder_;
        scanner->show();
        scanner->raise();
        scanner->activateWindow();
        scanner->iniECUfind(); // the scan opens the port and runs on the event loop
    });
}

// Puts Find ECU on hold until Connect has ended. The flag stops further requests in findUnitIds(),
// while the disabled button and its changed caption show the user that the press was taken.
void CommSettingsDialog::waitForConnect()
{
    waitingForConnect_ = true;
    btnECUfind->setText(langText(texts::CommsFindEcuAfterConnect));
    btnECUfind->setEnabled(false);
    // Queued: the chain step that ended Connect returns before the scan ends its exchange.
    main_->connectAndScan().afterConnectEnds(this, [this] {
        // Cleared before findUnitIds() is called, which would otherwise return at once. If another
        // Connect has started by then, findUnitIds() comes back here and waits again.
        waitingForConnect_ = false;
        btnECUfind->setText(langText(texts::CommsFindEcu));
        btnECUfind->setEnabled(true);
        // A dialog closed during the wait starts no scan. Nothing has been ended for the scan at
        // this point, so there is no connection to restore.
        if (isVisible())
            findUnitIds();
    });
}

bool CommSettingsDialog::waitingForConnect() const { return waitingForConnect_; }

void CommSettingsDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier, so that one is ignored in the test. Enter
    // with Shift, Ctrl or Alt goes on to the base class.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // The cast gives null when the focus is on something other than a push button, such as a
        // text box or a radio button, and Save is clicked instead. With the focus on Cancel or
        // Find ECU, Enter presses that button.
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        (button && button->isEnabled() ? button : btnSave)->click();
        return;
    }
    SettingsDialog::keyPressEvent(event);
}

// Closes the scanner explicitly rather than leaving it to be destroyed with its parent, so that
// its closing steps run. One that is already closed is left alone.
void CommSettingsDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The scanner closes with its own steps (it reconnects the engine unit).
    if (finder_ && !finder_->closed())
        finder_->close();
}
