#pragma once
// Rules of the consolidated reports window that need no widgets: which tabs a user sees, the
// arguments of the position and trip windows its pop-ups open, and the default periods.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ReportesReglas {

// The padlock tab: only for users whose CANDADOS flag is set.
bool ver_candados(const QVariant &candados);
// The score table: only for the service's staff accounts (login containing "DEROZEZED").
bool ver_tabla_puntajes(const QString &login);

// Arguments of the position detail window's inicializar.
struct ArgumentosPosicion {
    QString id;
    QString latitud;
    QString longitud;
    QString icono;
    QString alerta;
};
// `icono`: the marker file of a device with no status text at the row's speed.
ArgumentosPosicion argumentos_posicion(const QString &id, double lat, double lon, const QString &icono);

// The padlock row "Recorrido" opens, and the sensor calibration of its device.
struct FilaCandado {
    QString dispositivo;    // padlock label
    QString id_dispositivo; // the padlock's tracker
    QDateTime fecha_inicio;
    QDateTime fecha_fin;
    QString estado;
};
struct Sensores {
    double v_sensor1_min = 0;
    double v_sensor1 = 0;
    double v_sensor2_min = 0;
    double v_sensor2 = 0;
};
// The trip window's caption, inicializar arguments and period for one padlock trip.
struct ArgumentosRecorrido {
    QString caption;
    QString v_id;
    QString v_plan;
    double v_rendimiento = 0;
    double s1min = 0;
    double s1 = 0;
    double s2min = 0;
    double s2 = 0;
    QDateTime desde;
    bool con_fin = false; // a finished trip also sets the end and the stop minutes
    QDateTime hasta;
    int minutos_parada = 0;
};
ArgumentosRecorrido argumentos_recorrido(const FilaCandado &fila, const Sensores &sensores);

// Period of the tabs that start "from today 00:00 to now".
QDateTime inicio_de_hoy(const QDateTime &ahora);

} // namespace ReportesReglas
