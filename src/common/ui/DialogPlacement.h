#pragma once
#include <QWidget>

// Places a dialog centred on its owner, the first time it is shown only (the
// user may move it afterwards). `placed` is the dialog's own flag.
inline void centreOnOwnerOnce(QWidget *dialog, bool &placed)
{
    if (placed)
        return;
    placed = true;
    if (QWidget *owner = dialog->parentWidget())
        dialog->move(owner->frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}
