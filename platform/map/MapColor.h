#pragma once
// The program's colours are 0x00BBGGRR values; these turn them into QColor and back.
#include <QColor>

namespace MapColor {
inline QColor fromBgr(quint32 bgr, int alpha = 255)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), alpha);
}
inline quint32 toBgr(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
// Opacity given in percent (0..100) as an alpha channel value.
inline int alphaFromPercent(int percent)
{
    return qBound(0, percent, 100) * 255 / 100;
}
} // namespace MapColor
