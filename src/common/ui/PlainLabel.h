#pragma once
#include <QLabel>

// A label that shows its text as it stands. Part numbers and other bytes from a
// unit, and texts from a language file, may hold '<' and '&': as rich text they
// would turn into markup or vanish.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget *parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    PlainLabel(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};
