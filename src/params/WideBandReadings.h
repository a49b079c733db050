#pragma once
#include <QObject>
#include <array>
#include <cstddef>

// The wide-band controller's latest readings, as the wide-band links take them from the
// line, for the wide-band windows, the data display and the map trace. Cell 0 holds the last
// air-fuel ratio, cell 9 the controller's status code (0 while it sends ratios), cell 10 the
// heater's status code. While the controller reports a status instead of a ratio, cell 0
// still holds an older ratio: current() says whether it is the latest sample. The main
// window owns them and hands them to the parts that write or show them; the links refresh
// the wide-band windows themselves, the others read the cells when they need them.
class WideBandReadings : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kRatio = 0;
    static constexpr std::size_t kStatus = 9;
    static constexpr std::size_t kHeater = 10;
    using Values = std::array<float, 11>;

    explicit WideBandReadings(QObject *parent = nullptr) : QObject(parent) {}

    const Values &values() const { return values_; }
    float value(std::size_t cell) const { return values_.at(cell); }
    bool current() const { return current_; }
    // The ratio when it is the controller's latest sample; NaN while it reports a status.
    float currentRatio() const;

    void setValue(std::size_t cell, float value);
    void setCurrent(bool current);

private:
    Values values_{};
    bool current_ = false;
};
