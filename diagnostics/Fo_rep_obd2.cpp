/*
 * Presents the OBD data of one tracker in five tabs: trips, snapshots, sensor history, trouble
 * codes and odometer adjustment. The constructor ties each grid to a dataset of the shared module
 * Dat_rep_obd2, which must already exist. inicializar binds that module to a tracker and resets
 * the periods; after that each query button passes its tab's dates to the module, and the grids
 * show the result through their models. The odometer tab differs: its row is loaded by
 * inicializar, and it is the one place where data can be edited.
 */
#include "Fo_rep_obd2.h"

#include "Da_rep_obd2.h"
#include "ReglasObd.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

TFor_rep_obd2 *For_rep_obd2 = nullptr;

namespace {

QDateTimeEdit *fecha(QHBoxLayout *barra, QWidget *padre, const QString &nombre, const QString &titulo)
{
    // The helper adds to the bar in call order, so label and editor end up side by side and the
    // order of calls is the order on screen.
    barra->addWidget(new QLabel(titulo, padre));
    auto *e = new QDateTimeEdit(padre);
    e->setObjectName(nombre);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    barra->addWidget(e);
    return e;
}

QPushButton *boton(QHBoxLayout *barra, QWidget *padre, const QString &nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    barra->addWidget(b);
    return b;
}

GridColumn columna(const char *campo, const char *titulo, const char *formato = "")
{
    // Captions are read as UTF-8 because one of them contains the degree sign; field names and
    // formats are plain ASCII.
    return GridColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), 0, QString::fromLatin1(formato));
}

} // namespace

