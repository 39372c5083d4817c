/*
 * Presents the fleet's maintenance orders, their history, the event and document catalogues, and
 * the vouchers and documents of vehicles and drivers, one tab for each. The window holds only the
 * controls: the queries and the operations on them belong to RegistroMantenimientos, and the grids
 * and navigators are attached to those queries. A button handler asks the register to run a query,
 * enables the controls that depend on it and refreshes the status bar. Call inicializar before
 * showing, because it selects the device and resets the tabs. Row colours are computed for each
 * drawn cell from other columns of the same row.
 */
#include "Fo_mantenimientos.h"

#include "Fo_ayudaMantenimientos.h"
#include "ReglasMantenimiento.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/FileDialogs.h"
#include "ui/EditorWidgets.h"
#include "ui/Editors.h"
#include "ui/FieldBinding.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"
#include "ui/RegisterStatus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_mantenimientos *For_mantenimientos = nullptr;

namespace R = ReglasMantenimiento;

namespace {

QPushButton *boton(const QString &nombre, const QString &texto, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    return b;
}

// Field names and formats are plain Latin-1, but titles are read as UTF-8 so that they may hold
// accents. The defaults, width 0 and an empty format, leave both unset.
GridColumn columna(const char *campo, const char *titulo, int ancho = 0, const char *formato = "")
{
    return GridColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), ancho, QString::fromLatin1(formato));
}

GridColumn casilla(const char *campo, const char *titulo)
{
    GridColumn c = columna(campo, titulo, 80);
    c.kind = GridColumnKind::CheckBox;
    return c;
}

// A column that shows a looked-up name instead of its key.
GridColumn nombre(const char *campo, const char *titulo, int ancho)
{
    GridColumn c = columna(campo, titulo, ancho);
    c.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return c;
}

// Read-only for this column alone, inside a grid that is otherwise editable. It serves values the
// user should see but not type, such as the remaining days or the document state.
GridColumn fija(const char *campo, const char *titulo, int ancho = 0, const char *formato = "")
{
    GridColumn c = columna(campo, titulo, ancho, formato);
    c.readOnly = true;
    return c;
}

// The column is not shown but stays in the grid, so valorColumna can read it. The catalogues use
// it for distribuidor, which decides whether a row is locked and how it is coloured.
GridColumn oculta(const char *campo)
{
    GridColumn c = columna(campo, "");
    c.visible = false;
    return c;
}

// The integers carry blue in the high byte and red in the low one, the reverse of the usual web
// order. The window background 0xFFEFE3 is thus red 227, green 239, blue 255, a light blue, and
// 0x0000FF is pure red.
QColor color(int bgr) { return colorFromBgr(bgr); }

} // namespace

TFor_mantenimientos::TFor_mantenimientos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_mantenimientos"));
    // The register comes first because construir hands its queries to the grids. The members below
    // are shortcuts to queries the register holds, not separate copies.
    registro = new RegistroMantenimientos(this);
    Q_mantenimientos = registro->Q_mantenimientos;
    Q_historico_mantenimientos = registro->Q_historico_mantenimientos;
    Q_eventos = registro->Q_eventos;
    Q_descDispositivo = registro->Q_descDispositivo;
    Q_mantDoc = registro->Q_mantDoc;
    Q_doc_mantenimiento = registro->Q_doc_mantenimiento;
    Q_tipos_documento = registro->Q_tipos_documento;
    Q_doc_dispositivo = registro->Q_doc_dispositivo;
    Q_doc_conductor = registro->Q_doc_conductor;
    Q_alertas_mantenimiento = registro->Q_alertas_mantenimiento;
    Q_alertas_documentos = registro->Q_alertas_documentos;
    construir();
    // While m_cargando is set, pc_mantenimientosChange ignores tab changes; it is cleared once the
    // whole layout exists.
    m_cargando = false;
}

TFor_mantenimientos::~TFor_mantenimientos() = default;

// --- layout -------------------------------------------------------------------------------------

