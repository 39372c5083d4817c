/*
 * Builds a window that queries one device's history and fuel readings over a period, has
 * ConsumoCombustible::calcular turn both lists into rows and totals, and shows them. Those rows
 * meet in mt_consumo: consultar empties and refills it, while the grid and the line chart are both
 * bound to it. Showing the window resets the period and clears old results, and closing it closes
 * Q_consumo. The queries belong to the shared Dat_base, which must exist before consultar runs. A
 * second tab for recharges is built but hidden, and its chart draws from a point table fed by the
 * posts to Mt_recarga.
 */
#include "Fo_consumoCombustible.h"

#include "ConsumoCombustible.h"
#include "Da_base.h"
#include "base/Clock.h"
#include "base/Numbers.h"
#include "chart/ChartView.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_consumoCombustible *For_consumoCombustible = nullptr;

namespace {

using T = FieldType;

QString t(const char *s) { return QString::fromUtf8(s); }

// Controls of a dataset suspended for a scope.
struct Pausa {
    DataSet *ds;
    // Because the destructor re-enables the controls, they come back on every way out of the
    // scope, an exception included. The dataset is not owned, must not be null and has to outlive
    // the scope.
    explicit Pausa(DataSet *d) : ds(d) { ds->disableControls(); }
    ~Pausa() { ds->enableControls(); }
};

// Ties a grid to a dataset through a DataSetModel. The model is created with dueno and the grid
// with padre, so the two can belong to different objects.
GridView *rejilla(QWidget *padre, DataSet *datos, const QList<GridColumn> &columnas, QObject *dueno)
{
    auto *modelo = new DataSetModel(datos, dueno);
    // The model's fields are taken from the grid's own column list, in the same order, so the two
    // lists cannot drift apart.
    QStringList campos;
    for (const GridColumn &c : columnas)
        campos << c.field;
    modelo->setColumns(campos);
    auto *g = new GridView(padre);
    g->setModel(modelo);
    g->setColumns(columnas);
    return g;
}

// Adds a caption and a read-only, right-aligned field to the row. Neither widget is given a parent
// here: Qt assigns one through the layout, which the callers have already placed inside a tab.
QLineEdit *total(QHBoxLayout *fila, const char *nombre, const char *titulo)
{
    fila->addWidget(new QLabel(t(titulo)));
    auto *e = new QLineEdit;
    e->setObjectName(t(nombre));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(120);
    fila->addWidget(e);
    return e;
}

} // namespace

