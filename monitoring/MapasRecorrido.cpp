/*
 * Sets up a map view for trips and positions and draws a single marked position. marcar_posicion
 * relies on limpiar, which removes the existing shapes and resets the labels, so the marker has to
 * be added after that call.
 */
#include "MapasRecorrido.h"

#include "Da_zaruruzeza.h"
#include "MapaPrincipal.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

namespace MapasRecorrido {

void preparar(MapView *map)
{
    // The cache folder is set through a static call, so it is not tied to this map.
    if (Dat_zaruruzeza)
        MapView::setTileCacheFolder(Dat_zaruruzeza->ruta_cache);
    map->setTileSource(MapaPrincipal::servidores().first());
    map->setDraggable(true);
    map->setWheelZoom(true);
    map->setDoubleClickZoom(true);
    map->setZoom(14);
}

void limpiar(MapView *map, bool etiquetas_visibles)
{
    map->beginUpdate();
    map->clearShapes();
    MarkerLabels etiquetas;
    etiquetas.property = QStringLiteral("titulo");
    etiquetas.style = MarkerLabels::Style::RoundRect;
    etiquetas.minZoom = 0;
    etiquetas.visible = etiquetas_visibles;
    map->shapes()->setLabels(etiquetas);
    map->endUpdate();
}

void marcar_posicion(MapView *map, double lat, double lon)
{
    map->beginUpdate();
    limpiar(map, true);
    MapMarker *m = map->shapes()->addMarker(lat, lon);
    m->setWaitAnimation(true);
    m->setAngle(0);
    map->shapes()->setPolylinesVisible(true);
    map->setCenter(lat, lon);
    map->endUpdate();
}

} // namespace MapasRecorrido
