#include "common/ui/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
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
        }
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

} // namespace window_activation
