#pragma once
#include <QRect>
#include <QRegion>
#include <cstdint>

class PictureBox;

// A line object lying above a picture box's image (a gauge's needle). Moving it
// repaints only the strip it leaves and the strip it enters; the image is not touched.
// End points in the picture box's twips, width in pixels.
class LineShape {
public:
    void setEnds(double x1, double y1, double x2, double y2);
    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }

    // A width under 1 pixel draws 1 pixel wide.
    void setBorderWidth(int pixels);
    int borderWidth() const { return width_; }
    void setBorderColor(std::int32_t bgr);
    std::int32_t borderColor() const { return colour_; }
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    PictureBox *container() const { return owner_; }

private:
    friend class PictureBox;
    explicit LineShape(PictureBox *owner) : owner_(owner), covered_(pixelRegion()) {}
    QRect pixelBounds() const;
    // The pixels the line may cover, as short pieces along it: a long slanting needle
    // covers a small part of its bounding box.
    QRegion pixelRegion() const;
    // Repaints what the line covered before (if it showed) and what it covers now.
    void changed(bool wasVisible);

    PictureBox *owner_;
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int width_ = 1;
    std::int32_t colour_ = 0;
    bool visible_ = true;
    // pixelRegion() for the current ends and width: a needle moves on every frame.
    QRegion covered_;
};
