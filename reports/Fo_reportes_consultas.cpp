// The tabs over the report datasets of the main data module: alerts, events, infractions,
// kilometres, tag readings, padlock trips, OBD odometers and vehicles.
#include "Fo_reportes.h"
#include "Fo_reportes_tira.h"

#include "Da_base.h"
#include "Da_iconos.h"
#include "Fo_detalle_posicion.h"
#include "Fo_recorrido.h"
#include "Fo_reportes_reglas.h"
#include "base/Clock.h"
#include "chart/ChartView.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "print/PanelPrinter.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>

namespace {

// Captions are decoded as UTF-8 because some hold accents: the "ó" of "Registro de posición" takes
// two bytes, which a Latin-1 reading would turn into two wrong characters.
QString t(const char *s) { return QString::fromUtf8(s); }

// Re-runs a report query with the period and the user code.
void periodo(SqlQuery *q, const QDateTime &desde, const QDateTime &hasta)
{
    // The query is closed before its parameters change and reopened afterwards, so the rows shown
    // belong to the new period and not to the previous run. The user code is read on each call, so
    // a report follows whoever is signed in at that moment.
    q->close();
    q->param(QStringLiteral("fec_ini")).setValue(desde);
    q->param(QStringLiteral("fec_fin")).setValue(hasta);
    q->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q->open();
}

// The counterpart of periodo for reports without dates, the OBD odometers and the vehicles: same
// close, set and open order, with the user code as the only parameter.
void usuario(SqlQuery *q)
{
    q->close();
    q->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q->open();
}

} // namespace

// EXPORTAR and IMPRIMIR of a tab's grid.
static void conectar_salidas(TFor_reportes *w, QPushButton *exportar, QPushButton *imprimir, GridView *grid,
                             bool ajustar)
{
    // The lambdas copy the grid pointer, not a reference to the window's member. Callers must
    // therefore create the grid first; called earlier, this would store the null the member starts
    // with.
    Guard::connect(exportar, &QPushButton::clicked, w, [grid] { Devexpress->aExcelnew(grid); });
    // A null imprimir leaves printing to the caller, as the vehicles tab does; ajustar then has no
    // effect.
    if (imprimir)
        Guard::connect(imprimir, &QPushButton::clicked, w, [w, grid, ajustar] {
            GridPrintOptions o;
            // Alerts and events pass false here; infractions, kilometres, tag readings, padlocks
            // and odometers pass true.
            o.fitToWidth = ajustar;
            GridPrinter::preview(*grid, o, w);
        });
}

