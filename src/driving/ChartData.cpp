/*
 * Holds chart series and their values in nested collections and passes each change upward. A point
 * calls its Points, whose Changed signal the owning Dataset relays to its Datasets through a raw
 * back link. Callers share ownership of members, so that link is nulled before a collection lets
 * go of them.
 */
#include "driving/ChartData.h"

#include <stdexcept>

namespace {

template <class V>
std::size_t checkedIndex(const V &items, int index)
{
    // Index 0 would pass the size test and wrap to a huge offset below. With three items, 3 gives
    // offset 2 and 4 throws.
    if (index < 1 || std::size_t(index) > items.size())
        throw std::out_of_range("chart collection index out of range");
    return std::size_t(index - 1);
}

} // namespace

void Point::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    if (parent_)
        parent_->notifyPointsChanged();
}

Points::Points(QObject *parent) : QObject(parent) {}

Points::~Points()
{
    // Points handed out earlier may outlive us; they must not call back.
    for (const auto &p : items_)
        p->parent_ = nullptr;
}

std::shared_ptr<Point> Points::item(int index) const { return items_[checkedIndex(items_, index)]; }

std::shared_ptr<Point> Points::add(double value)
{
    auto point = std::make_shared<Point>();
    point->parent_ = this;
    // A value of 0 equals the new point's default, so it raises only the notification after
    // push_back.
    point->setValue(value);
    items_.push_back(point);
    notifyPointsChanged();
    return point;
}

void Points::remove(int index)
{
    const std::size_t at = checkedIndex(items_, index);
    items_[at]->parent_ = nullptr;
    items_.erase(items_.begin() + std::ptrdiff_t(at));
    notifyPointsChanged();
}

void Points::clear()
{
    for (const auto &p : items_)
        p->parent_ = nullptr;
    items_.clear();
    notifyPointsChanged();
}

Dataset::Dataset() : points_(std::make_unique<Points>())
{
    // Capturing this holds because the Dataset cannot be copied and owns points_, whose
    // destruction ends the connection.
    QObject::connect(points_.get(), &Points::Changed, [this] { notifyDatasetChanged(); });
}

Dataset::~Dataset() = default;

void Dataset::notifyDatasetChanged()
{
    if (parent_)
        parent_->notifyDatasetsChanged();
}

Datasets::Datasets(QObject *parent) : QObject(parent) {}

Datasets::~Datasets()
{
    for (const auto &d : items_)
        d->parent_ = nullptr;
}

std::shared_ptr<Dataset> Datasets::item(int index) const { return items_[checkedIndex(items_, index)]; }

std::shared_ptr<Dataset> Datasets::add()
{
    auto set = std::make_shared<Dataset>();
    set->parent_ = this;
    items_.push_back(set);
    notifyDatasetsChanged();
    return set;
}

void Datasets::remove(int index)
{
    // Throws before anything is altered, so a bad index leaves the collection intact.
    const std::size_t at = checkedIndex(items_, index);
    items_[at]->parent_ = nullptr;
    items_.erase(items_.begin() + std::ptrdiff_t(at));
    notifyDatasetsChanged();
}

void Datasets::clear()
{
    for (const auto &d : items_)
        d->parent_ = nullptr;
    items_.clear();
    notifyDatasetsChanged();
}
