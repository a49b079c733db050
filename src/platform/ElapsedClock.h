#pragma once
#include <QtGlobal>

// The time since a start, in milliseconds, as QElapsedTimer measures it; on the virtual clock
// while one is installed (see VirtualClock).
class ElapsedClock {
public:
    void start();
    qint64 elapsed() const;
    bool isValid() const { return valid_; }
    void invalidate() { valid_ = false; }

    // Now, on the clock in use.
    static qint64 nowMs();

private:
    qint64 start_ = 0;
    bool valid_ = false;
};
