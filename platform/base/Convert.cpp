/*
 * Converts between text and numbers or dates, and names months and days in Spanish. The try
 * functions do the parsing, report failure with false and leave out untouched; strToFloat and
 * strToInt wrap them and throw instead. strToDateTime starts with a hand-written reader and uses a
 * regular expression only for text with characters beyond ASCII, then lets QDate and QTime judge
 * the values. The readers trim blanks first.
 */
#include "Convert.h"

#include "Errors.h"
#include "Numbers.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

Exception convertError(const QString &text)
{
    return Exception(text, QStringLiteral("EConvertError"));
}

// Characters above 0x20 stay, U+00A0 among them.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QString trimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString Convert::floatToStr(double x) { return Numbers::general(x); }

// The scan settles whether the text is a number; the conversions after it only compute the value.
// "-.5" and "5." pass, "." and "1e" do not, and neither do words such as "inf" or "nan".
bool Convert::tryStrToFloat(const QString &s, double &out)
{
    const QString t = trimBlanks(s);
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) { return k < n && t.at(k) >= QLatin1Char('0') && t.at(k) <= QLatin1Char('9'); };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    const bool exponent = i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'));
    if (exponent) {
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i != n)
        return false;
    // At most 24 characters, so buf holds them all. The cast to char loses nothing because the
    // scan has let through only ASCII.
    if (!exponent && n <= 24) {
        // A short plain decimal (no overflow, no underflow): read without a conversion of the text.
        char buf[24];
        qsizetype k = 0;
        // from_chars refuses a leading plus sign, so it is left out.
        for (qsizetype j = t.at(0) == QLatin1Char('+') ? 1 : 0; j < n; ++j)
            buf[k++] = char(t.at(j).unicode());
        double v = 0;
        const auto [fin, ec] = std::from_chars(buf, buf + k, v);
        if (ec == std::errc() && fin == buf + k) {
            out = v;
            return true;
        }
    }
    bool ok = false;
    const double v = t.toLatin1().toDouble(&ok);
    // A value too large for a double arrives as infinity with ok false and is accepted: "1e999"
    // succeeds with an infinite out. Callers that need a finite number have to test for it, as
    // leer_linea does.
    if (!ok && !std::isinf(v))
        return false;
    out = v;
    return true;
}

