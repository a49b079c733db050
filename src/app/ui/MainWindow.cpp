#include "app/ui/MainWindow.h"

#include "app/EngineFunctions.h"
#include "app/LinkNotices.h"
#include "app/StartupSettings.h"
#include "app/ui/AboutBox.h"
#include "common/ProgramTitle.h"
#include "common/ui/EscapeKey.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/PacedProgress.h"
#include "common/ui/WindowActivation.h"
#include "common/UnreadableSettings.h"
#include "lang/LangTable.h"
#include "lang/Texts.h"
#include "link/LinkLoss.h"
#include "link/NoAnswer.h"
#include "link/NoData.h"
#include "common/ui/StallNotice.h"
#include "common/ui/UnitWorkEnd.h"
#include "link/UnitIdentification.h"
#include "params/Catalogue.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <utility>

namespace {
MainWindow *g_instance = nullptr;

// The windows whose work rides on the link to a unit, unit by unit.
const QStringList &engineWindows()
{
    static const QStringList names{
        QStringLiteral("ClassicDataDisplay"),          QStringLiteral("ModernDataDisplay"),
        QStringLiteral("ClassicDashboard"),   QStringLiteral("ModernDashboard"),
        QStringLiteral("EngineLoggingWindow"),     QStringLiteral("EngineCodesWindow"),
        QStringLiteral("ActiveTestWindow"),  QStringLiteral("RomReadWindow"),
        QStringLiteral("AddressWatchWindow"),    QStringLiteral("MapTraceWindow"),
        QStringLiteral("SpeedTrialWindow"),   QStringLiteral("TripComputerWindow"),
    };
    return names;
}

const QStringList &hicasWindows()
{
    static const QStringList names{
        HicasAirBagChains::kHicasCodesWindow, HicasAirBagChains::kHicasClassicDisplayWindow,
        HicasAirBagChains::kHicasModernDisplayWindow, HicasAirBagChains::kHicasLoggingWindow,
        HicasAirBagChains::kHicasActiveTestWindow,
    };
    return names;
}

const QStringList &airBagWindows()
{
    static const QStringList names{
        HicasAirBagChains::kAirBagCodesWindow, HicasAirBagChains::kAirBagPastCodesWindow, HicasAirBagChains::kDiscNumberWindow,
    };
    return names;
}

const QStringList &unitFunctionWindows()
{
    static const QStringList names = engineWindows() + hicasWindows() + airBagWindows();
    return names;
}

// The live windows: their notice strip says when no data comes (see showStreamStalled).
const QStringList &liveWindows()
{
    static const QStringList names{
        QStringLiteral("ClassicDataDisplay"), QStringLiteral("ModernDataDisplay"), QStringLiteral("ClassicDashboard"),
        QStringLiteral("ModernDashboard"),    QStringLiteral("HicasClassicDisplay"), QStringLiteral("HicasModernDisplay"),
        QStringLiteral("EngineLoggingWindow"), QStringLiteral("HicasLoggingWindow"),
    };
    return names;
}

// The windows whose notice strip says that the unit does not answer: the function windows that
// show no such notice of their own (the live ones say that no data comes; the trip and the
// speed trial say it their own way).
bool showsNoAnswerStrip(const QString &name, QWidget *w)
{
    return !liveWindows().contains(name) && name != QStringLiteral("SpeedTrialWindow") &&
           name != QStringLiteral("TripComputerWindow") && !dynamic_cast<NoAnswerView *>(w);
}

} // namespace

MainWindow::MainWindow(std::shared_ptr<WideBandControl> mts, QWidget *parent) : QMainWindow(parent), mts_(std::move(mts))
{
    g_instance = this;
    escape_key::install(); // this window and every window it opens see Esc first
    window_activation::install(); // and each takes the keyboard as it opens
    layout_.build(this);
    connectControls();
    wideBand_ = new WideBandFunctions(layout_.wideBandTab(), *mts_, wideBandReadings_, preferences_, this);
}

MainWindow::~MainWindow()
{
    // Without a close: the unit's stop is started (its first byte goes out now), and the
    // port closes with the link; nothing is waited for.
    shutDown({});
    closeOtherPorts();
    if (g_instance == this)
        g_instance = nullptr;
}

MainWindow *MainWindow::instance() { return g_instance; }

