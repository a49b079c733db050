#pragma once
#include <QWidget>
#include <cstdint>

class AutoSizeLabel;

// A filled rectangle placed in its parent's twips (the bar and its container).
class BarBox : public QWidget {
    Q_OBJECT
public:
    explicit BarBox(QWidget *parent = nullptr);
    void setRectTwips(double left, double top, double width, double height);
    void setTopTwips(double top) { setRectTwips(left_, top, width_, height_); }
    double leftTwips() const { return left_; }
    double topTwips() const { return top_; }
    double widthTwips() const { return width_; }
    double heightTwips() const { return height_; }
    // 0xBBGGRR.
    void setBackColor(std::int32_t bgr);

private:
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// A straight line placed in its parent's twips, drawn in its colour and width (pixels).
class BarLine : public QWidget {
    Q_OBJECT
public:
    explicit BarLine(QWidget *parent = nullptr);
    void setEnds(double x1, double y1, double x2, double y2);
    void setX1(double x) { setEnds(x, y1_, x2_, y2_); }
    void setX2(double x) { setEnds(x1_, y1_, x, y2_); }
    void setY(double y) { setEnds(x1_, y, x2_, y); }
    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }
    void setBorderWidth(int pixels);
    int borderWidth() const { return width_; }
    void setBorderColor(std::int32_t bgr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int width_ = 1;
    std::int32_t colour_ = 0;
};

// A vertical bar gauge made of controls its window owns: it only places them.
// The container holds the bar, whose top edge carries barEdge; four grid lines with
// their scale labels mark the minimum, a third and two thirds up, and the maximum.
class EconBar {
public:
    // Lays out bar, lines and labels for the container's present size; the bar
    // itself moves only with the next setValue. max equal to or below min lays out nothing.
    void configure(BarBox &container, BarBox &bar, BarLine &minLine, BarLine &thirdLine, BarLine &twoThirdsLine,
                   BarLine &maxLine, AutoSizeLabel &minLabel, AutoSizeLabel &thirdLabel,
                   AutoSizeLabel &twoThirdsLabel, AutoSizeLabel &maxLabel, BarLine &barEdge, std::int32_t min,
                   std::int32_t max);
    // Places the bar for the current value.
    void refresh();
    float value() const { return barValue_; }
    // Clamps to min..max, then places the bar.
    void setValue(float value);

    float scaleFactor() const { return scaleFactor_; }

private:
    BarBox *container_ = nullptr;
    BarBox *bar_ = nullptr;
    BarLine *lines_[4] = {};
    AutoSizeLabel *labels_[4] = {};
    BarLine *edge_ = nullptr;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    float scaleFactor_ = 0;
    float barValue_ = 0;
    bool laidOut_ = false;
};
