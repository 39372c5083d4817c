#pragma once
// Rules of the fence and route editor that need no window: the checks before a fence is saved,
// the geometry as the bytes of `cercas.cerca`, the notification choice of the device selection
// and the limits of the link columns.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;

namespace ReglasCercas {

inline const QString kDibujeRuta = QStringLiteral("DEBE DIBUJAR UNA RUTA EN EL MAPA");
inline const QString kDibujePoligono = QStringLiteral("DEBE DIBUJAR UN POLÍGONO EN EL MAPA");
inline const QString kNombre = QStringLiteral("PONGA UN NOMBRE AL POLÍGONO");
inline const QString kColor = QStringLiteral("SELECCIONE UN COLOR PARA EL POLÍGONO");

// Longest `cercas.descripcion`.
constexpr int kDescripcionMax = 20;
// Largest fence code `dispositivo_cerca.cerca` (signed 16-bit) holds.
constexpr qint64 kCercaEnlaceMax = 32767;
// Longest device identifier `dispositivo_cerca.id` holds.
constexpr int kIdMax = 16;

// The checks before posting a fence row of `q` (fields `tipo`, `descripcion`, `color`, `cerca`),
// in their order: the drawn shape (`hayForma`: the map holds the route's line or the polygon),
// then `codificada` (the shape's encoded polyline) is stored into `cerca`, then the name, the
// colour (0 or none is no colour) and the stored geometry. The first failure throws UserError
// with its message; the row stays in edit.
void antes_de_grabar(DataSet &q, bool hayForma, const QString &codificada);

// The encoded polyline as the bytes `cerca` keeps (one byte a character) and back.
QByteArray bytes_cerca(const QString &codificada);
QString texto_cerca(const QByteArray &bytes);

// Items of the "NOTIFICACION :" choice, in order.
QStringList opciones_notificacion();
// Entry and exit flags of a choice; any other text sets neither.
void notificacion(const QString &opcion, bool &entra, bool &sale);

// Empty when a link of device `id` to fence `cerca` fits the link table, else the message.
QString revisar_enlace(const QVariant &cerca, const QString &id);

} // namespace ReglasCercas
