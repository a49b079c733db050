#pragma once
#include "common/ui/PlainLabel.h"

#include <QFont>

// A read-out cell of the log analyser: shows a field's text, centred. A text wider than the
// cell is drawn in a smaller font, but never smaller than a readable size: a number that
// would need less is shown rounded to the significant digits that fit (the whole text in the
// cell's tool tip), so no digit is ever cut away and none is too small to read.
class ReadOutLabel : public PlainLabel {
public:
    using PlainLabel::PlainLabel;

    // The smallest pixel size a text is shrunk to before a number is rounded instead.
    int readablePixels() const;
    // The text as drawn: the field's own, or a number rounded so that it fits at a readable size.
    QString shownText() const;
    // The font the text is drawn in: the label's own, or a smaller one that fits the text.
    QFont shownFont() const;

    // The forms of a number's text, rounded to fewer and fewer significant digits: plain while
    // the number's whole part stands, then with an exponent. The text's own decimal mark is
    // kept. Empty for a text that is no number.
    static QStringList roundings(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double room() const;
};