void MainWindow::connectControls()
{
    using engine::Function;
    auto onClick = [this](Button b, auto handler) {
        connect(layout_.button(b), &QPushButton::clicked, this, handler);
    };
    auto startFunction = [this](Function f) { return [this, f] { engine::start(f, exchange_, *this); }; };
    onClick(Button::DataDisplay, startFunction(Function::DataDisplay));
    onClick(Button::DataLogging, startFunction(Function::DataLogging));
    onClick(Button::DashBoard, startFunction(Function::DashBoard));
    onClick(Button::Trip, startFunction(Function::Trip));
    onClick(Button::SpeedTrial, startFunction(Function::SpeedTrial));
    onClick(Button::SelfDiag, startFunction(Function::SelfDiag));
    onClick(Button::RomData, startFunction(Function::RomData));
    onClick(Button::AddressWatch, startFunction(Function::AddressWatch));
    onClick(Button::MapTrace, startFunction(Function::MapTrace));
    onClick(Button::ActiveTest, [this] {
        // The engine buttons come back when the active-test window closes; without it, leave them.
        if (!feature::available(QStringLiteral("ActiveTestWindow")))
            return;
        ident::disableEngineFunctions(*this);
        feature::show(QStringLiteral("ActiveTestWindow"), this);
    });
    onClick(Button::DataReplay, [this] {
        feature::show(preferences_.modernGauges() ? QStringLiteral("ModernReplayWindow") : QStringLiteral("ClassicReplayWindow"), this);
    });
    onClick(Button::LogAnalyser, [this] { feature::show(QStringLiteral("LogAnalyserWindow"), this); });
    onClick(Button::ConnectEngine, [this] { connectEngine(); });
    onClick(Button::ConnectHICAS, [this] { connectHicas(); });
    onClick(Button::ConnectAirBag, [this] { connectAirBag(); });
    onClick(Button::DataDisplayHICAS, [this] { units_.showHicasDisplay(); });
    onClick(Button::DataLoggingHICAS, [this] { units_.showHicasLogging(); });
    onClick(Button::SelfDiagHICAS, [this] { units_.showHicasCodes(); });
    onClick(Button::ActiveTestHICAS, [this] { units_.showHicasActiveTest(); });
    onClick(Button::LogAnalyserHICAS, [this] { units_.showHicasLogAnalyser(); });
    onClick(Button::SelfDiagAirBag, [this] { units_.showAirBagCodes(); });
    onClick(Button::PastSelfDiagAirBag, [this] { units_.showAirBagPastCodes(); });
    onClick(Button::DiscNoAirBag, [this] { units_.showAirBagDiscNumber(); });

    const MainWindowLayout::Menus &m = layout_.menus();
    auto onMenu = [this](QAction *action, const QString &window) {
        connect(action, &QAction::triggered, this, [this, window] { feature::show(window, this); });
    };
    onMenu(m.mnuSetCom, QStringLiteral("CommSettingsDialog"));
    onMenu(m.mnuSetDisplay, QStringLiteral("GaugeColoursDialog"));
    onMenu(m.mnuPreferences, QStringLiteral("PreferencesDialog"));
    onMenu(m.mnuSetup, QStringLiteral("DisplaySettingsDialog"));
    onMenu(m.mnuDashboardSetup, QStringLiteral("DashboardSettingsDialog"));
    onMenu(m.mnuParameterSettings, QStringLiteral("ParameterSettingsDialog"));
    connect(m.mnuAbout, &QAction::triggered, this, [this] {
        AboutBox about(this);
        about.exec();
    });

    // A connect has ended the exchange and closed the port: every unit window goes, its work
    // ended (the same unit's too: a window left open would show a chain Connect has ended).
    connect_.setBeforeWakeUp([this](UnitConnect::Unit) { closeUnitWindows(); });
    auto *activity = new PacedProgress(layout_.progressBar1(), this);
    // The link's own signals, wired by its owner.
    showLinkNotices(link_);
    connect(&link_, &EcuLink::progressChanged, activity, &PacedProgress::setValue);
    connect(&link_, &EcuLink::linkLost, this, &MainWindow::linkLost);
    connect(&link_, &EcuLink::ignitionCycleNeeded, this, &MainWindow::unitMayAwaitValue);
    connect(&link_, &EcuLink::ignitionCycleDone, this, &MainWindow::ignitionCycled);
    connect(&link_, &EcuLink::takingOver, this, [this] { endWindowsWork(langText(texts::WindowLinkTakenOver)); });
    connect(&link_, &EcuLink::answerOverdue, this, &MainWindow::showNoAnswer);
    noAnswerAfterEnd_.setSingleShot(true);
    noAnswerAfterEnd_.setInterval(100);
    connect(&noAnswerAfterEnd_, &QTimer::timeout, this, [this] {
        if (status_.ending())
            noAnswerAfterEnd_.start();
        else if (status_.overdue() && !status_.unitMayAwaitValue())
            showNoAnswer(true);
    });
    connect(&status_.streamWatch(), &StreamWatch::stalled, this, &MainWindow::showStreamStalled);
}

