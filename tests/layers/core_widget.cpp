// Compiled in a part built on Qt Core alone: refused.
#include <QtWidgets/QWidget>

QWidget *makeWidget() { return new QWidget; }
