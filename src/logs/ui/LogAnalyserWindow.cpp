/*
 * Shows a recorded log as read-out cells and as traces on two graphs that share one cursor and one
 * scroll bar. openLog clears the window and starts loadJob_, whose finished signal hands back the
 * loader and leads to logRead, which sets up widths, titles and buttons. From then on cursorRec_
 * is the record on show and xScale_ turns it into a position; both must fit the current graph
 * width. The position frame is enabled only while a log is loaded, and the mouse and cursor code
 * test it for that. Zooming and resizing clear the graphs, and redrawGraph rebuilds them from the
 * ticked boxes.
 */
#include "logs/ui/LogAnalyserWindow.h"

#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/Twips.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "logs/LogAnalysis.h"
#include "logs/ui/OpenLogQuestion.h"
#include "logs/ui/AnalyserGraph.h"
#include "logs/ui/ReadOutLabel.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

namespace {

const QString kInvalidLog = QStringLiteral("Invalid log file data structure");
const QString kInvalidData = QStringLiteral("Invalid log data");
const QString kMaxZoom = QStringLiteral("Maximum Zoom achieved!");

// Colour numbers here have blue in the high byte and red in the low one; these three read the same
// either way round.
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kBlackBgr = 0x000000;
constexpr std::int32_t kWhiteBgr = 0xFFFFFF;

using twips::px;

// Takes twips relative to the parent. In a very small window a size can come out negative, and it
// is then held at 0.
void place(QWidget *w, double left, double top, double width, double height)
{
    w->setGeometry(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
}

// A font size of 0 points (a minimised window) keeps the previous size.
void setPoints(QWidget *w, int points, const QString &family = QString())
{
    QFont f = w->font();
    if (!family.isEmpty())
        f.setFamily(family);
    if (points > 0)
        f.setPixelSize(twips::fontPixelSize(points));
    w->setFont(f);
}

void setColours(QLabel *label, std::int32_t text, std::int32_t back)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colourFromBgr(text));
    pal.setColor(QPalette::Window, colourFromBgr(back));
    label->setPalette(pal);
}

// The pointer shows work in progress until the scope ends.
struct WaitPointer {
    // Qt stacks override cursors, so each one set needs exactly one restore; the destructor
    // provides it on every way out of the scope.
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

LogAnalyserWindow::LogAnalyserWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    QFont base = font();
    base.setFamily(QStringLiteral("Arial"));
    setFont(base);

    for (int k = 0; k < kCells; ++k) {
        auto *frame = new QGroupBox(this);
        frame->setEnabled(false);
        auto *label = new ReadOutLabel(frame);
        // Without this the label would not paint the background colour that setColours puts into
        // its palette.
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Times New Roman"));
        f.setBold(true);
        f.setItalic(true);
        label->setFont(f);
        setColours(label, kGreen, kBlackBgr);
        cellBoxes_[std::size_t(k)] = frame;
        lblParam_[std::size_t(k)] = label;
    }
    for (int k = 0; k < kCells; ++k) {
        auto *c1 = new QCheckBox(this);
        auto *c2 = new QCheckBox(this);
        // Both boxes stay disabled until logRead finds a column for them.
        c1->setEnabled(false);
        c2->setEnabled(false);
        // toggled also fires when code changes a tick, so the unticking in resetAnalyser passes
        // through checkClick as well.
        connect(c1, &QCheckBox::toggled, this, [this] { checkClick(0); });
        connect(c2, &QCheckBox::toggled, this, [this] { checkClick(1); });
        graph1Boxes_[std::size_t(k)] = c1;
        graph2Boxes_[std::size_t(k)] = c2;
    }

