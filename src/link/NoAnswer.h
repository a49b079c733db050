#pragma once
#include <QString>

// A window whose chain waits on a unit: told when an awaited answer is overdue, so the
// user sees why nothing moves; `text` is empty once the unit has answered after all.
class NoAnswerView {
public:
    virtual ~NoAnswerView() = default;
    virtual void showNoAnswer(const QString &text) = 0;
};
