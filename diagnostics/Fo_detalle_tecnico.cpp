/*
 * Shows the technical log of the device focused in Dat_base->VT_dispositivos, with a second tab
 * that lays out the device's master columns as one record. The constructor builds both queries,
 * their grids and the editing rules; the log itself is loaded in showEvent, so each showing picks
 * up the device focused at that moment. Edits go from the grid through a DataSetModel into
 * Q_detalle_tecnico. solo_lectura turns the log into a read-only view and may be called before or
 * after the query has been opened, because showEvent applies the field locks again.
 */
#include "Fo_detalle_tecnico.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_detalle_tecnico *For_detalle_tecnico = nullptr;

namespace {

// One list drives both the select of Q_info and the columns of gr_info, so the two stay in step. A
// new name must be a column of dispositivos or get its own branch where the select is built.
const char *const kInfo[] = {
    "DESCRIPCION", "FECHA_INGRESO", "FECHA_RENOVACION", "FECHA_RECARGA", "CELULAR_SIM", "CELULAR1", "CELULAR2",
    "CELULAR3", "NRO_SERIE", "SMS_CONTROL", "SMS_SOS", "SMS_CORTE_ENERGIA", "SMS_POSICION", "SMS_RFID", "SMS_OTROS",
    "RENDIMIENTO_GALON", "ULAT", "ULON", "UVEL", "UFECHA", "UDIRECCION", "UESTADO", "USENSOR1", "V_SENSOR1_MIN",
    "V_SENSOR1", "USENSOR2", "V_SENSOR2_MIN", "V_SENSOR2", "H_MANTENIMIENTO", "HORAS_MANTENIMIENTO", "HORAS_TOTALES",
    "UVOLT_EQUIPO", "UVOLT_BAT", "ID_MAIL", "RECORRIDO", "DORMIDO", "ACTIVO", "ACTIVO_RENOVACION", "OBSERVACION", "GPS",
    "SIM_CUENTA", "ODOMETRO", "ACC", "BLOQUEO", "SEGUROS", "NRO_FACTURA", "INTERVALO", "TIEMPO_TRABAJO", "HEARTBEAT",
    "PROTOCOLO", "TIPO", "PLAN", "PREACTIVADO",
};

} // namespace

TFor_detalle_tecnico::TFor_detalle_tecnico(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_detalle_tecnico"));
    setWindowTitle(QStringLiteral("DETALLE TECNICO"));
    resize(1117, 540);
    Connection *c = Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr;

    Q_detalle_tecnico = new SqlQuery(c, QStringLiteral("Q_detalle_tecnico"), this);
    // Ordered, so the last row is the newest entry.
    Q_detalle_tecnico->setSql(QStringLiteral("select codigo, id, fecha, accion, respuesta, orden_instalacion, pagado, "
                                             "apertura_seguros, panico, bloqueo, obd, microfono, observacion "
                                             "from detalle_tecnico where id = :id order by fecha, codigo"));
    // codigo identifies the row; fecha could not, since two entries may share the same time.
    Q_detalle_tecnico->setKeyFields(QStringLiteral("codigo"));
    // A new entry takes its id from the device list's current row at the moment of inserting, and
    // the present time as fecha. With no active list the id is left unset.
    Q_detalle_tecnico->onNewRecord = [](DataSet &ds) {
        if (Dat_base && Dat_base->VT_dispositivos->active())
            ds.field(QStringLiteral("id")).setValue(Dat_base->VT_dispositivos->field(QStringLiteral("ID")).value());
        ds.field(QStringLiteral("fecha")).setValue(Clock::now());
    };

    QStringList info;
    for (const char *f : kInfo) {
        const QString n = QString::fromLatin1(f);
        // TIPO, PLAN and HEARTBEAT come from differently named columns, two of them in joined
        // tables. The aliases give the fields the names the grid columns look for: HEARTBEAT
        // becomes "d.HB as HEARTBEAT", while ACC simply becomes "d.ACC".
        if (n == QLatin1String("TIPO"))
            info << QStringLiteral("t.DESCRIPCION as TIPO");
        else if (n == QLatin1String("PLAN"))
            info << QStringLiteral("p.DESCRIPCION as PLAN");
        else if (n == QLatin1String("HEARTBEAT"))
            info << QStringLiteral("d.HB as HEARTBEAT");
        else
            info << QStringLiteral("d.") + n;
    }
    Q_info = new SqlQuery(c, QStringLiteral("Q_info"), this);
    // Both joins are inner joins, so a device whose type or plan code has no match yields no row
    // at all.
    Q_info->setSql(QStringLiteral("select ") + info.join(QStringLiteral(", ")) +
                   QStringLiteral(" from dispositivos d join tipos_dispositivos t on d.TIPO_DISPOSITIVO = t.CODIGO "
                                  "join tipos_plan p on d.TIPO_PLAN = p.CODIGO where d.ID = :id and d.COPIA = 0"));

    auto *v = new QVBoxLayout(this);
    PC_detalle = new QTabWidget(this);
    PC_detalle->setObjectName(QStringLiteral("PC_detalle"));
    v->addWidget(PC_detalle);

    auto *registro = new QWidget(PC_detalle);
    registro->setObjectName(QStringLiteral("tab_registro"));
    auto *rv = new QVBoxLayout(registro);
    auto *barra = new QHBoxLayout;
    rv->addLayout(barra);
    bt_exportar = new QPushButton(QStringLiteral("EXPORTAR XLS"), registro);
    bt_exportar->setObjectName(QStringLiteral("bt_exportar"));
    barra->addWidget(bt_exportar);
    nav_detalle = new Navigator(Q_detalle_tecnico, registro);
    nav_detalle->setObjectName(QStringLiteral("nav_detalle"));
    barra->addWidget(nav_detalle);
    barra->addStretch();

    gr_detalle = new GridView(registro);
    gr_detalle->setObjectName(QStringLiteral("gr_detalle"));
    auto *modelo = new DataSetModel(Q_detalle_tecnico, this);
    // The model accepts edits but does not post them by itself; nav_detalle works on the same
    // dataset and is where a changed row is saved or dropped.
    modelo->setEditable(true);
    modelo->setAutoPost(false);
    gr_detalle->setModel(modelo);
    gr_detalle->setEditable(true);
    gr_detalle->setFollowsCursor(true);
    QList<GridColumn> cols = {GridColumn(QStringLiteral("fecha"), QStringLiteral("FECHA")),
                              GridColumn(QStringLiteral("accion"), QStringLiteral("ACCION")),
                              GridColumn(QStringLiteral("respuesta"), QStringLiteral("RESPUESTA"))};
    for (const char *f : {"orden_instalacion", "pagado", "apertura_seguros", "panico", "bloqueo", "obd", "microfono",
                          "observacion"}) {
        GridColumn col(QString::fromLatin1(f));
        // The order number and the remark are free text; the other six columns of this list are
        // shown as check boxes.
        if (col.field != QLatin1String("orden_instalacion") && col.field != QLatin1String("observacion"))
            col.kind = GridColumnKind::CheckBox;
        cols << col;
    }
    gr_detalle->setColumns(cols);
    gr_detalle->setColumnDelegate(
        QStringLiteral("accion"),
        new PickListDelegate({QStringLiteral("INSTALACION"), QStringLiteral("GARANTIA"), QStringLiteral("DESISNTALACION"),
                              QStringLiteral("MANTENIMIENTO"), QStringLiteral("INSTALACION/DESINSTALACION")},
                             PickListDelegate::Closed, gr_detalle));
    gr_detalle->setColumnDelegate(QStringLiteral("respuesta"), new RichTextDelegate(gr_detalle));
    // respuesta is drawn as rich text and can need several lines, so row heights follow their
    // content.
    gr_detalle->setRowAutoHeight(true);
    rv->addWidget(gr_detalle);
    PC_detalle->addTab(registro, QStringLiteral("REGISTRO DE DETALLES TECNICOS"));

    auto *dispositivo = new QWidget(PC_detalle);
    dispositivo->setObjectName(QStringLiteral("tab_info"));
    auto *iv = new QVBoxLayout(dispositivo);
    gr_info = new GridView(dispositivo);
    gr_info->setObjectName(QStringLiteral("gr_info"));
    gr_info->setModel(new DataSetModel(Q_info, this));
    QList<GridColumn> campos;
    // The column names equal the aliases of the select; GPS is the one column given a caption of
    // its own.
    for (const char *f : kInfo)
        campos << GridColumn(QString::fromLatin1(f), QLatin1String(f) == QLatin1String("GPS") ? QStringLiteral("SIN GPS")
                                                                                                : QString());
    gr_info->setColumns(campos);
    gr_info->setEditable(false);
    // Record mode shows the fields of a single row one below the other, which suits a query with
    // this many columns.
    gr_info->setMode(GridView::Mode::Record);
    iv->addWidget(gr_info);
    PC_detalle->addTab(dispositivo, QStringLiteral("INFORMACION DEL DISPOSITIVO"));

    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_detalle); });
}