// Each tab is built in its own block so that both can use the names columna and tira. The order
// inside is the same: filter strip, grid, registration of the CONSULTAR button, then the outputs,
// which need the finished grid.
void TFor_reportes::crear_alertas_eventos()
{
    {
        QVBoxLayout *columna = nullptr;
        QHBoxLayout *tira = Tira::crear(tab_alertas, &columna);
        ed_alertas_desde = Tira::fecha(tira, "ed_alertas_desde", t("DESDE"), true);
        ed_alertas_hasta = Tira::fecha(tira, "ed_alertas_hasta", t("HASTA"), true);
        bt_alertas_consultar = Tira::boton(tira, "bt_alertas_consultar", t("CONSULTAR"));
        bt_alertas_exportar = Tira::boton(tira, "bt_alertas_exportar", t("EXPORTAR"));
        bt_alertas_imprimir = Tira::boton(tira, "bt_alertas_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        // Each column pairs a dataset field with the caption shown, and the two can differ:
        // ID_MAIL appears as PLACA and NGRUPO as GRUPO. Code that reads rows must use the field
        // name, not the caption.
        grd_alertas = rejilla(tab_alertas, Dat_base->Q_alertas,
                              {GridColumn(t("ALERTA"), t("ALERTA")), GridColumn(t("FECHA"), t("FECHA")),
                               GridColumn(t("NGRUPO"), t("GRUPO")), GridColumn(t("ID_MAIL"), t("PLACA")),
                               GridColumn(t("DESCRIPCION"), t("DESCRIPCION")), GridColumn(t("VEL"), t("VEL")),
                               GridColumn(t("LAT"), t("LAT")), GridColumn(t("LON"), t("LON"))});
        grd_alertas->setObjectName(t("grd_alertas"));
        grd_alertas->setReportTitle(t("ALERTAS"));
        columna->addWidget(grd_alertas);
        // Registration in m_consultar is what lets poner_ocupado disable this button while a
        // report runs. A button left out would stay enabled, although consultar would still refuse
        // its click.
        m_consultar << bt_alertas_consultar;
        // The outer lambda answers the click and the inner one is the work handed to consultar, so
        // the query runs with the window marked busy. Calling consultar_alertas directly would
        // bypass that lock.
        Guard::connect(bt_alertas_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_alertas(); }); });
        conectar_salidas(this, bt_alertas_exportar, bt_alertas_imprimir, grd_alertas, false);
    }
    {
        QVBoxLayout *columna = nullptr;
        QHBoxLayout *tira = Tira::crear(tab_eventos, &columna);
        ed_eventos_desde = Tira::fecha(tira, "ed_eventos_desde", t("DESDE"), false);
        ed_eventos_hasta = Tira::fecha(tira, "ed_eventos_hasta", t("HASTA"), false);
        bt_eventos_consultar = Tira::boton(tira, "bt_eventos_consultar", t("CONSULTAR"));
        bt_eventos_exportar = Tira::boton(tira, "bt_eventos_exportar", t("EXPORTAR"));
        bt_eventos_imprimir = Tira::boton(tira, "bt_eventos_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        grd_eventos = rejilla(tab_eventos, Dat_base->Q_eventos,
                              {GridColumn(t("ALERTA"), t("EVENTO")), GridColumn(t("FECHA"), t("FECHA")),
                               GridColumn(t("NGRUPO"), t("GRUPO")), GridColumn(t("DESCRIPCION"), t("DESCRIPCION")),
                               GridColumn(t("ID_MAIL"), t("PLACA")), GridColumn(t("VEL"), t("VEL")),
                               GridColumn(t("LAT"), t("LAT")), GridColumn(t("LON"), t("LON")),
                               GridColumn(t("ID_DISPOSITIVO"), QString(), 0, QString())});
        // The device code is of no use to the reader, so its column is hidden. The context menu is
        // unaffected, because detalle_posicion takes the code from the dataset row by field name.
        grd_eventos->setColumnVisible(t("ID_DISPOSITIVO"), false);
        grd_eventos->setObjectName(t("grd_eventos"));
        grd_eventos->setReportTitle(t("EVENTOS"));
        columna->addWidget(grd_eventos);
        auto *menu = new QMenu(this);
        ac_detalle_posicion = menu->addAction(t("Detalle de posicion"));
        ac_detalle_posicion->setObjectName(t("ac_detalle_posicion"));
        // The empty last argument means that no speed field is read, so the position's icon is
        // requested for speed 0.
        Guard::connect(ac_detalle_posicion, &QAction::triggered, this, [this] {
            detalle_posicion(grd_eventos, Dat_base->Q_eventos, t("ID_DISPOSITIVO"), QString());
        });
        grd_eventos->setContextMenu(menu);
        m_consultar << bt_eventos_consultar;
        Guard::connect(bt_eventos_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_eventos(); }); });
        conectar_salidas(this, bt_eventos_exportar, bt_eventos_imprimir, grd_eventos, false);
    }
}

