/*
 * Builds the main window's tabs, buttons, menus and status bar, and later changes their texts.
 * build() is the entry point and must run before the other public calls, which use the widget
 * pointers it stores. It makes the pages first, because menu entries look up the buttons they
 * trigger, then sets the starting enabled states, and last measures and fixes the window's size.
 * The make helpers create a control with its English text and record it in captions_, the list
 * setCaptions() walks to put in the current texts. Buttons are also kept in buttons_, indexed by
 * their Button value.
 */
#include "app/ui/MainWindowLayout.h"

#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "driving/ui/WideBandFunctions.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace texts;

// Set during static initialisation, so programTitle() has to work before main() has created the
// application object.
const QString MainWindowLayout::kTitle = programTitle() + QStringLiteral(" v1.63");

namespace {

constexpr int kButtonHeight = 40;

// Counts from 1: fKey(11) is Key_F1 + 10, which is F11, since Qt numbers its function keys
// consecutively.
QKeySequence fKey(int n) { return QKeySequence(Qt::Key(Qt::Key_F1 + n - 1)); }
QKeySequence ctrlF(int n) { return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + n - 1)); }

// Puts `buttons` row by row into a grid inside `frame`, packed to the left.
void fillGrid(QGroupBox *frame, std::initializer_list<std::initializer_list<QPushButton *>> rows)
{
    // Has no parent yet; addLayout() below hands it to the box, which belongs to the frame.
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    int r = 0;
    for (const auto &row : rows) {
        // Columns restart at 0 for each row, so rows may differ in length and a short one just
        // leaves cells empty at its right.
        int c = 0;
        for (QPushButton *button : row)
            grid->addWidget(button, r, c++);
        ++r;
    }
    auto *box = new QHBoxLayout(frame);
    box->setContentsMargins(8, 6, 8, 8);
    box->addLayout(grid);
    // The stretch takes up the spare width, so the buttons keep their own width when the frame is
    // wider than the grid.
    box->addStretch(1);
}

// Value labels are not recorded in captions_, so setCaptions() never overwrites a value being
// shown.
QLabel *makeValueLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new PlainLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Connect button, caption and value along the bottom edge of a page.
QHBoxLayout *bottomRow(std::initializer_list<QWidget *> widgets)
{
    // Parentless until the calling page adds it to its own layout, so each result must be added to
    // one.
    auto *row = new QHBoxLayout;
    bool first = true;
    for (QWidget *widget : widgets) {
        row->addWidget(widget);
        // Only the first widget is followed by the extra gap: with Connect, caption and value, the
        // 12 pixels fall after Connect, while caption and value stay close together.
        if (first)
            row->addSpacing(12);
        first = false;
    }
    row->addStretch(1);
    return row;
}

} // namespace

// Creates a button and files it in up to three places: by its Button value, in the caption list,
// and among the function buttons when it sits in a frame.
QPushButton *MainWindowLayout::makeButton(QWidget *parent, Button which, const char *name, const Text &caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption.english), parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(kButtonHeight);
    // The enum value is the index, so it must lie within buttons_. build() later calls
    // setEnabled() on every slot, so each slot needs a makeButton() call on one of the pages
    // before that.
    buttons_[std::size_t(which)] = button;
    captions_.push_back({caption, button});
    // The parent decides the kind: a button inside a group box is a function button and takes part
    // in the width matching in build(). The Connect buttons are made directly on the page and stay
    // out of it.
    if (qobject_cast<QGroupBox *>(parent))
        functionButtons_.push_back(button);
    return button;
}

// The frame is recorded like any other caption; setCaptions() recognises it as a QGroupBox and
// sets its title instead of a text.
QGroupBox *MainWindowLayout::makeFrame(QWidget *parent, const char *name, const Text &caption)
{
    auto *frame = new QGroupBox(QString::fromUtf8(caption.english), parent);
    frame->setObjectName(QLatin1String(name));
    captions_.push_back({caption, frame});
    return frame;
}

// For fixed wording that changes with the language; text that shows a value comes from
// makeValueLabel() instead.
QLabel *MainWindowLayout::makeLabel(QWidget *parent, const char *name, const Text &caption)
{
    auto *label = new PlainLabel(QString::fromUtf8(caption.english), parent);
    label->setObjectName(QLatin1String(name));
    captions_.push_back({caption, label});
    return label;
}

