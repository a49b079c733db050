/*
 * Reads the Comms section into typed members, so the getters answer from the last load until the
 * next.
 */
#include "link/LinkSettings.h"

#include "common/UnreadableSettings.h"
#include "platform/Convert.h"

namespace {
const QString kComms = QStringLiteral("Comms");
}

LinkSettings::LinkSettings(QObject *parent) : QObject(parent) {}

void LinkSettings::load()
{
    const std::int16_t number =
        unreadable::readOr(kComms, QStringLiteral("ComPort"), &convert::toInt16, std::int16_t(1));
    const QString speed = unreadable::checkedText(kComms, QStringLiteral("Speed"));
    // Any nonzero number turns the log on, -1 as well as 1.
    const bool debug = unreadable::readOr(kComms, QStringLiteral("Debug"), &convert::toInt32, std::int32_t(0)) != 0;
    const auto romComm = convert::fromHex(unreadable::checkedText(kComms, QStringLiteral("RomComm")), 2);
    // The default depends on whether a value was read, so a stored 0 stays 0.
    const std::uint8_t command = romComm ? std::uint8_t(*romComm) : std::uint8_t(0xC9);
    // Assigned only after every read, so an exception above leaves the earlier values whole.
    portNumber_ = number;
    portSpeed_ = speed;
    debugLogWanted_ = debug;
    memoryReadCommand_ = command;
}

QString LinkSettings::lineSettings() const { return portSpeed_ + QStringLiteral(",N,8,1"); }