    btnBrowse_ = new QPushButton(this);
    fraPosition_ = new QGroupBox(this);
    fraPosition_->setEnabled(false);
    btnZoomIn_ = new QPushButton(fraPosition_);
    btnZoomOut_ = new QPushButton(fraPosition_);
    btnZoomOut_->setEnabled(false);
    btnMinus1_ = new QPushButton(QStringLiteral("-1"), fraPosition_);
    recordNumber_ = new PlainLabel(fraPosition_);
    recordNumber_->setAlignment(Qt::AlignCenter);
    QFont bold = recordNumber_->font();
    bold.setBold(true);
    recordNumber_->setFont(bold);
    btnPlus1_ = new QPushButton(QStringLiteral("+1"), fraPosition_);

    fraGraph1_ = new QGroupBox(this);
    fraGraph2_ = new QGroupBox(this);
    QGroupBox *frames[2] = {fraGraph1_, fraGraph2_};
    for (int g = 0; g < 2; ++g) {
        // The container is the visible window onto the graph: the graph inside may be much wider,
        // is moved left by the scroll bar and is clipped at the container's edges.
        auto *container = new QWidget(frames[g]);
        auto *graph = new AnalyserGraph(container);
        // Both graphs report to one handler, so a click in either moves the cursor in both.
        connect(graph, &AnalyserGraph::mouse, this,
                [this](Qt::MouseButtons buttons, Qt::MouseButton, double x) { picGraph_Mouse(buttons, x); });
        picContainer_[std::size_t(g)] = container;
        picGraph_[std::size_t(g)] = graph;
    }
    scrollBar1_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar1_->setRange(0, analyser::kScrollLimit);
    scrollBar1_->setSingleStep(5);
    scrollBar1_->setPageStep(10);
    connect(scrollBar1_, &QScrollBar::valueChanged, this, &LogAnalyserWindow::positionChanged);

    connect(btnBrowse_, &QPushButton::clicked, this, &LogAnalyserWindow::browse);
    connect(btnZoomIn_, &QPushButton::clicked, this, &LogAnalyserWindow::zoomIn);
    connect(btnZoomOut_, &QPushButton::clicked, this, &LogAnalyserWindow::zoomOut);
    connect(btnMinus1_, &QPushButton::clicked, this, &LogAnalyserWindow::stepDown);
    connect(btnPlus1_, &QPushButton::clicked, this, &LogAnalyserWindow::stepUp);

    setCaptions();
    resize(px(15360), px(13000));
    // Called directly because Qt holds back the resize event of a window not yet shown, while
    // containerWidth_ is needed as soon as a log is opened. It must follow the creation of all
    // controls.
    arrangeControls();
}

// A read still under way must not report to a window being destroyed, and its wait pointer has to
// be given back.
LogAnalyserWindow::~LogAnalyserWindow() { dropLoad(); }

// disconnect() tells whether a connection was still there, so a second call, as when a closed
// window is later destroyed, changes nothing. With the finished handler cut off, the pointer and
// the Browse button have to be restored here, and the pointer only once.
void LogAnalyserWindow::dropLoad()
{
    // Connected while the window waits for the read's end.
    if (!isLoading() || !loadJob_.disconnect(this))
        return;
    loadJob_.cancel();
    QApplication::restoreOverrideCursor();
    btnBrowse_->setEnabled(true);
}

void LogAnalyserWindow::setCaptions()
{
    setWindowTitle(langText(texts::AnalyserCaption));
    fraPosition_->setTitle(langText(texts::AnalyserPosition));
    fraGraph1_->setTitle(langText(texts::AnalyserGraph1));
    fraGraph2_->setTitle(langText(texts::AnalyserGraph2));
    for (int k = 0; k < kCells; ++k) {
        graph1Boxes_[std::size_t(k)]->setText(langText(texts::AnalyserGraph1));
        graph2Boxes_[std::size_t(k)]->setText(langText(texts::AnalyserGraph2));
    }
    btnBrowse_->setText(langText(texts::AnalyserOpen));
    btnZoomIn_->setText(langText(texts::AnalyserZoomIn));
    btnZoomOut_->setText(langText(texts::AnalyserZoomOut));
}

