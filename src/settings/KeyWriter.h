#pragma once
#include <QAnyStringView>
#include <QString>

// The writes of one dialog's Save, in the dialog's order, and whether all of them
// reached the file. A dialog checks every field before it starts writing.
class KeyWriter {
public:
    enum class AfterRefusal {
        Stop,         // a store that refused one key is given no more, nor written out
        WriteTheRest, // every later key is still tried and the store written out
    };

    explicit KeyWriter(AfterRefusal afterRefusal) : afterRefusal_(afterRefusal) {}

    void operator()(QAnyStringView section, QAnyStringView key, const QString &value);

    // Writes the store out; true when every value was taken and reached the file.
    bool finish();

private:
    AfterRefusal afterRefusal_;
    bool ok_ = true;
};
