#pragma once
#include <QByteArray>
#include <optional>

// Frames read from one block on its own: an identification block, the one frame of a
// memory read, a block of the speed stream. A data byte 0xFF followed by the count looks
// like a header and a cut frame looks like a whole one: only the next header, standing
// whole right after the frame in the same block, proves it (a byte lost or inserted inside
// the frame always moves that header). A frame the block cannot prove is not taken.
namespace frames {

// The first header at positions 0 to `last` whose frame of `count` data bytes (a count
// below 0xFF) the next header proves; none when the block proves no frame there.
std::optional<qsizetype> provenFrame(const QByteArray &block, qsizetype last, int count);

// True when `frame` is exactly one frame of `count` data bytes, header first: what the
// stream reader hands on once it has proven the frame.
bool isWholeFrame(const QByteArray &frame, int count);

} // namespace frames
