#pragma once
#include <QColor>
#include <QWidget>
#include <vector>

// One graph picture of the log analyser. Traces are kept as their points and drawn
// for the exposed part only, so a graph many screens wide costs no image memory;
// the grid and the cursor lie over the traces and never alter them. Lengths in twips.
class AnalyserGraph : public QWidget {
    Q_OBJECT
public:
    // The widest surface that can be made; a wider request is cut to it.
    static constexpr double kMaxWidthTwips = 4'000'000.0 * 15;

    struct Trace {
        QColor colour;
        float xScale = 0;
        std::vector<float> y; // one per record drawn, from the first record on
        bool flat = false;    // a single record drawn across the whole width
    };

    explicit AnalyserGraph(QWidget *parent = nullptr);

    void setWidthTwips(double width);
    double widthTwips() const { return width_; }
    void setHeightTwips(double height);
    double heightTwips() const { return height_; }
    void setLeftTwips(double left);
    double leftTwips() const { return left_; }

    void clearTraces();
    void addTrace(Trace trace);
    const std::vector<Trace> &traces() const { return traces_; }

    void setCursorX(double x);
    double cursorX() const { return cursorX_; }

signals:
    // Mouse pressed or moved: the buttons held and x in twips within the graph.
    void mouse(Qt::MouseButtons buttons, Qt::MouseButton pressed, double x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::vector<Trace> traces_;
    double width_ = 0;
    double height_ = 0;
    double left_ = 0;
    double cursorX_ = 0;
};
