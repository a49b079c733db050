#pragma once
#include <QtGlobal>

class QIODevice;

namespace files {

// Writes `size` bytes of `data` to `device`; the number that went out, 0 to `size`. A full
// disk takes what fits and says nothing of why: the rest is written again, so that the
// write either ends after all or fails with the system's reason in the device's errorString.
qint64 writeFully(QIODevice &device, const char *data, qint64 size);

} // namespace files