// Creates a menu entry that does nothing when chosen until something is connected to its triggered
// signal. An empty key sequence leaves it without a shortcut.
QAction *MainWindowLayout::makeEntry(QMenu *menu, const char *name, const Text &caption,
                                     const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(QString::fromUtf8(caption.english));
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    captions_.push_back({caption, action});
    return action;
}

// Makes an entry that presses a page button, so menu, shortcut and button all run through the
// button's clicked signal. The target button must already exist, because its pointer is looked up
// here once and captured.
QAction *MainWindowLayout::makeForwardingEntry(QMenu *menu, const char *name, const Text &caption,
                                               const QKeySequence &shortcut, Button target)
{
    QAction *action = makeEntry(menu, name, caption, shortcut);
    // The local variable hides the member function of the same name, hence this->. The button is
    // also the connection's context object, so Qt drops the connection if the button is destroyed.
    QPushButton *button = this->button(target);
    // The entry has no state of its own: it is usable exactly when its button is.
    QObject::connect(action, &QAction::triggered, button, [button] {
        // The entry itself may look usable while its button is disabled, as with the engine menu;
        // choosing it then has no effect.
        if (button->isEnabled())
            button->click();
    });
    return action;
}

namespace {

// Keeps a menu entry greyed exactly while its button is disabled.
class EnabledFollower : public QObject {
public:
    // The action is the follower's parent and deletes it, so the creator need not keep a pointer.
    EnabledFollower(QPushButton *button, QAction *action) : QObject(action), button_(button), action_(action)
    {
        // Watching the button's events catches every change of its state, whoever makes it,
        // without callers having to know about the menu entry.
        button->installEventFilter(this);
        // The filter reports changes only, so the state at this moment has to be copied once by
        // hand.
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
        // value here.
        if (watched == button_ && event->type() == QEvent::EnabledChange)
            action_->setEnabled(button_->isEnabled());
        // Returning false passes the event on; true would keep the button from handling its own
        // state change and redrawing itself.
        return false;
    }

private:
    // Neither pointer is owned: the action is this object's parent, and the button is read only
    // while one of its own events is being delivered.
    QPushButton *button_;
    QAction *action_;
};

} // namespace

// Used for the air bag and HICAS menus, whose entries have no shortcut and are greyed together
// with their buttons. The engine menu uses makeForwardingEntry() alone.
QAction *MainWindowLayout::makeFollowingEntry(QMenu *menu, const char *name, const Text &caption, Button target)
{
    QAction *action = makeForwardingEntry(menu, name, caption, {}, target);
    new EnabledFollower(button(target), action);
    return action;
}

