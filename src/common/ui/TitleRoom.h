#pragma once

class QString;

// The width a window needs to show its whole title beside the frame's icon and buttons: a
// narrower window has its title cut by the window manager ("Parame... Settings").
int titleRoom(const QString &title);