void TFor_mantenimientos::construir()
{
    setWindowTitle(QStringLiteral("REGISTRO DE MANTENIMIENTOS DE LA FLOTA VEHICULAR"));
    resize(1250, 680);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(0xFFEFE3));
    setPalette(pal);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    pc_mantenimientos = new QTabWidget(this);
    pc_mantenimientos->setObjectName(QStringLiteral("pc_mantenimientos"));
    pc_mantenimientos->setStyleSheet(QStringLiteral("QTabBar::tab { height: 31px; padding: 0 10px; }"));
    // The pages are built before the connections below, because these builders create the buttons
    // that are connected. They have no parent until addTab gives them to the tab widget.
    tab_registro = construir_registro();
    tab_historial = construir_historial();
    tab_eventos = construir_eventos();
    tab_documentos = construir_documentos();
    tab_docs_vehiculo = construir_docs_vehiculo();
    tab_docs_conductor = construir_docs_conductor();
    tab_tipos_doc = construir_tipos_doc();
    // The order of these calls fixes the tab indexes 0 to 6, and pestana casts the index to
    // Pestana. Moving a tab means changing that enumeration in the same way.
    pc_mantenimientos->addTab(tab_registro, QStringLiteral("REGISTRO"));
    pc_mantenimientos->addTab(tab_historial, QStringLiteral("HISTORIAL"));
    pc_mantenimientos->addTab(tab_eventos, QStringLiteral("EVENTOS DE MANTENIMIENTO"));
    pc_mantenimientos->addTab(tab_documentos, QStringLiteral("DOCUMENTOS"));
    pc_mantenimientos->addTab(tab_docs_vehiculo, QStringLiteral("DOCUMENTOS VEHICULO"));
    pc_mantenimientos->addTab(tab_docs_conductor, QStringLiteral("DOCUMENTOS CONDUCTOR"));
    pc_mantenimientos->addTab(tab_tipos_doc, QStringLiteral("TIPOS DE DOCUMENTO"));
    lay->addWidget(pc_mantenimientos, 1);

    // mostrarLeyenda addresses these entries by position, so their order must stay green, yellow,
    // red, grey.
    pn_estado = new RegisterStatusBar({{RegisterColors::Green, QStringLiteral("Al dia")},
                                       {RegisterColors::Yellow, QStringLiteral("Por vencer")},
                                       {RegisterColors::Red, QStringLiteral("Vencido")},
                                       {RegisterColors::Grey, QStringLiteral("Global / Inactivo")}},
                                      this);
    pn_estado->setObjectName(QStringLiteral("pn_estado"));
    L_contadores = pn_estado->counters();
    L_contadores->setObjectName(QStringLiteral("L_contadores"));
    bt_ayuda = pn_estado->addButton(QStringLiteral("? Guia rapida"),
                                    QStringLiteral("Abre la guia rapida del modulo: que hace cada pestana, el flujo de "
                                                   "trabajo y la leyenda de colores"));
    bt_ayuda->setObjectName(QStringLiteral("bt_ayuda"));
    lay->addWidget(pn_estado);

    // Connected after the tabs are added: the first addTab already emits currentChanged, and the
    // status must not be refreshed in the middle of the construction.
    connect(pc_mantenimientos, &QTabWidget::currentChanged, this, [this] { pc_mantenimientosChange(); });
    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { bt_consultarClick(); });
    Guard::connect(bt_exportar_pendientes, &QPushButton::clicked, this, [this] { bt_exportar_pendientesClick(); });
    // The clicked signal is used on purpose instead of toggled. Only the user's click fires it, so
    // setChecked(false) in inicializar does not run the handler.
    Guard::connect(chk_prom_km, &QCheckBox::clicked, this, [this] { chk_prom_kmClick(); });
    Guard::connect(bt_consultar_hist, &QPushButton::clicked, this, [this] { bt_consultar_histClick(); });
    Guard::connect(bt_exportar_hist, &QPushButton::clicked, this, [this] { bt_exportar_histClick(); });
    Guard::connect(bt_consultar_docs, &QPushButton::clicked, this, [this] { bt_consultar_docsClick(); });
    Guard::connect(bt_exportar_docs, &QPushButton::clicked, this, [this] { bt_exportar_docsClick(); });
    Guard::connect(bt_consultar_docs_v, &QPushButton::clicked, this, [this] { bt_consultar_docs_vClick(); });
    Guard::connect(bt_exportar_docs_v, &QPushButton::clicked, this, [this] { bt_exportar_docs_vClick(); });
    Guard::connect(bt_cargar_doc_v, &QPushButton::clicked, this, [this] { bt_cargar_doc_vClick(); });
    Guard::connect(bt_quitar_doc_v, &QPushButton::clicked, this, [this] { bt_quitar_doc_vClick(); });
    Guard::connect(bt_consultar_docs_c, &QPushButton::clicked, this, [this] { bt_consultar_docs_cClick(); });
    Guard::connect(bt_exportar_docs_c, &QPushButton::clicked, this, [this] { bt_exportar_docs_cClick(); });
    Guard::connect(bt_ayuda, &QPushButton::clicked, this, [this] { bt_ayudaClick(); });
}

// Builds a grid on a query with the behaviour common to all the tabs. The same editable flag goes
// to the model and to the grid; the history passes false and is only for reading.
GridView *TFor_mantenimientos::grilla(const QString &nombre, DataSet *ds, QWidget *parent, bool editable)
{
    auto *g = new GridView(parent);
    g->setObjectName(nombre);
    // The model belongs to the window: the grid is gone before its model goes.
    auto *modelo = new DataSetModel(ds, this);
    modelo->setEditable(editable);
    // Changes stay in the query's edit buffer until something posts them: the navigator or, for
    // two columns of the orders, guardar_orden.
    modelo->setAutoPost(false);
    g->setModel(modelo);
    g->setEditable(editable);
    // The focused row is the dataset's: the navigator and the buttons act on it.
    g->setFollowsCursor(true);
    return g;
}

Navigator *TFor_mantenimientos::navegador(const QString &nombre, DataSet *ds, QWidget *parent)
{
    auto *n = new Navigator(ds, parent);
    n->setObjectName(nombre);
    return n;
}