TFor_detalle_tecnico::~TFor_detalle_tecnico()
{
    // Grids, models and queries all belong to the window and are destroyed after this body.
    // Detaching the models first keeps a grid from reaching into a model or dataset that has
    // already gone.
    gr_detalle->setModel(nullptr);
    gr_info->setModel(nullptr);
    // The global pointer is cleared just when it refers to this window, so destroying one instance
    // does not lose another.
    if (For_detalle_tecnico == this)
        For_detalle_tecnico = nullptr;
}

void TFor_detalle_tecnico::solo_lectura()
{
    // This comes first, while writes are still enabled; the loop below then stops inserts, updates
    // and deletes from being generated.
    Q_detalle_tecnico->checkBrowseMode();
    // Nothing sets the flag back, so the window stays read-only for the rest of its life, over any
    // number of showings.
    m_solo_lectura = true;
    for (DataSet::WriteKind k : {DataSet::WriteKind::Insert, DataSet::WriteKind::Update, DataSet::WriteKind::Delete})
        Q_detalle_tecnico->setGenerated(k, false);
    gr_detalle->setEditable(false);
    marcar_solo_lectura();
}

void TFor_detalle_tecnico::marcar_solo_lectura()
{
    // The fields exist once the query has been opened.
    if (m_solo_lectura)
        for (Field *f : Q_detalle_tecnico->fields())
            f->setReadOnly(true);
}

void TFor_detalle_tecnico::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guard::run([this] {
        Q_detalle_tecnico->close();
        // Dat_base must exist by the time the window is shown. When its device list is closed or
        // empty, a null id is bound, which matches no row and gives an empty log.
        const DataSet &d = *Dat_base->VT_dispositivos;
        Q_detalle_tecnico->param(QStringLiteral("id")).setValue(d.active() && !d.isEmpty() ? d.field(QStringLiteral("ID")).value()
                                                                                           : QVariant());
        Q_detalle_tecnico->open();
        // If solo_lectura was called before the first opening there were no fields to lock, so the
        // lock is applied here after each open.
        marcar_solo_lectura();
        // The columns exist once the query is open: newest first.
        gr_detalle->sortBy(QStringLiteral("fecha"), Qt::DescendingOrder);
        // The query runs oldest first, so its last row is the newest entry. The grid sorts the
        // other way round, which puts the cursor on its top line.
        Q_detalle_tecnico->last();
    });
}
