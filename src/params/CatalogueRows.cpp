/*
 * Holds the built-in name, registers and scale of each catalogue entry in up to three variants,
 * and picks one from the diesel, fahrenheit and mph flags. An entry's Variant says which flags
 * count for it and in which order its rows stand, so the table and the switch in chooseRow have to
 * agree. The chosen row comes back with a suffix: buildParameters copies the row into the shared
 * record, while paramSection puts the suffix after the entry's number to name its settings
 * section. The table is constant, so the same index and flags give the same row and suffix.
 */
#include "params/CatalogueRows.h"

#include "common/Failure.h"
#include "params/ParamRecords.h"

#include <array>

namespace catalogue {
namespace {

using namespace texts;

// Which flags an entry tests, and in which order its rows are listed.
enum class Variant {
    All,            // one row
    Fahr,           // fahr, not fahr
    Mph,            // mph, not mph
    Diesel,         // Diesel, not Diesel
    // Fahrenheit counts on petrol alone: entry 10 gives row 0 to a diesel in either unit.
    DieselElseFahr, // Diesel, not Diesel and fahr, not Diesel and not fahr (entry 10)
    // The reverse of the case above: entry 33 has a scale per unit on diesel, while its petrol row
    // ignores fahrenheit.
    DieselThenFahr, // Diesel and fahr, Diesel and not fahr, not Diesel (entry 33)
};

// An entry's position in kEntries is its catalogue index and also the number in its settings
// section, so inserting or moving one would attach stored overrides to a different parameter.
struct Entry {
    Variant variant;
    // An entry listing fewer than three rows leaves the rest zeroed with a null name, which
    // buildParameters would dereference. The variant must therefore lead chooseRow only to rows
    // that are listed: row 0 for All, rows 0 and 1 for Fahr, Mph and Diesel.
    std::array<ParamRow, 3> rows;
};

// name, size, registers (high, low), min, warn, max, major and minor divisions, decimals
constexpr std::array<Entry, kCatalogueSize> kEntries{{
    /* 0 */ {Variant::All, {{{&ParamRpm, 2, 0x00, 0x01, 0, 6500, 8000, 8, 5, 0}}}},
    /* 1 */ {Variant::All, {{{&ParamAirFlow, 2, 0x04, 0x05, 0, 5, 6, 6, 10, 2}}}},
    /* 2 */ {Variant::All, {{{&ParamAirFlowRh, 2, 0x06, 0x07, 0, 5, 6, 6, 10, 2}}}},
    /* 3 */ {Variant::Fahr, {{{&ParamWaterTempF, 1, 0x08, 0, 20, 212, 300, 14, 4, 0},
                              {&ParamWaterTempC, 1, 0x08, 0, 0, 100, 120, 12, 5, 0}}}},
    /* 4 */ {Variant::Diesel, {{{&ParamFuelInj, 1, 0x09, 0, 0, 0, 70, 7, 5, 2},
                                {&ParamO2Sensor, 1, 0x09, 0, 0, 0, 100, 10, 5, 0}}}},
    /* 5 */ {Variant::Diesel, {{{&ParamSpillValve, 1, 0x0A, 0, 0, 90, 100, 10, 5, 2},
                                {&ParamO2SensorRh, 1, 0x0A, 0, 0, 0, 100, 10, 5, 0}}}},
    /* 6 */ {Variant::Mph, {{{&ParamSpeedMph, 1, 0x0B, 0, 0, 0, 150, 15, 5, 1},
                             {&ParamSpeedKph, 1, 0x0B, 0, 0, 0, 240, 12, 4, 1}}}},
    /* 7 */ {Variant::All, {{{&ParamBattery, 1, 0x0C, 0, 6, 15, 16, 10, 5, 1}}}},
    /* 8 */ {Variant::All, {{{&ParamThrottle, 1, 0x0D, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 9 */ {Variant::Fahr, {{{&ParamFuelTempF, 1, 0x0F, 0, 20, 212, 300, 14, 4, 0},
                              {&ParamFuelTempC, 1, 0x0F, 0, 0, 100, 120, 12, 5, 0}}}},
    /* 10 */ {Variant::DieselElseFahr, {{{&ParamAcEvap, 1, 0x11, 0, 0, 5, 6, 6, 10, 2},
                                         {&ParamAirTempF, 1, 0x11, 0, 20, 212, 300, 14, 4, 0},
                                         {&ParamAirTempC, 1, 0x11, 0, 0, 100, 120, 12, 5, 0}}}},
    /* 11 */ {Variant::Diesel, {{{&ParamIcIntake, 1, 0x12, 0, 0, 5, 6, 6, 10, 2},
                                 {&ParamEgt, 1, 0x12, 0, 0, 5, 6, 6, 10, 2}}}},
    // The diesel row reads 0x15 alone and leaves iniStr(1) as the petrol build set it.
    /* 12 */ {Variant::Diesel, {{{&ParamSleeve, 1, 0x15, 0, 0, 5, 6, 6, 10, 2},
                                 {&ParamInjector, 2, 0x14, 0x15, 0, 0, 40, 8, 5, 2}}}},
    /* 13 */ {Variant::Diesel, {{{&ParamInjTim, 1, 0x16, 0, -50, -50, 40, 9, 10, 0},
                                 {&ParamTiming, 1, 0x16, 0, 0, 0, 70, 7, 10, 0}}}},
    /* 14 */ {Variant::Diesel, {{{&ParamInjTiming, 1, 0x17, 0, -30, 0, 30, 6, 10, 0},
                                 {&ParamAac, 1, 0x17, 0, 0, 0, 100, 10, 5, 0}}}},
    /* 15 */ {Variant::Diesel, {{{&ParamInjTimCv, 1, 0x1A, 0, 0, 0, 100, 10, 5, 0},
                                 {&ParamAfBase, 1, 0x1A, 0, 50, 140, 150, 10, 5, 0}}}},
    /* 16 */ {Variant::All, {{{&ParamAfBaseRh, 1, 0x1B, 0, 50, 140, 150, 10, 5, 0}}}},
    /* 17 */ {Variant::All, {{{&ParamAfBaseSl, 1, 0x1C, 0, 50, 140, 150, 10, 5, 0}}}},
    /* 18 */ {Variant::All, {{{&ParamAfBaseSlRh, 1, 0x1D, 0, 50, 140, 150, 10, 5, 0}}}},
    /* 19 */ {Variant::Diesel, {{{&ParamPumpRpm, 2, 0x22, 0x23, 0, 6500, 8000, 8, 5, 0},
                                 {&ParamInjectorRh, 2, 0x22, 0x23, 0, 0, 40, 8, 5, 2}}}},
    /* 20 */ {Variant::All, {{{&ParamDutyCycle, 0, 0, 0, 0, 100, 110, 11, 5, 2}}}},
    /* 21 */ {Variant::All, {{{&ParamDutyCycleRh, 0, 0, 0, 0, 100, 110, 11, 5, 2}}}},
    /* 22 */ {Variant::All, {{{&ParamO2SensorRear, 1, 0x35, 0, 0, 0, 100, 10, 5, 0}}}},
    /* 23 */ {Variant::All, {{{&ParamO2SensorRearRh, 1, 0x36, 0, 0, 0, 100, 10, 5, 0}}}},
    /* 24 */ {Variant::All, {{{&ParamWbo2, 0, 0, 0, 10, 15, 20, 10, 5, 2}}}},
    /* 25 */ {Variant::All, {{{&ParamSteeringAngle, 0, 0, 0, 0, 0, 360, 9, 4, 1}}}},
    /* 26 */ {Variant::All, {{{&ParamHicasSol, 0, 0, 0, 0, 0, 5, 5, 5, 2}}}},
    /* 27 */ {Variant::All, {{{&ParamPwrSteerSol, 0, 0, 0, 0, 0, 5, 5, 5, 2}}}},
    /* 28 */ {Variant::All, {{{&ParamPosCount, 1, 0x28, 0, 0, 0, 250, 5, 5, 0}}}},
    /* 29 */ {Variant::All, {{{&ParamFuelSchedule, 2, 0x33, 0x34, 0, 0, 16, 8, 5, 1}}}},
    /* 30 */ {Variant::Diesel, {{{&ParamBaro, 1, 0x0E, 0, 0, 0, 140, 7, 10, 1},
                                 {&ParamThrottle2, 1, 0x0E, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 31 */ {Variant::Fahr, {{{&ParamFuelTemp2F, 1, 0x2A, 0, 20, 212, 300, 14, 4, 0},
                               {&ParamFuelTemp2C, 1, 0x2A, 0, 0, 100, 120, 12, 5, 0}}}},
    /* 32 */ {Variant::Diesel, {{{&ParamIcCool, 1, 0x10, 0, 0, 5, 6, 6, 10, 2},
                                 {&ParamEgrSen, 1, 0x10, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 33 */ {Variant::DieselThenFahr, {{{&ParamTrnsfTempF, 1, 0x24, 0, 0, 212, 300, 14, 4, 0},
                                         {&ParamTrnsfTempC, 1, 0x24, 0, 0, 100, 120, 12, 10, 0},
                                         {&ParamEgtRh, 1, 0x24, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 34 */ {Variant::All, {{{&ParamTurboBoost, 1, 0x26, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 35 */ {Variant::All, {{{&ParamIacvAac, 1, 0x18, 0, 0, 230, 250, 5, 5, 0}}}},
    /* 36 */ {Variant::Diesel, {{{&ParamTurboBoostDiesel, 1, 0x25, 0, 0, 300, 350, 10, 5, 1},
                                 {&ParamWasteGate, 1, 0x25, 0, 0, 0, 250, 5, 5, 0}}}},
    /* 37 */ {Variant::All, {{{&ParamFuelLevel, 1, 0x2F, 0, 0, 10, 12, 12, 5, 1}}}},
    /* 38 */ {Variant::Diesel, {{{&ParamVentSel, 1, 0x29, 0, 0, 0, 100, 10, 5, 1},
                                 {&ParamPurgeVol, 1, 0x29, 0, 0, 0, 250, 5, 5, 0}}}},
    /* 39 */ {Variant::All, {{{&ParamEvap, 1, 0x3A, 0, 0, 5, 6, 6, 10, 2}}}},
    /* 40 */ {Variant::All, {{{&ParamEgr, 1, 0x2D, 0, 0, 120, 140, 7, 5, 0}}}},
    /* 41 */ {Variant::All, {{{&ParamAirFlowG, 2, 0x38, 0x39, 0, 0, 660, 6, 11, 2}}}},
}};

} // namespace

// Entry 3 with fahr set gives the row reaching 300 and the suffix "f", hence section "Param3f";
// without it, the row reaching 120 and plain "Param3".
ChosenRow chooseRow(int index, bool diesel, bool fahr, bool mph)
{
    // This has to come before the table access, because operator[] does no range check of its own.
    needTrue(index >= 0 && index < kCatalogueSize);
    const Entry &entry = kEntries[std::size_t(index)];
    // ChosenRow keeps a reference, so it is bound straight to the static table and stays valid
    // after the return; a local copy of the row would dangle.
    const auto pick = [&](int row, const char *suffix) { return ChosenRow{entry.rows[std::size_t(row)], suffix}; };
    switch (entry.variant) {
    case Variant::All:
        return pick(0, "");
    case Variant::Fahr:
        // Each unit has its own section, so a warning limit stored for 212 degrees is not applied
        // to the scale that warns at 100.
        return fahr ? pick(0, "f") : pick(1, "");
    case Variant::Mph:
        return mph ? pick(0, "m") : pick(1, "");
    case Variant::Diesel:
        // The two rows may differ in more than scale: entry 12 reads one register on diesel and
        // two on petrol, so their overrides need separate sections.
        return diesel ? pick(0, "d") : pick(1, "");
    case Variant::DieselElseFahr:
        if (diesel)
            return pick(0, "d");
        return fahr ? pick(1, "f") : pick(2, "");
    case Variant::DieselThenFahr:
        // Petrol leaves first and takes the last row; only then does the unit choose between rows
        // 0 and 1, where both flags together give "df".
        if (!diesel)
            return pick(2, "");
        return fahr ? pick(0, "df") : pick(1, "d");
    }
    // Reached only by a variant value without a case above. With no default label, a compiler can
    // warn about an enumerator the switch does not handle.
    throw RunFailure{};
}

} // namespace catalogue
