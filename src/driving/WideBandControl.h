#pragma once
#include <QString>
#include <memory>

// The wide-band maker's control, as the program uses it: its ports and its
// connection. The maker's own control does not exist on this platform; the
// built-in one offers no ports.
class WideBandControl {
public:
    virtual ~WideBandControl() = default;
    virtual int portCount() const = 0;
    // Selects the port whose name portName() returns next.
    virtual void setCurrentPort(int index) = 0;
    virtual QString portName() const = 0;
    // Connects to the selected port; false when that failed.
    virtual bool connectPort() = 0;
    // Ends a connection; harmless when there is none.
    virtual void disconnectPort() = 0;
};

// The control of a machine without the maker's software: no ports, nothing to disconnect.
class NoWideBandControl : public WideBandControl {
public:
    int portCount() const override { return 0; }
    void setCurrentPort(int) override {}
    QString portName() const override { return QString(); }
    bool connectPort() override { return false; }
    void disconnectPort() override {}
};
