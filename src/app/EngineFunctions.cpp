/*
 * Takes an engine function from button press to stream stop: the gauge selection is checked, a
 * request list is built from it where the function needs one, and stopStream() gets the receive
 * state that comes next. The steps that can refuse come first, so after a refusal neither the part
 * number is reset nor the stop requested. entryState() is a plain lookup that start() uses for its
 * last step.
 */
#include "app/EngineFunctions.h"

#include "params/SharedData.h"
#include "display/LiveDataStates.h"
#include "display/RequestList.h"
#include "driving/DrivingStates.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "tools/MapTraceStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"

namespace engine {

ReceiveState entryState(Function function)
{
    switch (function) {
    case Function::DataDisplay: return LiveDataStates::kDisplayEntry;
    case Function::DataLogging: return LiveDataStates::kLogEntry;
    case Function::DashBoard: return LiveDataStates::kDashEntry;
    case Function::Trip: return DrivingStates::kTripEntry;
    case Function::SpeedTrial: return DrivingStates::kTrialEntry;
    case Function::SelfDiag: return SelfDiagStates::kReadEntry;
    case Function::RomData: return memread::kRomEntry;
    case Function::AddressWatch: return memread::kAddressWatchEntry;
    case Function::MapTrace: return maptrace::kOpen;
    }
    // Every enumerator returns above, so only a value outside the enum gets here, and it yields a
    // value-initialised state.
    return {};
}

namespace {

void selectionMessage(const texts::Text &text)
{
    msgbox::show(langText(text), QStringLiteral("Error!!!"), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

} // namespace

bool start(Function function, ChainExchange &link, MainView &view)
{
    switch (function) {
    case Function::DataDisplay:
    case Function::DataLogging:
        // An unsupported cell, or a selection that gives no usable list, is refused alike.
        if (!requests::checkGaugesValid(view.gaugeSelections()) || !requests::iniFullData(link, view.gaugeSelections(), view.streamSelection(), view.liveValues())) {
            // A failed gauge check ends the || early, so iniFullData() is not run on such a
            // selection.
            selectionMessage(texts::MsgDataDisplayUnsupported);
            return false;
        }
        break;
    case Function::DashBoard:
        if (!requests::checkDashValid(view.gaugeSelections())) {
            selectionMessage(texts::MsgDashboardUnsupported);
            return false;
        }
        if (!requests::buildDashList(link, view.gaugeSelections(), view.streamSelection(), view.liveValues()))
            return false;
        break;
    case Function::Trip:
        requests::buildTripList(link);
        break;
    // The other five functions have no selection to check and no list to build here.
    default:
        break;
    }
    view.setEcuNo(kNoPartNumber);
    link.stopStream(entryState(function));
    return true;
}

} // namespace engine
