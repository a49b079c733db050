#pragma once
#include <QString>
#include <optional>

// The speed correction worked out from the factory (OEM) and the fitted tyre sizes.
namespace tyre {

struct Size {
    int width = 0;  // mm
    int aspect = 0; // percent
    int rim = 0;    // inches
};

// A tyre width as stored and typed: exactly three ASCII digits ("095", not "95").
bool isWidth(const QString &text);
// An aspect ratio or a rim size: exactly two ASCII digits.
bool isTwoDigits(const QString &text);

// A tyre from its three texts (width three digits, aspect and rim two), or nothing.
std::optional<Size> parse(const QString &width, const QString &aspect, const QString &rim);

// Rolling circumference in cm, with 3.1415 for pi as the stored factors have always used.
double circumference(const Size &size);

// Current over OEM circumference, held in single precision and rounded to two decimals
// (halves to even). Nothing when either tyre has no circumference, or when the ratio rounds
// to 0: a zero OEM tyre has no ratio, and a factor of 0 would make every speed read 0.
std::optional<float> correction(const Size &oem, const Size &current);

// The factor as it is stored, with "." as the point under every locale ("1.02", "1"), so
// that start-up reads it back whatever locale it runs under.
QString correctionText(float factor);

} // namespace tyre
