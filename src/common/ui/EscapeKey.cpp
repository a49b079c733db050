#include "common/ui/EscapeKey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace escape_key {
namespace {

bool isEscape(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// An editor open in a list or table (a cell being edited, a file dialog's rename):
// its Esc cancels the edit, where the window's would commit it on closing.
bool isOpenItemEditor(QWidget *focus)
{
    for (QWidget *w = focus->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const QWidget *editor = view->indexWidget(view->currentIndex());
            return editor && (editor == focus || editor->isAncestorOf(focus));
        }
    return false;
}

// A drop-down list, a menu, a menu bar in keyboard mode or an open editor: Esc is theirs.
bool takesEscItself(QWidget *focus)
{
    return QApplication::activePopupWidget() != nullptr || qobject_cast<QMenuBar *>(focus) != nullptr ||
           isOpenItemEditor(focus);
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
        if (takesEscItself(focus)) {
            if (type == QEvent::ShortcutOverride)
                rememberPopupEsc(event);
            return false;
        }
        if (isPopupEsc(event)) {
            // The press a list or menu closed on: Qt may hand it on to the control beneath
            // once the popup is gone (when the display delivered the key to that window and
            // not to the popup). It closes the list only.
            if (type == QEvent::KeyPress) {
                popupEsc_ = false;
                event->accept();
                return true;
            }
            return false;
        }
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

private:
    // The override and the press of one key come from one native event, one after the
    // other: the memory lasts until the event loop turns.
    void rememberPopupEsc(const QEvent *event)
    {
        popupEsc_ = true;
        popupEscTime_ = static_cast<const QKeyEvent *>(event)->timestamp();
        QTimer::singleShot(0, this, [this] {
            popupEsc_ = false;
            leaveMenuBar();
        });
    }
    // A menu of the menu bar closed by Esc leaves the bar in keyboard mode, holding the focus,
    // where the next Esc would only end that mode, often with no title highlighted to show it:
    // the bar lets go, so that the next Esc is the window's.
    static void leaveMenuBar()
    {
        if (QApplication::activePopupWidget())
            return;
        if (auto *bar = qobject_cast<QMenuBar *>(QApplication::focusWidget()))
            bar->clearFocus();
    }
    bool isPopupEsc(const QEvent *event) const
    {
        return popupEsc_ && static_cast<const QKeyEvent *>(event)->timestamp() == popupEscTime_;
    }

    bool popupEsc_ = false;
    quint64 popupEscTime_ = 0;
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
