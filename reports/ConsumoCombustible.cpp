/*
 * Builds the fuel report rows from readings and history, both expected in time order. Consumption
 * counts from the first reading, while speed and temperature come from a history row with the same
 * time.
 */
#include "ConsumoCombustible.h"

#include "base/Numbers.h"

#include <QHash>
#include <cmath>

namespace ConsumoCombustible {

Resultado calcular(const QList<Lectura> &lecturas, const QList<Historial> &historial)
{
    Resultado r;
    if (!historial.isEmpty())
        r.km_recorridos = Numbers::roundTo(historial.last().recorrido.toDouble() - historial.first().recorrido.toDouble(), 2);
    if (lecturas.isEmpty())
        return r;

    // The first history row of each time (walked backwards, so the earliest one stays).
    QHash<qint64, qsizetype> por_hora;
    por_hora.reserve(historial.size());
    // A later insert replaces an earlier one, so with rows 3 and 4 at the same time, row 3
    // remains.
    for (qsizetype i = historial.size() - 1; i >= 0; --i)
        por_hora.insert(historial.at(i).fecha.toMSecsSinceEpoch(), i);

    // Readings of 1200.5 and 1210.75 litres give consumptions of 0 and 10.25.
    const double base = lecturas.first().c_combustible;
    r.filas.reserve(lecturas.size());
    for (const Lectura &l : lecturas) {
        Fila f;
        f.id = l.id;
        f.fecha = l.fecha;
        f.nivel = l.nivel;
        f.consumo_total = l.c_combustible;
        f.comsumo = Numbers::roundTo(l.c_combustible - base, 4);
        f.promedio = l.p_combustible;
        f.rpm = int(std::trunc(l.rpm));
        f.nivel_lts = l.nivel_litros;
        // The match is exact to the millisecond; otherwise speed and temperature stay null.
        const auto it = por_hora.constFind(l.fecha.toMSecsSinceEpoch());
        if (it != por_hora.constEnd()) {
            f.velocidad = historial.at(it.value()).velocidad;
            f.temp = historial.at(it.value()).sensor2;
        }
        r.filas.append(f);
    }
    r.total_consumo = Numbers::roundTo(lecturas.last().c_combustible - base, 2);
    return r;
}

} // namespace ConsumoCombustible
