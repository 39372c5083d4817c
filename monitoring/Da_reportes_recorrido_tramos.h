#pragma once
// The scans of the trip analysis as plain functions over history rows: trip and stop splitting,
// duration texts, point-of-interest references and visits, engine hours, sensor percentage.
// Their results depend only on the rows and the arguments; the data module reads the rows from
// its history, calls these and writes the results into its tables.
#include <QDateTime>
#include <QString>
#include <vector>

namespace Recorrido {

// Times are the stored local date-times as milliseconds on a plain count (no time-zone
// arithmetic), so differences are what the wall clock says.
qint64 milisegundos(const QDateTime &fecha);
QDateTime fecha_local(qint64 milisegundos);
// Whole seconds and whole minutes between two times, whatever their order.
qint64 segundos_entre(qint64 a, qint64 b);
qint64 minutos_entre(qint64 a, qint64 b);

// One history row as the scans read it.
struct FilaHistorial {
    qint64 fecha = 0;
    double lat = 0;
    double lon = 0;
    double velocidad = 0;
    double recorrido = 0;  // the device's distance counter (odometer of the trip rows)
    bool estado12 = false; // the status text has exactly 12 characters
    char quinto = 0;       // its 5th character ('?' when not Latin-1, 0 when shorter)

    bool encendido() const { return quinto == '1'; }
};
FilaHistorial fila(const QDateTime &fecha, double lat, double lon, double velocidad, const QString &estado,
                   double recorrido = 0);

// --- trips and stops ------------------------------------------------------------------------

// The stop scan from row `pos`: moves over the rows within tolerancia/100 km of the start at
// under 3 km/h, and, with `sensor_s`, over every row that follows a row with the ignition off
// (12-character status). Leaves `pos` on the stop's last row, or on the last row with `eof` set
// when the history ends inside the stop; returns the whole minutes from the start to `pos`.
int minutos_detenido(const std::vector<FilaHistorial> &filas, size_t &pos, bool &eof, int tolerancia, bool sensor_s);

// One trip or stop row. A position where an address and a reference are needed is a `lugar`.
struct Tramo {
    bool parada = false;  // a stop ("ESTACIONADO"), else a trip
    bool en_ruta = false; // the final trip, still going when the history ends
    qint64 fecha = 0;     // FECHA
    qint64 fecha_fin = 0; // FECHA_FIN
    qint64 duracion_desde = 0;
    qint64 duracion_hasta = 0;
    double kms = 0;       // two decimals
    double consumo = 0;   // two decimals
    double max_vel = 0;   // two decimals
    qint64 ralenti = -1;  // idle seconds of a trip; -1 when the row carries none
    double odometro = 0;
    int lugar_inicio = -1; // where the trip started (the stop before it); -1 for the first trip
    int lugar = -1;        // the trip's end or the stop's position
};

struct Lugar {
    double lat = 0;
    double lon = 0;
};

struct ResultadoRecorrido {
    std::vector<Tramo> tramos;
    std::vector<Lugar> lugares; // one per stop and one for the final trip, in time order
};

// The trips and stops of a history in time order. The running distances are kept unrounded;
// KMS, fuel and top speed are rounded to two decimals where they are written, and a trip counts
// as a trip when its distance shows more than 0.00 km. A trip's fuel is its own KMS divided by
// `rendimiento` (0 when `rendimiento` is 0).
ResultadoRecorrido consulta_recorrido(const std::vector<FilaHistorial> &filas, int min_estacionado,
                                      int tolerancia_gps, double rendimiento, bool sensor_s);

// Unrounded great-circle distance of the whole history, row to row (km).
double distancia_total(const std::vector<FilaHistorial> &filas);

// "menos de un minuto", "N minuto(s)" up to 60, "H Hora(s) M minuto(s)" up to 24 hours,
// then "D Día(s) H Hora(s) M minuto(s)".
QString texto_duracion(qint64 a, qint64 b);

// --- points of interest -----------------------------------------------------------------------

struct PuntoInteres {
    qint64 codigo = 0;
    QString descripcion;
    double lat = 0;
    double lon = 0;
};

// " a N mts de NAME" for the nearest point (the first of equals) when it lies within 1 km after
// rounding to metres; empty otherwise.
QString referencia_punto(const std::vector<PuntoInteres> &puntos, double lat, double lon);

struct Visita {
    qint64 fecha = 0;         // entry
    QString punto;
    double lat = 0;           // entry position
    double lon = 0;
    qint64 fecha_salida = -1; // -1 while still inside at the end of the history
    qint64 codigo = 0;        // the point's code while open, 0 once closed
};

struct ResultadoVisitas {
    std::vector<Visita> visitas;
    std::vector<bool> dentro; // per point: inside its radius after the last row
};

// Entries and exits of the points' radii (km, inclusive) row by row.
ResultadoVisitas visitas_p_interes(const std::vector<FilaHistorial> &filas, const std::vector<PuntoInteres> &puntos,
                                   double radio);

// --- engine hours -----------------------------------------------------------------------------

struct IntervaloMotor {
    qint64 inicio = 0;
    qint64 fin = 0;
    bool encendido = false; // fills ENCENDIDO, else APAGADO
    qint64 segundos = 0;
    qint64 total_encendido = 0; // running totals up to and including this interval
    qint64 total_apagado = 0;
};

struct ReporteHoras {
    bool calculado = false; // false when the first row has no 12-character status
    std::vector<IntervaloMotor> intervalos;
    qint64 total_encendido = 0;
    qint64 total_apagado = 0;
};

ReporteHoras reporte_horas(const std::vector<FilaHistorial> &filas);

} // namespace Recorrido
