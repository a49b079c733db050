#pragma once
#include <QString>

class QWidget;

// A strip across the top of a window with a notice: a live window's readings are not current
// (the stream stopped), a unit does not answer, or the window's work has ended. An empty text
// takes it away.
namespace stallnotice {

// Over the window's top (a live window's gauges may stand under it), or above its content,
// which moves down while the strip shows, so that no control is hidden.
enum class Place { OverTop, AboveContent };
void show(QWidget *window, const QString &text, Place place = Place::OverTop);
// The text shown in `window`, empty when none.
QString shown(const QWidget *window);
// Whether `widget` is a window's notice strip.
bool isStrip(const QWidget *widget);

} // namespace stallnotice