// --- opening ----------------------------------------------------------------------

QString LogAnalyserWindow::askOpenFileName() { return logs::askLogFileToOpen(this, langText(texts::AnalyserOpen)); }

void LogAnalyserWindow::browse()
{
    const QString path = askOpenFileName();
    if (path.isEmpty())
        return; // cancelled: nothing changes
    openLog(path);
}

void LogAnalyserWindow::openLog(const QString &path)
{
    if (isLoading())
        return; // one read at a time
    logFileName_ = path;
    setWindowTitle(QStringLiteral("Data Log - ") + path);
    // Runs before loadLogFile replaces loader_: unticking a box redraws the ones still ticked, and
    // those are drawn from the previous log.
    resetAnalyser();
    loadLogFile();
}

void LogAnalyserWindow::resetAnalyser()
{
    for (int i = 0; i < kCells; ++i) {
        cellBoxes_[std::size_t(i)]->setTitle(QString());
        graph1Boxes_[std::size_t(i)]->setEnabled(false);
        graph2Boxes_[std::size_t(i)]->setEnabled(false);
        graph1Boxes_[std::size_t(i)]->setChecked(false);
        graph2Boxes_[std::size_t(i)]->setChecked(false);
    }
    for (int i = 0; i < kCells; ++i) {
        lblParam_[std::size_t(i)]->clear();
        setColours(lblParam_[std::size_t(i)], kGreen, kBlackBgr);
        cellBoxes_[std::size_t(i)]->setEnabled(false);
    }
    picGraph_[0]->clearTraces();
    picGraph_[1]->clearTraces();
    xScale_ = 0;
    yScale_ = 0;
    cursorRec_ = 1;
    recordNumber_->clear();
    // Has to come before the position frame is disabled, because drawCursor does nothing after
    // that. With xScale_ at 0 the line goes to the left edge.
    drawCursor();
    // Stays off during the read; logRead, loadFailed or dropLoad turns it on again.
    btnBrowse_->setEnabled(false);
    fraPosition_->setEnabled(false);
}

// Only Browse comes back. The position frame stays disabled as resetAnalyser left it, so zoom and
// cursor do not work on a log that could not be used.
void LogAnalyserWindow::loadFailed(const QString &reason)
{
    // The read's end has given the pointer back already: another window's stays as it is.
    msgbox::show(reason.isEmpty() ? kInvalidLog : kInvalidLog + QStringLiteral("\n\n") + reason, programTitle());
    btnBrowse_->setEnabled(true);
}

void LogAnalyserWindow::loadLogFile()
{
    loader_ = logs::LogFileLoader();
    columnValues_.clear();
    badFieldsTold_.clear();
    recCount_ = 0;
    firstRec_ = 1;
    logs::LogFileLoader loader;
    // More columns than read-out cells are refused as soon as the header is read.
    loader.setMaxColumns(kCells);
    // The pointer shows work in progress until the read has ended.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Removes the connections of the previous load; otherwise the finished handler would run once
    // more for each log opened before, and restore the pointer too often.
    loadJob_.disconnect(this);
    connect(&loadJob_, &logs::LogLoadJob::progress, this, &LogAnalyserWindow::showLoadProgress);
    connect(&loadJob_, &logs::LogLoadJob::finished, this, [this](bool read) {
        // The pointer is restored and the loader taken over before logRead, which may open a
        // message box and reads everything from loader_.
        QApplication::restoreOverrideCursor();
        loader_ = loadJob_.takeLoader();
        logRead(read);
    });
    // Started only after both connections are made, so neither progress nor the end can be missed.
    loadJob_.start(std::move(loader), logFileName_);
}

// The count shows how far the load is, a few times a second.
void LogAnalyserWindow::showLoadProgress(const logs::LoadProgress &where)
{
    // Borrowed as a counter during the read; logRead sets it back to 1 before it shows the first
    // record.
    cursorRec_ = where.record;
    recordNumber_->setText(QString::number(where.record));
}