TFor_consumoCombustible::TFor_consumoCombustible(QWidget *parent) : QDialog(parent)
{
    setObjectName(t("For_consumoCombustible"));
    setWindowTitle(t("OBD VEHICULOS"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(false);
    resize(900, 620);

    // The order of these fields is a contract with consultar, which appends its records by
    // position. A field added or moved here needs the same change in that appendRecord call.
    mt_consumo = new MemTable(t("mt_consumo"), this);
    mt_consumo->addField(t("ID"), T::String, 20);
    mt_consumo->addField(t("FECHA"), T::DateTime);
    mt_consumo->addField(t("NIVEL_COMBUSTIBLE"), T::Float).setDisplayLabel(t("NIVEL %"));
    mt_consumo->addField(t("CONSUMO_TOTAL"), T::Float);
    // The grid column looks this field up by the same spelling, COMSUMO, so a rename has to be
    // made in both places.
    mt_consumo->addField(t("COMSUMO"), T::Float);
    mt_consumo->addField(t("PROMEDIO"), T::Float);
    mt_consumo->addField(t("VELOCIDAD"), T::Float);
    mt_consumo->addField(t("RPM"), T::Integer);
    mt_consumo->addField(t("TEMP"), T::Float);
    mt_consumo->addField(t("NIVEL_LTS"), T::Float).setDisplayLabel(t("NIVEL LTS"));
    mt_consumo->open();

    Mt_recarga = new MemTable(t("Mt_recarga"), this);
    Mt_recarga->addField(t("FECHA"), T::DateTime);
    Mt_recarga->addField(t("GALONES"), T::Float);
    Mt_recarga->addField(t("COSTO"), T::Float);
    Mt_recarga->open();
    // Here FECHA is a string, unlike in Mt_recarga, because the recharge chart uses it as the
    // label of each column.
    m_puntos_recarga = new MemTable(t("puntos_recarga"), this);
    m_puntos_recarga->addField(t("FECHA"), T::String, 30);
    m_puntos_recarga->addField(t("GALONES"), T::Float);
    m_puntos_recarga->open();
    // Runs while the record is still being posted, so the values come from the dataset handed in.
    // The date is copied as its displayed text and the gallons as a raw value, in the field order
    // of m_puntos_recarga.
    Mt_recarga->beforePost = [this](DataSet &ds) {
        m_puntos_recarga->appendRecord({ds.field(t("FECHA")).displayText(), ds.field(t("GALONES")).value()});
    };

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(t("cxPageControl1"));
    raiz->addWidget(cxPageControl1);
    tab_obd = new QWidget;
    tab_obd->setObjectName(t("tab_obd"));
    tab_recarga = new QWidget;
    tab_recarga->setObjectName(t("tab_recarga"));
    cxPageControl1->addTab(tab_obd, t("OBD"));
    cxPageControl1->addTab(tab_recarga, t("RECARGA"));
    // Hiding the tab keeps its page, so the recharge widgets below are still created and their
    // pointers stay valid.
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(tab_recarga), false);

    // OBD
    auto *v = new QVBoxLayout(tab_obd);
    auto *tira = new QHBoxLayout;
    v->addLayout(tira);
    // Takes the member pointer by reference, so the new editor is stored in dt_inicio or dt_fin
    // and not in a local copy.
    const auto fecha = [&](QDateTimeEdit *&e, const char *nombre, const char *titulo) {
        tira->addWidget(new QLabel(t(titulo)));
        e = new QDateTimeEdit;
        e->setObjectName(t(nombre));
        e->setCalendarPopup(true);
        e->setDisplayFormat(t("dd/MM/yyyy HH:mm:ss"));
        tira->addWidget(e);
    };
    fecha(dt_inicio, "dt_inicio", "INICIO");
    fecha(dt_fin, "dt_fin", "FIN");
    btn_consultar = new QPushButton(t("CONSULTAR"));
    btn_consultar->setObjectName(t("btn_consultar"));
    btn_exportar = new QPushButton(t("EXPORTAR"));
    btn_exportar->setObjectName(t("btn_exportar"));
    tira->addWidget(btn_consultar);
    tira->addWidget(btn_exportar);
    tira->addStretch();

    // The kind must be set before the column goes into the list below, which holds a copy of it.
    GridColumn nivel(t("NIVEL_COMBUSTIBLE"), t("NIVEL %"), 120);
    nivel.kind = GridColumnKind::ProgressBar;
    // The grid's date mask writes months as mm and minutes as nn, while the editors above use Qt's
    // format, with MM for months and mm for minutes. The two masks are not interchangeable.
    grd_consumo = rejilla(tab_obd, mt_consumo,
                          {GridColumn(t("FECHA"), t("FECHA"), 0, t("dd/mm/yyyy hh:nn:ss")), nivel,
                           GridColumn(t("NIVEL_LTS"), t("NIVEL LTS")), GridColumn(t("COMSUMO"), t("CONSUMO LTS")),
                           GridColumn(t("PROMEDIO"), t("LTS/100 Km")), GridColumn(t("VELOCIDAD"), t("VEL.")),
                           GridColumn(t("RPM"), t("RPM")), GridColumn(t("TEMP"), t(" TEMP C."))},
                          this);
    grd_consumo->setObjectName(t("grd_consumo"));
    grd_consumo->setEditable(false);
    grd_consumo->setReportTitle(t("OBD VEHICULOS"));
    v->addWidget(grd_consumo, 3);

    ch_consumo = new ChartView(tab_obd);
    ch_consumo->setObjectName(t("ch_consumo"));
    ch_consumo->setKind(ChartKind::Line);
    ch_consumo->setTitle(t("CONSUMO"));
    // The chart reads the same table as the grid, so a single fill in consultar serves both.
    ch_consumo->setDataSet(mt_consumo);
    ch_consumo->setXField(t("FECHA"));
    ch_consumo->setValueField(t("NIVEL_COMBUSTIBLE"), t("CONSUMO"));
    ch_consumo->setDateFormat(t("dd-MM-yy hh:mm"));
    ch_consumo->setAxisLabelAngle(-90);
    ch_consumo->setLegend(ChartLegend::None);
    ch_consumo->setZoomEnabled(true);
    ch_consumo->setMinimumHeight(260);
    v->addWidget(ch_consumo, 2);

    auto *totales = new QHBoxLayout;
    v->addLayout(totales);
    nb_consumo = total(totales, "nb_consumo", "Total Consumo:");
    totales->addWidget(new QLabel(t("litros")));
    ce_km = total(totales, "ce_km", "Km recorridos :");
    totales->addStretch();

    // RECARGA (kept hidden)
    auto *vr = new QVBoxLayout(tab_recarga);
    nv_recarga = new Navigator(Mt_recarga, tab_recarga);
    nv_recarga->setObjectName(t("nv_recarga"));
    vr->addWidget(nv_recarga);
    grd_recarga = rejilla(tab_recarga, Mt_recarga,
                          {GridColumn(t("FECHA"), t("FECHA")), GridColumn(t("GALONES"), t("GALONES")),
                           GridColumn(t("COSTO"), t("COSTO"))},
                          this);
    grd_recarga->setObjectName(t("grd_recarga"));
    vr->addWidget(grd_recarga);
    ch_recarga = new ChartView(tab_recarga);
    ch_recarga->setObjectName(t("ch_recarga"));
    ch_recarga->setKind(ChartKind::Column);
    ch_recarga->setTitle(t("RECARGA"));
    ch_recarga->setDataSet(m_puntos_recarga);
    ch_recarga->setLabelField(t("FECHA"));
    ch_recarga->setValueField(t("GALONES"), t("RECARGA"));
    vr->addWidget(ch_recarga);

    Guard::connect(btn_consultar, &QPushButton::clicked, this, [this] { consultar(); });
    Guard::connect(btn_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcel(grd_consumo); });
}

