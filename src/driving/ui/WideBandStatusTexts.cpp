/*
 * Builds, places and fills the two pairs of heading and text beside the gauge. The headings must
 * be set before arrange, which uses their width and height to place the labels; show then hands
 * the codes to the wbo2 functions for decoding. The right edge that arrange stores lets show align
 * the controller text again without a new layout.
 */
#include "driving/ui/WideBandStatusTexts.h"

#include "display/ui/AutoSizeLabel.h"
#include "driving/ui/WideBandWindow.h"
#include "lang/Texts.h"

namespace {
constexpr double kStatusPoints = 12;
}

WideBandStatusTexts::WideBandStatusTexts(QWidget *window, std::int32_t colour)
    : controllerHeading_(new AutoSizeLabel(window)),
      controllerStatus_(new AutoSizeLabel(QStringLiteral("wPID"), window)),
      heaterHeading_(new AutoSizeLabel(window)),
      heaterStatus_(new AutoSizeLabel(QStringLiteral("hPID"), window))
{
    for (AutoSizeLabel *label : {controllerHeading_, controllerStatus_, heaterHeading_, heaterStatus_}) {
        label->setFontName(QStringLiteral("Arial"));
        label->setFontSize(kStatusPoints);
        // Zero is a colour too (black), so only a negative value means that none was given.
        if (colour >= 0)
            label->setForeColor(colour);
    }
    controllerHeading_->setFontBold(true);
    heaterHeading_->setFontBold(true);
}

void WideBandStatusTexts::setHeadings()
{
    controllerHeading_->setText(langText(texts::Wbo2WidebandHeading));
    heaterHeading_->setText(langText(texts::Wbo2HeaterHeading));
}

void WideBandStatusTexts::arrange(double gaugeLeft, double heaterLeft, double top)
{
    // With gaugeLeft 3000 the right edge is 2700, and a heading 1000 twips wide starts at 1700.
    statusRight_ = float(0.9 * gaugeLeft);
    controllerHeading_->setLeft(statusRight_ - controllerHeading_->widthTwips());
    controllerHeading_->setTop(top);
    controllerStatus_->setTop(controllerHeading_->top() + controllerHeading_->heightTwips());
    alignControllerStatus();
    heaterHeading_->setLeft(heaterLeft);
    heaterHeading_->setTop(top);
    heaterStatus_->setLeft(heaterLeft);
    heaterStatus_->setTop(heaterHeading_->top() + heaterHeading_->heightTwips());
}

void WideBandStatusTexts::show(const std::array<float, 11> &values)
{
    // The table passed here also decides the heading rule: showStatus compares it with
    // widebandStatus.
    wbo2::showStatus(values[9], controllerHeading_, controllerStatus_, &wbo2::widebandStatus);
    wbo2::showStatus(values[10], heaterHeading_, heaterStatus_, &wbo2::heaterStatus);
    alignControllerStatus();
}

// The controller status ends where the gauge begins, also after its text has changed.
void WideBandStatusTexts::alignControllerStatus()
{
    // Before the first arrange there is no edge to align to, and the label stays where it is.
    if (statusRight_ >= 0)
        controllerStatus_->setLeft(statusRight_ - controllerStatus_->widthTwips());
}