void LogAnalyserWindow::logRead(bool ok)
{
    recCount_ = loader_.recCount();
    if (!ok) {
        // A cancelled read is no error, so only Browse is enabled again and no message appears.
        if (loader_.error().kind != logs::LoadError::Kind::Cancelled)
            loadFailed(loader_.error().text());
        else
            btnBrowse_->setEnabled(true);
        return;
    }

    // Graph widths: one twip per record at least.
    if (containerWidth_[0] < recCount_) {
        // With 20000 records and a container of 14000 twips the graphs become 20000 wide and the
        // bar is needed. With 5000 records they just fill the container.
        setGraphWidths(recCount_, recCount_);
        scrollBar1_->setEnabled(true);
    } else {
        setGraphWidths(containerWidth_[0], containerWidth_[1]);
    }
    applyScrollRange();
    scrollBar1_->setValue(scrollBar1_->minimum());
    // Called explicitly because the bar sends no signal when its value was already at the minimum,
    // and the graphs would keep an old offset.
    positionChanged();
    firstRec_ = 1;
    // One empty place per column, filled at its first tick. This must be done before the boxes are
    // enabled, because columnValues indexes both lists by column number.
    columnValues_.assign(loader_.columns().size(), nullptr);
    badFieldsTold_.assign(loader_.columns().size(), false);

    if (recCount_ < 1)
        return loadFailed(langText(texts::AnalyserNoRecords));
    cursorRec_ = 1;
    showCursorValues();
    const int n = int(loader_.columns().size());
    // The loop below indexes arrays of kCells entries, so a wider log has to leave here, although
    // the loader was given the same limit.
    if (n > kCells)
        return loadFailed(langText(texts::AnalyserTooManyColumns));
    for (int i = 0; i < n; ++i) {
        cellBoxes_[std::size_t(i)]->setTitle(loader_.columns()[std::size_t(i)].Name());
        cellBoxes_[std::size_t(i)]->setEnabled(true);
        graph1Boxes_[std::size_t(i)]->setEnabled(true);
        graph2Boxes_[std::size_t(i)]->setEnabled(true);
    }
    btnBrowse_->setEnabled(true);
    // Must precede drawCursor and updateCursorButtons: with the frame disabled the first does
    // nothing and the second turns both step buttons off.
    fraPosition_->setEnabled(true);
    // The cursor works at once, also before any column is ticked.
    updateXScale();
    drawCursor();
    updateCursorButtons();
    if (loader_.droppedLine() > 0)
        msgbox::show(langText(texts::LogCutRecordDropped).arg(loader_.droppedLine()), programTitle());
}

// --- graph geometry -------------------------------------------------------------------

void LogAnalyserWindow::setGraphWidths(double width0, double width1)
{
    picGraph_[0]->setWidthTwips(width0);
    picGraph_[1]->setWidthTwips(width1);
    updateXScale();
}

// A scale of 0 means that there is nothing to place; picGraph_Mouse refuses clicks while it lasts.
void LogAnalyserWindow::updateXScale()
{
    xScale_ = recCount_ >= firstRec_ && recCount_ > 0
                  ? analyser::xScaleFor(picGraph_[0]->widthTwips(), firstRec_, recCount_)
                  : 0.0f;
}

// With a single record both buttons are off, as the cursor is at the first and the last record at
// once.
void LogAnalyserWindow::updateCursorButtons()
{
    const bool loaded = recCount_ > 0 && fraPosition_->isEnabled();
    btnMinus1_->setEnabled(loaded && cursorRec_ > firstRec_);
    btnPlus1_->setEnabled(loaded && cursorRec_ < recCount_);
}

