/*
 * Shows a device's clock-ins with map and photo, the planned visits of a day with their route, and
 * the clock-in interval. The queries live in Dat_vyq_tracker, which must exist before the window
 * is built; grids, navigators and bound editors work directly on them. inicializar picks the
 * device and closes the old data, then CONSULTAR loads the clock-ins, while the other two tabs
 * load when selected. Focusing a clock-in redraws its map, and posting or deleting a visit redraws
 * the route through crear_ruta. The interval is handed back in the field intervalo when the window
 * closes.
 */
#include "Fo_vyq_tracker.h"

#include "Da_base.h"
#include "Da_vyq_tracker.h"
#include "Fo_agregar_p_interes.h"
#include "Fo_reprutas.h"
#include "Fo_reportes_tira.h"
#include "Marcaciones.h"
#include "MapasRecorrido.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Dialogs.h"
#include "ui/EditorWidgets.h"
#include "ui/Editors.h"
#include "ui/FieldBinding.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>

TFor_vyq_tracker *For_vyq_tracker = nullptr;

namespace {

// Both shortcuts dereference Dat_vyq_tracker on each call, so they may be used only while the data
// module exists.
SqlQuery &marcaciones() { return *Dat_vyq_tracker->Q_vyq_tracker; }
SqlQuery &rutas() { return *Dat_vyq_tracker->Q_rutas; }

} // namespace

TFor_vyq_tracker::TFor_vyq_tracker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_vyq_tracker"));
    setWindowTitle(QStringLiteral("Marcaciones Remotas"));
    // Replaces the default dialog flags: the window asks for a maximise and a close button, but
    // for no minimise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1100, 680);
    construir();
}

TFor_vyq_tracker::~TFor_vyq_tracker()
{
    // Grids and models are children that Qt deletes after this body, so the grids are detached
    // first and the order of deletion does not matter.
    gr_marcaciones->setModel(nullptr);
    gr_rutas->setModel(nullptr);
    if (Dat_vyq_tracker) {
        // The handlers capture this, while the query belongs to the data module and can outlive
        // the window; a later post would otherwise call into a destroyed object. The null test is
        // needed because rutas() dereferences the module.
        rutas().afterPost = nullptr;
        rutas().afterDelete = nullptr;
    }
    if (For_vyq_tracker == this)
        For_vyq_tracker = nullptr;
}

