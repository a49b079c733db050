#pragma once

// Makes every feature window that is built known to the main window by name.
void registerFeatureWindows();
