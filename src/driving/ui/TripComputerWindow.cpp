#include "driving/ui/TripComputerWindow.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "common/ProgramTitle.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/StallNotice.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "platform/Tick.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kWhite = 0xFFFFFF;
// The totals are also stored while driving, so a crash or a pulled plug loses little.
constexpr std::uint32_t kSaveEveryMs = 10000;

QFont fontOf(const QString &family, int points, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(std::max(1, twips::fontPixelSize(points)));
    font.setBold(bold);
    return font;
}

int roundedDiv(double value, int divisor) { return convert::roundToInt32(value).value_or(0) / divisor; }

} // namespace

TripComputerWindow::TripComputerWindow(QWidget *owner, ChainControl *link, const LiveValues *live,
                                       const UserPreferences &prefs)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), link_(link), live_(live ? live : new LiveValues(this)),
      prefs_(prefs)
{
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, colourFromBgr(kBlack));
    dark.setColor(QPalette::WindowText, colourFromBgr(kWhite));
    dark.setColor(QPalette::Base, colourFromBgr(kBlack));
    dark.setColor(QPalette::Text, colourFromBgr(kWhite));
    setPalette(dark);

    // The grid lines lie beneath the bar's container, as lines drawn on the window do.
    for (auto &line : gridLines_) {
        line = new BarLine(this);
        line->setBorderColor(kWhite);
        line->setBorderWidth(2);
    }
    barContainer_ = new BarBox(this);
    barContainer_->setBackColor(0xC0C0C0);
    barFill_ = new BarBox(barContainer_);
    barFill_->setBackColor(0x00C000);
    barEdge_ = new BarLine(barFill_);
    barEdge_->setBorderColor(0x006000);
    barEdge_->setBorderWidth(2);
    barEdge_->setEnds(0, 15, 0, 15);
    for (auto &label : scaleLabels_) {
        label = new AutoSizeLabel(this);
        label->setFontName(QStringLiteral("Arial"));
        label->setForeColor(kWhite);
        label->setBackColor(kBlack);
    }
    for (std::size_t k = 0; k < frames_.size(); ++k) {
        frames_[k] = new QGroupBox(this);
        values_[k] = new PlainLabel(QStringLiteral("0.0"), frames_[k]);
        values_[k]->setAlignment(Qt::AlignCenter);
        values_[k]->setAutoFillBackground(true);
    }
    btnReset_ = new QPushButton(this);
    QPalette grey = btnReset_->palette();
    grey.setColor(QPalette::Button, colourFromBgr(0x404040));
    // Dark text on the dark grey face would not be read.
    grey.setColor(QPalette::ButtonText, colourFromBgr(kWhite));
    btnReset_->setPalette(grey);
    btnReset_->setFocusPolicy(Qt::NoFocus);
    connect(btnReset_, &QPushButton::clicked, this, &TripComputerWindow::reset);

    resize(twips::toPixels(0, 0, 10170, 5340).size());
    loadSettings();
    arrangeControls();
}

TripComputerWindow::~TripComputerWindow()
{
    // Closed with its owner, without a close of its own: the totals are still kept.
    if (!unloaded_)
        trip_.saveTotals();
}

void TripComputerWindow::loadSettings()
{
    econBar_.configure(*barContainer_, *barFill_, *gridLines_[0], *gridLines_[1], *gridLines_[2], *gridLines_[3],
                       *scaleLabels_[0], *scaleLabels_[1], *scaleLabels_[2], *scaleLabels_[3], *barEdge_, 0, 30);
    trip_.start(tick::now());
    lastSave_ = tick::now();
    // A total that does not read is named in the one message of unreadable settings (at
    // start-up, or once when the file changed since), not at each opening.
    trip_.load();
    setCaptions();
    if (prefs_.mph()) {
        frames_[0]->setTitle(langText(texts::TripDistanceMiles));
        frames_[1]->setTitle(langText(trip_.usGallonUnits ? texts::TripFuelUsGallons : texts::TripFuelGallons));
        frames_[2]->setTitle(langText(trip_.usGallonUnits ? texts::TripEconomyMpgUs : texts::TripEconomyMpg));
        frames_[3]->setTitle(langText(trip_.usGallonUnits ? texts::TripCurrentMpgUs : texts::TripCurrentMpg));
    }
    // The stored totals show at once, not only from the first sample on.
    showFigures(trip_.figures(prefs_.mph()));
}

void TripComputerWindow::setCaptions()
{
    setWindowTitle(langText(texts::TripCaption));
    frames_[0]->setTitle(langText(texts::TripDistanceKm));
    frames_[1]->setTitle(langText(texts::TripFuelLitres));
    frames_[2]->setTitle(langText(texts::TripEconomyMetric));
    frames_[3]->setTitle(langText(texts::TripCurrentMetric));
    btnReset_->setText(langText(texts::TripReset));
}

