#include "link/UnitConnect.h"

#include "common/Convert.h"
#include "common/SharedData.h"
#include "link/UnitIdentification.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

namespace {

constexpr int kLastScannedPort = 16;

std::optional<std::uint8_t> unitId(const char *key)
{
    const auto id = convert::fromHex(settings::read(QStringLiteral("Comms"), QString::fromLatin1(key)), 2);
    if (!id)
        return std::nullopt;
    return std::uint8_t(*id);
}

} // namespace

void UnitConnect::btnConnect_Click() { connectUnit(Unit::Engine); }
void UnitConnect::btnConnectHICAS_Click() { connectUnit(Unit::Hicas); }
void UnitConnect::btnConnectAirbag_Click() { connectUnit(Unit::AirBag); }

void UnitConnect::connectUnit(Unit unit)
{
    // A press while a scan waits would start a second scan inside the first.
    if (scanning_)
        return;
    if (unit == Unit::Hicas) {
        view_.setEcuNoHICAS(kNoPartNumber);
        view_.setEcuNo(kNoPartNumber);
    } else {
        view_.setEcuNo(kNoPartNumber);
        view_.setEcuNoHICAS(kNoPartNumber);
    }

    SharedData &d = shared();
    if (!d.ComPortAuto) {
        link_.openPort();
        wakeUp(unit);
        return;
    }

    scanning_ = true;
    link_.closePort();
    link_.port().setSettings(settings::read(QStringLiteral("Comms"), QStringLiteral("Speed")) + QStringLiteral(",N,8,1"));
    const int start = d.connected ? link_.port().commPort() : 1;
    d.connected = false;
    if (unit == Unit::Engine)
        view_.setMenuEnabled(MenuEntry::Setup, false);
    const int scanWait = unit == Unit::Engine ? 4000 : 2000;
    for (int number = start; number <= kLastScannedPort; ++number) {
        link_.port().setCommPort(number);
        if (link_.port().setPortOpen(true) != 0)
            continue;
        link_.openDebugLogIfWanted(false);
        wakeUp(unit);
        tick::WAITmS(scanWait);
        if (d.connected)
            break;
        link_.closePort();
    }
    scanning_ = false;
}

void UnitConnect::wakeUp(Unit unit)
{
    switch (unit) {
    case Unit::Engine:
        ident::disableHICASbtns(view_);
        ident::disableAirBagbtns(view_);
        initECM();
        break;
    case Unit::Hicas:
        ident::disableECMbtns(view_);
        ident::disableAirBagbtns(view_);
        link_.ReadMode = 21;
        initHICAS();
        link_.startData();
        break;
    case Unit::AirBag:
        ident::disableECMbtns(view_);
        ident::disableHICASbtns(view_);
        initAirBag();
        break;
    }
}

void UnitConnect::initWithAnswer(const char *idKey, std::int16_t state)
{
    link_.port().setRThreshold(1);
    link_.port().setInputLen(0);
    const auto id = unitId(idKey);
    if (!id)
        return;
    link_.ReadMode = state;
    for (std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), *id}) {
        if (!link_.port().output(QByteArray(1, char(byte))))
            return;
        tick::WAITmS(300);
    }
}

void UnitConnect::initECM() { initWithAnswer("ECUid", 101); }

void UnitConnect::initAirBag() { initWithAnswer("ECUidAirBag", 58); }

void UnitConnect::initHICAS()
{
    link_.port().setRThreshold(56);
    link_.port().setInputLen(0);
    const auto id = unitId("ECUidHICAS");
    if (!id)
        return;
    for (std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), *id, std::uint8_t(0xD0)}) {
        if (!link_.port().output(QByteArray(1, char(byte))))
            return;
        tick::WAITmS(100);
    }
    tick::WAITmS(20);
    link_.port().flushInput();
}
