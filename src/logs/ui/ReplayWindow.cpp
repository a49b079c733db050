#include "logs/ui/ReplayWindow.h"

#include "common/Failure.h"
#include "common/ProgramTitle.h"
#include "params/SharedData.h"
#include "display/LampBand.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/DataDisplayWindow.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "logs/GaugeFields.h"
#include "logs/ui/OpenLogQuestion.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <limits>

namespace {


// Client area the windows open with, twips.
constexpr int kInitialWidthTwips = 14070;
constexpr int kInitialHeightTwips = 11010;

QFont arial(bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(bold);
    return font;
}

void setFontPoints(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPixelSize(twips::fontPixelSize(points));
    widget->setFont(font);
}

} // namespace

ReplayWindow::ReplayWindow(QWidget *owner, bool modern) : QWidget(owner, Qt::Window), modern_(modern)
{
    fraPosition_ = new QGroupBox(this);
    fraPosition_->setFont(arial());
    scrollBar1_ = new QScrollBar(Qt::Horizontal, fraPosition_);
    scrollBar1_->setRange(1, 32765);
    scrollBar1_->setSingleStep(1);
    scrollBar1_->setPageStep(10);
    scrollBar1_->setValue(1);
    fraSpeed_ = new QGroupBox(this);
    fraSpeed_->setFont(arial());
    scrollBar2_ = new QScrollBar(Qt::Horizontal, fraSpeed_);
    scrollBar2_->setRange(1, 250);
    scrollBar2_->setSingleStep(1);
    scrollBar2_->setPageStep(20);
    scrollBar2_->setValue(kDefaultSpeed);
    fraPosition_->setEnabled(false);
    fraSpeed_->setEnabled(false);

    auto makeButton = [this](const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setFont(arial());
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    btnPlay_ = makeButton(QStringLiteral("Play"));
    btnStop_ = makeButton(QStringLiteral("Stop"));
    btnBrowse_ = makeButton(QStringLiteral("Open"));
    btnPlay_->setEnabled(false);
    btnStop_->setEnabled(false);

    for (int i = 0; i < kLampPairs; ++i) {
        auto *name = new AutoSizeLabel(this);
        name->setFontName(QStringLiteral("Arial"));
        name->setFontBold(true);
        name->setEnabled(false);
        // Made after the name, so a wide state text ("High") lies over the name's dash, not under it.
        auto *state = new AutoSizeLabel(this);
        state->setFontName(QStringLiteral("Arial"));
        state->setFontBold(true);
        state->setOpaque(true);
        state->setEnabled(false);
        lblOnOff_[std::size_t(i)] = state;
        lblRegister_[std::size_t(i)] = name;
    }

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(true);
    progress_->hide();

    connect(btnBrowse_, &QPushButton::clicked, this, &ReplayWindow::browse);
    connect(btnPlay_, &QPushButton::clicked, this, &ReplayWindow::play);
    connect(btnStop_, &QPushButton::clicked, this, &ReplayWindow::stop);
    // Dragging the thumb shows the records live, as a release or a click does.
    connect(scrollBar1_, &QScrollBar::valueChanged, this, &ReplayWindow::positionChanged);
    connect(scrollBar2_, &QScrollBar::valueChanged, this, &ReplayWindow::speedChanged);
    connect(&playPace_, &TickTimer::timeout, this, &ReplayWindow::playStep);

    setFocusPolicy(Qt::StrongFocus);
    // Smaller, the lamps' and the gauges' texts would shrink past reading.
    setMinimumSize(lampband::kLeastWidth, lampband::kLeastHeight);
    resize(twips::toPixels(kInitialWidthTwips), twips::toPixels(kInitialHeightTwips));
    // The program ends when its main window closes: a replay playing then stops, and the
    // window goes with it.
    if (owner)
        owner->window()->installEventFilter(this);
}

bool ReplayWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == parentWidget()->window() && (isReplaying() || isLoading())) {
        stop();
        close(); // a read under way stops with it
    }
    return QWidget::eventFilter(watched, event);
}

ReplayWindow::~ReplayWindow() { dropLoad(); }

