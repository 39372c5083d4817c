/*
 * Turns a broker payload into a typed frame and holds the rules applied to it afterwards.
 * parsePayload decodes and splits the bytes, then parse peels off a geofence marker, checks the
 * values one by one and reports an outcome. The later rules (isOlder, position, waiting,
 * followNotice) take the stored values as arguments and return results instead of changing
 * anything. The one state kept between calls is a per-thread memory of the last date read.
 */
#include "LiveFrame.h"

#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Numbers.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

// A value quoted in a reason, cut so that a huge value does not flood the log.
QString shown(const QString &v)
{
    constexpr int kMax = 40;
    return QLatin1Char('\'') + (v.size() > kMax ? v.left(kMax) + QStringLiteral("...") : v) + QLatin1Char('\'');
}

// The finite test matters to the callers: a NaN would pass checks such as fabs(lat) > 90, because
// every comparison with it is false.
bool readNumber(const QString &text, double &out)
{
    return Convert::tryStrToFloat(text, out) && std::isfinite(out);
}

// Local times compared and subtracted as written, without time-zone rules.
QDateTime naive(const QDateTime &t)
{
    const QDateTime v = t.isValid() ? t : Convert::zeroDateTime();
    return QDateTime(v.date(), v.time(), Qt::UTC);
}

const QString kPosicion = QStringLiteral("POSICION");

} // namespace