TFor_rep_obd2::TFor_rep_obd2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_rep_obd2"));
    resize(814, 558);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    auto *lay = new QVBoxLayout(this);
    PC_obd = new QTabWidget(this);
    PC_obd->setObjectName(QStringLiteral("PC_obd"));
    lay->addWidget(PC_obd);
    TDat_rep_obd2 &m = *Dat_rep_obd2;

    // Trips.
    QHBoxLayout *barra = nullptr;
    QVBoxLayout *col = nullptr;
    // pestana fills in the tab's editors and buttons and hands back its bar and column, to which
    // the controls particular to this tab are added. The variables p, barra and col are reused for
    // each following tab.
    QWidget *p = pestana("rec", QStringLiteral("RECORRIDOS"), de_ini_rec, de_fin_rec, bt_consultar_rec, bt_exportar_rec,
                         &barra, &col);
    barra->addWidget(new QLabel(QStringLiteral("UNIDAD:"), p));
    cb_unidad = new QComboBox(p);
    cb_unidad->setObjectName(QStringLiteral("cb_unidad"));
    // The position in this list is the unit code passed to the module, 0 for litres and 1 for
    // gallons, so the order of the items must not change.
    cb_unidad->addItems({QStringLiteral("Litros"), QStringLiteral("Galones")});
    barra->addWidget(cb_unidad);
    barra->addWidget(new QLabel(QStringLiteral("PVP U."), p));
    ce_pvp = new QDoubleSpinBox(p);
    ce_pvp->setObjectName(QStringLiteral("ce_pvp"));
    ce_pvp->setDecimals(2);
    ce_pvp->setRange(0, 1e6);
    // The price applies to the unit chosen in cb_unidad and is not converted when the unit
    // changes. With 0.39, a trip of 3 litres costs 1.17, and the same trip read as 0.79 gallons
    // costs 0.31.
    ce_pvp->setValue(0.39);
    barra->addWidget(ce_pvp);
    // The stretch comes after the extra controls to keep them next to the buttons; for this reason
    // pestana leaves it to the caller.
    barra->addStretch();
    gr_recorridos = grilla("gr_recorridos", m.Q_recorrido_obd2, p);
    gr_recorridos->setColumns({columna("fecha_acc", "FECHA ENCENDIDO"), columna("fecha", "FECHA APAGADO"),
                               columna("odo2", "RECORRIDO (mts)", "#,##0"), columna("consumo", "CONSUMO", "0.00"),
                               columna("rendimiento", "RENDIMIENTO", "0.00"), columna("costo", "COSTO", "0.00")});
    // The yield is averaged over the trips, each counting the same whatever its length. Trips of
    // 10 km on 1 litre and 90 km on 3 litres have yields 10 and 30 and show 20, not 100 / 4 = 25.
    gr_recorridos->setFooterSummaries({GridSummary(QStringLiteral("consumo"), GridSummaryKind::Sum, QStringLiteral("0.00")),
                                       GridSummary(QStringLiteral("odo2"), GridSummaryKind::Sum, QStringLiteral("#,##0")),
                                       GridSummary(QStringLiteral("costo"), GridSummaryKind::Sum, QStringLiteral("$ 0.00")),
                                       GridSummary(QStringLiteral("rendimiento"), GridSummaryKind::Average,
                                                   QStringLiteral("0.00"))});
    gr_recorridos->setFooterVisible(true);
    col->addWidget(gr_recorridos);

    // Snapshots: the values of the snapshot chosen in the list on the right.
    p = pestana("foto", QStringLiteral("FOTO INSTANTANEA OBD2"), de_ini_foto, de_fin_foto, bt_consultar_foto,
                bt_exportar_foto, &barra, &col);
    barra->addStretch();
    auto *division = new QSplitter(p);
    gr_valores = grilla("gr_valores", m.VT_snatshop, division);
    gr_valores->setColumns({columna("PID", "PID"), columna("DESCRIPCION", "DESCRIPCION"), columna("VALOR", "VALOR")});
    // This grid moves the cursor of Q_snatpshot. The module decodes the new current row into
    // VT_snatshop, and gr_valores displays it without any code in this window.
    gr_fotos = grilla("gr_fotos", m.Q_snatpshot, division);
    gr_fotos->setColumns({columna("fecha", "fecha")});
    division->addWidget(gr_valores);
    division->addWidget(gr_fotos);
    // The indexes follow the order of the addWidget calls: 0 is the values grid, which gets three
    // parts of extra width, and 1 the list of snapshots.
    division->setStretchFactor(0, 3);
    division->setStretchFactor(1, 1);
    col->addWidget(division);

    // Sensor history.
    p = pestana("pids", QStringLiteral("SENSORES (PIDs)"), de_ini_pids, de_fin_pids, bt_consultar_pids, bt_exportar_pids,
                &barra, &col);
    barra->addStretch();
    gr_pids = grilla("gr_pids", m.Q_pids_obd2, p);
    // Here consumo is a stored column of obd2_PIDs shown as a fuel level, not the calculated
    // consumption of the trips tab.
    GridColumn nivel = columna("consumo", "NIVEL COMBUSTIBLE (0x2F)");
    nivel.kind = GridColumnKind::ProgressBar;
    gr_pids->setColumns({columna("fecha", "FECHA"), columna("rpm", "RPM (0x0C)"),
                         columna("odometro", "RECORRIDO DESDE RESETEO ECU (0x31)"), nivel,
                         columna("temperatura", "TEMPERATURA ºC (0x05)")});
    gr_pids->setFooterSummaries({GridSummary(QStringLiteral("rpm"), GridSummaryKind::Average, QStringLiteral("0.00")),
                                 GridSummary(QStringLiteral("temperatura"), GridSummaryKind::Average,
                                             QStringLiteral("0.00"))});
    gr_pids->setFooterVisible(true);
    gr_pids->setReportTitle(QStringLiteral("REGISTRO"));
    col->addWidget(gr_pids);

    // Trouble codes, one line per code.
    p = pestana("dtcs", QStringLiteral("CODIGOS DE ERROR (DTCs)"), de_ini_dtcs, de_fin_dtcs, bt_consultar_dtcs,
                bt_exportar_dtcs, &barra, &col);
    barra->addStretch();
    gr_dtcs = grilla("gr_dtcs", m.Q_obd2_dtcs, p);
    gr_dtcs->setColumns({columna("fecha", "FECHA"), columna("ndtcs", "DTCs")});
    // ndtcs holds one line per code, so rows must grow with their content for all the codes to be
    // seen.
    gr_dtcs->setRowAutoHeight(true);
    col->addWidget(gr_dtcs);

    // Odometer adjustment: only the two adjustment columns are edited, posted by the navigator.
    auto *odo = new QWidget(PC_obd);
    odo->setObjectName(QStringLiteral("tab_odometro"));
    auto *v = new QVBoxLayout(odo);
    nav_obd2 = new Navigator(m.Q_obd2, odo);
    nav_obd2->setObjectName(QStringLiteral("nav_obd2"));
    // The tab adjusts the tracker's existing row, and the module gives Q_obd2 an update statement
    // alone, so the buttons for adding and deleting are hidden.
    for (Navigator::Button b : {Navigator::Insert, Navigator::Append, Navigator::Delete, Navigator::Refresh})
        nav_obd2->setButtonVisible(b, false);
    v->addWidget(nav_obd2);
    gr_obd2 = grilla("gr_obd2", m.Q_obd2, odo);
    // The cast relies on grilla, which installs a DataSetModel on every grid it makes. grilla also
    // leaves the grid read-only, so editing is switched on here both in the model and in the grid.
    auto *modelo = static_cast<DataSetModel *>(gr_obd2->model());
    modelo->setEditable(true);
    modelo->setAutoPost(false);
    gr_obd2->setEditable(true);
    QList<GridColumn> cols = {columna("fecha", "FECHA"),        columna("odometro2", "ODO. GPS"),
                              columna("km_ajuste", "KMs. AJUSTE"), columna("porc_ajuste", "% AJUSTE"),
                              columna("rpm", "RPMx1000"),       columna("consumo", "CONSUMO, Lts."),
                              columna("temperatura", "TEMPERATURA"), columna("odometro", "ODO. OBD2"),
                              columna("ODO", "ODOMETRO (KMs)")};
    // The two editable columns are the ones the update statement of Q_obd2 writes; another column
    // opened for editing here would not be saved.
    for (GridColumn &c : cols)
        c.readOnly = c.field != QLatin1String("km_ajuste") && c.field != QLatin1String("porc_ajuste");
    gr_obd2->setColumns(cols);
    gr_obd2->setColumnDelegate(QStringLiteral("km_ajuste"), new NumberDelegate(-1, gr_obd2));
    gr_obd2->setColumnDelegate(QStringLiteral("porc_ajuste"), new NumberDelegate(-1, gr_obd2));
    v->addWidget(gr_obd2);
    PC_obd->addTab(odo, QStringLiteral("PARAMETROS ODOMETRO"));

    Guard::connect(bt_consultar_rec, &QPushButton::clicked, this, [this] { consultar_recorridos(); });
    Guard::connect(bt_consultar_foto, &QPushButton::clicked, this, [this] {
        Dat_rep_obd2->consultar_snatshops(de_ini_foto->dateTime(), de_fin_foto->dateTime());
        // Opening the snapshots has already decoded the first of them, so both grids have their
        // rows by now and can be fitted.
        gr_fotos->fitColumns();
        gr_valores->fitColumns();
    });
    Guard::connect(bt_consultar_pids, &QPushButton::clicked, this, [this] {
        Dat_rep_obd2->consultar_PIDs(de_ini_pids->dateTime(), de_fin_pids->dateTime());
        gr_pids->fitColumns();
    });
    Guard::connect(bt_consultar_dtcs, &QPushButton::clicked, this, [this] {
        Dat_rep_obd2->consultar_DTCs(de_ini_dtcs->dateTime(), de_fin_dtcs->dateTime());
        gr_dtcs->fitColumns();
    });
    Guard::connect(bt_exportar_rec, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_recorridos); });
    // The export takes the decoded values of the current snapshot, not the list of snapshots.
    Guard::connect(bt_exportar_foto, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_valores); });
    Guard::connect(bt_exportar_pids, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_pids); });
    Guard::connect(bt_exportar_dtcs, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_dtcs); });
}

