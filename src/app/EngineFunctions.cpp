#include "app/EngineFunctions.h"

#include "common/SharedData.h"
#include "display/RequestList.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"

namespace engine {

std::uint8_t entryState(Function function)
{
    switch (function) {
    case Function::DataDisplay: return 118;
    case Function::DataLogging: return 121;
    case Function::DashBoard: return 115;
    case Function::Trip: return 160;
    case Function::SpeedTrial: return 124;
    case Function::SelfDiag: return 110;
    case Function::RomData: return 137;
    case Function::AdrWatch: return 133;
    case Function::MapTrace: return 150;
    }
    return 0;
}

namespace {

void selectionMessage(const texts::Text &text)
{
    msgbox::show(langText(text), QStringLiteral("Error!!!"), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

} // namespace

bool start(Function function, EcuLink &link, MainView &view)
{
    switch (function) {
    case Function::DataDisplay:
    case Function::DataLogging:
        // An unsupported cell, or a selection that gives no usable list, is refused alike.
        if (!requests::checkGaugesValid() || !requests::iniFullData(link)) {
            selectionMessage(texts::MsgDataDisplayUnsupported);
            return false;
        }
        break;
    case Function::DashBoard:
        if (!requests::checkDashValid()) {
            selectionMessage(texts::MsgDashboardUnsupported);
            return false;
        }
        if (!requests::buildDashList())
            return false;
        break;
    case Function::Trip:
        requests::buildTripList();
        break;
    default:
        break;
    }
    view.setEcuNo(kNoPartNumber);
    link.stopStream(entryState(function));
    return true;
}

} // namespace engine
