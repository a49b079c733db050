#pragma once
#include "params/ParamRecords.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstddef>

// The engine's latest values (by catalogue index) and lamp texts (by register bit), exactly
// as the unit sent them: NaN and an empty text until the running stream has read them. The
// main window owns them and hands them to the chains that decode into them and to the
// windows that show or log them; each reads them when its chain hands it a frame.
class LiveValues : public QObject {
    Q_OBJECT
public:
    using Values = std::array<float, kCatalogueSize>;
    using LampTexts = std::array<QString, kRegBitCount>;

    explicit LiveValues(QObject *parent = nullptr);

    const Values &values() const { return values_; }
    float value(std::size_t index) const { return values_[index]; }
    const LampTexts &lampTexts() const { return lampTexts_; }
    const QString &lampText(std::size_t bit) const { return lampTexts_[bit]; }

    // A new stream: nothing read.
    void reset();
    // One frame: `decode(float *values, QString *lampTexts)` writes what it reads and says
    // whether it read the whole frame; a frame cut short keeps what it wrote.
    template <class Decode>
    bool decodeFrame(Decode &&decode)
    {
        return decode(values_.data(), lampTexts_.data());
    }
    // A frame of a single value.
    void setValue(std::size_t index, float value);
    // The first `count` lamp texts emptied, as a window's lamps are set up afresh.
    void clearLampTexts(std::size_t count);

private:
    Values values_;
    LampTexts lampTexts_;
};