// Lays out three inner tabs over four datasets. One CONSULTAR refreshes the three queries among
// them, while the score table MT_calificacion is edited in place and not queried here. EXPORTAR
// and IMPRIMIR act on the REGISTRO grid whichever inner tab is in front.
void TFor_reportes::crear_infracciones()
{
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_infracciones, &columna);
    ed_infracciones_desde = Tira::fecha(tira, "ed_infracciones_desde", t("DESDE"), false);
    ed_infracciones_hasta = Tira::fecha(tira, "ed_infracciones_hasta", t("HASTA"), false);
    bt_infracciones_consultar = Tira::boton(tira, "bt_infracciones_consultar", t("CONSULTAR"));
    bt_infracciones_exportar = Tira::boton(tira, "bt_infracciones_exportar", t("EXPORTAR"));
    bt_infracciones_imprimir = Tira::boton(tira, "bt_infracciones_imprimir", t("IMPRIMIR"));
    tira->addStretch();

    pc_infracciones = new QTabWidget(tab_infracciones);
    pc_infracciones->setObjectName(t("pc_infracciones"));
    columna->addWidget(pc_infracciones);
    // The pages are created without a parent because addTab gives them one; from then on the tab
    // widget's object tree owns and deletes them.
    tab_inf_registro = new QWidget;
    tab_inf_estadistica = new QWidget;
    tab_inf_puntajes = new QWidget;
    tab_inf_puntajes->setObjectName(t("tab_inf_puntajes"));
    pc_infracciones->addTab(tab_inf_registro, t("REGISTRO"));
    pc_infracciones->addTab(tab_inf_estadistica, t("ESTADISTICA"));
    pc_infracciones->addTab(tab_inf_puntajes, t("TABLA DE PUNTAJES"));

    // REGISTRO
    auto *v = new QVBoxLayout(tab_inf_registro);
    grd_rinfracciones = rejilla(tab_inf_registro, Dat_base->Q_rinfracciones,
                                {GridColumn(t("FECHA"), t("FECHA")), GridColumn(t("CONDUCTOR"), t("CONDUCTOR")),
                                 GridColumn(t("DESCRIPCION"), t("DISPOSITIVO")), GridColumn(t("ID_MAIL"), t("PLACA")),
                                 GridColumn(t("ALERTA"), t("ALERTA")), GridColumn(t("VEL"), t("VEL")),
                                 GridColumn(t("ID")), GridColumn(t("LAT")), GridColumn(t("LON"))});
    // These three fields serve the position pop-up and would only clutter the list. The names must
    // match the columns declared above, as hiding works by field name.
    for (const char *oculto : {"ID", "LAT", "LON"})
        grd_rinfracciones->setColumnVisible(t(oculto), false);
    grd_rinfracciones->setObjectName(t("grd_rinfracciones"));
    grd_rinfracciones->setReportTitle(t("INFRACCIONES"));
    v->addWidget(grd_rinfracciones);
    auto *menu = new QMenu(this);
    ac_registro_infraccion = menu->addAction(t("Registro de posición"));
    ac_registro_infraccion->setObjectName(t("ac_registro_infraccion"));
    Guard::connect(ac_registro_infraccion, &QAction::triggered, this, [this] {
        // This list has a speed field, so the pop-up's icon is chosen with the speed of the
        // infraction and not with 0.
        detalle_posicion(grd_rinfracciones, Dat_base->Q_rinfracciones, t("ID"), t("VEL"));
    });
    grd_rinfracciones->setContextMenu(menu);

    // ESTADISTICA: the grid and its chart
    auto *ve = new QVBoxLayout(tab_inf_estadistica);
    pc_estadistica = new QTabWidget(tab_inf_estadistica);
    ve->addWidget(pc_estadistica);
    // The grid and the chart below share Q_infracciones, so reopening that query serves both and
    // their figures come from the same rows.
    grd_infracciones = rejilla(pc_estadistica, Dat_base->Q_infracciones,
                               {GridColumn(t("CONDUCTOR"), t("CONDUCTOR")),
                                GridColumn(t("DESCRIPCION"), t("DESCRIPCION")),
                                GridColumn(t("INFRACCIONES"), t("INFRACCIONES")),
                                GridColumn(t("CALIFICACION"), t("CALIFICACION"))});
    grd_infracciones->setObjectName(t("grd_infracciones"));
    grd_infracciones->setFitToWidth(true);
    pc_estadistica->addTab(grd_infracciones, t("REGISTRO"));
    ch_infracciones = new ChartView(pc_estadistica);
    ch_infracciones->setObjectName(t("ch_infracciones"));
    ch_infracciones->setKind(ChartKind::Bar);
    ch_infracciones->setDataSet(Dat_base->Q_infracciones);
    // Each bar takes its label from DESCRIPCION and its height from INFRACCIONES: a row with the
    // count 7 gives a bar of 7 marked with that value. With the values on the bars and a single
    // series, the legend is left out.
    ch_infracciones->setLabelField(t("DESCRIPCION"));
    ch_infracciones->setValueField(t("INFRACCIONES"), t("INFRACCIONES"));
    ch_infracciones->setMarks(ChartMarks::Value);
    ch_infracciones->setLegend(ChartLegend::None);
    pc_estadistica->addTab(ch_infracciones, t("GRAFICO"));

    // TABLA DE PUNTAJES: the scores and the counts rated with them
    auto *vp = new QVBoxLayout(tab_inf_puntajes);
    auto *partes = new QSplitter(Qt::Vertical, tab_inf_puntajes);
    vp->addWidget(partes);
    auto *arriba = new QWidget;
    auto *va = new QVBoxLayout(arriba);
    va->setContentsMargins(0, 0, 0, 0);
    // The scores start as an ordinary read-only grid from rejilla; the lines that follow reverse
    // its multiple selection and its editing lock for this grid alone.
    grd_calificacion = rejilla(arriba, Dat_base->MT_calificacion,
                               {GridColumn(t("INFRACCION"), t("INFRACCION")), GridColumn(t("PUNTAJE"), t("PUNTAJE"))});
    grd_calificacion->setObjectName(t("grd_calificacion"));
    grd_calificacion->setMultiSelect(false);
    // Edited row by row through the navigator: edit, change the cells, post or cancel.
    if (auto *modelo = qobject_cast<DataSetModel *>(grd_calificacion->model())) {
        // rejilla returns only the view, so the model is reached through it. With automatic edit
        // and post both off, typing in a cell neither opens a row nor saves one by itself; the
        // user does both with the navigator.
        modelo->setEditable(true);
        modelo->setAutoPost(false);
        modelo->setAutoEdit(false);
    }
    // Editing has to be enabled in the view as well as in the model, since rejilla switched it off
    // in the view. The grid also follows the dataset's cursor, because the navigator acts on the
    // dataset's current row and that must be the row the user sees focused.
    grd_calificacion->setEditable(true);
    grd_calificacion->setFollowsCursor(true);
    nv_calificacion = new Navigator(Dat_base->MT_calificacion, arriba);
    nv_calificacion->setObjectName(t("nv_calificacion"));
    // Movement is done in the grid itself, and hiding Insert, Append and Delete leaves no button
    // that adds or removes a score. What the user can do here is change the existing ones.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert,
                                Navigator::Append, Navigator::Delete})
        nv_calificacion->setButtonVisible(b, false);
    va->addWidget(nv_calificacion);
    va->addWidget(grd_calificacion);
    // The splitter takes over arriba, which was created without a parent. The order of insertion
    // sets the layout: scores above, the counts rated with them below.
    partes->addWidget(arriba);
    grd_continf = rejilla(partes, Dat_base->Q_continf,
                          {GridColumn(t("ALERTA"), t("ALERTA")), GridColumn(t("DESCRIPCION"), t("DESCRIPCION")),
                           GridColumn(t("CONDUCTOR"), t("CONDUCTOR")), GridColumn(t("INFRACCION"), t("CANTIDAD")),
                           GridColumn(t("CALIFICACION"), t("CALIFICACION"))});
    grd_continf->setObjectName(t("grd_continf"));
    partes->addWidget(grd_continf);

    m_consultar << bt_infracciones_consultar;
    Guard::connect(bt_infracciones_consultar, &QPushButton::clicked, this,
                   [this] { consultar([this] { consultar_infracciones(); }); });
    // The outputs are tied to grd_rinfracciones only; the statistics, the chart and the scores are
    // not exported or printed from this strip.
    conectar_salidas(this, bt_infracciones_exportar, bt_infracciones_imprimir, grd_rinfracciones, true);
}

