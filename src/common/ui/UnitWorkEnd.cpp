#include "common/ui/UnitWorkEnd.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace unitwork {
namespace {

const char *const kEnded = "unitWorkEnded";

// Keeps the window's controls off: a window's own code may switch one on again later (a
// timer, an end it waited for), and nothing it offers may start work the link cannot carry.
class ControlsOff : public QObject {
public:
    explicit ControlsOff(QWidget *window) : QObject(window) { setObjectName(QStringLiteral("unitWorkControlsOff")); }
    void hold(QWidget *control)
    {
        control->setEnabled(false);
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto *control = static_cast<QWidget *>(watched);
            if (control->isEnabled())
                control->setEnabled(false);
        }
        return false;
    }
};

} // namespace

void end(QWidget *window, const QString &why, stallnotice::Place place)
{
    if (!window)
        return;
    if (!ended(window)) {
        window->setProperty(kEnded, true);
        if (auto *own = dynamic_cast<UnitWorkWindow *>(window))
            own->endUnitWork();
        auto *off = new ControlsOff(window);
        for (QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!control->isWindow() && !stallnotice::isStrip(control))
                off->hold(control);
    }
    // The notice strip comes after: it is the one child left readable.
    stallnotice::show(window, why, place);
}

bool ended(const QWidget *window) { return window && window->property(kEnded).toBool(); }

} // namespace unitwork
