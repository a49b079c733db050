#pragma once
#include <QString>

class QWidget;

// A strip across the top of a live window saying that its readings are not
// current (the stream stopped); an empty text takes it away.
namespace stallnotice {

void show(QWidget *window, const QString &text);
// The text shown in `window`, empty when none.
QString shown(const QWidget *window);

} // namespace stallnotice
