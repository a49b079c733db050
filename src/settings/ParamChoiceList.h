#pragma once
#include <QString>
#include <vector>

// The engine parameters that the two gauge-selection dialogs offer, under long
// names of their own (with diesel alternatives), and the gauge-selection saves.
namespace choice {

enum class Dialog { DataDisplay, Dashboard };

struct Item {
    QString text;
    int index; // catalogue index, the item data
};

// The supported parameters in list order, under the names for a diesel engine or not.
// Entries 25 to 27 (the HICAS scales) are never offered.
std::vector<Item> choiceList(Dialog dialog, bool diesel);

// Every offered catalogue index in list order, supported or not.
std::vector<int> offeredIndices();

} // namespace choice
