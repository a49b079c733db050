/*
 * Builds a window with fourteen engine tests in two columns and turns its buttons into exchanges
 * on the link. Row tables describe the controls, which are stored by test number, so later code
 * never depends on the column order. START reads the chosen value, puts code and value into the
 * link's request list and enters the test chain; STOP enters the stop chain. The self-learning
 * clear has no STOP button, and a one-second timer sends its stop. The running test number and
 * that timer together tell closing whether a test must still be stopped.
 */
#include "tools/ui/ActiveTestWindow.h"

#include "params/SharedData.h"
#include "common/ProgramTitle.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/StallNotice.h"
#include "lang/Texts.h"
#include "link/MainView.h"
#include "params/UserPreferences.h"
#include "platform/MessageBox.h"
#include "tools/ActiveTestStates.h"
#include "tools/ActiveTestValues.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The layout is kept in twips, 15 to the pixel.
int px(int twips) { return twips / 15; }

// The kind decides which value controls a row gets and how its buttons are laid out. Only Clear
// has no STOP button, so its stop pointer stays null.
enum class Kind { List, OnOff, Cylinder, Buttons, Clear };

// Object names for the controls of one test; a null name means that the row's kind does not create
// that control.
struct Row {
    // Test number, used as the index into the test array, the captions and the register codes.
    int k;
    Kind kind;
    const char *frame, *list, *on, *off, *start, *stop;
};

// Column order, top to bottom: left 0, 1, 2, 3, 4, 10, 11; right 5, 6, 7, 8, 9, 12, 13.
const Row kLeft[] = {
    {0, Kind::List, "fraEngineTemp", "cmbEngineTemp", nullptr, nullptr, "btnStartTemp", "btnStopTemp"},
    {1, Kind::List, "fraTiming", "cmbTiming", nullptr, nullptr, "btnStartTiming", "btnStopTiming"},
    {2, Kind::List, "fraAAC", "cmbAAC", nullptr, nullptr, "btnStartAAC", "btnStopAAC"},
    {3, Kind::List, "fraIACV", "cmbIACV", nullptr, nullptr, "btnStartIACV", "btnStopIACV"},
    {4, Kind::List, "fraAFBase", "cmbAFBase", nullptr, nullptr, "btnStartAFBase", "btnStopAFBase"},
    {10, Kind::OnOff, "fraEGRa", nullptr, "optEGRaON", "optEGRaOFF", "btnEGRaStart", "btnEGRaStop"},
    {11, Kind::OnOff, "fraEGRb", nullptr, "optEGRbOn", "optEGRbOff", "btnEGRbStart", "btnEGRbStop"},
};
const Row kRight[] = {
    {5, Kind::OnOff, "fraVCT", nullptr, "optVctOn", "optVctOff", "btnStartVCT", "btnStopVCT"},
    {6, Kind::OnOff, "fraFuel", nullptr, "optFpumpOn", "optFpumpOff", "btnStartFpump", "btnStopFpump"},
    {7, Kind::Cylinder, "fraCylinder", nullptr, nullptr, nullptr, "btnStartCylinder", "btnStopCylinder"},
    {8, Kind::Buttons, "fraBaseIA", nullptr, nullptr, nullptr, "btnStart8C", "btnStop8C"},
    {9, Kind::Clear, "fraSelfLearn", nullptr, nullptr, nullptr, "btnClearSL", nullptr},
    {12, Kind::OnOff, "fraGlowRly", nullptr, "optGlowOn", "optGlowOff", "btnGlowStart", "btnGlowStop"},
    {13, Kind::List, "fraInjTim", "cmbInjTim", nullptr, nullptr, "btnInjTimStart", "btnInjTimStop"},
};

// All in twips. The widths add up to the client width: three margins of 225 plus 3735 and 3975
// give 8385, which is 559 pixels.
constexpr int kMargin = 225, kGap = 60, kTop = 120;
constexpr int kLeftWidth = 3735, kRightWidth = 3975, kFrameHeight = 735, kCylinderHeight = 975;
constexpr int kClientWidth = 8385, kClientHeight = 6360;

