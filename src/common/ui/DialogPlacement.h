#pragma once
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

inline void keepOnScreen(QWidget *window);

namespace placement {

// Places a window again once the window manager has framed it: the frame's true size is
// known only then. Gone after that; a window nobody frames keeps it, unused.
class FrameWatch : public QObject {
public:
    static inline const QString kName = QStringLiteral("placement::FrameWatch");
    explicit FrameWatch(QWidget *window) : QObject(window) { setObjectName(kName); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame's extents may come after the move into it: each of these looks again.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Paint:
            break;
        default:
            return false;
        }
        auto *window = static_cast<QWidget *>(watched);
        if (window->frameGeometry() == window->geometry())
            return false;
        deleteLater();
        window->removeEventFilter(this);
        keepOnScreen(window);
        return false;
    }
};

} // namespace placement

// Moves a window that reaches past its screen's free area (beside a task bar, below the
// screen's edge) back inside it, so that its buttons stay within reach; one larger than the
// area is made smaller where it can be. A window inside the area stays where it is.
inline void keepOnScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QRect frame = window->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Just shown, a window has no frame yet: the window manager adds its title bar and
    // borders later. Until then the owner's frame tells how much they take.
    const bool unframed = frame == window->geometry() && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
    if (unframed && !window->findChild<QObject *>(placement::FrameWatch::kName, Qt::FindDirectChildrenOnly))
        window->installEventFilter(new placement::FrameWatch(window));
    if (unframed && window->parentWidget()) {
        const QWidget *owner = window->parentWidget()->window();
        const QRect ownerFrame = owner->frameGeometry(), ownerInner = owner->geometry();
        frame = frame.marginsAdded(QMargins(ownerInner.left() - ownerFrame.left(), ownerInner.top() - ownerFrame.top(),
                                            ownerFrame.right() - ownerInner.right(),
                                            ownerFrame.bottom() - ownerInner.bottom()));
    }
    if (frame.width() > area.width() || frame.height() > area.height()) {
        const QSize margins = frame.size() - window->size();
        window->resize(std::min(window->width(), area.width() - margins.width()),
                       std::min(window->height(), area.height() - margins.height()));
        frame.setSize(window->size() + margins);
    }
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        window->move(x, y);
}

// Places a dialog centred on its owner, the first time it is shown only (the
// user may move it afterwards), and inside the screen. `placed` is the dialog's own flag.
inline void centreOnOwnerOnce(QWidget *dialog, bool &placed)
{
    if (placed)
        return;
    placed = true;
    if (QWidget *owner = dialog->parentWidget())
        dialog->move(owner->frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    keepOnScreen(dialog);
}
