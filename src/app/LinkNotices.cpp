#include "app/LinkNotices.h"

#include "common/ProgramTitle.h"
#include "link/EcuLink.h"
#include "platform/MessageBox.h"

void showLinkNotices(EcuLink &link)
{
    QObject::connect(&link, &EcuLink::notice, &link, [](const LinkNotice &notice) {
        msgbox::show(notice.text, programTitle(), msgbox::Buttons::Ok, notice.icon);
    });
}
