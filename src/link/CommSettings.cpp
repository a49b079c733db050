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

QString boxText(const std::optional<BoxValue> &value)
{
    // A box that could not show its stored value is unticked, and saved so.
    return QString::number(int(value.value_or(BoxValue::Unticked)));
}

} // namespace

std::optional<BoxValue> boxValue(const QString &stored)
{
    const auto value = convert::toInt16(stored);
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
    const auto autoPort = convert::toDouble(readComms("ComPortAuto"));
    f.comPortAuto = autoPort && *autoPort == 1.0;
    f.obdIIModel = boxValue(readComms("OBDIImodel"));
    f.autoConnect = boxValue(readComms("AutoConnect"));
    f.debug = boxValue(readComms("Debug"));
    f.wbComPort = unreadable::checkedText(kWbo2, QStringLiteral("ComPort"));
    f.techEdge = settings::read(kWbo2, QStringLiteral("Manufacture")) == QLatin1String("TechEdge");
    f.wbPortName = storedPortName();
    return f;
}

bool isHexByte(const QString &text)
{
    // Two digits exactly: a space or a single digit would wake no unit.
    if (text.size() != 2)
        return false;
    for (const QChar c : text)
        if (!QStringLiteral("0123456789ABCDEF").contains(c.toUpper()))
            return false;
    return true;
}

std::optional<Refusal> check(const Fields &f)
{
    const QString title = programShortTitle();
    const QString titleI = programTitle();
    if (!setting_rules::isPortSpeed(f.speed)) {
        // The field as its label names it, and what it takes.
        QString field = langText(texts::CommsPortSpeed).trimmed();
        if (field.endsWith(QLatin1Char(':')))
            field = field.chopped(1).trimmed();
        return Refusal{Field::Speed,
                       QStringLiteral("Invalid %1 \"%2\": use %3.").arg(field, f.speed, setting_rules::portSpeedList()),
                       titleI};
    }
    if (!isHexByte(f.romComm))
        return Refusal{Field::RomComm, QStringLiteral("Invalid address read command"), titleI};
    if (!isHexByte(f.ecuId))
        return Refusal{Field::EcuId, QStringLiteral("Invalid ECM Id"), title};
    if (!isHexByte(f.ecuIdHicas))
        return Refusal{Field::EcuIdHicas, QStringLiteral("Invalid HICAS Id"), title};
    if (!isHexByte(f.ecuIdAirBag))
        return Refusal{Field::EcuIdAirBag, QStringLiteral("Invalid Air Bag Id"), title};
    if (f.comPort == f.wbComPort)
        return Refusal{Field::ComPort, langText(texts::CommsSamePort), titleI};
    return std::nullopt;
}

bool save(const Fields &f)
{
    KeyWriter write;
    write(kComms, u"ComPort", f.comPort);
    write(kComms, u"Speed", f.speed);
    write(kComms, u"RomComm", f.romComm.toUpper());
    write(kComms, u"OBDIImodel", boxText(f.obdIIModel));
    write(kComms, u"AutoConnect", boxText(f.autoConnect));
    write(kComms, u"ECUid", f.ecuId.toUpper());
    write(kComms, u"ECUidHICAS", f.ecuIdHicas.toUpper());
    write(kComms, u"ECUidAirBag", f.ecuIdAirBag.toUpper());
    write(kComms, u"Debug", boxText(f.debug));
    write(kComms, u"ComPortAuto", f.comPortAuto ? QStringLiteral("1") : QStringLiteral("0"));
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
