// The address and map inputs: the address boxes of the ROM read-out, the address
// watch and the map tracer's address dialog (typed or stored), the request lists
// built from them, and the command byte of the memory reads.
#include "FuzzSupport.h"

#include "platform/Convert.h"
#include "tools/HexAddress.h"
#include "tools/MapPresets.h"
#include "tools/MemoryReadStates.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Six texts separated by newlines, as a user may type or a settings file may hold them.
    const QStringList parts = QString::fromUtf8(fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    std::array<QString, mappresets::kFieldCount> texts;
    for (int k = 0; k < mappresets::kFieldCount; ++k)
        texts[std::size_t(k)] = parts.value(k);

    std::vector<std::uint16_t> addresses;
    for (const QString &t : parts) {
        if (const auto a = hexaddr::parse(t))
            addresses.push_back(*a);
        (void)hexaddr::withLastDigit(t, QLatin1Char('0'));
        (void)hexaddr::withLastDigit(t, QLatin1Char('F'));
        (void)mappresets::matchesPattern(t);
        (void)mappresets::parse(t);
        (void)convert::fromHex(t, 2);
        (void)convert::fromHex(t);
        (void)convert::toInt32(t);
        (void)convert::toDouble(t);
    }
    for (bool typed : {true, false}) {
        const auto check = mappresets::check(texts, typed);
        if (check.addresses) {
            const auto &a = *check.addresses;
            (void)mappresets::requestList({a[mappresets::RPMmsb], a[mappresets::RPMlsb], a[mappresets::TPmsb]});
        }
        for (int k = 0; k < mappresets::kFieldCount; ++k)
            (void)mappresets::accepted(mappresets::Field(k), texts[std::size_t(k)], typed);
    }
    (void)memread::requestList(addresses);
    for (std::uint16_t a : addresses)
        (void)hexaddr::fourDigits(a);
    return 0;
}