void TripComputerWindow::arrangeControls()
{
    const double W = width() * twips::kPerPixel;
    const double H = height() * twips::kPerPixel;
    const double c = convert::roundToInt32(W / 3).value_or(0);
    const double r = convert::roundToInt32(H / 4).value_or(0);
    barContainer_->setRectTwips(1.2 * c, 0.05 * H, 0.6 * c, 0.9 * H);
    const double frameTwips[4][2] = {{0.1, 0.6}, {0.1, 1.6}, {0.1, 2.6}, {2.1, 1.6}};
    for (std::size_t k = 0; k < frames_.size(); ++k) {
        const double fw = 0.8 * c, fh = 0.8 * r;
        frames_[k]->setGeometry(twips::toPixels(frameTwips[k][0] * c, frameTwips[k][1] * r, fw, fh));
        values_[k]->setGeometry(twips::toPixels(0.1 * fw, 0.21 * fh, 0.8 * fw, 0.7 * fh));
    }
    btnReset_->setGeometry(twips::toPixels(2.2 * c, 0.7 * r, 0.6 * c, 0.6 * r));

    const double fw = 0.8 * c, fh = 0.8 * r;
    const int framePoints = fw > fh ? roundedDiv(fh, 120) : roundedDiv(fw, 35);
    const double lw = 0.8 * fw, lh = 0.7 * fh;
    const int labelPoints = lw > lh ? roundedDiv(lh, 28) : roundedDiv(lw, 35);
    for (std::size_t k = 0; k < frames_.size(); ++k) {
        frames_[k]->setFont(fontOf(QStringLiteral("Arial Narrow"), framePoints));
        values_[k]->setFont(fontOf(QStringLiteral("Arial"), labelPoints));
    }
    btnReset_->setFont(fontOf(QStringLiteral("Arial"), convert::roundToInt32(0.7 * labelPoints).value_or(8)));
    setupBar();
}

void TripComputerWindow::setupBar()
{
    econBar_.configure(*barContainer_, *barFill_, *gridLines_[0], *gridLines_[1], *gridLines_[2], *gridLines_[3],
                       *scaleLabels_[0], *scaleLabels_[1], *scaleLabels_[2], *scaleLabels_[3], *barEdge_, 0, 30);
    // The bar follows its new container at once rather than at the next sample.
    econBar_.refresh();
}

void TripComputerWindow::setTripDisplay()
{
    guarded([this] {
        const LiveValues::Values &values = live_->values();
        const std::uint32_t now = tick::now();
        // Blocks without a frame while no data comes repeat old values: they count nothing.
        if (noData_ != nodata::Cause::None)
            trip_.pause(now);
        else
            trip_.sample(values[0], values[6], values[12], now);
        showFigures(trip_.figures(prefs_.mph()));
        if (std::uint32_t(now - lastSave_) >= kSaveEveryMs) {
            lastSave_ = now;
            trip_.saveTotals();
        }
    });
}

void TripComputerWindow::showNoData(nodata::Cause cause)
{
    noData_ = cause;
    if (cause != nodata::Cause::None) {
        trip_.pause(tick::now());
        showFigures(trip_.figures(prefs_.mph()));
    }
    stallnotice::show(this, nodata::notice(cause, langText(texts::TripNoData)));
}

void TripComputerWindow::showFigures(const driving::TripComputer::Figures &figures)
{
    values_[0]->setText(figures.distance);
    values_[1]->setText(figures.fuel);
    if (figures.currentEconomy)
        values_[3]->setText(*figures.currentEconomy);
    if (figures.tripEconomy)
        values_[2]->setText(*figures.tripEconomy);
    // No current economy: an empty container, not a bar left where an old figure put it.
    if (!figures.currentKnown) {
        barFill_->hide();
    } else if (figures.bar) {
        econBar_.setValue(*figures.bar);
        barFill_->show();
    }
}

void TripComputerWindow::reset()
{
    trip_.reset();
    // Stored at once: a reset is not undone by a crash before the window closes.
    trip_.saveTotals();
}

void TripComputerWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    unloaded_ = true;
    if (!trip_.saveTotals())
        msgbox::show(langText(texts::TripTotalsNotSaved), programTitle(), msgbox::Buttons::Ok,
                     msgbox::Icon::Exclamation);
    if (link_)
        link_->endChain();
}

void TripComputerWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TripComputerWindow::mousePressEvent(QMouseEvent *)
{
    // No title bar and no close box: a press on the window closes it.
    close();
}

void TripComputerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (barContainer_)
        arrangeControls();
}
