#pragma once
// The scans behind the padlock-trip detail and the period distance, as plain functions over rows.
#include <QDateTime>
#include <QVector>

struct PuntoRecorrido {
    double lat = 0;
    double lon = 0;
    double velocidad = 0;
    QDateTime fecha;
};

struct DetalleCandados {
    double kms = 0;
    int paradas = 0;
    double max_vel = 0;
};

// Whole minutes the stop starting at row `i` lasts: the rows that follow within 0.3 km of it at
// under 5 km/h. Leaves `i` on the last row of the stop and sets `eof` when the stop reaches the end.
int minutos_estacionados(const QVector<PuntoRecorrido> &filas, int &i, bool &eof);
// Distance (km), stops longer than 9 minutes and top speed of a padlock trip, both rounded to 2
// decimals.
DetalleCandados detalle_candados(const QVector<PuntoRecorrido> &filas);

struct LecturaOdometro {
    QDateTime fecha;
    double recorrido = 0;
};
// Distance between the first and the last odometer reading of a period, in time order whatever
// the order the rows came in; 0 with fewer than two distinct readings. Rounded to 2 decimals.
double distancia_periodo(QVector<LecturaOdometro> lecturas);
