#pragma once
#include "platform/MessageBox.h"

#include <QString>

// What a wide-band link has to tell the user (a port that did not open, a controller that
// refused its set-up or stopped answering): the link hands it on, the application shows it
// once the link's handler has returned.
struct WideBandNotice {
    QString text;
    QString title;
    msgbox::Icon icon = msgbox::Icon::None;
};
