#pragma once
#include "link/EcuLink.h"
#include "support/WaitFor.h"

#include <memory>
#include <optional>

// The link's port opened as the program opens it, waited for: true once it has opened, false
// once the opening ended otherwise (the ignition question is answered by whoever shows it).
inline bool openPortNow(EcuLink &link)
{
    auto opened = std::make_shared<std::optional<bool>>();
    link.openPort([opened](bool ok) { *opened = ok; });
    return waitFor([&] { return opened->has_value(); }) && **opened;
}

// The link's port closed as the program closes it (its end first), waited for.
inline bool closePortNow(EcuLink &link)
{
    auto closed = std::make_shared<bool>(false);
    link.closePort([closed] { *closed = true; });
    return waitFor([&] { return *closed; });
}
