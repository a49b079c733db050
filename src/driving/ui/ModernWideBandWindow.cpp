#include "driving/ui/ModernWideBandWindow.h"

#include "common/ProgramTitle.h"
#include "params/SharedData.h"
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
constexpr int kDesignedWidth = 12525 / twips::kPerPixel;
constexpr int kDesignedHeight = 9915 / twips::kPerPixel;
constexpr std::uint32_t kFaceBack = 0xFF000000; // opaque black, 0xAARRGGBB
constexpr double kStatusPoints = 12;

void paint(QWidget *w, QPalette::ColorRole role, QColor colour)
{
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

} // namespace

ModernWideBandWindow::ModernWideBandWindow(QWidget *owner) : QWidget(owner, Qt::Window)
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
    font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setPointSizeF(9.75);
    font.setBold(true);
    lblValue_->setFont(font);
    lblValue_->setAlignment(Qt::AlignCenter);
    lblValue_->setAutoFillBackground(true);
    paint(lblValue_, QPalette::Window, Qt::black);
    paint(lblValue_, QPalette::WindowText, Qt::white);

    Graph1_ = new Graph(this);
    Graph1_->setObjectName(QStringLiteral("Graph1"));

    lblWlable_ = new AutoSizeLabel(this);
    lblwPID_ = new AutoSizeLabel(QStringLiteral("wPID"), this);
    lblHlable_ = new AutoSizeLabel(this);
    lblhPID_ = new AutoSizeLabel(QStringLiteral("hPID"), this);
    for (AutoSizeLabel *label : {lblWlable_, lblwPID_, lblHlable_, lblhPID_}) {
        label->setFontName(QStringLiteral("Arial"));
        label->setFontSize(kStatusPoints);
        label->setForeColor(0xFFFFFF);
    }
    lblWlable_->setFontBold(true);
    lblHlable_->setFontBold(true);

    resize(kDesignedWidth, kDesignedHeight);
    loadSettings();
}

ModernWideBandWindow::~ModernWideBandWindow() { shutDown(); }

QWidget *ModernWideBandWindow::create(QWidget *owner)
{
    auto *window = new ModernWideBandWindow(owner);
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
    const GaugeInfo &p = shared().ParamCatalogue[kWbo2Entry];
    gauge_.Setup(picGauge_, lblValue_, p.Name(), p.minVal(), p.maxVal(), p.warnVal(), std::uint8_t(p.decPointNum()),
                 p.vAlert());
    wbo2::setupGraph(Graph1_);
    wbo2::setupDataset(Graph1_);
    setCaptions();
    loaded_ = true;
}

void ModernWideBandWindow::setCaptions()
{
    setWindowTitle(langText(texts::Wbo2Caption));
    lblWlable_->setText(langText(texts::Wbo2WidebandHeading));
    lblHlable_->setText(langText(texts::Wbo2HeaterHeading));
}

void ModernWideBandWindow::arrangeControls()
{
    if (isMinimized())
        return;
    const QSize outer = frameGeometry().size();
    const auto m = wbo2::measures(outer.width() * twips::kPerPixel, outer.height() * twips::kPerPixel);
    if (!m || m->q <= 0 || m->t <= 0)
        return;
    const double q = m->q;
    const double t = m->t;
    picGauge_->setGeometry(twips::toPixels(q), twips::toPixels(float(0.1 * t)), twips::toPixels(2 * q),
                           twips::toPixels(t));
    Graph1_->setGeometry(twips::toPixels(float(0.1 * q)), twips::toPixels(float(1.2 * t)),
                         twips::toPixels(float(3.7 * q)), twips::toPixels(float(0.6 * t)));
    statusRight_ = float(0.9 * q);
    lblWlable_->setLeft(statusRight_ - lblWlable_->widthTwips());
    lblWlable_->setTop(float(0.2 * t));
    lblwPID_->setTop(lblWlable_->top() + lblWlable_->heightTwips());
    alignControllerStatus();
    lblHlable_->setLeft(float(3.1 * q));
    lblHlable_->setTop(float(0.2 * t));
    lblhPID_->setLeft(float(3.1 * q));
    lblhPID_->setTop(lblHlable_->top() + lblHlable_->heightTwips());
    if (loaded_)
        gauge_.redrawFace(kFaceBack); // in alert it stays red
}

void ModernWideBandWindow::alignControllerStatus()
{
    if (statusRight_ >= 0)
        lblwPID_->setLeft(statusRight_ - lblwPID_->widthTwips());
}

void ModernWideBandWindow::WBO2show()
{
    if (!loaded_)
        return;
    const auto &values = shared().WBo2Values;
    // During a controller status cell 0 holds an older ratio: no reading for the gauge.
    gauge_.Value(shared().WBo2Current ? values[0] : std::numeric_limits<float>::quiet_NaN());
    wbo2::addReading(Graph1_, values[0]);
    showStatus();
}

void ModernWideBandWindow::showStatus()
{
    if (!loaded_)
        return;
    // A status carries no ratio: the gauge shows none rather than the last one.
    if (!shared().WBo2Current) {
        gauge_.Value(std::numeric_limits<float>::quiet_NaN());
        lblValue_->setText(wideband::kNoRatio);
    }
    const auto &values = shared().WBo2Values;
    wbo2::showStatus(values[9], lblWlable_, lblwPID_, &wbo2::widebandStatus);
    wbo2::showStatus(values[10], lblHlable_, lblhPID_, &wbo2::heaterStatus);
    alignControllerStatus();
}

void ModernWideBandWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void ModernWideBandWindow::showEvent(QShowEvent *event)
{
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
