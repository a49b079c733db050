#pragma once
#include <QByteArray>

// What a serial device can do for its reader on a POSIX terminal: wait in the
// kernel until a number of bytes is buffered, tell how many it holds, hand them
// over without blocking. Elsewhere every call reports that it did nothing.
namespace tty {

// The most bytes a terminal can be asked to wait for (VMIN is one byte).
constexpr int kMaxReadMinimum = 255;

// VMIN = count, VTIME = 0: the device reports itself readable only once `count`
// bytes are buffered. False when the device cannot be told.
bool setReadMinimum(int handle, int count);
// Bytes buffered in the device, not yet read.
int pendingBytes(int handle);
// Every byte the device holds now, without waiting for the minimum.
QByteArray readPending(int handle);
// True when a poll now would report the device readable (bytes up to the
// minimum, or a hang-up or error that a read must see).
bool readableNow(int handle);

} // namespace tty