TFor_rep_obd2::~TFor_rep_obd2()
{
    // These are the six grids made by grilla, whose models show datasets that belong to the
    // module. A further grid made that way has to be added here too.
    for (GridView *g : {gr_recorridos, gr_valores, gr_fotos, gr_pids, gr_dtcs, gr_obd2})
        g->setModel(nullptr);
    if (For_rep_obd2 == this)
        For_rep_obd2 = nullptr;
}

QWidget *TFor_rep_obd2::pestana(const char *nombre, const QString &titulo, QDateTimeEdit *&ini, QDateTimeEdit *&fin,
                                QPushButton *&consultar, QPushButton *&exportar, QHBoxLayout **barra,
                                QVBoxLayout **columna)
{
    // The short name is the suffix of the object names: "rec" gives tab_rec, de_ini_rec,
    // de_fin_rec, bt_consultar_rec and bt_exportar_rec.
    const QString n = QString::fromLatin1(nombre);
    auto *p = new QWidget(PC_obd);
    p->setObjectName(QStringLiteral("tab_") + n);
    auto *v = new QVBoxLayout(p);
    auto *h = new QHBoxLayout;
    v->addLayout(h);
    ini = fecha(h, p, QStringLiteral("de_ini_") + n, QStringLiteral("DESDE:"));
    fin = fecha(h, p, QStringLiteral("de_fin_") + n, QStringLiteral("HASTA:"));
    consultar = boton(h, p, QStringLiteral("bt_consultar_") + n, QStringLiteral("CONSULTAR"));
    exportar = boton(h, p, QStringLiteral("bt_exportar_") + n, QStringLiteral("EXPORTAR A EXCEL"));
    PC_obd->addTab(p, titulo);
    // barra and columna are optional; a caller that adds nothing to the tab can pass null for
    // them.
    if (barra)
        *barra = h;
    if (columna)
        *columna = v;
    return p;
}

