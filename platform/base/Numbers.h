#pragma once
// Shared number rules: rounding halves to the even neighbour, and the classic "general" number text.
#include <QString>

namespace Numbers {
// x rounded to `decimals` decimals, a half going to the even neighbour.
double roundTo(double x, int decimals = 0);
// Whole number, a half going to the even neighbour.
long long roundInt(double x);
// At most 15 significant digits, no trailing zeros, '.' as decimal point; fixed notation for
// 0.0001 <= |x| and at most 15 integer digits, otherwise scientific as 3.05E-5.
QString general(double x);
// Fixed decimals with '.' and no grouping (the program's fixed number format).
QString fixed(double x, int decimals);
} // namespace Numbers
