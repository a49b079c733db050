#include "common/ui/FieldFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace field_focus {
namespace {

void focus(QWidget *field)
{
    QWidget *window = field->window();
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
    else if (auto *list = qobject_cast<QComboBox *>(field); list && list->lineEdit())
        list->lineEdit()->selectAll();
}

} // namespace

void returnTo(QWidget *field)
{
    if (!field)
        return;
    focus(field);
    // Once more when the event loop is free: a window manager hands the keyboard on only
    // after the message has gone, which it learns of after this call.
    QPointer<QWidget> later(field);
    QTimer::singleShot(0, field, [later] {
        if (later && later->window()->isVisible() && !later->hasFocus())
            focus(later);
    });
}

} // namespace field_focus
