#pragma once
// Converts one device report to and from its two text forms: one value per line, and a
// comma-separated line.
#include "base/Convert.h"

#include <QDateTime>
#include <QString>

struct TDispositivo {
    QDateTime fecha_actualizacion = Convert::zeroDateTime();
    QString evento;
    QString id;
    QString id_evento;
    double latitud = 0;
    double longitud = 0;
    double velocidad = 0;
    QString direccion;
    QDateTime fecha = Convert::zeroDateTime();
    quint8 tipo_evento = 0;
    double vbat = 0;
    double vdis = 0;
    QString tipo_dispositivo;
    QString estado;
    double adc1 = 0;
    double adc2 = 0;
    QString rfid;
    double odometro = 0;
    quint8 gps = 0;
    QString protocolo;
    QString error;
};

class TTramas {
public:
    TTramas() = default;

    // 19 lines joined by CRLF.
    QString dispositivo2info(const TDispositivo &D);
    // The same 19 values joined by ",", the four text values of free form in double quotes.
    QString dispositivo2commatext(const TDispositivo &D);
    TDispositivo trama2dispositivo(const QString &trama);
    // Fills D in place; on a failure D keeps what was read and `error` holds the reason.
    void trama2dispositivo(const QString &trama, TDispositivo &D);
};

extern TTramas *Tramas;