// Indexed by test number, not by place on screen: entry 10 is the first EGR caption although its
// frame stands sixth in the left column. A new test needs its caption at its own number.
const texts::Text *frameCaption(int k)
{
    static const texts::Text *captions[14] = {
        &texts::ActTestEngineTemp, &texts::ActTestTiming, &texts::ActTestAAC,       &texts::ActTestIACV,
        &texts::ActTestAFBase,     &texts::ActTestVCT,    &texts::ActTestFuelPump,  &texts::ActTestCylinderOff,
        &texts::ActTestBaseIdle,   &texts::ActTestSelfLearn, &texts::ActTestEGRa,   &texts::ActTestEGRb,
        &texts::ActTestGlowRelay,  &texts::ActTestInjTiming};
    return captions[k];
}

// Tests 2 and 3 share one list. A test without a list gets an empty vector; only the temperature
// list depends on the unit chosen by the user.
std::vector<acttest::ListEntry> listEntries(int k, bool fahrenheit)
{
    switch (k) {
    case 0: return acttest::engineTempList(fahrenheit);
    case 1: return acttest::timingList();
    case 2:
    case 3: return acttest::valveList();
    case 4: return acttest::afBaseList();
    case 13: return acttest::injTimingList();
    default: return {};
    }
}

} // namespace

ActiveTestWindow::ActiveTestWindow(QWidget *owner, ChainExchange *link, MainView *view)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), link_(link), view_(view)
{
    // Single shot, because one clear must be followed by exactly one stop and not by a stop every
    // second.
    selfLearnWait_.setSingleShot(true);
    selfLearnWait_.setInterval(kSelfLearnWaitMs);
    connect(&selfLearnWait_, &QTimer::timeout, this, &ActiveTestWindow::endSelfLearning);
    // The controls must exist before the settings are loaded, since loading fills lists and sets
    // states through the stored pointers.
    build();
    loadSettings();
}

