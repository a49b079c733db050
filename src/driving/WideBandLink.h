#pragma once
#include <memory>

class InnovateLink;
class TechEdgeLink;
class WideBandControl;
class WideBandView;
class WideBandReadings;

// Both wide-band links behind the one Connect button: TechEdge on the second
// serial port when the settings name that maker, else the maker's control.
class WideBandLink {
public:
    WideBandLink(WideBandView &view, WideBandControl &mts, WideBandReadings &readings);
    ~WideBandLink();

    // Resets the version and ratio labels, then connects the configured maker.
    void connectWideBand();
    // Closes the TechEdge port (the main window's unload).
    void closeWideBandPort();

    TechEdgeLink &techEdge() { return *techEdge_; }
    InnovateLink &innovate() { return *innovate_; }

private:
    WideBandView &view_;
    std::unique_ptr<TechEdgeLink> techEdge_;
    std::unique_ptr<InnovateLink> innovate_;
};
