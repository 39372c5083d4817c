#pragma once
// Map set-up shared by the trip window, the single-trip map and the position windows.
class MapView;

namespace MapasRecorrido {
// Tile cache, the first tile server, dragging, wheel and double-click zoom, zoom 14.
void preparar(MapView *map);
// Removes every shape and sets the default group's marker labels: "titulo" in a rounded
// rectangle from zoom 0, shown or not.
void limpiar(MapView *map, bool etiquetas_visibles);
// In one update: limpiar with visible labels, one marker at the point, lines shown, the map
// centred on the point.
void marcar_posicion(MapView *map, double lat, double lon);
} // namespace MapasRecorrido
