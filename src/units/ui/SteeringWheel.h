#pragma once
#include "display/ui/PictureBox.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

class LineShape;

// A round shape lying inside a picture box (the wheel's rim and hub), placed in
// the picture's twips. Border width in pixels, drawn inside the shape's bounds;
// colours as stored (0xBBGGRR, or negative for a system colour).
class CircleShape : public QWidget {
    Q_OBJECT
public:
    explicit CircleShape(QWidget *parent);

    void setGeometryTwips(double left, double top, double width, double height);
    double left() const { return left_; }
    double top() const { return top_; }
    double widthTwips() const { return width_; }
    double heightTwips() const { return height_; }

    void setBorderWidth(int pixels);
    int borderWidth() const { return borderWidth_; }
    void setBorderColor(std::int32_t bgr);
    std::int32_t borderColor() const { return borderColor_; }
    // Solid fill in `bgr`; without it the inside is transparent.
    void setFill(bool filled, std::int32_t bgr = 0);
    bool filled() const { return filled_; }
    void setAntialiased(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int borderWidth_ = 1;
    std::int32_t borderColor_ = 0;
    std::int32_t fillColor_ = 0;
    bool filled_ = false;
    bool antialiased_ = false;
};

// The HICAS displays' steering wheel: rim and hub circles, three spokes turned by
// the steering angle, and a direction line near the top with an arrowhead drawn
// on the picture at the side the wheel is turned to. The owning window owns and
// colours the controls; the wheel places them from the picture's size.
class SteeringWheel {
public:
    // Stores the controls, measures the picture and draws the wheel straight with
    // the arrowhead on the right.
    void configure(PictureBox *picBox, LineShape *lineLeft, LineShape *lineBottom, LineShape *lineRight,
                   LineShape *lineDirection, CircleShape *hub, CircleShape *rim);
    // True: turned to the left (counter-clockwise on the screen), False: to the right.
    void setValueDirection(bool newDirection);
    // Degrees.
    void setValueAngle(float newAngle);

    bool direction() const { return curDirection; }
    float angle() const { return curAngle; }
    int size() const { return wheelSize; }
    int arrowDrawWidth() const { return arrowWidth; }
    std::int32_t arrowColor() const { return arrowColour; }

    // Offset of a spoke's end from the hub centre for spoke angle `theta` (degrees)
    // on a wheel of `size`, each part rounded half to even.
    static QPoint spokeOffset(double theta, int size);

private:
    void layoutWheel();
    void rotateSpokes();
    void drawDirection();
    bool ready() const { return picBox_ && laidOut_; }

    QPointer<PictureBox> picBox_;
    LineShape *lineLeft_ = nullptr; // line shapes live as long as picBox_
    LineShape *lineBottom_ = nullptr;
    LineShape *lineRight_ = nullptr;
    LineShape *lineDirection_ = nullptr;
    QPointer<CircleShape> hub_;
    QPointer<CircleShape> rim_;
    bool curDirection = false;
    float curAngle = 0;
    int wheelSize = 0;
    int picWidth = 0;
    int picHeight = 0;
    std::int32_t arrowColour = 0;
    int arrowWidth = 1;
    bool laidOut_ = false;
};
