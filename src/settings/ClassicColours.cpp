/*
 * Loads and saves the gauge colours by walking one fixed table. Position i in a Colours array
 * belongs to row i of entries(), so reordering the table changes which key each colour is stored
 * under.
 */
#include "settings/ClassicColours.h"

#include "platform/Convert.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"

namespace classic_colours {

const std::array<Entry, kCount> &entries()
{
    static const std::array<Entry, kCount> table{{
        {"GaugeBack", 0},
        {"GaugeDigits", 16777215},
        {"GaugeMax", 65280},
        {"GaugeValue", 65280},
        {"GaugeName", 16776960},
        {"GaugeNeedle", 255},
        {"GaugeCircle", 16711680},
        {"GaugeTicker", 65280},
        {"GaugeSubTicker", 65280},
        {"GaugeWindow", -2147483633},   // system colour: button face
        {"GaugeRegister", -2147483630}, // system colour: button text
        {"GaugeWarnTicker", 33023},
    }};
    return table;
}

Colours load()
{
    Colours out{};
    for (int i = 0; i < kCount; ++i) {
        const Entry &e = entries()[std::size_t(i)];
        const auto v = convert::toInt32(unreadable::checkedText(QStringLiteral("Display"), QString::fromLatin1(e.key)));
        // Each key falls back by itself, so one unreadable colour leaves the others as stored.
        out[std::size_t(i)] = v.value_or(e.startUp);
    }
    return out;
}

bool save(const Colours &colours)
{
    KeyWriter write;
    for (int i = 0; i < kCount; ++i)
        write(u"Display", QLatin1String(entries()[std::size_t(i)].key), QString::number(colours[std::size_t(i)]));
    return write.finish();
}

std::int32_t fromRgb(int red, int green, int blue)
{
    // Red sits in the lowest byte: 255, 128, 0 gives 255 + 128 * 256 = 33023. The masks keep just
    // the low 8 bits of each part, so the result is never negative and cannot be mistaken for a
    // system colour.
    return std::int32_t((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

} // namespace classic_colours