// Uses whole days instead of date and time editors, in line with consultar_kilometraje, which
// passes plain dates to its query.
void TFor_reportes::crear_kilometraje()
{
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_kilometraje, &columna);
    ed_kms_desde = Tira::dia(tira, "ed_kms_desde", t("DESDE"));
    ed_kms_hasta = Tira::dia(tira, "ed_kms_hasta", t("HASTA"));
    bt_kms_consultar = Tira::boton(tira, "bt_kms_consultar", t("CONSULTAR"));
    bt_kms_exportar = Tira::boton(tira, "bt_kms_exportar", t("EXPORTAR"));
    bt_kms_imprimir = Tira::boton(tira, "bt_kms_imprimir", t("IMPRIMIR"));
    tira->addStretch();
    grd_kms = rejilla(tab_kilometraje, Dat_base->Q_rep_kms_total,
                      {GridColumn(t("FECHA"), t("FECHA"), 0, t("dd/mm/yyyy")),
                       GridColumn(t("KMS"), t("RECORRIDO"), 0, t("0.00")),
                       GridColumn(t("RENDIMIENTO_GALON"), t("RENDIMIENTO/GALON")),
                       GridColumn(t("CONSUMO"), t("CONSUMO"), 0, t("0.00")), GridColumn(t("NGRUPO"), t("GRUPO")),
                       GridColumn(t("NDISPOSITIVO"), t("DISPOSITIVO"))});
    grd_kms->setObjectName(t("grd_kms"));
    // Rows are grouped per device and sorted by date within each group. The summary adds up KMS,
    // and the quoted part of its format is literal text: days of 12.50 and 7.25 for one device
    // give "KMS TOTAL 19.75".
    grd_kms->setGroupBy({t("NDISPOSITIVO")});
    grd_kms->sortBy(t("FECHA"));
    grd_kms->setGroupSummaries({GridSummary(t("KMS"), GridSummaryKind::Sum, t("\"KMS TOTAL \"0.00"))});
    grd_kms->setReportTitle(t("KILOMETRAJE"));
    columna->addWidget(grd_kms);
    m_consultar << bt_kms_consultar;
    Guard::connect(bt_kms_consultar, &QPushButton::clicked, this,
                   [this] { consultar([this] { consultar_kilometraje(); }); });
    conectar_salidas(this, bt_kms_exportar, bt_kms_imprimir, grd_kms, true);
}