// Runs once, from the constructor. Signals are connected at the end, after all the widgets exist,
// so filling the tabs triggers none of the handlers.
void TFor_vyq_tracker::construir()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    auto *superior = new QHBoxLayout;
    lb_desde = new QLabel(this);
    lb_desde->setObjectName(QStringLiteral("lb_desde"));
    lb_hasta = new QLabel(this);
    lb_hasta->setObjectName(QStringLiteral("lb_hasta"));
    superior->addWidget(lb_desde);
    superior->addSpacing(24);
    superior->addWidget(lb_hasta);
    superior->addStretch();
    raiz->addLayout(superior);

    pc_marcaciones = new QTabWidget(this);
    pc_marcaciones->setObjectName(QStringLiteral("pc_marcaciones"));
    raiz->addWidget(pc_marcaciones, 1);

    // --- clock-ins ---------------------------------------------------------------------------
    tab_registro = new QWidget;
    pc_marcaciones->addTab(tab_registro, QStringLiteral("REGISTRO DE MARCACIONES"));
    QVBoxLayout *columna = nullptr;
    // crear returns the strip and also hands back the tab's vertical layout, which takes the
    // splitter below the strip.
    QHBoxLayout *tira = Tira::crear(tab_registro, &columna);
    dt_desde = Tira::fecha(tira, "dt_desde", QStringLiteral("DESDE:"), true);
    dt_hasta = Tira::fecha(tira, "dt_hasta", QStringLiteral("HASTA:"), true);
    bt_consultar = Tira::boton(tira, "bt_consultar", QStringLiteral("CONSULTAR"));
    bt_exportar = Tira::boton(tira, "bt_exportar", QStringLiteral("EXPORTAR A EXCEL"));
    tira->addStretch();

    auto *division = new QSplitter(Qt::Horizontal, tab_registro);
    columna->addWidget(division, 1);
    m_marcaciones = new DataSetModel(&marcaciones(), this);
    m_marcaciones->setColumns({QStringLiteral("FOTO"), QStringLiteral("LATITUD"), QStringLiteral("LONGITUD"),
                               QStringLiteral("DESCRIPCION"), QStringLiteral("C_FECHA"), QStringLiteral("C_HORA")});
    gr_marcaciones = new GridView(division);
    gr_marcaciones->setObjectName(QStringLiteral("gr_marcaciones"));
    gr_marcaciones->setModel(m_marcaciones);
    // The image kind is set before the column is copied into the list below; a later change to
    // foto would not reach the grid.
    GridColumn foto(QStringLiteral("FOTO"), QStringLiteral("FOTO"), 90);
    foto.kind = GridColumnKind::Image;
    gr_marcaciones->setColumns({GridColumn(QStringLiteral("C_FECHA"), QStringLiteral("FECHA"), 0, QStringLiteral("mmmm dd, yyyy")),
                                GridColumn(QStringLiteral("C_HORA"), QStringLiteral("HORA"), 0, QStringLiteral("hh:nn:ss")), foto,
                                GridColumn(QStringLiteral("LATITUD"), QStringLiteral("LATITUD"), 90),
                                GridColumn(QStringLiteral("LONGITUD"), QStringLiteral("LONGITUD"), 90),
                                GridColumn(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), 300)});
    // Clock-ins are grouped by date and, inside each date, by time. EXPANDIR LISTA and CONTRAER
    // LISTA open and fold these groups.
    gr_marcaciones->setGroupBy({QStringLiteral("C_FECHA"), QStringLiteral("C_HORA")});
    gr_marcaciones->setEditable(false);
    gr_marcaciones->setRowHeight(48);
    // marcacion_enfocada and crear_punto read the query's current record, not the grid's row, so
    // the query's cursor has to stay on the focused row.
    gr_marcaciones->setFollowsCursor(true);
    gr_marcaciones->setReportTitle(QStringLiteral("Marcaciones Remotas"));
    pm_marcaciones = new QMenu(this);
    pm_marcaciones->setObjectName(QStringLiteral("pm_marcaciones"));
    CrearPuntodeInteres1 = pm_marcaciones->addAction(QStringLiteral("CREAR PUNTO DE INTERES"));
    CrearPuntodeInteres1->setObjectName(QStringLiteral("CrearPuntodeInteres1"));
    ExpandirLista1 = pm_marcaciones->addAction(QStringLiteral("EXPANDIR LISTA"));
    ExpandirLista1->setObjectName(QStringLiteral("ExpandirLista1"));
    ContraerLista1 = pm_marcaciones->addAction(QStringLiteral("CONTRAER LISTA"));
    ContraerLista1->setObjectName(QStringLiteral("ContraerLista1"));
    gr_marcaciones->setContextMenu(pm_marcaciones);

    pc_lado = new QTabWidget(division);
    pc_lado->setObjectName(QStringLiteral("pc_lado"));
    map_marcaciones = new MapView;
    map_marcaciones->setObjectName(QStringLiteral("map_marcaciones"));
    MapasRecorrido::preparar(map_marcaciones);
    pc_lado->addTab(map_marcaciones, QStringLiteral("MAPA"));
    im_foto = new ImageEditor;
    im_foto->setObjectName(QStringLiteral("im_foto"));
    im_foto->setButtonsVisible(false);
    im_foto->setReadOnly(true);
    // The photo is bound to the same query as the grid, so it follows the current clock-in with no
    // code in marcacion_enfocada. Editor and binding are both read-only, as this tab only
    // displays.
    FieldBinding::bind(&marcaciones(), QStringLiteral("FOTO"), im_foto)->setReadOnly(true);
    pc_lado->addTab(im_foto, QStringLiteral("FOTO"));
    division->setStretchFactor(0, 3);
    division->setStretchFactor(1, 2);

    // --- planned visits ----------------------------------------------------------------------
    tab_rutas = new QWidget;
    pc_marcaciones->addTab(tab_rutas, QStringLiteral("RUTAS"));
    QVBoxLayout *columna_rutas = nullptr;
    QHBoxLayout *tira_rutas = Tira::crear(tab_rutas, &columna_rutas);
    Tira::etiqueta(tira_rutas, QStringLiteral("SELECCION UN DIA PARA ADMINISTRAR LA RUTA:"));
    de_dia = new QDateEdit;
    de_dia->setObjectName(QStringLiteral("de_dia"));
    de_dia->setCalendarPopup(true);
    de_dia->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    tira_rutas->addWidget(de_dia);
    bt_exportar_rutas = Tira::boton(tira_rutas, "bt_exportar_rutas", QStringLiteral("EXPORTAR A EXCEL"));
    bt_reporte = Tira::boton(tira_rutas, "bt_reporte", QStringLiteral("REPORTE DE RUTA"));
    tira_rutas->addStretch();
    auto *division_rutas = new QSplitter(Qt::Horizontal, tab_rutas);
    columna_rutas->addWidget(division_rutas, 1);
    auto *izquierda = new QWidget(division_rutas);
    auto *col_izq = new QVBoxLayout(izquierda);
    col_izq->setContentsMargins(0, 0, 0, 0);
    nav_rutas = new Navigator(&rutas(), izquierda);
    nav_rutas->setObjectName(QStringLiteral("nav_rutas"));
    col_izq->addWidget(nav_rutas);
    m_rutas = new DataSetModel(&rutas(), this);
    m_rutas->setColumns({QStringLiteral("HORA1"), QStringLiteral("HORA2"), QStringLiteral("PUNTO")});
    m_rutas->setEditable(true);
    // Automatic post and edit are off for this model. Each post runs crear_ruta, which closes and
    // reopens the query and redraws the whole map, so posting should stay a deliberate step.
    m_rutas->setAutoPost(false);
    m_rutas->setAutoEdit(false);
    gr_rutas = new GridView(izquierda);
    gr_rutas->setObjectName(QStringLiteral("gr_rutas"));
    gr_rutas->setModel(m_rutas);
    gr_rutas->setColumns({GridColumn(QStringLiteral("HORA1"), QStringLiteral("H INICIO"), 90, QStringLiteral("hh:nn")),
                          GridColumn(QStringLiteral("HORA2"), QStringLiteral("H FIN"), 90, QStringLiteral("hh:nn")),
                          GridColumn(QStringLiteral("PUNTO"), QStringLiteral("PUNTO"), 260)});
    gr_rutas->setEditable(true);
    gr_rutas->setFollowsCursor(true);
    gr_rutas->setReportTitle(QStringLiteral("Rutas"));
    // The two format styles differ: the grid columns above write minutes as nn, while these Qt
    // delegates write them as mm, with HH for the 24-hour clock.
    auto *hora1 = new DateTimeDelegate(DateTimeDelegate::Time, gr_rutas);
    hora1->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *hora2 = new DateTimeDelegate(DateTimeDelegate::Time, gr_rutas);
    hora2->setDisplayFormat(QStringLiteral("HH:mm"));
    gr_rutas->setColumnDelegate(QStringLiteral("HORA1"), hora1);
    gr_rutas->setColumnDelegate(QStringLiteral("HORA2"), hora2);
    // Without Dat_base there is no list of points to look up, and the PUNTO column keeps the
    // grid's default editor.
    if (Dat_base)
        gr_rutas->setColumnDelegate(QStringLiteral("PUNTO"),
                                    new LookupDelegate(Dat_base->Q_p_interes, QStringLiteral("codigo"),
                                                       QStringLiteral("descripcion"), gr_rutas));
    col_izq->addWidget(gr_rutas, 1);
    map_rutas = new MapView(division_rutas);
    map_rutas->setObjectName(QStringLiteral("map_rutas"));
    MapasRecorrido::preparar(map_rutas);
    division_rutas->setStretchFactor(0, 2);
    division_rutas->setStretchFactor(1, 3);

    // --- interval ------------------------------------------------------------------------------
    tab_parametros = new QWidget;
    pc_marcaciones->addTab(tab_parametros, QStringLiteral("PARAMETROS"));
    auto *col_param = new QVBoxLayout(tab_parametros);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("INTERVALO DE MARCACION (Segundos)")));
    se_intervalo = new QSpinBox;
    se_intervalo->setObjectName(QStringLiteral("se_intervalo"));
    se_intervalo->setRange(Marcaciones::kIntervaloMin, Marcaciones::kIntervaloMax);
    // An entry below the minimum becomes kIntervaloMin when editing ends, instead of going back to
    // the previous value.
    se_intervalo->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    fila->addWidget(se_intervalo);
    fila->addStretch();
    col_param->addLayout(fila);
    FieldBinding::bind(Dat_vyq_tracker->Q_intervalo, QStringLiteral("INTERVALO"), se_intervalo);
    nav_intervalo = new Navigator(Dat_vyq_tracker->Q_intervalo, tab_parametros);
    nav_intervalo->setObjectName(QStringLiteral("nav_intervalo"));
    // Moving, inserting and deleting are hidden: this tab edits the one interval of the current
    // device, not a list of records.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert,
                                Navigator::Append, Navigator::Delete})
        nav_intervalo->setButtonVisible(b, false);
    auto *fila_nav = new QHBoxLayout;
    fila_nav->addWidget(nav_intervalo);
    fila_nav->addStretch();
    col_param->addLayout(fila_nav);
    col_param->addStretch();

    pc_marcaciones->setCurrentIndex(0);

    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { consultar(); });
    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcel(gr_marcaciones); });
    Guard::connect(gr_marcaciones, &GridView::currentRowChanged, this, [this] { marcacion_enfocada(); });
    Guard::connect(CrearPuntodeInteres1, &QAction::triggered, this, [this] { crear_punto(); });
    Guard::connect(ExpandirLista1, &QAction::triggered, this, [this] { gr_marcaciones->expandAll(); });
    Guard::connect(ContraerLista1, &QAction::triggered, this, [this] { gr_marcaciones->collapseAll(); });
    // m_fijando_dia tells a date set by inicializar from one picked by the user; only the latter
    // loads the route at once.
    Guard::connect(de_dia, &QDateEdit::dateChanged, this, [this] {
        if (!m_fijando_dia)
            cambio_dia();
    });
    Guard::connect(bt_exportar_rutas, &QPushButton::clicked, this, [this] { Devexpress->aExcel(gr_rutas); });
    Guard::connect(bt_reporte, &QPushButton::clicked, this, [this] { reporte_rutas(); });
    Guard::connect(pc_marcaciones, &QTabWidget::currentChanged, this, [this](int i) { pestana_cambiada(i); });
    // Both changes alter the route, so both redraw it. These are single handlers on a shared
    // query: assigning them replaces earlier ones, and the destructor clears them.
    rutas().afterPost = [this](DataSet &) { crear_ruta(); };
    rutas().afterDelete = [this](DataSet &) { crear_ruta(); };
}