// Builds the tab of pending orders. Among its columns, those made with fija are display only,
// while the others write to the order. The grid and its navigator are switched off in inicializar
// and come back with the first successful query.
QWidget *TFor_mantenimientos::construir_registro()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_registro"));
    auto *lay = new QVBoxLayout(w);
    auto *barra = new QHBoxLayout;
    bt_consultar = boton(QStringLiteral("bt_consultar"), QStringLiteral("CONSULTAR PENDIENTES"), w);
    bt_exportar_pendientes = boton(QStringLiteral("bt_exportar_pendientes"), QStringLiteral("EXPORTAR"), w);
    chk_prom_km = new QCheckBox(QStringLiteral("MOSTRAR APROXIMADOS DE KILOMETRAJE"), w);
    chk_prom_km->setObjectName(QStringLiteral("chk_prom_km"));
    barra->addWidget(bt_consultar);
    barra->addWidget(bt_exportar_pendientes);
    barra->addWidget(chk_prom_km);
    barra->addStretch(1);
    lay->addLayout(barra);
    // New orders are appended, never inserted.
    nav_pendientes = navegador(QStringLiteral("nav_pendientes"), Q_mantenimientos, w);
    nav_pendientes->setButtonVisible(Navigator::Insert, false);
    lay->addWidget(nav_pendientes);
    tv_pendientes = grilla(QStringLiteral("tv_pendientes"), Q_mantenimientos, w);
    // DESCRIPCION: the device chosen by its name.
    tv_pendientes->setColumns({
        nombre("id", "DESCRIPCION", 220),
        fija("PROM_KM", "TIEMPO APROX", 90, "0.0"),
        fija("fecha_actual", "FECHA INICIO", 90, "dd/mm/yyyy"),
        nombre("evento", "EVENTO", 160),
        columna("km_evento", "KMS. EVENTOS", 90),
        columna("fecha_fin", "FECHA LIMITE", 130, "dd/mm/yyyy hh:nn"),
        fija("km_inicio", "ODOMETRO INICIAL", 100),
        fija("acumulador_km", "KM. RECORRIDO", 100, "#,##0"),
        fija("TOTAL_RECORRIDO", "ODOMETRO ACTUAL", 100, "#,##0"),
        fija("TOTAL_EVENTO", "ODOMETRO EVENTO", 100, "#,##0"),
        fija("DIAS_RESTANTES", "DIAS RESTANTES", 90),
        fija("KMS_RESTANTES", "KMS RESTANTES", 90),
        columna("observacion", "OBSERVACION", 180),
        casilla("realizado", "REALIZADO"),
        columna("notificacion", "NOTIFICACION", 100),
        columna("tipo", "TIPO", 100),
        columna("estado_aprobacion", "ESTADO", 110),
        casilla("notificacion_email", "EMAIL"),
        columna("horas_evento", "HRS EVENTO", 80, "0.00"),
        fija("HORAS_RESTANTES", "HRS RESTANTES", 90, "0.00"),
        fija("TOTAL_HORAS", "TOTAL HRS", 80, "0.00"),
        columna("taller", "TALLER", 140),
        columna("costo_estimado", "COSTO EST.", 90, "0.00"),
    });
    GridView *g = tv_pendientes;
    // The cell keeps the key and shows the name found in the other query: id holds a device ID and
    // displays its NOMBRE, evento holds a codigo and displays the event text. Those lookup queries
    // must be open for names to appear.
    g->setColumnDelegate(QStringLiteral("id"), new LookupDelegate(Q_descDispositivo, QStringLiteral("ID"), QStringLiteral("NOMBRE"), g));
    g->setColumnDelegate(QStringLiteral("evento"), new LookupDelegate(Q_eventos, QStringLiteral("codigo"), QStringLiteral("evento"), g));
    g->setColumnDelegate(QStringLiteral("km_evento"), new NumberDelegate(0, g));
    g->setColumnDelegate(QStringLiteral("fecha_fin"), new DateTimeDelegate(DateTimeDelegate::DateTime, g));
    g->setColumnDelegate(QStringLiteral("notificacion"),
                         new PickListDelegate({QStringLiteral("NINGUNA"), QStringLiteral("UNA VEZ"), QStringLiteral("SIEMPRE")},
                                              PickListDelegate::Closed, g));
    g->setColumnDelegate(QStringLiteral("tipo"), new PickListDelegate({QStringLiteral("PREVENTIVO"), QStringLiteral("CORRECTIVO")},
                                                                      PickListDelegate::Closed, g));
    // These texts are the values stored in the column, so changing the wording here would no
    // longer match the rows already saved.
    g->setColumnDelegate(QStringLiteral("estado_aprobacion"),
                         new PickListDelegate({QStringLiteral("BORRADOR"), QStringLiteral("APROBADO"), QStringLiteral("EN_PROCESO"),
                                               QStringLiteral("COMPLETADO"), QStringLiteral("CANCELADO")},
                                              PickListDelegate::Closed, g));
    g->setColumnDelegate(QStringLiteral("horas_evento"), new NumberDelegate(2, g));
    g->setColumnDelegate(QStringLiteral("costo_estimado"), new NumberDelegate(2, g));
    // The approval state is a super-user's.
    g->setReadOnlyRule([this](int, const QString &campo) {
        // The flag is read each time the rule is asked, so the value set later in inicializar
        // takes effect without installing the rule again. The other columns are never locked by
        // this rule.
        return !m_estadoEditable && campo.compare(QLatin1String("estado_aprobacion"), Qt::CaseInsensitive) == 0;
    });
    g->setCellStyleHook([this](const GridCell &c, GridCellStyle &s) { tv_pendientesCustomDrawCell(c, s); });
    lay->addWidget(g, 1);
    // Ticking REALIZADO or EMAIL saves the order at once, while changes to the other columns wait
    // for an explicit post. The signal may come without a field, and names are compared without
    // regard to case because the queries do not use one case throughout.
    connect(Q_mantenimientos, &DataSet::editValueChanged, this, [this](Field *f) {
        if (!f)
            return;
        if (f->name().compare(QLatin1String("realizado"), Qt::CaseInsensitive) == 0)
            tv_pendientesRealizadoChange();
        else if (f->name().compare(QLatin1String("notificacion_email"), Qt::CaseInsensitive) == 0)
            tv_pendientesNotificacionEmailChange();
    });
    return w;
}

