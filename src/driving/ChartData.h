#pragma once
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

// The values a Graph draws: Datasets of Dataset series, each with its Points.
// Every change anywhere travels up to the one Changed signal of Datasets.
// Positions are counted from 1; item and remove throw std::out_of_range outside
// 1..count (a failed remove raises nothing). A member removed or cleared from its
// collection, or outliving it, is detached: changing it reports nothing.

class Points;
class Datasets;

class Point {
public:
    double value() const { return value_; }
    // Reports only a real change.
    void setValue(double value);

private:
    friend class Points;
    Points *parent_ = nullptr; // non-owning back link, set by Points::add
    double value_ = 0;
};

class Points : public QObject {
    Q_OBJECT
public:
    explicit Points(QObject *parent = nullptr);
    ~Points() override;

    std::vector<std::shared_ptr<Point>>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::shared_ptr<Point>>::const_iterator end() const { return items_.end(); }
    std::shared_ptr<Point> item(int index) const;
    int count() const { return int(items_.size()); }
    // A non-zero value reports twice: once while the point is not yet counted.
    std::shared_ptr<Point> add(double value);
    void remove(int index);
    void clear();

    void notifyPointsChanged() { emit Changed(); }

signals:
    void Changed();

private:
    std::vector<std::shared_ptr<Point>> items_;
};

class Dataset {
public:
    Dataset();
    ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    Points &points() { return *points_; }
    const Points &points() const { return *points_; }

    // Colours are 0xBBGGRR.
    bool visible() const { return visible_; }
    void setVisible(bool on) { set(visible_, on); }
    std::int32_t lineColor() const { return lineColor_; }
    void setLineColor(std::int32_t c) { set(lineColor_, c); }
    std::int32_t barColor() const { return barColor_; }
    void setBarColor(std::int32_t c) { set(barColor_, c); }
    std::int32_t pointColor() const { return pointColor_; }
    void setPointColor(std::int32_t c) { set(pointColor_, c); }
    std::int32_t capColor() const { return capColor_; }
    void setCapColor(std::int32_t c) { set(capColor_, c); }
    bool showLines() const { return showLines_; }
    void setShowLines(bool on) { set(showLines_, on); }
    bool showBars() const { return showBars_; }
    void setShowBars(bool on) { set(showBars_, on); }
    bool showPoints() const { return showPoints_; }
    void setShowPoints(bool on) { set(showPoints_, on); }
    bool showCaps() const { return showCaps_; }
    void setShowCaps(bool on) { set(showCaps_, on); }

private:
    friend class Datasets;
    template <class T>
    void set(T &member, T value)
    {
        if (member == value)
            return;
        member = value;
        notifyDatasetChanged();
    }
    void notifyDatasetChanged();

    Datasets *parent_ = nullptr; // non-owning back link, set by Datasets::add
    std::unique_ptr<Points> points_;
    bool visible_ = true;
    std::int32_t lineColor_ = 11109204;  // steel blue
    std::int32_t barColor_ = 14591629;   // light blue
    std::int32_t pointColor_ = 16777152; // pale cyan
    std::int32_t capColor_ = 16711680;   // blue
    bool showLines_ = true;
    bool showBars_ = true;
    bool showPoints_ = true;
    bool showCaps_ = false;
};

class Datasets : public QObject {
    Q_OBJECT
public:
    explicit Datasets(QObject *parent = nullptr);
    ~Datasets() override;

    std::vector<std::shared_ptr<Dataset>>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::shared_ptr<Dataset>>::const_iterator end() const { return items_.end(); }
    std::shared_ptr<Dataset> item(int index) const;
    int count() const { return int(items_.size()); }
    std::shared_ptr<Dataset> add();
    void remove(int index);
    void clear();

    void notifyDatasetsChanged() { emit Changed(); }

signals:
    void Changed();

private:
    std::vector<std::shared_ptr<Dataset>> items_;
};
