/*
 * Shows the wide-band readings on a needle gauge, a rolling chart and two status texts, and holds
 * the decoding, chart and layout helpers of wbo2. The constructor creates the controls and loads
 * colours, chart settings and headings; positions and the gauge's scale follow in arrangeControls
 * at each resize. WBO2show feeds gauge and chart and ends in showStatus, which can also be called
 * alone when a reading has no ratio. Without readings both return at once.
 */
#include "driving/ui/WideBandWindow.h"

#include "platform/Convert.h"
#include "params/SharedData.h"
#include "params/WideBandReadings.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "driving/WideBandView.h"
#include "driving/ui/Graph.h"
#include "lang/Texts.h"

#include <QKeyEvent>
#include <cmath>
#include <limits>

namespace {

constexpr int kWbo2Entry = 24;
// Designed client area 12525 x 9915 twips.
constexpr int kDesignedWidth = 12525 / twips::kPerPixel;
constexpr int kDesignedHeight = 9915 / twips::kPerPixel;

} // namespace

namespace wbo2 {

// Each step tests what the one before left: 200 becomes 72, then 8. Fractions and negative values
// stay as they are for the tables to turn down, and 256 ends as 32, which has no row either.
float reduce(float code)
{
    if (code >= 128)
        code -= 128;
    if (code >= 64)
        code -= 64;
    if (code >= 32)
        code -= 32;
    return code;
}

std::optional<StatusChange> widebandStatus(float reduced)
{
    // The null rows 0, 3 and 5 are dealt with below, before the table is read.
    static const char *const shown[] = {nullptr, "Wideband Sense", "Wideband Cold", nullptr, "Wideband Config",
                                        nullptr, "O2", "INCALIB", "RQCALIB", "WARMUP", "HTRCAL", "ERROR",
                                        "FLASHLEV", "SERMODE", "NOTLAMBDA", "INVALID"};
    // NaN passes both range tests but differs from its own floor, so it is turned down here,
    // before the conversion to int.
    if (reduced < 0 || reduced > 15 || reduced != std::floor(reduced))
        return std::nullopt;
    const int code = int(reduced);
    // Code 0 replaces the text although it hides it; codes 3 and 5 hide it and keep the old
    // wording.
    if (code == 0)
        return StatusChange{false, QStringLiteral("Wideband null/off")};
    if (code == 3 || code == 5)
        return StatusChange{false, std::nullopt};
    return StatusChange{true, QString::fromLatin1(shown[code])};
}

std::optional<StatusChange> heaterStatus(float reduced)
{
    static const char *const shown[] = {nullptr, "Vbatt high", "Vbatt low", "Heater short", "Heater open circuit",
                                        "FET failure"};
    if (reduced < 0 || reduced > 5 || reduced != std::floor(reduced))
        return std::nullopt;
    const int code = int(reduced);
    // Hides the text and keeps its wording; the null row 0 is never read.
    if (code == 0)
        return StatusChange{false, std::nullopt};
    return StatusChange{true, QString::fromLatin1(shown[code])};
}

void showStatus(float code, AutoSizeLabel *heading, AutoSizeLabel *text, std::optional<StatusChange> (*table)(float))
{
    // Takes the code before reduction, which would remove the very bits the heading depends on: 40
    // shows the heading for both tables, 8 for the controller's alone.
    heading->setVisible(headingShown(code, table == &widebandStatus));
    const auto change = table(reduce(code));
    // A code without a row leaves the text and its visibility as they were; the heading has
    // already followed the code.
    if (!change)
        return;
    if (change->text)
        text->setText(*change->text);
    text->setVisible(change->visible);
}

void setupGraph(Graph *graph)
{
    graph->setFadeIn(false);
    graph->setMaxValue(30);
    graph->setMinValue(5);
    graph->setYGridInc(5);
    graph->setXGridInc(5);
    graph->setBackColor(0);
    graph->setGridColor(0x8000);
    graph->setFixedPoints(80);
    graph->setShowAxis(false);
    graph->setShowGrid(true);
}

void setupDataset(Graph *graph)
{
    const auto set = graph->datasets().add();
    set->setShowPoints(false);
    set->setShowBars(false);
    set->setShowLines(true);
    set->setShowCaps(false);
    set->setLineColor(0xFF00);
}

void addReading(Graph *graph, float afr)
{
    graph->setRedraw(false);
    // Item 1 is the data set that setupDataset adds, so that function must have run first.
    graph->datasets().item(1)->points().add(double(afr));
    graph->setRedraw(true);
}

std::optional<Measures> measures(double outerWidth, double outerHeight)
{
    const auto w = convert::roundToInt32(outerWidth);
    const auto h = convert::roundToInt32(outerHeight);
    if (!w || !h)
        return std::nullopt;
    // Whole-number division: 12525 by 9915 twips give q 3131 and t 4957. Heights up to 65535 pass,
    // as their half still fits 16 bits.
    const std::int32_t half = *h / 2;
    if (half < -32768 || half > 32767)
        return std::nullopt; // too tall for the layout's measure: nothing is placed
    return Measures{*w / 4, std::int16_t(half)};
}

std::optional<Measures> windowMeasures(const QWidget &window)
{
    if (window.isMinimized())
        return std::nullopt;
    // The outer size includes the title bar and borders, so the layout's fractions refer to more
    // than the client area.
    const QSize outer = window.frameGeometry().size();
    const auto m = measures(outer.width() * twips::kPerPixel, outer.height() * twips::kPerPixel);
    // A zero measure would give the controls no size; with no measures the caller keeps the last
    // layout.
    if (!m || m->q <= 0 || m->t <= 0)
        return std::nullopt;
    return m;
}

} // namespace wbo2