GridView *TFor_rep_obd2::grilla(const char *nombre, DataSet *ds, QWidget *padre)
{
    auto *g = new GridView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    // The model belongs to the window: the grid is gone before its model goes.
    auto *modelo = new DataSetModel(ds, this);
    g->setModel(modelo);
    g->setEditable(false);
    // Selecting a row moves the dataset's cursor too, on which the snapshot tab depends to change
    // the decoded values.
    g->setFollowsCursor(true);
    g->tableView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

bool TFor_rep_obd2::inicializar(const QString &id)
{
    const bool hay = Dat_rep_obd2->inicializar(id);
    // The clock is read once, so all tabs get the same period: opened at 14:30, they run from
    // 00:00 of that day to 14:30. The dates are reset even when the tracker has no OBD row, and
    // the result tells the caller which case it is.
    const QDateTime ahora = Clock::now();
    for (QDateTimeEdit *e : {de_ini_rec, de_ini_foto, de_ini_pids, de_ini_dtcs})
        e->setDateTime(ReglasObd::inicio_dia(ahora.date()));
    for (QDateTimeEdit *e : {de_fin_rec, de_fin_foto, de_fin_pids, de_fin_dtcs})
        e->setDateTime(ahora);
    // Index 0 is the trips tab, the first one the constructor adds.
    PC_obd->setCurrentIndex(0);
    // The odometer row was loaded by the call above and has no query button, so its columns are
    // fitted here; the other grids are fitted after their own queries.
    gr_obd2->fitColumns();
    return hay;
}

void TFor_rep_obd2::consultar_recorridos()
{
    // The unit is read once and used for both captions and for the query, so the headings match
    // the figures below them.
    const int unidad = cb_unidad->currentIndex();
    gr_recorridos->setColumnCaption(QStringLiteral("consumo"), ReglasObd::titulo_consumo(unidad));
    gr_recorridos->setColumnCaption(QStringLiteral("rendimiento"), ReglasObd::titulo_rendimiento(unidad));
    Dat_rep_obd2->consultar_recorrido(de_ini_rec->dateTime(), de_fin_rec->dateTime(), unidad, ce_pvp->value());
    gr_recorridos->fitColumns();
}
