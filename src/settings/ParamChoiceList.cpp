/*
 * Builds the parameter lists from one fixed table, whose row order is the list order. choiceList
 * drops the rows that the shared catalogue marks as not valid at the time of the call and picks a
 * name for each of the rest; offeredIndices returns the table's indices unfiltered.
 */
#include "settings/ParamChoiceList.h"

#include "params/SharedData.h"
#include "lang/Texts.h"

#include <array>

namespace choice {
namespace {

using namespace texts;

// The index is stored because it differs from the row's position: after 24 the table goes on with
// 28, so position 25 holds index 28.
struct Row {
    int index;
    const Text *name;
    const Text *diesel; // nullptr: the same name on a diesel engine
};

// The size has to match the rows: a larger one would add zeroed rows with index 0 and a null name,
// which choiceList would dereference.
constexpr std::array<Row, 39> kRows{{
    {0, &ChoiceRpm, nullptr},
    {1, &ChoiceAirFlow, nullptr},
    {2, &ChoiceAirFlowRh, nullptr},
    {3, &ChoiceWaterTemp, nullptr},
    {4, &ChoiceO2Sensor, nullptr},
    {5, &ChoiceO2SensorRh, &ChoiceSpillValve},
    {6, &ChoiceSpeed, nullptr},
    {7, &ChoiceBattery, nullptr},
    {8, &ChoiceThrottle, nullptr},
    {9, &ChoiceFuelTemp, nullptr},
    {10, &ChoiceAirTemp, &ChoiceAcEvap},
    {11, &ChoiceEgt, &ChoiceIcIntake},
    {12, &ChoiceInjector, &ChoiceSleeve},
    {13, &ChoiceTiming, nullptr},
    {14, &ChoiceAac, &ChoiceInjTiming},
    {15, &ChoiceAfBase, &ChoiceInjTimingCv},
    {16, &ChoiceAfBaseRh, nullptr},
    {17, &ChoiceAfBaseSl, nullptr},
    {18, &ChoiceAfBaseSlRh, nullptr},
    {19, &ChoiceInjectorRh, &ChoicePumpRpm},
    {20, &ChoiceDutyCycle, nullptr},
    {21, &ChoiceDutyCycleRh, nullptr},
    {22, &ChoiceO2Rear, nullptr},
    {23, &ChoiceO2RearRh, nullptr},
    {24, &ChoiceWbo2, nullptr},
    {28, &ChoicePosCount, nullptr},
    {29, &ChoiceFuelSchedule, nullptr},
    {30, &ChoiceThrottle2, &ChoiceBaro},
    {31, &ChoiceFuelTemp2, nullptr},
    {32, &ChoiceEgrTemp, &ChoiceIcCool},
    {33, &ChoiceEgtRh, &ChoiceTransferTemp},
    {34, &ChoiceTurboBoost, nullptr},
    {35, &ChoiceIacvAac, nullptr},
    {36, &ChoiceWasteGate, &ChoiceTurboBoostDiesel},
    {37, &ChoiceFuelLevel, nullptr},
    {38, &ChoicePurgeVol, &ChoiceVentSolenoid},
    {39, &ChoiceEvapPressure, nullptr},
    {40, &ChoiceEgrVolume, nullptr},
    {41, &ChoiceAirflowGms, nullptr},
}};

// The dashboard dialog was built with its own spelling of this one default.
constexpr Text kDashO2RearRh{ChoiceO2RearRh.id, "O2 Sensor Rear RH"};

} // namespace

std::vector<Item> choiceList(Dialog dialog, bool diesel)
{
    const SharedData &data = shared();
    std::vector<Item> items;
    for (const Row &row : kRows) {
        if (!data.catalogue()[std::size_t(row.index)].isValid())
            continue;
        // A row without a diesel name keeps its usual one: on a diesel engine row 5 shows
        // ChoiceSpillValve, row 6 still ChoiceSpeed.
        const Text *name = diesel && row.diesel ? row.diesel : row.name;
        // Matched by id, which the dashboard's own text shares with ChoiceO2RearRh, and done after
        // the diesel choice so that it applies to the name really shown.
        if (dialog == Dialog::Dashboard && name->id == kDashO2RearRh.id)
            name = &kDashO2RearRh;
        // The index travels with the text because skipped rows shift the positions: if only index
        // 1 is unsupported, index 2 is the second item.
        items.push_back({langText(*name), row.index});
    }
    return items;
}

std::vector<int> offeredIndices()
{
    std::vector<int> out;
    for (const Row &row : kRows)
        out.push_back(row.index);
    return out;
}

} // namespace choice