// The page is created without a parent; adding it to the tab widget in build() gives it its owner.
// The air bag, HICAS and wide-band pages work the same way.
QWidget *MainWindowLayout::buildEcmPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fraQVX"));

    auto *basic = makeFrame(page, "Frame1", CaptionEngineBasicFunctions);
    auto *advanced = makeFrame(page, "Frame2", CaptionEngineAdvanceFunctions);
    // Each inner list is one row of the grid. Braced lists are evaluated from left to right, so
    // the buttons are created in reading order, which is also the order Qt's Tab key follows by
    // default.
    fillGrid(basic, {{makeButton(basic, Button::DataDisplay, "btnDataDisplay", CaptionBtnDataDisplay),
                      makeButton(basic, Button::DataLogging, "btnDataLogging", CaptionBtnDataLogging),
                      makeButton(basic, Button::SelfDiag, "btnSelfDiag", CaptionBtnSelfDiag),
                      makeButton(basic, Button::SpeedTrial, "btnSpeedTrial", CaptionBtnSpeedTrial)},
                     {makeButton(basic, Button::DashBoard, "btnDashBoard", CaptionBtnDashBoard),
                      makeButton(basic, Button::DataReplay, "btnDataReplay", CaptionBtnDataReplay),
                      makeButton(basic, Button::LogAnalyser, "btnLogAnalyzer", CaptionBtnLogAnalyzer),
                      makeButton(basic, Button::Trip, "btnTrip", CaptionBtnTrip)}});
    fillGrid(advanced, {{makeButton(advanced, Button::ActiveTest, "btnActiveTest", CaptionBtnActiveTest),
                         makeButton(advanced, Button::RomData, "btnRomData", CaptionBtnRomData)},
                        {makeButton(advanced, Button::AddressWatch, "btnAdrWatch", CaptionBtnAdrWatch),
                         makeButton(advanced, Button::MapTrace, "btnMapTrace", CaptionBtnMapTrace)}});

    auto *top = new QHBoxLayout;
    // The stretch factor gives extra width to the basic frame; the advanced one has factor 0 and
    // stays near its natural width.
    top->addWidget(basic, 1);
    top->addWidget(advanced);

    auto *connect = makeButton(page, Button::ConnectEngine, "btnConnect", CaptionBtnConnect);
    auto *partNumber = makeLabel(page, "Label1", CaptionEnginePartNumber);
    // Shows the placeholder until a part number is set. The pointer is kept because the text
    // changes while the program runs, unlike the caption beside it.
    lblEcuNo_ = makeValueLabel(page, "lblEcuNo", kNoPartNumber);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    // Takes the spare height, which pushes the Connect row to the bottom edge, so it sits at the
    // same place on every tab.
    layout->addStretch(1);
    layout->addLayout(bottomRow({connect, partNumber, lblEcuNo_}));
    return page;
}

QWidget *MainWindowLayout::buildAirBagPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fraAirBag"));

    auto *frame = makeFrame(page, "fraAirbagFunc", CaptionFraAirbagFunc);
    fillGrid(frame, {{makeButton(frame, Button::SelfDiagAirBag, "btnSelfDiagAirBag", CaptionBtnSelfDiagAirBag),
                      makeButton(frame, Button::PastSelfDiagAirBag, "btnPastSelfDiagAirBag",
                                 CaptionBtnPastSelfDiagAirBag),
                      makeButton(frame, Button::DiscNoAirBag, "btnDiscNoAirBag", CaptionBtnDiscNoAirBag)}});

    auto *connect = makeButton(page, Button::ConnectAirBag, "btnConnectAirbag", CaptionBtnConnectAirbag);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    // This page has no part number label, so the button stands alone in its row.
    layout->addLayout(bottomRow({connect}));
    return page;
}

QWidget *MainWindowLayout::buildHicasPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fraHICAS"));

    auto *basic = makeFrame(page, "Frame5", CaptionHicasBasicFunctions);
    auto *advanced = makeFrame(page, "Frame6", CaptionHicasAdvanceFunction);
    fillGrid(basic,
             {{makeButton(basic, Button::DataDisplayHICAS, "btnDataDisplayHICAS", CaptionBtnDataDisplayHICAS),
               makeButton(basic, Button::DataLoggingHICAS, "btnDataLoggingHICAS", CaptionBtnDataLoggingHICAS),
               makeButton(basic, Button::SelfDiagHICAS, "btnSelfDiagHICAS", CaptionBtnSelfDiagHICAS),
               makeButton(basic, Button::LogAnalyserHICAS, "btnLogAnalyserHICAS", CaptionBtnLogAnalyserHICAS)}});
    fillGrid(advanced,
             {{makeButton(advanced, Button::ActiveTestHICAS, "btnActiveTestHICAS", CaptionBtnActiveTestHICAS)}});

    auto *top = new QHBoxLayout;
    top->addWidget(basic, 1);
    top->addWidget(advanced);

    auto *connect = makeButton(page, Button::ConnectHICAS, "btnConnectHICAS", CaptionBtnConnectHICAS);
    auto *partNumber = makeLabel(page, "Label2", CaptionHicasPartNumber);
    // Separate from the engine's label, so the two units' part numbers can be shown independently.
    lblECUnoHICAS_ = makeValueLabel(page, "lblECUnoHICAS", kNoPartNumber);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(bottomRow({connect, partNumber, lblECUnoHICAS_}));
    return page;
}