void MainWindow::loadSettings(const QString &programFolder)
{
    // A store the file cannot take keeps what is saved for this run, as the message promises;
    // it says which settings the program runs on: those a read-only file holds, or the defaults.
    const bool storedBefore = QFileInfo(settings::location()).isFile();
    if (!startup::writeDefaults(programFolder)) {
        settings::holdInMemory();
        unreadable::noteNotice(langText(texts::StoreNotWritable) + QLatin1Char('\n') +
                               QDir::toNativeSeparators(settings::location()) + QStringLiteral(" (") +
                               settings::unwritableCause() + QStringLiteral(")\n") +
                               langText(storedBefore ? texts::StoreReadOnly : texts::StoreInMemory));
    }
    // Every stored value that breaks its rule is named in the one message start-up shows, with
    // the store's and the language file's troubles.
    unreadable::noteBrokenValues();
    runState_.clear();
    exchange_.chain().setListIndex(0);
    loaded_ = true;
    setStatusBar();
}

void MainWindow::setStatusBar()
{
    if (!lang::loadLang()) {
        // Which file and why, so the user can put it right; only the texts fall back. Said in the
        // one message that also names the values the reads below cannot take.
        const QString file = settings::read(QStringLiteral("Lang"), QStringLiteral("File"));
        unreadable::noteNotice(langText(texts::LangNotLoaded) + QStringLiteral("\n\n") +
                               QDir::toNativeSeparators(file) + QStringLiteral(": ") + lang::loadFailure() +
                               QStringLiteral(".\nChoose a language file that loads in Settings > Preferences, "
                                              "Language File, Browse."));
    }
    startup::StatusPanels panels;
    for (int i = 0; i < 4; ++i)
        panels[std::size_t(i)] = layout_.panel(i + 1)->text();
    startup::readPreferences(panels, preferences_);
    linkSettings_.load();
    layout_.setPanelTexts(panels);
    buildEngineCatalogue(preferences_, gaugeSelections_);
    unreadable::tellSoon();
    for (Button b : {Button::DataReplay, Button::LogAnalyser, Button::LogAnalyserHICAS})
        setButtonEnabled(b, true);
    layout_.setCaptions();
    if (!startup::autoConnectWanted())
        return;
    // The window appears first: a port scan without a unit takes about a minute.
    if (isVisible())
        connectEngine();
    else
        connectWhenShown_ = true;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (connectWhenShown_) {
        connectWhenShown_ = false;
        QTimer::singleShot(0, this, [this] { connectEngine(); });
    }
}

void MainWindow::connectEngine()
{
    closeWindowsLeftByLoss();
    clearPressConnect();
    connect_.connectEngine();
}

void MainWindow::connectHicas()
{
    closeWindowsLeftByLoss();
    clearPressConnect();
    connect_.connectHicas();
}

void MainWindow::connectAirBag()
{
    closeWindowsLeftByLoss();
    clearPressConnect();
    connect_.connectAirBag();
}

void MainWindow::clearPressConnect()
{
    if (statusBar()->currentMessage() == langText(texts::LinkPressConnect))
        statusBar()->clearMessage();
}

void MainWindow::closeWindowsLeftByLoss()
{
    if (connect_.connecting())
        return; // a reconnect run by a window's close, inside a connect: the windows are going
    lineLost_ = false;
    const QList<QPointer<QWidget>> windows = std::exchange(leftByLoss_, {});
    for (const QPointer<QWidget> &w : windows) {
        if (w)
            w->close();
        delete w.data(); // at once: the name must not find the closed window while the connect runs
    }
}

void MainWindow::closeUnitWindows()
{
    for (const QString &name : unitFunctionWindows()) {
        QPointer<QWidget> w = feature::find(name);
        if (!w)
            continue;
        leftByLoss_.removeAll(w);
        // At once out of the registry: the name must not find the closed window while the connect
        // runs. Gone once the event loop turns (a window whose own close runs this Connect is on the stack).
        feature::forget(w);
        w->close();
        if (w)
            w->deleteLater();
    }
}

