/*
 * Rounds doubles through std::nearbyint and turns them into text. fixed() rounds with roundTo()
 * before printing, so its halves go to the even neighbour, while general() builds its text from a
 * scientific rendering of 15 digits.
 */
#include "Numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

// nearbyint() follows the current rounding mode, by default ties to even: roundTo(0.125, 2) scales
// to 12.5, rounds to 12 and gives 0.12.
double Numbers::roundTo(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    const double scale = std::pow(10.0, decimals);
    const double scaled = x * scale;
    // The product can overflow for a huge x, which is then returned unchanged.
    if (!std::isfinite(scaled))
        return x;
    return std::nearbyint(scaled) / scale;
}

long long Numbers::roundInt(double x)
{
    if (!std::isfinite(x))
        return 0;
    return static_cast<long long>(std::nearbyint(x));
}

QString Numbers::general(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Catches -0.0 too, so no minus sign appears.
    if (x == 0)
        return QStringLiteral("0");
    // Whole numbers of up to 15 digits are their digits (the common case: speeds, counts, codes).
    if (std::fabs(x) < 1e15 && x == std::trunc(x))
        return QString::number(qint64(x));
    char buf[64];
    // 15 significant digits decide both the digits and the notation.
    std::snprintf(buf, sizeof buf, "%.14e", x);
    // buf: [-]d.dddddddddddddde[+-]XX
    const char *e = std::strchr(buf, 'e');
    const int exponent = std::atoi(e + 1);
    QString mantissa = QString::fromLatin1(buf, int(e - buf));
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    // 1234.5 prints as 1.23450000000000e+03: the digits become 12345 and the exponent 3, giving
    // 1234 and 5 around the point.
    QString digits = mantissa;
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    // The classic rule: scientific once the decimal exponent leaves -4..14 (so 0.0001 is fixed, 1E-5 not).
    const bool fixedForm = exponent >= -4 && exponent < 15;
    if (fixedForm) {
        if (exponent >= 0) {
            QString intPart = digits.left(exponent + 1);
            // Needed when rounding to 15 digits leaves few of them: 99999999999999.99 becomes the
            // digit 1 with exponent 14.
            while (intPart.size() < exponent + 1)
                intPart.append(QLatin1Char('0'));
            const QString frac = digits.mid(exponent + 1);
            out = frac.isEmpty() ? intPart : intPart + QLatin1Char('.') + frac;
        } else {
            // 0.00012 has exponent -4 and digits 12, so three zeros go between.
            out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
        }
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        out += QString::number(std::abs(exponent));
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString Numbers::fixed(double x, int decimals)
{
    return QString::number(roundTo(x, decimals), 'f', decimals);
}
