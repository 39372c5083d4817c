/*
 * Draws a marker for each row of the memory table Dat_rep_diario->MT_dispupos. The constructor
 * leaves the map without these markers, so the table has to be filled first and cargarMapa()
 * called afterwards, again whenever the rows change. Rows are read by index, with no stepping of
 * the table's current record.
 */
#include "Fo_mapaups.h"

#include "Da_rep_diario.h"
#include "MapasRecorrido.h"
#include "dataset/MemTable.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "base/Errors.h"
#include "ui/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TFor_mapaups *For_mapaups = nullptr;

TFor_mapaups::TFor_mapaups(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_mapaups"));
    setWindowTitle(QStringLiteral("ULTIMA POSICION"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(624, 441);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    map = new MapView(this);
    map->setObjectName(QStringLiteral("map"));
    MapasRecorrido::preparar(map);
    lay->addWidget(map);
}

TFor_mapaups::~TFor_mapaups()
{
    if (For_mapaups == this)
        For_mapaups = nullptr;
}

void TFor_mapaups::cargarMapa()
{
    map->beginUpdate();
    // The destructor pairs endUpdate() with beginUpdate() on every way out. As fin is declared
    // outside the try block, it runs after the catch has finished.
    struct Fin {
        MapView *m;
        ~Fin() { m->endUpdate(); }
    } fin{map};
    try {
        MapShapeGroup *g = map->shapes();
        // Markers of an earlier call go first; otherwise repeated calls would pile them up.
        g->clearMarkers();
        MarkerLabels etiquetas;
        // This name must match the property set on the markers in the loop, or the labels find no
        // text.
        etiquetas.property = QStringLiteral("titulo");
        etiquetas.visible = true;
        etiquetas.style = MarkerLabels::Style::RoundRect;
        etiquetas.minZoom = 0;
        etiquetas.margin = 30;
        g->setLabels(etiquetas);

        MemTable *t = Dat_rep_diario->MT_dispupos;
        const Field &lat = t->field(QStringLiteral("LAT"));
        const Field &lon = t->field(QStringLiteral("LON"));
        const Field &descripcion = t->field(QStringLiteral("DESCRIPCION"));
        const Field &placa = t->field(QStringLiteral("ID_MAIL"));
        MapMarker *ultimo = nullptr;
        const int n = t->recordCount();
        for (int i = 0; i < n; ++i) {
            MapMarker *m = g->addMarker(t->valueAt(i, lat).toDouble(), t->valueAt(i, lon).toDouble());
            const QString desc = t->valueAt(i, descripcion).toString();
            const QString id_mail = t->valueAt(i, placa).toString();
            m->setName(desc);
            m->setWaitAnimation(false);
            m->setAngle(0);
            // With ID_MAIL "ABC-123" and DESCRIPCION "CAMION 4" the label reads ABC-123; with an
            // empty ID_MAIL it reads CAMION 4. The marker's name is the description in both cases.
            m->setPropertyText(QStringLiteral("titulo"), id_mail.isEmpty() ? desc : id_mail);
            ultimo = m;
        }
        // With an empty table there is no last marker, and the map keeps its centre.
        if (ultimo)
            map->setCenter(ultimo->position());
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
}
