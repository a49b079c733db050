#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

// Paints a window at most once an interval. A live window changes with every frame the
// unit sends, up to a hundred times a second on a short stream, and each paint is a round
// trip to the display; the screen shows some sixty pictures a second and a reader follows
// far fewer. A paint asked for within the interval waits for its end, and every change
// made meanwhile is painted with it. Exposing or resizing the window paints at once.
class PaintPacer : public QObject {
public:
    static constexpr int kIntervalMs = 40;

    // Paces `window`'s paints for as long as it lives.
    static PaintPacer *install(QWidget *window);

    // A millisecond clock that only goes forward; tests replace it, an empty one restores the real
    // clock. Under a replaced clock no real timer ends the interval: the test says when its clock
    // has moved, and a paint that waits for a time now passed is painted then.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    void clockMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PaintPacer(QWidget *window);
    qint64 now() const;
    void paintDeferred();

    QWidget *window_;
    QTimer deferred_;
    Clock clock_;
    qint64 lastPaint_ = 0;
    qint64 deferredUntil_ = 0;
    bool paintWaits_ = false;
    bool painted_ = false;
    bool ownRequest_ = false;
};
