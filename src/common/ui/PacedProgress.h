#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressBar;

// Shows the values of a progress bar that steps with every received block at most once
// an interval. QProgressBar paints each new value at once, with a round trip to the
// display: up to a hundred times a second on a fast stream, for a bar that only says the
// line is alive. On an idle stream these paints were a fifth of the program's work. The
// first value after a pause is shown at once, the last one of a burst when its interval
// is over.
class PacedProgress : public QObject {
public:
    static constexpr int kIntervalMs = 500;

    explicit PacedProgress(QProgressBar *bar, QObject *parent = nullptr);
    void setValue(int value);
    // An interval runs: the next value waits for its end.
    bool holding() const { return holdOff_.isActive(); }

private:
    void showPending();

    QPointer<QProgressBar> bar_;
    QTimer holdOff_;
    int pending_ = 0;
    bool hasPending_ = false;
};