// Builds the history of finished orders, filtered by a range of dates. Its grid cannot be edited
// and there is no navigator, so this tab only reads and exports.
QWidget *TFor_mantenimientos::construir_historial()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_historial"));
    auto *lay = new QVBoxLayout(w);
    auto *barra = new QHBoxLayout;
    de_hist_desde = new QDateEdit(w);
    de_hist_desde->setObjectName(QStringLiteral("de_hist_desde"));
    de_hist_hasta = new QDateEdit(w);
    de_hist_hasta->setObjectName(QStringLiteral("de_hist_hasta"));
    for (QDateEdit *d : {de_hist_desde, de_hist_hasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    bt_consultar_hist = boton(QStringLiteral("bt_consultar_hist"), QStringLiteral("CONSULTAR"), w);
    bt_exportar_hist = boton(QStringLiteral("bt_exportar_hist"), QStringLiteral("EXPORTAR A EXCEL"), w);
    barra->addWidget(new QLabel(QStringLiteral("DESDE:"), w));
    barra->addWidget(de_hist_desde);
    barra->addWidget(new QLabel(QStringLiteral("HASTA:"), w));
    barra->addWidget(de_hist_hasta);
    barra->addWidget(bt_consultar_hist);
    barra->addWidget(bt_exportar_hist);
    barra->addStretch(1);
    lay->addLayout(barra);
    tv_historial = grilla(QStringLiteral("tv_historial"), Q_historico_mantenimientos, w, false);
    tv_historial->setColumns({
        columna("DESCRIPCION", "DESCRIPCION", 220),
        columna("fecha_mantenimiento", "REALIZADO EN:", 100, "dd/mm/yyyy"),
        columna("fecha_actual", "FECHA INICIAL", 100, "dd/mm/yyyy"),
        columna("fecha_fin", "LIMITE", 120, "dd/mm/yyyy hh:nn"),
        nombre("evento", "EVENTO", 160),
        columna("km_inicio", "ODOMETRO INICIAL", 110),
        columna("km_evento", "KM EVENTO", 90),
        columna("acumulador_km", "ODOMETRO MANTENIMIENTO", 150, "#,##0"),
        columna("observacion", "OBSERVACION", 200),
        casilla("realizado", "REALIZADO"),
    });
    // The kind by its name.
    tv_historial->setColumnDelegate(QStringLiteral("evento"),
                                    new LookupDelegate(Q_eventos, QStringLiteral("codigo"), QStringLiteral("evento"), tv_historial));
    // Rows appear by the order's initial date, not by the date the work was done.
    tv_historial->sortBy(QStringLiteral("fecha_actual"));
    tv_historial->setCellStyleHook([this](const GridCell &c, GridCellStyle &s) { tv_historialCustomDrawCell(c, s); });
    lay->addWidget(tv_historial, 1);
    return w;
}

QWidget *TFor_mantenimientos::construir_eventos()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_eventos"));
    auto *lay = new QVBoxLayout(w);
    nav_eventos = navegador(QStringLiteral("nav_eventos"), Q_eventos, w);
    // As with the orders, new events are appended at the end, so the insert button is hidden.
    nav_eventos->setButtonVisible(Navigator::Insert, false);
    lay->addWidget(nav_eventos);
    tv_cat_eventos = grilla(QStringLiteral("tv_cat_eventos"), Q_eventos, w);
    tv_cat_eventos->setColumns({columna("evento", "EVENTOS", 400), oculta("distribuidor")});
    // The service's kinds are not changed here.
    tv_cat_eventos->setReadOnlyRule([this](int fila, const QString &) {
        // The owner of the row is read from the hidden distribuidor column. A nonzero colour marks
        // a row as locked, and tv_catalogoCustomDrawCell uses the same test, so the rows that look
        // disabled are the ones that refuse changes.
        QVariant v;
        valorColumna(tv_cat_eventos, fila, QStringLiteral("distribuidor"), v);
        return R::color_evento(v) != 0;
    });
    tv_cat_eventos->setCellStyleHook(
        [this](const GridCell &c, GridCellStyle &s) { tv_catalogoCustomDrawCell(tv_cat_eventos, c, s); });
    lay->addWidget(tv_cat_eventos, 1);
    return w;
}

// Builds the tab of cost vouchers with their photos, filtered by a range with date and time. The
// navigator loses its movement and append buttons: rows are chosen in the grid, and new ones come
// from its insert button.
QWidget *TFor_mantenimientos::construir_documentos()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_documentos"));
    auto *lay = new QVBoxLayout(w);
    auto *barra = new QHBoxLayout;
    dt_docs_inicio = new QDateTimeEdit(w);
    dt_docs_inicio->setObjectName(QStringLiteral("dt_docs_inicio"));
    dt_docs_fin = new QDateTimeEdit(w);
    dt_docs_fin->setObjectName(QStringLiteral("dt_docs_fin"));
    for (QDateTimeEdit *d : {dt_docs_inicio, dt_docs_fin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    bt_consultar_docs = boton(QStringLiteral("bt_consultar_docs"), QStringLiteral("CONSULTAR"), w);
    bt_exportar_docs = boton(QStringLiteral("bt_exportar_docs"), QStringLiteral("EXPORTAR"), w);
    barra->addWidget(new QLabel(QStringLiteral("INICIO :"), w));
    barra->addWidget(dt_docs_inicio);
    barra->addWidget(new QLabel(QStringLiteral("FIN :"), w));
    barra->addWidget(dt_docs_fin);
    barra->addWidget(bt_consultar_docs);
    barra->addWidget(bt_exportar_docs);
    barra->addStretch(1);
    lay->addLayout(barra);
    nav_documentos = navegador(QStringLiteral("nav_documentos"), Q_mantDoc, w);
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Append})
        nav_documentos->setButtonVisible(b, false);
    lay->addWidget(nav_documentos);
    tv_documentos = grilla(QStringLiteral("tv_documentos"), Q_mantDoc, w);
    // Rows enter editing by the navigator's edit, not by typing.
    qobject_cast<DataSetModel *>(tv_documentos->model())->setAutoEdit(false);
    // The photo column is made apart because columna has no parameter for the kind, and the image
    // kind must be set before the column enters the list.
    GridColumn foto = columna("FOTO", "FOTO", 160);
    foto.kind = GridColumnKind::Image;
    tv_documentos->setColumns({nombre("ID", "DESCRIPCION", 220), nombre("MANTENIMIENTO", "MANTENIMIENTO", 200), foto,
                               columna("FECHA", "FECHA", 130, "dd/mm/yyyy hh:nn"), columna("COSTO", "COSTO", 90, "0.00")});
    GridView *g = tv_documentos;
    g->setColumnDelegate(QStringLiteral("ID"), new LookupDelegate(Q_descDispositivo, QStringLiteral("ID"), QStringLiteral("NOMBRE"), g));
    // The maintenance is chosen from Q_doc_mantenimiento and not from the event catalogue: the
    // cell stores the codigo of that query and shows its evento.
    g->setColumnDelegate(QStringLiteral("MANTENIMIENTO"),
                         new LookupDelegate(Q_doc_mantenimiento, QStringLiteral("codigo"), QStringLiteral("evento"), g));
    g->setColumnDelegate(QStringLiteral("FOTO"), new ImageDelegate(R::LIMITE_IMAGEN, true, g));
    g->setColumnDelegate(QStringLiteral("FECHA"), new DateTimeDelegate(DateTimeDelegate::DateTime, g));
    g->setColumnDelegate(QStringLiteral("COSTO"), new NumberDelegate(2, g));
    // The footer adds up COSTO over the vouchers in the grid.
    g->setFooterSummaries({GridSummary(QStringLiteral("COSTO"), GridSummaryKind::Sum, QStringLiteral("SUMA = 0.00"))});
    g->setFooterVisible(true);
    // Taller rows leave room for the photo in the cell.
    g->setRowHeight(60);
    lay->addWidget(g, 1);
    return w;
}

