#include "display/ui/ClassicDashboard.h"

#include "params/SharedData.h"
#include "display/LiveDataStates.h"
#include "display/SelectionChanges.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/Beeper.h"
#include "display/ui/FilledShape.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const GaugeInfo *dashParam(const GaugeSelections &selections, int i)
{
    const int index = catalogueIndex(selections.dashSelection()[i]);
    return index < 0 ? nullptr : &shared().catalogue()[index];
}

} // namespace

ClassicDashboard::ClassicDashboard(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                                   const GaugeSelections *selections)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), link_(link), live_(live ? live : new LiveValues(this)),
      stream_(stream), selections_(selections ? *selections : GaugeSelections::none())
{
    setObjectName(QStringLiteral("ClassicDashboard"));
    setAutoFillBackground(true);
    for (int i = 0; i < 2; ++i) {
        pics_[i] = new PictureBox(this);
        needles_[i] = pics_[i]->addLine();
        names_[i] = new AutoSizeLabel(pics_[i]);
        // No number until the unit sends one.
        peaks_[i] = new AutoSizeLabel(pics_[i]);
        values_[i] = new AutoSizeLabel(pics_[i]);
        for (AutoSizeLabel *label : {names_[i], peaks_[i], values_[i]}) {
            label->setFontName(QStringLiteral("Arial"));
            // The gauge's own labels keep their double clicks: only the gauge face closes the window.
            label->setAttribute(Qt::WA_NoMousePropagation);
        }
    }
    // The areas first, so the captions lie above them.
    for (int i = 0; i < 2; ++i)
        alertAreas_[i] = new FilledShape(this);
    for (int i = 0; i < 2; ++i) {
        alertLabels_[i] = new AutoSizeLabel(this);
        alertLabels_[i]->setFontName(QStringLiteral("Arial"));
    }
    loadSettings();
    setWindowState(Qt::WindowMaximized);
}

void ClassicDashboard::loadSettings()
{
    live_->clearLampTexts(2);
    getColours();
    for (int i = 0; i < 2; ++i) {
        shownCells_[i] = selections_.dashSelection()[i];
        if (const GaugeInfo *p = dashParam(selections_, i))
            names_[i]->setText(p->Name());
    }
    limits_ = dash::readLimits();
    setCaptions();
}

void ClassicDashboard::getColours() { colours_ = GaugeColours::read(); }

void ClassicDashboard::setCaptions()
{
    alertLabels_[0]->setText(langText(texts::DashRpmAlert));
    alertLabels_[1]->setText(langText(texts::DashSpeedAlert));
    setWindowTitle(langText(texts::DashCaption));
}

void ClassicDashboard::arrangeControls()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colourFromBgr(colours_.GaugeWindow, QPalette()));
    setPalette(pal);

    const auto l = dash::Layout::of(width() * twips::kPerPixel, height() * twips::kPerPixel);
    for (int i = 0; i < 2; ++i) {
        pics_[i]->setGeometryTwips(i * l.colW, 0, l.colW, l.gaugeH);
        pics_[i]->setBackColor(colours_.GaugeBack);
        pics_[i]->setForeColor(colours_.GaugeDigits);
        peaks_[i]->setForeColor(colours_.GaugeMax);
        values_[i]->setForeColor(colours_.GaugeValue);
        names_[i]->setForeColor(colours_.GaugeName);
        needles_[i]->setBorderColor(colours_.GaugeNeedle);
    }
    for (int i = 0; i < 2; ++i) {
        alertAreas_[i]->setGeometryTwips(i * l.colW, l.gaugeH, l.colW, l.alertH);
        alertAreas_[i]->setFillColor(colours_.GaugeBack);
        alertAreas_[i]->setBorderColor(colours_.GaugeBack);
        AutoSizeLabel *caption = alertLabels_[i];
        caption->setForeColor(colours_.GaugeName);
        caption->setFontSize(l.captionPoints());
        caption->setLeft(l.captionLeft(i, caption->widthTwips()));
        caption->setTop(l.captionTop(caption->heightTwips()));
    }
    for (int i = 0; i < 2; ++i) {
        const GaugeInfo *p = dashParam(selections_, i);
        if (!p)
            continue;
        gauges_[i].configure(pics_[i], needles_[i], peaks_[i], values_[i], names_[i], p->minVal(), p->maxVal(),
                             p->warnVal(), p->tickerNum(), p->subTickerNum(), std::int16_t(p->decPointNum()),
                             p->vAlert());
    }
}

void ClassicDashboard::setDashDisplay()
{
    // A gauge given another parameter while the window is open: its name, scale and format,
    // and no reading or peak of the parameter it showed before.
    const std::vector<int> changed = cells::takeChanges(shownCells_, selections_.dashSelection().data());
    for (const int i : changed) {
        const GaugeInfo *p = dashParam(selections_, i);
        names_[i]->setText(p ? p->Name() : QString());
        gauges_[i].clearReading();
        gauges_[i].resetPeak();
    }
    if (!changed.empty())
        arrangeControls();
    const LiveValues::Values &values = live_->values();
    for (int i = 0; i < 2; ++i)
        if (const int index = catalogueIndex(selections_.dashSelection()[i]); index >= 0)
            gauges_[i].setValue(values[index]);
    // The alerts follow engine and vehicle speed, whatever the gauges show.
    alert(dash::Alert::Rpm, values[0], limits_.rpm, 0);
    alert(dash::Alert::Speed, values[6], limits_.speed, 1);
    // A gauge changed to a parameter the stream does not carry: the stream asks for it.
    if (link_ && stream_)
        LiveDataStates::askForDashSelection(*link_, selections_, *stream_);
}

void ClassicDashboard::alert(dash::Alert which, float value, std::int16_t limit, int area)
{
    const dash::AlertStep step = dash::alertStep(which, value, limit, alertAreas_[area]->fillColor(), colours_.GaugeBack);
    if (step.beep)
        beeper::current().beep();
    if (step.fill)
        alertAreas_[area]->setFillColor(*step.fill);
}

void ClassicDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void ClassicDashboard::showEvent(QShowEvent *event)
{
    unloaded_ = false; // shown again after a close: the next close sends again
    QWidget::showEvent(event);
}

void ClassicDashboard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Double clicks on the gauges, the areas and the captions come here too: none of them takes one.
void ClassicDashboard::mouseDoubleClickEvent(QMouseEvent *) { close(); }

void ClassicDashboard::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
}

void ClassicDashboard::shutDown()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Back to the idle stream; nothing to tell a main window that is already gone.
    if (link_)
        link_->endChain();
}
