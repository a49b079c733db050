#pragma once
#include "common/ui/PlainLabel.h"

#include <QFont>

// A read-out cell of the log analyser: shows a field's whole text, centred. A text wider
// than the cell is drawn in a smaller font until it fits, so no digit is ever cut away.
class ReadOutLabel : public PlainLabel {
public:
    using PlainLabel::PlainLabel;

    // The font the text is drawn in: the label's own, or a smaller one that fits the text.
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
