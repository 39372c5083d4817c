/*
 * Searches for vehicles around a point given beforehand. `inicializar()` stores the point, and the
 * button reopens the user's stored positions and passes them, with the typed distance, to
 * `ReglasMapas::buscar_cercanos()`. The matches go into `MT_dispCercanos`, a table of the data
 * module that the grid shows through its model.
 */
#include "Fo_cercanos.h"

#include "Da_base.h"
#include "ReglasMapas.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfor_cercanos *for_cercanos = nullptr;

Tfor_cercanos::Tfor_cercanos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("for_cercanos"));
    setWindowTitle(QStringLiteral("VEHICULOS CERCANOS"));
    resize(860, 480);
    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("DISTANCIA : "), this));
    te_distancia = new QDoubleSpinBox(this);
    te_distancia->setObjectName(QStringLiteral("te_distancia"));
    te_distancia->setDecimals(2);
    te_distancia->setRange(0, 20000);
    te_distancia->setValue(10);
    te_distancia->setSuffix(QStringLiteral(" km"));
    arriba->addWidget(te_distancia);
    bt_buscar = new QPushButton(QStringLiteral("VEHICULOS CERCANOS"), this);
    bt_buscar->setObjectName(QStringLiteral("bt_buscar"));
    bt_buscar->setAutoDefault(false);
    arriba->addWidget(bt_buscar);
    arriba->addStretch(1);
    lay->addLayout(arriba);

    D_dispCercanos = new DataSetModel(Dat_base->MT_dispCercanos, this);
    gr_cercanos = new GridView(this);
    gr_cercanos->setObjectName(QStringLiteral("gr_cercanos"));
    gr_cercanos->setModel(D_dispCercanos);
    gr_cercanos->setColumns({GridColumn(QStringLiteral("PLACA"), QStringLiteral("PLACA"), 100),
                             GridColumn(QStringLiteral("ID"), QStringLiteral("ID"), 150),
                             GridColumn(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), 230),
                             GridColumn(QStringLiteral("NGRUPO"), QStringLiteral("GRUPO VEHICULO"), 140),
                             GridColumn(QStringLiteral("lat"), QStringLiteral("lat"), 90),
                             GridColumn(QStringLiteral("lng"), QStringLiteral("lng"), 90)});
    gr_cercanos->setEditable(false);
    lay->addWidget(gr_cercanos, 1);

    Guard::connect(bt_buscar, &QPushButton::clicked, this, [this] { bt_buscarClick(); });
}

// Deleted here while the model, a child of the dialog, still exists.
Tfor_cercanos::~Tfor_cercanos() { delete gr_cercanos; }

void Tfor_cercanos::inicializar(double lat, double lng)
{
    // Only stores the point; the search waits for the button, so this must be called before it is
    // pressed.
    lat_mapa = lat;
    lng_mapa = lng;
}

void Tfor_cercanos::bt_buscarClick()
{
    // Text still being typed may not have reached the spin box's value yet; this makes `value()`
    // below return it.
    te_distancia->interpretText();
    // The positions stored in the database, not the live ones of the map.
    SqlQuery &q = *Dat_base->Q_dispcercanos;
    // The query is closed and opened again so that the user parameter takes effect and the
    // positions are read afresh for each search.
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
    q.open();
    ReglasMapas::buscar_cercanos(lat_mapa, lng_mapa, te_distancia->value(), q, *Dat_base->MT_dispCercanos);
}
