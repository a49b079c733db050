#pragma once
#include <QRect>
#include <QtMath>

// Windows designed in twips, 15 to the pixel.
namespace twips {

inline int px(int twips) { return qRound(twips / 15.0); }
inline QRect rect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

} // namespace twips