QWidget *MainWindowLayout::buildWbo2Page()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fraWBO2"));

    auto *functions = makeFrame(page, "Frame4", CaptionWideBandFunction);
    fillGrid(functions, {{makeButton(functions, Button::WideBandDisplay, "btnAFR", CaptionBtnAFR)}});

    auto *ratioBox = makeFrame(page, "Frame3", CaptionWideBandDisplay);
    auto *ratioCaption = makeLabel(ratioBox, "Label3", CaptionAfRatio);
    ratioCaption->setAlignment(Qt::AlignCenter);
    lblAFR_ = new PlainLabel(QStringLiteral("--.--"), ratioBox);
    lblAFR_->setObjectName(QStringLiteral("lblAFR"));
    lblAFR_->setAlignment(Qt::AlignCenter);
    lblAFR_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblAFR_->setLineWidth(2);
    // A label normally lets its parent's background show through; filling it with the Base role
    // gives the reading the background colour of an entry field.
    lblAFR_->setAutoFillBackground(true);
    lblAFR_->setBackgroundRole(QPalette::Base);
    QFont big = lblAFR_->font();
    big.setPointSize(26);
    big.setBold(true);
    lblAFR_->setFont(big);
    // A fixed lower limit keeps the box from changing width as short and long readings follow each
    // other.
    lblAFR_->setMinimumWidth(170);
    afrNotice_ = new PlainLabel(ratioBox);
    afrNotice_->setObjectName(QStringLiteral("lblAFRNotice"));
    afrNotice_->setWordWrap(true);
    // Hidden before build() measures the window; a hidden widget takes no space in its layout, so
    // the page is sized without the notice.
    afrNotice_->hide();
    auto *display = new QVBoxLayout(ratioBox);
    display->addWidget(ratioCaption);
    // The alignment keeps the box at its own width in the middle; without it the layout would
    // stretch it across the frame.
    display->addWidget(lblAFR_, 0, Qt::AlignHCenter);
    display->addWidget(afrNotice_);

    auto *top = new QHBoxLayout;
    top->addWidget(functions, 1);
    top->addWidget(ratioBox, 1);

    auto *connect = makeButton(page, Button::ConnectWideBand, "btnConnect2", CaptionBtnConnect2);
    auto *info = makeLabel(page, "lblInfo", CaptionLblInfo);
    lblROMver_ = makeValueLabel(page, "lblROMver", kNoPartNumber);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(bottomRow({connect, info, lblROMver_}));
    return page;
}

