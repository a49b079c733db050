#pragma once

// Routes the program's message boxes to real modal boxes.
void installQtMessageBoxes();
