#include "Convert.h"

#include "Errors.h"
#include "Numbers.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

Exception convertError(const QString &text)
{
    return Exception(text, QStringLiteral("EConvertError"));
}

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
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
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
    bool ok = false;
    const double v = t.toLatin1().toDouble(&ok);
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
    if (i < n && t.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && t.at(i) == QLatin1Char('0') && (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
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
        if (v > qint64(std::numeric_limits<quint32>::max()))
            return false;
    }
    if (negative)
        v = -v;
    // Hexadecimal texts may spell the full 32 bits (e.g. $FFFFFFFF is -1).
    if (base == 16 && !negative && v > std::numeric_limits<int>::max())
        v -= qint64(1) << 32;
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
    if (!dt.isValid())
        return dateTimeToStr(zeroDateTime());
    const QString date = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (dt.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime Convert::strToDateTime(const QString &s)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})/(\\d{1,2})/(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$"));
    const QRegularExpressionMatch m = re.match(trimBlanks(s));
    auto fail = [&] { return convertError(QStringLiteral("'%1' is not a valid date and time").arg(s)); };
    if (!m.hasMatch())
        throw fail();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) {
        // Two-digit years fall within fifty years of this one.
        const int current = QDate::currentDate().year();
        year += current - current % 100;
        if (year < current - 50)
            year += 100;
    }
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        QString ms = m.captured(7);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += QLatin1Char('0');
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    }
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
    return QString::fromUtf8(dias[dayOfWeek % 7]);
}
