#pragma once
#include <QString>
#include <optional>

// The link settings that the communication settings dialog edits (sections
// Comms and WBO2), with the dialog's checks and its write order.
namespace comms {

// A check-box value as stored: 0 unticked, 1 ticked, 2 greyed.
enum class BoxValue { Unticked = 0, Ticked = 1, Greyed = 2 };

struct Fields {
    QString comPort;
    QString speed;
    QString romComm;
    QString ecuId;
    QString ecuIdHicas;
    QString ecuIdAirBag;
    bool comPortAuto = true;
    // Empty when the stored value cannot be shown: the box keeps its initial state.
    std::optional<BoxValue> obdIIModel;
    std::optional<BoxValue> autoConnect;
    std::optional<BoxValue> debug;
    bool techEdge = false;
    QString wbComPort;
    // The Innovate port to store; empty leaves the stored name as it is.
    QString wbPortName;
};

// Every field from the store, as the dialog shows them on opening.
Fields load();
// The stored Innovate port name (the port list's text when the controller has ports).
QString storedPortName();

// A stored check-box value: a 16-bit integer of 0, 1 or 2, else nothing.
std::optional<BoxValue> boxValue(const QString &stored);

enum class Field { Speed, RomComm, EcuId, EcuIdHicas, EcuIdAirBag, ComPort, WideBandPort };

struct Refusal {
    Field field;
    QString text;
    QString title;
};

// The checks of Save in their order, each field by the rule its stored value is read by
// (SettingRules.h): the port speed first, the ids, the port numbers, then the two ports
// compared as numbers; the first that fails, or nothing.
std::optional<Refusal> check(const Fields &fields);

// Writes the fields in the dialog's order (a refused write is skipped and the
// rest still written), then makes sure they reached the file: false when a write
// was refused or the file could not be written.
bool save(const Fields &fields);

} // namespace comms
