#pragma once
#include <array>
#include <cstdint>

class AutoSizeLabel;
class QWidget;

// The controller and heater status texts that both wide-band windows show beside the gauge:
// a bold heading over each text, the controller's ending where the gauge begins and the
// heater's beginning where it ends.
class WideBandStatusTexts {
public:
    // The four labels, children of `window`; `colour` (BGR) for their text, or none: the window's.
    explicit WideBandStatusTexts(QWidget *window, std::int32_t colour = -1);

    void setHeadings();
    // Places them for a gauge from `gaugeLeft` to `heaterLeft`, their tops at `top` (twips).
    void arrange(double gaugeLeft, double heaterLeft, double top);
    // The texts of the controller's and the heater's status codes (cells 9 and 10 of the values).
    void show(const std::array<float, 11> &values);

    AutoSizeLabel *controllerHeading() const { return controllerHeading_; }
    AutoSizeLabel *controllerStatus() const { return controllerStatus_; }
    AutoSizeLabel *heaterHeading() const { return heaterHeading_; }
    AutoSizeLabel *heaterStatus() const { return heaterStatus_; }

private:
    void alignControllerStatus();

    AutoSizeLabel *controllerHeading_;
    AutoSizeLabel *controllerStatus_;
    AutoSizeLabel *heaterHeading_;
    AutoSizeLabel *heaterStatus_;
    double statusRight_ = -1; // right edge of the controller status, twips; -1 before the first layout
};
