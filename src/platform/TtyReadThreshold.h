#pragma once
#include <QByteArray>
#include <QString>

// What a serial device can do for its reader on a POSIX terminal: wait in the
// kernel until a number of bytes is buffered, tell how many it holds, hand them
// over without blocking. Elsewhere every call reports that it did nothing.
namespace tty {

// A read descriptor of the device that does not block; -1 when it cannot be opened
// (and always where there are no terminals).
int openForReading(const QString &path);
void closeHandle(int handle);
// Lets the device receive (a port opened only for writing does not).
bool enableReceiver(int handle);
// Discards every byte the device has received and not yet handed over.
void discardInput(int handle);

// The most bytes a terminal can be asked to wait for (VMIN is one byte).
constexpr int kMaxReadMinimum = 255;

// VMIN = count, VTIME = 0: the device reports itself readable only once `count`
// bytes are buffered. False when the device cannot be told.
bool setReadMinimum(int handle, int count);
// Bytes buffered in the device, not yet read.
int pendingBytes(int handle);
// What made a read of the device stop short of an empty device: the end of the
// line (a hang-up) or an errno.
constexpr int kEndOfLine = -1;
// Every byte the device holds now, without waiting for the minimum. `failure`, when
// given, is 0 if the device was simply emptied, else why the reading stopped.
QByteArray readPending(int handle, int *failure = nullptr);
// True when the read failure means the device is gone (unplugged, the line hung up).
bool deviceGone(int handle, int failure);

} // namespace tty