// Both tabs follow the pattern of the alerts tab, each with a context menu of its own: a tag
// reading opens the position detail, a padlock trip opens the route window.
void TFor_reportes::crear_rfid_candados()
{
    {
        QVBoxLayout *columna = nullptr;
        QHBoxLayout *tira = Tira::crear(tab_rfid, &columna);
        ed_rfid_desde = Tira::fecha(tira, "ed_rfid_desde", t("DESDE"), false);
        ed_rfid_hasta = Tira::fecha(tira, "ed_rfid_hasta", t("HASTA"), false);
        bt_rfid_consultar = Tira::boton(tira, "bt_rfid_consultar", t("CONSULTAR"));
        bt_rfid_exportar = Tira::boton(tira, "bt_rfid_exportar", t("EXPORTAR"));
        bt_rfid_imprimir = Tira::boton(tira, "bt_rfid_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        grd_rfid = rejilla(tab_rfid, Dat_base->Q_rfid,
                           {GridColumn(t("ID_MAIL"), t("PLACA")), GridColumn(t("FECHA"), t("FECHA")),
                            GridColumn(t("DESCRIPCION"), t("DISPOSITIVO")), GridColumn(t("COD_RFID"), t("RFID")),
                            GridColumn(t("DESC1"), t("DESCRIPCION 1")), GridColumn(t("DESC2"), t("DESCRIPCION 2")),
                            GridColumn(t("ID")), GridColumn(t("LAT")), GridColumn(t("LON"))});
        // ID, LAT and LON are what detalle_posicion needs from a reading, so they are carried
        // along but not displayed.
        for (const char *oculto : {"ID", "LAT", "LON"})
            grd_rfid->setColumnVisible(t(oculto), false);
        grd_rfid->setObjectName(t("grd_rfid"));
        grd_rfid->setReportTitle(t("RFID"));
        columna->addWidget(grd_rfid);
        auto *menu = new QMenu(this);
        ac_registro_rfid = menu->addAction(t("Registro de posición"));
        ac_registro_rfid->setObjectName(t("ac_registro_rfid"));
        // Tag readings list no speed, so an empty field name is passed and the icon is requested
        // for speed 0.
        Guard::connect(ac_registro_rfid, &QAction::triggered, this,
                       [this] { detalle_posicion(grd_rfid, Dat_base->Q_rfid, t("ID"), QString()); });
        grd_rfid->setContextMenu(menu);
        m_consultar << bt_rfid_consultar;
        Guard::connect(bt_rfid_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_rfid(); }); });
        conectar_salidas(this, bt_rfid_exportar, bt_rfid_imprimir, grd_rfid, true);
    }
    {
        QVBoxLayout *columna = nullptr;
        // The padlock page is cxTabSheet2, the one that mostrar_candados shows or hides. Its
        // contents are built in either case, so showing it later needs no further setup.
        QHBoxLayout *tira = Tira::crear(cxTabSheet2, &columna);
        ed_candados_desde = Tira::fecha(tira, "ed_candados_desde", t("DESDE"), false);
        ed_candados_hasta = Tira::fecha(tira, "ed_candados_hasta", t("HASTA"), false);
        bt_candados_consultar = Tira::boton(tira, "bt_candados_consultar", t("CONSULTAR"));
        bt_candados_exportar = Tira::boton(tira, "bt_candados_exportar", t("EXPORTAR"));
        bt_candados_imprimir = Tira::boton(tira, "bt_candados_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        // The fields of this query are named in lower case, unlike those of the other grids here.
        // The list does not include id_dispositivo, which recorrido_candado reads straight from
        // the dataset, so the query has to keep returning it.
        grd_candados = rejilla(
            cxTabSheet2, Dat_base->Q_rep_candados,
            {GridColumn(t("grupo"), t("GRUPO")), GridColumn(t("cliente"), t("CLIENTE")),
             GridColumn(t("dispositivo"), t("CANDADO")), GridColumn(t("contenedor"), t("CONTENEDOR")),
             GridColumn(t("puerto_salida"), t("PUERTO SALIDA")), GridColumn(t("sello_salida"), t("SELLO SALIDA")),
             GridColumn(t("puerto_carga"), t("PUERTO CARGA")), GridColumn(t("sello_carga"), t("SELLO CARGA")),
             GridColumn(t("puerto_entrega"), t("PUERTO ENTREGA")), GridColumn(t("sello_entrega"), t("SELLO ENTREGA")),
             GridColumn(t("vehiculos"), t("VEHICULOS")), GridColumn(t("conductores"), t("CONDUCTORES")),
             GridColumn(t("kms"), t("RECORRIDO"), 0, t("0.00")), GridColumn(t("paradas"), t("PARADAS")),
             GridColumn(t("max_vel"), t("VEL. MAX")), GridColumn(t("fecha_inicio"), t("INICIO")),
             GridColumn(t("fecha_fin"), t("FIN")), GridColumn(t("estado"), t("ESTADO"))});
        grd_candados->setObjectName(t("grd_candados"));
        grd_candados->setReportTitle(t("CANDADOS"));
        columna->addWidget(grd_candados);
        auto *menu = new QMenu(this);
        ac_recorrido_candado = menu->addAction(t("Recorrido"));
        ac_recorrido_candado->setObjectName(t("ac_recorrido_candado"));
        Guard::connect(ac_recorrido_candado, &QAction::triggered, this, [this] { recorrido_candado(); });
        grd_candados->setContextMenu(menu);
        m_consultar << bt_candados_consultar;
        Guard::connect(bt_candados_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_candados(); }); });
        conectar_salidas(this, bt_candados_exportar, bt_candados_imprimir, grd_candados, true);
    }
}

