#include "display/ui/ModernDashboard.h"

#include "common/ProgramTitle.h"
#include "params/SharedData.h"
#include "display/LiveDataStates.h"
#include "display/SelectionChanges.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/Beeper.h"
#include "display/ui/FilledShape.h"
#include "display/ui/PictureBox.h"
#include "display/ui/ReadingLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr std::uint32_t kFaceBack = 0xFF000000;  // opaque black, 0xAARRGGBB
constexpr std::int32_t kWindowText = -2147483640; // system colour 8

const GaugeInfo *dashParam(const GaugeSelections &selections, int i)
{
    const int index = catalogueIndex(selections.dashSelection()[i]);
    return index < 0 ? nullptr : &shared().catalogue()[index];
}

void paint(QWidget *w, QPalette::ColorRole role, QColor colour)
{
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

} // namespace

ModernDashboard::ModernDashboard(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                                 const GaugeSelections *selections)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), link_(link), live_(live ? live : new LiveValues(this)),
      stream_(stream), selections_(selections ? *selections : GaugeSelections::none())
{
    setObjectName(QStringLiteral("ModernDashboard"));
    setAutoFillBackground(true);
    paint(this, QPalette::Window, Qt::black);
    for (int i = 0; i < 2; ++i) {
        pics_[i] = new QWidget(this);
        pics_[i]->setAutoFillBackground(true);
        paint(pics_[i], QPalette::Window, Qt::black);
        auto *value = new ReadingLabel(QString(), pics_[i]); // no number until the unit sends one
        QFont font(QStringLiteral("Arial Narrow"));
        font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                          QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        font.setPointSizeF(9.75);
        font.setBold(true);
        value->setFont(font);
        value->setAlignment(Qt::AlignCenter);
        // The reading keeps its double clicks: only the gauge face closes the window.
        value->setAttribute(Qt::WA_NoMousePropagation);
        value->setAutoFillBackground(true);
        paint(value, QPalette::Window, Qt::black);
        paint(value, QPalette::WindowText, Qt::white);
        values_[i] = value;
    }
    // The areas first, so the captions lie above them.
    for (int i = 0; i < 2; ++i) {
        alertAreas_[i] = new FilledShape(this);
        alertAreas_[i]->setFillColor(dash::kBlack);
        alertAreas_[i]->setBorderColor(kWindowText);
    }
    for (int i = 0; i < 2; ++i) {
        alertLabels_[i] = new AutoSizeLabel(this);
        alertLabels_[i]->setFontName(QStringLiteral("Arial"));
        alertLabels_[i]->setForeColor(0xFFFFFF);
    }
    loadSettings();
    setWindowState(Qt::WindowMaximized);
}

ModernDashboard::~ModernDashboard() = default;

QWidget *ModernDashboard::create(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                 const GaugeSelections *selections)
{
    auto *window = new ModernDashboard(owner, link, live, stream, selections);
    if (window->loaded())
        return window;
    // Never shown: the chain that asked for it finds no window and sends the stop itself,
    // before anything else reaches the unit.
    window->shutDown(false);
    delete window;
    return nullptr;
}

void ModernDashboard::loadSettings()
{
    if (!session_.start()) {
        msgbox::show(QString::fromLatin1(DrawingSession::kStartFailedText), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return;
    }
    for (int i = 0; i < 2; ++i)
        setUpGauge(i);
    limits_ = dash::readLimits();
    setCaptions();
    loaded_ = true;
}

void ModernDashboard::setUpGauge(int i)
{
    shownCells_[i] = selections_.dashSelection()[i];
    if (const GaugeInfo *p = dashParam(selections_, i))
        gauges_[i].configure(pics_[i], values_[i], p->Name(), p->minVal(), p->maxVal(), p->warnVal(),
                             std::uint8_t(p->decPointNum()), p->vAlert());
}

void ModernDashboard::setCaptions()
{
    alertLabels_[0]->setText(langText(texts::DashRpmAlert));
    alertLabels_[1]->setText(langText(texts::DashSpeedAlert));
    setWindowTitle(langText(texts::DashCaption));
}

void ModernDashboard::arrangeControls()
{
    const auto l = dash::Layout::of(width() * twips::kPerPixel, height() * twips::kPerPixel);
    auto place = [](QWidget *w, double left, double top, double width, double height) {
        w->setGeometry(twips::toPixels(left), twips::toPixels(top), twips::toPixels(width), twips::toPixels(height));
    };
    for (int i = 0; i < 2; ++i)
        place(pics_[i], i * l.colW, 0, l.colW, l.gaugeH);
    for (int i = 0; i < 2; ++i) {
        alertAreas_[i]->setGeometryTwips(i * l.colW, l.gaugeH, l.colW, l.alertH);
        AutoSizeLabel *caption = alertLabels_[i];
        caption->setFontSize(l.captionPoints());
        caption->setLeft(l.captionLeft(i, caption->widthTwips()));
        caption->setTop(l.captionTop(caption->heightTwips()));
    }
    // The faces are redrawn for the new size with the readings and the alert look they hold.
    if (loaded_)
        for (ModernGauge &gauge : gauges_)
            gauge.redrawFace(kFaceBack);
}

void ModernDashboard::setDashDisplay()
{
    if (!loaded_)
        return;
    const LiveValues::Values &values = live_->values();
    // A gauge given another parameter while the window is open: its name, scale and format,
    // and no reading of the parameter it showed before.
    for (const int i : cells::takeChanges(shownCells_, selections_.dashSelection().data())) {
        gauges_[i].clearReading();
        setUpGauge(i);
        gauges_[i].redrawFace(kFaceBack);
    }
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

void ModernDashboard::alert(dash::Alert which, float value, std::int16_t limit, int area)
{
    const dash::AlertStep step = dash::alertStep(which, value, limit, alertAreas_[area]->fillColor(), dash::kBlack);
    if (step.beep)
        beeper::current().beep();
    if (step.fill)
        alertAreas_[area]->setFillColor(*step.fill);
}

void ModernDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void ModernDashboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    unloaded_ = false;
    // Shown without going through create(): close at once, as the failed load asks.
    if (!loaded_)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void ModernDashboard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Double clicks on the gauges, the areas and the captions come here too: none of them takes one.
void ModernDashboard::mouseDoubleClickEvent(QMouseEvent *) { close(); }

void ModernDashboard::closeEvent(QCloseEvent *event)
{
    shutDown(true);
    event->accept();
}

void ModernDashboard::shutDown(bool sendStop)
{
    if (unloaded_)
        return;
    unloaded_ = true;
    session_.shutdown();
    if (!sendStop)
        return;
    if (link_)
        link_->endChain();
}
