/*
 * Computes trips, stops, engine hours, distances and point-of-interest visits from history rows
 * held in memory, and returns plain structures. Times are wall-clock milliseconds, and spans are
 * absolute differences cut to whole units, so rows must come in time order: a step back would
 * count as elapsed time. The trip scan shares one cursor, pos with eof, with minutos_detenido,
 * which swallows a halt and leaves pos on its last row; the scan then decides whether the halt was
 * long enough to split the trip. Distances need the global Rastreo object and throw without it.
 */
#include "Da_reportes_recorrido_tramos.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "dRastreo.h"

#include <cmath>
#include <cstdlib>

namespace Recorrido {

namespace {

constexpr qint64 kMsDia = 86400000;
constexpr qint64 kJulianoEpoca = 2440588; // 1970-01-01

double distancia(double lat1, double lon1, double lat2, double lon2)
{
    if (!Rastreo)
        throw Exception(QStringLiteral("Recorrido: no hay instancia de TRastreo"));
    return Rastreo->distancia_wgs84(lat1, lon1, lat2, lon2);
}

// The shown value of a running distance.
double mostrado(double km) { return Numbers::roundTo(km, 2); }

double consumo_de(double kms, double rendimiento)
{
    return rendimiento == 0 ? 0 : Numbers::roundTo(kms / rendimiento, 2);
}

// The classic cursor over the rows: next() on the last row sets eof and stays there.
void siguiente(const std::vector<FilaHistorial> &filas, size_t &pos, bool &eof)
{
    if (eof)
        return;
    // Written as pos + 1 because size() - 1 would wrap around on an empty vector.
    if (pos + 1 >= filas.size())
        eof = true;
    else
        ++pos;
}

} // namespace

qint64 milisegundos(const QDateTime &fecha)
{
    if (!fecha.isValid())
        return 0;
    // Built from the date and time fields alone, so no time zone or daylight-saving shift enters
    // the number and fecha_local gets the same clock reading back. An invalid date gives 0, the
    // same value as 1970-01-01 00:00.
    return (fecha.date().toJulianDay() - kJulianoEpoca) * kMsDia + fecha.time().msecsSinceStartOfDay();
}

QDateTime fecha_local(qint64 ms)
{
    qint64 dia = ms / kMsDia;
    qint64 resto = ms % kMsDia;
    // Division truncates towards zero, so times before 1970 need a day borrowed: -1 gives day 0
    // and rest -1, which become day -1 and 86399999, the last millisecond of 1969-12-31.
    if (resto < 0) {
        resto += kMsDia;
        --dia;
    }
    return QDateTime(QDate::fromJulianDay(dia + kJulianoEpoca), QTime::fromMSecsSinceStartOfDay(int(resto)));
}

qint64 segundos_entre(qint64 a, qint64 b) { return std::llabs(a - b) / 1000; }

// Cut, not rounded: 119999 ms is 1 minute.
qint64 minutos_entre(qint64 a, qint64 b) { return std::llabs(a - b) / 60000; }

FilaHistorial fila(const QDateTime &fecha, double lat, double lon, double velocidad, const QString &estado,
                   double recorrido)
{
    FilaHistorial f;
    f.fecha = milisegundos(fecha);
    f.lat = lat;
    f.lon = lon;
    f.velocidad = velocidad;
    f.recorrido = recorrido;
    f.estado12 = estado.size() == 12;
    if (estado.size() >= 5) {
        // Only the fifth character is kept, as the ignition mark; one that does not fit in a byte
        // becomes '?', which matches neither '0' nor '1'.
        const char16_t c = estado.at(4).unicode();
        f.quinto = c < 256 ? char(c) : '?';
    }
    return f;
}

// Measures the halt that begins at pos and moves pos to its last row. With rows at minutes 0, 1
// and 2 standing still and one at minute 3 driving off, it returns 2 and leaves pos on the row of
// minute 2. A first row that is already moving returns 0 with pos unchanged.
int minutos_detenido(const std::vector<FilaHistorial> &filas, size_t &pos, bool &eof, int tolerancia, bool sensor_s)
{
    if (filas.empty()) {
        eof = true;
        return 0;
    }
    const FilaHistorial &inicio = filas[pos];
    // Hundredths of a kilometre: a tolerance of 5 is 0.05 km, or 50 m. With 0 the strict
    // comparison fails even for the starting row, so no halt begins.
    const double radio = tolerancia / 100.0;
    bool apagado = false;
    bool movido = false;
    while (!eof) {
        const FilaHistorial &f = filas[pos];
        const bool cerca = distancia(inicio.lat, inicio.lon, f.lat, f.lon) < radio && f.velocidad < 3;
        // After a row with the engine off, a position outside the radius or a higher speed does
        // not end the halt. That row is consumed too, and its own ignition decides how the next
        // one is judged.
        if (!cerca && !apagado)
            break;
        // Rows whose status is not 12 characters long leave the last known ignition in force.
        if (sensor_s && f.estado12)
            apagado = f.quinto != '1';
        siguiente(filas, pos, eof);
        movido = true;
    }
    // The loop stopped on the first row after the halt, so one step back gives the halt's last
    // row. At eof the cursor never left the last row and must stay there.
    if (movido && !eof)
        --pos;
    return int(minutos_entre(inicio.fecha, filas[pos].fecha));
}

ResultadoRecorrido consulta_recorrido(const std::vector<FilaHistorial> &filas, int min_estacionado,
                                      int tolerancia_gps, double rendimiento, bool sensor_s)
{
    ResultadoRecorrido r;
    if (filas.empty())
        return r;

    size_t pos = 0;
    bool eof = false;
    const FilaHistorial &primera = filas.front();
    double lat_previa = primera.lat;
    double lon_previa = primera.lon;
    double max_vel = primera.velocidad;
    qint64 inicio_viaje = primera.fecha;
    int lugar_inicio = -1;
    double dist_viaje = 0;
    qint64 ralenti = 0;
    bool encendido_previo = primera.encendido();
    qint64 fecha_previa = primera.fecha;
    qint64 ultimo_w = primera.fecha;

    while (!eof) {
        const FilaHistorial &visitada = filas[pos];
        // Distance runs between visited rows only; those swallowed by minutos_detenido are
        // skipped, so position jitter during a halt adds no kilometres.
        dist_viaje += distancia(lat_previa, lon_previa, visitada.lat, visitada.lon);
        if (visitada.velocidad > max_vel)
            max_vel = visitada.velocidad;
        const qint64 w = visitada.fecha;
        ultimo_w = w;
        const int m = minutos_detenido(filas, pos, eof, tolerancia_gps, sensor_s);

        const FilaHistorial &actual = filas[pos];
        // Idling is time with the engine on at both ends and speed 0, in halts too short to count
        // as a stop. The span starts where the previous pass ended, so swallowed rows are covered.
        if (actual.encendido() && encendido_previo && m < min_estacionado && actual.velocidad == 0)
            ralenti += segundos_entre(fecha_previa, actual.fecha);
        lat_previa = visitada.lat;
        lon_previa = visitada.lon;

        if (m >= min_estacionado) {
            const int lugar = int(r.lugares.size());
            r.lugares.push_back({visitada.lat, visitada.lon});
            // A trip must show at least 0.01 km and last a second. Otherwise only the stop is
            // added, and the small distance and top speed carry over into the next trip.
            if (mostrado(dist_viaje) > 0 && segundos_entre(inicio_viaje, w) >= 1) {
                Tramo viaje;
                viaje.fecha = inicio_viaje;
                viaje.fecha_fin = w;
                viaje.duracion_desde = inicio_viaje;
                viaje.duracion_hasta = w;
                viaje.kms = mostrado(dist_viaje);
                viaje.consumo = consumo_de(viaje.kms, rendimiento);
                viaje.max_vel = Numbers::roundTo(max_vel, 2);
                viaje.ralenti = ralenti;
                viaje.odometro = actual.recorrido;
                // Index into r.lugares of the stop the trip left from, or -1 when no stop came
                // before it.
                viaje.lugar_inicio = lugar_inicio;
                viaje.lugar = lugar;
                r.tramos.push_back(viaje);
                dist_viaje = 0;
                max_vel = 0;
            }
            Tramo parada;
            parada.parada = true;
            parada.fecha = w;
            parada.fecha_fin = actual.fecha;
            parada.duracion_desde = actual.fecha;
            parada.duracion_hasta = w;
            parada.odometro = actual.recorrido;
            parada.lugar = lugar;
            r.tramos.push_back(parada);
            lugar_inicio = lugar;
            ralenti = 0;
            // The next trip starts when the halt ends, not when it began.
            inicio_viaje = actual.fecha;
        }
        encendido_previo = actual.encendido();
        fecha_previa = actual.fecha;
        siguiente(filas, pos, eof);
    }

    // Distance left after the last stop becomes a trip still under way, ending at the last visited
    // position.
    if (mostrado(dist_viaje) > 0) {
        const int lugar = int(r.lugares.size());
        r.lugares.push_back({lat_previa, lon_previa});
        Tramo viaje;
        viaje.en_ruta = true;
        viaje.fecha = inicio_viaje;
        viaje.fecha_fin = filas.back().fecha;
        viaje.duracion_desde = inicio_viaje;
        viaje.duracion_hasta = ultimo_w;
        viaje.kms = mostrado(dist_viaje);
        viaje.consumo = consumo_de(viaje.kms, rendimiento);
        viaje.max_vel = Numbers::roundTo(max_vel, 2);
        viaje.odometro = filas.back().recorrido;
        viaje.lugar_inicio = lugar_inicio;
        viaje.lugar = lugar;
        r.tramos.push_back(viaje);
    }
    return r;
}

// Adds every pair of neighbouring rows, jitter during halts included, so it can exceed the sum of
// the trips from consulta_recorrido. Fewer than two rows give 0.
double distancia_total(const std::vector<FilaHistorial> &filas)
{
    double total = 0;
    for (size_t i = 1; i < filas.size(); ++i)
        total += distancia(filas[i - 1].lat, filas[i - 1].lon, filas[i].lat, filas[i].lon);
    return total;
}

QString texto_duracion(qint64 a, qint64 b)
{
    const qint64 m = minutos_entre(a, b);
    if (m == 0)
        return QStringLiteral("menos de un minuto");
    // Both limits are inclusive: 60 minutes stays "60 minuto(s)" and 61 becomes 1 hour 1 minute;
    // 1499 minutes is still 24 hours 59 minutes, and 1500 becomes 1 day 1 hour 0 minutes.
    if (m <= 60)
        return QStringLiteral("%1 minuto(s)").arg(m);
    qint64 h = m / 60;
    const qint64 r = m % 60;
    if (h <= 24)
        return QStringLiteral("%1 Hora(s) %2 minuto(s)").arg(h).arg(r);
    const qint64 d = h / 24;
    h %= 24;
    return QStringLiteral("%1 Día(s) %2 Hora(s) %3 minuto(s)").arg(d).arg(h).arg(r);
}

QString referencia_punto(const std::vector<PuntoInteres> &puntos, double lat, double lon)
{
    if (puntos.empty())
        return {};
    double menor = distancia(puntos.front().lat, puntos.front().lon, lat, lon);
    const QString *nombre = &puntos.front().descripcion;
    for (size_t i = 1; i < puntos.size(); ++i) {
        const double d = distancia(puntos[i].lat, puntos[i].lon, lat, lon);
        if (d < menor) {
            menor = d;
            nombre = &puntos[i].descripcion;
        }
    }
    // Rounding to whole metres comes before the limit, so 1.0004 km still passes and reads 1000
    // mts. On equal distances the earlier point is kept.
    menor = Numbers::roundTo(menor, 3);
    if (!(menor <= 1))
        return {};
    return QStringLiteral(" a ") + QString::number(Numbers::roundInt(menor * 1000)) + QStringLiteral(" mts de ")
           + *nombre;
}

ResultadoVisitas visitas_p_interes(const std::vector<FilaHistorial> &filas, const std::vector<PuntoInteres> &puntos,
                                   double radio)
{
    ResultadoVisitas r;
    r.dentro.assign(puntos.size(), false);
    std::vector<int> abierta(puntos.size(), -1);
    for (const FilaHistorial &f : filas) {
        for (size_t p = 0; p < puntos.size(); ++p) {
            const double d = distancia(f.lat, f.lon, puntos[p].lat, puntos[p].lon);
            if (d <= radio && !r.dentro[p]) {
                Visita v;
                v.fecha = f.fecha;
                v.codigo = puntos[p].codigo;
                v.punto = puntos[p].descripcion;
                v.lat = f.lat;
                v.lon = f.lon;
                abierta[p] = int(r.visitas.size());
                r.visitas.push_back(v);
                r.dentro[p] = true;
            } else if (d > radio && r.dentro[p]) {
                // dentro[p] is true only while abierta[p] holds a valid index, so the cast never
                // sees -1. A visit still open after the last row keeps its codigo, and dentro
                // stays true for it.
                Visita &v = r.visitas[size_t(abierta[p])];
                v.codigo = 0;
                v.fecha_salida = f.fecha;
                abierta[p] = -1;
                r.dentro[p] = false;
            }
        }
    }
    return r;
}

// Example: '1' at second 0, '0' at 600, '1' at 900 and the last row at 1000 give intervals of 600
// on, 300 off and 100 on, with totals of 700 on and 300 off.
ReporteHoras reporte_horas(const std::vector<FilaHistorial> &filas)
{
    ReporteHoras r;
    if (filas.empty() || !filas.front().estado12)
        return r;
    r.calculado = true;
    const FilaHistorial &primera = filas.front();
    char previo = primera.quinto;
    qint64 inicio_on = primera.fecha;
    qint64 inicio_off = primera.fecha;
    qint64 inicio_intervalo = primera.fecha;
    bool encendido = primera.quinto == '1';

    // Copies the running totals into the interval, so callers must add the span to its total
    // first.
    auto agregar = [&](qint64 fin, bool on, qint64 s) {
        IntervaloMotor i;
        i.inicio = inicio_intervalo;
        i.fin = fin;
        i.encendido = on;
        i.segundos = s;
        i.total_encendido = r.total_encendido;
        i.total_apagado = r.total_apagado;
        r.intervalos.push_back(i);
    };

    for (size_t k = 1; k < filas.size(); ++k) {
        const FilaHistorial &f = filas[k];
        if (previo == '0' && f.quinto == '1') {
            encendido = true;
            const qint64 s = segundos_entre(inicio_off, f.fecha);
            inicio_on = f.fecha;
            // A span under one second adds no interval and leaves inicio_intervalo alone, so the
            // next interval reaches back over it.
            if (s > 0) {
                r.total_apagado += s;
                agregar(f.fecha, false, s);
                inicio_intervalo = f.fecha;
            }
        } else if (previo == '1' && f.quinto == '0') {
            encendido = false;
            const qint64 s = segundos_entre(inicio_on, f.fecha);
            inicio_off = f.fecha;
            if (s > 0) {
                r.total_encendido += s;
                agregar(f.fecha, true, s);
                inicio_intervalo = f.fecha;
            }
        }
        previo = f.quinto;
    }

    // The last state has no change to close it, so its time up to the final row is added here.
    const qint64 fin = filas.back().fecha;
    const qint64 s = segundos_entre(encendido ? inicio_on : inicio_off, fin);
    if (s > 0) {
        (encendido ? r.total_encendido : r.total_apagado) += s;
        agregar(fin, encendido, s);
    }
    return r;
}

} // namespace Recorrido
