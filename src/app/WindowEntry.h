#pragma once

// The window half of the program is a module of its own, opened only when a window is shown, so
// that the commands without one start with QtCore and none of the window system's libraries.
// The module exports this one function; it does all of the window's set-up itself, since the
// module holds its own copies of the engines' globals.

#include <QtGlobal>

extern "C" {
using RunWindow = int (*)(int argc, char** argv);
Q_DECL_EXPORT int quirebayRunWindow(int argc, char** argv);
}

inline constexpr const char* runWindowSymbol = "quirebayRunWindow";
