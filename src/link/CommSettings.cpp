/*
 * Moves the link settings between the settings store and the communication dialog. load fills a
 * Fields from the sections Comms and WBO2, check returns the first field whose text its rule
 * refuses, and save writes the Fields back with ids in upper case and boxes as numbers. save does
 * not call check, so a caller has to run check on the same Fields first. Nothing is remembered
 * between the calls: the Fields object carries everything.
 */
#include "link/CommSettings.h"

#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "common/SettingRules.h"
#include "lang/Texts.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"

namespace comms {
namespace {

const QString kComms = QStringLiteral("Comms");
const QString kWbo2 = QStringLiteral("WBO2");

QString readComms(const char *key) { return unreadable::checkedText(kComms, QString::fromLatin1(key)); }

// A field as its label names it ("Port Speed: " is "Port Speed").
QString fieldName(const texts::Text &label)
{
    // The outer trim has to come first so that the colon is the last character: "Port Speed: "
    // becomes "Port Speed:" and then "Port Speed". The second trim drops a blank that stood before
    // the colon.
    QString name = langText(label).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name = name.chopped(1).trimmed();
    return name;
}

// Writes the enumerator's own number, so that boxValue reads the same state back: Greyed is stored
// as "2".
QString boxText(const std::optional<BoxValue> &value)
{
    // A box that could not show its stored value is unticked, and saved so.
    return QString::number(int(value.value_or(BoxValue::Unticked)));
}

} // namespace

std::optional<BoxValue> boxValue(const QString &stored)
{
    // The range is tested before the cast, so a BoxValue made here is one of the three
    // enumerators: "2" gives Greyed, while "3" or a text that is no whole number gives nothing.
    const auto value = setting_rules::wholeNumber(stored);
    if (!value || *value < 0 || *value > 2)
        return std::nullopt;
    return BoxValue(*value);
}

QString storedPortName() { return settings::read(kWbo2, QStringLiteral("PortName")); }

Fields load()
{
    Fields f;
    f.comPort = readComms("ComPort");
    f.speed = readComms("Speed");
    f.romComm = readComms("RomComm");
    f.ecuId = readComms("ECUid");
    f.ecuIdHicas = readComms("ECUidHICAS");
    f.ecuIdAirBag = readComms("ECUidAirBag");
    // Compared as a number, and only 1 ticks Auto. A text that does not convert gives false,
    // although a fresh Fields starts with true.
    const auto autoPort = convert::toDouble(readComms("ComPortAuto"));
    f.comPortAuto = autoPort && *autoPort == 1.0;
    f.obdIIModel = boxValue(readComms("OBDIImodel"));
    f.autoConnect = boxValue(readComms("AutoConnect"));
    f.debug = boxValue(readComms("Debug"));
    f.wbComPort = unreadable::checkedText(kWbo2, QStringLiteral("ComPort"));
    // The comparison is exact, case included. Any other text gives false, and the next save then
    // stores "Innovate".
    f.techEdge = unreadable::checkedText(kWbo2, QStringLiteral("Manufacture")) == QLatin1String("TechEdge");
    f.wbPortName = storedPortName();
    return f;
}

std::optional<Refusal> check(const Fields &f)
{
    const QString title = programShortTitle();
    const QString titleI = programTitle();
    const auto accepts = [](const QString &section, const char16_t *key, const QString &text) {
        return setting_rules::accepts(section, QStringView(key), text);
    };
    // The texts go into one arg call, which fills its markers in a single pass: a speed typed as
    // "%3" is shown as typed. With chained arg calls the later one would replace it.
    if (!accepts(kComms, u"Speed", f.speed))
        return Refusal{Field::Speed,
                       QStringLiteral("Invalid %1 \"%2\": use %3.").arg(fieldName(texts::CommsPortSpeed), f.speed,
                                                                        setting_rules::portSpeedList()),
                       titleI};
    // The texts the system has always shown, then what the field takes.
    const auto hexHint = [](const char *unit, const char *example) {
        return QStringLiteral(". Type the %1 as two hexadecimal digits (0 to 9, A to F), for example %2.")
            .arg(QLatin1String(unit), QLatin1String(example));
    };
    if (!accepts(kComms, u"RomComm", f.romComm))
        return Refusal{Field::RomComm,
                       QStringLiteral("Invalid address read command") + hexHint("memory-read command byte", "C9"),
                       titleI};
    if (!accepts(kComms, u"ECUid", f.ecuId))
        return Refusal{Field::EcuId,
                       QStringLiteral("Invalid ECM Id") + hexHint("engine unit's id", "EF") +
                           QStringLiteral(" Find ECU looks the id up."),
                       title};
    if (!accepts(kComms, u"ECUidHICAS", f.ecuIdHicas))
        return Refusal{Field::EcuIdHicas, QStringLiteral("Invalid HICAS Id") + hexHint("HICAS unit's id", "E4"), title};
    if (!accepts(kComms, u"ECUidAirBag", f.ecuIdAirBag))
        return Refusal{Field::EcuIdAirBag, QStringLiteral("Invalid Air Bag Id") + hexHint("air-bag unit's id", "DC"),
                       title};
    // Each port field as the link opens it: a port number of one or two digits. The engine
    // port is saved even while Auto searches; the controller's only with TechEdge chosen.
    const auto portRefusal = [&](Field field, const QString &text) {
        // Every field but ComPort takes the wideband labels here, so a third port field would need
        // a case of its own.
        const bool engine = field == Field::ComPort;
        return Refusal{field,
                       QStringLiteral("Invalid %1 \"%2\" under %3: type a port number of one or two digits, for "
                                      "example 1.")
                           .arg(fieldName(engine ? texts::CommsComPort : texts::CommsComPort2), text,
                                fieldName(engine ? texts::CommsFrameConnection : texts::CommsFrameWideband)),
                       titleI};
    };
    if (!accepts(kComms, u"ComPort", f.comPort))
        return portRefusal(Field::ComPort, f.comPort);
    if (f.techEdge && !accepts(kWbo2, u"ComPort", f.wbComPort))
        return portRefusal(Field::WideBandPort, f.wbComPort);
    if (setting_rules::samePort(f.comPort, f.wbComPort))
        return Refusal{Field::ComPort,
                       langText(texts::CommsSamePort) +
                           QStringLiteral(". The engine unit and the TechEdge controller each need a port of their "
                                          "own: change one of the two port numbers."),
                       titleI};
    return std::nullopt;
}

bool save(const Fields &f)
{
    KeyWriter write;
    write(kComms, u"ComPort", f.comPort);
    write(kComms, u"Speed", f.speed);
    // Upper case leaves one spelling in the store: "c9" and "C9" are both written as "C9". The
    // three ids below are treated alike.
    write(kComms, u"RomComm", f.romComm.toUpper());
    write(kComms, u"OBDIImodel", boxText(f.obdIIModel));
    write(kComms, u"AutoConnect", boxText(f.autoConnect));
    write(kComms, u"ECUid", f.ecuId.toUpper());
    write(kComms, u"ECUidHICAS", f.ecuIdHicas.toUpper());
    write(kComms, u"ECUidAirBag", f.ecuIdAirBag.toUpper());
    write(kComms, u"Debug", boxText(f.debug));
    write(kComms, u"ComPortAuto", f.comPortAuto ? QStringLiteral("1") : QStringLiteral("0"));
    // The two controllers keep their ports under different keys, and a branch writes only its own.
    // After a change to Innovate the TechEdge port number stays in the store, and load still reads
    // it.
    if (f.techEdge) {
        write(kWbo2, u"Manufacture", QStringLiteral("TechEdge"));
        write(kWbo2, u"ComPort", f.wbComPort);
    } else {
        write(kWbo2, u"Manufacture", QStringLiteral("Innovate"));
        if (!f.wbPortName.isEmpty())
            write(kWbo2, u"PortName", f.wbPortName);
    }
    return write.finish();
}

} // namespace comms
