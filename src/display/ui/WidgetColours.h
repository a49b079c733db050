#pragma once
#include <QColor>
#include <QPalette>

class QWidget;

// Sets two colours of a widget's palette: its background role and its text role.
void setColours(QWidget *widget, QPalette::ColorRole backRole, const QColor &back, QPalette::ColorRole textRole,
                const QColor &text);