// Call it before showing the window for a device. Closing both queries first removes the previous
// device's rows, and a closed rutas() is also what makes pestana_cambiada load the new route when
// RUTAS is selected. The id is kept here and in the data module.
void TFor_vyq_tracker::inicializar(const QString &id, const QString &descripcion)
{
    setWindowTitle(Marcaciones::titulo(descripcion));
    marcaciones().close();
    rutas().close();
    id_dispositivo = id;
    Dat_vyq_tracker->id = id;
    const QDate hoy = Clock::today();
    const auto rango = Marcaciones::rango_dia(hoy);
    dt_desde->setDateTime(rango.first);
    dt_hasta->setDateTime(rango.second);
    // setDate emits dateChanged when the day differs from the one shown. The flag keeps that from
    // running cambio_dia, so the route is not queried until its tab is opened.
    m_fijando_dia = true;
    de_dia->setDate(hoy);
    m_fijando_dia = false;
}

void TFor_vyq_tracker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows caused by the window system, such as restoring a minimised window, must not change the
    // tab or clear the interval while the user is working.
    if (event->spontaneous())
        return;
    pc_marcaciones->setCurrentIndex(0);
    actualizar_punto = false;
    // Both copies start at 0, so an interval left by an earlier opening cannot be taken for one
    // from this session.
    Dat_vyq_tracker->intervalo = 0;
    intervalo = 0;
}

