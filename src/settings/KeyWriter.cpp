/*
 * Remembers in ok_ whether any write was refused; once false it stays false.
 */
#include "settings/KeyWriter.h"

#include "platform/SettingsStore.h"

void KeyWriter::operator()(QAnyStringView section, QAnyStringView key, const QString &value)
{
    if (!ok_ && afterRefusal_ == AfterRefusal::Stop)
        return;
    // The write stands left of && so that it still runs after an earlier refusal under
    // WriteTheRest.
    ok_ = settings::write(section.toString(), key.toString(), value) && ok_;
}

bool KeyWriter::finish()
{
    if (!ok_ && afterRefusal_ == AfterRefusal::Stop)
        return false;
    const bool synced = settings::sync();
    return ok_ && synced;
}