// Builds the tab of vehicle documents: a grid above, and below it the scan of the current row with
// the buttons that load or remove it. Grid and scan share Q_doc_dispositivo, so moving to another
// row also changes the picture.
QWidget *TFor_mantenimientos::construir_docs_vehiculo()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_docs_vehiculo"));
    auto *lay = new QVBoxLayout(w);
    auto *barra = new QHBoxLayout;
    bt_consultar_docs_v = boton(QStringLiteral("bt_consultar_docs_v"), QStringLiteral("CONSULTAR"), w);
    bt_exportar_docs_v = boton(QStringLiteral("bt_exportar_docs_v"), QStringLiteral("EXPORTAR A EXCEL"), w);
    barra->addWidget(bt_consultar_docs_v);
    barra->addWidget(bt_exportar_docs_v);
    barra->addStretch(1);
    lay->addLayout(barra);
    nav_docs_v = navegador(QStringLiteral("nav_docs_v"), Q_doc_dispositivo, w);
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Append})
        nav_docs_v->setButtonVisible(b, false);
    lay->addWidget(nav_docs_v);
    tv_docs_vehiculo = grilla(QStringLiteral("tv_docs_vehiculo"), Q_doc_dispositivo, w);
    tv_docs_vehiculo->setColumns({
        nombre("ID_DISPOSITIVO", "VEHICULO", 200),
        nombre("tipo_documento", "TIPO DOCUMENTO", 160),
        columna("TITULO_DOCUMENTO", "TITULO", 200),
        columna("FECHA_EXPEDICION", "EXPEDICION", 100, "dd/mm/yyyy"),
        columna("FECHA_EXPIRACION", "EXPIRACION", 100, "dd/mm/yyyy"),
        fija("ESTADO_DOC", "ESTADO", 100),
        columna("responsable", "RESPONSABLE", 150),
        columna("email_responsable", "EMAIL", 170),
        columna("DESCRIPCION", "DESCRIPCION", 200),
        columna("COSTO", "COSTO", 90, "0.00"),
    });
    // ESTADO_DOC gets no editor because it is read-only; tv_docsCustomDrawCell takes the colour of
    // the whole row from it.
    GridView *g = tv_docs_vehiculo;
    g->setColumnDelegate(QStringLiteral("ID_DISPOSITIVO"),
                         new LookupDelegate(Q_descDispositivo, QStringLiteral("ID"), QStringLiteral("NOMBRE"), g));
    g->setColumnDelegate(QStringLiteral("tipo_documento"),
                         new LookupDelegate(Q_tipos_documento, QStringLiteral("codigo"), QStringLiteral("nombre"), g));
    g->setColumnDelegate(QStringLiteral("FECHA_EXPEDICION"), new DateTimeDelegate(DateTimeDelegate::Date, g));
    g->setColumnDelegate(QStringLiteral("FECHA_EXPIRACION"), new DateTimeDelegate(DateTimeDelegate::Date, g));
    g->setColumnDelegate(QStringLiteral("COSTO"), new NumberDelegate(2, g));
    g->setCellStyleHook([this](const GridCell &c, GridCellStyle &s) { tv_docsCustomDrawCell(tv_docs_vehiculo, c, s); });
    lay->addWidget(g, 1);

    auto *panel = new QHBoxLayout;
    // The scan of the current document; it changes only through the two buttons.
    img_doc_v = new ImageEditor(w);
    img_doc_v->setObjectName(QStringLiteral("img_doc_v"));
    img_doc_v->setFixedSize(300, 140);
    img_doc_v->setButtonsVisible(false);
    img_doc_v->setReadOnly(true);
    FieldBinding::bind(Q_doc_dispositivo, QStringLiteral("DOCUMENTO"), img_doc_v)->setReadOnly(true);
    panel->addWidget(img_doc_v);
    auto *botones = new QVBoxLayout;
    bt_cargar_doc_v = boton(QStringLiteral("bt_cargar_doc_v"), QStringLiteral("CARGAR DOCUMENTO"), w);
    bt_quitar_doc_v = boton(QStringLiteral("bt_quitar_doc_v"), QStringLiteral("QUITAR"), w);
    botones->addWidget(bt_cargar_doc_v);
    botones->addWidget(bt_quitar_doc_v);
    botones->addStretch(1);
    panel->addLayout(botones);
    auto *nota = new QLabel(QStringLiteral("Si el documento tiene dos caras, escanee ambas en un solo archivo (JPG o PNG)."), w);
    nota->setWordWrap(true);
    panel->addWidget(nota, 1);
    lay->addLayout(panel);
    return w;
}

