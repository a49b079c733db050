#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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
    if (frame.width() > area.width() || frame.height() > area.height()) {
        const QSize margins = frame.size() - window->size();
        window->resize(std::min(window->width(), area.width() - margins.width()),
                       std::min(window->height(), area.height() - margins.height()));
        frame = window->frameGeometry();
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
