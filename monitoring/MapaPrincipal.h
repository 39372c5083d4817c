#pragma once
// Rules of the main window's map that need no window: tile servers and zoom limits, marker label
// text, point colours, the area text and the address search.
#include "map/GeoTypes.h"
#include "map/TileSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class MapView;

namespace MapaPrincipal {
// The servers of the tile selector, in its order ("OpenStreetMap" first).
QList<TileSource> servidores();
bool con_trafico(int indice);
// 19 on OpenStreetMap (index 0), 18 on every other server.
int zoom_maximo(int indice);
// `zoom` kept between 2 and `maximo`.
int zoom_permitido(int zoom, int maximo);
// Label of a device marker: lines joined by "$$".
QString etiqueta(const QString &dispositivo, const QDateTime &fecha, const QString &grupo, const QString &conductor,
                 const QString &estado, double velocidad);
// The point's own colour, else its owner's, else 0x835300.
quint32 color_punto(const QVariant &colorPunto, const QVariant &colorDueno);
// "12.35  km²"
QString texto_area(double km2);
// Device-marker labels of the main map ("titulo", rounded rectangle, margin 30, from zoom 0).
void mostrar_etiquetas(MapView *map, bool visibles);
// Fences and route corridors of the map's own lists.
void mostrar_cercas(MapView *map, bool visibles);
// Position of an address through the search service of the settings (at most one request a
// second, bounded time-out).
enum class Busqueda { Encontrada, NoEncontrada, SinServicio };
Busqueda buscar_direccion(const QString &texto, GeoPoint &posicion);
// What the window says when a search finds nothing or the service fails (empty when found).
QString mensaje_busqueda(Busqueda resultado, const QString &texto);
// A tile server that needs an API key whose setting is empty: the message to show, else empty.
QString mensaje_sin_clave(const TileSource &servidor);
// Parses a search reply (a JSON array of places with "lat" and "lon" texts); false when empty.
bool leer_respuesta_busqueda(const QByteArray &json, GeoPoint &posicion);
} // namespace MapaPrincipal
