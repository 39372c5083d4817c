#pragma once
// The fuel readings of one device over a period without datasets: each reading matched to the
// history row of the same time, the litres used since the first reading, and the totals.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace ConsumoCombustible {

// One row of consumo_combustible, in time order.
struct Lectura {
    QString id;
    QDateTime fecha;
    double c_combustible = 0; // accumulated litres
    double p_combustible = 0; // litres per 100 km
    double nivel = 0;         // tank level, percent
    double rpm = 0;
    double nivel_litros = 0;
};

// One history row, in time order.
struct Historial {
    QDateTime fecha;
    QVariant velocidad;
    QVariant sensor2;  // temperature
    QVariant recorrido; // distance counter, km
};

// One row of mt_consumo.
struct Fila {
    QString id;
    QDateTime fecha;
    double nivel = 0;
    double consumo_total = 0;
    double comsumo = 0;  // litres since the first reading, 4 decimals
    double promedio = 0;
    QVariant velocidad;  // null when no history row has the reading's time
    int rpm = 0;
    QVariant temp;       // likewise
    double nivel_lts = 0;
};

struct Resultado {
    QList<Fila> filas;
    double total_consumo = 0;  // litres, 2 decimals
    double km_recorridos = 0;  // 2 decimals
};

// The history's first and last rows give the distance; the first reading gives the base.
Resultado calcular(const QList<Lectura> &lecturas, const QList<Historial> &historial);

} // namespace ConsumoCombustible
