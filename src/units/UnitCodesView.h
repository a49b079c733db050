#pragma once
#include "units/UnitFrames.h"

#include <QString>

// What the fault-code windows of the two units offer their chains.
class UnitCodesView {
public:
    virtual ~UnitCodesView() = default;
    // Lists the codes of the buffer (cell 0 the count, then the codes).
    virtual void displayCodes(const units::DiagBuffer &diagCodes) = 0;
    // Inserts one line (CR LF added) at the list's insertion point.
    virtual void insertLine(const QString &line) = 0;
};
