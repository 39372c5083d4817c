/*
 * Links the devices selected in a grid to one fence, with the entry and exit notices chosen in the
 * combo. inicializar sets the fence code, which has to happen before the accept button is pressed.
 * That button's handler gathers the ids, checks every link, reopens Q_disp_cerca for the fence and
 * user, and appends one row per id inside a transaction. Both queries are reached through
 * Dat_base, so it must exist before the window does.
 */
#include "Fo_dspCerca.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasCercas.h"
#include "base/Errors.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

TFor_disp_cerca *For_disp_cerca = nullptr;

TFor_disp_cerca::TFor_disp_cerca(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_disp_cerca"));
    setWindowTitle(QStringLiteral("DISPOSITIVOS"));
    resize(520, 560);
    auto *lay = new QVBoxLayout(this);
    D_dispositivosAddCerca = new DataSetModel(Dat_base->Q_dispositivosAddCerca, this);
    gr_dispositivos = new GridView(this);
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    gr_dispositivos->setModel(D_dispositivosAddCerca);
    GridColumn id(QStringLiteral("ID"), QStringLiteral("ID"));
    // The user does not see the ID; the accept handler reads it from the dataset by row number.
    id.visible = false;
    gr_dispositivos->setColumns({GridColumn(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), 300),
                                 GridColumn(QStringLiteral("ID_MAIL"), QStringLiteral("PLACA"), 120), id});
    gr_dispositivos->setMultiSelect(true);
    lay->addWidget(gr_dispositivos, 1);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(new QLabel(QStringLiteral("NOTIFICACION :"), this));
    cb_notificacion = new QComboBox(this);
    cb_notificacion->setObjectName(QStringLiteral("cb_notificacion"));
    cb_notificacion->addItems(ReglasCercas::opciones_notificacion());
    cb_notificacion->setCurrentIndex(0);
    abajo->addWidget(cb_notificacion, 1);
    btn_aceptar = new QPushButton(QStringLiteral("ACEPTAR"), this);
    btn_aceptar->setObjectName(QStringLiteral("btn_aceptar"));
    btn_aceptar->setAutoDefault(false);
    abajo->addWidget(btn_aceptar);
    lay->addLayout(abajo);
    Guard::connect(btn_aceptar, &QPushButton::clicked, this, [this] { btn_aceptarClick(); });
}

// Deletes the grid while its model is still alive; the base destructor removes the model later.
TFor_disp_cerca::~TFor_disp_cerca() { delete gr_dispositivos; }

void TFor_disp_cerca::inicializar(int codigo) { cerca = codigo; }

void TFor_disp_cerca::btn_aceptarClick()
{
    DataSet &lista = *Dat_base->Q_dispositivosAddCerca;
    const QList<int> marcadas = gr_dispositivos->selectedSourceRows();
    const QSet<int> elegidas(marcadas.begin(), marcadas.end());
    QStringList ids;
    const Field &campoId = lista.field(QStringLiteral("ID"));
    // Keeps only selected rows that are also shown, in the shown order: with rows 4, 1, 3 shown
    // and 1, 4, 7 selected, ids gets the ID of row 4 and then of row 1.
    for (int fila : gr_dispositivos->shownSourceRows())
        if (elegidas.contains(fila))
            ids << lista.valueAt(fila, campoId).toString();
    if (ids.isEmpty())
        return;
    // Every link must fit its columns before any is written.
    for (const QString &id : ids) {
        const QString problema = ReglasCercas::revisar_enlace(cerca, id);
        if (!problema.isEmpty())
            throw UserError(problema);
    }
    bool entra = false, sale = false;
    ReglasCercas::notificacion(cb_notificacion->currentText(), entra, sale);

    SqlQuery &q = *Dat_base->Q_disp_cerca;
    // Closed first so that open runs with the new parameter values.
    q.close();
    q.param(QStringLiteral("cerca")).setValue(cerca);
    q.param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q.open();
    // All the links or none.
    Connection &db = *q.connection();
    db.startTransaction();
    try {
        for (const QString &id : ids) {
            q.append();
            q.field(QStringLiteral("cerca")).setValue(cerca);
            q.field(QStringLiteral("id")).setValue(id);
            q.field(QStringLiteral("estado")).setValue(false);
            q.field(QStringLiteral("sms_entra")).setValue(entra);
            q.field(QStringLiteral("sms_sale")).setValue(sale);
            q.post();
        }
        db.commit();
    } catch (...) {
        // A failed post can leave its row in insert state, so that row is dropped before the
        // rollback. If the third of three ids fails, the rollback also undoes the first two.
        if (q.state() == DataSetState::Insert)
            q.cancel();
        db.rollback();
        // The dataset may still hold rows the rollback undid, so it is closed; the next accept
        // opens it again.
        q.close();
        throw;
    }
}
