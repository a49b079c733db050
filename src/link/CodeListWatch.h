#pragma once
#include <QtGlobal>

// Tells when a unit's code list cannot be read on this line. A list of 255 codes whose first
// or last code is 0xFF, or that holds 0xFF 0xFF, cannot be told from a run of 0xFF and its
// next header proves nothing: the stream reader never hands it on, however often the unit
// repeats it, and so does a line too noisy for any frame to be proven. Once the stream has
// brought enough bytes for the longest list to have been proven several times over, without a
// frame, the list is said to be unreadable, once, so that the window never shows an empty list.
class CodeListWatch {
public:
    // The longest frame (0xFF, the count 255, 255 codes) this many times over.
    static constexpr int kFramesWithoutProof = 24;
    static constexpr qsizetype kLongestFrame = 257;

    // The code list is asked for again (0xF0): nothing of the last stream counts.
    void streamStarted()
    {
        bytes_ = 0;
        told_ = false;
    }
    // The reader handed on a list: the window shows what the unit sent, and a stretch of the line
    // too noisy for the next one to be proven does not make it unreadable.
    void listed()
    {
        bytes_ = 0;
        told_ = true;
    }
    // A block of the code stream (`size` bytes) that brought no list. True, once, when no list
    // came since the stream was asked for and the list is to be told unreadable; a list handed
    // on later lists again.
    bool unreadableAfter(qsizetype size)
    {
        bytes_ += size;
        if (told_ || bytes_ < kFramesWithoutProof * kLongestFrame)
            return false;
        told_ = true;
        return true;
    }

private:
    qsizetype bytes_ = 0;
    bool told_ = false;
};
