#include "common/ui/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace window_activation {
namespace {

bool takesKeyboardWhenShown(const QWidget *w)
{
    if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) || w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

// A window that had the keyboard closes: the keyboard goes back to the window that opened it
// (a dialog's scanner or file picker to the dialog), never to one the platform picks, where
// the next Esc, meant for the dialog, would close the main window and the program.
void giveBackToOpener(QWidget *closing)
{
    QWidget *parent = closing->parentWidget();
    if (!parent)
        return;
    QPointer<QWidget> opener = parent->window();
    // After the platform's own choice, which comes with the window's unmapping.
    QTimer::singleShot(0, opener, [opener] {
        if (opener && opener->isVisible() && !opener->isMinimized() && !opener->isActiveWindow()) {
            opener->raise();
            opener->activateWindow();
        }
    });
}

class Filter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (takesKeyboardWhenShown(w)) {
                // The display maps the window after this event; the platform holds an
                // activation asked for before then until the window is mapped.
                w->activateWindow();
            }
        } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow())
                lastActive_ = w;
        } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // It had the keyboard, or was the last of ours to have it (a closing window may
            // lose it before it is hidden).
            const bool hadKeyboard = w->isActiveWindow() || (!QApplication::activeWindow() && lastActive_ == w);
            if (takesKeyboardWhenShown(w) && hadKeyboard)
                giveBackToOpener(w);
        }
        return false;
    }

private:
    QPointer<QWidget> lastActive_;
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

} // namespace window_activation
