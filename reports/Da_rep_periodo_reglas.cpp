/*
 * Turns one device-day of history rows into its figures and gathers those figures per month,
 * without datasets. recorrer goes through the rows once, so they must arrive in time order.
 * acumular_mes then adds the day to the entry that MesesPeriodo keeps for that device and month,
 * creating it on first use.
 */
#include "Da_rep_periodo_reglas.h"

#include <cstdlib>
#include <optional>

namespace ReportePeriodo {

// The ignition is the fifth character of the state text. A shorter text or another character gives
// Ninguna, which neither starts nor ends a run.
Ignicion ignicion(const QString &estado)
{
    if (estado.size() < 5)
        return Ignicion::Ninguna;
    const QChar c = estado.at(4);
    if (c == QLatin1Char('1'))
        return Ignicion::Encendida;
    if (c == QLatin1Char('0'))
        return Ignicion::Apagada;
    return Ignicion::Ninguna;
}

namespace {

bool con_fix(const FilaHistorial &f) { return f.lat != 0 || f.lon != 0; }

QTime hora_de(const QDateTime &fecha)
{
    const QTime t = fecha.time();
    return QTime(t.hour(), t.minute(), t.second(), t.msec());
}

// Whole seconds between two times of day, whichever comes first.
long long segundos_entre(const QTime &a, const QTime &b) { return std::llabs(a.msecsTo(b)) / 1000; }

} // namespace

// Compares each row's ignition with the previous one. On at 08:00, off at 09:30, on at 10:00 and
// off at 10:15 give 5400 + 900 = 6300 seconds, two stops and a last switch-off at 10:15.
DiaPeriodo recorrer(const QList<FilaHistorial> &filas, const Distancia &distancia)
{
    DiaPeriodo d;
    if (filas.isEmpty())
        return d;
    const QTime medianoche(0, 0);
    std::optional<QTime> inicio_on;
    const FilaHistorial *fix = nullptr;

    const FilaHistorial &primera = filas.first();
    Ignicion anterior = ignicion(primera.estado);
    if (anterior == Ignicion::Encendida) {
        d.p_encendido = hora_de(primera.fecha);
        d.lat_ini = primera.lat;
        d.lon_ini = primera.lon;
        inicio_on = d.p_encendido;
    }
    d.vel_maximo = primera.velocidad;
    if (con_fix(primera))
        fix = &primera;

    for (qsizetype i = 1; i < filas.size(); ++i) {
        const FilaHistorial &f = filas.at(i);
        const Ignicion actual = ignicion(f.estado);
        const QTime hora = hora_de(f.fecha);
        if (f.velocidad > d.vel_maximo)
            d.vel_maximo = f.velocidad;
        if (con_fix(f)) {
            // Rows at 0,0 are skipped, so the distance joins the fixes on either side of them.
            if (fix)
                d.km += distancia(fix->lat, fix->lon, f.lat, f.lon);
            fix = &f;
        }
        // Midnight in p_encendido is read as no start found yet.
        if (d.p_encendido == medianoche && actual == Ignicion::Encendida) {
            d.p_encendido = hora;
            d.lat_ini = f.lat;
            d.lon_ini = f.lon;
            inicio_on = hora;
        }
        if (actual == Ignicion::Apagada && anterior == Ignicion::Encendida) {
            d.lat_fin = f.lat;
            d.lon_fin = f.lon;
            if (inicio_on)
                d.segundos_encendido += segundos_entre(*inicio_on, hora);
            d.u_apagado = hora;
            ++d.n_paradas;
        }
        if (actual == Ignicion::Encendida && anterior == Ignicion::Apagada)
            inicio_on = hora;
        anterior = actual;
        d.sin_posiciones = false;
    }
    return d;
}

QDateTime momento(const QDate &dia, const QTime &hora)
{
    // Drops the milliseconds of the hour.
    return QDateTime(dia, QTime(hora.hour(), hora.minute(), hora.second()));
}

bool rango_permitido(const QDate &inicio, const QDate &fin)
{
    if (!inicio.isValid() || !fin.isValid())
        return false;
    // The limit is on the difference: 1 March to 2 April is 32 and passes, to 3 April is 33 and is
    // refused. The order of the dates does not matter here.
    return std::llabs(inicio.daysTo(fin)) < 33;
}

QString mensaje_rango() { return QStringLiteral("SOLO PUEDE SACAR REPORTE DE UN MES"); }

const TAcumMes *MesesPeriodo::buscar(const QString &clave) const
{
    const auto it = m_indice.constFind(clave);
    return it == m_indice.constEnd() ? nullptr : &m_entradas.at(it.value());
}

// The index stores positions because the list may move its entries as it grows. For the same
// reason the returned reference holds only until the next new entry.
TAcumMes &MesesPeriodo::entrada(const QString &clave, bool &nueva)
{
    const auto it = m_indice.constFind(clave);
    nueva = it == m_indice.constEnd();
    if (!nueva)
        return m_entradas[it.value()];
    m_indice.insert(clave, int(m_entradas.size()));
    m_entradas.append(TAcumMes{});
    return m_entradas.last();
}

void MesesPeriodo::limpiar()
{
    m_entradas.clear();
    m_indice.clear();
}

QString clave_mes(const QString &id, const QDate &dia)
{
    // Device 7 in March 2021 gives "7|202103", so a range crossing two months yields two entries.
    return id + QLatin1Char('|') + dia.toString(QStringLiteral("yyyyMM"));
}

void acumular_mes(MesesPeriodo &meses, const QString &ID, int N_PARADAS, const QString &NGRUPO,
                  const QString &CONDUCTOR, const QString &DESC, double RENDIMIENTO_GALON,
                  long long segundos_encendido, double VEL_MAXIMO, double KM, const QDate &dia)
{
    bool nueva = false;
    TAcumMes &e = meses.entrada(clave_mes(ID, dia), nueva);
    // The descriptive texts come from the first day added, and later days change only the figures.
    if (nueva) {
        e.ID = ID;
        e.AnioMes = dia.toString(QStringLiteral("yyyyMM"));
        e.Desc = DESC;
        e.NGrupo = NGRUPO;
        e.Conductor = CONDUCTOR;
    }
    e.KmTotal += KM;
    if (VEL_MAXIMO > e.VelMax)
        e.VelMax = VEL_MAXIMO;
    e.ParadasTotal += N_PARADAS;
    e.TiempoEncendidoSeg += segundos_encendido;
    if (RENDIMIENTO_GALON > 0)
        e.ConsumoTotal += KM / RENDIMIENTO_GALON;
}

} // namespace ReportePeriodo
