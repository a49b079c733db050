// A data log file (or a HICAS log, the same layout) as the replay windows and the
// log analyser open it: loaded, given gauge scales from the catalogue, and every
// field read as the analyser plots it.
#include "FuzzSupport.h"

#include "common/SharedData.h"
#include "logs/LogAnalysis.h"
#include "logs/LogFileLoader.h"
#include "params/Catalogue.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    getSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("fuzz.log"), fuzz::bytes(data, size));
    logs::LogFileLoader loader;
    loader.load(path);
    (void)loader.error().text();
    std::vector<LogData> &columns = loader.columns();
    logs::applyCatalogue(columns, shared().ParamCatalogue);
    const logs::LogTable &table = loader.table();
    for (int c = 0; c < int(columns.size()); ++c) {
        (void)logs::gaugeRange(columns[std::size_t(c)]);
        (void)analyser::yScaleFor(400, columns[std::size_t(c)]);
        for (std::int32_t r = 0; r <= table.recordCount() + 1 && r < 200; ++r)
            (void)analyser::traceValue(columns[std::size_t(c)], table.view(r, c));
    }
    return 0;
}