double Convert::strToFloat(const QString &s)
{
    double v = 0;
    if (!tryStrToFloat(s, v))
        throw convertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

bool Convert::tryStrToInt(const QString &s, int &out)
{
    const QString t = trimBlanks(s);
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix: "-$10" is -16.
    if (i < n && t.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && t.at(i) == QLatin1Char('0') && (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing follows the sign or prefix, as in "$", or the text is empty.
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const ushort u = t.at(i).unicode();
        int value = -1;
        if (u >= '0' && u <= '9')
            value = u - '0';
        else if (base == 16 && (u | 0x20) >= 'a' && (u | 0x20) <= 'f')
            value = (u | 0x20) - 'a' + 10;
        if (value < 0 || value >= base)
            return false;
        v = v * base + value;
        // Checked after each digit: v stays within 32 bits before the next multiplication, so no
        // length of text can overflow the qint64.
        if (v > qint64(std::numeric_limits<quint32>::max()))
            return false;
    }
    if (negative)
        v = -v;
    // Hexadecimal texts may spell the full 32 bits (e.g. $FFFFFFFF is -1).
    if (base == 16 && !negative && v > std::numeric_limits<int>::max())
        v -= qint64(1) << 32;
    // Decimal 2147483648 is refused here, while its negative just fits. "-$FFFFFFFF" is refused as
    // well, since only hexadecimal without a minus sign wraps.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = int(v);
    return true;
}

int Convert::strToInt(const QString &s)
{
    int v = 0;
    if (!tryStrToInt(s, v))
        throw convertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

QString Convert::dateTimeToStr(const QDateTime &dt)
{
    // An invalid date is written as "30/12/1899", the zero date-time, whose midnight drops the
    // time.
    if (!dt.isValid())
        return dateTimeToStr(zeroDateTime());
    const QString date = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Compared to the millisecond: half a second past midnight still prints 00:00:00.
    if (dt.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

namespace {

// The parts of a "d/m/y[ h:n[:s[.z]]]" text, as read.
struct PartesFecha {
    int day = 0, month = 0, year = 0, yearDigits = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// NoCoincide is final, while NoAscii hands the text to the expression.
enum class Lectura { NoAscii, NoCoincide, Coincide };

// The rule of strToDateTime's expression read by hand for plain ASCII text (live frames carry a
// date each); other text is left to the expression.
Lectura leerFechaAscii(const QString &t, PartesFecha &p)
{
    const QChar *c = t.constData();
    const qsizetype n = t.size();
    // The whole text is checked before anything is stored, so p is still in its initial state when
    // the expression takes over.
    for (qsizetype k = 0; k < n; ++k)
        if (c[k].unicode() > 0x7F)
            return Lectura::NoAscii;
    qsizetype i = 0;
    auto digito = [&](qsizetype k) { return k < n && c[k].unicode() >= '0' && c[k].unicode() <= '9'; };
    // 1 to `max` digits; false when there are none or more.
    auto numero = [&](int max, int &valor, int *cuantos = nullptr) {
        int d = 0;
        valor = 0;
        // Reads at most one digit more than max, enough to tell that there are too many: "123"
        // with max 2 ends at d = 3 and fails. It also keeps valor far from overflow.
        while (digito(i) && d <= max) {
            valor = valor * 10 + (c[i].unicode() - '0');
            ++i;
            ++d;
        }
        if (cuantos)
            *cuantos = d;
        return d >= 1 && d <= max;
    };
    auto signo = [&](char16_t ch) {
        if (i < n && c[i].unicode() == ch) {
            ++i;
            return true;
        }
        return false;
    };
    auto espacio = [&](qsizetype k) {
        const char16_t u = c[k].unicode();
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    };
    if (!numero(2, p.day) || !signo('/') || !numero(2, p.month) || !signo('/') || !numero(4, p.year, &p.yearDigits))
        return Lectura::NoCoincide;
    if (i == n)
        return Lectura::Coincide;
    const qsizetype antes = i;
    while (i < n && espacio(i))
        ++i;
    // At least one blank must part the date from the time, and an hour needs its minutes.
    if (i == antes || !numero(2, p.hour) || !signo(':') || !numero(2, p.minute))
        return Lectura::NoCoincide;
    p.hasTime = true;
    if (signo(':')) {
        if (!numero(2, p.second))
            return Lectura::NoCoincide;
        if (signo('.')) {
            int digitos = 0;
            if (!numero(3, p.msec, &digitos))
                return Lectura::NoCoincide;
            // The digits are a decimal fraction of a second: ".5" is 500 ms and ".25" is 250.
            for (; digitos < 3; ++digitos)
                p.msec *= 10;
        }
    }
    return i == n ? Lectura::Coincide : Lectura::NoCoincide;
}

} // namespace

QDateTime Convert::strToDateTime(const QString &s)
{
    const QString t = trimBlanks(s);
    auto fail = [&] { return convertError(QStringLiteral("'%1' is not a valid date and time").arg(s)); };
    PartesFecha p;
    const Lectura lectura = leerFechaAscii(t, p);
    if (lectura == Lectura::NoCoincide)
        throw fail();
    if (lectura == Lectura::NoAscii) {
        static const QRegularExpression re(QStringLiteral(
            "^(\\d{1,2})/(\\d{1,2})/(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$"));
        const QRegularExpressionMatch m = re.match(t);
        if (!m.hasMatch())
            throw fail();
        p.day = m.captured(1).toInt();
        p.month = m.captured(2).toInt();
        p.year = m.captured(3).toInt();
        // Kept apart from the value, which cannot tell "24" from "0024".
        p.yearDigits = int(m.captured(3).size());
        p.hasTime = m.capturedLength(4) > 0;
        if (p.hasTime) {
            QString ms = m.captured(7);
            while (!ms.isEmpty() && ms.size() < 3)
                ms += QLatin1Char('0');
            p.hour = m.captured(4).toInt();
            p.minute = m.captured(5).toInt();
            // An absent group is captured as empty text, which toInt turns into 0.
            p.second = m.captured(6).toInt();
            p.msec = ms.toInt();
        }
    }
    int year = p.year;
    if (p.yearDigits <= 2) {
        // Two-digit years fall within fifty years of this one.
        const int current = QDate::currentDate().year();
        year += current - current % 100;
        if (year < current - 50)
            year += 100;
    }
    const QDate date(year, p.month, p.day);
    QTime time(0, 0);
    if (p.hasTime)
        time = QTime(p.hour, p.minute, p.second, p.msec);
    // Only the number of digits has been checked so far; 31/02 or 24:00 is turned away here.
    if (!date.isValid() || !time.isValid())
        throw fail();
    return QDateTime(date, time);
}

QDateTime Convert::zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString Convert::trim(const QString &s)
{
    return trimBlanks(s);
}

QString Convert::monthName(int month)
{
    static const char *const meses[] = {"enero", "febrero", "marzo",     "abril",   "mayo",      "junio",
                                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(meses[month - 1]);
}

QString Convert::dayName(int dayOfWeek)
{
    static const char *const dias[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    // The table starts with Sunday, so 7 wraps to index 0 and 1 to 6 are used as they are. The
    // accented names need fromUtf8.
    return QString::fromUtf8(dias[dayOfWeek % 7]);
}
