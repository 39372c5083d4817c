/*
 * Stateless rules for the reports window: visibility checks, packing of arguments for other
 * windows and a period start, each computed from its arguments alone.
 */
#include "Fo_reportes_reglas.h"

#include "base/Numbers.h"

namespace ReportesReglas {

bool ver_candados(const QVariant &candados)
{
    if (candados.isNull())
        return false;
    return candados.toBool();
}

bool ver_tabla_puntajes(const QString &login) { return login.toUpper().contains(QLatin1String("DEROZEZED")); }

ArgumentosPosicion argumentos_posicion(const QString &id, double lat, double lon, const QString &icono)
{
    return {id, Numbers::general(lat), Numbers::general(lon), icono, QString()};
}

ArgumentosRecorrido argumentos_recorrido(const FilaCandado &fila, const Sensores &sensores)
{
    ArgumentosRecorrido a;
    a.caption = QStringLiteral("RUTA DE DISPOSITIVO: ") + fila.dispositivo;
    a.v_id = fila.id_dispositivo;
    a.s1min = sensores.v_sensor1_min;
    a.s1 = sensores.v_sensor1;
    a.s2min = sensores.v_sensor2_min;
    a.s2 = sensores.v_sensor2;
    a.desde = fila.fecha_inicio;
    // The match is exact and case-sensitive. Any other estado leaves con_fin false, hasta invalid
    // and minutos_parada 0, so the caller must test con_fin before using them.
    if (fila.estado == QLatin1String("TERMINADO")) {
        a.con_fin = true;
        a.hasta = fila.fecha_fin;
        a.minutos_parada = 10;
    }
    return a;
}

// Keeps the date and drops the time: 14:35:10 becomes 00:00:00 of the same day.
QDateTime inicio_de_hoy(const QDateTime &ahora) { return QDateTime(ahora.date(), QTime(0, 0)); }

} // namespace ReportesReglas
