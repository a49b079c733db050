#pragma once
#include "driving/ChartData.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <cstdint>
#include <vector>

// A rolling line and bar chart of the series in datasets(). Every change of the
// model trims the series to fixedPoints() values and redraws, unless redraw() is
// off. Drawing works in twips (15 to the pixel) into a kept image, which paint
// events only copy to the screen.
class Graph : public QFrame {
    Q_OBJECT
public:
    explicit Graph(QWidget *parent = nullptr);
    ~Graph() override;

    Datasets &datasets() { return mobjSets_; }

    bool redraw() const { return redraw_; }
    void setRedraw(bool on);
    // 1: 3-D (sunken), 0: flat. Held in 16 bits.
    std::int32_t appearance() const { return appearance_; }
    void setAppearance(std::int32_t value);
    // 1: single border, 0: none. Held in 16 bits.
    std::int32_t borderStyle() const { return borderStyle_; }
    void setBorderStyle(std::int32_t value);
    // Colours are 0xBBGGRR (negative: a system colour by index).
    std::int32_t backColor() const { return backColor_; }
    void setBackColor(std::int32_t c);
    std::int32_t axisColor() const { return axisColor_; }
    void setAxisColor(std::int32_t c);
    std::int32_t gridColor() const { return gridColor_; }
    void setGridColor(std::int32_t c);
    // Value slots across the chart and the most values a series keeps (0: no limit;
    // below 0: no slots, nothing plotted).
    std::int32_t fixedPoints() const { return fixedPoints_; }
    void setFixedPoints(std::int32_t n);
    std::int32_t xGridInc() const { return xGridInc_; }
    void setXGridInc(std::int32_t n);
    double yGridInc() const { return yGridInc_; }
    void setYGridInc(double v);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double v);
    double minValue() const { return minValue_; }
    void setMinValue(double v);
    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool on);
    bool showAxis() const { return showAxis_; }
    void setShowAxis(bool on);
    bool fadeIn() const { return fadeIn_; }
    void setFadeIn(bool on);
    float barWidth() const { return barWidth_; }
    void setBarWidth(float fraction);

    void refresh();
    void drawControl();

    // The persisted "State": a keyed container with the "Control" (6 bytes) and
    // "Graph" (56 bytes) blocks. setState takes every value from it.
    QByteArray state() const;
    void setState(const QByteArray &state);
    // Design mode draws a sample series and ignores redraw().
    bool designMode() const { return designMode_; }
    void setDesignMode(bool on) { designMode_ = on; }

    // The back buffer, one pixel per 15 twips.
    const QImage &picture() const { return picDraw_; }

    // Chart geometry in twips, for callers that place things over the chart.
    struct PlotPoint {
        int X = 0;
        int Y = 0;
    };
    struct PlotRect {
        int Left = 0;
        int Right = 0;
        int Top = 0;
        int Bottom = 0;
    };
    std::vector<PlotPoint> pointCoordinates(const Points &points, const PlotRect &r, double b) const;

signals:
    // A persisted property changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void mobjSets_Changed();
    void graphDefaults();
    void trimToFixedPoints();
    int maxPointCount() const;
    void renderGraph();
    void drawGrid(const PlotRect &r, std::int32_t colour, double b);
    void drawBar(const PlotRect &box, std::int32_t colour);
    void drawPointMarker(const PlotPoint &p, std::int32_t colour);
    void drawSegment(const PlotPoint &a, const PlotPoint &b, std::int32_t colour);
    void drawLine(double x1, double y1, double x2, double y2, std::int32_t colour);
    void showDemoData();
    // Surface size in twips (inner drawing area).
    double surfaceWidth() const;
    double surfaceHeight() const;
    int zeroLevel() const;
    void changedState();
    void renderAndTell();

    QByteArray controlBlock() const;
    QByteArray graphBlock() const;
    void setControlBlock(const QByteArray &entry);
    void setGraphBlock(const QByteArray &entry);

    Datasets mobjSets_;
    QImage picDraw_;
    bool designMode_ = false;
    bool inChanged_ = false;

    bool redraw_ = true;
    std::int16_t appearance_ = 1;
    std::int16_t borderStyle_ = 1;
    std::int32_t backColor_ = 16777215;
    std::int32_t axisColor_ = 0;
    std::int32_t gridColor_ = 14671839;
    std::int32_t fixedPoints_ = 20;
    std::int32_t xGridInc_ = 1;
    double yGridInc_ = 10;
    double maxValue_ = 100;
    double minValue_ = 0;
    bool showGrid_ = true;
    bool showAxis_ = false;
    bool fadeIn_ = false;
    float barWidth_ = 0.8f;
};
