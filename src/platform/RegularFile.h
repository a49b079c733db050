#pragma once
#include <QString>

namespace files {

// True when `path` names a regular file (or a link to one). Opening a FIFO waits for a
// writer and a device may never end, so a file that is read whole is checked first.
bool isRegularFile(const QString &path);

} // namespace files
