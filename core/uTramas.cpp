/*
 * Turns a device record into text and reads it back, purely by position. The line form holds 19
 * values, and trama2dispositivo takes each one by its index, so a change in the order of the
 * writer has to be made in the reader too. The comma form is only written here, never parsed.
 * TTramas holds no state of its own. A report that is too short is signalled through the record's
 * error text alone, a value that cannot be converted also by an exception.
 */
#include "uTramas.h"

#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Numbers.h"

#include <QStringList>

TTramas *Tramas = nullptr;

namespace {

QString numero(double x) { return Convert::floatToStr(x); }

QString entreComillas(QString s)
{
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString TTramas::dispositivo2info(const TDispositivo &D)
{
    try {
        // The order is the one the parser expects: vdis is at index 9 and vbat at 10, the reverse
        // of their declaration in the struct. fecha_actualizacion and error are not part of the
        // text.
        const QStringList lineas{
            D.evento, D.id.trimmed(), D.id_evento, numero(D.latitud), numero(D.longitud), numero(D.velocidad),
            D.direccion, Convert::dateTimeToStr(D.fecha), QString::number(D.tipo_evento), numero(D.vdis),
            numero(D.vbat), D.tipo_dispositivo, D.estado, numero(D.adc1), numero(D.adc2), D.rfid,
            numero(D.odometro), QString::number(D.gps), D.protocolo,
        };
        return lineas.join(QStringLiteral("\r\n"));
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TTramas.dispositivo2info: ") + D.id + QLatin1Char(' ') + exceptionMessage(e));
    }
}

QString TTramas::dispositivo2commatext(const TDispositivo &D)
{
    try {
        const QStringList valores{
            entreComillas(D.evento), D.id.trimmed(), entreComillas(D.id_evento), numero(D.latitud),
            numero(D.longitud), numero(D.velocidad), D.direccion, entreComillas(Convert::dateTimeToStr(D.fecha)),
            QString::number(D.tipo_evento), numero(D.vdis), numero(D.vbat), entreComillas(D.tipo_dispositivo),
            D.estado, numero(D.adc1), numero(D.adc2), D.rfid, numero(D.odometro), QString::number(D.gps),
            D.protocolo,
        };
        return valores.join(QLatin1Char(','));
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TTramas.dispositivo2commatext: ") + D.id + QLatin1Char(' ')
                        + exceptionMessage(e));
    }
}

// Starts from a default record, so nothing of an earlier report can remain. The caller must check
// error for a short report; after a conversion failure the exception leaves and no record is
// returned.
TDispositivo TTramas::trama2dispositivo(const QString &trama)
{
    TDispositivo D;
    trama2dispositivo(trama, D);
    return D;
}

void TTramas::trama2dispositivo(const QString &trama, TDispositivo &D)
{
    D.error.clear();
    // Empty parts are kept so that a blank value, such as a missing rfid, still holds its place
    // and later indexes do not shift.
    const QStringList l = trama.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
    // Index 17 is the last one read unconditionally, hence at least 18 lines; the 19th, protocolo,
    // is optional. With 17 lines error becomes "protocolo incompleto 17" and the other fields keep
    // their old values.
    if (l.size() < 18) {
        D.error = QStringLiteral("protocolo incompleto ") + QString::number(l.size());
        return;
    }
    try {
        D.fecha_actualizacion = Clock::now();
        D.evento = l.at(0).trimmed();
        D.id = l.at(1).trimmed();
        D.id_evento = l.at(2);
        D.latitud = Convert::strToFloat(l.at(3));
        D.longitud = Convert::strToFloat(l.at(4));
        D.velocidad = Convert::strToFloat(l.at(5));
        D.direccion = l.at(6);
        D.fecha = Convert::strToDateTime(l.at(7));
        D.tipo_evento = quint8(Convert::strToInt(l.at(8)));
        D.vdis = Numbers::roundTo(Convert::strToFloat(l.at(9)), 2);
        D.vbat = Numbers::roundTo(Convert::strToFloat(l.at(10)), 2);
        D.tipo_dispositivo = l.at(11);
        D.estado = l.at(12);
        D.adc1 = Convert::strToFloat(l.at(13));
        D.adc2 = Convert::strToFloat(l.at(14));
        D.rfid = l.at(15);
        // A bad odometer does not spoil the report: text of 12 or more characters, or not a
        // number, leaves 0. Otherwise "1234.6" gives 1235 and "-5" gives 0.
        D.odometro = 0;
        double odo = 0;
        if (l.at(16).size() < 12 && Convert::tryStrToFloat(l.at(16), odo)) {
            const double entero = Numbers::roundTo(odo, 0);
            D.odometro = entero <= 0 ? 0 : entero;
        }
        D.gps = quint8(Convert::strToInt(l.at(17)));
        // With 18 lines a reused record keeps its previous protocolo.
        if (l.size() > 18)
            D.protocolo = l.at(18);
    } catch (const std::exception &e) {
        // The reason is stored before throwing, so a caller who passed its own record can still
        // read it after catching.
        D.error = exceptionMessage(e);
        throw Exception(QStringLiteral("TTramas.trama2dispositivo: ") + trama + QLatin1Char(' ') + D.error);
    }
}
