#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The units stream their frames back to back: 0xFF, a count byte n, n data bytes,
// again and again until 0x30. There is no escape and no checksum, and the data may
// hold 0xFF followed by the count anywhere, so the one thing that proves a frame is
// the header after it.
//
// The rule of the reader. A frame is handed on when its own header and the next
// header both stand on the grid the reader follows: a byte lost or inserted inside
// the frame always moves the next header, and its two bytes are all the proof that is
// waited for. A count of 0xFF (255 data bytes, an air-bag code list at its fullest) is
// a header only where it stands apart, neither byte beside it 0xFF, and its frame holds
// no 0xFF 0xFF: a run of 0xFF then holds no header, a lost or added byte still moves the
// next one, and that header's third byte is waited for as well; such a stream's first
// frame takes its grid as after a break. While that chain of headers holds, the data
// never move the grid, whatever 0xFF and count pairs they hold or stop holding. When
// the next header is not where it is due (a break), the frame owns none of its bytes
// and the reader searches again from its second byte. Searching, and at a stream's
// start, the places where a chain of headers holds are the candidates: a grid is taken
// only when one chain has held for three headers in a row, with no other header of
// its count anywhere in those three frames and no other chain holding; where two
// hold (0xFF and the count in the data), nothing is handed on until one breaks, or
// until the last frame handed on before the break comes back on one of them, byte for
// byte, twice in a row: values that stand still (a data pair's grid reads that frame
// turned round, never the frame itself). Meanwhile the reader says it is in doubt, and
// where the doubt lasts (values that move while two chains hold) the link starts the
// stream afresh (see EcuLink). A stream's first frame needs no such wait: the stream begins with a
// header, so a first header followed by the next one a frame further on is the grid.
// At a pause (the line quiet), the last frame is handed on only when the line proves
// it as well as the next header would: exactly its length has come after its header
// and its last byte is no 0xFF (a frame one byte short followed by the next header's
// 0xFF would look the same); otherwise it is dropped. Each byte is looked at a bounded
// number of times, whatever the bytes hold.
//
// Where the line looks exactly like an undisturbed one, the reader cannot tell: when the
// bytes added or lost between two headers put a pair of the data (or a frame's worth of
// bytes) exactly where the next header was due, the chain goes on off the unit's grid
// until the next break. The plainest case: the data end in 0xFF and the count, and a stray
// 0xFF and the count land between two frames. It takes two or more bytes added that begin
// with 0xFF and the count (random noise of 2 or 3 bytes: about one burst in 100,000, and
// only while the data hold such a pair at the matching place), or a frame cut short by as
// many bytes as a data pair stands from the next frame's start (one cut in n + 1 for each
// pair the data hold); one byte lost or added never does, nor a run of 0xFF. Bytes lost and
// made up exactly by bytes added before the next header (a byte changed in flight) are
// likewise values the unit did not send, which no reader without a checksum can see.
// The unit's frame coming back is proof only while the values stand still: values that
// change, at the very frame of a break, into the last frame turned round by as many bytes
// as a data pair stands from its header would bring it back on the pair's grid. Frames on
// the grid that turn round so (values changed that way, or the grid moved onto a pair in
// the cases above) make the reader wait, after the next break, for a grid the line proves
// by itself. Nowhere else is a frame handed on that the unit did not send.
namespace frames {

// Single blocks: the position of the first header at positions 0 to `last` whose next
// header (where the block reaches it) agrees; `expectedCount` < 0 takes any count.
// findFrame wants the frame whole in the block; findHeader, for a decode that takes
// what the block holds, falls back to the first header at all. These serve decoders
// handed one frame the stream reader took, and the idle unit-information stream read
// a block at a time; a stream read across blocks goes through FrameStream.
std::optional<qsizetype> findHeader(const QByteArray &block, qsizetype last, int expectedCount = -1);
std::optional<qsizetype> findFrame(const QByteArray &block, qsizetype last, int expectedCount = -1);

class FrameStream {
public:
    FrameStream();
    // A new stream: the next byte is its first. What was kept of the last one is forgotten.
    void restart();
    // Adds a received block; the last whole frame it proved (header included).
    // `expectedCount` < 0: the stream's count is not known (any count up to `maxCount`).
    // `quiet`: the line has gone quiet after this block.
    std::optional<QByteArray> take(const QByteArray &block, int expectedCount = -1, int maxCount = 255,
                                   bool quiet = false);
    // True while frames are taken on a known grid.
    bool locked() const { return locked_; }
    // True when a whole frame on the grid waits for the header after it (or a quiet line).
    bool holdsWholeFrame() const { return locked_ && pending_.size() >= lockedCount_ + 2; }
    // True while a chain of headers holds that the reader does not take as the unit's.
    bool inDoubt() const { return !locked_ && holding_ > 0; }
    // How often the chain of headers broke since the stream began (its first frame included).
    std::int64_t breaks() const { return breaks_; }

    // A chain of headers this many long, alone in its frames, gives the grid.
    static constexpr int kChainToTake = 3;
    // So many frames in a row on one chain that are the last frame handed on, byte for byte,
    // give the grid: the unit's frame come back unchanged.
    static constexpr int kSameToTake = 2;

private:
    struct Chain {
        std::int64_t epoch = 0;
        std::int64_t due = 0; // where its next header must stand
        int count = 0;
        int run = 0;   // headers in a row
        int clean = 0; // of those, the last ones with no other header of the count in the frame before
        int same = 0;  // the last frames it ends that are the last frame handed on, byte for byte
    };
    static constexpr int kSlots = 512; // more than the longest frame, 257 bytes

    bool isHeaderAt(qsizetype i, int count) const;
    // The bytes that must have come before a header of `count` can be judged.
    static int headerSpan(int count);
    // A frame of the count 0xFF holds no 0xFF 0xFF in its data.
    bool dataPairFree(qsizetype header, int count) const;
    bool countFits(int count) const;
    std::optional<QByteArray> readLocked(bool quiet);
    // Looks at the positions not yet searched; true when it took a grid.
    bool search(std::optional<QByteArray> &frame);
    void beginSearch(std::int64_t from);
    void lock(std::int64_t header, int count);
    void dropBefore(std::int64_t position);

    QByteArray pending_;   // the bytes kept, from absolute position base_
    std::int64_t base_ = 0;
    int expected_ = -1;
    int maxCount_ = 255;
    bool locked_ = false;
    int lockedCount_ = -1;
    bool atStart_ = true;       // the stream's first header is still to be judged
    std::int64_t searchFrom_ = 0;
    std::int64_t scanned_ = 0;  // the next position the search looks at
    std::int64_t epoch_ = 0;    // chains of an earlier search are void
    int holding_ = 0;           // chains of this search with two headers or more
    std::int64_t breaks_ = 0;
    std::array<std::int64_t, 256> lastHeader_{}; // per count, the last header-like position searched
    std::int64_t lastPair_ = 0;                   // the last 0xFF 0xFF searched, two bytes back
    std::vector<std::vector<Chain>> due_;         // chains by the slot of their due position
    QByteArray lastHanded_;
    bool turned_ = false; // the frames on the grid turned round since the line last proved it
    void noteHanded(const QByteArray &frame);
};

} // namespace frames
