#include "app/LinkNotices.h"

#include "common/ProgramTitle.h"
#include "lang/Texts.h"
#include "link/EcuLink.h"
#include "platform/MessageBox.h"

void showLinkNotices(EcuLink &link)
{
    QObject::connect(&link, &EcuLink::notice, &link, [](const LinkNotice &notice) {
        msgbox::show(notice.text, programTitle(), msgbox::Buttons::Ok, notice.icon);
    });
    // Queued: the box shows once whatever asked has returned to the event loop. A reflex
    // Return sends nothing: OK confirms an ignition cycle only the user can have made.
    LinkUpkeep &upkeep = link;
    QObject::connect(&link, &EcuLink::ignitionQuestion, &link, [&upkeep] {
        if (!upkeep.ignitionQuestionOpen())
            return; // answered meanwhile (the program is closing)
        const auto answer = msgbox::show(langText(texts::LinkIgnitionCycle), programTitle(),
                                         msgbox::Buttons::OkCancelDefaultCancel, msgbox::Icon::Exclamation);
        upkeep.answerIgnitionQuestion(answer == msgbox::Answer::Ok);
    }, Qt::QueuedConnection);
}
