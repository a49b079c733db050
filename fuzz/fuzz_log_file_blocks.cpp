// A log file loaded from disk as the windows load it (LogFileLoader::load(path)), with the
// lines running on across read blocks. Beyond "no crash": the same bytes read in 1 MiB
// blocks, in small blocks of 1 to 64 bytes (first input byte) and straight from memory
// give the same outcome, columns and records, field by field.
#include "FuzzSupport.h"

#include "logs/LogFileLoader.h"

#include <cmath>
#include <cstdlib>

namespace {

bool sameNumber(std::optional<float> a, std::optional<float> b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

void same(const logs::LogFileLoader &a, const logs::LogFileLoader &b, bool okA, bool okB)
{
    if (okA != okB || a.error().kind != b.error().kind || a.error().line != b.error().line
        || a.droppedLine() != b.droppedLine() || a.columns().size() != b.columns().size() || a.recCount() != b.recCount())
        std::abort();
    for (std::size_t c = 0; c < a.columns().size(); ++c)
        if (a.columns()[c].Name() != b.columns()[c].Name())
            std::abort();
    for (std::int32_t r = 1; r <= a.recCount(); ++r)
        for (int c = 0; c < int(a.columns().size()); ++c)
            if (a.table().text(r, c) != b.table().text(r, c) || !sameNumber(a.table().number(r, c), b.table().number(r, c)))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t small = std::size_t(data[0] % 64) + 1;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const QString path = fuzz::writeFile(QStringLiteral("blocks.log"), bytes);

    logs::LogFileLoader whole;
    const bool okWhole = whole.load(path);
    logs::LogFileLoader pieces;
    pieces.setReadBlockBytes(small);
    const bool okPieces = pieces.load(path);
    same(whole, pieces, okWhole, okPieces);
    logs::LogFileLoader memory;
    const bool okMemory = memory.loadBytes(bytes);
    same(whole, memory, okWhole, okMemory);
    return 0;
}
