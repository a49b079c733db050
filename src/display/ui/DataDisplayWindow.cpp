#include "display/ui/DataDisplayWindow.h"

#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/LampBand.h"
#include "display/LiveDataStates.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "display/DataLogWriter.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QPushButton>

namespace {

const QString kDataLogWindow = QStringLiteral("EngineLoggingWindow");

// Client area the windows open with: 14070 by 11010 twips.
constexpr int kInitialWidthTwips = 14070;
constexpr int kInitialHeightTwips = 11010;

QPushButton *makeButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFont(QFont(QStringLiteral("Arial")));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

AutoSizeLabel *makeLampLabel(QWidget *parent, bool opaque)
{
    auto *label = new AutoSizeLabel(parent);
    label->setFontName(QStringLiteral("Arial"));
    label->setFontBold(true);
    label->setOpaque(opaque);
    return label;
}

} // namespace

DataDisplayWindow::DataDisplayWindow(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                     const GaugeSelections *selections)
    : QWidget(owner, Qt::Window), link_(link), live_(live ? live : new LiveValues(this)), stream_(stream),
      selections_(selections ? *selections : GaugeSelections::none())
{
    btnDataLog_ = makeButton(this);
    btnDataLog_->setText(QStringLiteral("Data Logging"));
    btnActiveTest_ = makeButton(this);
    btnActiveTest_->setText(QStringLiteral("Active Test"));
    for (int k = 0; k < kLampRows; ++k) {
        lblOnOff_[std::size_t(k)] = makeLampLabel(this, true);
        lblRegister_[std::size_t(k)] = makeLampLabel(this, false);
    }
    connect(btnDataLog_, &QPushButton::clicked, this, &DataDisplayWindow::showDataLog);
    connect(btnActiveTest_, &QPushButton::clicked, this, &DataDisplayWindow::showActiveTest);
    setFocusPolicy(Qt::StrongFocus);
    // Smaller, the lamps' and the gauges' texts would shrink past reading.
    setMinimumSize(lampband::kLeastWidth, lampband::kLeastHeight);
    resize(twips::toPixels(kInitialWidthTwips), twips::toPixels(kInitialHeightTwips));
}

DataDisplayWindow::~DataDisplayWindow() = default;

std::vector<std::uint8_t> DataDisplayWindow::buildLampMap(const GaugeSelections &selections)
{
    static constexpr std::uint8_t kRegisters[] = {0x13, 0x1E, 0x1F, 0x21};
    const SharedData &data = shared();
    std::vector<std::uint8_t> map;
    for (std::size_t r = 0; r < std::size(kRegisters); ++r) {
        if (selections.gaugeSelection()[12 + r] != 1)
            continue;
        for (std::size_t j = 0; j < data.registerBits().size(); ++j) {
            const RegInfo &bit = data.registerBits()[j];
            // A catalogue naming more bits than there are rows: the extra ones are not shown.
            if (bit.iniStr == kRegisters[r] && !bit.Name.isEmpty() && map.size() < std::size_t(kLampRows))
                map.push_back(std::uint8_t(j));
        }
    }
    return map;
}

void DataDisplayWindow::ChangelblOnOff(AutoSizeLabel &label, const QString &Value)
{
    if (Value == label.text())
        return;
    std::int32_t colour;
    if (Value == QLatin1String("Off") || Value == QLatin1String("Rich"))
        colour = 0x00FF00;
    else if (Value == QLatin1String("On") || Value == QLatin1String("High") || Value == QLatin1String("Lean"))
        colour = 0x0000FF;
    else if (Value == QLatin1String("Low"))
        colour = 0x0080FF;
    else
        return;
    label.setText(Value);
    label.setBackColor(colour);
}

void DataDisplayWindow::loadLamps()
{
    LampMap = buildLampMap(selections_);
    const SharedData &data = shared();
    for (std::size_t n = 0; n < LampMap.size(); ++n)
        lblRegister_[n]->setText(QStringLiteral(" - ") + data.registerBits()[LampMap[n]].Name);
}

