/*
 * Holds the address sets for tracing an engine's maps and turns address texts into numbers and
 * request bytes. Texts come from the preset table or, through stored, from the settings; check
 * runs accepted on each one, which applies the pattern, parse and the table length in turn.
 * requestList then splits addresses into the byte pairs that a memory-read chain sends one at a
 * time. The order of Field ties it together: preset columns, setting keys, texts and parsed
 * addresses are all indexed by it.
 */
#include "tools/MapPresets.h"

#include "platform/Convert.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

namespace mappresets {

const std::array<Preset, kPresetCount> &EcuMapPresets()
{
    // The six texts of a row stand in Field order, so swapping two columns would still compile but
    // read the wrong bytes. A new row needs kPresetCount raised with it.
    static const std::array<Preset, kPresetCount> table{{
        {"RB25DET - timing", {"F70C", "F70D", "F777", "7800", "7B10", "7B20"}},
        {"RB25DET - fuel", {"F70C", "F70D", "F777", "7400", "7AF0", "7B00"}},
        {"VG30DETT - timing", {"140A", "140B", "148C", "F800", "FB10", "FB20"}},
        {"VG30DETT - fuel", {"140A", "140B", "148C", "FD00", "FAF0", "FB00"}},
        {"R32 RB26DETT - timing", {"140A", "140B", "148C", "F400", "FB10", "FB20"}},
        {"R32 RB26DETT - fuel", {"140A", "140B", "148C", "FD00", "FAF0", "FB00"}},
        {"SR20DET - timing", {"4475", "4474", "41DE", "8D00", "8490", "8480"}},
        {"SR20DET - fuel", {"4475", "4474", "41DE", "8100", "80F0", "80E0"}},
        {"RB20DET - timing", {"140A", "140B", "1484", "F400", "FB10", "FB20"}},
        {"RB20DET - fuel", {"140A", "140B", "1484", "FD00", "FAF0", "FB00"}},
        {"VE30DE - timing", {"416B", "416A", "41C5", "F800", "FAF0", "FB00"}},
        {"VE30DE - fuel", {"416B", "416A", "41C5", "F400", "FB10", "FB20"}},
        {"KA24DE - timing", {"3475", "3474", "31B1", "8D00", "8490", "8480"}},
        {"KA24DE - fuel", {"3475", "3474", "31B1", "8100", "80F0", "80E0"}},
        {"KA24DE S14 - timing", {"3473", "3472", "31B1", "ED00", "E490", "E480"}},
        {"KA24DE S14 - fuel", {"3473", "3472", "31B1", "E100", "E0F0", "E0E0"}},
        {"KA24DE S13 - timing", {"4475", "4474", "4292", "8D00", "8490", "8480"}},
        {"KA24DE S13 - fuel", {"4475", "4474", "4292", "8100", "80F0", "80E0"}},
        {"SR20DE B14 SE-R - timing", {"3472", "3471", "314E", "ED00", "E490", "E480"}},
        {"SR20DE B14 SE-R - fuel", {"3472", "3471", "314E", "E100", "E0F0", "E0E0"}},
        {"VH45DE - timing", {"140B", "140C", "148C", "F800", "FB10", "FB20"}},
        {"VH45DE - fuel", {"140B", "140C", "148C", "FD00", "FAF0", "FB00"}},
    }};
    return table;
}

QString settingKey(Field field)
{
    // Indexed by the Field value: reordering the enum without this list would load each address
    // into another field.
    static const std::array<QString, kFieldCount> keys{
        QStringLiteral("RPMmsbAddress"), QStringLiteral("RPMlsbAddress"),  QStringLiteral("TPmsbAddress"),
        QStringLiteral("MapAddress"),    QStringLiteral("TPscaleAddress"), QStringLiteral("RPMscaleAddress")};
    return keys[std::size_t(field)];
}

// A space passes here but not in parse, so "7B0 " matches the pattern and still gives no address.
bool matchesPattern(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        c == QLatin1Char(' ');
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::uint16_t> parse(const QString &text)
{
    // No trimming: " 7B0" is not the address 7B0.
    if (text.size() != 4 || text.contains(QLatin1Char(' ')))
        return std::nullopt;
    const auto value = convert::fromHex(text, 4);
    if (!value)
        return std::nullopt;
    return std::uint16_t(*value);
}

int span(Field field)
{
    // Counted in bytes from the field's address, first byte included, which is why accepted
    // subtracts 1.
    switch (field) {
    case Map: return 256;
    case TPScale:
    case RPMScale: return 16;
    default: return 1;
    }
}

// For example, a map at FF00 ends at 65280 + 256 - 1 = 65535 and passes, while FF01 is refused; a
// scale may start as late as FFF0.
std::optional<std::uint16_t> accepted(Field field, const QString &text, bool typed)
{
    if (typed && !matchesPattern(text))
        return std::nullopt;
    const auto value = parse(text);
    // A table running past FFFF would ask for addresses the ECU does not have.
    if (!value || int(*value) + span(field) - 1 > 0xFFFF)
        return std::nullopt;
    return value;
}

Check check(const std::array<QString, kFieldCount> &texts, bool typed)
{
    Addresses addresses{};
    for (int f = 0; f < kFieldCount; ++f) {
        const auto value = accepted(Field(f), texts[std::size_t(f)], typed);
        // Stops at the first bad field and hands back no addresses at all, so a caller never gets
        // a half-filled set.
        if (!value)
            return {std::nullopt, Field(f)};
        addresses[std::size_t(f)] = *value;
    }
    // The field named here carries no meaning, as addresses is set.
    return {addresses, RPMmsb};
}

// The texts are not judged here; check does that, and with typed false it also takes lower-case
// digits.
std::array<QString, kFieldCount> stored()
{
    std::array<QString, kFieldCount> texts;
    for (int f = 0; f < kFieldCount; ++f)
        texts[std::size_t(f)] = unreadable::checkedText(kSection, settingKey(Field(f)));
    return texts;
}

bool store(const std::array<QString, kFieldCount> &texts)
{
    bool ok = true;
    // The write stands before && ok, so a failed field does not keep the later ones from being
    // written.
    for (int f = 0; f < kFieldCount; ++f)
        ok = settings::write(kSection, settingKey(Field(f)), texts[std::size_t(f)]) && ok;
    return ok;
}

std::vector<std::uint8_t> requestList(std::initializer_list<std::uint16_t> addresses)
{
    std::vector<std::uint8_t> list;
    for (std::uint16_t a : addresses) {
        // 7B10 becomes 7B, then 10: address n of the list sits at bytes 2n and 2n + 1.
        list.push_back(std::uint8_t(a / 256));
        list.push_back(std::uint8_t(a % 256));
    }
    return list;
}

std::optional<std::uint8_t> romCommand()
{
    // Blanks around the stored command are dropped, whereas parse refuses an address holding a
    // space.
    const QString text = unreadable::checkedText(QStringLiteral("Comms"), QStringLiteral("RomComm")).trimmed();
    const auto value = convert::fromHex(text, 2);
    if (!value)
        return std::nullopt;
    return std::uint8_t(*value);
}

} // namespace mappresets
