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
// than a block. A frame is handed out once the next header has come a frame
// length on; the first such frame fixes the grid, and later frames are taken on
// it (a data byte 0xFF followed by the count never shifts it). A frame cut off,
// by a stop or a lost line, is never handed out; off the grid, the search
// starts again.
class FrameStream {
public:
    // A new stream: what was kept of the last one is forgotten.
    void restart();
    // Adds a received block; the last whole frame it completed (header included).
    std::optional<QByteArray> take(const QByteArray &block, int expectedCount = -1);

private:
    bool fits(int count, int expectedCount) const;

    QByteArray pending_;
    bool locked_ = false;
    int lockedCount_ = -1;
};

} // namespace frames
