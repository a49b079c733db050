#include "common/KeyWriter.h"

#include "common/ProgramTitle.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>

void KeyWriter::operator()(QAnyStringView section, QAnyStringView key, const QString &value)
{
    // Held in memory whether or not the file can take it.
    ok_ = settings::write(section.toString(), key.toString(), value) && ok_;
}

bool KeyWriter::finish()
{
    // Told at start or at an earlier Save: the changes last until the program ends.
    if (settings::heldInMemory())
        return true;
    if (settings::sync() && ok_)
        return true;
    settings::holdInMemory();
    msgbox::show(langText(texts::StoreNotSavedTo)
                     .arg(QDir::toNativeSeparators(settings::location()), settings::unwritableCause()),
                 programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
    return true;
}