// Needs the pages to be built, since the forwarding and following entries fetch their buttons
// while they are created.
void MainWindowLayout::buildMenus(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    Menus &m = menus_;
    // Menu titles go into captions_ like the other controls, so they change with the language too.
    auto addMenu = [&](const char *name, const Text &caption) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(caption.english));
        menu->setObjectName(QLatin1String(name));
        captions_.push_back({caption, menu});
        return menu;
    };

    m.mnuSettings = addMenu("mnuSettings", CaptionMnuSettings);
    // The settings entries have no page button behind them; they are only created here, and menus_
    // keeps the pointers through which they can be connected.
    m.mnuSetCom = makeEntry(m.mnuSettings, "mnuSetCom", CaptionMnuSetCom, ctrlF(1));
    m.mnuSetDisplay = makeEntry(m.mnuSettings, "mnuSetDisplay", CaptionMnuSetDisplay, ctrlF(2));
    m.mnuPreferences = makeEntry(m.mnuSettings, "mnuPreferences", CaptionMnuPreferences, ctrlF(3));
    m.mnuSetup = makeEntry(m.mnuSettings, "mnuSetup", CaptionMnuSetup, ctrlF(4));
    m.mnuDashboardSetup = makeEntry(m.mnuSettings, "mnuDashboardSetup", CaptionMnuDashboardSetup, ctrlF(5));
    m.mnuParameterSettings =
        makeEntry(m.mnuSettings, "mnuParameterSettings", CaptionMnuParameterSettings, ctrlF(6));
    // Usable once the engine has been identified.
    m.mnuSetup->setEnabled(false);
    // menuAction() hands out exactly this entry and the one above, so that they can be switched on
    // later.
    m.mnuDashboardSetup->setEnabled(false);

    QMenu *ecm = m.mnuFunction = addMenu("mnuFunction", CaptionMnuFunction);
    m.mnuDataDisplay = makeForwardingEntry(ecm, "mnuDataDisplay", CaptionMnuDataDisplay, fKey(1), Button::DataDisplay);
    m.mnuDataLogging = makeForwardingEntry(ecm, "mnuDataLogging", CaptionMnuDataLogging, fKey(2), Button::DataLogging);
    m.mnuSelfDiagnostics =
        makeForwardingEntry(ecm, "mnuSelfDiagnostics", CaptionMnuSelfDiagnostics, fKey(3), Button::SelfDiag);
    m.mnuSpeedTrial = makeForwardingEntry(ecm, "mnuSpeedTrial", CaptionMnuSpeedTrial, fKey(4), Button::SpeedTrial);
    m.mnuDashboard = makeForwardingEntry(ecm, "mnuDashboard", CaptionMnuDashboard, fKey(5), Button::DashBoard);
    m.mnuReplayData = makeForwardingEntry(ecm, "mnuReplayData", CaptionMnuReplayData, fKey(6), Button::DataReplay);
    m.mnuLogAnalyzer = makeForwardingEntry(ecm, "mnuLogAnalyzer", CaptionMnuLogAnalyzer, fKey(7), Button::LogAnalyser);
    // Has no shortcut, and the numbering runs on past it: the log analyzer has F7 and the next
    // entry F8.
    m.mnuTripComputer = makeForwardingEntry(ecm, "mnuTripComputer", CaptionMnuTripComputer, {}, Button::Trip);
    m.mnuActiveTest = makeForwardingEntry(ecm, "mnuActiveTest", CaptionMnuActiveTest, fKey(8), Button::ActiveTest);
    m.mnuRomData = makeForwardingEntry(ecm, "mnuRomData", CaptionMnuRomData, fKey(9), Button::RomData);
    // F10 is left alone.
    m.mnuAddressWatch = makeForwardingEntry(ecm, "mnuAddressWatch", CaptionMnuAddressWatch, fKey(11), Button::AddressWatch);
    m.mnuMapTrace = makeForwardingEntry(ecm, "mnuMapTrace", CaptionMnuMapTrace, fKey(12), Button::MapTrace);
    // Until setCaptions runs, two entries keep their first-drawn spellings.
    m.mnuDataLogging->setText(QStringLiteral("DataLogging"));
    m.mnuLogAnalyzer->setText(QStringLiteral("Log Analyzer"));

    // At this point the buttons are still enabled, and so are the entries made from here on. They
    // turn grey when build() disables the buttons, through the change event each follower watches
    // for.
    QMenu *airBag = m.mnuAirBagfunction = addMenu("mnuAirBagfunction", CaptionMnuAirBagfunction);
    m.mnuSelfDiagnosticsAirBag =
        makeFollowingEntry(airBag, "mnuSelfDiagnosticsAirBag", CaptionMnuSelfDiagnosticsAirBag, Button::SelfDiagAirBag);
    m.mnuPastSelfDiagnosticsAirBag = makeFollowingEntry(airBag, "mnuPastSelfDiagnosticsAirBag",
                                                        CaptionMnuPastSelfDiagnosticsAirBag, Button::PastSelfDiagAirBag);
    m.mnuECUNoAirBag = makeFollowingEntry(airBag, "mnuECUNoAirBag", CaptionMnuECUNoAirBag, Button::DiscNoAirBag);

    QMenu *hicas = m.mnuHICASfunction = addMenu("mnuHICASfunction", CaptionMnuHICASfunction);
    m.mnuDataDisplayHICAS =
        makeFollowingEntry(hicas, "mnuDataDisplayHICAS", CaptionMnuDataDisplayHICAS, Button::DataDisplayHICAS);
    m.mnuDataLoggingHICAS =
        makeFollowingEntry(hicas, "mnuDataLoggingHICAS", CaptionMnuDataLoggingHICAS, Button::DataLoggingHICAS);
    m.mnuSelfDiagnosticsHICAS =
        makeFollowingEntry(hicas, "mnuSelfDiagnosticsHICAS", CaptionMnuSelfDiagnosticsHICAS, Button::SelfDiagHICAS);
    m.mnuLogAnalyserHICAS =
        makeFollowingEntry(hicas, "mnuLogAnalyserHICAS", CaptionMnuLogAnalyserHICAS, Button::LogAnalyserHICAS);
    m.mnuActiveTestHICAS =
        makeFollowingEntry(hicas, "mnuActiveTestHICAS", CaptionMnuActiveTestHICAS, Button::ActiveTestHICAS);

    m.mnuHelp = addMenu("mnuHelp", CaptionMnuHelp);
    m.mnuAbout = makeEntry(m.mnuHelp, "mnuAbout", CaptionMnuAbout, {});
}

