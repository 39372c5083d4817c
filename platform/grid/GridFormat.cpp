/*
 * Turns numbers and dates into text by pattern, and rewrites the same patterns for spreadsheet
 * cells. Number patterns are cut at ';' by sections, each piece is read by parseSection into a
 * NumberSection, and formatSection prints from that; excelFormat starts from the same parsed form,
 * so a change in parsing affects both outputs. Date patterns are walked letter by letter in
 * dateTime. isDatePattern decides which of the two readings a pattern gets, and text falls back to
 * standardText when the pattern does not suit the value's type.
 */
#include "GridFormat.h"

#include "base/Convert.h"
#include "base/Numbers.h"

#include <QStringList>
#include <cmath>

namespace {

// Splits a pattern into sections at ';' outside quotes.
QStringList sections(const QString &pattern)
{
    // Quote marks stay in the pieces, because parseSection needs them to tell literals from
    // placeholders. An unclosed quote runs to the end, so a ';' after it does not split.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is added even when empty, so the list has at least one entry and callers may
    // read at(0) without a check.
    out << cur;
    return out;
}

// What one section asks for: minInt and minDec are digits padded with zeros, maxDec is where
// rounding happens. "#,##0.0#" gives minInt 1, minDec 1, maxDec 2 and thousands true. minDec never
// exceeds maxDec.
struct NumberSection {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool hasDigits = false;
};

// Reads one section from left to right. Unquoted characters other than placeholders, the first
// point and commas before it are literals, as is everything in quotes: they join the prefix until
// a digit placeholder or the point has been seen, and the suffix from then on. Quote marks
// themselves are dropped.
NumberSection parseSection(const QString &s)
{
    NumberSection n;
    bool afterPoint = false;
    bool seenDigit = false;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? n.suffix : n.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            n.hasDigits = true;
            if (afterPoint) {
                ++n.maxDec;
                // A '0' makes all decimals up to its place mandatory, even those written '#':
                // "0.#0" gives minDec 2.
                if (c == QLatin1Char('0'))
                    n.minDec = n.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++n.minInt;
            }
            // Literals between placeholders go after the number.
            n.suffix.clear();
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // One comma anywhere before the point turns on grouping by three; its position does
            // not matter. After the point a comma counts as a literal.
            n.thousands = true;
        } else {
            (seenDigit ? n.suffix : n.prefix) += c;
        }
    }
    return n;
}

