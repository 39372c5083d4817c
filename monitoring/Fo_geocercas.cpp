/*
 * Edits the geofences of Q_geocercas in a grid and a navigator that work on the same dataset.
 * nueva_geocerca starts a new row, fills in its centre and radius and only then runs the dialog,
 * so the user completes a row that is already pending. done cancels a row that is still pending
 * when the dialog closes.
 */
#include "Fo_geocercas.h"

#include "Da_base.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QVBoxLayout>

TFor_geocercas *For_geocercas = nullptr;

TFor_geocercas::TFor_geocercas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_geocercas"));
    setWindowTitle(QStringLiteral("Agregar Geocercas"));
    resize(640, 420);
    auto *lay = new QVBoxLayout(this);
    nav_geocercas = new Navigator(Dat_base->Q_geocercas, this);
    nav_geocercas->setObjectName(QStringLiteral("nav_geocercas"));
    lay->addWidget(nav_geocercas);
    D_geocercas = new DataSetModel(Dat_base->Q_geocercas, this);
    D_geocercas->setEditable(true);
    // The model does not post by itself, so an edited row can still be pending at closing time;
    // done deals with that case.
    D_geocercas->setAutoPost(false);
    D_geocercas->setAutoEdit(false);
    gr_geocercas = new GridView(this);
    gr_geocercas->setObjectName(QStringLiteral("gr_geocercas"));
    gr_geocercas->setModel(D_geocercas);
    GridColumn nombre(QStringLiteral("descripcion"), QStringLiteral("GEOCERCA"), 250);
    nombre.upperCase = true;
    GridColumn tiempo(QStringLiteral("tiempo_max"), QStringLiteral("TIEMPO"), 70, QStringLiteral("hh:nn"));
    // Hidden, but still in the column list with its format and delegate.
    tiempo.visible = false;
    gr_geocercas->setColumns({nombre, GridColumn(QStringLiteral("radio"), QStringLiteral("RADIO"), 70),
                              GridColumn(QStringLiteral("c_lat"), QStringLiteral("LAT."), 110),
                              GridColumn(QStringLiteral("c_lon"), QStringLiteral("LON."), 110), tiempo});
    gr_geocercas->setColumnDelegate(QStringLiteral("descripcion"), new TextDelegate(TextFilter::names(60), gr_geocercas));
    gr_geocercas->setColumnDelegate(QStringLiteral("radio"), new NumberDelegate(-1, gr_geocercas));
    gr_geocercas->setColumnDelegate(QStringLiteral("c_lat"), new NumberDelegate(-1, gr_geocercas));
    gr_geocercas->setColumnDelegate(QStringLiteral("c_lon"), new NumberDelegate(-1, gr_geocercas));
    gr_geocercas->setColumnDelegate(QStringLiteral("tiempo_max"),
                                    new DateTimeDelegate(DateTimeDelegate::Time, gr_geocercas));
    gr_geocercas->setEditable(true);
    gr_geocercas->setFollowsCursor(true);
    lay->addWidget(gr_geocercas, 1);
}

// Qt deletes child objects in the order they were created, which would destroy D_geocercas before
// the grid that uses it. Deleting the grid first avoids that.
TFor_geocercas::~TFor_geocercas() { delete gr_geocercas; }

void TFor_geocercas::nueva_geocerca(double lat, double lon)
{
    DataSet &g = *Dat_base->Q_geocercas;
    // append comes first because the values below go into the row it starts. Nothing is posted
    // here: exec blocks until the dialog closes, and a row not posted by then is dropped in done.
    g.append();
    g.field(QStringLiteral("c_lat")).setValue(lat);
    g.field(QStringLiteral("c_lon")).setValue(lon);
    g.field(QStringLiteral("radio")).setValue(1.0);
    exec();
}

// Accepting, rejecting and the window's close button all pass through done, so the cancel is
// placed here. A dataset that is merely browsing is left alone.
void TFor_geocercas::done(int r)
{
    Guard::run([] {
        DataSet &g = *Dat_base->Q_geocercas;
        if (g.state() == DataSetState::Edit || g.state() == DataSetState::Insert)
            g.cancel();
    });
    QDialog::done(r);
}