WideBandWindow::WideBandWindow(QWidget *owner, const WideBandReadings *readings)
    : QWidget(owner, Qt::Window), readings_(readings)
{
    setObjectName(QStringLiteral("WideBandWindow"));
    setAutoFillBackground(true);
    picGauge_ = new PictureBox(this);
    picGauge_->setObjectName(QStringLiteral("picGauge"));
    needle_ = picGauge_->addLine();
    lblName_ = new AutoSizeLabel(QStringLiteral("AFR"), picGauge_);
    lblMax_ = new AutoSizeLabel(picGauge_);
    lblValue_ = new AutoSizeLabel(picGauge_);
    for (AutoSizeLabel *label : {lblName_, lblMax_, lblValue_})
        label->setFontName(QStringLiteral("Arial"));
    connect(lblMax_, &AutoSizeLabel::clicked, this, [this] { gauge_.resetPeak(); });

    ratioGraph_ = new Graph(this);
    ratioGraph_->setObjectName(QStringLiteral("ratioGraph"));


    // Qt holds back the resize event of a window not yet shown, so arrangeControls first runs
    // after loadSettings has set the colours and headings.
    resize(kDesignedWidth, kDesignedHeight);
    loadSettings();
}

void WideBandWindow::loadSettings()
{
    getColours();
    wbo2::setupGraph(ratioGraph_);
    // Adds a data set at every call, while addReading writes to the first one: run this once per
    // window.
    wbo2::setupDataset(ratioGraph_);
    setCaptions();
}

// Only stores the colours; the controls take them on at the next arrangeControls.
void WideBandWindow::getColours() { colours_ = GaugeColours::read(); }

void WideBandWindow::setCaptions()
{
    setWindowTitle(langText(texts::Wbo2Caption));
    status_.setHeadings();
}

void WideBandWindow::arrangeControls()
{
    const auto m = wbo2::windowMeasures(*this);
    if (!m)
        return;
    const double q = m->q;
    const double t = m->t;
    // The window is 4q wide and 2t high. The gauge takes the middle half of the width, with q 3131
    // from 3131 to 9393, and ends at 1.1t; the chart runs below it from 1.2t to 1.8t.
    picGauge_->setGeometryTwips(q, float(0.1 * t), 2 * q, t);
    ratioGraph_->setGeometry(twips::toPixels(float(0.1 * q)), twips::toPixels(float(1.2 * t)),
                         twips::toPixels(float(3.7 * q)), twips::toPixels(float(0.6 * t)));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, colourFromBgr(colours_.GaugeWindow, QPalette()));
    setPalette(pal);
    picGauge_->setBackColor(colours_.GaugeBack);
    picGauge_->setForeColor(colours_.GaugeDigits);
    lblMax_->setForeColor(colours_.GaugeMax);
    lblValue_->setForeColor(colours_.GaugeValue);
    lblName_->setForeColor(colours_.GaugeName);
    needle_->setBorderColor(colours_.GaugeNeedle);

    // The limits are read again at each layout, so a change in the catalogue reaches the gauge
    // with the next resize.
    const GaugeInfo &p = shared().catalogue()[kWbo2Entry];
    gauge_.configure(picGauge_, needle_, lblMax_, lblValue_, lblName_, p.minVal(), p.maxVal(), p.warnVal(), p.tickerNum(),
                     p.subTickerNum(), std::int16_t(p.decPointNum()), p.vAlert());

    status_.arrange(q, float(3.1 * q), float(0.2 * t));
}

void WideBandWindow::WBO2show()
{
    if (!readings_)
        return;
    // During a controller status cell 0 holds an older ratio: no reading for the gauge.
    gauge_.setValue(readings_->currentRatio());
    wbo2::addReading(ratioGraph_, readings_->value(WideBandReadings::kRatio));
    // Comes last, so that the text for a missing ratio is not overwritten by the gauge update
    // above.
    showStatus();
}

void WideBandWindow::showStatus()
{
    if (!readings_)
        return;
    // A status carries no ratio: the gauge shows none rather than the last one.
    if (!readings_->current()) {
        // The gauge is set before the label, so kNoRatio is what stays in lblValue_ whatever the
        // gauge writes there.
        gauge_.setValue(std::numeric_limits<float>::quiet_NaN());
        lblValue_->setText(wideband::kNoRatio);
    }
    status_.show(readings_->values());
}

void WideBandWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void WideBandWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
