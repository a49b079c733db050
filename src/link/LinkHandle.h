#pragma once
#include <QObject>
#include <QPointer>

// What a window holds of the link: the one interface it needs, which reads as none once the
// link is gone (the main window, which owns the link, is destroyed before the windows it owns).
// A part that is no QObject is held as it stands.
template <class Part>
class LinkHandle {
public:
    LinkHandle(Part *part = nullptr) : part_(part), owner_(dynamic_cast<QObject *>(part)), watched_(owner_) {}

    Part *get() const { return watched_ && !owner_ ? nullptr : part_; }
    Part *operator->() const { return get(); }
    Part &operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Part *part_ = nullptr;
    QPointer<QObject> owner_;
    bool watched_ = false;
};
