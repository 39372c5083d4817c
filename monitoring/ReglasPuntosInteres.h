#pragma once
// Rules of the points-of-interest editor that need no window: the "lat;lon;description" import
// (text decoding, line reading, the rows it posts), deleting all of one owner's points and the
// search for devices near a point.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class DataSet;
class MemTable;

namespace ReglasPuntosInteres {

inline const QString kFormatoNoValido = QStringLiteral("FORMATO DE ARCHIVO NO VALIDO: ");
inline const QString kImportarEnEdicion =
    QStringLiteral("GRABE O CANCELE EL PUNTO DE INTERES QUE ESTA EDITANDO ANTES DE IMPORTAR");
// Longest `p_interes.descripcion`.
constexpr int kDescripcionMax = 60;

// The lines of an import file: a byte-order mark decides the encoding (UTF-8, UTF-16 LE or BE),
// else UTF-8 when the bytes are valid UTF-8, else Windows-1252. Lines end at CR LF, LF or CR; a
// break at the very end adds no empty line.
QStringList lineas_archivo(const QByteArray &contenido);
// Windows-1252 bytes as text.
QString desde_windows1252(const QByteArray &bytes);

// One line read: its coordinates and name, or the message that stops the import.
struct Linea {
    bool valida = false;
    double lat = 0;
    double lon = 0;
    QString descripcion;
    QString mensaje;
};
// "lat;lon;description": the name is the rest after the second ";" (it may hold more), cut to
// 60 characters; numbers with "." as decimal point. A line without two ";", a number that does
// not read, or a latitude outside -90..90 or longitude outside -180..180 gives the format
// message followed by the part of the line still unread at that step.
Linea leer_linea(const QString &linea);

struct Importacion {
    int importados = 0;
    // Empty when every line was imported; otherwise the message of the line that stopped it.
    QString mensaje;
};
// Appends and posts one row of `puntos` per line (`usuario`, `lat`, `lon`, `descripcion`) until
// a line fails; rows posted before stay. Refused (UserError) while `puntos` has a row in edit.
// A refused post cancels its row and lets the error through. `avance` is called after each row.
Importacion importar(DataSet &puntos, const QStringList &lineas, const QVariant &usuario,
                     const std::function<void(int)> &avance = {});

// Deletes, from the first row to the last, the rows of `puntos` whose `usuario` is `usuario`;
// other owners' rows stay. Returns the rows deleted.
int eliminar_todos(DataSet &puntos, qint64 usuario);

// Whole metres of a distance in km (the fraction cut off).
int metros(double km);
// Fills `destino` (`punto`, `dispositivo`, `distancia`, `bat`) with the live rows of `registro`
// (`DISPOSITIVO`, `U_LAT`, `U_LON`, `U_VD`) that are at most `radio` whole metres from the point.
// `destino` is emptied first and its controls held meanwhile; the cursor of `registro` stays where
// it was. Distances are Rastreo->distancia_wgs84's.
void dispositivos_cercanos(const QString &punto, double lat, double lon, int radio, DataSet &registro,
                           MemTable &destino);

} // namespace ReglasPuntosInteres
