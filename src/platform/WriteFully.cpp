/*
 * Continues a short write from where it stopped, until everything is out or a write makes no
 * progress.
 */
#include "platform/WriteFully.h"

#include <QIODevice>

namespace files {

qint64 writeFully(QIODevice &device, const char *data, qint64 size)
{
    // An error (-1) counts as 0 bytes, which also skips the loop.
    qint64 done = qMax<qint64>(device.write(data, size), 0);
    while (done > 0 && done < size) {
        const qint64 more = device.write(data + done, size - done);
        if (more <= 0)
            break;
        done += more;
    }
    return done;
}

} // namespace files