void LogAnalyserWindow::applyScrollRange()
{
    const analyser::ScrollRange r = analyser::scrollRange(picGraph_[0]->widthTwips(), containerWidth_[0]);
    // Stored before the maximum is set: lowering the maximum can move the bar's value, which calls
    // positionChanged at once, and that multiplies by this step.
    scrollStep_ = r.step;
    scrollBar1_->setMaximum(r.max);
    scrollBar1_->setPageStep(r.largeChange);
}

void LogAnalyserWindow::positionChanged()
{
    // The last step may reach past the graph's end: the graph stops with its end in view.
    const double overhang = std::max(0.0, picGraph_[0]->widthTwips() - containerWidth_[0]);
    // With a graph of 20000, a container of 13950 and a step of 100, the overhang is 6050; value
    // 61 asks for 6100 and gets -6050. A graph no wider than its container has no overhang and
    // stays at 0.
    const double left = -std::min(double(std::int64_t(scrollBar1_->value()) * scrollStep_), overhang);
    picGraph_[0]->setLeftTwips(left);
    picGraph_[1]->setLeftTwips(left);
}

// --- read-out and cursor ----------------------------------------------------------------

void LogAnalyserWindow::showCursorValues()
{
    // logRead calls this before it turns away a log with too many columns, so the count is held to
    // the number of cells.
    const int n = std::min(int(loader_.columns().size()), kCells);
    // The record is read once for all its columns.
    logs::LogTable::Walker record(loader_.table(), cursorRec_);
    // If the record is not found, the cells are emptied so that no values of another record stay
    // on show.
    const bool found = record.next();
    for (int i = 0; i < n; ++i)
        lblParam_[std::size_t(i)]->setText(found ? record.field(i).text() : QString());
    recordNumber_->setText(QString::number(cursorRec_));
}

void LogAnalyserWindow::stepDown()
{
    // Record 1 is the first, so a step from there only turns the button off.
    if (cursorRec_ < 2) {
        btnMinus1_->setEnabled(false);
        return;
    }
    --cursorRec_;
    drawCursor();
    showCursorValues();
    updateCursorButtons();
}

void LogAnalyserWindow::stepUp()
{
    // The last record has the number recCount_ and can be reached; only the step beyond it is
    // refused.
    if (cursorRec_ >= recCount_) {
        btnPlus1_->setEnabled(false);
        return;
    }
    ++cursorRec_;
    drawCursor();
    showCursorValues();
    updateCursorButtons();
}

void LogAnalyserWindow::picGraph_Mouse(Qt::MouseButtons buttons, double x)
{
    // The buttons are compared as a whole, so left together with another button is ignored. The
    // test on the scale is written as a negation so that it turns away NaN as well as 0.
    if (buttons != Qt::LeftButton || !fraPosition_->isEnabled() || !(xScale_ > 0))
        return;
    // The line stays where the pointer is; the record is worked out from that position, and not
    // the other way round.
    picGraph_[0]->setCursorX(x);
    picGraph_[1]->setCursorX(x);
    cursorRec_ = analyser::cursorFromX(x, xScale_, firstRec_, recCount_);
    showCursorValues();
    updateCursorButtons();
}

void LogAnalyserWindow::drawCursor()
{
    if (!fraPosition_->isEnabled())
        return;
    // The first record lies at 0: with firstRec_ 1, record 101 and a scale of 2.5 the line goes to
    // 100 * 2.5 = 250.
    const double x = double(float(cursorRec_ - firstRec_) * xScale_);
    // Without a finite position the line stays where it was.
    if (!std::isfinite(x))
        return;
    picGraph_[0]->setCursorX(x);
    picGraph_[1]->setCursorX(x);
}

// --- traces -------------------------------------------------------------------------------

