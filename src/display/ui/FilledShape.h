#pragma once
#include <QWidget>
#include <cstdint>

// A filled rectangle shape with a one-pixel border, placed in its parent's twips.
// Colours as stored (0xBBGGRR, or negative for a system colour). Setting the colour it
// already has repaints nothing.
class FilledShape : public QWidget {
    Q_OBJECT
public:
    explicit FilledShape(QWidget *parent = nullptr);

    void setGeometryTwips(double left, double top, double width, double height);
    void setFillColor(std::int32_t bgr);
    std::int32_t fillColor() const { return fill_; }
    void setBorderColor(std::int32_t bgr);
    std::int32_t borderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::int32_t fill_ = 0xFFFFFF;
    std::int32_t border_ = 0;
};
