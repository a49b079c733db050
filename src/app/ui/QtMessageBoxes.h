#pragma once

// Routes the program's message boxes to real modal boxes.
void installQtMessageBoxes();

class QMessageBox;
// Makes a box wide enough that its title shows whole in the window's frame.
void fitTitle(QMessageBox &box);
// Keeps a box inside its screen's free area: a text too tall for it scrolls.
void fitScreen(QMessageBox &box);