void ReplayWindow::dropLoad()
{
    // Connected while the window waits for the read's end.
    if (!isLoading() || !loadJob_.disconnect(this))
        return;
    loadJob_.cancel();
    QApplication::restoreOverrideCursor();
    progress_->hide();
    btnBrowse_->setEnabled(true);
}

void ReplayWindow::finishLoad()
{
    for (int i = 0; i < kLampPairs; ++i) {
        lblOnOff_[std::size_t(i)]->setText(QString());
        lblRegister_[std::size_t(i)]->setText(QString());
    }
    stopReplay_ = true;
    setCaptions();
}

void ReplayWindow::setCaptions()
{
    setWindowTitle(langText(texts::ReplayCaption));
    fraPosition_->setTitle(langText(texts::ReplayPosition));
    fraSpeed_->setTitle(langText(texts::ReplaySpeed));
    btnPlay_->setText(langText(texts::ReplayPlay));
    btnStop_->setText(langText(texts::ReplayStop));
    btnBrowse_->setText(langText(texts::ReplayOpen));
    progress_->setFormat(langText(texts::ReplayLoading) + QStringLiteral(" %p%"));
}

QString ReplayWindow::askOpenFileName() { return logs::askLogFileToOpen(this, langText(texts::ReplayCaption)); }

void ReplayWindow::browse()
{
    if (isLoading() || isReplaying())
        return;
    const QString chosen = askOpenFileName();
    // A cancel keeps the loaded log, its position and the caption.
    if (chosen.isEmpty())
        return;
    logFileName_ = chosen;
    setWindowTitle(langText(texts::ReplayCaption) + QStringLiteral(" - ") + logFileName_);
    resetReplay();
    loadLogFile();
}

void ReplayWindow::resetReplay()
{
    loader_ = logs::LogFileLoader();
    recordShown_ = false;
    posStep_ = 1;
    for (int i = 0; i < kLampPairs; ++i) {
        AutoSizeLabel *name = lblRegister_[std::size_t(i)];
        AutoSizeLabel *state = lblOnOff_[std::size_t(i)];
        name->setText(QString());
        name->setEnabled(false);
        state->setText(QString());
        state->setEnabled(false);
        state->setBackColor(lampResetColour());
    }
    for (int i = 0; i < kCells; ++i)
        resetGauge(i);
    scrollBar1_->setValue(1);
    setReady(false);
    btnBrowse_->setEnabled(false);
}

void ReplayWindow::setReady(bool ready)
{
    btnPlay_->setEnabled(ready);
    btnBrowse_->setEnabled(ready);
    scrollBar1_->setEnabled(ready);
    scrollBar2_->setEnabled(ready);
    fraPosition_->setEnabled(ready);
    fraSpeed_->setEnabled(ready);
}

void ReplayWindow::showLoadProgress(const logs::LoadProgress &where)
{
    const double part = where.total > 0 ? double(where.done) / double(where.total) : 1.0;
    progress_->setValue(int(part * 1000));
}

void ReplayWindow::loadLogFile()
{
    progress_->setValue(0);
    progress_->show();
    progress_->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Fields a gauge cannot show are gaps of their column, not a broken log: counted on the
    // worker, with the read.
    auto badFields = std::make_shared<std::vector<std::int32_t>>();
    loadJob_.disconnect(this);
    connect(&loadJob_, &logs::LogLoadJob::progress, this, &ReplayWindow::showLoadProgress);
    connect(&loadJob_, &logs::LogLoadJob::finished, this, [this, badFields](bool read) {
        QApplication::restoreOverrideCursor();
        progress_->hide();
        loader_ = loadJob_.takeLoader();
        logRead(read, *badFields);
    });
    loadJob_.start(logs::LogFileLoader(), logFileName_, [badFields](logs::LogFileLoader &loader) {
        std::vector<LogData> &columns = loader.columns();
        badFields->assign(columns.size(), 0);
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].isGauge())
                (*badFields)[c] = logs::fitToGauge(columns[c], loader.table(), loader.numberCount(int(c)));
    });
}

