// Compiled in the link's place, which the display builds on: refused.
#include "display/FrameDecoding.h"

int decodingSeen = sizeof(QByteArray);