// Neither tab has date editors, because both reports depend on the user alone. The OBD strip and
// grid sit on a page of an inner tab widget, so they are built on that page and not on tab_obd.
void TFor_reportes::crear_obd_vehiculos()
{
    {
        auto *v = new QVBoxLayout(tab_obd);
        auto *sub = new QTabWidget(tab_obd);
        v->addWidget(sub);
        auto *pagina = new QWidget;
        sub->addTab(pagina, t("ODOMETRO OBD"));
        QVBoxLayout *columna = nullptr;
        QHBoxLayout *tira = Tira::crear(pagina, &columna);
        bt_obd_consultar = Tira::boton(tira, "bt_obd_consultar", t("CONSULTAR"));
        bt_obd_exportar = Tira::boton(tira, "bt_obd_exportar", t("EXPORTAR"));
        bt_obd_imprimir = Tira::boton(tira, "bt_obd_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        grd_odometro = rejilla(pagina, Dat_base->Q_odometro,
                               {GridColumn(t("UFECHA"), t("FECHA U. REPORTE")),
                                GridColumn(t("DESCRIPCION"), t("VEHICULO")), GridColumn(t("ID_MAIL"), t("PLACA")),
                                GridColumn(t("odo"), t("ODOMETRO"))});
        grd_odometro->setObjectName(t("grd_odometro"));
        grd_odometro->setReportTitle(t("ODOMETRO OBD"));
        columna->addWidget(grd_odometro);
        m_consultar << bt_obd_consultar;
        Guard::connect(bt_obd_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_obd(); }); });
        conectar_salidas(this, bt_obd_exportar, bt_obd_imprimir, grd_odometro, true);
    }
    {
        QVBoxLayout *columna = nullptr;
        QHBoxLayout *tira = Tira::crear(tab_vehiculos, &columna);
        bt_vehiculos_consultar = Tira::boton(tira, "bt_vehiculos_consultar", t("CONSULTAR"));
        bt_vehiculos_exportar = Tira::boton(tira, "bt_vehiculos_exportar", t("EXPORTAR"));
        bt_vehiculos_imprimir = Tira::boton(tira, "bt_vehiculos_imprimir", t("IMPRIMIR"));
        tira->addStretch();
        // The photo column is prepared apart because its kind must be changed to an image after
        // construction; left as an ordinary column, FOTO would not be drawn as a picture.
        GridColumn foto(t("FOTO"), t("FOTO"), 90);
        foto.kind = GridColumnKind::Image;
        grd_vehiculos = rejilla(
            tab_vehiculos, Dat_base->Q_rep_vehiculos,
            {GridColumn(t("CONDUCTOR"), t("CONDUCTOR")), GridColumn(t("TIPO_SANGRE"), t("TIPO_SANGRE")),
             GridColumn(t("TIPO_LICENCIA"), t("TIPO_LICENCIA")), GridColumn(t("TELEFONO"), t("TELEFONO")),
             GridColumn(t("DIRECCION"), t("DIRECCION")), GridColumn(t("EMAIL"), t("EMAIL")),
             GridColumn(t("EMPRESA_SEGUROS"), t("EMPRESA_SEGUROS")),
             GridColumn(t("EXPIRACION_LICENCIA"), t("EXPIRACION_LICENCIA"), 0, t("dd/mm/yyyy")),
             GridColumn(t("RESTRICCION_LICENCIA"), t("RESTRICCION_LICENCIA")), GridColumn(t("ZONA"), t("ZONA")),
             GridColumn(t("CIUDAD"), t("CIUDAD")), GridColumn(t("DATOS_EXTRA"), t("DATOS_EXTRA")),
             GridColumn(t("DESCRIPCION"), t("DESCRIPCION")), foto});
        grd_vehiculos->setObjectName(t("grd_vehiculos"));
        // Same figure as the width of the FOTO column, which gives the picture a square cell.
        // Change the two together.
        grd_vehiculos->setRowHeight(90);
        grd_vehiculos->setReportTitle(t("VEHICULOS"));
        columna->addWidget(grd_vehiculos);
        m_consultar << bt_vehiculos_consultar;
        Guard::connect(bt_vehiculos_consultar, &QPushButton::clicked, this,
                       [this] { consultar([this] { consultar_vehiculos(); }); });
        // EXPORTAR writes the grid; IMPRIMIR prints the whole tab, the grid in full.
        conectar_salidas(this, bt_vehiculos_exportar, nullptr, grd_vehiculos, false);
        // The print goes through the panel printer and not GridPrinter, which is why
        // conectar_salidas was given no print button. The page setup starts from the report
        // defaults and only its title is replaced.
        Guard::connect(bt_vehiculos_imprimir, &QPushButton::clicked, this, [this] {
            PageSetup setup = PageSetup::report();
            setup.title = t("VEHICULOS");
            PanelPrinter::preview(tab_vehiculos, setup, true, this);
        });
    }
}