bool ReplayWindow::logRead(bool read, const std::vector<std::int32_t> &badFields)
{
    if (!read) {
        if (loader_.error().kind == logs::LoadError::Kind::Cancelled)
            btnBrowse_->setEnabled(true);
        else
            loadFailed(loader_.error().text());
        return false;
    }

    std::vector<LogData> &columns = loader_.columns();
    int badColumn = -1;
    if (!guarded([&] { badColumn = logs::applyCatalogue(columns, shared().catalogue()); }))
        badColumn = 0;
    if (badColumn >= 0) {
        loadFailed(langText(texts::ReplayScaleTooLarge).arg(columns[std::size_t(badColumn)].Name()));
        return false;
    }

    const replay::PositionScale scale = replay::positionScale(loader_.recCount());
    posStep_ = scale.posStep;
    // A log without records still gets a bar of one unit: the bar cannot span less.
    scrollBar1_->setRange(1, std::max(1, scale.barMax));

    int g = 0;
    int l = 0;
    QStringList notes;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const LogData &column = columns[c];
        if (column.isGauge() && g < kCells) {
            if (!setupGauge(g, column)) {
                loadFailed(langText(texts::ReplayScaleTooLarge).arg(column.Name()));
                return false;
            }
            if (badFields[c] > 0)
                notes << langText(texts::ReplayBadFields).arg(column.Name()).arg(badFields[c]);
            ++g;
        } else if (!column.isGauge() && l < kLampSlots) {
            lblRegister_[std::size_t(l)]->setEnabled(true);
            lblRegister_[std::size_t(l)]->setText(QStringLiteral(" - ") + column.Name());
            lblOnOff_[std::size_t(l)]->setEnabled(true);
            ++l;
        }
    }
    setReady(true);
    replayPos_ = 1;
    // Record 1 is on the gauges as soon as the log is in; Play goes on from it.
    setDataDisplay();
    // Told once, with the load: a box in the middle of a replay would hold it up.
    if (loader_.droppedLine() > 0)
        notes << langText(texts::LogCutRecordDropped).arg(loader_.droppedLine());
    if (!notes.isEmpty())
        msgbox::show(notes.join(QLatin1Char('\n')), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Information);
    return true;
}

void ReplayWindow::loadFailed(const QString &reason)
{
    QString text = langText(texts::ReplayInvalidLog);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    msgbox::show(text, programTitle(), msgbox::Buttons::Ok, msgbox::Icon::None);
    btnBrowse_->setEnabled(true);
}

void ReplayWindow::play()
{
    if (isLoading() || !btnPlay_->isEnabled())
        return;
    btnPlay_->setEnabled(false);
    btnStop_->setEnabled(true);
    btnBrowse_->setEnabled(false);
    stopReplay_ = false;
    // Each record stays for the speed bar's time from the moment it is shown, drawing included.
    playPace_.restartPace();
    playStep();
}

void ReplayWindow::playStep()
{
    // A log without records has nothing to play: the play ends at once.
    if (replayPos_ >= recCount() || stopReplay_) {
        endPlay();
        return;
    }
    ++replayPos_;
    // Every record is shown, also between two units of a bar that spans many records;
    // the bar follows without showing the record again or moving the replay.
    setDataDisplay();
    playMovesBar_ = true;
    scrollBar1_->setValue(replayPos_ == recCount() ? scrollBar1_->maximum() : replayPos_ / posStep_);
    playMovesBar_ = false;
    playPace_.startPaced(scrollBar2_->value());
}

void ReplayWindow::endPlay()
{
    playPace_.stop();
    stopReplay_ = true;
    btnStop_->setEnabled(false);
    btnPlay_->setEnabled(true);
    btnBrowse_->setEnabled(true);
}

void ReplayWindow::stop() { endPlay(); }

void ReplayWindow::positionChanged(int value)
{
    // The bar's last unit may reach past the last record: it shows the last record.
    const std::int64_t p = std::min<std::int64_t>(std::int64_t(value) * posStep_, std::max(1, recCount()));
    scrollBar1_->setToolTip(QString::number(p));
    if (playMovesBar_)
        return;
    replayPos_ = std::int32_t(p);
    setDataDisplay();
}

void ReplayWindow::speedChanged(int value) { scrollBar2_->setToolTip(replay::speedTip(value)); }

