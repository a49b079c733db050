/*
 * Turns the fault-code frame of the engine ECU into the text the user reads. getSelfDiagData
 * copies a complete frame into a DiagBuffer, with the count in cell 0 and the data after it.
 * listCodes then walks that buffer two cells at a time, a code and its start count, and asks
 * codeText for each code's words in the petrol or the diesel table. The count in cell 0 is what
 * separates this frame's cells from leftovers of a longer, earlier one, so the buffer must have
 * been filled by a successful copy before it is listed.
 */
#include "tools/FaultCodes.h"

#include "platform/Convert.h"
#include "link/FrameStream.h"

#include <algorithm>

namespace faults {
namespace {

// The frame starts no later than this in a block.

constexpr CodeText kPetrol[] = {
    {0x55, "Code 55: No Faults"},
    {0x00, "Code 0: Engine stall"},
    {0x11, "Code 11: Camshaft Angle Sensor circuit (CAS)(P0340)"},
    {0x12, "Code 12: Air-Flow Meter circuit (AFM)(P0100)"},
    {0x13, "Code 13: Engine Coolant Temperature Sensor Circuit (P0115)"},
    {0x14, "Code 14: Speed Sensor circuit (P0500)"},
    {0x16, "Code 16: Traction Control Sensor Signal Circuit (P1210)"},
    {0x17, "Code 17: ABS-TCS C/U Signal"},
    {0x18, "Code 18: Atmos Press Sensor"},
    {0x19, "Code 19: Press Reg/Cont S/V (P1230)"},
    {0x1A, "Code 1A: Tandem T/P Sen (P1125)"},
    {0x1B, "Code 1B: Evap Purg Flow/Mon (P1447)"},
    {0x1C, "Code 1C: Swirl/V Cont Vc Sw (P1165)"},
    {0x1D, "Code 1D: Can Cont Vc Chk Sw (P1443)"},
    {0x1E, "Code 1E: Fuel Sys - Rich/Bk1 (P0175)"},
    {0x1F, "Code 1F: Fuel Sys - Lean/Bk1 (P0171)"},
    {0x21, "Code 21: Ignition signal circuit (P1320)"},
    {0x22, "Code 22: Fuel Pump"},
    {0x23, "Code 23: Closed Thrl Pos Sw (P0510)"},
    {0x24, "Code 24: Wide Open Th/P Sw"},
    {0x25, "Code 25: IACV-ACC Valve"},
    {0x26, "Code 26: Boost Pressure sensor (P1160)"},
    {0x27, "Code 27: ABS-TCS C/U Signal"},
    {0x28, "Code 28: Over Heat (P1217)"},
    {0x29, "Code 29: Fuel Sys - Rich/Bk2 (P0175)"},
    {0x2A, "Code 2A: Fuel Sys - Lean/Bk2 (P0174)"},
    {0x2B, "Code 2B: ECT (High) (P1910)"},
    {0x2C, "Code 2C: Knock Sensor-B2 (0330)"},
    {0x31, "Code 31: ECU - Control Unit (P0605)"},
    {0x32, "Code 32: EGR function (P0400)"},
    {0x33, "Code 33: O2 Sensor"},
    {0x34, "Code 34: Knock Sensor circuit (P0325)"},
    {0x35, "Code 35: EGR Temp. Sensor (P1401)"},
    {0x36, "Code 36: EGRC-BPT Valve (P0402)"},
    {0x37, "Code 37: Closed Loop-B1 (P0130)"},
    {0x38, "Code 38: Closed Loop-B2 (P0150)"},
    {0x41, "Code 41: Int Air Temp Sen (P0110)"},
    {0x42, "Code 42: Fuel Temp Sensor (P0180)"},
    {0x43, "Code 43: Throttle Posi Sen (P0120)"},
    {0x44, "Code 44: ECM-ABSCTCS Comm Ng"},
    {0x45, "Code 45: Injector leak"},
    {0x46, "Code 46: Throttle Posi Sen2 (P1120)"},
    {0x4C, "Code 4C: HO2S1 (B1) (P0134)"},
    {0x51, "Code 51: Injector-Open (P1200)"},
    {0x52, "Code 52: ECCS Relay (P1065)"},
    {0x53, "Code 53: O2S1 (B2)"},
    {0x54, "Code 54: A/T Comm Line (P0600)"},
    {0x56, "Code 56: Code 56"},
    {0x5F, "Code 5F: EGR Vol Con/V Cir"},
    {0x61, "Code 61: Cyl 8 Misfire (P0308)"},
    {0x62, "Code 62: Cyl 7 Misfire (P0307)"},
    {0x63, "Code 63: Cyl 6 Misfire (P0306)"},
    {0x64, "Code 64: Cyl 5 Misfire (P0305)"},
    {0x65, "Code 65: Cyl 4 Misfire (P0304)"},
    {0x66, "Code 66: Cyl 3 Misfire (P0303)"},
    {0x67, "Code 67: Cyl 2 Misfire (P0302)"},
    {0x68, "Code 68: Cyl 1 Misfire (P0301)"},
    {0x69, "Code 69: Code 69"},
    {0x6A, "Code 6A: Code 6A"},
    {0x6B, "Code 6B: Code 6B"},
    {0x6C, "Code 6C: Code 6C"},
    {0x6D, "Code 6D: Code 6D"},
    {0x6E, "Code 6E: Code 6E"},
    {0x6F, "Code 6F: Code 6F"},
    {0x71, "Code 71: Multi Cyl Misfire (P0300)"},
    {0x72, "Code 72: TW Catalyst Sys-B1 (P0420)"},
    {0x73, "Code 73: TW Catalyst Sys-B2 (P0430)"},
    {0x74, "Code 74: EVAP Sys Pres Sen (P0450)"},
    {0x75, "Code 75: EVAP (Small Leak) (P0440)"},
    {0x76, "Code 76: Fuel Inj System-B1 (P0170)"},
    {0x77, "Code 77: HO2S2 (B1) (P0136)"},
    {0x78, "Code 78: HO2S2 (B2) (P0156)"},
    {0x79, "Code 79: Code 79"},
    {0x7B, "Code 7B: Code 7B"},
    {0x7C, "Code 7C: Code 7C"},
    {0x7D, "Code 7D: Code 7D"},
    {0x81, "Code 81: VC/V Bypass/V (P1441)"},
    {0x82, "Code 82: Crank Pos Sen (OBD) (P0335)"},
    {0x83, "Code 83: Absol Press Sensor (P0105)"},
    {0x84, "Code 84: A/T Diag Comm Line (P1605)"},
    {0x85, "Code 85: Int/V Tim Cont Sol (P1110)"},
    {0x86, "Code 86: Fuel Inj System-B2 (P0173)"},
    {0x87, "Code 87: Purg Cont/V & S/V (P0443)"},
    {0x88, "Code 88: ISC Solenoid Valve (P0505)"},
    {0x91, "Code 91: HO2S1 HTR (B1) (P0135)"},
    {0x92, "Code 92: HO2S2 HTR (B1) (P0141)"},
    {0x93, "Code 93: Vent Control Valve (P0446)"},
    {0x94, "Code 94: Tor Conv Clutch SV (P1550)"},
    {0x95, "Code 95: Crank P/S(OBD)-COG (P1336)"},
    {0x96, "Code 96: Air Pump Control (P0410)"},
    {0x97, "Code 97: Auxil Cont Sol/V (P1460)"},
    {0x98, "Code 98: *Coolant Temp Sen (P0125)"},
    {0xA1, "Code 101: HO2S1 HTR (B2) (P0155)"},
    {0xA2, "Code 102: HO2S2 HTR (B2) (P0161)"},
    {0xA3, "Code 103: Park/Neut Posi Sw (P0705)"},
    {0xA4, "Code 104: Swirl Control S/V (P1130)"},
    {0xA5, "Code 105: EGRC Solenoid/V (P1400)"},
    {0xA6, "Code 106: Pairc-S/V (Pump) (P0412)"},
    {0xA7, "Code 107: Assist Air System (P1460)"},
    {0xA8, "Code 108: Purg Volume Cont/V (P0443)"},
    {0xB1, "Code 111: Inhibitor Switch (P0705)"},
    {0xB2, "Code 112: Vhcl Speed Sen-A/T (P0720)"},
    {0xB3, "Code 113: A/T 1st Signal (P0731)"},
    {0xB4, "Code 114: A/T 2nd Signal (P0732)"},
    {0xB5, "Code 115: A/T 3rd Signal (P0733)"},
    {0xB6, "Code 116: A/T 4th Sig or TCC (P0734)"},
    {0xB7, "Code 117: A/T TCC Signal (P0744)"},
    {0xB8, "Code 118: Shift Solenoid/V A (P0750)"},
    {0xC1, "Code 121: Shift Solenoid/V B (P0755)"},
    {0xC3, "Code 123: Overrun Clutch S/V (P1760)"},
    {0xC4, "Code 124: Tor Conv Clutch SV (P0740)"},
    {0xC5, "Code 125: Line Pressure S/V (P0745)"},
    {0xC6, "Code 126: Thrtl Posi Sen-A/T (P1705)"},
    {0xC7, "Code 127: Engine Speed Sig (P0725)"},
    {0xC8, "Code 128: Fluid Temp Sensor (P0710)"},
    {0xD1, "Code 131: Int/V Tim Cont-B2 (P1135)"},
    {0xD2, "Code 132: Map/Baro Sw Sol/V (P1105)"},
    {0xD3, "Code 133: Int/V Tim PS-B1 (P1140)"},
    {0xD4, "Code 134: Int/V Tim PS-B2 (P1145)"},
    {0xD5, "Code 135: FPCM (P1220)"},
    {0xD6, "Code 136: W/G Cont Sol/V-B1 (P1150)"},
    {0xD7, "Code 137: W/G Cont Sol/V-B2 (P1155)"},
    {0xD8, "Code 138: Cooling Fan (P1900)"},
    {0xE1, "Code 141: Lock Mode"},
    {0xE2, "Code 142: ID Discord Immu-ECM"},
    {0xE3, "Code 143: Chain Of ECM-Immu"},
    {0xE4, "Code 144: Electrical Noise"},
    {0xE5, "Code 145: Chain Of Immu-Key"},
    {0xE6, "Code 146: Difference Of Key"},
    {0xE7, "Code 147: ECM"},
    {0xE8, "Code 148: IMMU"},
    {0xFC, "Code 16C: Injector Circ-Cyl4 (P0204)"},
    {0xFD, "Code 16D: Injector Circ-Cyl3 (P0203)"},
    {0xFE, "Code 16E: Injector Circ-Cyl2 (P0202)"},
    {0xFF, "Code 16F: Injector Circ-Cyl1 (P0201)"},
};

// The same byte can mean something else here than in the petrol table: 0x83 is the glow relay here
// and an absolute pressure sensor there. The diesel flag must therefore match the ECU that sent
// the frame. The printed number is part of the fixed text and is not always the byte's plain hex:
// 0xA1 reads 101 and 0xE8 reads 148. A new row needs its number written out the same way.
constexpr CodeText kDiesel[] = {
    {0x55, "Code 55: No Faults"},
    {0x00, "Code 0: Engine stall"},
    {0x11, "Code 11: CAM Pos Sen(Pump)"},
    {0x12, "Code 12: MAS Air Flow Sen"},
    {0x13, "Code 13: Coolant Temp Sensor"},
    {0x14, "Code 14: Vehicle Speed Sensor"},
    {0x15, "Code 15: Cont Sleev Pos Sen"},
    {0x16, "Code 16: ECM 10"},
    {0x17, "Code 17: Adjust Resistor"},
    {0x18, "Code 18: Fuel Inj F/B 2"},
    {0x21, "Code 21: Fuel Inj Timing F/B"},
    {0x22, "Code 22: Fuel Inj F/B"},
    {0x23, "Code 23: Accel Pos Sw (F/C)"},
    {0x24, "Code 24: ECM 7"},
    {0x25, "Code 25: Electric Gov"},
    {0x26, "Code 26: ECM 8"},
    {0x27, "Code 27: ECM 1"},
    {0x28, "Code 28: Over Heat"},
    {0x31, "Code 31: ECU - ECM 2"},
    {0x32, "Code 32: ECU - EGR System"},
    {0x34, "Code 34: Needle Lift Sen"},
    {0x35, "Code 35: ECM 5"},
    {0x36, "Code 36: Fuel Cut S/V 1"},
    {0x37, "Code 37: FCV Short"},
    {0x38, "Code 38: Fuel Cut S/V 2"},
    {0x41, "Code 41: Int Air Temp Sen"},
    {0x42, "Code 42: Fuel Temp Sensor"},
    {0x43, "Code 43: Accel Pos Sensor"},
    {0x44, "Code 44: Exh Shuter Circuit"},
    {0x45, "Code 45: Swirl Control S/V"},
    {0x46, "Code 46: Int Air Volume"},
    {0x47, "Code 47: CKP Sen Circuit"},
    {0x48, "Code 48: Gov Cut Circuit"},
    {0x51, "Code 51: I/C Coolant Temp"},
    {0x52, "Code 52: Battery Voltage"},
    {0x53, "Code 53: Intercooler Fan"},
    {0x54, "Code 54: A/T Comm Line"},
    {0x71, "Code 71: P1-CAM Pos Sen"},
    {0x72, "Code 72: P2-TDC Pulse Sig"},
    {0x73, "Code 73: P3-Pump Comm Line"},
    {0x74, "Code 74: P4-Spill/V Circ"},
    {0x75, "Code 75: P5-Pump C/Module"},
    {0x76, "Code 76: P6-Spill Valve"},
    {0x77, "Code 77: P7-Fuel Inj Timg FB"},
    {0x78, "Code 78: P8-Injection Pump"},
    {0x81, "Code 81: ECM 9"},
    {0x82, "Code 82: ECM 10"},
    {0x83, "Code 83: Glow Relay"},
    {0x84, "Code 84: ECM 11"},
    {0x85, "Code 85: Air Condition Rly"},
    {0x86, "Code 86: EGRC Sol/V A"},
    {0x87, "Code 87: Brake Switch"},
    {0x88, "Code 88: Sol/V (EGR B&Throt)"},
    {0x91, "Code 91: ECM 12"},
    {0x92, "Code 92: ECM Relay"},
    {0x93, "Code 93: ECM 15"},
    {0x94, "Code 94: Inj Timing Cont/V"},
    {0x95, "Code 95: Turbo Pressure"},
    {0x96, "Code 96: Needle Lift SE(RPM)"},
    {0x97, "Code 97: MIL"},
    {0x98, "Code 98: Glow Lamp"},
    {0xA1, "Code 101: Catalyst"},
    {0xA2, "Code 102: Fuel Cat System 2"},
    {0xA3, "Code 103: EGR Volume Cont/V"},
    {0xA4, "Code 104: Fuel Cat System 1"},
    {0xA5, "Code 105: EGR Thortl Cont Sol/V"},
    {0xA6, "Code 106: TF Oil Temp High"},
    {0xA7, "Code 107: Diff Oil Temp High"},
    {0xA8, "Code 108: Transfer Temp Sens"},
    {0xE1, "Code 141: Lock Mode"},
    {0xE2, "Code 142: ID Discord Immu-ECM"},
    {0xE3, "Code 143: Chain Of ECM-Immu"},
    {0xE4, "Code 144: Electrical Noise"},
    {0xE5, "Code 145: Chain Of Immu-Key"},
    {0xE6, "Code 146: Difference Of Key"},
    {0xE7, "Code 147: ECM"},
    {0xE8, "Code 148: IMMU"},
};

// Adding or dropping a row stops the build until the count here is changed too, which catches a
// row lost by accident. Only the number of rows is compared, not their codes or texts.
static_assert(std::size(kPetrol) == 135 && std::size(kDiesel) == 77);

// Same words as the 0x55 row of both tables, but used by itself and without a line end. A change
// to the wording has to be made in all three places.
const QString kNoFaults = QStringLiteral("Code 55: No Faults");

} // namespace

// The size is tested before the header and count bytes are read, so an empty or one-byte block is
// refused without touching them. All tests come before the first write, which is why a refused
// block leaves the earlier codes intact. Bytes after the frame do no harm: the block may be longer
// than n + 2, and the rest is ignored.
bool getSelfDiagData(const QByteArray &receivedBlock, DiagBuffer &codes)
{
    // The frame is whole: decoded from its first byte, never searched again (a code
    // 0xFF is no header). A part copy would list older cells as this frame's codes.
    if (receivedBlock.size() < 2 || std::uint8_t(receivedBlock[0]) != 0xFF || receivedBlock.size() < std::uint8_t(receivedBlock[1]) + 2)
        return false;
    // The cast matters because char may be signed: a count of 0x80 or more would otherwise turn
    // negative. At most 255, so the last cell written is 255, the end of the 256-cell buffer.
    const int n = std::uint8_t(receivedBlock[1]);
    // A count of zero is accepted as well; the buffer then lists as empty, whatever its other
    // cells still hold.
    codes[0] = std::uint8_t(n);
    // Data byte k sits at offset 1 + k, behind the header and the count. The block FF 04 21 03 34
    // 01 fills cells 0 to 4 with 4, 0x21, 3, 0x34 and 1.
    for (int k = 1; k <= n; ++k)
        codes[std::size_t(k)] = std::uint8_t(receivedBlock[1 + k]);
    return true;
}

// The span refers to a table that lasts as long as the program, so callers may keep it.
std::span<const CodeText> PetrolCodeTexts() { return kPetrol; }
std::span<const CodeText> DieselCodeTexts() { return kDiesel; }

// Gives the row's text without a line end or start count, which listCodes appends. It knows 0x55
// like any other code; keeping that one out of a fault list is the caller's job.
std::optional<QString> codeText(std::uint8_t code, bool diesel)
{
    // A plain search from the top, where the first match wins. The rows need no sorting for this,
    // and 0x55 does in fact stand ahead of 0x00.
    for (const CodeText &row : diesel ? DieselCodeTexts() : PetrolCodeTexts())
        if (row.code == code)
            return QString::fromLatin1(row.text);
    return std::nullopt;
}

// Cells 4, 0x21, 3, 0x34, 1 on a petrol ECU give two lines: "Code 21: Ignition signal circuit
// (P1320) >Car started 3 times with this fault", then the same form for code 34 with 1 times.
Listing listCodes(const DiagBuffer &diagCodes, bool diesel)
{
    Listing out;
    // Every pair the frame carries; an odd count leaves the last code without its
    // start count, which is then not shown (the cell after the frame is an older frame's).
    const int n = diagCodes[0];
    // Only noted during the loop, because a real fault may still follow in a later pair. The pairs
    // 0x55, 0 and 0x21, 3 list code 21 alone.
    bool noFaults = false;
    // Odd cells hold codes and even cells their start counts. Stepping by two keeps a start count
    // of 0x55 from being taken for the "No Faults" code. With n = 0 the loop does not run.
    for (int i = 1; i <= n; i += 2) {
        const std::uint8_t c = diagCodes[std::size_t(i)];
        // "No Faults" beside a reported code would hide it: it is shown only alone.
        if (c == 0x55) {
            noFaults = true;
            // Skips the start count that belongs to 0x55 too, since the loop moves on by a whole
            // pair.
            continue;
        }
        // The next cell is read only if it still belongs to the frame. With n = 3 the code in cell
        // 3 gets just a line end. With n = 255 the test also prevents a read of cell 256, which
        // lies past the buffer. The start count is shown in decimal, unlike the codes.
        const QString suffix = i + 1 <= n ? QStringLiteral(" >Car started ")
                                                + QString::number(diagCodes[std::size_t(i + 1)])
                                                + QStringLiteral(" times with this fault\r\n")
                                          : QStringLiteral("\r\n");
        // A code without a row is still listed, with its suffix, so no reported fault is lost. The
        // two forms differ in padding: 0x05 becomes "Code 05: No description" on a diesel ECU and
        // plain "Code 5" on a petrol one.
        if (const auto row = codeText(c, diesel))
            out.text += *row + suffix;
        else if (diesel) // a code the table does not know is a fault all the same
            out.text += QStringLiteral("Code %1: No description").arg(convert::toHex(c).rightJustified(2, u'0')) + suffix;
        else
            out.text += QStringLiteral("Code ") + QString::number(c, 16).toUpper() + suffix;
    }
    // One past the last character, line ends included, which is where writing line after line
    // would leave the insertion point.
    out.cursor = int(out.text.size());
    // Set as the whole text, which puts the insertion point back at the start.
    if (out.text.isEmpty() && noFaults)
        out = {kNoFaults, 0};
    // The text is empty when the frame carried no codes at all, not even 0x55. That differs from
    // "No Faults", which the ECU has to report itself.
    return out;
}

} // namespace faults
