/*
 * Draws one trip on a map of its own: rows are copied out of the shared history query, those
 * between fecha1 and fecha2 become markers joined by a line, and each point is also written to the
 * shared coordinate table. inicializar has to set the span before dibujar_viaje runs, whether the
 * opener or cxButton1 starts it. The drawing handles pending events after each point, so other
 * calls can come in halfway. m_dibujando keeps out a second drawing, and m_cerrado, set by
 * closeEvent and done, ends the running one.
 */
#include "Fo_mapa_recorrido.h"

#include "Da_iconos.h"
#include "Da_reportes_recorrido.h"
#include "MapasRecorrido.h"
#include "ReglasRecorrido.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFor_mapa_recorrido *For_mapa_recorrido = nullptr;

namespace {

// Suspends a dataset's display for a scope.
struct Pausa {
    DataSet *ds;
    // The destructor turns the controls back on, so they are restored even if a field lookup
    // throws while the rows are being read.
    explicit Pausa(DataSet *d) : ds(d) { ds->disableControls(); }
    ~Pausa() { ds->enableControls(); }
};

} // namespace

TFor_mapa_recorrido::TFor_mapa_recorrido(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_mapa_recorrido"));
    setWindowTitle(QStringLiteral("MAPA"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(621, 466);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("DIBUJAR RUTA"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("COORDENADAS"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxCheckBox1 = new QCheckBox(QStringLiteral("Posiciones"), this);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    cxCheckBox2 = new QCheckBox(QStringLiteral("Lineas"), this);
    cxCheckBox2->setObjectName(QStringLiteral("cxCheckBox2"));
    // The two boxes only show what the drawing holds.
    for (QCheckBox *c : {cxCheckBox1, cxCheckBox2}) {
        c->setChecked(true);
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
    }
    barra->addWidget(cxButton1);
    barra->addWidget(cxButton2);
    barra->addWidget(cxCheckBox1);
    barra->addWidget(cxCheckBox2);
    barra->addStretch();
    lay->addLayout(barra);

    map = new MapView(this);
    map->setObjectName(QStringLiteral("map"));
    MapasRecorrido::preparar(map);
    lay->addWidget(map, 1);

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { dibujar_viaje(); });
    Guard::connect(map, &MapView::shapeClicked, this, [this](MapShape *s) { mapShapeClick(s); });
}

void TFor_mapa_recorrido::inicializar(const QDateTime &fecha_ini, const QDateTime &fecha_fin, const QString &n_plan)
{
    fecha1 = fecha_ini;
    fecha2 = fecha_fin;
    plan = n_plan;
    m_cerrado = false;
}

void TFor_mapa_recorrido::dibujar_viaje()
{
    // A click on cxButton1 can arrive through processEvents in the loop below; returning here
    // leaves the running drawing and its table untouched.
    if (m_dibujando || !Dat_reportes_recorrido)
        return;
    m_dibujando = true;
    m_cerrado = false;
    const QPointer<TFor_mapa_recorrido> vivo(this);
    // Clears m_dibujando on every way out, exceptions included. It goes through a QPointer because
    // the window may have been destroyed while events were handled.
    struct Fin {
        QPointer<TFor_mapa_recorrido> w;
        ~Fin()
        {
            if (w)
                w->m_dibujando = false;
        }
    } fin{vivo};

    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    MemTable *coordenadas = Dat_reportes_recorrido->mt_coordenadas;
    // With its own copy of the rows, the loop below can handle events without depending on the
    // query staying open or on its current row.
    std::vector<ReglasRecorrido::FilaRuta> filas;
    {
        Pausa pausa(h);
        if (h->active()) {
            const Field &fecha = h->field(QStringLiteral("FECHA"));
            const Field &lat = h->field(QStringLiteral("LAT"));
            const Field &lon = h->field(QStringLiteral("LON"));
            const Field &vel = h->field(QStringLiteral("VELOCIDAD"));
            const Field &estado = h->field(QStringLiteral("ESTADO"));
            const int n = h->recordCount();
            filas.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                filas.push_back({h->valueAt(i, fecha).toDateTime(), h->valueAt(i, lat).toDouble(),
                                 h->valueAt(i, lon).toDouble(), h->valueAt(i, vel).toDouble(),
                                 h->valueAt(i, estado).toString()});
            // The walk leaves the history on its last row.
            if (n > 0)
                h->last();
        }
    }

    MapShapeGroup *g = map->shapes();
    MapasRecorrido::limpiar(map, false);
    g->setPolylinesVisible(true);
    // Dropping the old line first keeps the new trip's points from being joined to it.
    line.clear();
    coordenadas->emptyTable();

    for (const ReglasRecorrido::PuntoRuta &p : ReglasRecorrido::puntos_viaje(filas, fecha1, fecha2)) {
        const ReglasRecorrido::FilaRuta &f = filas[size_t(p.fila)];
        // Point 0 finds no line yet and creates it further down with itself as first vertex; later
        // points extend it here. Creating the line before this test would add point 0 twice.
        if (line)
            line->appendPoint(f.lat, f.lon);
        MapMarker *m = g->addMarker(f.lat, f.lon);
        m->setPropertyText(QStringLiteral("titulo"), ReglasRecorrido::texto_marcador_viaje(p.n, f.fecha, f.velocidad));
        m->setWaitAnimation(true);
        if (Dat_iconos)
            m->setIconFile(Dat_iconos->asignar_icono_url(f.estado, QDateTime::currentDateTime(), false, f.velocidad,
                                                         false));
        m->setAngle(0);
        map->setCenter(f.lat, f.lon);
        coordenadas->appendRecord({f.lat, f.lon, f.fecha});
        if (p.n == 0)
            line = g->addPolyline({GeoPoint{f.lat, f.lon}});
        // The drawing shows as it goes; closing the window ends it.
        QCoreApplication::processEvents();
        // vivo is tested first because m_cerrado belongs to a window that may already be gone.
        if (!vivo || m_cerrado)
            return;
    }
    cxCheckBox1->setChecked(true);
    cxCheckBox2->setChecked(true);
}

void TFor_mapa_recorrido::mapShapeClick(MapShape *shape)
{
    // A click on the line gives null here and is ignored; only markers carry a title to show.
    auto *m = qobject_cast<MapMarker *>(shape);
    if (!m)
        return;
    Dialogs::information(ReglasRecorrido::texto_clic_marcador(m->propertyText(QStringLiteral("titulo"))));
}

void TFor_mapa_recorrido::closeEvent(QCloseEvent *event)
{
    m_cerrado = true;
    QDialog::closeEvent(event);
}

// Escape closes the dialog through here without a close event, so the flag is set in both places.
void TFor_mapa_recorrido::done(int r)
{
    m_cerrado = true;
    QDialog::done(r);
}