void ReplayWindow::setDataDisplay()
{
    const logs::LogTable &table = loader_.table();
    if (replayPos_ < 1 || replayPos_ > table.recordCount())
        return;
    recordShown_ = true;
    int g = 0;
    int l = 0;
    const std::vector<LogData> &columns = loader_.columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        const logs::LogField field = table.field(replayPos_, c);
        if (columns[std::size_t(c)].isGauge()) {
            if (g >= kCells)
                continue;
            // A field that is no number, or one no gauge can hold, is no reading for this
            // record: its gauge shows none (never another record's); the other columns move on.
            const auto value = field.value();
            showValue(g, value && logs::gaugeHolds(*value) ? *value : std::numeric_limits<float>::quiet_NaN());
            ++g;
        } else if (l < kLampSlots) {
            ChangelblOnOff(*lblOnOff_[std::size_t(l)], field.text());
            ++l;
        }
    }
}

void ReplayWindow::ChangelblOnOff(AutoSizeLabel &lblOnOff, const QString &Value)
{
    if (lblOnOff.text() == Value)
        return;
    lblOnOff.setText(Value);
    if (const auto colour = replay::lampColour(Value))
        lblOnOff.setBackColor(*colour);
}

replay::ReplayLayout ReplayWindow::currentLayout() const
{
    // Outer size, title bar and borders included; before the window is mapped, its client size.
    const QRect outer = frameGeometry();
    return replay::ReplayLayout::fromOuterSize(double(outer.width()) * twips::kPerPixel,
                                               double(outer.height()) * twips::kPerPixel,
                                               double(height()) * twips::kPerPixel);
}

void ReplayWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void ReplayWindow::arrangeControls()
{
    using replay::ReplayLayout;
    paintWindow();
    const ReplayLayout layout = currentLayout();
    if (!layout.cellsFit())
        return;
    for (int i = 0; i < kCells; ++i)
        placeCell(i, ReplayLayout::toPixels(layout.cell(i)));
    if (layout.barsFit()) {
        const int framePoints = layout.frameFontPoints(modern_);
        const QRect bar = ReplayLayout::toPixels(layout.barInFrame());
        for (QGroupBox *frame : {fraPosition_, fraSpeed_}) {
            frame->setGeometry(
                ReplayLayout::toPixels(frame == fraPosition_ ? layout.positionFrame() : layout.speedFrame()));
            setFontPoints(frame, framePoints);
        }
        scrollBar1_->setGeometry(bar);
        scrollBar2_->setGeometry(bar);
        // The speed frame lies a little over the position frame; its bar must stay reachable.
        fraPosition_->raise();
    }
    if (layout.buttonsFit()) {
        int k = 0;
        for (QPushButton *button : {btnPlay_, btnStop_, btnBrowse_}) {
            button->setGeometry(ReplayLayout::toPixels(layout.button(k++)));
            setFontPoints(button, layout.buttonFontPoints());
        }
        const QRect first = ReplayLayout::toPixels(layout.button(0));
        const QRect last = ReplayLayout::toPixels(layout.button(2));
        progress_->setGeometry(QRect(first.topLeft(), last.bottomRight()));
    }
    if (layout.lampsFit()) {
        for (int i = 0; i < kLampPairs; ++i) {
            AutoSizeLabel *name = lblRegister_[std::size_t(i)];
            AutoSizeLabel *state = lblOnOff_[std::size_t(i)];
            name->setTop(layout.lampName(i).y());
            name->setFontSize(layout.lampNameFontPoints());
            state->setLeft(layout.lampState(i).x());
            state->setTop(layout.lampState(i).y());
            state->setFontSize(layout.lampStateFontPoints());
            // After the widest state text: "Rich" or "High" never runs into the name.
            name->setLeft(std::max<double>(layout.lampName(i).x(),
                                           state->left() + DataDisplayWindow::widestLampText(*state)));
        }
        paintLamps();
    }
    redrawGauges();
}

void ReplayWindow::closeEvent(QCloseEvent *event)
{
    if (isReplaying()) {
        event->ignore();
        msgbox::show(langText(texts::ReplayStopBeforeClosing), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::None);
        return;
    }
    // A read under way stops at its next block and shows nothing; the window goes at once.
    dropLoad();
    event->accept();
    unloading();
}

void ReplayWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
