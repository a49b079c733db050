#pragma once

// Registers the HICAS and air-bag windows by name with the main window's feature windows.
void registerUnitWindows();
