#pragma once
#include <QAnyStringView>
#include <QString>

// The writes of one dialog's Save, in the dialog's order. A dialog checks every field
// before it starts writing.
class KeyWriter {
public:
    void operator()(QAnyStringView section, QAnyStringView key, const QString &value);

    // Writes the store out. A store that cannot be written keeps the values for this run:
    // the user is told once which file could not be written and why, and the program goes on
    // with what was saved. True when the values are in use (always, today).
    bool finish();

private:
    bool ok_ = true;
};
