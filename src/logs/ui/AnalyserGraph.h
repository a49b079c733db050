#pragma once
#include <QColor>
#include <QWidget>
#include <memory>
#include <vector>

// One graph picture of the log analyser. A trace is the column's values, parsed once and
// shared; each paint draws only the exposed part, every pixel column reduced to the least
// and greatest value falling in it, so a million records draw as fast as a screenful.
// A value that is no number (NaN) leaves a gap. The grid and the cursor lie over the traces
// and never alter them. Lengths in twips.
class AnalyserGraph : public QWidget {
    Q_OBJECT
public:
    // The widest surface that can be made; a wider request is cut to it.
    static constexpr double kMaxWidthTwips = 4'000'000.0 * 15;

    struct Trace {
        QColor colour;
        std::shared_ptr<const std::vector<float>> values; // one per record, from the first
        float min = 0;                                    // the column's range
        float max = 0;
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
    // Where record `index` (0 = the first) of a trace lies, in twips; y is NaN for a gap.
    double traceX(const Trace &trace, std::size_t index) const;
    double traceY(const Trace &trace, std::size_t index) const;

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
    void paintTrace(QPainter &p, const Trace &t, int firstPixel, int lastPixel) const;

    std::vector<Trace> traces_;
    double width_ = 0;
    double height_ = 0;
    double left_ = 0;
    double cursorX_ = 0;
};
