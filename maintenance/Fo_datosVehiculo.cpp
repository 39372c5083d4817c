/*
 * Shows and edits the single vehicle card of a device as a record grid. The data lives in a query
 * owned by Dat_base, not by the dialog, so Dat_base must exist before the constructor runs and the
 * query keeps its state between showings. Call inicializar before showing: it loads the device's
 * row or starts a new one. GUARDAR posts the edit buffer, and closing cancels what is left in it.
 */
#include "Fo_datosVehiculo.h"

#include "Da_base.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFor_datosVehiculo *For_datosVehiculo = nullptr;

namespace {
bool editando(const DataSet &d) { return d.state() == DataSetState::Edit || d.state() == DataSetState::Insert; }
} // namespace

TFor_datosVehiculo::TFor_datosVehiculo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_datosVehiculo"));
    setWindowTitle(QStringLiteral("Datos Vehiculo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *lay = new QVBoxLayout(this);
    tv_datos = new GridView(this);
    tv_datos->setObjectName(QStringLiteral("tv_datos"));
    auto *modelo = new DataSetModel(Dat_base->Q_datosVehiculo, this);
    modelo->setEditable(true);
    // Cell changes stay in the edit buffer, so that CANCELAR can still undo them.
    modelo->setAutoPost(false);
    tv_datos->setModel(modelo);
    tv_datos->setEditable(true);
    tv_datos->setColumns({GridColumn(QStringLiteral("CODIGO_INSTITUCIONAL")), GridColumn(QStringLiteral("TIPO_AUTOMOTOR")),
                          GridColumn(QStringLiteral("CHASIS")), GridColumn(QStringLiteral("MOTOR")),
                          GridColumn(QStringLiteral("COLOR")), GridColumn(QStringLiteral("ANIO"), QStringLiteral("AÑO")),
                          GridColumn(QStringLiteral("MARCA_MODELO")), GridColumn(QStringLiteral("UNIDAD"))});
    // The year is entered as a whole number from 0 to 9999.
    tv_datos->setColumnDelegate(QStringLiteral("ANIO"), new SpinDelegate(0, 9999, 0, tv_datos));
    tv_datos->setFollowsCursor(true);
    tv_datos->setMode(GridView::Mode::Record);
    tv_datos->setRecordCaptionWidth(180);
    lay->addWidget(tv_datos, 1);
    auto *botones = new QHBoxLayout;
    bt_guardar = new QPushButton(QStringLiteral("GUARDAR"), this);
    bt_guardar->setObjectName(QStringLiteral("bt_guardar"));
    bt_cancelar = new QPushButton(QStringLiteral("CANCELAR"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    bt_guardar->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    botones->addStretch(1);
    botones->addWidget(bt_guardar);
    botones->addWidget(bt_cancelar);
    lay->addLayout(botones);
    setFixedSize(460, 330);
    Guard::connect(bt_guardar, &QPushButton::clicked, this, [this] { bt_guardarClick(); });
    Guard::connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
}

TFor_datosVehiculo::~TFor_datosVehiculo() = default;

void TFor_datosVehiculo::inicializar(const QString &id)
{
    id_dis = id;
    SqlQuery &q = *Dat_base->Q_datosVehiculo;
    // The query outlives a showing, so an edit left open on it is dropped before it closes; it
    // must not reach the next device.
    if (editando(q))
        q.cancel();
    q.close();
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
    if (q.isEmpty()) {
        // The new row is only prepared, with its device already set. If the user closes without
        // GUARDAR, reject cancels it and no empty card is left behind.
        q.append();
        q.field(QStringLiteral("ID_DISPOSITIVO")).setValue(id);
    }
}

// Saves without closing, so the user can go on editing. With nothing pending it does nothing.
void TFor_datosVehiculo::bt_guardarClick()
{
    SqlQuery &q = *Dat_base->Q_datosVehiculo;
    if (editando(q))
        q.post();
}

void TFor_datosVehiculo::bt_cancelarClick() { reject(); }

// Escape and the window's close button end here as well as CANCELAR. After a save nothing is
// pending, and closing leaves the saved row as it is.
void TFor_datosVehiculo::reject()
{
    Guard::run([] {
        SqlQuery &q = *Dat_base->Q_datosVehiculo;
        if (editando(q))
            q.cancel();
    });
    QDialog::reject();
}