// --- CONSULTAR of each tab ----------------------------------------------------------------------

void TFor_reportes::consultar_alertas()
{
    // The editors are read at the moment of the click, and the columns are fitted after the query
    // opens, since fitting earlier would measure the old contents.
    periodo(Dat_base->Q_alertas, ed_alertas_desde->dateTime(), ed_alertas_hasta->dateTime());
    grd_alertas->fitColumns();
}

void TFor_reportes::consultar_eventos()
{
    periodo(Dat_base->Q_eventos, ed_eventos_desde->dateTime(), ed_eventos_hasta->dateTime());
    grd_eventos->fitColumns();
}

void TFor_reportes::consultar_infracciones()
{
    // The period is read once and used for all three queries, so the register, the statistics and
    // the rated counts cover the same span. All are refreshed together, whichever inner tab is
    // visible, so switching tabs needs no new query.
    const QDateTime desde = ed_infracciones_desde->dateTime();
    const QDateTime hasta = ed_infracciones_hasta->dateTime();
    periodo(Dat_base->Q_rinfracciones, desde, hasta);
    periodo(Dat_base->Q_infracciones, desde, hasta);
    periodo(Dat_base->Q_continf, desde, hasta);
    grd_rinfracciones->fitColumns();
    grd_infracciones->fitColumns();
    grd_continf->fitColumns();
}

// Does not go through periodo because that helper passes date and time values. Here the parameters
// are plain dates, so no hour from an editor can cut part of a day off; the close, set and open
// order is the same.
void TFor_reportes::consultar_kilometraje()
{
    SqlQuery *q = Dat_base->Q_rep_kms_total;
    q->close();
    q->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q->param(QStringLiteral("fec_ini")).setValue(ed_kms_desde->date());
    q->param(QStringLiteral("fec_fin")).setValue(ed_kms_hasta->date());
    q->open();
    grd_kms->fitColumns();
}

void TFor_reportes::consultar_rfid()
{
    periodo(Dat_base->Q_rfid, ed_rfid_desde->dateTime(), ed_rfid_hasta->dateTime());
    grd_rfid->fitColumns();
}

void TFor_reportes::consultar_candados()
{
    periodo(Dat_base->Q_rep_candados, ed_candados_desde->dateTime(), ed_candados_hasta->dateTime());
    grd_candados->fitColumns();
}

// No period applies: the query is simply run again for the signed-in user, so pressing CONSULTAR
// is the way to get fresh odometer readings.
void TFor_reportes::consultar_obd()
{
    usuario(Dat_base->Q_odometro);
    grd_odometro->fitColumns();
}

void TFor_reportes::consultar_vehiculos()
{
    usuario(Dat_base->Q_rep_vehiculos);
    grd_vehiculos->fitColumns();
}

// --- pop-ups --------------------------------------------------------------------------------------

namespace {

// The row the user focused in the grid, else the dataset's own; -1 when there is none.
int fila_enfocada(GridView *grid, DataSet *datos)
{
    // A closed or empty dataset has no row to offer, so it is ruled out before the grid or the
    // record number is consulted.
    if (!datos->active() || datos->isEmpty())
        return -1;
    // The grid may be sorted or grouped, so its row on screen is not the dataset's; the source row
    // is asked for instead. It is also checked against the record count, as the index is used to
    // read the dataset directly.
    const int fila = grid->currentSourceRow();
    if (fila >= 0 && fila < datos->recordCount())
        return fila;
    // Record numbers start at 1 and row indexes at 0, so record 3 becomes row 2. A record number
    // of 0 gives -1, which callers already treat as no row.
    return datos->recNo() - 1;
}

} // namespace

