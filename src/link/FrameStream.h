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
// The rule of the reader. A frame is handed on when its own header and the next header both stand
// on the grid the reader follows: a byte lost or inserted inside the frame always moves the next
// header, and its two bytes are all the proof that is waited for. A count of 0xFF (255 data bytes,
// an air-bag code list at its fullest) is a header only where it stands apart, neither byte beside
// it 0xFF, and its frame holds no 0xFF 0xFF; such a stream's first frame takes its grid as after a
// break. A stream's first frame needs no more: the stream begins with a header, so a first header
// followed by the next one a frame further on is the grid (where the count is not known and frames
// of another count chain three headers long inside it, the first header may be the unit's own with
// its count byte lost: the first frame then waits for a chain, as after a break). While the chain
// of headers holds, the data never move the grid, except where a frame reads like one of the last
// two handed on (byte for byte, or within a step or two a value, as values that move every frame
// do) as a slip onto a data pair makes it read: turned round by a pair's distance from its header
// (a stray pair, or the frame after a cut), or cut short where the next frame's header stands and
// begun again (the cut frame itself), each clearly more so than like that frame itself (by two
// values more, or, in frames of six values or more, with no 0xFF among the values but the pairs',
// standing where they stood, where fewer values tell the readings apart, by values that moved a
// quarter as far: a value drifts a little, a reading off the grid puts another register's value in
// place of several; one that leapt between the last two frames handed on, the low byte of a fast
// 16-bit value, is not weighed); that is a break, not a frame. A frame that reads as the last one
// cut where a pair of its own stands (its values after the pair closer to the last frame's first
// values than to its own) waits for the frame after it: where that one reads turned round, it was
// the cut frame and is dropped; else it is handed on, a frame late. At a break for a frame turned
// round, a last frame handed on that reads as the one before it cut where the next header stood
// (six values or more, no 0xFF but the pairs') was that cut frame: it is no evidence of the unit's
// values, and the frame before it stands in its place. When the next header is not where it is due
// (a break), the frame owns none of its bytes and the reader searches again from its second byte,
// weighing the chains of headers that hold there by the line's evidence: slips are small (one byte
// lost, one to three inserted), so the unit's grid lies a few bytes from where the next header was
// due; and live values drift little, so the unit's frames resemble the last ones handed on while a
// grid on a data pair reads them turned round. Values are compared beside the pairs (a pair the
// values moved says nothing of the grid) where enough values stand beside them, else all of them.
// Some frames after the last ones handed on, a value may have moved on, each frame, as far as it
// moved between the last two frames handed on one after the other; one that may lie anywhere by
// then (the low byte of a fast 16-bit value) is not compared. That holds where the pairs stand
// alike and four values other than 0xFF or more are left to weigh; in fewer, a frame read off the
// grid passes by chance, and each value counts as it stands. So counted, a last frame more than
// eight frames back says a chain's frame is the unit's only where every value still reads alike:
// values that drift past each other meanwhile make the pair's grid read as close by chance. A chain
// three headers long is taken when it is alone in its frames, not turned round, with no other chain
// holding (where the count is not known, a chain of another count than the broken grid's waits
// until that grid's own chain has had the bytes to show two headers); or when it is the only chain
// holding at four headers in a row, its last frame holds no other header of the count and does not
// read turned round as one on the grid must not (a pair in the data that comes and goes, a switch
// reading 0xFF and 0xFE in turn before a value equal to the count, never chains, but stands in
// every other frame); or, where other chains hold, when its last two frames read like the last ones
// handed on (at most a fifth of the values unlike, or a quarter where every other chain's last
// frame is unlike in twice as many and two more: switches that changed together while the line
// slipped; and not turned round) and its score (values unlike, plus the cost of its slip) is lower
// by two than every other chain's, weighed by that chain's last frame. The slip alone proves
// nothing: where values jump, or no frame was handed on yet, the evidence is even. While it is
// even, nothing is handed on and the reader says it is in doubt; where that lasts, the link starts
// the stream afresh. At a pause (the line quiet), the last frame is handed on only when the line
// proves it as well as the next header would: exactly its length has come after its header, its
// last byte is no 0xFF (a frame one byte short followed by the next header's 0xFF would look the
// same) and it does not read as a slip; otherwise it is dropped. Each byte is looked at a bounded
// number of times, whatever the bytes hold.
//
// What the reader still cannot see. Bytes lost and made up exactly by bytes inserted before the
// next header (a byte changed in flight) are values the unit did not send, which no reader without
// a checksum can see. A frame cut short by as many bytes as a data pair of the next frame stands
// from that frame's start reads as a frame; where its values do not read as the last frame cut, or
// the frame after it does not read turned round, it is handed on. On a line model with 1 % of
// frames cut at random (600 s, eight seeds, 6 and 17 data bytes, the pair standing anywhere or
// moving), that is at most 4 frames of some 70,000 handed on a line. Where every value moves every
// frame (the model's sweeping values), frames of eight values or more hand on a few such frames at
// most (17 in 32 lines); in frames of six, a grid on the pair taken at a cut where the values
// beside the pair read alike either way holds until the values move it (up to some 13,000 frames of
// 72,000 on one line of 32). The stream's first frame cut by a pair's distance, or a stray pair
// before it, reads exactly as a whole stream whose registers are turned round: the grid is taken on
// the pair until the values move it (on the model, with the pair standing for good, the rest of the
// run: one line of 720 where a restart met a stray pair, and two of 192 stray-pair lines on the
// sweeping values). Where the values themselves turn round (the pair moves, a value becomes a pair)
// at the very frame of a slip, the turned frames read as the unit's until the values move again,
// and they are the evidence after the next break too (on the model, with the pair moving every 2-6
// s and 2 % stray pairs, a run of 272 and one of 667 frames in eight seeds); with frames of few
// values and many 0xFF among them, a frame turned round can read like the last ones by chance.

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
    // On a known grid: a frame's length (header included) and how many bytes of the frame in
    // flight came after its header (0: the next byte is a header).
    struct Grid {
        int frameBytes = 0;
        int seen = 0;
    };
    std::optional<Grid> grid() const;

    // A chain of headers this many long gives the grid: alone in its frames, or alone among
    // the chains that hold and not turned round, or clearly favoured by the evidence.
    static constexpr int kChainToTake = 3;
    // A chain the only one holding at this many headers in a row, whose last frame holds no other
    // header of the count and does not read like the last ones turned round (as a frame on the
    // grid must not), is the unit's, though its earlier frames held other headers: a pair in the
    // data that comes and goes (a switch reading 0xFF and 0xFE in turn before a value equal to
    // the count) never chains. A grid on a data pair holds alone so long, its last frame without
    // the unit's header, only where three of the unit's headers break, each changed in flight (a
    // byte lost or added moves that grid too). A header in the last frame may begin the unit's
    // grid after a stray header that continued the chain: it is given the frame to show.
    static constexpr int kLoneHeaders = 4;
    // The evidence favours a chain clearly when its score (bytes unlike the last frames handed
    // on, plus the slip's cost) is lower than every other holding chain's by this much.
    static constexpr int kClearly = 2;
    // A slip the line seldom makes (more than one byte lost, more than three inserted) costs as
    // much as this many unlike bytes; no slip at all (the header changed in flight) costs one.
    static constexpr int kFarSlip = 3;
    // More chains holding than this: the evidence is even.
    static constexpr int kMaxRivals = 8;

