// Compiled in the driving folder's place, which does not build on the logs: refused.
#include "logs/LogData.h"

int logDataSeen = sizeof(LogData);