void MainWindow::endWindowsWork(const QString &why)
{
    if (unloaded_)
        return;
    for (const QString &name : unitFunctionWindows())
        if (QWidget *w = feature::find(name))
            unitwork::end(w, why, liveWindows().contains(name) ? stallnotice::Place::OverTop
                                                              : stallnotice::Place::AboveContent);
}

void MainWindow::endUnitWork(std::function<void()> then)
{
    upkeep_.closePort([this, then = std::move(then)] {
        if (!unloaded_ && !status_.port().isOpen())
            closeUnitWindows();
        if (then)
            then();
    });
}

void MainWindow::closeWideBandPort()
{
    if (wideBand_)
        wideBand_->closeWideBandPort();
}

void MainWindow::shutDown(std::function<void()> done)
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // The chain under way ends the safe way, the unit is stopped, the port closes; a port
    // scan or wake-up under way ends too: the program is going.
    connect_.close([this, done = std::move(done)] {
        closeOtherPorts();
        if (done)
            done();
    });
}

void MainWindow::closeOtherPorts()
{
    if (std::exchange(otherPortsClosed_, true))
        return;
    closeWideBandPort();
    upkeep_.closeDebugLog();
    mts_->disconnectPort();
}

void MainWindow::linkLost()
{
    // The port scan tries the next port by itself; a closed program says nothing.
    if (unloaded_ || connect_.scanning())
        return;
    linkloss::disableUnitFunctions(*this);
    runState_.setUnitConnected(false);
    // No unit is identified on a lost line.
    setEcuNo(kNoPartNumber);
    setEcuNoHICAS(kNoPartNumber);
    QStringList notes;
    // Feature windows are owned by this window, a logger opened from a display by the display.
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *aware = dynamic_cast<LinkLossAware *>(w))
            notes << aware->linkLost();
    for (const QString &name : unitFunctionWindows())
        if (QWidget *w = feature::find(name); w && !leftByLoss_.contains(w))
            leftByLoss_ << w;
    // The live windows left open say that no data comes, until Connect closes them.
    lineLost_ = true;
    showStreamStalled(true);
    const int number = status_.port().portNumber();
    msgbox::show(linkloss::message(number, CommPort::devicePath(number), notes), programTitle(),
                 msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

void MainWindow::unitMayAwaitValue()
{
    if (unloaded_)
        return;
    // Nothing goes to the unit until the user has switched the ignition off and on: no
    // function may start, and the status bar says what to do.
    linkloss::disableUnitFunctions(*this);
    runState_.setUnitConnected(false);
    setEcuNo(kNoPartNumber);
    setEcuNoHICAS(kNoPartNumber);
    statusBar()->showMessage(langText(texts::LinkIgnitionNeeded));
    // Each window says so where the user looks, and offers only its close: its work has ended.
    endWindowsWork(langText(texts::WindowIgnitionNeeded));
}

void MainWindow::ignitionCycled()
{
    if (unloaded_)
        return;
    if (!status_.awaitingConnect()) {
        // Confirmed on the way to a wake-up (Connect, the unit-id scan): it follows at once.
        if (statusBar()->currentMessage() == langText(texts::LinkIgnitionNeeded))
            statusBar()->clearMessage();
        return;
    }
    // Every unit sleeps now: only Connect wakes one, and the windows left open say so too.
    statusBar()->showMessage(langText(texts::LinkPressConnect));
    endWindowsWork(langText(texts::WindowPressConnect));
}

void MainWindow::showNoAnswer(bool overdue)
{
    // The port scan moves on to the next port by itself.
    if (overdue && (unloaded_ || connect_.scanning()))
        return;
    if (!overdue)
        noAnswerAfterEnd_.stop();
    else if (status_.ending()) {
        // An end under way decides by itself within its bound: it completes, asks for the
        // ignition cycle, or gives up on a stop; said only if the answer is still missing then.
        noAnswerAfterEnd_.start();
        return;
    }
    if (overdue)
        statusBar()->showMessage(langText(texts::LinkNoAnswer));
    else if (statusBar()->currentMessage() == langText(texts::LinkNoAnswer))
        statusBar()->clearMessage();
    const QString text = overdue ? langText(texts::WindowNoAnswer) : QString();
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *view = dynamic_cast<NoAnswerView *>(w); view && !unitwork::ended(w))
            view->showNoAnswer(text);
    // The other function windows: a strip across the top, as the live windows' no-data notice.
    for (const QString &name : unitFunctionWindows())
        if (QWidget *w = feature::find(name); w && !unitwork::ended(w) && showsNoAnswerStrip(name, w))
            stallnotice::show(w, text, stallnotice::Place::AboveContent);
}

