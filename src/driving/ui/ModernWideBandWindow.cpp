/*
 * Shows wide-band readings as an arc gauge, a chart and status texts. The constructor builds the
 * controls, then loadSettings() starts the drawing session and sets up gauge and chart; only when
 * that succeeds does loaded_ become true, and readings are ignored until then. WBO2show() passes
 * one reading to the gauge and the chart and ends in showStatus(), which can also be called alone
 * for a reading without a ratio. Closing the window or destroying it shuts the session down.
 */
#include "driving/ui/ModernWideBandWindow.h"

#include "common/ProgramTitle.h"
#include "params/SharedData.h"
#include "params/WideBandReadings.h"
#include "common/ui/PlainLabel.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"
#include "driving/WideBandView.h"
#include "driving/ui/Graph.h"
#include "driving/ui/WideBandWindow.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <limits>

namespace {

constexpr int kWbo2Entry = 24;
// Whole pixels at 15 twips each: 12525 / 15 = 835 wide and 9915 / 15 = 661 high.
constexpr int kDesignedWidth = 12525 / twips::kPerPixel;
constexpr int kDesignedHeight = 9915 / twips::kPerPixel;
constexpr std::uint32_t kFaceBack = 0xFF000000; // opaque black, 0xAARRGGBB

// Changes one role in a copy of the widget's palette and sets the copy back, so the other roles
// keep their colours.
void paint(QWidget *w, QPalette::ColorRole role, QColor colour)
{
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

} // namespace

ModernWideBandWindow::ModernWideBandWindow(QWidget *owner, const WideBandReadings *readings)
    : QWidget(owner, Qt::Window), readings_(readings)
{
    setObjectName(QStringLiteral("ModernWideBandWindow"));
    // Black like the gauge face, so the gauge does not sit in a grey frame.
    setAutoFillBackground(true);
    paint(this, QPalette::Window, Qt::black);
    picGauge_ = new QWidget(this);
    picGauge_->setObjectName(QStringLiteral("picGauge"));
    picGauge_->setAutoFillBackground(true);
    paint(picGauge_, QPalette::Window, Qt::black);
    lblValue_ = new PlainLabel(QString(), picGauge_);
    QFont font(QStringLiteral("Arial Narrow"));
    // Qt takes the first family it finds, so the narrow faces stand before the wider ones.
    font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setPointSizeF(9.75);
    font.setBold(true);
    lblValue_->setFont(font);
    lblValue_->setAlignment(Qt::AlignCenter);
    lblValue_->setAutoFillBackground(true);
    paint(lblValue_, QPalette::Window, Qt::black);
    paint(lblValue_, QPalette::WindowText, Qt::white);

    ratioGraph_ = new Graph(this);
    ratioGraph_->setObjectName(QStringLiteral("ratioGraph"));


    // The window is still hidden here, so Qt holds the resize event back until the first show.
    // arrangeControls() then runs after loadSettings().
    resize(kDesignedWidth, kDesignedHeight);
    loadSettings();
}

// Covers a window destroyed without a close; after a close, shutdown() is called here a second
// time.
ModernWideBandWindow::~ModernWideBandWindow() { shutDown(); }

QWidget *ModernWideBandWindow::create(QWidget *owner, const WideBandReadings *readings)
{
    auto *window = new ModernWideBandWindow(owner, readings);
    // The constructor cannot return a failure, so loaded() carries it out.
    if (window->loaded())
        return window;
    delete window;
    return nullptr;
}

void ModernWideBandWindow::loadSettings()
{
    if (!session_.start()) {
        msgbox::show(QString::fromLatin1(DrawingSession::kStartFailedText), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return;
    }
    const GaugeInfo &p = shared().catalogue()[kWbo2Entry];
    gauge_.configure(picGauge_, lblValue_, p.Name(), p.minVal(), p.maxVal(), p.warnVal(), std::uint8_t(p.decPointNum()),
                     p.vAlert());
    wbo2::setupGraph(ratioGraph_);
    wbo2::setupDataset(ratioGraph_);
    setCaptions();
    // Set last, after the gauge and the chart are configured, because the other methods take it as
    // leave to use them.
    loaded_ = true;
}

void ModernWideBandWindow::setCaptions()
{
    setWindowTitle(langText(texts::Wbo2Caption));
    status_.setHeadings();
}

void ModernWideBandWindow::arrangeControls()
{
    // Without measures the controls stay where they are. Otherwise the gauge spans q to 3q and
    // 0.1t to 1.1t, the status texts begin at 3.1q, and the chart lies below from 1.2t to 1.8t, so
    // nothing overlaps the gauge.
    const auto m = wbo2::windowMeasures(*this);
    if (!m)
        return;
    const double q = m->q;
    const double t = m->t;
    picGauge_->setGeometry(twips::toPixels(q), twips::toPixels(float(0.1 * t)), twips::toPixels(2 * q),
                           twips::toPixels(t));
    ratioGraph_->setGeometry(twips::toPixels(float(0.1 * q)), twips::toPixels(float(1.2 * t)),
                         twips::toPixels(float(3.7 * q)), twips::toPixels(float(0.6 * t)));
    status_.arrange(q, float(3.1 * q), float(0.2 * t));
    if (loaded_)
        gauge_.redrawFace(kFaceBack); // in alert it stays red
}

void ModernWideBandWindow::WBO2show()
{
    if (!loaded_ || !readings_)
        return;
    // During a controller status cell 0 holds an older ratio: no reading for the gauge.
    gauge_.setValue(readings_->currentRatio());
    wbo2::addReading(ratioGraph_, readings_->value(WideBandReadings::kRatio));
    // Comes last, so that for a status its "no ratio" display replaces what setValue() has just
    // shown.
    showStatus();
}

void ModernWideBandWindow::showStatus()
{
    if (!loaded_ || !readings_)
        return;
    // A status carries no ratio: the gauge shows none rather than the last one.
    if (!readings_->current()) {
        gauge_.setValue(std::numeric_limits<float>::quiet_NaN());
        lblValue_->setText(wideband::kNoRatio);
    }
    status_.show(readings_->values());
}

void ModernWideBandWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void ModernWideBandWindow::showEvent(QShowEvent *event)
{
    // The close is queued, so it runs from the event loop once the show has been handled, not in
    // the middle of it.
    QWidget::showEvent(event);
    // Shown without going through create(): close at once, as the failed load asks.
    if (!loaded_)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void ModernWideBandWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void ModernWideBandWindow::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
}

void ModernWideBandWindow::shutDown() { session_.shutdown(); }