void ActiveTestWindow::build()
{
    // Creates one row's frame and controls and returns the top of the next row, still in twips so
    // that rounding to pixels does not add up. A normal row at 120 returns 120 + 735 + 60 = 915.
    auto place = [this](const Row &row, int x, int y, int width) {
        Test &t = tests_[std::size_t(row.k)];
        const int height = row.kind == Kind::Cylinder ? kCylinderHeight : kFrameHeight;
        t.frame = new QGroupBox(this);
        t.frame->setObjectName(QString::fromLatin1(row.frame));
        t.frame->setGeometry(px(x), px(y), px(width), px(height));
        const int w = px(width), h = px(height);
        const int buttonW = 62, buttonH = 23, top = 19;
        auto button = [&](const char *name) {
            auto *b = new QPushButton(t.frame);
            b->setObjectName(QString::fromLatin1(name));
            return b;
        };
        t.start = button(row.start);
        if (row.stop)
            t.stop = button(row.stop);
        switch (row.kind) {
        case Kind::Buttons:
            // Two wide buttons side by side.
            t.start->setGeometry(8, top, (w - 24) / 2, buttonH);
            t.stop->setGeometry(16 + (w - 24) / 2, top, (w - 24) / 2, buttonH);
            break;
        case Kind::Clear:
            t.start->setGeometry(8, top, w - 16, buttonH);
            break;
        default: {
            // Centres the buttons beside the two lines of check boxes: a height of 65 pixels gives
            // (65 + 6 - 23) / 2 = 24.
            const int buttonTop = row.kind == Kind::Cylinder ? (h + 6 - buttonH) / 2 : top;
            t.stop->setGeometry(w - 8 - buttonW, buttonTop, buttonW, buttonH);
            // Placed from the right edge. In the left column, 249 pixels wide, STOP starts at 179
            // and START at 111, clear of the list that ends at 98.
            t.start->setGeometry(w - 8 - 2 * buttonW - 6, buttonTop, buttonW, buttonH);
            break;
        }
        }
        if (row.kind == Kind::List) {
            t.list = new QComboBox(t.frame);
            t.list->setObjectName(QString::fromLatin1(row.list));
            t.list->setGeometry(8, top, 90, buttonH);
        } else if (row.kind == Kind::OnOff) {
            t.on = new QRadioButton(t.frame);
            t.on->setObjectName(QString::fromLatin1(row.on));
            t.on->setGeometry(8, top, 48, buttonH);
            t.off = new QRadioButton(t.frame);
            t.off->setObjectName(QString::fromLatin1(row.off));
            t.off->setGeometry(56, top, 48, buttonH);
            // One of the pair is checked from the start, so an on/off test has a value without a
            // choice by the user. Radio buttons exclude each other only within their own frame.
            t.on->setChecked(true);
        } else if (row.kind == Kind::Cylinder) {
            for (int i = 0; i < 8; ++i) {
                auto *box = new QCheckBox(QString::number(i + 1), t.frame);
                box->setObjectName(QStringLiteral("chcCylinder%1").arg(i));
                // Four boxes to a line: index 5, labelled 6, goes to x = 8 + 1 * 29 = 37 on the
                // second line at y = 39.
                box->setGeometry(8 + (i % 4) * 29, i < 4 ? 17 : 39, 28, 20);
                cylinders_[std::size_t(i)] = box;
            }
        }
        // The number is copied into the click handlers, which run long after the row reference has
        // gone out of scope.
        const int k = row.k;
        if (row.kind == Kind::Clear) {
            connect(t.start, &QPushButton::clicked, this, &ActiveTestWindow::clearSelfLearning);
        } else {
            connect(t.start, &QPushButton::clicked, this, [this, k] { startTest(k); });
            connect(t.stop, &QPushButton::clicked, this, [this, k] { stopTestClick(k); });
        }
        return y + height + kGap;
    };
    int y = kTop;
    for (const Row &row : kLeft)
        y = place(row, kMargin, y, kLeftWidth);
    lblMsg_ = new PlainLabel(this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    // Two lines when the text does not fit the column's width.
    lblMsg_->setWordWrap(true);
    lblMsg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Takes what the seven left rows leave free: they end at 120 + 7 * 795 = 5685, so the label
    // gets 6360 - 5685 - 60 = 615 twips, or 41 pixels.
    lblMsg_->setGeometry(px(kMargin), px(y), px(kLeftWidth), px(kClientHeight - y - kGap));
    y = kTop;
    for (const Row &row : kRight)
        y = place(row, 2 * kMargin + kLeftWidth, y, kRightWidth);
    setFixedSize(px(kClientWidth), px(kClientHeight));
}

// Fills the lists and offers only the tests that suit the engine type in the preferences. The
// lists get their unit here once, when the window is made.
void ActiveTestWindow::loadSettings()
{
    for (int k = 0; k < 14; ++k) {
        Test &t = tests_[std::size_t(k)];
        if (t.list) {
            for (const acttest::ListEntry &e : listEntries(k, prefs().fahrenheit()))
                t.list->addItem(e.text, int(e.value));
            // Qt selects the first item added to an empty combo box. Clearing the selection makes
            // the user choose a value before anything is sent to the engine.
            t.list->setCurrentIndex(-1);
        }
        const bool offered = acttest::offered(k, prefs().diesel());
        t.frame->setEnabled(offered);
        t.start->setEnabled(offered);
        if (t.stop)
            t.stop->setEnabled(false);
    }
    // Must come before the diesel texts below, which replace some of the captions set here.
    setCaptions();
    if (prefs().diesel()) {
        tests_[5].frame->setTitle(langText(texts::ActTestThrottleRelay));
        tests_[acttest::kSelfLearn].frame->setTitle(langText(texts::ActTestAccelSignal));
        tests_[acttest::kSelfLearn].start->setText(langText(texts::ActTestClear));
    }
}

void ActiveTestWindow::setCaptions()
{
    setWindowTitle(langText(texts::ActTestCaption));
    for (int k = 0; k < 14; ++k) {
        Test &t = tests_[std::size_t(k)];
        t.frame->setTitle(langText(*frameCaption(k)));
        // The self-learning row has no STOP button, so it leaves the loop before the stop pointer
        // is used.
        if (k == acttest::kSelfLearn) {
            t.start->setText(langText(texts::ActTestClearSelfLearn));
            continue;
        }
        t.start->setText(langText(texts::DataLogStart));
        t.stop->setText(langText(texts::DataLogStop));
        if (t.on) {
            t.on->setText(langText(texts::ActTestOn));
            t.off->setText(langText(texts::ActTestOff));
        }
    }
    lblMsg_->setText(langText(texts::ActTestWarning));
}

// An empty text is passed on as it is. Any other text is replaced while a test is shown running:
// with test 3 running the user reads that it may not run, and with -1 the caller's own text.
void ActiveTestWindow::showNoAnswer(const QString &text)
{
    // Where the user looks: the main window's status bar lies under this window.
    // Above the tests, so that STOP, which ends the wait, stays in sight.
    const QString shown = text.isEmpty() || running_ < 0 ? text : langText(texts::ActTestNoAnswer);
    stallnotice::show(this, shown, stallnotice::Place::AboveContent);
}

// Stopping the timer here keeps endSelfLearning from running, so no stop is sent after the link
// has ended the work.
void ActiveTestWindow::endUnitWork()
{
    running_ = -1;
    selfLearnWait_.stop();
}

// The value byte for a test, taken from whichever control it has. Only a list without a selection
// gives no value; a test with buttons alone gives 0, which is a value and is sent.
std::optional<std::uint8_t> ActiveTestWindow::testValue(int k) const
{
    const Test &t = tests_[std::size_t(k)];
    if (t.list) {
        if (t.list->currentIndex() < 0)
            return std::nullopt;
        // The entry's value was stored as an int beside its text, so the byte does not depend on
        // the language or unit shown.
        return std::uint8_t(t.list->currentData().toInt());
    }
    if (t.on)
        return std::uint8_t(t.on->isChecked() ? 1 : 0);
    if (k == 7) {
        // Index 0 stands for the box labelled 1.
        std::array<bool, 8> ticked{};
        for (int i = 0; i < 8; ++i)
            ticked[std::size_t(i)] = cylinders_[std::size_t(i)]->isChecked();
        return acttest::cylinderMask(ticked);
    }
    return std::uint8_t(0);
}

// The value is checked first, so a refused start leaves the buttons and the running number
// untouched. Only rows with a STOP button are connected here, which is why the stop pointer is
// used without a check.
void ActiveTestWindow::startTest(int k)
{
    const auto value = testValue(k);
    if (!value) {
        // A list test without a chosen value sends nothing: the user learns why.
        msgbox::show(langText(texts::ActTestChooseValue), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        if (QComboBox *list = tests_[std::size_t(k)].list; list && list->isEnabled())
            list->setFocus(Qt::OtherFocusReason);
        return;
    }
    sendTest(acttest::kCodes[std::size_t(k)], *value);
    running_ = k;
    tests_[std::size_t(k)].stop->setEnabled(true);
    // With every START disabled no second test can begin, which keeps a single running number
    // sufficient.
    disableStartButtons();
}

void ActiveTestWindow::stopTestClick(int k)
{
    stopTest();
    running_ = -1;
    tests_[std::size_t(k)].stop->setEnabled(false);
    enableStartButtons();
}

// The running number stays -1 during a clear; only the active timer shows that one is under way.
void ActiveTestWindow::clearSelfLearning()
{
    disableStartButtons();
    sendTest(acttest::kCodes[acttest::kSelfLearn], 0);
    // A close meanwhile ends the exchange itself, and work ended meanwhile sends nothing more:
    // both stop the wait, so its stop never undoes theirs.
    selfLearnWait_.start();
}

// Reached only when the wait ran its full time, since closing and ended unit work both stop the
// timer first.
void ActiveTestWindow::endSelfLearning()
{
    stopTest();
    enableStartButtons();
}

// START and STOP go through the link's safe end: an exchange under way (a test's code
// or value still on its way) completes with the user's own bytes before the stop.
void ActiveTestWindow::sendTest(std::uint8_t code, std::uint8_t value)
{
    ChainExchange *l = link();
    // While an ending is in progress the new bytes must not replace the list it reads, so they
    // travel inside the callback and are written there.
    if (l && l->ending()) {
        // The exchange that is ending still reads the request list: the test's bytes wait for its end.
        LinkHandle<ChainExchange> guard(l);
        // The handle is tested when the callback runs, because the link may be gone by then.
        l->endChain([guard, code, value] {
            if (!guard)
                return;
            guard->chain().requestList() = {code, value};
            guard->stopStream(ActiveTestStates::kTestEntry);
        });
        return;
    }
    if (!l)
        return;
    // The list is filled before the chain is entered, so the test entry finds this test's bytes
    // and not those of an earlier request.
    l->chain().requestList() = {code, value};
    l->endChainInto(ActiveTestStates::kTestEntry);
}

void ActiveTestWindow::stopTest()
{
    if (ChainExchange *l = link())
        l->endChainInto(ActiveTestStates::kStopEntry);
}

// Applies the same engine-type rule as loading, so a test that was never offered does not become
// available after a stop.
void ActiveTestWindow::enableStartButtons()
{
    for (int k = 0; k < 14; ++k)
        tests_[std::size_t(k)].start->setEnabled(acttest::offered(k, prefs().diesel()));
}

void ActiveTestWindow::disableStartButtons()
{
    for (Test &t : tests_)
        t.start->setEnabled(false);
}

// A display that exists but is hidden does not count, because closing then has no visible stream
// to preserve.
bool ActiveTestWindow::displayShown() const
{
    for (const char *name : {"ClassicDataDisplay", "ModernDataDisplay"})
        if (QWidget *w = feature::find(QString::fromLatin1(name)); w && w->isVisible())
            return true;
    return false;
}

// May be null, so callers check the result before they send.
ChainExchange *ActiveTestWindow::link() const
{
    return link_.get();
}

MainView *ActiveTestWindow::view() const
{
    return view_;
}

// Usable without a view, in which case the default preferences decide the unit and the engine
// type.
const UserPreferences &ActiveTestWindow::prefs() const
{
    return view_ ? view_->preferences() : UserPreferences::defaults();
}

void ActiveTestWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A second close event must not send another end to the link.
    if (unloaded_)
        return;
    unloaded_ = true;
    // Read before the timer is stopped, since a stopped timer is no longer active and a clear in
    // progress would go unnoticed.
    const bool clearing = selfLearnWait_.isActive();
    selfLearnWait_.stop();
    if (unitwork::ended(this))
        return; // the link ended this window's work already: closing sends nothing
    // With a display open the chain is not ended, as that would take its stream away. Only a test
    // or clear in progress sends a stop.
    if (displayShown()) {
        // The display's stream goes on; a test still driving the engine is stopped first.
        if (running_ >= 0 || clearing)
            stopTest();
        return;
    }
    // 0x30 also ends a running test; the main window returns to its idle stream.
    if (MainView *v = view())
        v->setEcuNo(kNoPartNumber);
    if (ChainExchange *l = link())
        l->endChain();
}

void ActiveTestWindow::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a QDialog does, so the key is handled here and
    // takes the same path as the close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