// Builds the tab of driver documents. It resembles the vehicle one, but the driver is entered as a
// plain identifier with no list of names, and there is neither a cost column nor a panel for the
// scan.
QWidget *TFor_mantenimientos::construir_docs_conductor()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_docs_conductor"));
    auto *lay = new QVBoxLayout(w);
    auto *barra = new QHBoxLayout;
    bt_consultar_docs_c = boton(QStringLiteral("bt_consultar_docs_c"), QStringLiteral("CONSULTAR"), w);
    bt_exportar_docs_c = boton(QStringLiteral("bt_exportar_docs_c"), QStringLiteral("EXPORTAR A EXCEL"), w);
    barra->addWidget(bt_consultar_docs_c);
    barra->addWidget(bt_exportar_docs_c);
    barra->addStretch(1);
    lay->addLayout(barra);
    nav_docs_c = navegador(QStringLiteral("nav_docs_c"), Q_doc_conductor, w);
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Append})
        nav_docs_c->setButtonVisible(b, false);
    lay->addWidget(nav_docs_c);
    tv_docs_conductor = grilla(QStringLiteral("tv_docs_conductor"), Q_doc_conductor, w);
    tv_docs_conductor->setColumns({
        columna("ID_CONDUCTOR", "ID CONDUCTOR", 130),
        nombre("tipo_documento", "TIPO DOCUMENTO", 160),
        columna("TITULO_DOCUMENTO", "TITULO", 200),
        columna("FECHA_EXPEDICION", "EXPEDICION", 100, "dd/mm/yyyy"),
        columna("FECHA_EXPIRACION", "EXPIRACION", 100, "dd/mm/yyyy"),
        fija("ESTADO_DOC", "ESTADO", 100),
        columna("responsable", "RESPONSABLE", 150),
        columna("email_responsable", "EMAIL", 170),
        columna("DESCRIPCION", "DESCRIPCION", 220),
    });
    GridView *g = tv_docs_conductor;
    g->setColumnDelegate(QStringLiteral("tipo_documento"),
                         new LookupDelegate(Q_tipos_documento, QStringLiteral("codigo"), QStringLiteral("nombre"), g));
    g->setColumnDelegate(QStringLiteral("FECHA_EXPEDICION"), new DateTimeDelegate(DateTimeDelegate::Date, g));
    g->setColumnDelegate(QStringLiteral("FECHA_EXPIRACION"), new DateTimeDelegate(DateTimeDelegate::Date, g));
    g->setCellStyleHook([this](const GridCell &c, GridCellStyle &s) { tv_docsCustomDrawCell(tv_docs_conductor, c, s); });
    lay->addWidget(g, 1);
    return w;
}

// Builds the catalogue of document kinds that both document tabs use in their lookups. Only the
// movement buttons are hidden, so kinds can be added and edited from the navigator.
QWidget *TFor_mantenimientos::construir_tipos_doc()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tab_tipos_doc"));
    auto *lay = new QVBoxLayout(w);
    nav_tipos_doc = navegador(QStringLiteral("nav_tipos_doc"), Q_tipos_documento, w);
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last})
        nav_tipos_doc->setButtonVisible(b, false);
    lay->addWidget(nav_tipos_doc);
    tv_tipos_doc = grilla(QStringLiteral("tv_tipos_doc"), Q_tipos_documento, w);
    tv_tipos_doc->setColumns({columna("nombre", "NOMBRE", 300), columna("dias_alerta", "DIAS ALERTA", 100),
                              casilla("aplica_vehiculo", "VEHICULO"), casilla("aplica_conductor", "CONDUCTOR"),
                              casilla("activo", "ACTIVO"), oculta("distribuidor")});
    // The days of warning are whole numbers from 0 to 3650, which is ten years of 365 days.
    tv_tipos_doc->setColumnDelegate(QStringLiteral("dias_alerta"), new SpinDelegate(0, 3650, 0, tv_tipos_doc));
    // The service's kinds are not changed here.
    tv_tipos_doc->setReadOnlyRule([this](int fila, const QString &) {
        // The same lock as in the event catalogue, applied to this grid's hidden distribuidor
        // column.
        QVariant v;
        valorColumna(tv_tipos_doc, fila, QStringLiteral("distribuidor"), v);
        return R::color_evento(v) != 0;
    });
    tv_tipos_doc->setCellStyleHook(
        [this](const GridCell &c, GridCellStyle &s) { tv_catalogoCustomDrawCell(tv_tipos_doc, c, s); });
    lay->addWidget(tv_tipos_doc, 1);
    return w;
}

// --- operations ---------------------------------------------------------------------------------

TFor_mantenimientos::Pestana TFor_mantenimientos::pestana() const
{
    // A tab widget without a current page reports -1, which becomes 0 here, while 6 is the last
    // tab. An eighth tab would be taken for the seventh unless this upper bound grows with it.
    return Pestana(qBound(0, pc_mantenimientos->currentIndex(), 6));
}