void DataDisplayWindow::setCaptions()
{
    btnDataLog_->setText(langText(texts::DataDisplayDataLogging));
    btnActiveTest_->setText(langText(texts::DataDisplayActiveTest));
    setWindowTitle(langText(texts::DataDisplayCaption));
}

void DataDisplayWindow::showLamps()
{
    for (std::size_t k = 0; k < LampMap.size(); ++k)
        ChangelblOnOff(*lblOnOff_[k], live_->lampText(LampMap[k]));
}

void DataDisplayWindow::askForSelection()
{
    if (link_ && stream_)
        LiveDataStates::askForDisplaySelection(*link_, selections_, *stream_);
}

DisplayLayout DataDisplayWindow::currentLayout() const
{
    // Outer size, title bar and border included; before the window is mapped that is its client size.
    const QRect outer = frameGeometry();
    return DisplayLayout::fromOuterSize(std::int32_t(outer.width()) * twips::kPerPixel,
                                        std::int32_t(outer.height()) * twips::kPerPixel,
                                        std::int32_t(height()) * twips::kPerPixel);
}

QString DataDisplayWindow::linkLost()
{
    btnDataLog_->setEnabled(false);
    btnActiveTest_->setEnabled(false);
    return QString();
}

int DataDisplayWindow::widestLampText(const AutoSizeLabel &state)
{
    int widest = 0;
    for (const char *text : {"On", "Off", "High", "Low", "Lean", "Rich"})
        widest = std::max(widest, state.widthTwipsOf(QString::fromLatin1(text)));
    return widest;
}

bool DataDisplayWindow::placeButtonsAndLamps(const DisplayLayout &layout)
{
    if (!layout.buttonsFit())
        return false;
    auto place = [](QPushButton *button, const QRect &twipsRect, int points) {
        button->setGeometry(DisplayLayout::toPixels(twipsRect));
        QFont font = button->font();
        font.setPixelSize(twips::fontPixelSize(points));
        button->setFont(font);
    };
    place(btnDataLog_, layout.dataLogButton(), layout.buttonFontPoints());
    place(btnActiveTest_, layout.activeTestButton(), layout.buttonFontPoints());
    if (!layout.lampsFit())
        return false;
    for (int k = 0; k < kLampRows; ++k) {
        AutoSizeLabel *name = lblRegister_[std::size_t(k)];
        AutoSizeLabel *state = lblOnOff_[std::size_t(k)];
        name->setTop(layout.registerLabel(k).y());
        state->setLeft(layout.stateLabel(k).x());
        state->setTop(layout.stateLabel(k).y());
        name->setFontSize(layout.registerFontPoints());
        state->setFontSize(layout.stateFontPoints());
        // The name starts after the widest state text, so that "Rich" or "High" never runs
        // into it.
        name->setLeft(std::max<double>(layout.registerLabel(k).x(), state->left() + widestLampText(*state)));
    }
    return true;
}

void DataDisplayWindow::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    unloading();
    // A logging window fed by this stream ends its log: the stream ends now.
    if (QWidget *log = feature::find(kDataLogWindow))
        if (auto *writer = dynamic_cast<DataLogWriter *>(log))
            writer->streamEnded();
    // The chain ends and the link goes back to its idle stream; once the main window is
    // gone there is no link left. One stop on the wire: the chain step that is opening this
    // window sends its own when the window does not stay.
    if (link_ && !(isOpening_ && link_->state() == LiveDataStates::kDisplayEntry))
        link_->endChain();
}

void DataDisplayWindow::unloadUnopened()
{
    isOpening_ = true;
    unload();
}

void DataDisplayWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    unload();
}

void DataDisplayWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DataDisplayWindow::showActiveTest() { feature::show(QStringLiteral("ActiveTestWindow"), this); }

void DataDisplayWindow::showDataLog()
{
    // Logging joins the display's stream only while it runs (not while its registers are
    // asked for, nor during an active test), and only with a logging window to take the frames.
    if (!link_ || link_->ending() || link_->state() != LiveDataStates::kShowing)
        return;
    if (!feature::show(kDataLogWindow, this))
        return;
    link_->switchStream(LiveDataStates::kShowing, LiveDataStates::kShowingAndLogging);
}
