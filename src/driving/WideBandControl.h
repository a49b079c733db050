#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The wide-band maker's control, as the program uses it: its ports, its
// connection, the controller's inputs and three events. The program speaks the
// controllers' serial protocol itself (InnovateSerialControl); the one below
// offers no ports, for tests.
class WideBandControl {
public:
    // What the control reports, on the user-interface thread, between other events.
    struct Events {
        // 0 connected, -1 no data, anything else an error.
        std::function<void(std::int32_t result)> connectResult;
        std::function<void()> timeout;
        std::function<void()> sampleReady;
    };

    virtual ~WideBandControl() = default;
    virtual int portCount() const = 0;
    // Selects the port whose name portName() returns next.
    virtual void setCurrentPort(int index) = 0;
    virtual QString portName() const = 0;
    // Starts connecting to the selected port; the outcome arrives as the
    // connection-result or time-out event. False when it could not even start.
    virtual bool connectPort() = 0;
    // Ends a connection; harmless when there is none.
    virtual void disconnectPort() = 0;

    // The controller's inputs, numbered from 0; the current one is read below.
    virtual int inputCount() const = 0;
    virtual void setCurrentInput(int index) = 0;
    // 1 marks a lambda input.
    virtual int inputType() const = 0;
    // 0 and 1 carry a reading; any other value is a status.
    virtual int inputFunction() const = 0;
    virtual std::int32_t inputSample() const = 0;
    virtual float inputAfrMultiplier() const = 0;
    // After a connection: raise sampleReady for every new sample.
    virtual void startData() = 0;

    void setEvents(Events events) { events_ = std::move(events); }

    // Raised by the control (and by test controls).
    void raiseConnectResult(std::int32_t result)
    {
        if (events_.connectResult)
            events_.connectResult(result);
    }
    void raiseTimeout()
    {
        if (events_.timeout)
            events_.timeout();
    }
    void raiseSampleReady()
    {
        if (events_.sampleReady)
            events_.sampleReady();
    }

private:
    Events events_;
};

// A control without ports: no inputs, nothing to disconnect.
class NoWideBandControl : public WideBandControl {
public:
    int portCount() const override { return 0; }
    void setCurrentPort(int) override {}
    QString portName() const override { return QString(); }
    bool connectPort() override { return false; }
    void disconnectPort() override {}
    int inputCount() const override { return 0; }
    void setCurrentInput(int) override {}
    int inputType() const override { return 0; }
    int inputFunction() const override { return 0; }
    std::int32_t inputSample() const override { return 0; }
    float inputAfrMultiplier() const override { return 0; }
    void startData() override {}
};
