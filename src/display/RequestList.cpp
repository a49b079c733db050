/*
 * Turns a gauge selection into the ordered registers that a chain requests one by one and that the
 * decoders later walk in the same order. The list builders empty the link's list first and fill it
 * only once the whole selection has passed. On success they also store the selection as the
 * stream's own and reset the live values.
 */
#include "display/RequestList.h"

#include "params/GaugeSelections.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "link/ChainExchange.h"


namespace requests {
namespace {

bool entryValid(std::uint8_t cell)
{
    // A negative index marks a cell outside the catalogue and must be caught before the unsigned
    // cast.
    const int index = catalogueIndex(cell);
    return index >= 0 && shared().catalogue()[std::size_t(index)].isValid();
}

// Appends the registers of a catalogue entry: high byte first for two-byte values.
bool appendRegisters(std::vector<std::uint8_t> &list, std::uint8_t cell)
{
    const int index = catalogueIndex(cell);
    if (index < 0)
        return false;
    const GaugeInfo &g = shared().catalogue()[std::size_t(index)];
    // An entry of another size adds nothing yet still succeeds; the callers' length checks compare
    // the total.
    if (g.size() == 1) {
        list.push_back(g.iniStr(0));
    } else if (g.size() == 2) {
        list.push_back(g.iniStr(0));
        list.push_back(g.iniStr(1));
    }
    return true;
}

} // namespace

bool switchRegisterSupported(int k)
{
    return k >= 0 && k < 4 && shared().registerBits()[kFirstSwitchBit[k]].isValid;
}

bool checkGaugesValid(const GaugeSelections &d)
{
    for (int cell = 0; cell < kDisplayCells; ++cell)
        if (!entryValid(d.gaugeSelection()[std::size_t(cell)]))
            return false;
    // Switch flags follow the cells, so with 12 cells switch k is at 12 + k. Only ticked ones need
    // support.
    for (int k = 0; k < 4; ++k)
        if (d.gaugeSelection()[std::size_t(kDisplayCells + k)] == 1 && !switchRegisterSupported(k))
            return false;
    return true;
}

bool checkDashValid(const GaugeSelections &d) { return entryValid(d.dashSelection()[0]) && entryValid(d.dashSelection()[1]); }

bool iniFullData(ChainExchange &link, const GaugeSelections &d, StreamSelection &stream, LiveValues &live)
{
    link.chain().requestList().clear();
    std::vector<std::uint8_t> list;
    for (int cell = 0; cell < kDisplayCells; ++cell)
        if (!appendRegisters(list, d.gaugeSelection()[std::size_t(cell)]))
            return false;
    for (int k = 0; k < 4; ++k)
        if (d.gaugeSelection()[std::size_t(kDisplayCells + k)] == 1)
            list.push_back(kSwitchRegisters[k]);
    // Ten one-byte cells, two two-byte cells and one ticked switch make 10 + 4 + 1 = 15, which
    // must equal the frame length used to find frames.
    if (list.empty() || list.size() != d.frameLength())
        return false;
    link.chain().requestList() = std::move(list);
    stream.setDisplay(d.gaugeSelection(), d.frameLength());
    // A new stream shows only what it reads: no value of an earlier stream or window.
    live.reset();
    // Passes the link's list, since the local one has been moved from.
    link.recordRequestList(link.chain().requestList());
    return true;
}

bool buildDashList(ChainExchange &link, const GaugeSelections &d, StreamSelection &stream, LiveValues &live)
{
    link.chain().requestList().clear();
    // Engine speed takes the first two registers and road speed the third, matching the dashboard
    // decoder's order.
    std::vector<std::uint8_t> list{0x00, 0x01, 0x0B};
    for (std::uint8_t cell : d.dashSelection())
        if (!appendRegisters(list, cell))
            return false;
    if (list.size() != std::size_t(d.dashFrameLength()) + 3)
        return false;
    link.chain().requestList() = std::move(list);
    stream.setDash(d.dashSelection(), d.dashFrameLength());
    live.reset();
    return true;
}

// Five fixed registers, matching the length 5 in the trip frame's header.
void buildTripList(ChainExchange &link) { link.chain().requestList() = {0x00, 0x01, 0x14, 0x15, 0x0B}; }

} // namespace requests