void TFor_vyq_tracker::done(int r)
{
    // Accepting, rejecting and closing a visible dialog all pass through done. The copy is made
    // before the base call, because that call hides the dialog, ends exec and emits finished, and
    // whoever reads intervalo then must find it set.
    intervalo = Dat_vyq_tracker->intervalo;
    QDialog::done(r);
}

// Loads the clock-ins of the chosen range. A true result from the data module writes the range to
// the labels; a false one tells the user and replaces both labels, so they do not go on showing an
// earlier range.
void TFor_vyq_tracker::consultar()
{
    if (Dat_vyq_tracker->consultar(id_dispositivo, dt_desde->dateTime(), dt_hasta->dateTime())) {
        lb_desde->setText(Marcaciones::texto_rango(QStringLiteral("DESDE: "), dt_desde->dateTime()));
        lb_hasta->setText(Marcaciones::texto_rango(QStringLiteral("HASTA: "), dt_hasta->dateTime()));
    } else {
        Dialogs::information(QStringLiteral("NO EXISTEN DATOS EN ESTE RANGO DE TIEMPO"));
        lb_desde->setText(QStringLiteral("Sin datos"));
        lb_hasta->setText(QStringLiteral("Sin datos"));
    }
}

void TFor_vyq_tracker::marcacion_enfocada()
{
    SqlQuery &q = marcaciones();
    // The current row can also change while the query is closed or has no rows, and then there is
    // no position to read. The map is left as it was.
    if (!q.active() || q.isEmpty())
        return;
    const double lat = q.field(QStringLiteral("LATITUD")).asFloat();
    const double lon = q.field(QStringLiteral("LONGITUD")).asFloat();
    // Clearing, adding the marker and centring are grouped between beginUpdate and endUpdate, so
    // the map changes in one go. It holds one clock-in at a time.
    map_marcaciones->beginUpdate();
    MapasRecorrido::limpiar(map_marcaciones, true);
    MapMarker *m = map_marcaciones->shapes()->addMarker(lat, lon);
    m->setWaitAnimation(true);
    // FECHA and ID are not among the columns given to m_marcaciones; they come straight from the
    // query, which must keep returning them.
    m->setPropertyText(QStringLiteral("titulo"),
                       Marcaciones::titulo_marcador(q.field(QStringLiteral("FECHA")).asDateTime(),
                                                    q.field(QStringLiteral("ID")).asString()));
    m->setAngle(0);
    map_marcaciones->setCenter(lat, lon);
    map_marcaciones->endUpdate();
}