// Prepares the window for a device: it resets the dates, the first tab and the check box, then
// lets the register load its data, and finally refreshes the status. The last step must follow the
// register's own inicializar, because the counters are taken from it.
void TFor_mantenimientos::inicializar(const QString &id, int kms)
{
    const QDate hoy = Clock::today();
    // The history starts with the last thirty days: if today is 31 March, the range runs from 1
    // March to 31 March.
    de_hist_desde->setDate(hoy.addDays(-30));
    de_hist_hasta->setDate(hoy);
    // The day's vouchers: from 00:00 to 23:59:59, not an empty span.
    dt_docs_inicio->setDateTime(QDateTime(hoy, QTime(0, 0)));
    dt_docs_fin->setDateTime(QDateTime(hoy, QTime(23, 59, 59)));
    // Returning to the first tab emits currentChanged. The flag stops that signal from refreshing
    // the counters before the register has been set up for the new device.
    m_cargando = true;
    pc_mantenimientos->setCurrentWidget(tab_registro);
    m_cargando = false;
    chk_prom_km->setChecked(false);
    registro->inicializar(id, kms);
    // These controls stay off until the matching query button has been pressed, so nobody edits or
    // adds rows to a list that has not been loaded. A new device therefore starts with them
    // disabled again.
    for (QWidget *c : std::initializer_list<QWidget *>{nav_docs_v, nav_docs_c, tv_pendientes, nav_pendientes, nav_documentos})
        c->setEnabled(false);
    // Decides whether the ESTADO column of the orders can be edited; the rule installed in
    // construir_registro reads this flag.
    m_estadoEditable = RegistroMantenimientos::es_superusuario();
    ActualizarEstado();
}

void TFor_mantenimientos::actualizar_alertas_mantenimiento(int &numero) { registro->actualizar_alertas_mantenimiento(numero); }

// When the register reports that the query was not made, the method leaves early, and the grid,
// the navigator and the counters remain as they were.
void TFor_mantenimientos::bt_consultarClick()
{
    if (!registro->consultar_pendientes())
        return;
    tv_pendientes->setEnabled(true);
    nav_pendientes->setEnabled(true);
    ActualizarEstado();
}

void TFor_mantenimientos::bt_exportar_pendientesClick() { Devexpress->aExcelnew(tv_pendientes); }

// Hands the register the new state of the box, so the same handler turns the estimates on and off.
void TFor_mantenimientos::chk_prom_kmClick() { registro->mostrar_aproximados(chk_prom_km->isChecked()); }

// The columns are fitted after the query, since their widths depend on the rows just loaded.
void TFor_mantenimientos::bt_consultar_histClick()
{
    registro->consultar_historial(de_hist_desde->date(), de_hist_hasta->date());
    tv_historial->fitColumns();
    ActualizarEstado();
}

void TFor_mantenimientos::bt_exportar_histClick() { Devexpress->aExcelnew(tv_historial); }

// Unlike the orders and the two document tabs, this query returns no result to check here, so the
// navigator is enabled as soon as the call comes back.
void TFor_mantenimientos::bt_consultar_docsClick()
{
    registro->consultar_documentos(dt_docs_inicio->dateTime(), dt_docs_fin->dateTime());
    nav_documentos->setEnabled(true);
    ActualizarEstado();
}

void TFor_mantenimientos::bt_exportar_docsClick() { Devexpress->aExcelnew(tv_documentos); }

void TFor_mantenimientos::bt_consultar_docs_vClick()
{
    if (!registro->consultar_docs_vehiculo())
        return;
    nav_docs_v->setEnabled(true);
    ActualizarEstado();
}

void TFor_mantenimientos::bt_exportar_docs_vClick() { Devexpress->aExcelnew(tv_docs_vehiculo); }

// Loads a scan into the current vehicle document. The path goes through leer_imagen, and the
// resulting data is handed to the register, which is the one that changes the row.
void TFor_mantenimientos::bt_cargar_doc_vClick()
{
    // The check comes before the file dialog, so the user does not pick a file before it has run.
    registro->verificar_carga_documento();
    FileDialogs::OpenRequest pedido;
    pedido.title = QStringLiteral("Seleccionar imagen del documento");
    pedido.filter = FileDialogs::filterFromPairs(QStringLiteral("Imagenes (*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png"));
    const QString ruta = FileDialogs::openFileName(pedido);
    // An empty path means that the user closed the dialog without choosing, and the document keeps
    // its present scan.
    if (ruta.isEmpty())
        return;
    registro->cargar_documento(RegistroMantenimientos::leer_imagen(ruta));
}

void TFor_mantenimientos::bt_quitar_doc_vClick()
{
    registro->quitar_documento();
}

void TFor_mantenimientos::bt_consultar_docs_cClick()
{
    if (!registro->consultar_docs_conductor())
        return;
    nav_docs_c->setEnabled(true);
    ActualizarEstado();
}

void TFor_mantenimientos::bt_exportar_docs_cClick() { Devexpress->aExcelnew(tv_docs_conductor); }

void TFor_mantenimientos::bt_ayudaClick()
{
    // The guide is created at the first request and reused afterwards. exec blocks this window
    // until the guide is closed.
    if (!For_ayudaMantenimientos)
        For_ayudaMantenimientos = new TFor_ayudaMantenimientos(this);
    For_ayudaMantenimientos->exec();
}

void TFor_mantenimientos::pc_mantenimientosChange()
{
    // Skips the changes of tab made by inicializar, and any that arrive before the status bar has
    // its counter label.
    if (m_cargando || !L_contadores)
        return;
    ActualizarEstado();
}

// Brings the bar in line with the visible tab. The register returns the text of the counters and
// which of the four colours have a meaning there, so each tab shows only its own part of the
// legend.
void TFor_mantenimientos::ActualizarEstado()
{
    const RegistroMantenimientos::Estado e = registro->estado(pestana());
    pn_estado->setCounters(e.linea);
    mostrarLeyenda(e.verde, e.amarillo, e.rojo, e.gris);
}

