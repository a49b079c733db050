#pragma once
#include <QObject>

class EcuLink;
class WideBandControl;

// What the connection and settings windows ask of the main window they were opened
// from: its link and wide-band control, to apply the stored settings again (which may
// connect at once) and to connect afresh.
class MainCommands {
public:
    virtual ~MainCommands() = default;
    virtual EcuLink &link() = 0;
    virtual WideBandControl &mts() = 0;
    virtual void setStatusBar() = 0;
    virtual void connectEngine() = 0;
    // Ends the exchange under way the safe way, closes the port and closes every unit
    // function window (a scan of unit ids wakes units none of them was opened for).
    virtual void endUnitWork() {}
};

// The nearest of `owner` and its parents that offers T (the window's opener chain).
template <class T>
T *offeredBy(QObject *owner)
{
    for (QObject *o = owner; o; o = o->parent())
        if (auto *t = dynamic_cast<T *>(o))
            return t;
    return nullptr;
}
