/*
 * Recolours a widget through a copy of its current palette, so the other colour roles keep their
 * values.
 */
#include "display/ui/WidgetColours.h"

#include <QWidget>

void setColours(QWidget *widget, QPalette::ColorRole backRole, const QColor &back, QPalette::ColorRole textRole,
                const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(backRole, back);
    palette.setColor(textRole, text);
    widget->setPalette(palette);
}
