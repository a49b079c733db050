#include "app/ui/RegisterWindows.h"

#include "app/ui/FeatureWindows.h"

void registerFeatureWindows()
{
}
