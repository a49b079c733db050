/*
 * Hands each message to the installed sink and returns its answer; with none installed it logs the
 * text and answers at once, without waiting.
 */
#include "platform/MessageBox.h"

#include <QDebug>

namespace msgbox {
namespace {
std::shared_ptr<Sink> g_sink;
}

void install(std::shared_ptr<Sink> sink) { g_sink = std::move(sink); }

Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    if (g_sink)
        return g_sink->show(text, title, buttons, icon);
    qInfo().noquote() << title << ":" << text;
    if (buttons == Buttons::OkCancelDefaultCancel)
        return Answer::Cancel;
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

} // namespace msgbox
