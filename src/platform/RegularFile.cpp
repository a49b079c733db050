#include "platform/RegularFile.h"

#include <QFileInfo>

namespace files {

// QFileInfo counts only regular files as files: FIFOs, devices and sockets are not.
bool isRegularFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace files
