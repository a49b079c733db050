#pragma once

// Every window the program opens takes the keyboard as it appears, whatever opened it
// (a key, a menu, a button, another window): without a window manager a new window gets
// no focus by itself, and under one a tool window often does not either, so the Esc
// typed right after opening it would reach the window beneath. A window that had the
// keyboard gives it back to the window that opened it as it closes. Lists, menus, tool tips
// and windows shown without activating are left as they are.
//
// Installed once for the whole application; later calls do nothing.
namespace window_activation {
void install();
}
