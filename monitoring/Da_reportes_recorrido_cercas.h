#pragma once
// The fence scans of the trip window as plain functions over history rows: entries and exits of
// circular geofences, polygon fences and route corridors, and the speeding inside fences with a
// speed limit. Each fence's geometry is decoded once per scan.
#include "Da_reportes_recorrido_tramos.h"
#include "dRastreo.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Recorrido {

// Offset of a circular geofence's ID, so that it never mixes with a fence of the same code.
constexpr int kDesplazamientoGeocerca = 10000000;

// One fence under test (a row of VT_cercas_temp).
struct CercaPrueba {
    QString nombre;          // CERCA
    int id = 0;              // ID
    bool tipo_cerca = false; // true: a fence or route of `cercas`; false: a circular geofence
    bool ruta = false;       // RUTA
    double lat = 0;          // centre of a circular geofence
    double lon = 0;
    double radio = 0;        // km
    QString poligono;        // encoded polyline
    int tolerancia = 0;      // corridor half-width of a route, projection units
    int velocidad = 0;       // speed limit
    bool estado = false;     // inside after the rows scanned so far
};

// The inside test of one fence with its geometry decoded once.
class PruebaCerca {
public:
    explicit PruebaCerca(const CercaPrueba &cerca);
    // Circular: distance to the centre at most the radius; route: corridor distance (a distance
    // of 0 included) under the tolerance; polygon: the point-in-polygon test.
    bool dentro(double lat, double lon) const;

private:
    bool m_circular = false;
    bool m_ruta = false;
    double m_lat = 0;
    double m_lon = 0;
    double m_radio = 0;
    int m_tolerancia = 0;
    QList<TLatLon> m_vertices;
    TRastreo::TCorredor m_corredor;
};

// The route corridor test alone: true when the position lies less than `tolerancia` projection
// units from the encoded route (a position on the route is inside).
bool dentro_corredor(const QString &ruta, double lat, double lon, int tolerancia);

// One stay inside a fence (a row of VT_geocercas).
struct Estancia {
    qint64 fecha = 0;        // entry
    QString geocerca;
    double lat = 0;          // entry position
    double lon = 0;
    qint64 fecha_sale = -1;  // -1 while inside
    qint64 segundos = -1;    // stay in seconds once closed
    int codigo = 0;          // the fence's ID while open, 0 once closed
    QString ignicion;        // "ENCENDIDO" / "APAGADO", at entry then at exit
    double ulat = 0;         // last position: entry, then exit
    double ulon = 0;
    QString direccion;       // crossing of the entry, then of the exit position
    double odo_inicial = 0;
    bool cerrada = false;
    double odo_final = 0;    // at exit
    double km = 0;           // 0 at entry; odo_final - odo_inicial at exit
    double consumo = 0;      // km / rendimiento at exit (0 when the yield is 0)
};

// The street crossing of a position.
using Cruce = std::function<QString(double lat, double lon)>;
// A crossing function that asks `base` once per position and answers repeats from memory.
Cruce cruce_memorizado(Cruce base);

// "ENCENDIDO" or "APAGADO" for a row.
QString texto_ignicion(const FilaHistorial &fila);

// The entry-exit step over every row for the fences, in order: a row inside a fence that was
// outside opens a stay, a row outside a fence that was inside closes its open stay. The fences'
// `estado` is kept up to date; stays are appended to `estancias` as they open (a stay open at the
// end stays open). Fuel divides by the analysed device's `rendimiento`.
void entradas_salidas(const std::vector<FilaHistorial> &filas, std::vector<CercaPrueba> &cercas, double rendimiento,
                      const Cruce &cruce, std::vector<Estancia> &estancias);

// A fence with a speed limit.
struct CercaVelocidad {
    QString descripcion;
    QString cerca; // encoded polyline
    bool ruta = false;
    int tolerancia = 0;
    int max_velocidad = 0;
};

struct Exceso {
    qint64 fecha = 0;
    QString cerca;
    int limite = 0;
    double velocidad = 0;
};

// Rows faster than 5 km/h and than a fence's limit while inside it (polygons by the
// point-in-polygon test, routes by their corridor), per row then per fence; fences without a
// limit are passed over. Appends to `excesos` as it goes, so what was found stays when a fence
// test fails.
void excesos_velocidad(const std::vector<FilaHistorial> &filas, const std::vector<CercaVelocidad> &cercas,
                       std::vector<Exceso> &excesos);

} // namespace Recorrido
