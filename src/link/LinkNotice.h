#pragma once
#include "platform/MessageBox.h"

#include <QString>

// What the link or Connect has to tell the user (a port that did not open, no unit that answered,
// a unit that stopped answering): the link emits it, the application shows it.
struct LinkNotice {
    QString text;
    msgbox::Icon icon = msgbox::Icon::None;
};
