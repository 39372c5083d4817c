#pragma once
// Display formats of the grids: number patterns ("0.00", "#,##0", "$ 0.00", sections split by
// ';'), date patterns ("dd/mm/yyyy hh:nn:ss", Spanish names), the standard text of a value, and
// the same patterns for spreadsheet cells.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace GridFormat {

// The number in the pattern; an empty pattern gives the general form.
QString number(double value, const QString &pattern);
// The moment in the pattern (d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm,
// "m" after "h" is minutes, quoted text is literal).
QString dateTime(const QDateTime &value, const QString &pattern);
// True when the pattern is a date pattern rather than a number pattern.
bool isDatePattern(const QString &pattern);

// The standard text of a value: empty for null, "True"/"False", "dd/mm/yyyy hh:nn:ss" (time left
// out at midnight), numbers in the general form, text unchanged.
QString standardText(const QVariant &value);
// The text of a value in a column format (standardText when the format does not apply).
QString text(const QVariant &value, const QString &pattern);

bool isNumber(const QVariant &value);
bool isTemporal(const QVariant &value);

// Spreadsheet form: days since 1899-12-30 with the time as a fraction.
double excelSerial(const QVariant &temporal);
// The pattern as a spreadsheet number format; empty for the general format.
QString excelFormat(const QString &pattern, const QVariant &sample);

} // namespace GridFormat
