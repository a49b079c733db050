// Compiled in the Qt Core part of the display folder, whose ui part builds on it: refused.
#include "display/ui/Beeper.h"

void beepOnce() { beeper::current().beep(); }
