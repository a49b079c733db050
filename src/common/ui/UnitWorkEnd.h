#pragma once
#include "common/ui/StallNotice.h"

#include <QString>

class QWidget;

// A window whose work rides on the link to a unit, told when the link can no longer carry
// that work: the unit may still wait for a value, the ignition was switched off and on, or
// Connect or the unit-id scan took the link over. Its own part: what runs ends, keeping what
// it has (a file stays whole), and nothing of it starts again. The rest is unitwork::end's.
class UnitWorkWindow {
public:
    virtual ~UnitWorkWindow() = default;
    virtual void endUnitWork() = 0;
};

namespace unitwork {

// Ends the window's work (its own part first, when it has one), switches every control off,
// so that only its close is left, and says `why` across its top (see stallnotice::show for
// `place`). Again: only the text changes.
void end(QWidget *window, const QString &why, stallnotice::Place place = stallnotice::Place::AboveContent);
// True once end() has run for `window`.
bool ended(const QWidget *window);

} // namespace unitwork
