#pragma once
// Text to number and date conversions with the program's fixed formats ('.' as decimal point,
// "dd/mm/yyyy" and "hh:nn:ss"). Failures throw Exception with the class name EConvertError.
#include <QDateTime>
#include <QString>

namespace Convert {
// A number as text: shortest form with 15 significant digits (Numbers::general).
QString floatToStr(double x);
// Reads "[blanks][sign]digits[.digits][E[sign]digits][blanks]"; no thousands separators.
double strToFloat(const QString &s);
bool tryStrToFloat(const QString &s, double &out);
// Decimal, or hexadecimal after "$" or "0x"; 32-bit range.
int strToInt(const QString &s);
bool tryStrToInt(const QString &s, int &out);
// "dd/mm/yyyy hh:nn:ss"; the time is left out at exactly midnight.
QString dateTimeToStr(const QDateTime &dt);
// Reads a date, optionally followed by a blank and "h:n[:s[.zzz]]".
QDateTime strToDateTime(const QString &s);
// The zero date-time (30/12/1899 00:00:00), the value of an unset date.
QDateTime zeroDateTime();
// The text without leading and trailing blanks and control characters (code 32 and below).
QString trim(const QString &s);
// Spanish month name in lower case ("enero"), month 1 to 12; empty out of range.
QString monthName(int month);
// Spanish day name in lower case ("miércoles"), day of week 1 (Monday) to 7 (Sunday).
QString dayName(int dayOfWeek);
} // namespace Convert
