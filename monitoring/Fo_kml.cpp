/*
 * Edits the user's layer addresses in Q_usuarios_kml and records the chosen one by its CODIGO in
 * the KML field of the Q_usuario row. The menu entry and the button both write through asignar,
 * with a row's code or with 0. The label below reads the user row and is renewed on showing, after
 * an assignment and when address rows change or are removed.
 */
#include "Fo_kml.h"

#include "Da_base.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFor_KML *For_KML = nullptr;

TFor_KML::TFor_KML(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_KML"));
    setWindowTitle(QStringLiteral("Capas y mapas personalizados"));
    resize(640, 420);
    auto *lay = new QVBoxLayout(this);
    DataSet *kml = Dat_base->Q_usuarios_kml;
    nav_kml = new Navigator(kml, this);
    nav_kml->setObjectName(QStringLiteral("nav_kml"));
    lay->addWidget(nav_kml);
    D_usuarios_kml = new DataSetModel(kml, this);
    D_usuarios_kml->setEditable(true);
    // A typed address stays pending until something posts it; AsignarKML1Click and done do so
    // through checkBrowseMode.
    D_usuarios_kml->setAutoPost(false);
    gr_kml = new GridView(this);
    gr_kml->setObjectName(QStringLiteral("gr_kml"));
    gr_kml->setModel(D_usuarios_kml);
    gr_kml->setColumns({GridColumn(QStringLiteral("URL"), QStringLiteral("URL"), 560)});
    gr_kml->setEditable(true);
    gr_kml->setFollowsCursor(true);
    pm_kml = new QMenu(this);
    pm_kml->setObjectName(QStringLiteral("pm_kml"));
    AsignarKML1 = pm_kml->addAction(QStringLiteral("Asignar KML"));
    AsignarKML1->setObjectName(QStringLiteral("AsignarKML1"));
    gr_kml->setContextMenu(pm_kml);
    lay->addWidget(gr_kml, 1);
    bt_quitar = new QPushButton(QStringLiteral("QUITAR SELECCION"), this);
    bt_quitar->setObjectName(QStringLiteral("bt_quitar"));
    bt_quitar->setAutoDefault(false);
    lay->addWidget(bt_quitar, 0, Qt::AlignLeft);
    lb_url_kml = new QLabel(this);
    lb_url_kml->setObjectName(QStringLiteral("lb_url_kml"));
    lb_url_kml->setWordWrap(true);
    lay->addWidget(lb_url_kml);

    Guard::connect(AsignarKML1, &QAction::triggered, this, [this] { AsignarKML1Click(); });
    Guard::connect(bt_quitar, &QPushButton::clicked, this, [this] { bt_quitarClick(); });
    // An address changed or removed shows at once when it is the chosen one.
    connect(kml, &DataSet::rowsChanged, this, [this] { mostrar_seleccion(); });
    connect(kml, &DataSet::rowsRemoved, this, [this] { mostrar_seleccion(); });
}

// The model was created before the grid and Qt deletes children in that order, so the grid is
// removed here while its model still exists.
TFor_KML::~TFor_KML() { delete gr_kml; }

void TFor_KML::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        mostrar_seleccion();
}

// Every way of closing the dialog comes through here, so skipping the base call keeps it open.
void TFor_KML::done(int r)
{
    // An address being typed is posted (or refused, and the window stays) before closing.
    if (Guard::run([] { Dat_base->Q_usuarios_kml->checkBrowseMode(); }))
        QDialog::done(r);
}

void TFor_KML::mostrar_seleccion()
{
    DataSet &u = *Dat_base->Q_usuario;
    // With no user row there is no choice to show, and the old text must not remain.
    if (!u.active() || u.isEmpty()) {
        lb_url_kml->clear();
        return;
    }
    lb_url_kml->setText(u.field(QStringLiteral("URL_KML")).asString());
}

// Writes one field of the user row and posts it at once; a codigo of 0 stands for no chosen layer.
void TFor_KML::asignar(qint64 codigo)
{
    DataSet &u = *Dat_base->Q_usuario;
    u.edit();
    try {
        u.field(QStringLiteral("KML")).setValue(codigo);
        u.post();
    } catch (...) {
        // Q_usuario is shared with other windows, so a failed post must not leave it in edit
        // state.
        if (u.state() == DataSetState::Edit)
            u.cancel();
        throw;
    }
    mostrar_seleccion();
}

void TFor_KML::AsignarKML1Click()
{
    DataSet &k = *Dat_base->Q_usuarios_kml;
    // An address still being typed is posted first, so the code assigned belongs to a stored row.
    // If that post fails, the error leaves before the user row is touched.
    k.checkBrowseMode();
    if (!k.active() || k.isEmpty() || gr_kml->currentSourceRow() < 0)
        return;
    // The code comes from the dataset's current row, which is the grid's current row because the
    // grid follows the cursor.
    asignar(k.field(QStringLiteral("CODIGO")).asLargeInt());
}

void TFor_KML::bt_quitarClick() { asignar(0); }