private:
    struct Chain {
        std::int64_t epoch = 0;
        std::int64_t due = 0; // where its next header must stand
        std::int64_t id = 0;
        std::int64_t first = 0; // its first header
        int count = 0;
        int run = 0;   // headers in a row
        int clean = 0; // of those, the last ones with no other header of the count in the frame before
        int lone = 0;  // of those, the last ones at which no other chain held
        int unlike = 0;      // the values its last frame differs in from the last frames handed on
        int unlikeFresh = 0; // the same, against those that can still tell (see Likeness)
        int recent = 0;      // the most values one of its last two frames differs in from those
        bool turned = false; // its last frame reads exactly like one of those turned round
    };
    // A chain that holds (two headers or more), as the evidence sees it.
    struct Holding {
        std::int64_t id = 0;
        std::int64_t first = 0;
        std::int64_t header = 0;
        int count = 0;
        int unlike = 0;
        bool turned = false;
    };
    static constexpr int kSlots = 512; // more than the longest frame, 257 bytes
    // Pairs of a frame tried as the place a grid on a data pair would begin.
    static constexpr int kMaxTurns = 16;

    bool isHeaderAt(qsizetype i, int count) const;
    // The bytes that must have come before a header of `count` can be judged.
    static int headerSpan(int count);
    // A frame of the count 0xFF holds no 0xFF 0xFF in its data.
    bool dataPairFree(qsizetype header, int count) const;
    bool countFits(int count) const;
    // `heldFrameAt`: where the frame returned began, where it was held back and is not noted as
    // handed on yet; else -1.
    std::optional<QByteArray> readLocked(bool quiet, std::int64_t &heldFrameAt);
    // Looks at the positions not yet searched; true when it took a grid.
    bool search(std::optional<QByteArray> &frame);
    // A break: the unit's next header was due at `due`; the search begins at `from`.
    void beginSearch(std::int64_t from, std::int64_t due);
    void lock(std::int64_t header, int count);
    void dropBefore(std::int64_t position);
    // How `frame` (`length` long) compares with the last frames handed on: the fewest bytes
    // it differs in from one of them, and whether it reads more like one of them turned round
    // by a data pair's distance (what a grid on that pair reads) than like that frame itself.
    struct Likeness {
        int unlike;      // the fewest values unlike one of the last frames handed on
        int unlikeFresh; // the same, of those recent enough, or weighed with how far values move, to tell
        bool turned;
    };
    // `drift`: by how much a byte may differ and still read as the same value.
    // `start`: where the frame begins in the stream, after a break; the values may have moved on
    // since the last frames handed on (see driftAllowance). -1: right after them.
    Likeness likeness(const char *frame, qsizetype length, int drift, std::int64_t start = -1) const;
    // On the grid held: the frame reads as one of the last ones turned round, or cut and begun again.
    bool readsTurned(const char *frame, qsizetype length) const;
    // By how much each byte of a frame may differ from a reference, up to the longest frame.
    using Allowance = std::array<int, 257>;
    // By how much each value of a frame at `start` may differ from a reference handed on at
    // `referenceAt` (`drift`, and each frame between as far as the value last moved in one);
    // false where that is not known.
    bool driftAllowance(Allowance &allowance, const char *frame, const char *reference, std::int64_t referenceAt,
                        std::int64_t start, qsizetype length, int drift) const;
    // A value allowed to have moved further than this may lie anywhere: it is not compared.
    static constexpr int kMostAllowed = 32;
    // What the slip to a chain whose headers stand at `first` ... `header` costs, by how far it
    // lies from where the unit's next header was due.
    int slipCost(std::int64_t first, std::int64_t header, int count) const;
    // A chain of another count than the broken grid's, taken alone at `header`, might be taking
    // the place of that grid's own chain before its headers could come.
    bool longerGridMayHold(const Chain &chain, std::int64_t header) const;
    // The chain (holding, run long enough) is the one the evidence favours.
    bool favoured(const Chain &chain, std::int64_t header) const;
    void track(const Chain &chain, std::int64_t header);
    void untrack(std::int64_t id);
    void noteHanded(const QByteArray &frame, std::int64_t start);
    // `frame` reads as `before` cut short where the next frame's header stood, and begun again,
    // at a pair `before` did not hold (or, `evenWherePairStood`, at one it held too).
    bool readsAsCut(const char *frame, const QByteArray &before, bool evenWherePairStood) const;
    // At a slip onto a data pair: a last frame that reads as the one before it cut where the
    // next header stood was that cut frame, no evidence of the unit's values.
    void forgetCutFrame();

    QByteArray pending_;   // the bytes kept, from absolute position base_
    std::int64_t base_ = 0;
    int expected_ = -1;
    int maxCount_ = 255;
    bool locked_ = false;
    int lockedCount_ = -1;
    bool atStart_ = true;       // the stream's first header is still to be judged
    bool otherGridAtStart_ = false; // meanwhile a chain of another count held three headers long
    int firstCount_ = -1;       // the count of a first header whose frame waits for a chain
    std::int64_t searchFrom_ = 0;
    std::int64_t scanned_ = 0;  // the next position the search looks at
    std::int64_t epoch_ = 0;    // chains of an earlier search are void
    std::int64_t nextId_ = 0;
    int holding_ = 0;           // chains of this search with two headers or more
    std::vector<Holding> tracked_; // of those, the ones the evidence has seen (kMaxRivals at most)
    std::int64_t searchDue_ = 0;   // where the unit's next header was due when the search began
    int searchCount_ = -1;         // the count of the grid then (-1: none)
    bool searchSlipKnown_ = true;  // no chain broke since: the slip tells where the grid lies
    std::int64_t breaks_ = 0;
    std::array<std::int64_t, 256> lastHeader_{}; // per count, the last header-like position searched
    std::int64_t lastPair_ = 0;                   // the last 0xFF 0xFF searched, two bytes back
    std::vector<std::vector<Chain>> due_;         // chains by the slot of their due position
    QByteArray lastHanded_;
    QByteArray beforeLast_; // the one handed on before it
    std::int64_t lastHandedAt_ = -1; // where they began in the stream
    std::int64_t beforeLastAt_ = -1;
    QByteArray steps_;      // how far each value moved between the last two frames handed on one after the other
    std::int64_t cutSuspect_ = -1; // the header of a frame that reads as the last one cut, held back
};

} // namespace frames
