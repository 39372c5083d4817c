/*
 * Scans the recorded points of a device for stops, distance and top speed, and takes a period's
 * distance from odometer readings. detalle_candados walks the rows and lets minutos_estacionados
 * move its index over each stop, so the two share that index and the end flag. Point distances go
 * through the global Rastreo, which must exist before non-empty rows are scanned.
 */
#include "Da_base_calculos.h"

#include "base/Numbers.h"
#include "dRastreo.h"

#include <algorithm>

namespace {
double distancia(const PuntoRecorrido &a, const PuntoRecorrido &b)
{
    return Rastreo->distancia_wgs84(a.lat, a.lon, b.lat, b.lon);
}
} // namespace

int minutos_estacionados(const QVector<PuntoRecorrido> &filas, int &i, bool &eof)
{
    if (filas.isEmpty() || i < 0 || i >= filas.size())
        return 0;
    const PuntoRecorrido inicio = filas.at(i);
    bool movio = false;
    while (!eof && distancia(filas.at(i), inicio) < 0.3 && filas.at(i).velocidad < 5) {
        if (i == filas.size() - 1)
            eof = true; // next() on the last row stays there
        else
            ++i;
        movio = true;
    }
    // The loop ended on the first row outside the stop, so step back inside it; at the end, `i`
    // already stands there.
    if (movio && !eof)
        --i;
    return int(inicio.fecha.secsTo(filas.at(i).fecha) / 60);
}

DetalleCandados detalle_candados(const QVector<PuntoRecorrido> &filas)
{
    DetalleCandados d;
    if (filas.isEmpty())
        return d;
    PuntoRecorrido anterior = filas.first();
    d.max_vel = anterior.velocidad;
    int i = 0;
    bool eof = false;
    while (!eof) {
        // Whole minutes are compared: 599 s gives 9 and is not counted, 600 s gives 10 and is.
        if (minutos_estacionados(filas, i, eof) > 9)
            ++d.paradas;
        const PuntoRecorrido &fila = filas.at(i);
        if (fila.velocidad > d.max_vel)
            d.max_vel = fila.velocidad;
        d.kms += distancia(anterior, fila);
        anterior = fila;
        if (i == filas.size() - 1)
            eof = true;
        else
            ++i;
    }
    d.kms = Numbers::roundTo(d.kms, 2);
    d.max_vel = Numbers::roundTo(d.max_vel, 2);
    return d;
}

double distancia_periodo(QVector<LecturaOdometro> lecturas)
{
    if (lecturas.size() < 2)
        return 0;
    std::stable_sort(lecturas.begin(), lecturas.end(),
                     [](const LecturaOdometro &a, const LecturaOdometro &b) { return a.fecha < b.fecha; });
    const double d = lecturas.last().recorrido - lecturas.first().recorrido;
    return Numbers::roundTo(d, 2);
}
