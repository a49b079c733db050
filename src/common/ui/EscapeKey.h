#pragma once

// Every window sees the Esc key before the control that has the focus, and Esc
// belongs to the window it was pressed in: it never reaches the main window from
// one of the windows it opened. An open drop-down list or menu, a menu bar in
// keyboard mode and an open editor of a list or table (a cell edit, a file dialog's
// rename) take their Esc themselves and close or cancel only themselves.
//
// Installed once for the whole application; later calls do nothing.
namespace escape_key {
void install();
}