TFor_consumoCombustible::~TFor_consumoCombustible()
{
    // The global is cleared only when it points to this very window, so destroying another
    // instance leaves it alone.
    if (For_consumoCombustible == this)
        For_consumoCombustible = nullptr;
}

void TFor_consumoCombustible::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Ignoring them keeps the chosen period and the rows already read.
    if (event->spontaneous())
        return;
    Guard::run([this] {
        // The clock is read once so both ends share the same day: opened at 15:40, the period runs
        // from 00:00 to 15:40 of that date.
        const QDateTime ahora = Clock::now();
        dt_inicio->setDateTime(QDateTime(ahora.date(), QTime(0, 0)));
        dt_fin->setDateTime(ahora);
        m_puntos_recarga->emptyTable();
        mt_consumo->emptyTable();
        mostrar_totales(0, 0);
    });
}

void TFor_consumoCombustible::closeEvent(QCloseEvent *event)
{
    // The check lets the window close even when Dat_base is already gone.
    if (Dat_base)
        Dat_base->Q_consumo->close();
    QDialog::closeEvent(event);
}

void TFor_consumoCombustible::mostrar_totales(double consumo, double km)
{
    nb_consumo->setText(Numbers::general(consumo));
    ce_km->setText(Numbers::general(km));
}

void TFor_consumoCombustible::consultar()
{
    // Clearing before the queries run means that a failure in either one leaves an empty grid and
    // zero totals, not old rows under a new period.
    mt_consumo->emptyTable();
    mostrar_totales(0, 0);

    DataSet *dispositivos = Dat_base->VT_dispositivos;
    // The field is read only when the device dataset is open and has rows. Otherwise the id is a
    // null string, and both queries still run with it.
    const QString id =
        dispositivos->active() && !dispositivos->isEmpty() ? dispositivos->field(t("ID")).asString() : QString();
    const QDateTime inicio = dt_inicio->dateTime();
    const QDateTime fin = dt_fin->dateTime();
    // Closing first makes open run the query again with the new values. Both queries must
    // therefore declare the parameters id, inicio and fin.
    const auto abrir = [&](SqlQuery *q) {
        q->close();
        q->param(t("id")).setValue(id);
        q->param(t("inicio")).setValue(inicio);
        q->param(t("fin")).setValue(fin);
        q->open();
    };

    SqlQuery *h = Dat_base->Q_histConsumo;
    abrir(h);
    QList<ConsumoCombustible::Historial> historial;
    {
        // The fields are looked up once, outside the loop. Rows are then read by index from 0 to n
        // - 1, with no cursor movement in the loop.
        const Field &fecha = h->field(t("FECHA"));
        const Field &vel = h->field(t("VELOCIDAD"));
        const Field &sensor2 = h->field(t("SENSOR2"));
        const Field &recorrido = h->field(t("RECORRIDO"));
        const int n = h->recordCount();
        historial.reserve(n);
        for (int i = 0; i < n; ++i)
            historial.append({h->valueAt(i, fecha).toDateTime(), h->valueAt(i, vel), h->valueAt(i, sensor2),
                              h->valueAt(i, recorrido)});
    }

    SqlQuery *q = Dat_base->Q_consumo;
    abrir(q);
    // Placed after the open and held until consultar returns, so views on Q_consumo stay suspended
    // while its rows are read and the results are shown.
    Pausa pausa_consumo(q);
    QList<ConsumoCombustible::Lectura> lecturas;
    {
        const auto v = [q](int fila, const char *campo) { return q->valueAt(fila, q->field(t(campo))); };
        const int n = q->recordCount();
        lecturas.reserve(n);
        for (int i = 0; i < n; ++i)
            lecturas.append({v(i, "ID_DISPOSITIVO").toString(), v(i, "FECHA").toDateTime(),
                             v(i, "C_COMBUSTIBLE").toDouble(), v(i, "P_COMBUSTIBLE").toDouble(),
                             v(i, "NIVEL_COMBUSTIBLE").toDouble(), v(i, "RPM").toDouble(), v(i, "NIVEL_LITROS").toDouble()});
    }

    const ConsumoCombustible::Resultado r = ConsumoCombustible::calcular(lecturas, historial);
    {
        // The inner scope ends before the columns are fitted, so the controls of mt_consumo are
        // active again by then. Going to the first record inside it spares the views the
        // intermediate positions.
        Pausa pausa(mt_consumo);
        for (const ConsumoCombustible::Fila &f : r.filas)
            mt_consumo->appendRecord({f.id, f.fecha, f.nivel, f.consumo_total, f.comsumo, f.promedio, f.velocidad, f.rpm,
                                      f.temp, f.nivel_lts});
        mt_consumo->first();
    }
    mostrar_totales(r.total_consumo, r.km_recorridos);
    grd_consumo->fitColumns();
}