// Prints the size of the number without its sign, so the caller must add a minus where one is
// wanted. With "#,##0.0#", 1234.5 is fixed to "1234.50", trimmed to "1234.5" and grouped to
// "1,234.5".
QString formatSection(double v, const NumberSection &n)
{
    const double r = Numbers::roundTo(std::fabs(v), n.maxDec);
    QString digits = QString::number(r, 'f', n.maxDec);
    QString intPart = digits;
    QString decPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    // Rounding produced maxDec digits; zeros at the end are optional down to minDec.
    while (decPart.size() > n.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a '0' before the point the leading zero is left out: 0.5 in "#.##" becomes ".5".
    if (intPart == QLatin1String("0") && n.minInt == 0)
        intPart.clear();
    // Padding must come before the separators, so that added zeros are grouped too: 12 in "0,000"
    // becomes "0012", then "0,012".
    while (intPart.size() < n.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (n.thousands) {
        // Works from right to left, so an inserted comma does not shift the places still to come:
        // 1234567 gets commas at 4 and then at 1.
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    }
    QString out = intPart;
    if (!decPart.isEmpty())
        out += QLatin1Char('.') + decPart;
    // Zero in a pattern such as "#" has lost all its digits by now; it still shows one.
    if (out.isEmpty())
        out = QStringLiteral("0");
    return n.prefix + out + n.suffix;
}



// Length of the stretch of equal letters starting at i, ignoring case; at least 1. The index must
// lie inside the pattern.
int run(const QString &p, int i)
{
    const QChar c = p.at(i).toLower();
    int n = 1;
    while (i + n < p.size() && p.at(i + n).toLower() == c)
        ++n;
    return n;
}

} // namespace

// Sections are read as positive;negative;zero. An absent or empty second or third section falls
// back to the first.
QString GridFormat::number(double value, const QString &pattern)
{
    if (pattern.trimmed().isEmpty())
        return Numbers::general(value);
    const QStringList secs = sections(pattern);
    NumberSection pos = parseSection(secs.at(0));
    // A first section without digit placeholders is a plain label before the general form, and the
    // other sections are then not looked at.
    if (!pos.hasDigits)
        return pos.prefix + Numbers::general(value);
    if (value == 0 && secs.size() > 2 && !secs.at(2).isEmpty()) {
        const NumberSection z = parseSection(secs.at(2));
        // A zero section without placeholders shows just its text, so a quoted "none" as third
        // section prints none for 0.
        return z.hasDigits ? formatSection(0, z) : z.prefix;
    }
    // No minus is added here, since the negative section carries its own marking: -5 in "0;(0)"
    // gives "(5)".
    if (value < 0 && secs.size() > 1 && !secs.at(1).isEmpty())
        return formatSection(value, parseSection(secs.at(1)));
    // The minus goes in front of the prefix: -5 in "$ 0.00" gives "-$ 5.00", while -0.001 gives "$
    // 0.00".
    QString out = formatSection(value, pos);
    // A value that rounds to zero loses its sign.
    if (value < 0 && Numbers::roundTo(std::fabs(value), pos.maxDec) != 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

bool GridFormat::isDatePattern(const QString &pattern)
{
    // Digit placeholders make a number pattern; otherwise any date letter makes a date pattern.
    QChar quote;
    // Quoted text is skipped, so letters inside literals do not count. A placeholder decides at
    // once, whatever came before it: "0.00 m" is a number pattern although it contains an m.
    bool letters = false;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            return false;
        const QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h') ||
            l == QLatin1Char('n') || l == QLatin1Char('s'))
            letters = true;
    }
    return letters;
}

// Walks the pattern by runs of the same letter, where the length of the run picks the form. Quotes
// and am/pm marks are handled before the runs, and characters without a meaning are copied. An
// invalid moment gives empty text.
QString GridFormat::dateTime(const QDateTime &value, const QString &p)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Tells minutes from months for "m". Separators and literals leave it set, so in "dd/mm/yyyy
    // hh:mm" the first mm is the month and the second, after "hh:", the minutes.
    bool lastWasHour = false;
    int i = 0;
    // am/pm in the pattern turns the hours to 12-hour form.
    const bool twelve = p.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                        p.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    while (i < p.size()) {
        const QChar c = p.at(i);
        const QChar l = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = p.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the pattern literal.
            const int stop = end < 0 ? p.size() : end;
            out += p.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must be tested before the letter runs; otherwise the m's of "am/pm" would be read as
        // month or minutes.
        if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (p.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const int n = run(p, i);
        if (l == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::asprintf("%02d", d.day());
            else if (n == 3)
                out += Convert::dayName(d.dayOfWeek()).left(3);
            else
                out += Convert::dayName(d.dayOfWeek());
            lastWasHour = false;
        } else if (l == QLatin1Char('m')) {
            // Three or more m's are a month name even right after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QString::asprintf("%02d", d.month());
            } else if (n == 3) {
                out += Convert::monthName(d.month()).left(3);
            } else {
                out += Convert::monthName(d.month());
            }
            lastWasHour = false;
        } else if (l == QLatin1Char('y')) {
            out += n <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::asprintf("%04d", d.year());
            lastWasHour = false;
        } else if (l == QLatin1Char('h')) {
            int h = t.hour();
            if (twelve) {
                // Midnight and noon both show as 12, and 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : QString::asprintf("%02d", h);
            lastWasHour = true;
        } else if (l == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            lastWasHour = false;
        } else if (l == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
            lastWasHour = false;
        } else if (l == QLatin1Char('z')) {
            // Three or more z's pad to three digits, so 7 ms is "007"; fewer print the plain
            // number "7".
            out += n >= 3 ? QString::asprintf("%03d", t.msec()) : QString::number(t.msec());
            lastWasHour = false;
        } else {
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

bool GridFormat::isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool GridFormat::isTemporal(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// Text for values without a usable pattern. Whole numbers, strings and other types not listed take
// QVariant's own conversion.
QString GridFormat::standardText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return Numbers::general(v.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A midnight time is taken as a pure date and left out, so a moment at exactly 00:00:00
        // shows without its time.
        return dt.time() == QTime(0, 0) ? dateTime(dt, QStringLiteral("dd/mm/yyyy"))
                                        : dateTime(dt, QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    case QMetaType::QDate:
        return dateTime(QDateTime(v.toDate(), QTime(0, 0)), QStringLiteral("dd/mm/yyyy"));
    case QMetaType::QTime:
        // dateTime needs a full moment, so the time is placed on a filler day; the pattern has no
        // date letters and the day does not show.
        return dateTime(QDateTime(QDate(1899, 12, 30), v.toTime()), QStringLiteral("hh:nn:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// The pattern applies only when its kind matches the value's kind. A number with "dd/mm/yyyy", a
// date with "0.00", and a bool or string with either all get the standard text.
QString GridFormat::text(const QVariant &v, const QString &pattern)
{
    if (pattern.isEmpty() || !v.isValid() || v.isNull())
        return standardText(v);
    if (isTemporal(v)) {
        if (!isDatePattern(pattern))
            return standardText(v);
        const QDateTime dt = v.typeId() == QMetaType::QDate   ? QDateTime(v.toDate(), QTime(0, 0))
                             : v.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), v.toTime())
                                                              : v.toDateTime();
        return dateTime(dt, pattern);
    }
    if (isNumber(v) && !isDatePattern(pattern))
        return number(v.toDouble(), pattern);
    return standardText(v);
}

double GridFormat::excelSerial(const QVariant &v)
{
    // The day that counts as 0, which makes 1900-01-01 day 2. Earlier dates come out negative.
    static const QDate base(1899, 12, 30);
    QDate d;
    QTime t(0, 0);
    if (v.typeId() == QMetaType::QDate) {
        d = v.toDate();
    } else if (v.typeId() == QMetaType::QTime) {
        d = base;
        t = v.toTime();
    } else {
        const QDateTime dt = v.toDateTime();
        d = dt.date();
        t = dt.time();
    }
    // The divisor is the milliseconds in a day: 2000-01-01 18:00 gives 36526.75, and a bare time
    // of 12:00 gives 0.5.
    return double(base.daysTo(d)) + t.msecsSinceStartOfDay() / 86400000.0;
}

// The sample's type, not the pattern alone, decides between the date and the number branch, so it
// should be a typical value of the column.
QString GridFormat::excelFormat(const QString &pattern, const QVariant &sample)
{
    if (isTemporal(sample)) {
        QString p = pattern;
        // A temporal value needs a date format in a spreadsheet, or it would appear as its serial
        // number; hence a default for each type.
        if (p.isEmpty() || !isDatePattern(p)) {
            if (sample.typeId() == QMetaType::QDate)
                p = QStringLiteral("dd/mm/yyyy");
            else if (sample.typeId() == QMetaType::QTime)
                p = QStringLiteral("hh:nn:ss");
            else
                p = QStringLiteral("dd/mm/yyyy hh:nn:ss");
        }
        QString out;
        QChar quote;
        for (int i = 0; i < p.size(); ++i) {
            const QChar c = p.at(i);
            if (!quote.isNull()) {
                if (c == quote) {
                    // Either kind of quote becomes a double quote, the mark spreadsheets use for
                    // literal text.
                    out += QLatin1Char('"');
                    quote = QChar();
                } else {
                    out += c;
                }
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                out += QLatin1Char('"');
            } else if (c.toLower() == QLatin1Char('n')) {
                // Spreadsheet formats have no n: minutes are an m next to hours or seconds, so
                // "hh:nn:ss" becomes "hh:mm:ss".
                out += QLatin1Char('m');
            } else if (c.toLower() == QLatin1Char('z')) {
                // Milliseconds are written as zeros there: "ss.zzz" becomes "ss.000".
                out += QLatin1Char('0');
            } else if (c.toLower() == QLatin1Char('d') && run(p, i) >= 3) {
                // Day names come in the reader's language; keep the numeric day.
                const int n = run(p, i);
                out += QStringLiteral("dd");
                // Skips the rest of the run; the loop itself adds the last step.
                i += n - 1;
            } else {
                out += c;
            }
        }
        return out;
    }
    if (pattern.isEmpty() || isDatePattern(pattern) || !isNumber(sample))
        return {};
    QStringList out;
    for (const QString &s : sections(pattern)) {
        const NumberSection n = parseSection(s);
        // Puts a literal back in quotes, which parseSection had removed. Inner double quotes are
        // dropped because they would end the literal early.
        auto quoted = [](const QString &lit) {
            if (lit.isEmpty())
                return QString();
            QString q = lit;
            q.replace(QLatin1Char('"'), QString());
            return QLatin1Char('"') + q + QLatin1Char('"');
        };
        if (!n.hasDigits) {
            out << quoted(n.prefix) + QStringLiteral("General");
            continue;
        }
        QString intPart;
        if (n.thousands) {
            // Grouping needs at least four places for a comma to appear. With minInt 1 the loop
            // writes '#' for places 3 to 1 and '0' for place 0, with a comma after place 3:
            // "#,##0".
            const int width = qMax(4, n.minInt);
            for (int k = width - 1; k >= 0; --k) {
                intPart += k < n.minInt ? QLatin1Char('0') : QLatin1Char('#');
                if (k % 3 == 0 && k > 0)
                    intPart += QLatin1Char(',');
            }
        } else {
            intPart = n.minInt > 0 ? QString(n.minInt, QLatin1Char('0')) : QStringLiteral("#");
        }
        QString dec;
        // Mandatory decimals come first, then the optional ones: minDec 1 and maxDec 3 give
        // ".0##".
        if (n.maxDec > 0)
            dec = QLatin1Char('.') + QString(n.minDec, QLatin1Char('0')) + QString(n.maxDec - n.minDec, QLatin1Char('#'));
        out << quoted(n.prefix) + intPart + dec + quoted(n.suffix);
    }
    return out.join(QLatin1Char(';'));
}
