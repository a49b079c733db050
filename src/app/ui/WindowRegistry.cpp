#include "app/ui/WindowRegistry.h"

#include <QShortcut>

WindowRegistry &WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::adopt(std::type_index type, QWidget *window)
{
    // Owned windows stay on top of the main window but have frames of their own.
    if (window->parentWidget() && !window->isWindow())
        window->setWindowFlags(window->windowFlags() | Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Esc closes every window, whichever of its controls has the focus.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
    windows_[type] = window;
}
