#pragma once
#include <QByteArray>
#include <optional>

// The units stream their frames back to back: 0xFF, a count byte n, n data
// bytes, again and again until 0x30. A data byte 0xFF followed by a byte that
// could be a count looks like a header, so a header counts only where the
// frame it starts is consistent: its count is the one expected (when one is),
// and the next header, where the bytes reach it, lies a frame length on with
// the same count.
namespace frames {

// Position of the first consistent header at positions 0 to `last` of one
// block; `expectedCount` < 0 takes any count. Where no header of the block can
// be checked against the next one, the first whose next header lies beyond the
// block. findFrame wants the frame whole in the block; findHeader, for a decode
// that takes what the block holds, falls back to the first header at all.
std::optional<qsizetype> findHeader(const QByteArray &block, qsizetype last, int expectedCount = -1);
std::optional<qsizetype> findFrame(const QByteArray &block, qsizetype last, int expectedCount = -1);

// Frames taken across receive blocks, for a stream whose frame can be longer
// than a block. Before the grid is known, the first header whose next header
// lies a frame length on with the same count fixes it (a later candidate inside
// that frame is its data); one whose next header is not there still spans its
// frame, and the search goes on behind it; an earlier header still waiting for
// its next one gives way only to a chain of three. On the grid, a frame is handed out as
// soon as its last byte has come, unless the bytes after it already show that
// no header follows. A frame on the grid owns its data: after a break the
// search starts behind it, and nothing is handed out until the grid is found
// again. A frame cut off, by a stop or a lost line, is never handed out.
class FrameStream {
public:
    // A new stream: what was kept of the last one is forgotten.
    void restart();
    // Adds a received block; the last whole frame it completed (header included).
    // `maxCount` is the largest count the unit sends in this stream: a larger one is no header.
    std::optional<QByteArray> take(const QByteArray &block, int expectedCount = -1, int maxCount = 255);
    // True while frames are taken on a known grid.
    bool locked() const { return locked_; }

private:
    bool candidate(qsizetype p, int expectedCount, int maxCount) const;
    // Searches the unlocked bytes; true when it locked on a grid.
    bool search(int expectedCount, int maxCount);

    QByteArray pending_;
    bool locked_ = false;
    int lockedCount_ = -1;
};

} // namespace frames