// The numbers are positions in the list given to RegisterStatusBar in construir: 0 green, 1
// yellow, 2 red, 3 grey.
void TFor_mantenimientos::mostrarLeyenda(bool verde, bool amarillo, bool rojo, bool gris)
{
    pn_estado->setSwatchVisible(0, verde);
    pn_estado->setSwatchVisible(1, amarillo);
    pn_estado->setSwatchVisible(2, rojo);
    pn_estado->setSwatchVisible(3, gris);
}

void TFor_mantenimientos::tv_pendientesRealizadoChange() { guardar_orden(); }

void TFor_mantenimientos::tv_pendientesNotificacionEmailChange() { guardar_orden(); }

// Saves the order whose check box has just changed. The post is queued instead of made on the
// spot, because the signal arrives while the grid is still handing over the value.
void TFor_mantenimientos::guardar_orden()
{
    // After the grid has put the value in the edit buffer; "No" to the done question keeps the
    // row in editing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The state is tested when the queued call runs, not when it is queued: by then the
            // row may already have been posted or cancelled, and there would be nothing to save. A
            // second queued call for the same row ends here without effect.
            Guard::run([this] {
                if (Q_mantenimientos->state() == DataSetState::Edit || Q_mantenimientos->state() == DataSetState::Insert)
                    Q_mantenimientos->post();
            });
        },
        Qt::QueuedConnection);
}

// --- row colours --------------------------------------------------------------------------------

bool TFor_mantenimientos::valorColumna(GridView *grid, int fila, const QString &campo, QVariant &valor)
{
    // The value is cleared first, so a missing column leaves a null QVariant and never a value
    // from an earlier call. The callers here ignore the returned bool and rely on this.
    valor = QVariant();
    const GridColumn *c = grid->column(campo);
    if (!c)
        return false;
    valor = grid->cellValue(fila, *c);
    return true;
}

int TFor_mantenimientos::limitarByte(int valor) { return RegisterColors::clampByte(valor); }

// The drawing hooks call this last, because the selection has to be applied over the background
// they have already chosen for the row.
void TFor_mantenimientos::pintarSeleccion(GridView *grid, const GridCell &cell, GridCellStyle &style)
{
    RegisterColors::paintSelection(cell, style, grid->palette().color(QPalette::Highlight));
}

// Colours an order by its urgency. Days, kilometres and hours are all passed to the rule, since an
// order can fall due by any of these measures. The column being drawn plays no part, so the cells
// of a row share one colour.
void TFor_mantenimientos::tv_pendientesCustomDrawCell(const GridCell &cell, GridCellStyle &style)
{
    QVariant dias, kms, km_evento, horas, horas_evento;
    // sourceRow is the row in the underlying data, which is what valorColumna expects; the
    // position on the screen may differ once the grid is sorted.
    valorColumna(tv_pendientes, cell.sourceRow, QStringLiteral("DIAS_RESTANTES"), dias);
    valorColumna(tv_pendientes, cell.sourceRow, QStringLiteral("KMS_RESTANTES"), kms);
    valorColumna(tv_pendientes, cell.sourceRow, QStringLiteral("km_evento"), km_evento);
    valorColumna(tv_pendientes, cell.sourceRow, QStringLiteral("HORAS_RESTANTES"), horas);
    valorColumna(tv_pendientes, cell.sourceRow, QStringLiteral("horas_evento"), horas_evento);
    style.background = color(R::color_urgencia(R::urgencia(dias, kms, km_evento, horas, horas_evento)));
    pintarSeleccion(tv_pendientes, cell, style);
}

// Colours a finished order from the date it was done and the date it was due. A column without a
// value becomes an invalid QDateTime, and the rule receives it as such.
void TFor_mantenimientos::tv_historialCustomDrawCell(const GridCell &cell, GridCellStyle &style)
{
    QVariant hecho, limite;
    valorColumna(tv_historial, cell.sourceRow, QStringLiteral("fecha_mantenimiento"), hecho);
    valorColumna(tv_historial, cell.sourceRow, QStringLiteral("fecha_fin"), limite);
    style.background = color(R::color_historial(hecho.toDateTime(), limite.toDateTime()));
    pintarSeleccion(tv_historial, cell, style);
}

// Serves both catalogues, which are coloured by different columns: events by distribuidor,
// document kinds by activo. The grid passed in decides the branch.
void TFor_mantenimientos::tv_catalogoCustomDrawCell(GridView *grid, const GridCell &cell, GridCellStyle &style)
{
    QVariant v;
    if (grid == tv_cat_eventos) {
        valorColumna(grid, cell.sourceRow, QStringLiteral("distribuidor"), v);
        // Rows that may be changed keep the grid's normal colours. Locked ones get the rule's
        // background and the text colour of a disabled control.
        if (R::color_evento(v) != 0) {
            style.background = color(R::color_evento(v));
            style.foreground = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        }
    } else {
        valorColumna(grid, cell.sourceRow, QStringLiteral("activo"), v);
        style.background = color(R::color_tipo_documento(v));
        // A kind that the rule paints grey also gets red text, 0x0000FF in blue-green-red order,
        // so that it stands out from the kinds in use.
        if (R::color_tipo_documento(v) == RegisterColors::Grey)
            style.foreground = color(0x0000FF);
    }
    pintarSeleccion(grid, cell, style);
}

// Shared by the vehicle and driver documents, since both grids have an ESTADO_DOC column. Only the
// state text is used here; the dates are not compared again.
void TFor_mantenimientos::tv_docsCustomDrawCell(GridView *grid, const GridCell &cell, GridCellStyle &style)
{
    QVariant v;
    valorColumna(grid, cell.sourceRow, QStringLiteral("ESTADO_DOC"), v);
    const int c = R::color_documento(v.toString());
    // Zero means that the rule has no colour for this state, and the cell keeps its usual
    // background. Passing it to color would paint the cell black.
    if (c != 0)
        style.background = color(c);
    pintarSeleccion(grid, cell, style);
}
