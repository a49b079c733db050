#include "common/ui/TitleRoom.h"

#include <QApplication>
#include <QFontMetrics>

int titleRoom(const QString &title)
{
    // The frame's icon and its buttons, beside the title.
    constexpr int kFrameControls = 140;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    return QFontMetrics(titleFont).horizontalAdvance(title) + kFrameControls;
}
