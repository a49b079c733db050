#include "display/RequestList.h"

#include "params/SharedData.h"
#include "link/EcuLink.h"

#include <limits>

namespace requests {
namespace {

bool entryValid(std::uint8_t cell)
{
    const int index = catalogueIndex(cell);
    return index >= 0 && shared().ParamCatalogue[std::size_t(index)].isValid();
}

// Appends the registers of a catalogue entry: high byte first for two-byte values.
bool appendRegisters(std::vector<std::uint8_t> &list, std::uint8_t cell)
{
    const int index = catalogueIndex(cell);
    if (index < 0)
        return false;
    const GaugeInfo &g = shared().ParamCatalogue[std::size_t(index)];
    if (g.size() == 1) {
        list.push_back(g.iniStr(0));
    } else if (g.size() == 2) {
        list.push_back(g.iniStr(0));
        list.push_back(g.iniStr(1));
    }
    return true;
}

// A new stream shows only what it reads: no value of an earlier stream or window.
void forgetReadings(SharedData &d)
{
    d.ParamValues.fill(std::numeric_limits<float>::quiet_NaN());
    for (QString &lamp : d.LampText)
        lamp.clear();
}

} // namespace

bool switchRegisterSupported(int k)
{
    return k >= 0 && k < 4 && shared().RegBits[kFirstSwitchBit[k]].isValid;
}

bool checkGaugesValid()
{
    const SharedData &d = shared();
    for (int cell = 0; cell < kDisplayCells; ++cell)
        if (!entryValid(d.GaugeSel[std::size_t(cell)]))
            return false;
    for (int k = 0; k < 4; ++k)
        if (d.GaugeSel[std::size_t(kDisplayCells + k)] == 1 && !switchRegisterSupported(k))
            return false;
    return true;
}

bool checkDashValid() { return entryValid(shared().DashSel[0]) && entryValid(shared().DashSel[1]); }

bool iniFullData(EcuLink &link)
{
    SharedData &d = shared();
    d.ReqRegs.clear();
    std::vector<std::uint8_t> list;
    for (int cell = 0; cell < kDisplayCells; ++cell)
        if (!appendRegisters(list, d.GaugeSel[std::size_t(cell)]))
            return false;
    for (int k = 0; k < 4; ++k)
        if (d.GaugeSel[std::size_t(kDisplayCells + k)] == 1)
            list.push_back(kSwitchRegisters[k]);
    if (list.empty() || list.size() != d.FrameLen)
        return false;
    d.ReqRegs = std::move(list);
    d.StreamSel = d.GaugeSel;
    d.StreamFrameLen = d.FrameLen;
    forgetReadings(d);
    link.recordRequestList(d.ReqRegs);
    return true;
}

bool buildDashList()
{
    SharedData &d = shared();
    d.ReqRegs.clear();
    std::vector<std::uint8_t> list{0x00, 0x01, 0x0B};
    for (std::uint8_t cell : d.DashSel)
        if (!appendRegisters(list, cell))
            return false;
    if (list.size() != std::size_t(d.DashFrameLen) + 3)
        return false;
    d.ReqRegs = std::move(list);
    d.StreamDashSel = d.DashSel;
    d.StreamDashFrameLen = d.DashFrameLen;
    forgetReadings(d);
    return true;
}

void buildTripList() { shared().ReqRegs = {0x00, 0x01, 0x14, 0x15, 0x0B}; }

} // namespace requests
