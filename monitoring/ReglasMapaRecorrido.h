#pragma once
// The rules of the trip window's map tab and of its exports, without widgets: the sampling and
// replay-speed lists, which history rows the route drawing marks, the replay's step over a
// cursor, the marker, label and star texts, the KML and GPX documents, the route fence's name
// and the positions an address batch asks for.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ReglasMapa {

// "10 min.", "30 min.", "60 min.", "TODO".
QStringList opciones_muestreo();
// Minutes of a sampling choice: 10, 30, 60; 0 for "TODO" (and for any other text).
int minutos_muestreo(const QString &opcion);
// "1X", "2X", "4X", "8X", "10X".
QStringList opciones_velocidad();
// Replay interval (ms) of a speed: 4000, 2000, 1000, 500, 200; 0 for any other text.
int intervalo_simulacion(const QString &velocidad);

// A history row as the map reads it.
struct FilaMapa {
    QDateTime fecha;
    double lat = 0;
    double lon = 0;
};

// The rows the route drawing puts a marker on, in order (the line starts at row 0 and then
// passes through these). Repeated positions are passed over; with `minutos` > 0 a row is taken
// only once at least that many whole minutes lie after the last taken one at a new position;
// the last row is always taken. An empty history gives nothing.
std::vector<int> filas_ruta(const std::vector<FilaMapa> &filas, int minutos);

// The history's cursor as the replay walks it.
struct Cursor {
    std::function<double()> lat;   // of the current row (the last row at eof)
    std::function<double()> lon;
    std::function<bool()> eof;
    std::function<void()> next;    // on the last row sets eof and stays
};
// Step 2 of the replay: moves past the rows at exactly (u_lat, u_lon) while the history is not
// exhausted; the cursor then stands on the row to show.
void saltar_repetidas(Cursor &c, double u_lat, double u_lon);

// Texts. Dates and times in the fixed formats, numbers in the shortest form.
// n " FECHA: " date " VELOCIDAD: " speed " Kms/H".
QString texto_marcador_ruta(int n, const QDateTime &fecha, double velocidad);
// " FECHA: " date " VELOCIDAD: " speed " Kms/H".
QString texto_marcador_simulacion(const QDateTime &fecha, double velocidad);
// date, a line break, speed " Kms/h".
QString texto_etiqueta_simulacion(const QDateTime &fecha, double velocidad);
// i " : " alert "<BR>FECHA: " date "<BR>VELOCIDAD: " speed " Kms/H".
QString texto_estrella(int i, const QString &alerta, const QDateTime &fecha, double velocidad);
// The marker angle of a course: truncated to whole degrees.
int angulo(double direccion);

// A number in the shortest plain decimal form with a point: never an exponent ("0.00005").
QString decimal(double valor);

struct Coordenada {
    double lat = 0;
    double lon = 0;
};
// The trip KML: header, one "lon,lat,0" line a row, closing lines; every line ended by CR LF,
// UTF-8 without a byte-order mark. `desde` and `hasta` are the period texts.
QByteArray documento_kml(const QString &desde, const QString &hasta, const std::vector<Coordenada> &puntos);
// The GPX 1.1 document: one waypoint a row, each with the moment of the export as its time
// (ISO 8601, UTC).
QByteArray documento_gpx(const std::vector<Coordenada> &puntos, const QDateTime &momento);

// "RUTA_" and the moment as "yyyyMMdd_HHmmss".
QString descripcion_ruta(const QDateTime &momento);

// The positions an address batch asks for: rows from DESDE's date (00:00) to the date after
// HASTA (00:00), not at (0, 0) (a row with one coordinate 0 still counts), and not in the cache;
// once per row. Returns row indexes.
std::vector<int> filas_lote(const std::vector<FilaMapa> &filas, const QDateTime &desde, const QDateTime &hasta,
                            const std::function<bool(double lat, double lon)> &en_cache);

} // namespace ReglasMapa