// Starts a point of interest from the current clock-in, passing its position and a description
// derived from its own. With no current record it does nothing.
void TFor_vyq_tracker::crear_punto()
{
    SqlQuery &q = marcaciones();
    if (!q.active() || q.isEmpty())
        return;
    // The editor starts the point here and cancels it when closed unsaved.
    Launcher::window(For_agregar_p_interes)
        ->nuevo_punto(q.field(QStringLiteral("LATITUD")).asFloat(), q.field(QStringLiteral("LONGITUD")).asFloat(),
                      Marcaciones::descripcion_punto(q.field(QStringLiteral("DESCRIPCION")).asString()));
    // Reached only if nuevo_punto returned without an exception. showEvent sets the flag back to
    // false the next time the program shows the window.
    actualizar_punto = true;
}

// abrir_rutas must come first: it points the query at this device and day, and crear_ruta then
// reopens that same query to draw it.
void TFor_vyq_tracker::cambio_dia()
{
    Dat_vyq_tracker->abrir_rutas(id_dispositivo, de_dia->date());
    crear_ruta();
}

void TFor_vyq_tracker::pestana_cambiada(int index)
{
    // Tabs are told apart by their widget, not by number, so reordering them does not break this
    // test.
    QWidget *w = pc_marcaciones->widget(index);
    // The route is loaded only if its query is closed; returning to the tab keeps the rows and the
    // map. The interval, in contrast, is opened again on each visit, for the current device and
    // user.
    if (w == tab_rutas && !rutas().active())
        cambio_dia();
    else if (w == tab_parametros && Dat_base)
        Dat_vyq_tracker->abrir_intervalo(id_dispositivo, Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt());
}

// Reopens the visits and draws them as one line in query order, with a marker at each point. Three
// rows A, B and C give a line started at A and extended to B and C, three markers, and the map
// centred on A. With no rows the map just ends up cleared. PLAT and PLON must come from the query
// although the grid does not show them.
void TFor_vyq_tracker::crear_ruta()
{
    SqlQuery &q = rutas();
    map_rutas->beginUpdate();
    MapasRecorrido::limpiar(map_rutas, true);
    // The loop moves the cursor of the query that the grid and the navigator are attached to;
    // without this they would follow it through every row.
    q.disableControls();
    try {
        // Closing and opening runs the query again, so the line is drawn from the rows as they
        // stand after the post or delete.
        q.close();
        q.open();
        MapPolyline *linea = nullptr;
        for (q.first(); !q.eof(); q.next()) {
            const double lat = q.field(QStringLiteral("PLAT")).asFloat();
            const double lon = q.field(QStringLiteral("PLON")).asFloat();
            // A null linea marks the first row, which creates the line and sets the centre; later
            // rows only extend it.
            if (!linea) {
                linea = map_rutas->shapes()->addPolyline({GeoPoint{lat, lon}});
                map_rutas->setCenter(lat, lon);
            } else {
                linea->appendPoint(lat, lon);
            }
            MapMarker *m = map_rutas->shapes()->addMarker(lat, lon);
            m->setWaitAnimation(true);
        }
        // The loop leaves the cursor past the last row, so it is put back on the first before the
        // controls are enabled again.
        q.first();
    } catch (...) {
        // The error still reaches the caller, but the controls and the map are released first;
        // otherwise the grid and the map would stay frozen after a failed query. The normal path
        // below makes the same two calls.
        q.enableControls();
        map_rutas->endUpdate();
        throw;
    }
    q.enableControls();
    map_rutas->endUpdate();
}

void TFor_vyq_tracker::reporte_rutas()
{
    // The report window takes its device from id, so it is set before exec, which shows the window
    // and blocks until it is closed.
    TFor_reprutas *w = Launcher::window(For_reprutas);
    w->id = id_dispositivo;
    w->exec();
}
