#include "support/TestEnv.h"

#include "params/SharedData.h"
#include "lang/LangTable.h"
#include "link/ReceiveDispatcher.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

msgbox::Answer MessageRecorder::show(const QString &text, const QString &title, msgbox::Buttons buttons,
                                     msgbox::Icon icon)
{
    messages.push_back({text, title, buttons, icon});
    if (respond)
        return respond(messages.back());
    return answer;
}

namespace {
// Two chains that claim one receive state end the test program at once.
const bool g_clashesFatal = [] {
    ReceiveDispatcher::setClashesFatal(true);
    return true;
}();
} // namespace

TestEnv::TestEnv() : messages(std::make_shared<MessageRecorder>())
{
    settings::setLocation(dir_.path());
    // Qt's file dialog keeps its history under XDG_CONFIG_HOME: never the user's own.
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    msgbox::install(messages);
    lang::unload();
    resetShared();
    tick::setSource({});
}

TestEnv::~TestEnv()
{
    msgbox::install(nullptr);
    settings::setLocation(QString());
    tick::setSource({});
}
