#pragma once
#include <QByteArray>
#include <functional>

class CommPort;

// A serial device in memory. While one exists (tests, fuzz targets), a port opens onto it
// instead of a device path: what the program writes is kept (and told to `onWrite`), and the
// bytes handed in arrive as a device's would, the receive event at the read threshold. One at
// a time, and one port on it at a time.
class VirtualDevice {
public:
    VirtualDevice();
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice &) = delete;
    VirtualDevice &operator=(const VirtualDevice &) = delete;

    static VirtualDevice *installed();

    // True while a port is open on it.
    bool portOpen() const { return port_ != nullptr; }
    // Everything written since the last call.
    QByteArray takeWritten();
    // Told each block as it is written (the far end answers at once, or later).
    void setOnWrite(std::function<void(const QByteArray &)> onWrite) { onWrite_ = std::move(onWrite); }
    // The far end sends `bytes`; dropped while no port is open.
    void send(const QByteArray &bytes);
    // The adapter is pulled: the port open on it loses its line.
    void pull();

private:
    friend class CommPort;
    void attach(CommPort *port) { port_ = port; }
    void detach(const CommPort *port);
    void written(const QByteArray &block);

    CommPort *port_ = nullptr;
    QByteArray written_;
    std::function<void(const QByteArray &)> onWrite_;
};
