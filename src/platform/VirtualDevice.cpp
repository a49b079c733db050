/*
 * Joins one attached port to a test's far end: written() collects what the port sends, while
 * send() and pull() act on the port and do nothing without one.
 */
#include "platform/VirtualDevice.h"

#include "platform/CommPort.h"

#include <utility>

namespace {
VirtualDevice *g_installedDevice = nullptr;
} // namespace

VirtualDevice::VirtualDevice() { g_installedDevice = this; }

VirtualDevice::~VirtualDevice()
{
    if (port_)
        port_->leaveVirtualDevice();
    if (g_installedDevice == this)
        g_installedDevice = nullptr;
}

VirtualDevice *VirtualDevice::installed() { return g_installedDevice; }

QByteArray VirtualDevice::takeWritten() { return std::exchange(written_, {}); }

void VirtualDevice::send(const QByteArray &bytes)
{
    if (port_)
        port_->virtualReceived(bytes);
}

void VirtualDevice::pull()
{
    if (port_)
        port_->loseLine();
}

void VirtualDevice::detach(const CommPort *port)
{
    // A port that is not the attached one must not cut off the one that is.
    if (port_ == port)
        port_ = nullptr;
}

void VirtualDevice::written(const QByteArray &block)
{
    // Stored before the callback, so takeWritten called from inside onWrite_ already returns this
    // block.
    written_ += block;
    if (onWrite_)
        onWrite_(block);
}
