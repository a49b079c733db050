#pragma once
#include <QRect>
#include <QtMath>

// Windows designed in twips, 15 to the pixel.
namespace twips {

inline int px(double twips) { return qRound(twips / 15.0); }
inline QRect rect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }
// As the fault-code windows place their controls: whole pixels, the remainder dropped.
inline QRect truncatedRect(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace twips