void MainWindowLayout::buildStatusBar(QMainWindow *window)
{
    QStatusBar *bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // Without the grip nothing keeps the last activity bar off the window's right edge.
    bar->setContentsMargins(0, 0, 4, 0);
    static const char *const tips[4] = {"Speed Correction", "Com Port - Speed", "Speed Unit", "Temperature Unit"};
    // Object names count from 1 and the array from 0: with i = 0 the panel is named Panel1, has
    // the "Speed Correction" tip and is stored in panels_[0].
    for (int i = 0; i < 4; ++i) {
        auto *panel = new PlainLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setToolTip(QLatin1String(tips[i]));
        panel->setMinimumWidth(90);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        // Equal stretch factors share out the width left over by the two progress bars, whose size
        // is fixed.
        bar->addWidget(panel, 1);
        panels_[std::size_t(i)] = panel;
    }
    auto makeBar = [bar](const char *name) {
        auto *progress = new QProgressBar(bar);
        progress->setObjectName(QLatin1String(name));
        // Values are percentages, so whoever moves the bar has to scale its progress to 0 to 100
        // first.
        progress->setRange(0, 100);
        progress->setValue(0);
        progress->setTextVisible(false);
        progress->setFixedSize(90, 14);
        // It steps with every received block: painted whole by itself (on the colour the
        // status bar shows anyway), a step repaints nothing beneath it.
        progress->setAutoFillBackground(true);
        bar->addWidget(progress);
        return progress;
    };
    progressBar1_ = makeBar("ProgressBar1");
    progressBar2_ = makeBar("ProgressBar2");
}

