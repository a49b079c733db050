#pragma once
#include "app/ServiceChains.h"
#include "display/LiveDataStates.h"
#include "units/HicasAirBagChains.h"

#include <QWidget>

// The windows the chains drive, as the feature-window registry holds them by name:
// shown (modeless) with `owner`, found again while open.
ServiceWindows serviceWindows(QWidget *owner);
LiveDataWindows liveDataWindows(QWidget *owner);
UnitWindows unitWindows(QWidget *owner);
