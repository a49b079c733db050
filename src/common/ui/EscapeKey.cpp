#include "common/ui/EscapeKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>

namespace escape_key {
namespace {

bool isEscape(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A drop-down list, a menu or a menu bar in keyboard mode: Esc is theirs.
bool takesEscItself(QWidget *focus)
{
    return QApplication::activePopupWidget() != nullptr || qobject_cast<QMenuBar *>(focus) != nullptr;
}

class Filter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType() ||
            !isEscape(event))
            return false;
        auto *focus = static_cast<QWidget *>(watched);
        if (takesEscItself(focus))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // No shortcut takes Esc: a tool window's owner would otherwise see it too,
            // and two windows matching the same key make neither act.
            event->accept();
            return true;
        }
        QWidget *window = focus->window();
        if (window == focus)
            return false; // the window's own turn
        // The window first, as if it had the focus; what it leaves goes on to the control.
        event->accept();
        QCoreApplication::sendEvent(window, event);
        if (event->isAccepted())
            return true;
        event->accept();
        return false;
    }
};

} // namespace

void install()
{
    static QPointer<Filter> filter;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace escape_key
