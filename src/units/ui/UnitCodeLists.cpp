/*
 * Turns a unit's fault-code buffer into the text its window shows. Cell 0 of the buffer is the
 * count and the codes follow; each listing function walks them up to lastCell(), gets a line for
 * each code it lists and appends it with insertLine(). The line functions ask the text lookup
 * first and fall back to the code's number when it has no text. HICAS and air bag have separate
 * tables, since the same byte means different things to them: 0x54 is "No Faults" for one and a
 * shorted module for the other. Nothing is kept between calls.
 */
#include "units/ui/UnitCodeLists.h"

#include "platform/Convert.h"

#include <algorithm>
#include <initializer_list>

namespace units {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
// This code also has its row in the table below, which supplies the text when it is listed.
constexpr std::uint8_t kHicasNoFaults = 0x54;

// The number in a text is the byte's hex digits, so 0x11 (17) is "Code 11".
struct HicasText {
    std::uint8_t code;
    const char *text;
};

// Searched from the top, so a code entered twice would show its first text only.
constexpr HicasText kHicasTexts[] = {
    {0x01, "Code 1: RH solenoid output"},
    {0x02, "Code 2: LH solenoid output"},
    {0x03, "Code 3: Fail-safe valve output"},
    {0x04, "Code 4: Power steering solenoid output"},
    {0x05, "Code 5: Vehicle speed signal"},
    {0x06, "Code 6: Steering angle signal"},
    {0x07, "Code 7: Steering angle neutral signal"},
    {0x08, "Code 8: (A/T) parking brake signal, (M/T) clutch signal"},
    {0x09, "Code 9: (A/T) inhibitor signal, (M/T) neutral signal"},
    {0x11, "Code 11: Control unit"},
    {0x12, "Code 12: Motor power supply"},
    {0x13, "Code 13: Motor output"},
    {0x21, "Code 21: Vehicle speed signal"},
    {0x22, "Code 22: Steering angle signal"},
    {0x23, "Code 23: Steering angle neutral signal"},
    {0x24, "Code 24: Rear steering angle main sensor signal"},
    {0x25, "Code 25: Rear steering angle sub-sensor signal"},
    {0x31, "Code 31: Parking brake sensor"},
    {0x32, "Code 32: (A/T) inhibitor switch, (M/T) neutral switch"},
    {0x33, "Code 33: Engine speed signal"},
    {0x54, "Code 54: No Faults"},
};

// One text can stand for several codes. The list of codes does not own its elements: they live as
// long as the static table below, so an entry copied from a temporary would be left pointing at
// nothing.
struct AirBagText {
    const char *text;
    std::initializer_list<std::uint8_t> codes;
};

const AirBagText kAirBagTexts[] = {
    {"Control Unit",
     {0x11, 0x12, 0x13, 0x14, 0x1A, 0x1B, 0x1C, 0x1D, 0x25, 0x31, 0x32, 0x33, 0x36, 0x39, 0x3B, 0x3C, 0x3D, 0x3E,
      0x3F, 0x44, 0x45, 0x4C, 0x4D, 0x61, 0x62, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x94, 0x95, 0x96,
      0x97, 0x98, 0x99, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD4, 0xD7}},
    {"Driver Pre-tensioner (open/vb-short)", {0x41}},
    {"Driver Pre-tensioner (gnd-short)", {0x42}},
    {"Assist Pre-tensioner (open/vb-short)", {0x49}},
    {"Assist Pre-tensioner (gnd-short)", {0x4A}},
    {"Indefinate Failures (Pre-tensioner)", {0x4F}},
    {"Assist A/B Module (open)", {0x51}},
    {"Assist A/B Module (vb-short)", {0x52}},
    {"Assist A/B Module (gnd-short)", {0x53}},
    {"Assist A/B Module (short)", {0x54}},
    {"Rear A/B Module LH (open)", {0x55}},
    {"Rear A/B Module LH (vb-short)", {0x56}},
    {"Rear A/B Module LH (gnd-short)", {0x57}},
    {"Rear A/B Module LH (short)", {0x58}},
    {"Assist A/B Module2 (open)", {0x59}},
    {"Assist A/B Module2 (vb-short)", {0x5A}},
    {"Assist A/B Module2 (gnd-short)", {0x5B}},
    {"Assist A/B Module2 (short)", {0x5C}},
    {"Aribag Module (open)", {0x71}},
    {"Aribag Module (vb-short)", {0x72}},
    {"Aribag Module (gnd-short)", {0x73}},
    {"Aribag Module (short)", {0x74}},
    {"Rear A/B module RH (open)", {0x75}},
    {"Rear A/B module RH (vb-short)", {0x76}},
    {"Rear A/B module RH (gnd-short)", {0x77}},
    {"Rear A/B module RH (short)", {0x78}},
    {"Side module RH (open)", {0x7A}},
    {"Side module RH (vb-short)", {0x7B}},
    {"Side module RH (gnd-short)", {0x7C}},
    {"Side module RH (short)", {0x7D}},
    {"Satellite sens rh (unit fail)", {0x81, 0x82}},
    {"Satellite sens rh (comm fail)", {0x83}},
    {"Satellite sens LH (unit fail)", {0x91, 0x92}},
    {"Satellite sens LH (comm fail)", {0x93}},
    {"Side module 2 RH (open)", {0xA5}},
    {"Side module 2 RH (vb-short)", {0xA6}},
    {"Side module 2 RH (gnd-short)", {0xA7}},
    {"Side module 2 RH (short)", {0xA8}},
    {"Side module 2 LH (open)", {0xA9}},
    {"Side module 2 LH (vb-short)", {0xAA}},
    {"Side module 2 LH (gnd-short)", {0xAB}},
    {"Side module 2 LH (short)", {0xAC}},
    {"Crash zone sen-ctr (open/upr-vb-short)", {0xB1}},
    {"Crash zone sen-ctr (open/upr-gnd-short)", {0xB2}},
    {"Pass A/B deact sw", {0xB3, 0xB4}},
    {"Pass A/B deact sw (indicator)", {0xB5}},
    {"Side module LH (open)", {0xDA}},
    {"Side module LH (vb-short)", {0xDB}},
    {"Side module LH (gnd-short)", {0xDC}},
    {"Side module LH (short)", {0xDD}},
    {"Indefinite Failures (Airbag)", {0xEF}},
};

// Inserts at the cursor and moves it past the line and its CR LF. "Control Unit" in an empty
// listing leaves the cursor at 12 + 2 = 14.
void insertLine(CodeListing &listing, const QString &line)
{
    listing.text.insert(listing.cursor, line + kCrLf);
    listing.cursor += int(line.size() + kCrLf.size());
}

// Cells 1 to n of the buffer, n capped at its last cell.
int lastCell(const DiagBuffer &diagCodes) { return std::min(int(diagCodes[0]), int(diagCodes.size()) - 1); }

} // namespace

