// The language file named by Lang\File, loaded as at start-up, then looked up.
#include "FuzzSupport.h"

#include "lang/LangTable.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("fuzz.lang"), fuzz::bytes(data, size));
    if (lang::loadLangFile(path)) {
        for (int id : {-1, 0, 1, 69, 1145, 32767, 32768})
            (void)lang::getLangStr(id, QStringLiteral("default"));
    }
    return 0;
}
