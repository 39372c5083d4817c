/*
 * Measures a path clicked on the dialog's own map. The first click creates a polyline and later
 * clicks append to it; the button reports its length in kilometres. FSelectedShape carries that
 * state between handlers, and a null value means that the next click starts a line.
 */
#include "Fo_regla.h"

#include "Da_zaruruzeza.h"
#include "ReglasMapas.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFor_distancia *For_distancia = nullptr;

namespace {
constexpr quint32 kVerde = 0x008000;
} // namespace

TFor_distancia::TFor_distancia(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_distancia"));
    setWindowTitle(QStringLiteral("REGLA"));
    resize(760, 560);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    map = new MapView(this);
    map->setObjectName(QStringLiteral("map"));
    // A static setting, so it belongs to the map class and not just to this map.
    if (Dat_zaruruzeza)
        MapView::setTileCacheFolder(Dat_zaruruzeza->ruta_cache);
    map->setTileSource(TileSources::openStreetMapFrance());
    map->setZoom(14);
    lay->addWidget(map, 1);
    bt_medir = new QPushButton(QStringLiteral("MEDIR DISTANCIA"), this);
    bt_medir->setObjectName(QStringLiteral("bt_medir"));
    // Keeps Enter from pressing the button, which a dialog's push buttons would otherwise accept.
    bt_medir->setAutoDefault(false);
    lay->addWidget(bt_medir, 0, Qt::AlignLeft);

    Guard::connect(map, &MapView::mapClicked, this, [this](double lat, double lon) { mapMapClick(lat, lon); });
    Guard::connect(bt_medir, &QPushButton::clicked, this, [this] { bt_medirClick(); });
}

// Call before showing: the centre is applied in showEvent, so a window already visible does not
// move.
void TFor_distancia::inicializar(double lat, double lng)
{
    latitud = lat;
    longitud = lng;
}

void TFor_distancia::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    map->beginUpdate();
    for (MapShapeGroup *g : map->groups())
        g->clearPolylines();
    // Makes the next click start a new line instead of extending one just cleared.
    FSelectedShape = nullptr;
    map->setCenter(latitud, longitud);
    map->endUpdate();
}

void TFor_distancia::mapMapClick(double lat, double lon)
{
    if (!FSelectedShape) {
        FSelectedShape = map->shapes()->addPolyline({GeoPoint{lat, lon}});
        FSelectedShape->setColor(kVerde);
        FSelectedShape->setHoverColor(kVerde);
        return;
    }
    FSelectedShape->appendPoint(lat, lon);
}

void TFor_distancia::bt_medirClick()
{
    // Without a line there is nothing drawn: its length is 0.
    Dialogs::information(ReglasMapas::texto_regla(FSelectedShape ? FSelectedShape->lengthKm() : 0.0));
}
