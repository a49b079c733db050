#pragma once
#include <QByteArray>
#include <optional>
#include <vector>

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
// that frame is its data); an earlier header still waiting for its next one gives
// way only to a chain of three.
//
// On the grid, a frame is handed out once the line proves it: the frame after it
// has come, each followed by a header, and both hold header-like pairs (0xFF and
// the count) in the same places. Live data put such pairs into the same places of
// frame after frame, and each such place is a grid that holds as well as the
// unit's own; where the pairs stand (the frame's pattern) tells the grids apart. A
// frame whose pattern is the known one moved along the frame is read off the
// unit's grid, so the grid is found again; new data show their pattern in two
// frames in a row. At a pause, the last frames are handed out once the line has
// gone quiet after them, on a grid already proven and with the known pattern.
//
// A frame that no header follows owns none of its bytes: the grid is found again
// where the old pattern holds, then where the fewest lost or inserted bytes put it
// (the nearest; a lost byte before an inserted one). A frame cut off, by a stop or
// a lost line, is never handed out.
class FrameStream {
public:
    // A new stream: what was kept of the last one is forgotten.
    void restart();
    // Adds a received block; the last whole frame it completed (header included).
    // `maxCount` is the largest count the unit sends in this stream: a larger one is no header.
    // `quiet`: the line has gone quiet after this block.
    std::optional<QByteArray> take(const QByteArray &block, int expectedCount = -1, int maxCount = 255,
                                   bool quiet = false);
    // True while frames are taken on a known grid.
    bool locked() const { return locked_; }
    // True when a whole frame on the grid waits for the frame after it (or a quiet line).
    bool holdsWholeFrame() const { return locked_ && pending_.size() >= lockedCount_ + 2; }

private:
    using Pattern = std::vector<qsizetype>; // offsets of header-like pairs in a frame, 0 first

    bool candidate(qsizetype p, int expectedCount, int maxCount) const;
    // Searches the unlocked bytes; true when it locked on a grid.
    bool search(int expectedCount, int maxCount);
    // After a break: true when it locked again near the old grid, false while it needs more
    // bytes to tell, nothing when no header of the old grid is near.
    std::optional<bool> relock();
    Pattern patternAt(qsizetype p) const;
    // The pattern the unit's frames show: the known one, before any the stream's first frame's.
    const std::optional<Pattern> &reference() const;
    // Whether a frame with `pattern` shows that pattern moved along the frame.
    bool offGrid(const Pattern &pattern) const;

    QByteArray pending_;
    bool locked_ = false;
    bool proven_ = false; // a frame of this grid was handed out
    int lockedCount_ = -1;
    std::optional<qsizetype> due_;  // after a break: where the next header was due
    std::optional<Pattern> known_;  // the pattern of the frames handed out
    std::optional<Pattern> first_;  // before any: the stream's first frame a header followed
};

} // namespace frames