// An empty result, not an empty string, marks an unknown code, so that hicasCodeLine() can choose
// its fallback.
std::optional<QString> hicasCodeText(std::uint8_t code)
{
    for (const HicasText &t : kHicasTexts)
        if (t.code == code)
            return QString::fromLatin1(t.text);
    return std::nullopt;
}

QString hicasCodeLine(std::uint8_t code)
{
    if (const auto text = hicasCodeText(code))
        return *text;
    // An unknown code still gets a line: 0x1A gives "Code 1A: No description". The digits are used
    // as toHex() returns them, without the padding that airBagCodeLine() adds.
    return QStringLiteral("Code ") + convert::toHex(code) + QStringLiteral(": No description");
}

CodeListing listHicasCodes(const DiagBuffer &diagCodes)
{
    CodeListing listing;
    const int n = lastCell(diagCodes);
    bool noFaults = false;
    // The bytes come in pairs and the second of each is the code, hence the even cells. With a
    // count of 4 and the bytes 00 21 00 54, cell 2 gives code 21 and cell 4 only sets the flag. An
    // odd count leaves its last byte unread, and a count of 0 gives an empty listing.
    for (int k = 2; k <= n; k += 2) {
        const std::uint8_t b = diagCodes[std::size_t(k)];
        // "No Faults" beside a reported code would hide it: it is shown only alone.
        if (b == kHicasNoFaults)
            noFaults = true;
        else
            insertLine(listing, hicasCodeLine(b));
    }
    // Decided after the loop, because a real code may follow the 54. However many times 54 was
    // sent, it gives one line.
    if (listing.text.isEmpty() && noFaults)
        insertLine(listing, hicasCodeLine(kHicasNoFaults));
    return listing;
}

std::optional<QString> airBagCodeText(std::uint8_t code)
{
    // The first entry whose list holds the code wins.
    for (const AirBagText &t : kAirBagTexts)
        if (std::find(t.codes.begin(), t.codes.end(), code) != t.codes.end())
            return QString::fromLatin1(t.text);
    return std::nullopt;
}

QString airBagCodeLine(std::uint8_t code)
{
    if (const auto text = airBagCodeText(code))
        return *text;
    // Padded to two digits, so 0x08 reads "Code 08" and not "Code 8".
    return QStringLiteral("Code %1: No description").arg(convert::toHex(code).rightJustified(2, QLatin1Char('0')));
}

CodeListing listAirBagCodes(const DiagBuffer &diagCodes)
{
    CodeListing listing;
    // A safety system's fault must never read as none: every code the unit
    // counts is listed, and "none" only when it counts none.
    const int n = lastCell(diagCodes);
    // Here each cell is a code of its own, and 00 is listed like the others: a count of 3 with 00
    // FF 41 gives three lines.
    for (int k = 1; k <= n; ++k)
        insertLine(listing, airBagCodeLine(diagCodes[std::size_t(k)]));
    // Tests the unit's own count; with 0 the loop above has not run, so this is the only line.
    if (diagCodes[0] == 0)
        insertLine(listing, QStringLiteral("No DTC is detected"));
    return listing;
}

} // namespace units
