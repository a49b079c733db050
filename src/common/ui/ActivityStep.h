#pragma once
#include <QProgressBar>

// QProgressBar::setValue paints at once: a round trip to the display for every step of a bar
// that steps with every received block. Such a step is painted with the window's next paint.
inline void stepActivity(QProgressBar *bar, int value)
{
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true); // schedules the repaint
}