std::shared_ptr<const std::vector<float>> LogAnalyserWindow::columnValues(int column)
{
    // Filled at the first use and kept until the next log is loaded, so zooming, resizing or
    // ticking again does not read the table a second time.
    auto &kept = columnValues_[std::size_t(column)];
    if (!kept) {
        WaitPointer wait;
        analyser::TraceValues read =
            analyser::traceValues(loader_.table(), column, loader_.columns()[std::size_t(column)]);
        // Shared and constant, so a trace on either graph can hold the same values without a copy
        // of its own.
        kept = std::make_shared<const std::vector<float>>(std::move(read.values));
        // Said once per column; those fields are drawn as gaps.
        if (read.badFields > 0 && !badFieldsTold_[std::size_t(column)]) {
            badFieldsTold_[std::size_t(column)] = true;
            msgbox::show(kInvalidData + QStringLiteral("\n\n")
                             + langText(texts::AnalyserBadFields)
                                   .arg(loader_.columns()[std::size_t(column)].Name())
                                   .arg(read.badFields),
                         programTitle());
        }
    }
    return kept;
}

// Adds one trace without clearing the graph. A column the log does not have is passed over, and so
// is a log without records.
void LogAnalyserWindow::drawTrace(int column, int graph)
{
    if (column >= int(loader_.columns().size()) || recCount_ < firstRec_)
        return;
    const LogData &col = loader_.columns()[std::size_t(column)];
    // The cell takes the trace's colour on white, which makes the read-out serve as the legend of
    // the graphs.
    setColours(lblParam_[std::size_t(column)], analyser::traceColour(column), kWhiteBgr);
    updateXScale();
    yScale_ = analyser::yScaleFor(picGraph_[0]->heightTwips(), col);

    AnalyserGraph::Trace trace;
    trace.colour = colourFromBgr(analyser::traceColour(column));
    trace.values = columnValues(column);
    // Each trace carries the range of its own column, independent of the other traces on the
    // graph.
    trace.min = col.Min();
    trace.max = col.Max();
    picGraph_[std::size_t(graph)]->addTrace(std::move(trace));
}

// Callers must clear the graph first, or the ticked traces would be added a second time. A cell
// goes back to green on black only when its column is ticked for neither graph; one still ticked
// for the other graph keeps its trace colour.
void LogAnalyserWindow::redrawGraph(int graph)
{
    const auto &mine = graph == 0 ? graph1Boxes_ : graph2Boxes_;
    const auto &other = graph == 0 ? graph2Boxes_ : graph1Boxes_;
    for (int k = 0; k < kCells; ++k) {
        if (mine[std::size_t(k)]->isChecked())
            drawTrace(k, graph);
        else if (!other[std::size_t(k)]->isChecked())
            setColours(lblParam_[std::size_t(k)], kGreen, kBlackBgr);
    }
}

// The graph is emptied and rebuilt from all its ticks, so ticking and unticking need no separate
// handling. During a load there are no columns to draw from, and the call is ignored.
void LogAnalyserWindow::checkClick(int graph)
{
    if (isLoading())
        return;
    picGraph_[std::size_t(graph)]->clearTraces();
    redrawGraph(graph);
}

// --- zoom ------------------------------------------------------------------------------

void LogAnalyserWindow::zoomIn()
{
    const double n = analyser::zoomInWidth(picGraph_[0]->widthTwips());
    setGraphWidths(n, n);
    // At the greatest zoom the surface takes less than asked: the scroll range and the traces
    // still follow the width it did take, or the end of the log would be out of reach.
    picGraph_[0]->clearTraces();
    picGraph_[1]->clearTraces();
    scrollBar1_->setEnabled(true);
    btnZoomOut_->setEnabled(true);
    applyScrollRange();
    // The bar's value may be unchanged and send no signal, yet the offset has to be checked
    // against the new width.
    positionChanged();
    redrawGraph(0);
    redrawGraph(1);
    drawCursor();
    // The greatest zoom is recognised by a graph that took less than the width asked for. Zoom Out
    // enables the button again.
    if (picGraph_[0]->widthTwips() < n) {
        msgbox::show(kMaxZoom, programTitle());
        btnZoomIn_->setEnabled(false);
    }
}