// The order of the steps matters: pages before menus, both before the enabled states, and every
// control in place before widths and window size are worked out.
void MainWindowLayout::build(QMainWindow *window)
{
    // The make helpers only append to these two lists, so they must start empty, or they would
    // still hold the controls of an earlier build.
    captions_.clear();
    functionButtons_.clear();
    window->setWindowTitle(kTitle);
    // A single border, no minimize and maximize buttons.
    window->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    tabStrip_ = new QTabWidget(window);
    tabStrip_->setObjectName(QStringLiteral("TabStrip1"));
    // The index in pages_ is also the tab index and must match the rows of the table below. Slot 0
    // has to stay the engine page, because the button widths are measured on it.
    pages_ = {buildEcmPage(), buildAirBagPage(), buildHicasPage(), buildWbo2Page()};
    // Each row holds the tab's text and its tool tip. They are not recorded in captions_, so they
    // read the same in every language.
    static const char *const tabs[4][2] = {{"ECM", "ECM diagnostics"},
                                           {"Air Bag", "Air Bag diagnostics"},
                                           {"HICAS", "HICAS diagnostics"},
                                           {"WBO2", "Wide Band Oxygen Sensor"}};
    for (int i = 0; i < 4; ++i) {
        tabStrip_->addTab(pages_[std::size_t(i)], QLatin1String(tabs[i][0]));
        tabStrip_->setTabToolTip(i, QLatin1String(tabs[i][1]));
    }
    tabStrip_->setCurrentIndex(0);

    auto *central = new QWidget(window);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(6, 6, 6, 2);
    // Adding the tab widget to this layout moves it from the window, its first parent, to the
    // central widget.
    centralLayout->addWidget(tabStrip_);
    window->setCentralWidget(central);

    buildMenus(window);
    buildStatusBar(window);

    // Only the log buttons and the Connect buttons work before a unit answers.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(false);
    // The two log buttons work here without a connection, so their engine menu entries and the F6
    // and F7 keys work from the start as well.
    for (Button b : {Button::DataReplay, Button::LogAnalyser, Button::ConnectEngine, Button::ConnectAirBag,
                     Button::ConnectHICAS, Button::ConnectWideBand})
        button(b)->setEnabled(true);

    // Function buttons share the width of the engine page's widest, so the pages
    // line up; a longer caption elsewhere widens only its own button.
    int width = 0;
    // Finds the widest engine button, plus 6 pixels of room. With hints of 90 and 110 the shared
    // width becomes 116.
    for (QPushButton *b : functionButtons_)
        if (pages_[0]->isAncestorOf(b))
            width = std::max(width, b->sizeHint().width() + 6);
    // With a shared width of 116, a button whose hint is 90 gets 116, while one on another page
    // with a hint of 130 gets 136.
    for (QPushButton *b : functionButtons_)
        b->setMinimumWidth(std::max(width, b->sizeHint().width() + 6));
    // Not shown yet, the frames and pages keep their first size hints until told.
    for (QWidget *w : window->findChildren<QWidget *>())
        w->updateGeometry();
    // Layouts cache their size hints; dropping them makes the measurement below use the new button
    // widths.
    for (QLayout *l : window->findChildren<QLayout *>())
        l->invalidate();

    // Orders the records by text id; the controls themselves do not move. Being stable, the sort
    // keeps controls that share an id in the order they were created.
    std::stable_sort(captions_.begin(), captions_.end(),
                     [](const Caption &a, const Caption &b) { return a.text.id < b.text.id; });

    // Sized for the built-in captions; the window never changes size afterwards.
    const QSize size = window->sizeHint().expandedTo(QSize(620, 300));
    // The hint is raised to at least 620 by 300, each dimension on its own: a hint of 580 by 340
    // gives 620 by 340.
    window->setFixedSize(size);
    // Falls back to the primary screen; if there is none at all, the window is not moved.
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Half the size is taken off the centre to get the top left corner: a centre of (960, 520)
        // and a size of 620 by 340 give (650, 350).
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

// May run again after each change of language, since captions_ keeps the text records and not the
// strings. Button minimum widths and the window size stay as build() set them.
void MainWindowLayout::setCaptions()
{
    for (const Caption &caption : captions_) {
        const QString text = langText(caption.text);
        // Each kind of control has its own setter, so the type is tested first. The classes tested
        // do not derive from one another, so at most one branch fits; a control of another kind
        // would be skipped without notice.
        if (auto *button = qobject_cast<QPushButton *>(caption.control))
            button->setText(text);
        else if (auto *label = qobject_cast<QLabel *>(caption.control))
            label->setText(text);
        else if (auto *frame = qobject_cast<QGroupBox *>(caption.control))
            frame->setTitle(text);
        else if (auto *menu = qobject_cast<QMenu *>(caption.control))
            menu->setTitle(text);
        else if (auto *action = qobject_cast<QAction *>(caption.control))
            action->setText(text);
    }
}

void MainWindowLayout::setPanelTexts(const std::array<QString, 4> &texts)
{
    // Texts go by position and must follow the order of the tool tips: texts[1] lands in the "Com
    // Port - Speed" panel.
    for (std::size_t i = 0; i < panels_.size(); ++i)
        panels_[i]->setText(texts[i]);
}

QAction *MainWindowLayout::menuAction(MenuEntry entry) const
{
    switch (entry) {
    case MenuEntry::Setup:
        return menus_.mnuSetup;
    case MenuEntry::DashboardSetup:
        return menus_.mnuDashboardSetup;
    }
    // Reached only for a value that matches no case above. With no default label, compilers can
    // warn when a new MenuEntry is left out of the switch.
    return nullptr;
}

WideBandTab MainWindowLayout::wideBandTab() const
{
    // Bundles pointers to widgets that the window goes on owning, so the result must not be used
    // after the window is gone. The values are matched by position to the members of WideBandTab,
    // so the order counts. The progress bar is the second one in the status bar, not a widget on
    // the page.
    return {button(Button::ConnectWideBand), button(Button::WideBandDisplay), lblAFR_, lblROMver_, progressBar2_, afrNotice_};
}
