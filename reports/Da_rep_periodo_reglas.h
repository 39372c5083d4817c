#pragma once
// The period report without datasets: the walk over one device's positions inside a day's hour
// window (ignition periods, switch-offs, distance, top speed), the day's window, the allowed
// range of days and the month totals of the day rows.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>

namespace ReportePeriodo {

// One history row of the window, in time order.
struct FilaHistorial {
    QDateTime fecha;
    double lat = 0;
    double lon = 0;
    double velocidad = 0;
    QString estado;
};

// Great-circle km between two points (lat1, lon1, lat2, lon2).
using Distancia = std::function<double(double, double, double, double)>;

// What one device did inside one day's window.
struct DiaPeriodo {
    bool sin_posiciones = true; // a window with fewer than two rows
    QTime p_encendido{0, 0};    // first ignition-on
    QTime u_apagado{0, 0};      // last switch-off
    double km = 0;              // not rounded
    double lat_ini = 0;
    double lon_ini = 0;
    double lat_fin = 0;         // position at the last switch-off
    double lon_fin = 0;
    long long segundos_encendido = 0;
    int n_paradas = 0;          // switch-offs
    double vel_maximo = 0;
};

// Walks the rows in the order given. Rows without a fix (0,0) add no distance: the distance runs
// from the last row with a fix to the next one. An on-period still running at the last row adds
// no seconds and no switch-off.
DiaPeriodo recorrer(const QList<FilaHistorial> &filas, const Distancia &distancia);

// The ignition of a status text: '1' on, '0' off at its 5th character; anything else neither.
enum class Ignicion { Ninguna, Encendida, Apagada };
Ignicion ignicion(const QString &estado);

// The moment `hora` (to the second) of `dia`.
QDateTime momento(const QDate &dia, const QTime &hora);

// A range of calendar days is accepted when its ends are fewer than 33 days apart, either way.
bool rango_permitido(const QDate &inicio, const QDate &fin);
QString mensaje_rango();

// Month totals of one device.
struct TAcumMes {
    QString ID;
    QString AnioMes; // "yyyymm"
    QString Desc;
    QString NGrupo;
    QString Conductor;
    double KmTotal = 0;
    double VelMax = 0;
    int ParadasTotal = 0;
    long long TiempoEncendidoSeg = 0;
    double ConsumoTotal = 0;
};

// The month dictionary: entries by "ID|yyyymm", kept in the order they were started.
class MesesPeriodo {
public:
    const QList<TAcumMes> &entradas() const { return m_entradas; }
    const TAcumMes *buscar(const QString &clave) const;
    TAcumMes &entrada(const QString &clave, bool &nueva);
    void limpiar();

private:
    QList<TAcumMes> m_entradas;
    QHash<QString, int> m_indice;
};

QString clave_mes(const QString &id, const QDate &dia);

// One day row into its month.
void acumular_mes(MesesPeriodo &meses, const QString &ID, int N_PARADAS, const QString &NGRUPO,
                  const QString &CONDUCTOR, const QString &DESC, double RENDIMIENTO_GALON,
                  long long segundos_encendido, double VEL_MAXIMO, double KM, const QDate &dia);

} // namespace ReportePeriodo
