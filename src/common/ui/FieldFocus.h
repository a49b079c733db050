#pragma once

class QWidget;

// After a message about a field, the keyboard goes back to that field, so that what the user
// types next lands where the message pointed: the field's window is activated again (under a
// window manager the message's closing hands the keyboard to another window, often the main
// window) and the field takes the focus, a text box with its whole text selected.
namespace field_focus {
void returnTo(QWidget *field);
}
