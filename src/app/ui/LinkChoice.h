#pragma once
#include "app/ui/Form2.h"
#include "link/EcuLink.h"

#include <QPointer>

// The link a feature window commands: the one it was given (tests), else the
// main window's; nothing once that is gone, so a late close sends nothing.
class LinkChoice {
public:
    explicit LinkChoice(EcuLink *given = nullptr) : given_(given), own_(given != nullptr) {}

    EcuLink *get() const
    {
        if (own_)
            return given_.data();
        Form2 *main = Form2::instance();
        return main ? &main->link() : nullptr;
    }

private:
    QPointer<EcuLink> given_;
    bool own_;
};