void MainWindow::showStreamStalled(bool stalled)
{
    if (!stalled && lineLost_)
        return; // the link leaving its stream after a loss clears nothing: no data comes
    const StreamWatch &watch = status_.streamWatch();
    const nodata::Cause cause = nodata::cause(stalled, lineLost_, watch.framed(), watch.unreadable());
    const QString text = nodata::keptValuesNotice(cause);
    // A line on which the stream cannot be read is said here too, with what to check.
    const bool unreadable = cause == nodata::Cause::Unreadable || cause == nodata::Cause::UnreadableBeforeData;
    if (unreadable)
        statusBar()->showMessage(langText(texts::LinkStreamUnreadable));
    else if (statusBar()->currentMessage() == langText(texts::LinkStreamUnreadable))
        statusBar()->clearMessage();
    // An ended window says why instead.
    auto show = [](const QString &name, const QString &notice) {
        if (QWidget *w = feature::find(name); w && !unitwork::ended(w))
            stallnotice::show(w, notice);
    };
    for (const char *name : {"ClassicDataDisplay", "ModernDataDisplay", "ClassicDashboard", "ModernDashboard", "HicasClassicDisplay",
                             "HicasModernDisplay"})
        show(QString::fromLatin1(name), text);
    // The logging windows show no values: what they miss is records.
    const QString logText = nodata::notice(cause, langText(texts::DataLogNoData));
    for (const char *name : {"EngineLoggingWindow", "HicasLoggingWindow"})
        show(QString::fromLatin1(name), logText);
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *view = dynamic_cast<NoDataView *>(w); view && !unitwork::ended(w))
            view->showNoData(cause);
}

// Esc closes the main window whichever of its controls has the focus, and with it the program.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closing_ == Closing::UnitStopped) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The unit is stopped first, a few seconds when it no longer answers: the window stays
    // until then, and a second close starts nothing.
    event->ignore();
    if (closing_ == Closing::StoppingUnit)
        return;
    closing_ = Closing::StoppingUnit;
    if (!unloaded_ && status_.port().isOpen()) {
        // Nothing in this window or the windows it opened may start anything meanwhile.
        setEnabled(false);
        statusBar()->showMessage(langText(texts::StoppingUnit));
    }
    shutDown([this] {
        closing_ = Closing::UnitStopped;
        // Queued: the link's end is still on the stack.
        QTimer::singleShot(0, this, &QWidget::close);
    });
}

void MainWindow::setButtonEnabled(Button button, bool enabled) { layout_.button(button)->setEnabled(enabled); }

bool MainWindow::buttonEnabled(Button button) const { return layout_.button(button)->isEnabled(); }

void MainWindow::setControlEnabled(UnitControl control, bool enabled)
{
    if (const auto entry = menuEntryOf(control))
        layout_.menuAction(*entry)->setEnabled(enabled);
    for (Button b : buttonsOf(control))
        setButtonEnabled(b, enabled);
}

bool MainWindow::controlEnabled(UnitControl control) const
{
    if (const auto entry = menuEntryOf(control))
        return layout_.menuAction(*entry)->isEnabled();
    const auto buttons = buttonsOf(control);
    return !buttons.empty() && buttonEnabled(buttons.front());
}

QString MainWindow::ecuNo() const { return layout_.lblEcuNo()->text(); }

void MainWindow::setEcuNo(const QString &text) { layout_.lblEcuNo()->setText(text); }

QString MainWindow::ecuNoHICAS() const { return layout_.lblECUnoHICAS()->text(); }

void MainWindow::setEcuNoHICAS(const QString &text) { layout_.lblECUnoHICAS()->setText(text); }

void MainWindow::showPortSearch(const QString &text)
{
    // While the search runs a press of Connect does nothing: the buttons say so.
    const bool searching = !text.isEmpty();
    for (Button b : {Button::ConnectEngine, Button::ConnectHICAS, Button::ConnectAirBag})
        layout_.button(b)->setEnabled(!searching);
    if (searching)
        statusBar()->showMessage(text);
    else
        statusBar()->clearMessage();
}
