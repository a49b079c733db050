#pragma once
#include "driving/WideBandNotice.h"

#include <QObject>
#include <memory>

class InnovateLink;
class TechEdgeLink;
class WideBandControl;
class WideBandView;
class WideBandReadings;

// Both wide-band links behind the one Connect button: TechEdge on the second
// serial port when the settings name that maker, else the maker's control.
class WideBandLink : public QObject {
    Q_OBJECT
public:
    WideBandLink(WideBandView &view, WideBandControl &mts, WideBandReadings &readings);
    ~WideBandLink() override;

    // Resets the version and ratio labels, then connects the configured maker.
    void connectWideBand();
    // Closes the TechEdge port (the main window's unload).
    void closeWideBandPort();

    TechEdgeLink &techEdge() { return *techEdge_; }
    InnovateLink &innovate() { return *innovate_; }

signals:
    // What either link must tell the user; the application shows it.
    void notice(const WideBandNotice &notice);

private:
    WideBandView &view_;
    std::unique_ptr<TechEdgeLink> techEdge_;
    std::unique_ptr<InnovateLink> innovate_;
};