// Shared by the events, infractions and tag menus. It reads the focused row, picks an icon, lets
// argumentos_posicion prepare the values and shows the detail window modally. With no row it
// returns without opening anything. If the user asked for tracking there, the device is located in
// the main list and this window closes.
void TFor_reportes::detalle_posicion(GridView *grid, DataSet *datos, const QString &campo_id,
                                     const QString &campo_velocidad)
{
    const int fila = fila_enfocada(grid, datos);
    if (fila < 0)
        return;
    // Values are read by row index and field name, not from the dataset's current record, because
    // the row focused in the grid may be a different one.
    const auto v = [&](const QString &campo) { return datos->valueAt(fila, datos->field(campo)); };
    const double velocidad = campo_velocidad.isEmpty() ? 0 : v(campo_velocidad).toDouble();
    // Without the icon module the icon stays empty and the pop-up still opens, so the detail does
    // not depend on that module being loaded.
    const QString icono =
        Dat_iconos ? Dat_iconos->asignar_icono_url(QString(), Clock::now(), false, velocidad, false) : QString();
    const ReportesReglas::ArgumentosPosicion a = ReportesReglas::argumentos_posicion(
        v(campo_id).toString(), v(QStringLiteral("LAT")).toDouble(), v(QStringLiteral("LON")).toDouble(), icono);
    TFor_detalle_posicion *w = Launcher::window(For_detalle_posicion);
    // The window must be initialised before exec, which blocks until it is closed. The flag
    // seguimiento is read only afterwards, when it holds the user's choice.
    w->inicializar(a.id, a.latitud, a.longitud, a.icono, a.alerta);
    w->exec();
    if (!w->seguimiento)
        return;
    // The main list focuses the device (its grid follows the cursor); this window gives way.
    Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), a.id);
    // The request passes through closeEvent, so it is ignored if a report is running.
    close();
}

// Turns the focused padlock trip into arguments for the route window. The row gives the device,
// the dates and the state, VT_registro gives the sensor calibration, and argumentos_recorrido
// combines them into the caption, the codes and the period. With no focused row nothing opens.
void TFor_reportes::recorrido_candado()
{
    SqlQuery *q = Dat_base->Q_rep_candados;
    const int fila = fila_enfocada(grd_candados, q);
    if (fila < 0)
        return;
    const auto v = [&](const char *campo) { return q->valueAt(fila, q->field(QString::fromLatin1(campo))); };
    ReportesReglas::FilaCandado f;
    f.dispositivo = v("dispositivo").toString();
    f.id_dispositivo = v("id_dispositivo").toString();
    f.fecha_inicio = v("fecha_inicio").toDateTime();
    f.fecha_fin = v("fecha_fin").toDateTime();
    f.estado = v("estado").toString();
    // The calibration of the padlock's own tracker, from its live row.
    ReportesReglas::Sensores s;
    // Asking for four fields at once returns their values as a list in the order of the names.
    // That order has to match the members of Sensores, since the values are assigned by position.
    const QVariant sensores = Dat_base->VT_registro->lookup(
        QStringLiteral("ID"), f.id_dispositivo, QStringLiteral("V_SENSOR1_MIN;V_SENSOR1;V_SENSOR2_MIN;V_SENSOR2"));
    // A result that is not a list means no calibration was obtained, and s keeps its initial
    // values so that the route can still be opened. Within a list, value(n) yields an invalid
    // variant past the end, which converts to 0 instead of failing.
    if (sensores.typeId() == QMetaType::QVariantList) {
        const QVariantList l = sensores.toList();
        s = {l.value(0).toDouble(), l.value(1).toDouble(), l.value(2).toDouble(), l.value(3).toDouble()};
    }
    const ReportesReglas::ArgumentosRecorrido a = ReportesReglas::argumentos_recorrido(f, s);
    TFor_recorrido *w = Launcher::window(For_recorrido);
    w->setWindowTitle(a.caption);
    w->inicializar(a.v_id, a.v_plan, a.v_rendimiento, a.s1min, a.s1, a.s2min, a.s2);
    // The dates are written after inicializar, so the trip's period stands whatever that call puts
    // in the editors.
    w->cxDateEdit1->setDateTime(a.desde);
    // Only a trip with con_fin set brings its own end date and stop minutes. Otherwise both
    // controls keep what the window already has, so a.hasta and a.minutos_parada should not be
    // relied on in that case.
    if (a.con_fin) {
        w->cxDateEdit2->setDateTime(a.hasta);
        w->cxSpinEdit1->setValue(a.minutos_parada);
    }
    w->exec();
}