namespace LiveFrame {

// Each turn of the loop reads one value and then at most one comma. The text a,"b,c",d gives three
// values, a then b,c then d, while "x"y,z gives x, y and z.
QStringList splitValues(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    qsizetype i = 0;
    while (i < n) {
        // Quotes count only at the start of a value; further on they are ordinary characters.
        // Without a closing quote the value runs to the end of the text.
        if (p[i] == QLatin1Char('"')) {
            QString v;
            ++i;
            while (i < n) {
                if (p[i] == QLatin1Char('"')) {
                    if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                        v += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += p[i++];
            }
            out << v;
        } else {
            const qsizetype start = i;
            while (i < n && p[i] != QLatin1Char(','))
                ++i;
            out << text.mid(start, i - start);
        }
        if (i < n && p[i] == QLatin1Char(',')) {
            // The loop ends after this comma, so the empty value behind it has to be added here.
            if (i + 1 == n)
                out << QString();
            ++i;
        }
    }
    return out;
}

bool splitPayload(const QByteArray &payload, QStringList &values, QString *reason)
{
    values.clear();
    // Stateless makes a sequence cut off at the end of the payload an error instead of being held
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // this line.
    const QString text = decoder.decode(payload);
    if (decoder.hasError()) {
        if (reason)
            *reason = QStringLiteral("payload is not valid UTF-8 (%1 bytes)").arg(payload.size());
        return false;
    }
    values = splitValues(text);
    return true;
}

// The value numbers refer to the list after the geofence marker is removed. On Invalid, the fields
// read before the bad value stay in the frame, so callers must look at the outcome before using
// it.
Parsed parse(const QStringList &input)
{
    Parsed r;
    if (input.size() < kValueCount) {
        r.outcome = Outcome::Ignored;
        r.reason = QStringLiteral("%1 values, %2 needed").arg(input.size()).arg(kValueCount);
        return r;
    }
    QStringList v = input;
    if (Convert::trim(v.constFirst()) == QLatin1String("EVENTO GEOCERCA")) {
        // Removing the marker shifts the rest into the places of an ordinary frame. At least 15
        // values remain, so the at(2) and at(1) below are within range.
        v.removeFirst();
        GeofenceEvent g;
        for (const QString &s : std::as_const(v)) {
            // Both cuts bound the work: a huge value adds at most 151 characters, and the loop
            // stops once the limit is reached.
            g.text += s.left(kGeofenceTextMax) + QLatin1Char('\n');
            if (g.text.size() >= kGeofenceTextMax)
                break;
        }
        g.text.truncate(kGeofenceTextMax);
        g.speech = geofenceSpeech(Clock::today(), v.at(2), v.at(1));
        r.geofence = std::move(g);
        // A marker with 15 values reaches this point and is ignored as a frame, yet r.geofence is
        // already set and still goes to the caller. A frame as well takes 17 values in all.
        if (v.size() < kValueCount) {
            r.outcome = Outcome::Ignored;
            r.reason = QStringLiteral("geofence event with %1 values after it, %2 needed").arg(v.size()).arg(kValueCount);
            return r;
        }
    }
    if (v.size() > kValueCount)
        v.erase(v.begin() + kValueCount, v.end());

    Frame &f = r.frame;
    auto invalid = [&](int index, const char *what, const char *kind) {
        r.outcome = Outcome::Invalid;
        r.reason = QStringLiteral("value %1 (%2) is not %3: %4")
                       .arg(index)
                       .arg(QLatin1String(what), QLatin1String(kind), shown(v.at(index)));
        return r;
    };
    f.eventName = v.at(0);
    // Restores the Ñ that arrives as a question mark, in any letter case.
    f.eventName.replace(QLatin1String("SE?AL"), QStringLiteral("SEÑAL"), Qt::CaseInsensitive);
    f.id = v.at(1);
    f.eventCode = v.at(2);
    f.sleeping = f.eventCode == QLatin1String("91") || f.eventCode == QLatin1String("1002");

    if (!readNumber(v.at(3), f.lat) || std::fabs(f.lat) > 90)
        return invalid(3, "latitude", "a latitude");
    if (!readNumber(v.at(4), f.lon) || std::fabs(f.lon) > 180)
        return invalid(4, "longitude", "a longitude");
    if (!readNumber(v.at(5), f.speed))
        return invalid(5, "speed", "a number");
    double course = 0;
    // The bound keeps the cast to int defined; written with a negation it would also refuse NaN.
    if (!readNumber(v.at(6), course) || !(std::fabs(course) < 2147483648.0))
        return invalid(6, "course", "a number of degrees");
    f.course = int(std::trunc(course));
    if (!readNumber(v.at(9), f.supplyVoltage))
        return invalid(9, "supply voltage", "a number");
    if (!readNumber(v.at(10), f.batteryVoltage))
        return invalid(10, "battery voltage", "a number");
    if (!readNumber(v.at(13), f.sensor1))
        return invalid(13, "sensor 1", "a number");
    if (!readNumber(v.at(14), f.sensor2))
        return invalid(14, "sensor 2", "a number");
    // A full "05/03/2024 14:05" has exactly 16 characters, so anything shorter cannot hold date
    // and time and takes the current time.
    if (v.at(7).size() < 16) {
        f.time = Clock::now();
    } else {
        // A busy stream brings many frames of the same second in a row: the last text read is
        // kept with its time.
        static thread_local QString ultimoTexto;
        static thread_local QDateTime ultimaFecha;
        if (!ultimoTexto.isNull() && v.at(7) == ultimoTexto) {
            f.time = ultimaFecha;
        } else {
            try {
                f.time = Convert::strToDateTime(v.at(7));
            } catch (...) {
                f.time = QDateTime();
            }
            // Only a text that was read successfully is remembered, so a bad date never replaces a
            // good one.
            if (f.time.isValid()) {
                ultimoTexto = v.at(7);
                ultimaFecha = f.time;
            }
        }
        if (!f.time.isValid())
            return invalid(7, "date", "a date and time");
    }
    f.alertFlag = v.at(8);
    f.status = v.at(12);
    r.outcome = Outcome::Frame;
    return r;
}

Parsed parsePayload(const QByteArray &payload)
{
    QStringList values;
    Parsed r;
    if (!splitPayload(payload, values, &r.reason)) {
        r.outcome = Outcome::Invalid;
        return r;
    }
    return parse(values);
}

bool isOlder(const QDateTime &storedTime, const QDateTime &frameTime)
{
    return naive(storedTime) > naive(frameTime);
}

// One zero coordinate is enough. The speed is kept along with the position, so later steps do not
// mix values of two reports.
Position position(const Frame &frame, double storedLat, double storedLon, double storedSpeed)
{
    if (frame.lat == 0 || frame.lon == 0)
        return {storedLat, storedLon, storedSpeed, true};
    return {frame.lat, frame.lon, frame.speed, false};
}

// With 5 minutes stored, an interval of 7 and 150 seconds between reports, 150000 / 60000 adds 2
// and the wait of 7 is exhausted. Seconds short of a minute are dropped.
Waiting waiting(int minutes, int interval, double speed, const QDateTime &storedTime, const QDateTime &frameTime)
{
    // Returning the default sets the count back to 0, so moving at 10 km/h or more starts the wait
    // afresh.
    if (interval <= 0 || !(speed < 10))
        return {};
    const qint64 ms = std::abs(naive(storedTime).msecsTo(naive(frameTime)));
    // Summed in 64 bits and clamped, because an unset stored time counts from 1899 and the result
    // must fit an int.
    const qint64 total = std::clamp<qint64>(qint64(minutes) + ms / 60000, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max());
    return {int(total), total >= interval};
}

QString spokenDate(const QDate &date)
{
    // An invalid date has month 0, which names no month; January is used instead, and day and year
    // come out as zeros.
    const int m = date.isValid() ? date.month() : 1;
    return QStringLiteral("%1 de %2 del %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(Convert::monthName(m))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString spokenTime(const QDateTime &time)
{
    return spokenDate(time.date()) + QStringLiteral(" a las ") +
           QStringLiteral("%1").arg(time.time().hour(), 2, 10, QLatin1Char('0')) + QStringLiteral(" horas con ") +
           QStringLiteral("%1").arg(time.time().minute(), 2, 10, QLatin1Char('0')) + QStringLiteral("minutos");
}

QString geofenceSpeech(const QDate &today, const QString &eventCode, const QString &id)
{
    return QStringLiteral("FECHA ") + spokenDate(today) + QStringLiteral("DISPOSITIVO ") + eventCode +
           QLatin1Char(' ') + id;
}

// Parked is reported once, on the change from moving to 0 km/h; further reports at 0 find a
// previous speed of 0 and give None.
FollowNotice followNotice(const QString &eventName, double speed, double previousSpeed)
{
    if (eventName != kPosicion)
        return FollowNotice::Event;
    if (speed > 0)
        return FollowNotice::Moving;
    if (speed == 0 && previousSpeed > 0)
        return FollowNotice::Parked;
    return FollowNotice::None;
}

QString followSpeech(FollowNotice notice, const QString &eventName, const QString &deviceName, double speed,
                     const QDateTime &time, const QString &crossing)
{
    // The switch has no default, so a compiler can warn when a new FollowNotice is not handled.
    switch (notice) {
    case FollowNotice::Event:
        return eventName + QStringLiteral(", ") + deviceName;
    case FollowNotice::Moving:
        return QStringLiteral("En movimiento ") + spokenTime(time) + QStringLiteral(" a ") + Numbers::general(speed) +
               QStringLiteral(" kilómetros por hora en") + crossing;
    case FollowNotice::Parked:
        return QStringLiteral("ESTACIONADO ") + spokenTime(time) + QStringLiteral(" en ") + crossing;
    case FollowNotice::None:
        break;
    }
    return {};
}

QString lastEventLine(const QDateTime &time, const QString &deviceName)
{
    return time.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + deviceName;
}

bool engineOn(const QString &status)
{
    // The length test comes first and keeps at(4) within the text. "000010000000" means on.
    return status.size() == 12 && status.at(4) == QLatin1Char('1');
}

} // namespace LiveFrame