void LogAnalyserWindow::zoomOut()
{
    picGraph_[0]->clearTraces();
    picGraph_[1]->clearTraces();
    const double n = analyser::zoomOutWidth(picGraph_[0]->widthTwips());
    const double c = containerWidth_[0];
    if (c > n || n < recCount_) {
        // The graph never gets narrower than its container or than one twip per record. In a
        // container of 14000 with 20000 records, a wanted 18000 becomes 20000 and the bar stays
        // on; with 5000 records, a wanted 12000 becomes 14000 and the bar goes off.
        const double floor = c > recCount_ ? c : double(recCount_);
        setGraphWidths(floor, floor);
        btnZoomOut_->setEnabled(false);
        scrollBar1_->setEnabled(c < recCount_);
        picGraph_[0]->setLeftTwips(0);
        picGraph_[1]->setLeftTwips(0);
    } else {
        setGraphWidths(n, n);
    }
    applyScrollRange();
    positionChanged();
    btnZoomIn_->setEnabled(true);
    redrawGraph(0);
    redrawGraph(1);
    drawCursor();
}

// --- layout ----------------------------------------------------------------------------------

void LogAnalyserWindow::arrangeControls()
{
    const QSize outer = frameGeometry().size();
    // The window is measured with its frame, at 15 twips to the pixel. When no units come back,
    // the controls keep their places.
    const auto units = analyser::layoutUnits(outer.width() * 15.0, outer.height() * 15.0);
    if (!units)
        return;
    const double W = std::lround(outer.width() * 15.0);
    const int colUnit = units->colUnit;
    const int rowUnit = units->rowUnit;
    const int fontBase = units->fontBase;

    for (int k = 0; k < kCells; ++k) {
        // Four cells stand under one another in each column: cell 6 is in column 1, row 2. With
        // colUnit 3000 and rowUnit 900 its frame starts at 3000 + 333 = 3333 and 1800 + 90 = 1890.
        const int c = k / 4;
        const int r = k % 4;
        QGroupBox *frame = cellBoxes_[std::size_t(k)];
        place(frame, c * colUnit + colUnit / 9, r * rowUnit + rowUnit / 10, 0.45 * colUnit, 0.8 * rowUnit);
        setPoints(frame, fontBase / 320);
        QLabel *label = lblParam_[std::size_t(k)];
        place(label, colUnit / 25, 0.25 * rowUnit, 0.37 * colUnit, 0.5 * rowUnit);
        setPoints(label, fontBase / 140, QStringLiteral("Arial"));
    }
    for (int k = 0; k < kCells; ++k) {
        const int c = k / 4;
        const int r = k % 4;
        // The two boxes stand one above the other to the right of their cell, whose frame ends at
        // about 0.56 of the column.
        place(graph1Boxes_[std::size_t(k)], c * colUnit + 0.6 * colUnit, r * rowUnit + 0.3 * rowUnit, 0.4 * colUnit, 195);
        place(graph2Boxes_[std::size_t(k)], c * colUnit + 0.6 * colUnit, r * rowUnit + 0.6 * rowUnit, 0.4 * colUnit, 240);
        setPoints(graph1Boxes_[std::size_t(k)], fontBase / 300);
        setPoints(graph2Boxes_[std::size_t(k)], fontBase / 300);
    }

    place(btnBrowse_, colUnit / 9, 4.1 * rowUnit, 0.45 * colUnit, 0.6 * rowUnit);
    setPoints(btnBrowse_, fontBase / 300);

    const double fw = 1.78 * colUnit;
    const double fh = 0.65 * rowUnit;
    place(fraPosition_, colUnit + colUnit / 9, 4 * rowUnit, fw, fh);
    setPoints(fraPosition_, fontBase / 320);
    const double top = 0.35 * fh;
    const double bw = 0.2 * fw;
    const double bh = 0.5 * fh;
    const double zoomInLeft = 120;
    // From here to the +1 button the positions are relative to the position frame, the parent of
    // these controls.
    place(btnZoomIn_, zoomInLeft, top, bw, bh);
    place(btnZoomOut_, zoomInLeft + bw, top, bw, bh);
    // The record number sits between two half-width buttons. With colUnit 3000, fw is 5340 and bw
    // 1068, so the group starts at 1.3 * 2256 = 2932.8 and ends at 5068.8, still inside the frame.
    const double minusLeft = 1.3 * (zoomInLeft + 2 * bw);
    place(btnMinus1_, minusLeft, top, 0.5 * bw, bh);
    place(recordNumber_, minusLeft + 0.5 * bw, top, bw, bh);
    place(btnPlus1_, minusLeft + 1.5 * bw, top, 0.5 * bw, bh);
    for (QWidget *w : {static_cast<QWidget *>(btnZoomIn_), static_cast<QWidget *>(btnZoomOut_),
                       static_cast<QWidget *>(btnMinus1_), static_cast<QWidget *>(btnPlus1_)})
        setPoints(w, fontBase / 320);
    setPoints(recordNumber_, fontBase / 230);

    const double gw = W - 0.26 * colUnit;
    const double gh = 3.6 * rowUnit;
    // The bar lies between the graphs. With rowUnit 900 the first graph runs from 4320 to 7560,
    // the bar to 7875 and the second graph to 11115.
    const double g1Top = 4.8 * rowUnit;
    place(fraGraph1_, colUnit / 9, g1Top, gw, gh);
    place(scrollBar1_, colUnit / 9, g1Top + gh, gw, 0.35 * rowUnit);
    place(fraGraph2_, colUnit / 9, g1Top + gh + 0.35 * rowUnit, gw, gh);
    setPoints(fraGraph1_, fontBase / 300);
    setPoints(fraGraph2_, fontBase / 300);
    const double cw = W - 0.34 * colUnit;
    const double ch = 3.25 * rowUnit;
    for (int g = 0; g < 2; ++g) {
        place(picContainer_[std::size_t(g)], colUnit / 25, 0.25 * rowUnit, cw, ch);
        // The visible width in twips, against which logRead, zoomOut and the scroll code measure
        // the graphs. It must be set before the widths are chosen below.
        containerWidth_[std::size_t(g)] = cw;
    }

    // Back to the unzoomed width.
    if (containerWidth_[0] < recCount_) {
        setGraphWidths(recCount_, recCount_);
        scrollBar1_->setEnabled(true);
    } else {
        setGraphWidths(containerWidth_[0], containerWidth_[1]);
        btnZoomOut_->setEnabled(false);
        scrollBar1_->setEnabled(false);
    }
    for (int g = 0; g < 2; ++g) {
        picGraph_[std::size_t(g)]->setHeightTwips(ch);
        picGraph_[std::size_t(g)]->setLeftTwips(0);
        picGraph_[std::size_t(g)]->move(0, 0);
    }
    applyScrollRange();
    // The graphs follow the bar wherever it stays, so view and bar always agree.
    positionChanged();

    // drawCursor leaves the line alone when no log is loaded, so it is first put at the left edge.
    picGraph_[0]->setCursorX(0);
    picGraph_[1]->setCursorX(0);
    drawCursor();
    // Rebuilds the traces for the new width and height; while a read is under way both calls
    // return at once.
    checkClick(0);
    checkClick(1);
}

void LogAnalyserWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void LogAnalyserWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layout counts the window frame, whose size may not be known before the window is shown.
    arrangeControls();
}

void LogAnalyserWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LogAnalyserWindow::closeEvent(QCloseEvent *event)
{
    // A read under way stops at its next block and shows nothing; the window goes at once.
    dropLoad();
    QWidget::closeEvent(event);
}
