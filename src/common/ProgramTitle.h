#pragma once
#include <QString>

// The program's name as its message boxes, its data folder and the main window's caption carry it.
inline QString programTitle() { return QStringLiteral("Dazide Torvane I"); }
// The shorter name a few messages carry as their caption.
inline QString programShortTitle() { return QStringLiteral("Dazide Torvane"); }
