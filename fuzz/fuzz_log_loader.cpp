// A data log file (or a HICAS log, the same layout) as the replay windows and the
// log analyser open it: loaded, given gauge scales from the catalogue, and every
// field read as the replay shows it and the analyser plots it.
#include "FuzzSupport.h"
#include "params/GaugeSelections.h"

#include "params/SharedData.h"
#include "logs/LogAnalysis.h"
#include "logs/LogFileLoader.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"

namespace {
// The selections the catalogue builds: no main window here.
GaugeSelections sel;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    logs::LogFileLoader loader;
    // The replay windows take fewer columns than the analyser; the first byte picks the limit.
    if (size > 0)
        loader.setMaxColumns(data[0] % 64);
    loader.loadBytes(fuzz::bytes(data, size));
    (void)loader.error().text();
    std::vector<LogData> &columns = loader.columns();
    logs::applyCatalogue(columns, shared().catalogue());
    const logs::LogTable &table = loader.table();
    for (int c = 0; c < int(columns.size()); ++c) {
        const LogData &column = columns[std::size_t(c)];
        (void)logs::gaugeRange(column);
        (void)analyser::yScaleFor(400, column);
        (void)analyser::traceValues(table, c, column);
        for (std::int32_t r = 0; r <= table.recordCount() + 1 && r < 200; ++r) {
            (void)table.text(r, c);
            (void)analyser::traceValue(column, table.field(r, c));
        }
    }
    return 0;
}
