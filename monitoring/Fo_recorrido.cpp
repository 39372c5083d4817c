/*
 * Builds and runs the window that studies one device's history over a chosen period: a query fills
 * the shared history dataset, and the tabs turn its rows into a map, a replay, trip, stop, fence
 * and ignition reports, and a driver evaluation. inicializar must set the device and its sensor
 * limits before the window is shown; FormShow then resets the tabs, and a query that finds rows
 * opens the analysis tabs. The history has a single cursor, used by the grid, the replay and
 * several handlers, so a running replay locks the other tabs and long walks read rows by index.
 * Reports write into in-memory tables or the report data module, which the grids and charts
 * display. Button handlers go through Guard, so most methods let exceptions out.
 */
#include "Fo_recorrido.h"

#include "Da_base.h"
#include "Da_iconos.h"
#include "Da_reportes_recorrido.h"
#include "Fo_gasolina.h"
#include "Fo_mapa_recorrido.h"
#include "Fo_posicion.h"
#include "MapasRecorrido.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido_cercas.h"
#include "Da_reportes_recorrido_tramos.h"
#include "Fo_cercas.h"
#include "ReglasCercas.h"
#include "ReglasMapaRecorrido.h"
#include "ReglasRecorrido.h"
#include "base/Errors.h"
#include "base/Convert.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "ui/FileDialogs.h"
#include "base/Clock.h"
#include "chart/ChartView.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "print/PageSetup.h"
#include "print/PanelPrinter.h"
#include "print/PrintPreview.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <memory>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

TFor_recorrido *For_recorrido = nullptr;

namespace {

using T = FieldType;

// Suspends a dataset's display for a scope, resumed on failure too.
struct Pausa {
    // May be null, in which case both the pause and the resume do nothing. The pointer is not
    // owned, so the dataset has to outlive the scope.
    DataSet *ds;
    explicit Pausa(DataSet *d) : ds(d)
    {
        if (ds)
            ds->disableControls();
    }
    ~Pausa()
    {
        if (ds)
            ds->enableControls();
    }
    // A copy would resume the dataset twice after a single pause, so the guard cannot be copied or
    // assigned.
    Pausa(const Pausa &) = delete;
    Pausa &operator=(const Pausa &) = delete;
};

// Disables a widget for a scope.
struct Deshabilitado {
    // Must not be null, unlike the dataset in Pausa. The widget comes back enabled whatever its
    // state was before, so use this on a widget that is enabled when the scope starts. Disabling
    // the tab control this way blocks its pages too, because Qt disables children with their
    // parent.
    QWidget *w;
    explicit Deshabilitado(QWidget *x) : w(x) { w->setEnabled(false); }
    ~Deshabilitado() { w->setEnabled(true); }
};

// Creates a push button whose object name is the identifier used in code. Inside a QDialog push
// buttons are auto-default, so Enter in a date or number field could click one and start a query
// or report; turning that off leaves clicks and explicit focus.
QPushButton *boton(const char *nombre, const char *texto, QWidget *padre)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setAutoDefault(false);
    return b;
}

QSpinBox *spin(const char *nombre, int minimo, int maximo, int valor, QWidget *padre)
{
    auto *s = new QSpinBox(padre);
    s->setObjectName(QString::fromLatin1(nombre));
    // The range has to come before the value, because setValue clamps to the current range. A new
    // QSpinBox goes from 0 to 99, so the default radius of 150 would become 99 if the two lines
    // were swapped.
    s->setRange(minimo, maximo);
    s->setValue(valor);
    return s;
}

// The initial state is set before conectar wires the toggled signals, so creating a checked box
// does not run its handler.
QCheckBox *check(const char *nombre, const char *texto, bool marcado, QWidget *padre)
{
    auto *c = new QCheckBox(QString::fromUtf8(texto), padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setChecked(marcado);
    return c;
}

// A read-only box starting at "0", the same text limpiar_analisis writes back when results are
// discarded.
QLineEdit *total(const char *nombre, QWidget *padre)
{
    auto *e = new QLineEdit(QStringLiteral("0"), padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setReadOnly(true);
    return e;
}

// Creates a grid over a dataset and hands its model back through modelo. The model belongs to
// dueno and not to the grid, which is why the destructor detaches the grids. Selecting a row moves
// the dataset's cursor, and the handlers that open a window for a row rely on that because they
// read the current record.
GridView *grilla(const char *nombre, DataSet *ds, DataSetModel *&modelo, QObject *dueno, QWidget *padre)
{
    auto *g = new GridView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    modelo = new DataSetModel(ds, dueno);
    g->setModel(modelo);
    g->setEditable(false);
    // Although modelo is a reference to the caller's member, capturing it by copy stores the
    // pointer it holds now, so it must be assigned before this line. A row of -1, meaning no
    // current row, is ignored and the dataset cursor stays where it was.
    QObject::connect(g, &GridView::currentRowChanged, modelo, [modelo](int fila) {
        if (fila >= 0)
            modelo->setCurrentRow(fila);
    });
    return g;
}

// The grid's columns, and the same fields in its model (hidden fields included).
void columnas(GridView *g, const QList<GridColumn> &cols)
{
    QStringList campos;
    for (const GridColumn &c : cols)
        campos << c.field;
    // The cast is unchecked: g must come from grilla, which installs a DataSetModel. The model
    // gets its field list first, so that the fields the grid columns name already exist there.
    static_cast<DataSetModel *>(g->model())->setColumns(campos);
    g->setColumns(cols);
}

// A width of 0 and an empty format are the defaults for columns that need no special layout.
// Titles are read as UTF-8 while field names are plain Latin-1 identifiers.
GridColumn columna(const char *campo, const char *titulo, int ancho = 0, const char *formato = "")
{
    return GridColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), ancho, QString::fromLatin1(formato));
}

GridColumn columna_tipo(const char *campo, const char *titulo, GridColumnKind tipo)
{
    GridColumn c = columna(campo, titulo);
    c.kind = tipo;
    return c;
}

// A date-axis line chart of one history field: bottom labels "dd-mm-yy hh:nn" turned 90 degrees,
// no legend, zoom by dragging.
ChartView *grafico_linea(const char *nombre, const char *titulo, DataSet *ds, const char *campo, QWidget *padre)
{
    // The chart reads the given dataset directly, with FECHA on the horizontal axis, so a new
    // query changes it without further code. Both history charts share one dataset with the
    // history grid, and a pause on that dataset covers the three of them.
    auto *c = new ChartView(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setKind(ChartKind::Line);
    c->setTitle(QString::fromLatin1(titulo));
    c->setDataSet(ds);
    c->setXField(QStringLiteral("FECHA"));
    c->setValueField(QString::fromLatin1(campo));
    c->setDateFormat(QStringLiteral("dd-MM-yy hh:mm"));
    c->setAxisLabelAngle(-90);
    c->setLegend(ChartLegend::None);
    c->setZoomEnabled(true);
    return c;
}

// A column chart counting `contado` per `etiqueta`.
ChartView *grafico_conteo(const char *nombre, const char *titulo, DataSet *ds, const char *etiqueta,
                          const char *contado, QWidget *padre)
{
    // The aggregate is Count, so the bar height is the number of rows with the same label and not
    // a sum of the counted field. Three rows for one fence give a bar of 3, whatever their CODIGO
    // is.
    auto *c = new ChartView(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setKind(ChartKind::Column);
    c->setTitle(QString::fromLatin1(titulo));
    c->setDataSet(ds);
    c->setLabelField(QString::fromLatin1(etiqueta));
    c->setValues({ChartValue(QString::fromLatin1(contado), QString::fromLatin1(titulo), ChartAggregate::Count)});
    c->setMarks(ChartMarks::Value);
    c->setLegend(ChartLegend::None);
    return c;
}

// The report page of the trip window: A4 landscape, 12.7 mm margins, header and footer 6.35 mm.
PageSetup pagina(PaperSize papel = PaperSize::A4)
{
    // Each call returns a fresh copy, so callers can set the title or choose another paper without
    // touching later prints. The map asks for A3; the grids and the window keep A4.
    PageSetup p;
    p.paper = papel;
    p.orientation = QPageLayout::Landscape;
    p.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    p.headerMm = 6.35;
    p.footerMm = 6.35;
    return p;
}

} // namespace

// The order of the calls matters. The tables must exist before the tabs whose grids bind to them,
// the widgets before conectar wires them, and the tabs before habilitar_analisis looks them up.
// Dat_reportes_recorrido is used without a null check while the tabs are built, so that module
// must be created before this window.
TFor_recorrido::TFor_recorrido(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_recorrido"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Background colour 16773091 (0xFFEFE3 as blue, green, red).
    setStyleSheet(QStringLiteral("#For_recorrido { background: #e3efff; }"));
    resize(1041, 595);
    crear_tablas();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    auto *cabecera = new QHBoxLayout;
    auto etiqueta = [&](const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QString::fromLatin1(nombre));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    cxLabel3 = etiqueta("cxLabel3", "Sin datos");
    cxLabel5 = etiqueta("cxLabel5", "Sin datos");
    L_km = etiqueta("L_km", "0");
    L_gals = etiqueta("L_gals", "0");
    auto *periodo = new QVBoxLayout;
    periodo->addWidget(cxLabel3);
    periodo->addWidget(cxLabel5);
    auto *totales = new QVBoxLayout;
    totales->addWidget(L_km);
    totales->addWidget(L_gals);
    cabecera->addLayout(periodo, 1);
    cabecera->addLayout(totales);
    lay->addLayout(cabecera);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(14);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    lay->addWidget(ProgressBar1);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 31px; }"));
    lay->addWidget(cxPageControl1, 1);
    // Inside this constructor the name pagina means this local lambda, which adds a tab, and hides
    // the file-level function that builds a print page.
    auto pagina = [&](const char *nombre, const char *texto) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(nombre));
        cxPageControl1->addTab(w, QString::fromUtf8(texto));
        return w;
    };
    tab_registro = pagina("tab_registro", "REGISTRO");
    tab_mapa = pagina("tab_mapa", "MAPA");
    tab_recorrido = pagina("tab_recorrido", "RECORRIDO");
    tab_puntos = pagina("tab_puntos", "PUNTOS DE INTERES");
    tab_cercas = pagina("tab_cercas", "CERCAS Y RUTAS");
    tab_horas = pagina("tab_horas", "HORAS ENCENDIDO/APAGADO");
    tab_evaluacion = pagina("tab_evaluacion", "EVALUACION CONDUCTOR");

    construir_registro();
    construir_mapa();
    construir_recorrido();
    construir_puntos();
    construir_cercas();
    construir_horas();
    construir_evaluacion();
    conectar();
    habilitar_analisis(false);
}

TFor_recorrido::~TFor_recorrido()
{
    // The grids go before the models they show.
    const QList<GridView *> grillas = findChildren<GridView *>();
    // Qt deletes child objects after this body, and the models are direct children of the window
    // while the grids sit deeper in the tabs. Detaching the models here means that no grid still
    // refers to a model during that deletion, whatever its order.
    for (GridView *g : grillas)
        g->setModel(nullptr);
}

// --- tables and tabs -----------------------------------------------------------------------------

void TFor_recorrido::crear_tablas()
{
    // The fences and routes linked to the device.
    Q_cercas = new SqlQuery(Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr, QStringLiteral("Q_cercas"), this);
    // The link table gives the fences of one device, and the user condition drops links to fences
    // that belong to somebody else. The query is only prepared here; the two fence reports set
    // both parameters, with a close and an open around them, each time they run.
    Q_cercas->setSql(QStringLiteral(
        "select cercas.codigo, cercas.descripcion, cercas.cerca, cercas.tipo, cercas.tolerancia, cercas.max_velocidad "
        "from dispositivo_cerca inner join cercas on dispositivo_cerca.cerca = cercas.codigo "
        "where dispositivo_cerca.id = :id and cercas.usuario = :usuario order by cercas.codigo"));
    Q_cercas->addField(QStringLiteral("codigo"), T::Integer);
    Q_cercas->addField(QStringLiteral("descripcion"), T::String, 20);
    Q_cercas->addField(QStringLiteral("cerca"), T::Blob);
    Q_cercas->addField(QStringLiteral("tipo"), T::Boolean);
    Q_cercas->addField(QStringLiteral("tolerancia"), T::Integer);
    Q_cercas->addField(QStringLiteral("max_velocidad"), T::Integer);

    // Working list of the fences tested in the current pass of reporte_geocercas. That report
    // appends rows by position, so the order of these eleven fields must match the values it
    // passes. The pass itself computes from its own vector and uses this table to show the fences
    // and their final inside state.
    VT_cercas_temp = new MemTable(QStringLiteral("VT_cercas_temp"), this);
    VT_cercas_temp->addField(QStringLiteral("CERCA"), T::String, 60);
    VT_cercas_temp->addField(QStringLiteral("VELOCIDAD"), T::Integer);
    VT_cercas_temp->addField(QStringLiteral("ESTADO"), T::Boolean);
    VT_cercas_temp->addField(QStringLiteral("LAT"), T::Float);
    VT_cercas_temp->addField(QStringLiteral("LON"), T::Float);
    VT_cercas_temp->addField(QStringLiteral("RADIO"), T::Float);
    VT_cercas_temp->addField(QStringLiteral("TIPO_CERCA"), T::Boolean);
    VT_cercas_temp->addField(QStringLiteral("ID"), T::Integer);
    VT_cercas_temp->addField(QStringLiteral("POLIGONO"), T::String, 500);
    VT_cercas_temp->addField(QStringLiteral("RUTA"), T::Boolean);
    VT_cercas_temp->addField(QStringLiteral("TOLERANCIA"), T::Integer);
    VT_cercas_temp->open();

    // One row per stay inside a fence. reporte_geocercas fills the sixteen stored fields by
    // position, so a field added or moved here has to be added or moved there as well. The
    // calculated PLACA comes after them and takes no part in that append.
    VT_geocercas = new MemTable(QStringLiteral("VT_geocercas"), this);
    VT_geocercas->addField(QStringLiteral("FECHA"), T::DateTime);
    VT_geocercas->addField(QStringLiteral("GEOCERCA"), T::String, 60);
    VT_geocercas->addField(QStringLiteral("LAT"), T::Float);
    VT_geocercas->addField(QStringLiteral("LON"), T::Float);
    VT_geocercas->addField(QStringLiteral("FECHA_SALE"), T::DateTime);
    VT_geocercas->addField(QStringLiteral("TOTAL"), T::String, 8);
    VT_geocercas->addField(QStringLiteral("CODIGO"), T::Integer);
    VT_geocercas->addField(QStringLiteral("IGNICION"), T::String, 50);
    VT_geocercas->addField(QStringLiteral("ULAT"), T::Float);
    VT_geocercas->addField(QStringLiteral("ULON"), T::Float);
    VT_geocercas->addField(QStringLiteral("DIRECCION"), T::String, 100);
    VT_geocercas->addField(QStringLiteral("ODO_INICIAL"), T::Float);
    VT_geocercas->addField(QStringLiteral("ODO_FINAL"), T::Float);
    VT_geocercas->addField(QStringLiteral("CONSUMO"), T::Float);
    VT_geocercas->addField(QStringLiteral("DESCRIPCION"), T::String, 100);
    VT_geocercas->addField(QStringLiteral("KM_RECORRIDO"), T::Float);
    VT_geocercas->addCalculated(QStringLiteral("PLACA"), T::String, 50);
    // The plate is not stored with the stay: it is read from the history's current record whenever
    // the field is calculated. If the data module is gone the field is simply left unset.
    VT_geocercas->onCalcFields = [](DataSet &d) {
        if (Dat_reportes_recorrido)
            d.field(QStringLiteral("PLACA"))
                .setValue(Dat_reportes_recorrido->Q_historico->field(QStringLiteral("PLACA")).asString());
    };
    VT_geocercas->open();

    // One row per speeding record found inside a fence. reporte_exceso_velocidad appends by
    // position and passes an empty value for DISPOSITIVO, which the grid does not show, so that
    // column has to stay second.
    MT_exceso_velocidad = new MemTable(QStringLiteral("MT_exceso_velocidad"), this);
    MT_exceso_velocidad->addField(QStringLiteral("FECHA"), T::DateTime);
    MT_exceso_velocidad->addField(QStringLiteral("DISPOSITIVO"), T::String, 60);
    MT_exceso_velocidad->addField(QStringLiteral("CERCA"), T::String, 60);
    MT_exceso_velocidad->addField(QStringLiteral("LIMITE_CERCA"), T::Integer);
    MT_exceso_velocidad->addField(QStringLiteral("VELOCIDAD"), T::Float);
    MT_exceso_velocidad->open();

    VT_exceso_velocidad = new MemTable(QStringLiteral("VT_exceso_velocidad"), this);
    VT_exceso_velocidad->addField(QStringLiteral("FECHA"), T::DateTime);
    VT_exceso_velocidad->addField(QStringLiteral("CERCA"), T::String, 60);
    VT_exceso_velocidad->addField(QStringLiteral("LIMITE_CERCA"), T::Integer);
    VT_exceso_velocidad->addField(QStringLiteral("VELOCIDAD"), T::Float);
    VT_exceso_velocidad->open();
}

void TFor_recorrido::construir_registro()
{
    auto *lay = new QVBoxLayout(tab_registro);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    auto fecha = [&](const char *nombre) {
        auto *e = new QDateTimeEdit(tab_registro);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return e;
    };
    cxDateEdit1 = fecha("cxDateEdit1");
    cxDateEdit2 = fecha("cxDateEdit2");
    barra->addWidget(new QLabel(QStringLiteral("DESDE"), tab_registro));
    barra->addWidget(cxDateEdit1);
    barra->addWidget(new QLabel(QStringLiteral("HASTA"), tab_registro));
    barra->addWidget(cxDateEdit2);
    B_consultar_registro = boton("B_consultar_registro", "CONSULTAR", tab_registro);
    cxButton8 = boton("cxButton8", "EXPORTAR A EXCEL", tab_registro);
    cxButton19 = boton("cxButton19", "IMPRIMIR", tab_registro);
    cxButton25 = boton("cxButton25", "OBTENER DIRECCIONES", tab_registro);
    for (QPushButton *b : {B_consultar_registro, cxButton8, cxButton19, cxButton25})
        barra->addWidget(b);
    barra->addStretch();
    lay->addLayout(barra);

    // The grid, its model and both charts below share this one dataset with the map, the replay
    // and the reports. Moving its cursor is visible in the grid, and selecting a grid row moves
    // the cursor for the others.
    DataSet *h = Dat_reportes_recorrido->Q_historico;
    tv_historico = grilla("tv_historico", h, ds_historico, this, tab_registro);
    // Rows grow in height so that a long address wraps inside the GEOCODE column, which is held at
    // 300 wide here and again after each query refits the other columns.
    tv_historico->setRowAutoHeight(true);
    columnas(tv_historico, {
        columna("FECHA", "FECHA", 0, "dd/mm/yyyy"),
        columna("HORA", "HORA"),
        columna("LAT", "LAT"),
        columna("LON", "LON"),
        columna("VELOCIDAD", "VEL"),
        columna("VOLT_BAT", "V. BAT"),
        columna("VOLT_EQUIPO", "V. DIS"),
        columna("SENSOR1", "GAS"),
        columna("SENSOR2", "TEMP"),
        columna_tipo("ENCENDIDO", "ACC", GridColumnKind::CheckBox),
        columna("EVENTO", "EVENTO"),
        columna("REFERENCIA", "REFERENCIA"),
        columna("PLACA", "PLACA"),
        columna("RECORRIDO", "RECORRIDO"),
        columna("GEOCODE", "DIRECCION", 300),
    });
    tv_historico->setFooterSummaries({GridSummary(QStringLiteral("FECHA"), GridSummaryKind::Count)});
    tv_historico->setFooterVisible(true);
    tv_historico->tableView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    pm_historico = new QMenu(this);
    pm_historico->setObjectName(QStringLiteral("pm_historico"));
    Registrodeposicion1 = pm_historico->addAction(QStringLiteral("Registro de posicion"));
    Registrodeposicion1->setObjectName(QStringLiteral("Registrodeposicion1"));
    Tanquedecombustible1 = pm_historico->addAction(QStringLiteral("Tanque de combustible"));
    Tanquedecombustible1->setObjectName(QStringLiteral("Tanquedecombustible1"));
    Eliminarregistro1 = pm_historico->addAction(QStringLiteral("Eliminar registro"));
    Eliminarregistro1->setObjectName(QStringLiteral("Eliminarregistro1"));
    Eliminarregistro1->setVisible(false);
    tv_historico->setContextMenu(pm_historico);
    lay->addWidget(tv_historico, 3);

    pn_graficos = new QWidget(tab_registro);
    pn_graficos->setObjectName(QStringLiteral("pn_graficos"));
    auto *graficos = new QHBoxLayout(pn_graficos);
    graficos->setContentsMargins(0, 0, 0, 0);
    pn_graficos->setMinimumHeight(210);
    ch_velocidad = grafico_linea("ch_velocidad", "VELOCIDAD", h, "VELOCIDAD", pn_graficos);
    ch_combustible = grafico_linea("ch_combustible", "COMBUSTIBLE", h, "SENSOR1", pn_graficos);
    graficos->addWidget(ch_velocidad, 1);
    graficos->addWidget(ch_combustible, 1);
    lay->addWidget(pn_graficos, 2);
}

void TFor_recorrido::construir_mapa()
{
    auto *lay = new QVBoxLayout(tab_mapa);
    lay->setContentsMargins(2, 2, 2, 2);
    pn_herramientas_mapa = new QWidget(tab_mapa);
    pn_herramientas_mapa->setObjectName(QStringLiteral("pn_herramientas_mapa"));
    auto *barra = new QHBoxLayout(pn_herramientas_mapa);
    barra->setContentsMargins(0, 0, 0, 0);
    SpeedButton1 = new QToolButton(pn_herramientas_mapa);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    SpeedButton1->setToolTip(QStringLiteral("PASO"));
    SpeedButton1->setAutoRaise(true);
    cxButton9 = boton("cxButton9", "DIBUJAR RUTA", pn_herramientas_mapa);
    cxComboBox3 = new QComboBox(pn_herramientas_mapa);
    cxComboBox3->setObjectName(QStringLiteral("cxComboBox3"));
    cxComboBox3->addItems(ReglasMapa::opciones_muestreo());
    // The box is not editable, so this selects an existing item; if the list had no such text the
    // first item would stay selected. The same holds for the speed box below, so both defaults
    // depend on the option lists in ReglasMapa.
    cxComboBox3->setCurrentText(QStringLiteral("TODO"));
    cxButton3 = boton("cxButton3", "INICIAR SIMULACION", pn_herramientas_mapa);
    cxComboBox2 = new QComboBox(pn_herramientas_mapa);
    cxComboBox2->setObjectName(QStringLiteral("cxComboBox2"));
    cxComboBox2->addItems(ReglasMapa::opciones_velocidad());
    cxComboBox2->setCurrentText(QStringLiteral("4X"));
    cxCheckBox1 = check("cxCheckBox1", "POSICIONES", true, pn_herramientas_mapa);
    cxCheckBox2 = check("cxCheckBox2", "LINEAS", true, pn_herramientas_mapa);
    cxCheckBox3 = check("cxCheckBox3", "DETALLE DE RUTA", false, pn_herramientas_mapa);
    cxCheckBox3->setVisible(false);
    cxButton10 = boton("cxButton10", "IMPRIMIR MAPA", pn_herramientas_mapa);
    B_crear_ruta = boton("B_crear_ruta", "CREAR RUTA", pn_herramientas_mapa);
    cxCheckBox6 = check("cxCheckBox6", "EVENTOS", false, pn_herramientas_mapa);
    cxCheckBox6->setEnabled(false);
    cxButton30 = boton("cxButton30", "EXPORTAR KML", pn_herramientas_mapa);
    // The element type is spelled out because the list mixes buttons, boxes and checks; without a
    // common pointer type the loop could not deduce one from the braces.
    for (QWidget *w : std::initializer_list<QWidget *>{SpeedButton1, cxButton9, cxComboBox3, cxButton3, cxComboBox2,
                                                        cxCheckBox1, cxCheckBox2, cxCheckBox3, cxButton10,
                                                        B_crear_ruta, cxCheckBox6, cxButton30})
        barra->addWidget(w);
    barra->addStretch();
    lay->addWidget(pn_herramientas_mapa);

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(0, 0, 0, 0);
    TrackBar1 = new QSlider(Qt::Vertical, tab_mapa);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Range and value are set while the slider is still unconnected, so the map does not receive
    // this 14. conectar later wires the slider to the map's zoom.
    TrackBar1->setRange(0, 20);
    TrackBar1->setValue(14);
    cuerpo->addWidget(TrackBar1);
    map = new MapView(tab_mapa);
    map->setObjectName(QStringLiteral("map"));
    MapasRecorrido::preparar(map);
    cuerpo->addWidget(map, 1);
    lay->addLayout(cuerpo, 1);
    // The label is a child of the map and not part of a layout, so it floats over the tiles in the
    // top left corner. Nothing sizes it automatically, hence the adjustSize after each text change
    // in paso_simulacion.
    cxLabel4 = new QLabel(map);
    cxLabel4->setObjectName(QStringLiteral("cxLabel4"));
    cxLabel4->setStyleSheet(QStringLiteral("background: rgba(255,255,255,200); padding: 4px; font-weight: bold;"));
    cxLabel4->move(8, 8);
    cxLabel4->setVisible(false);
    // Drives the replay and is also its state: simulacion_activa asks whether this timer runs.
    // Starting or stopping it elsewhere changes what done, the reports and the map code believe
    // about the replay.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A timer's interval before the first replay step sets it.
    Timer1->setInterval(1000);
}

void TFor_recorrido::construir_recorrido()
{
    auto *lay = new QVBoxLayout(tab_recorrido);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    cxButton1 = boton("cxButton1", "GENERAR REPORTE", tab_recorrido);
    cxButton11 = boton("cxButton11", "EXPORTAR A EXCEL", tab_recorrido);
    // Shortest stop to count, in minutes, from 5 up to 1440, which is a whole day. It and the GPS
    // tolerance in metres beside it are read when reporte_recorrido runs, so a change shows after
    // the report is generated again.
    cxSpinEdit1 = spin("cxSpinEdit1", 5, 1440, 15, tab_recorrido);
    cxSpinEdit2 = spin("cxSpinEdit2", 0, 9999, 30, tab_recorrido);
    cxCheckBox4 = check("cxCheckBox4", "PUNTOS DE REFERENCIA", false, tab_recorrido);
    cxCheckBox5 = check("cxCheckBox5", "USAR SENSOR DE SWITCH", true, tab_recorrido);
    cxButton20 = boton("cxButton20", "IMPRIMIR", tab_recorrido);
    barra->addWidget(cxButton1);
    barra->addWidget(cxButton11);
    barra->addWidget(new QLabel(QStringLiteral("PARADA"), tab_recorrido));
    barra->addWidget(cxSpinEdit1);
    barra->addWidget(new QLabel(QStringLiteral("mins."), tab_recorrido));
    barra->addWidget(new QLabel(QStringLiteral("TOLERANCIA GPS"), tab_recorrido));
    barra->addWidget(cxSpinEdit2);
    barra->addWidget(new QLabel(QStringLiteral("mts."), tab_recorrido));
    barra->addWidget(cxCheckBox4);
    barra->addWidget(cxCheckBox5);
    barra->addWidget(cxButton20);
    barra->addStretch();
    lay->addLayout(barra);

    tv_recorrido = grilla("tv_recorrido", Dat_reportes_recorrido->MT_rep_recorrido, ds_recorrido, this, tab_recorrido);
    columnas(tv_recorrido, {
        columna_tipo("ICONO", "ICONO", GridColumnKind::Image),
        columna("FECHA", "FECHA"),
        columna("INICIO", "INICIO"),
        columna("FIN", "FIN"),
        columna("DURACION", "DURACION"),
        columna("KMS", "KMS"),
        columna("MAX_VEL", "MAX_VEL"),
        columna("CONSUMO", "CONSUMO"),
        columna("REFERENCIA", "REFERENCIA"),
        columna("PLACA", "PLACA"),
        columna("CONDUCTOR", "CONDUCTOR"),
        columna("TIEMPO_RALENTI", "TIEMPO_RALENTI"),
        columna("ODOMETRO", "ODOMETRO"),
    });
    tv_recorrido->setRowHeight(30);
    tv_recorrido->tableView()->setSortingEnabled(false);
    tv_recorrido->tableView()->header()->setSectionsMovable(false);
    tv_recorrido->tableView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    lay->addWidget(tv_recorrido, 1);
}

void TFor_recorrido::construir_puntos()
{
    auto *lay = new QVBoxLayout(tab_puntos);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    cxButton7 = boton("cxButton7", "GENERAR REPORTE", tab_puntos);
    cxButton12 = boton("cxButton12", "EXPORTAR A EXCEL", tab_puntos);
    cxButton21 = boton("cxButton21", "IMPRIMIR", tab_puntos);
    // The radius is entered in metres; reporte_p_interes divides it by 1000 before handing it on,
    // so 150 here becomes 0.15.
    cxSpinEdit3 = spin("cxSpinEdit3", 1, 1000, 150, tab_puntos);
    cxSpinEdit3->setSuffix(QStringLiteral(" mts"));
    cxButton26 = boton("cxButton26", "OBTENER DIRECCIONES", tab_puntos);
    barra->addWidget(cxButton7);
    barra->addWidget(cxButton12);
    barra->addWidget(cxButton21);
    barra->addWidget(new QLabel(QStringLiteral("RADIO"), tab_puntos));
    barra->addWidget(cxSpinEdit3);
    barra->addWidget(cxButton26);
    barra->addStretch();
    lay->addLayout(barra);
    tv_puntos = grilla("tv_puntos", Dat_reportes_recorrido->VT_recorrido_puntos, ds_puntos, this, tab_puntos);
    columnas(tv_puntos, {
        columna("PUNTO", "PUNTO"),
        columna("FECHA", "ENTRADA"),
        columna("FECHA_SALIDA", "SALIDA"),
        columna("TOTAL", "TOTAL (H:M:S)"),
    });
    // Visits are grouped per point and ordered by entry time inside the group. reporte_p_interes
    // expands the groups after filling the table, since a regenerated report should show its rows
    // at once.
    tv_puntos->setGroupBy({QStringLiteral("PUNTO")});
    tv_puntos->sortBy(QStringLiteral("FECHA"), Qt::AscendingOrder);
    lay->addWidget(tv_puntos, 3);
    pn_grafico_visitas = new QWidget(tab_puntos);
    pn_grafico_visitas->setObjectName(QStringLiteral("pn_grafico_visitas"));
    // A layout constructed with a widget as parent installs itself there, so the object needs no
    // variable and is reached again through layout() below.
    new QVBoxLayout(pn_grafico_visitas);
    pn_grafico_visitas->layout()->setContentsMargins(0, 0, 0, 0);
    ch_visitas = grafico_conteo("ch_visitas", "NRO VISITAS", Dat_reportes_recorrido->VT_recorrido_puntos, "PUNTO",
                                "CODIGO", pn_grafico_visitas);
    pn_grafico_visitas->layout()->addWidget(ch_visitas);
    lay->addWidget(pn_grafico_visitas, 2);
}

void TFor_recorrido::construir_cercas()
{
    auto *lay = new QVBoxLayout(tab_cercas);
    lay->setContentsMargins(2, 2, 2, 2);
    cxPageControl2 = new QTabWidget(tab_cercas);
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    lay->addWidget(cxPageControl2);

    auto *entradas = new QWidget;
    entradas->setObjectName(QStringLiteral("tab_entradas"));
    auto *le = new QVBoxLayout(entradas);
    auto *barra = new QHBoxLayout;
    bt_reporte_geocercas = boton("bt_reporte_geocercas", "GENERAR REPORTE", entradas);
    bt_exportar_geocercas = boton("bt_exportar_geocercas", "EXPORTAR A EXCEL", entradas);
    bt_imprimir_geocercas = boton("bt_imprimir_geocercas", "IMPRIMIR", entradas);
    for (QPushButton *b : {bt_reporte_geocercas, bt_exportar_geocercas, bt_imprimir_geocercas})
        barra->addWidget(b);
    barra->addStretch();
    le->addLayout(barra);
    tv_geocercas = grilla("tv_geocercas", VT_geocercas, ds_geocercas, this, entradas);
    columnas(tv_geocercas, {
        columna("GEOCERCA", "GEOCERCA"),
        columna("FECHA", "ENTRADA"),
        columna("FECHA_SALE", "SALIDA"),
        columna("TOTAL", "TOTAL (H.M.S)"),
        columna("PLACA", "PLACA"),
        columna("IGNICION", "IGNICION"),
        columna("ULAT", "ULAT"),
        columna("ULON", "ULON"),
        columna("DIRECCION", "DIRECCION"),
        columna("DESCRIPCION", "DESCRIPCION"),
        columna("KM_RECORRIDO", "KM_RECORRIDO"),
        columna("CONSUMO", "CONSUMO"),
        columna("ODO_INICIAL", "ODO_INICIAL"),
        columna("ODO_FINAL", "ODO_FINAL"),
    });
    tv_geocercas->setGroupBy({QStringLiteral("GEOCERCA")});
    tv_geocercas->sortBy(QStringLiteral("FECHA"), Qt::AscendingOrder);
    le->addWidget(tv_geocercas, 3);
    pn_grafico_ingresos = new QWidget(entradas);
    pn_grafico_ingresos->setObjectName(QStringLiteral("pn_grafico_ingresos"));
    new QVBoxLayout(pn_grafico_ingresos);
    pn_grafico_ingresos->layout()->setContentsMargins(0, 0, 0, 0);
    // Counts the stays in the same table the grid shows, so one entry and exit adds 1 to the bar
    // of its fence, and a stay still open counts as well.
    ch_ingresos = grafico_conteo("ch_ingresos", "NRO INGRESOS", VT_geocercas, "GEOCERCA", "CODIGO", pn_grafico_ingresos);
    pn_grafico_ingresos->layout()->addWidget(ch_ingresos);
    le->addWidget(pn_grafico_ingresos, 2);
    cxPageControl2->addTab(entradas, QStringLiteral("ENTRADA Y SALIDA DE CERCAS Y RUTAS"));

    auto *exceso = new QWidget;
    exceso->setObjectName(QStringLiteral("tab_exceso"));
    auto *lx = new QVBoxLayout(exceso);
    // The variable is reused for the second tab's bar; the first bar already belongs to its own
    // page's layout.
    barra = new QHBoxLayout;
    bt_reporte_exceso = boton("bt_reporte_exceso", "GENERAR REPORTE", exceso);
    bt_exportar_exceso = boton("bt_exportar_exceso", "EXPORTAR A EXCEL", exceso);
    bt_imprimir_exceso = boton("bt_imprimir_exceso", "IMPRIMIR", exceso);
    for (QPushButton *b : {bt_reporte_exceso, bt_exportar_exceso, bt_imprimir_exceso})
        barra->addWidget(b);
    barra->addStretch();
    lx->addLayout(barra);
    tv_exceso = grilla("tv_exceso", MT_exceso_velocidad, ds_exceso, this, exceso);
    columnas(tv_exceso, {
        columna("CERCA", "CERCA"),
        columna("FECHA", "FECHA"),
        columna("VELOCIDAD", "VELOCIDAD"),
        columna("LIMITE_CERCA", "LIMITE DE LA CERCA"),
    });
    tv_exceso->setGroupBy({QStringLiteral("CERCA")});
    tv_exceso->sortBy(QStringLiteral("FECHA"), Qt::AscendingOrder);
    lx->addWidget(tv_exceso, 1);
    cxPageControl2->addTab(exceso, QStringLiteral("EXCESO DE VELOCIDAD"));

    auto *porCerca = new QWidget;
    porCerca->setObjectName(QStringLiteral("tab_exceso_cerca"));
    cxPageControl2->addTab(porCerca, QStringLiteral("EXCESO DE VELOCIDAD POR CERCA"));
    cxPageControl2->setTabVisible(2, false);
}

void TFor_recorrido::construir_horas()
{
    auto *lay = new QVBoxLayout(tab_horas);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    cxButton2 = boton("cxButton2", "GENERAR REPORTE", tab_horas);
    cxButton5 = boton("cxButton5", "EXPORTAR A EXCEL", tab_horas);
    cxButton23 = boton("cxButton23", "IMPRIMIR", tab_horas);
    for (QPushButton *b : {cxButton2, cxButton5, cxButton23})
        barra->addWidget(b);
    barra->addStretch();
    lay->addLayout(barra);
    tv_encendido = grilla("tv_encendido", Dat_reportes_recorrido->VT_encendido, ds_encendido, this, tab_horas);
    // Takes the column by value and returns the changed copy, so it can wrap a columna call
    // directly in the list below. It lines the durations up on the right, where their digits can
    // be compared.
    auto derecha = [](GridColumn c) {
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    columnas(tv_encendido, {
        columna("FECHA_INICIO", "FECHA - HORA INICIO"),
        columna("FECHA_FIN", "FECHA - HORA FIN"),
        derecha(columna("ENCENDIDO", "TIEMPO ENCENDIDO (H:M:S)")),
        derecha(columna("APAGADO", "TIEMPO APAGADO (H:M:S)")),
        derecha(columna("TOTAL_ENCENDIDO", "TOTAL ENCENDIDO (H:M:S)")),
        derecha(columna("TOTAL_APAGADO", "TOTAL APAGADO (H:M:S)")),
        columna("PLACA", "PLACA"),
    });
    lay->addWidget(tv_encendido, 1);
    auto *totales = new QGridLayout;
    cxTextEdit1 = total("cxTextEdit1", tab_horas);
    cxTextEdit2 = total("cxTextEdit2", tab_horas);
    totales->addWidget(new QLabel(QStringLiteral("TOTAL TIEMPO ENCENDIDO"), tab_horas), 0, 0);
    totales->addWidget(cxTextEdit1, 0, 1);
    totales->addWidget(new QLabel(QStringLiteral("TOTAL TIEMPO APAGADO"), tab_horas), 1, 0);
    totales->addWidget(cxTextEdit2, 1, 1);
    // The empty third column takes up the spare width, which keeps the two total boxes next to
    // their captions instead of stretching across the tab.
    totales->setColumnStretch(2, 1);
    lay->addLayout(totales);
}

void TFor_recorrido::construir_evaluacion()
{
    auto *lay = new QVBoxLayout(tab_evaluacion);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *barra = new QHBoxLayout;
    cxButton28 = boton("cxButton28", "EXPORTAR A EXCEL", tab_evaluacion);
    cxButton29 = boton("cxButton29", "IMPRIMIR", tab_evaluacion);
    // Speed limit passed to evaluacion_conductor, between 10 and 200. It is read when the report
    // is generated, so changing it does not touch infractions already listed.
    cxSpinEdit4 = spin("cxSpinEdit4", 10, 200, 60, tab_evaluacion);
    cxButton27 = boton("cxButton27", "GENERAR REPORTE", tab_evaluacion);
    barra->addWidget(cxButton28);
    barra->addWidget(cxButton29);
    barra->addWidget(new QLabel(QStringLiteral("RANGO DE VELOCIDAD LIMITE PERMITIDO"), tab_evaluacion));
    barra->addWidget(cxSpinEdit4);
    barra->addWidget(cxButton27);
    barra->addStretch();
    lay->addLayout(barra);
    auto *chofer = new QHBoxLayout;
    chofer->addWidget(new QLabel(QStringLiteral("CONDUCTOR:"), tab_evaluacion));
    ed_conductor = new QLineEdit(tab_evaluacion);
    ed_conductor->setObjectName(QStringLiteral("ed_conductor"));
    ed_conductor->setReadOnly(true);
    chofer->addWidget(ed_conductor, 1);
    lay->addLayout(chofer);
    tv_evaluacion = grilla("tv_evaluacion", Dat_reportes_recorrido->MT_evaluacion, ds_evaluacion, this, tab_evaluacion);
    columnas(tv_evaluacion, {
        columna("FECHA", "FECHA"),
        columna("DESCRIPCION", "DESCRIPCION"),
        columna("VELOCIDAD", "VELOCIDAD"),
    });
    lay->addWidget(tv_evaluacion, 1);
    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("TOTAL DE INFRACCIONES"), tab_evaluacion));
    TE_infracciones = total("TE_infracciones", tab_evaluacion);
    pie->addWidget(TE_infracciones);
    pie->addStretch();
    lay->addLayout(pie);
}

// Wires the signals once, after the widgets exist. Handlers that can throw go through Guard, while
// the ones that only switch visibility or zoom use a plain connect. Many of them work on the
// current record, so those started by a double click set the cursor first.
void TFor_recorrido::conectar()
{
    Guard::connectBusy(B_consultar_registro, &QPushButton::clicked, B_consultar_registro, this,
                       [this] { B_consultar_registroClick(); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { reporte_recorrido(); });
    Guard::connect(cxButton7, &QPushButton::clicked, this, [this] { reporte_p_interes(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reporte_horas(); });
    Guard::connect(cxButton27, &QPushButton::clicked, this, [this] { evaluacion_conductor(); });

    // Pairs each export button with its grid, so the loop below wires one handler per pair. The
    // lambdas use the form g = g because a structured binding cannot be captured directly in
    // C++17; the copy also outlives the loop.
    const std::pair<QPushButton *, GridView *> exportes[] = {
        {cxButton8, tv_historico},  {cxButton11, tv_recorrido},         {cxButton12, tv_puntos},
        {cxButton5, tv_encendido},  {bt_exportar_geocercas, tv_geocercas}, {bt_exportar_exceso, tv_exceso},
        {cxButton28, tv_evaluacion},
    };
    for (const auto &[b, g] : exportes)
        Guard::connect(b, &QPushButton::clicked, this, [this, g = g] { exportar(g); });
    // The history preview is opened as modal; the other grids, wired in the next loop, are not.
    // The history print also uses another page fitting, chosen in imprimir by comparing the grid
    // pointer.
    Guard::connect(cxButton19, &QPushButton::clicked, this, [this] { imprimir(tv_historico, true); });
    const std::pair<QPushButton *, GridView *> impresiones[] = {
        {cxButton20, tv_recorrido}, {cxButton21, tv_puntos}, {bt_imprimir_geocercas, tv_geocercas},
        {cxButton23, tv_encendido}, {bt_imprimir_exceso, tv_exceso},
    };
    for (const auto &[b, g] : impresiones)
        Guard::connect(b, &QPushButton::clicked, this, [this, g = g] { imprimir(g, false); });
    Guard::connect(cxButton29, &QPushButton::clicked, this, [this] { imprimir_ventana(); });
    Guard::connect(cxButton10, &QPushButton::clicked, this, [this] { imprimir_mapa(); });

    Guard::connect(tv_historico, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        // The cursor is put on the clicked row before the handler runs, because posicion_historico
        // reads the history's current record and takes no row number.
        ds_historico->setCurrentRow(fila);
        posicion_historico();
    });
    Guard::connect(Registrodeposicion1, &QAction::triggered, this, [this] { posicion_historico(); });
    Guard::connect(Tanquedecombustible1, &QAction::triggered, this, [this] { tanque_combustible(); });
    Guard::connect(Eliminarregistro1, &QAction::triggered, this, [this] { eliminar_registro(); });
    Guard::connect(tv_recorrido, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        ds_recorrido->setCurrentRow(fila);
        abrir_mapa_recorrido();
    });
    connect(cxCheckBox1, &QCheckBox::toggled, this, [this](bool on) { map->shapes()->setMarkersVisible(on); });
    connect(cxCheckBox2, &QCheckBox::toggled, this, [this](bool on) { map->shapes()->setPolylinesVisible(on); });

    // Map tab.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int z) { map->setZoom(z); });
    // Drawing a route is what unlocks the map's check boxes, the events box included. Position and
    // line boxes are ticked first, and if one was off its toggled signal makes those shapes
    // visible again, so the new route is not drawn hidden.
    Guard::connect(cxButton9, &QPushButton::clicked, this, [this] {
        for (QCheckBox *c : {cxCheckBox1, cxCheckBox2, cxCheckBox3, cxCheckBox6})
            c->setEnabled(true);
        cxCheckBox1->setChecked(true);
        cxCheckBox2->setChecked(true);
        cxCheckBox3->setChecked(false);
        dibujar_mapa();
    });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { iniciar_simulacion(); });
    Guard::connect(SpeedButton1, &QToolButton::clicked, this, [this] { paso_simulacion(); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // A failing step stops the replay, so its error shows once.
        Guard::run([this] {
            // The timer uses a plain connect, so the guard is set up inside. The replay is stopped
            // before the exception goes on to Guard; otherwise the timer would fire again and
            // repeat the same error. The state is tested because paso_simulacion can already have
            // stopped the replay itself before failing.
            try {
                paso_simulacion();
            } catch (...) {
                if (simulacion_activa())
                    detener_simulacion();
                throw;
            }
        });
    });
    // Turning events on hides the route markers and adds stars in a separate shape group, so the
    // route is kept and reappears when the box is cleared. A new query clears the box, which runs
    // the second branch and makes markers visible for the next route.
    Guard::connect(cxCheckBox6, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            map->shapes()->setMarkersVisible(false);
            posiciones_eventos();
        } else {
            map->shapes()->setMarkersVisible(true);
        }
    });
    Guard::connect(map, &MapView::shapeClicked, this, [this](MapShape *s) { mapShapeClick(s); });
    Guard::connect(cxButton30, &QPushButton::clicked, this, [this] { exportar_kml(); });
    Guard::connect(B_crear_ruta, &QPushButton::clicked, this, [this] { crear_ruta(); });
    Guard::connect(cxButton25, &QPushButton::clicked, this, [this] { obtener_direcciones(); });

    // Fence reports.
    Guard::connectBusy(bt_reporte_geocercas, &QPushButton::clicked, bt_reporte_geocercas, this,
                       [this] { reporte_geocercas(); });
    Guard::connect(bt_reporte_exceso, &QPushButton::clicked, this, [this] { reporte_exceso_velocidad(); });
    Guard::connect(tv_geocercas, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        ds_geocercas->setCurrentRow(fila);
        posicion_geocerca();
    });
}

// Switches the six tabs that need history rows. The history tab is left out on purpose of this
// list, since the user needs it to run the query that opens the others.
void TFor_recorrido::habilitar_analisis(bool on)
{
    for (QWidget *t : {tab_mapa, tab_recorrido, tab_cercas, tab_horas, tab_puntos, tab_evaluacion})
        cxPageControl1->setTabEnabled(cxPageControl1->indexOf(t), on);
}

// Drops results that belong to the previous period or device. Tables, totals and map shapes go
// together with the handles to those shapes, so later code does not use a line or marker that is
// no longer on the map. The last replay position returns to 0,0, the value iniciar_simulacion also
// starts from. The trip table is emptied elsewhere, by reporte_recorrido.
void TFor_recorrido::limpiar_analisis()
{
    VT_geocercas->emptyTable();
    VT_cercas_temp->emptyTable();
    VT_exceso_velocidad->emptyTable();
    MT_exceso_velocidad->emptyTable();
    Dat_reportes_recorrido->VT_encendido->emptyTable();
    Dat_reportes_recorrido->MT_evaluacion->emptyTable();
    cxTextEdit1->setText(QStringLiteral("0"));
    cxTextEdit2->setText(QStringLiteral("0"));
    TE_infracciones->setText(QStringLiteral("0"));
    map->clearShapes();
    // These handles name shapes the call above has just removed. crear_ruta and paso_simulacion
    // test them for null to learn whether a drawn line, a replay line or a replay marker exists.
    line.clear();
    recorrido.clear();
    m_marcador.clear();
    inicio = false;
    u_lat = 0;
    u_lon = 0;
}

void TFor_recorrido::sin_datos()
{
    cxLabel3->setText(QStringLiteral("Sin datos"));
    cxLabel5->setText(QStringLiteral("Sin datos"));
    L_km->setText(QStringLiteral("0"));
    L_gals->setText(QStringLiteral("0"));
}

// Takes the driver from the current row of the main device table, so it shows whichever device is
// selected there. Without a module, an open table or a row the box is emptied, which avoids
// leaving the previous driver's name.
void TFor_recorrido::mostrar_conductor()
{
    DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
    ed_conductor->setText(d && d->active() && !d->isEmpty() ? d->field(QStringLiteral("CONDUCTOR")).asString()
                                                            : QString());
}

// --- opening and closing -------------------------------------------------------------------------

void TFor_recorrido::inicializar(const QString &v_id, const QString &v_plan, double v_rendimiento, double s1min,
                                 double s1, double s2min, double s2)
{
    // Call this before showing the window. Note the parameter order: for each sensor the minimum
    // comes before the other value. The user code falls back to 0 when the base module does not
    // exist.
    Dat_reportes_recorrido->v_sensor1 = s1;
    Dat_reportes_recorrido->v_sensor1_min = s1min;
    Dat_reportes_recorrido->v_sensor2 = s2;
    Dat_reportes_recorrido->v_sensor2_min = s2min;
    id = v_id;
    plan = v_plan;
    rendimiento = v_rendimiento;
    Dat_reportes_recorrido->inicializar(Dat_base ? Dat_base->cod_usuario : 0);
    limpiar_analisis();
    cxPageControl1->setTabEnabled(cxPageControl1->indexOf(tab_mapa), true);
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(tab_mapa), true);
    for (QWidget *t : {tab_recorrido, tab_cercas, tab_horas, tab_puntos, tab_evaluacion})
        cxPageControl1->setTabEnabled(cxPageControl1->indexOf(t), false);
    sin_datos();
    const QDate hoy = Clock::now().date();
    cxDateEdit1->setDateTime(ReglasRecorrido::desde_inicial(hoy));
    cxDateEdit2->setDateTime(ReglasRecorrido::hasta_inicial(hoy));
    cxDateEdit1->setEnabled(true);
    // The query must be closed before its parameter changes and opened again after, since an open
    // dataset would keep the previous device's row.
    SqlQuery *q = Dat_reportes_recorrido->Q_dispositivo;
    q->close();
    q->param(QStringLiteral("id")).setValue(id);
    q->open();
    cxLabel4->clear();
    cxLabel4->setVisible(false);
    Timer1->stop();
    mostrar_conductor();
}

void TFor_recorrido::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt also sends show events that come from the window system, for instance when a minimised
    // window is restored. Those are spontaneous and skipped, so restoring the window does not
    // throw the user back to the first tab with the boxes reset.
    if (!event->spontaneous())
        FormShow();
}

// Runs each time the program shows the window, after inicializar. It hides the fence and point
// tabs and blocks route creation for user code -1, centres the map by the user's country and
// returns the controls to the state that precedes a query.
void TFor_recorrido::FormShow()
{
    const bool invitado = Dat_base && Dat_base->cod_usuario == -1;
    B_crear_ruta->setEnabled(!invitado);
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(tab_cercas), !invitado);
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(tab_puntos), !invitado);
    try {
        // The country counts only when the user query is open; a closed query, or no base module,
        // leads to the second map centre, the same as a country other than CO.
        const bool colombia = Dat_base && Dat_base->Q_usuario->active() &&
                              Dat_base->Q_usuario->field(QStringLiteral("PAIS")).asString() == QLatin1String("CO");
        if (colombia)
            map->setCenter(4.6645, -74.06435);
        else
            map->setCenter(-2.901775, -78.988245);
    } catch (const std::exception &) {
        Dialogs::information(QStringLiteral("SIN CONEXION A INTERNET"));
        // This still runs inside the show event, so closing is posted to the event loop and
        // happens once the window has finished showing. The early return leaves the remaining
        // controls untouched.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    cxPageControl1->setCurrentWidget(tab_registro);
    cxPageControl1->setEnabled(true);
    cxPageControl1->setTabEnabled(cxPageControl1->indexOf(tab_registro), true);
    // inicializar leaves the map tab enabled, and this closes it again. From here on it opens
    // through habilitar_analisis(true), after a query that found rows.
    cxPageControl1->setTabEnabled(cxPageControl1->indexOf(tab_mapa), false);
    for (QCheckBox *c : {cxCheckBox1, cxCheckBox2, cxCheckBox3})
        c->setEnabled(false);
    cxCheckBox1->setChecked(true);
    cxCheckBox2->setChecked(true);
    cxCheckBox3->setChecked(false);
    Dat_reportes_recorrido->MT_evaluacion->emptyTable();
    TE_infracciones->setText(QStringLiteral("0"));
    mostrar_conductor();
}

bool TFor_recorrido::simulacion_activa() const { return Timer1->isActive(); }

// The timer stops first, so that from this point simulacion_activa answers false for whatever runs
// next. The drawn replay line and marker stay on the map; the floating label is hidden and the
// locked tabs and buttons are released.
void TFor_recorrido::detener_simulacion()
{
    Timer1->stop();
    cxButton3->setText(QStringLiteral("INICIAR SIMULACION"));
    cxLabel4->setVisible(false);
    controles_simulacion(true);
}

// While the replay walks the history's cursor, a query or report on another tab would move that
// cursor or replace the rows under it, so those tabs are locked. On release, route creation stays
// off for user code -1, the same rule FormShow applies.
void TFor_recorrido::controles_simulacion(bool habilitar)
{
    const bool invitado = Dat_base && Dat_base->cod_usuario == -1;
    cxButton9->setEnabled(habilitar);
    B_crear_ruta->setEnabled(habilitar && !invitado);
    // The driver evaluation walks the history too.
    for (QWidget *t : {tab_registro, tab_recorrido, tab_cercas, tab_horas, tab_puntos, tab_evaluacion})
        cxPageControl1->setTabEnabled(cxPageControl1->indexOf(t), habilitar);
}

// Locks the buttons that would query again, replay or redraw while reporte_geocercas is working on
// the history. That report's exit guard unlocks them if it ends with an exception.
void TFor_recorrido::controles_reporte(bool habilitar)
{
    for (QWidget *w : std::initializer_list<QWidget *>{B_consultar_registro, cxButton3, SpeedButton1, cxButton9})
        w->setEnabled(habilitar);
}

// accept, reject and closing the window all reach this method in QDialog, so the test for a
// running replay covers every normal way out. Returning without calling the base method keeps the
// dialog open.
void TFor_recorrido::done(int r)
{
    if (simulacion_activa()) {
        Dialogs::information(QStringLiteral("SIMULACION ACTIVA, DETENGA LA SIMULACION ANTES DE SALIR"));
        return;
    }
    // The results are released before closing, under their own guard, and the base call comes
    // after it, so a problem while emptying tables does not travel out of this method in place of
    // closing the dialog.
    Guard::run([this] {
        Dat_reportes_recorrido->inicializar(Dat_base ? Dat_base->cod_usuario : 0);
        Dat_reportes_recorrido->datos_eventos = false;
        VT_geocercas->emptyTable();
        Dat_reportes_recorrido->VT_encendido->emptyTable();
    });
    QDialog::done(r);
}

// --- query and reports ---------------------------------------------------------------------------

void TFor_recorrido::B_consultar_registroClick()
{
    TDat_reportes_recorrido *d = Dat_reportes_recorrido;
    d->georeferencia = true;
    cxLabel3->setText(QStringLiteral("CONSULTANDO"));
    cxLabel5->setText(QStringLiteral("ESPERE POR FAVOR"));
    // Clearing the events box fires its handler if it was ticked, which makes the markers visible
    // again. It is done before limpiar_analisis removes the shapes.
    cxCheckBox6->setChecked(false);
    for (QCheckBox *c : {cxCheckBox1, cxCheckBox2, cxCheckBox3})
        c->setEnabled(false);
    cxCheckBox1->setChecked(true);
    cxCheckBox2->setChecked(true);
    cxCheckBox3->setChecked(false);
    limpiar_analisis();
    // The query that follows keeps this thread busy, and repaint draws at once where update would
    // wait for the event loop. Without these two calls the waiting text might not show until the
    // first progress report.
    cxLabel3->repaint();
    cxLabel5->repaint();

    bool filas = false;
    {
        // The grid and charts stay paused for the whole inner block, so they refresh once when it
        // ends. The message for an empty period comes after the block, when the display has
        // resumed.
        Pausa pausa(d->Q_historico);
        // A long history shows its reading on the progress bar, and the window keeps painting.
        d->Q_historico->setFetchProgress([this](int leidas, int total) {
            // The larger of both numbers keeps the value within the range when the total is
            // unknown or too low. With 500 read of 2000 the bar shows a quarter; with 500 read and
            // a total of 0 the range becomes 0 to 500 and the bar is full.
            ProgressBar1->setRange(0, std::max(total, leidas));
            ProgressBar1->setValue(leidas);
            // Lets the window repaint during the read but holds back clicks and keys, so the user
            // cannot start a second query or close the window in the middle of this one. Timers
            // and other events are still handled.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // Removes the progress callback when the block ends, also after an exception. The callback
        // holds this window, while the query belongs to the report module and can be read again by
        // others. Being declared after the pause, it is undone before the display resumes.
        struct SinProgreso {
            SqlQuery *q;
            ~SinProgreso() { q->setFetchProgress({}); }
        } sin_progreso{d->Q_historico};
        try {
            filas = d->consultar_historico(id, cxDateEdit1->dateTime(), cxDateEdit2->dateTime());
        } catch (...) {
            // A failed query must not leave the previous period's labels or open tabs behind. The
            // exception goes on, so that the guard around the click handles it.
            sin_datos();
            habilitar_analisis(false);
            tv_historico->setColumnWidth(QStringLiteral("GEOCODE"), 300);
            throw;
        }
        if (filas) {
            double km = 0;
            double galones = 0;
            // Both numbers are filled by reference from the rows just read, using the consumption
            // rate given to inicializar. They start at 0.
            d->recorrido_consumo(km, galones, rendimiento);
            L_km->setText(ReglasRecorrido::texto_distancia(km));
            L_gals->setText(ReglasRecorrido::texto_consumo(galones));
            habilitar_analisis(true);
            cxLabel3->setText(ReglasRecorrido::texto_periodo(QStringLiteral("DESDE: "), cxDateEdit1->dateTime()));
            cxLabel5->setText(ReglasRecorrido::texto_periodo(QStringLiteral("HASTA: "), cxDateEdit2->dateTime()));
            d->datos_eventos = true;
        }
    }
    if (!filas) {
        Dialogs::information(QStringLiteral("NO EXISTEN DATOS EN ESTE RANGO DE TIEMPO"));
        sin_datos();
        habilitar_analisis(false);
    }
    tv_historico->fitColumns();
    // fitColumns has just sized every column to its contents, and a long address would push the
    // others out of sight, so the address column is set back to 300.
    tv_historico->setColumnWidth(QStringLiteral("GEOCODE"), 300);
}

// Stops a running replay first, as the report and the replay both work from the history. The tab
// control is disabled inside a block of its own, so that it is enabled again before the columns
// are fitted, and also when the report throws.
void TFor_recorrido::reporte_recorrido()
{
    if (simulacion_activa())
        detener_simulacion();
    cxLabel4->setVisible(false);
    {
        Deshabilitado bloqueo(cxPageControl1);
        // Emptied here because limpiar_analisis does not do it; the rows of the previous run would
        // otherwise remain in front of the new ones if the report fails early.
        Dat_reportes_recorrido->MT_rep_recorrido->emptyTable();
        Dat_reportes_recorrido->consulta_recorrido(Dat_base ? Dat_base->pais : QString(), windowTitle(),
                                                   cxSpinEdit1->value(), cxSpinEdit2->value(), rendimiento,
                                                   cxCheckBox4->isChecked(), cxCheckBox5->isChecked());
    }
    tv_recorrido->fitColumns();
}

void TFor_recorrido::reporte_p_interes()
{
    // Metres to kilometres, with 1000.0 forcing a floating point division; an integer one would
    // turn 150 / 1000 into 0.
    Dat_reportes_recorrido->radio_pinteres = cxSpinEdit3->value() / 1000.0;
    Dat_reportes_recorrido->reporte_p_interes();
    tv_puntos->expandAll();
    tv_puntos->fitColumns();
}

// The report fills its own table and returns three totals by reference. Two are shown, converted
// by Ahoras, the same function reporte_geocercas applies to a stay's seconds; the third is
// received because the call requires it, but is not displayed.
void TFor_recorrido::reporte_horas()
{
    int encendido = 0;
    int apagado = 0;
    int muerto = 0;
    Dat_reportes_recorrido->reporte_horas(encendido, apagado, muerto);
    cxTextEdit1->setText(TTesviCore::Ahoras(encendido));
    cxTextEdit2->setText(TTesviCore::Ahoras(apagado));
    tv_encendido->fitColumns();
}

void TFor_recorrido::evaluacion_conductor()
{
    Dat_reportes_recorrido->evaluacion_conductor(cxSpinEdit4->value());
    tv_historico->fitColumns();
    tv_evaluacion->fitColumns();
    // One table row is one infraction, so the total is the row count and needs no counting of its
    // own.
    TE_infracciones->setText(QString::number(Dat_reportes_recorrido->MT_evaluacion->recordCount()));
}

// --- windows opened from the grids ---------------------------------------------------------------

void TFor_recorrido::posicion_historico()
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty())
        return;
    const QString estado = h->field(QStringLiteral("ESTADO")).asString();
    const double velocidad = h->field(QStringLiteral("VELOCIDAD")).asFloat();
    const QString icono = Dat_iconos ? Dat_iconos->asignar_icono_url(estado, Clock::now(), false, velocidad, false)
                                     : QString();
    TFor_posicion *w = Launcher::window(For_posicion);
    w->inicializar(id, ReglasRecorrido::texto_coordenada(h->field(QStringLiteral("LAT")).asFloat()),
                   ReglasRecorrido::texto_coordenada(h->field(QStringLiteral("LON")).asFloat()), icono, QString());
    w->exec();
    // The flag is read after the modal window closes and tells that the user asked to follow the
    // device. The main window then focuses on it and this dialog accepts, which still passes
    // through done and its replay test.
    if (w->seguimiento) {
        if (Launcher::main())
            Launcher::main()->enfocar_dispositivo(id);
        accept();
    }
}

void TFor_recorrido::tanque_combustible()
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty())
        return;
    TFor_gasolina *w = Launcher::window(For_gasolina);
    // PORC_SENSOR1 is already a percentage of the tank.
    w->inicializar_nivel(h->field(QStringLiteral("PORC_SENSOR1")).asFloat());
    w->exec();
}

void TFor_recorrido::eliminar_registro()
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty() || tv_historico->currentSourceRow() < 0)
        return;
    if (!TesviCore->mensaje_sn(QStringLiteral("ELIMINAR REGISTRO"),
                               QStringLiteral("SE ELIMINARA EL REGISTRO SELECCIONADO PERMANENTEMENTE")))
        return;
    // remove deletes the current record, so the cursor is placed again on the grid's selected row
    // right before it. The source row is used, which is the dataset's own numbering and not the
    // position seen on screen.
    ds_historico->setCurrentRow(tv_historico->currentSourceRow());
    h->remove();
}

void TFor_recorrido::abrir_mapa_recorrido()
{
    MemTable *t = Dat_reportes_recorrido->MT_rep_recorrido;
    TFor_mapa_recorrido *w = Launcher::window(For_mapa_recorrido);
    if (t->isEmpty())
        return;
    // The trip row's start and end become the period of the other map window, so it shows that
    // segment alone. An empty trip table returns before anything is opened.
    w->inicializar(t->field(QStringLiteral("FECHA")).asDateTime(), t->field(QStringLiteral("FECHA_FIN")).asDateTime(),
                   plan);
    w->exec();
}

// --- exports and prints --------------------------------------------------------------------------

void TFor_recorrido::exportar(GridView *grid) { Devexpress->aExcelnew(grid); }

// The history grid is recognised by its pointer and gets other page rules than the rest, so a new
// grid passed here is treated like the report grids unless it is added to the comparison.
void TFor_recorrido::imprimir(GridView *grid, bool modal)
{
    GridPrintOptions o;
    // The history is only shrunk to the page width; the other grids are fitted to it.
    o.fitToWidth = grid != tv_historico;
    o.shrinkToWidth = grid == tv_historico;
    o.page = pagina();
    o.page.title = windowTitle();
    o.modal = modal;
    GridPrinter::preview(*grid, o, this);
}

void TFor_recorrido::imprimir_ventana()
{
    PageSetup p = pagina();
    p.title = windowTitle();
    PanelPrinter::preview(this, p, true, this);
}

void TFor_recorrido::imprimir_mapa()
{
    PageSetup p = pagina(PaperSize::A3);
    p.title = QStringLiteral("Mapa");
    // The drawing is passed as a callback that prints this window's map when the preview asks for
    // it, so the output reflects the map at that moment. The preview is not modal.
    PrintPreview::show(p, [this](QPrinter &printer) { map->printTo(&printer, QStringLiteral("Mapa")); }, false, this);
}

// --- map tab -------------------------------------------------------------------------------------

namespace {

// Copies date and position of the history by row index, without moving the cursor that a replay or
// the grid may be using. Element i is history row i, and dibujar_mapa depends on that when it
// reads speed and state with the same index. A closed history gives an empty vector.
std::vector<ReglasMapa::FilaMapa> filas_mapa(SqlQuery *h)
{
    std::vector<ReglasMapa::FilaMapa> filas;
    if (!h->active())
        return filas;
    const Field &fecha = h->field(QStringLiteral("FECHA"));
    const Field &lat = h->field(QStringLiteral("LAT"));
    const Field &lon = h->field(QStringLiteral("LON"));
    const int n = h->recordCount();
    filas.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        filas.push_back({h->dateTimeAt(i, fecha), h->floatAt(i, lat), h->floatAt(i, lon)});
    return filas;
}

// Chooses the icon for a state and speed, or an empty name when the icon module does not exist.
// The time is a parameter so that a long loop can pass one value for all its markers instead of
// asking the clock per row.
QString icono_fila(const QString &estado, double velocidad, const QDateTime &ahora = QDateTime::currentDateTime())
{
    return Dat_iconos ? Dat_iconos->asignar_icono_url(estado, ahora, false, velocidad, false) : QString();
}

// Consecutive replay steps often share the same icon, so the file is set only when it differs from
// the one the marker already has.
void poner_icono(MapMarker *m, const QString &icono)
{
    if (m->iconFile() != icono)
        m->setIconFile(icono);
}

} // namespace

// Draws the queried history as a polyline with one marker per sampled row. A running replay is
// stopped first because both use the same shape group. Rows are read by index, and marker texts
// are produced on request from data that the group keeps alive.
void TFor_recorrido::dibujar_mapa()
{
    const int q = ReglasMapa::minutos_muestreo(cxComboBox3->currentText());
    if (simulacion_activa())
        detener_simulacion();
    cxLabel4->setVisible(false);
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    MapShapeGroup *g = map->shapes();
    {
        // Created before beginUpdate so that the matching endUpdate also runs if drawing throws.
        // Locals are destroyed in reverse order, so the tabs are enabled again first and the map
        // then repaints once with the whole route.
        struct Mapa {
            MapView *m;
            ~Mapa() { m->endUpdate(); }
        } actualizacion{map};
        map->beginUpdate();
        g->clearMarkers();
        g->clearPolylines();
        line.clear();
        recorrido.clear();
        m_marcador.clear();
        inicio = false;
        MarkerLabels etiquetas = g->labels();
        etiquetas.property = QStringLiteral("titulo");
        etiquetas.style = MarkerLabels::Style::RoundRect;
        etiquetas.minZoom = 0;
        etiquetas.visible = true;
        g->setLabels(etiquetas);
        Deshabilitado bloqueo(cxPageControl1);
        // The rows are read in place, so the history's grid and charts need no pause (resuming
        // them would rebuild both).
        // The markers' texts are written when they are read (a click, a label): the route keeps
        // what they are made of.
        struct Ruta {
            // filas holds the whole history, marcas the indexes of the rows that get a marker, and
            // velocidades one speed per entry of marcas. The last two run in parallel: position k
            // in both belongs to the marker whose tag is k.
            std::vector<ReglasMapa::FilaMapa> filas;
            std::vector<int> marcas;
            std::vector<double> velocidades;
        };
        auto ruta = std::make_shared<Ruta>();
        ruta->filas = filas_mapa(h);
        const std::vector<ReglasMapa::FilaMapa> &filas = ruta->filas;
        if (!filas.empty()) {
            const Field &vel = h->field(QStringLiteral("VELOCIDAD"));
            const Field &estado = h->field(QStringLiteral("ESTADO"));
            const Field &rumbo = h->field(QStringLiteral("DIRECCION"));
            map->setCenter(filas[0].lat, filas[0].lon);
            // The line starts at the first history row and then receives the sampled points, so
            // the number of line points follows the sampling and not the length of the history.
            line = g->addPolyline({GeoPoint{filas[0].lat, filas[0].lon}});
            ruta->marcas = ReglasMapa::filas_ruta(filas, q);
            ruta->velocidades.reserve(ruta->marcas.size());
            g->reserveMarkers(int(ruta->marcas.size()));
            // Labels are configured as visible above but switched off for a drawn route, whose
            // titles appear on a click. iniciar_simulacion switches them on again for its single
            // moving marker.
            g->setLabelsVisible(false);
            // The capture shares ownership of the route, so the texts can still be built after
            // this method returns. The tag leads to the row: if marcas is {0, 5, 9}, the third
            // marker has tag 2, reads filas[9] and is numbered 3. Other property names and tags
            // outside the list give an empty text.
            g->setPropertySource([ruta](qint64 tag, const QString &clave) {
                if (clave != QLatin1String("titulo") || tag < 0 || tag >= qint64(ruta->marcas.size()))
                    return QString();
                const ReglasMapa::FilaMapa &f = ruta->filas[size_t(ruta->marcas[size_t(tag)])];
                return ReglasMapa::texto_marcador_ruta(int(tag) + 1, f.fecha, ruta->velocidades[size_t(tag)]);
            });
            // Taken once, so icons that depend on the time are judged against the same moment
            // along the whole route.
            const QDateTime ahora = QDateTime::currentDateTime();
            MarkerValues marca;
            marca.waitAnimation = true;
            for (int i : ruta->marcas) {
                const ReglasMapa::FilaMapa &f = filas[size_t(i)];
                const double v = h->floatAt(i, vel);
                line->appendPoint(f.lat, f.lon);
                marca.position = {f.lat, f.lon};
                marca.iconFile = icono_fila(h->stringAt(i, estado), v, ahora);
                marca.angle = ReglasMapa::angulo(h->floatAt(i, rumbo));
                // Read before the speed is appended, so the current size is the index that speed
                // is about to take. Moving this line below push_back would shift every marker to
                // the next marker's text.
                marca.tag = qint64(ruta->velocidades.size());
                ruta->velocidades.push_back(v);
                g->addMarker(marca);
            }
        }
    }
    // The walk leaves the history on its last row.
    if (h->active() && !h->isEmpty())
        h->last();
    // Lets the finished map paint before the handler returns, while clicks and keys wait in the
    // queue.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The same button starts and stops the replay. Starting rewinds the history, removes the drawn
// route and locks the other tabs; the movement itself happens in paso_simulacion, first run when
// the timer fires. With an empty or closed history that first step stops the replay again.
void TFor_recorrido::iniciar_simulacion()
{
    if (simulacion_activa()) {
        detener_simulacion();
        return;
    }
    cxButton3->setText(QStringLiteral("DETENER SIMULACION"));
    cxLabel4->clear();
    cxLabel4->setVisible(true);
    controles_simulacion(false);
    u_lat = 0;
    u_lon = 0;
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (h->active())
        h->first();
    MapShapeGroup *g = map->shapes();
    map->beginUpdate();
    g->clearMarkers();
    g->clearPolylines();
    // The drawn route's handle is dropped along with its shape, so crear_ruta reports that no
    // route is drawn until the user draws it again.
    line.clear();
    recorrido.clear();
    m_marcador.clear();
    g->setLabelsVisible(true);
    map->endUpdate();
    inicio = false;
    Timer1->start();
}

// Advances the replay by one position, called by the timer or by the step button. It reads the
// current record, extends the line, moves the marker, remembers the position and leaves the cursor
// on the next row for the following call.
void TFor_recorrido::paso_simulacion()
{
    const int intervalo = ReglasMapa::intervalo_simulacion(cxComboBox2->currentText());
    // The speed is read at each step, so choosing another one during a replay takes effect from
    // the next tick. A result of 0 or less leaves the current interval alone, because a zero
    // interval would make the timer fire continuously.
    if (intervalo > 0)
        Timer1->setInterval(intervalo);
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty()) {
        if (simulacion_activa())
            detener_simulacion();
        return;
    }
    const Field &flat = h->field(QStringLiteral("LAT"));
    const Field &flon = h->field(QStringLiteral("LON"));
    // Gives the shared rule access to the history through four functions: read latitude, read
    // longitude, test the end and advance. The fields are read at call time, so they follow the
    // cursor as it moves. The lambdas hold references to locals, so the cursor must not outlive
    // this step.
    ReglasMapa::Cursor c{[&] { return flat.asFloat(); }, [&] { return flon.asFloat(); }, [h] { return h->eof(); },
                         [h] { h->next(); }};
    ReglasMapa::saltar_repetidas(c, u_lat, u_lon);
    const double lat = flat.asFloat();
    const double lon = flon.asFloat();
    MapShapeGroup *g = map->shapes();
    // Both conditions are needed: inicio says the replay line was begun, and the handle says it
    // still exists. Otherwise a new line starts at this point.
    if (inicio && recorrido) {
        recorrido->appendPoint(lat, lon);
    } else {
        recorrido = g->addPolyline({GeoPoint{lat, lon}});
        inicio = true;
    }
    // The end stops the timer, but the method goes on, so the last position is still drawn. The
    // label text set below does not bring the label back, as stopping has hidden it and setText
    // leaves visibility alone.
    if (h->eof() && simulacion_activa())
        detener_simulacion();
    const QDateTime fecha = h->field(QStringLiteral("FECHA")).asDateTime();
    const double v = h->field(QStringLiteral("VELOCIDAD")).asFloat();
    cxLabel4->setText(ReglasMapa::texto_etiqueta_simulacion(fecha, v));
    cxLabel4->adjustSize();
    const bool nuevo = !m_marcador;
    if (nuevo)
        m_marcador = g->addMarker(lat, lon);
    m_marcador->setWaitAnimation(true);
    poner_icono(m_marcador, icono_fila(h->field(QStringLiteral("ESTADO")).asString(), v));
    m_marcador->setAngle(ReglasMapa::angulo(h->field(QStringLiteral("DIRECCION")).asFloat()));
    m_marcador->setPropertyText(QStringLiteral("titulo"), ReglasMapa::texto_marcador_simulacion(fecha, v));
    // A new marker was already created at this position. An existing one moves last, once its
    // icon, angle and title belong to the new row.
    if (!nuevo)
        m_marcador->moveTo({lat, lon});
    u_lat = lat;
    u_lon = lon;
    h->next();
}

// Queries the device's events for the period in the date boxes and draws a star for each, in a
// shape group separate from the route. When there are none it tells the user and leaves the group
// as it was.
void TFor_recorrido::posiciones_eventos()
{
    TDat_reportes_recorrido *d = Dat_reportes_recorrido;
    if (!d->consultar_eventos(id, cxDateEdit1->dateTime(), cxDateEdit2->dateTime())) {
        Dialogs::information(QStringLiteral("NO EXISTEN EVENTOS EN ESTE RANGO DE TIEMPO"));
        return;
    }
    SqlQuery *e = d->Q_eventos;
    Pausa pausa(e);
    MapShapeGroup *g = map->group(QStringLiteral("gevento"));
    // Stars from an earlier run are removed first, as ticking the box again would otherwise pile a
    // second set on top of the first.
    g->clearStars();
    g->beginUpdate();
    // Declared after the pause, so it is undone before it: the group finishes its update first and
    // the events dataset resumes afterwards, on an exception too.
    struct Fin {
        MapShapeGroup *g;
        ~Fin() { g->endUpdate(); }
    } fin{g};
    const Field &fecha = e->field(QStringLiteral("FECHA"));
    const Field &lat = e->field(QStringLiteral("LAT"));
    const Field &lon = e->field(QStringLiteral("LON"));
    const Field &vel = e->field(QStringLiteral("VEL"));
    const Field &alerta = e->field(QStringLiteral("ALERTA"));
    const int n = e->recordCount();
    for (int i = 0; i < n; ++i) {
        // Numbering for the user starts at 1, so the first row, i = 0, is shown as 1. The same
        // text serves as the star's name and its hint.
        const QString texto = ReglasMapa::texto_estrella(i + 1, e->valueAt(i, alerta).toString(),
                                                         e->valueAt(i, fecha).toDateTime(), e->valueAt(i, vel).toDouble());
        MapStar *s = g->addStar(e->valueAt(i, lat).toDouble(), e->valueAt(i, lon).toDouble(), 25, 25);
        s->setName(texto);
        s->setHint(texto);
        s->setColor(0x835300);
        s->bringToFront();
    }
}

// Lines and other shapes fail the cast and are ignored; markers show their title. After
// dibujar_mapa that title is built on request by the property source, and during a replay it is
// the text paso_simulacion stored on the marker.
void TFor_recorrido::mapShapeClick(MapShape *shape)
{
    auto *m = qobject_cast<MapMarker *>(shape);
    if (!m)
        return;
    Dialogs::information(ReglasRecorrido::texto_clic_marcador(m->propertyText(QStringLiteral("titulo"))));
}

// --- exports, route creation, addresses ----------------------------------------------------------

namespace {

// Positions of the whole history in row order for the export formats, read by index so the cursor
// stays put. A closed history gives an empty list.
std::vector<ReglasMapa::Coordenada> coordenadas(SqlQuery *h)
{
    std::vector<ReglasMapa::Coordenada> puntos;
    if (!h->active())
        return puntos;
    const Field &lat = h->field(QStringLiteral("LAT"));
    const Field &lon = h->field(QStringLiteral("LON"));
    const int n = h->recordCount();
    puntos.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        puntos.push_back({h->valueAt(i, lat).toDouble(), h->valueAt(i, lon).toDouble()});
    return puntos;
}

// Writes the file as a unit. QSaveFile writes to a temporary file and replaces the target at
// commit, so a failed export leaves an existing file as it was. write returns fewer bytes, or -1,
// on failure: 400 written of 1000 throws before commit, and the temporary file is discarded.
void guardar(const QString &ruta, const QByteArray &texto)
{
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
        throw Exception(QStringLiteral("NO SE PUEDE ESCRIBIR EL ARCHIVO ") + ruta + QStringLiteral(": ") +
                        f.errorString());
}

} // namespace

// With a closed or empty history nothing is written and no message appears. The period in the
// document comes from the date boxes as they stand now, while the coordinates come from the rows
// of the last query.
void TFor_recorrido::exportarRutaaKml(const QString &ruta_guardar)
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty())
        return;
    // The rows are read in place: the cursor (a replay's position) does not move.
    const QByteArray kml = ReglasMapa::documento_kml(
        ReglasRecorrido::texto_periodo(QString(), cxDateEdit1->dateTime()),
        ReglasRecorrido::texto_periodo(QString(), cxDateEdit2->dateTime()), coordenadas(h));
    guardar(ruta_guardar, kml);
}

void TFor_recorrido::exportarRutaaGpx(const QString &ruta_guardar)
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty())
        return;
    guardar(ruta_guardar, ReglasMapa::documento_gpx(coordenadas(h), Clock::now()));
}

void TFor_recorrido::exportar_kml()
{
    FileDialogs::SaveRequest r;
    r.title = QStringLiteral("EXPORTAR KML");
    r.filter = QStringLiteral("Archivos KML (*.kml)");
    r.defaultSuffix = QStringLiteral("kml");
    const QString ruta = FileDialogs::saveFileName(r);
    // An empty name means the user cancelled the dialog, and then no file is touched.
    if (!ruta.isEmpty())
        exportarRutaaKml(ruta);
}

// Turns the drawn line into a new route record and opens the fence window for the user to finish
// it. It needs both history rows and a line left by dibujar_mapa; the sampling chosen for that
// drawing decides how detailed the route is.
void TFor_recorrido::crear_ruta()
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty()) {
        Dialogs::information(QStringLiteral("NO HAY DATOS PARA PROCESAR"));
        return;
    }
    if (!line || line->pointCount() == 0) {
        Dialogs::information(QStringLiteral("NO HAY RUTAS DIBUJADAS"));
        return;
    }
    try {
        TFor_cercas *w = Launcher::window(For_cercas);
        SqlQuery *q = w->Q_cercas;
        if (!q->active())
            w->abrir_cercas();
        // The shape is encoded before the new record is opened, so a failure in the encoding
        // leaves no half-filled record behind in the fence window's query.
        const QString camino = line->encoded();
        q->append();
        // True marks the record as a route and not an area; reporte_geocercas reads this same
        // column into its route flag. The remaining values are starting points the user meets in
        // the window opened below.
        q->field(QStringLiteral("tipo")).setValue(true);
        q->field(QStringLiteral("cerca")).setValue(ReglasCercas::bytes_cerca(camino));
        q->field(QStringLiteral("color")).setValue(0x800000);
        q->field(QStringLiteral("visible")).setValue(false);
        q->field(QStringLiteral("tolerancia")).setValue(20);
        q->field(QStringLiteral("descripcion")).setValue(ReglasMapa::descripcion_ruta(Clock::now()));
        w->exec();
        // A route the user neither saved nor cancelled is dropped.
        if (For_cercas && q->state() == DataSetState::Insert)
            q->cancel();
    } catch (const std::exception &e) {
        // The error is logged here and not thrown again, so the guard around the button does not
        // get to see it.
        TesviCore->registrar_error_debug(QStringLiteral("B_crear_rutaClick:"), e);
    }
}

// Requests addresses for the history rows whose position is not cached yet. The work goes on after
// this method returns: progress arrives in progreso_direcciones and the end in fin_direcciones,
// which enables the button again. Keeping the button disabled in between prevents a second batch
// from running alongside.
void TFor_recorrido::obtener_direcciones()
{
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (!h->active() || h->isEmpty() || !Rastreo)
        return;
    // A disabled focused button hands the focus on to the history grid, whose first focus would
    // move the cursor (and a replay) to the first row.
    cxButton25->clearFocus();
    cxButton25->setEnabled(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    Dat_reportes_recorrido->georeferencia = true;
    QList<TGeoPos> lote;
    {
        // The rows are read in place; pausing the history would move a grid-followed cursor.
        const std::vector<ReglasMapa::FilaMapa> filas = filas_mapa(h);
        // Returns indexes into filas, not rows. The callback answers whether a position already
        // has a cached address; the address text it receives is not needed here, just the result
        // of the lookup.
        const std::vector<int> pedir =
            ReglasMapa::filas_lote(filas, cxDateEdit1->dateTime(), cxDateEdit2->dateTime(), [](double lat, double lon) {
                QString dir;
                return Rastreo->GeoCache_Get(TRastreo::GeoKey(lat, lon), dir);
            });
        for (int i : pedir) {
            const ReglasMapa::FilaMapa &f = filas[size_t(i)];
            lote.append({f.lat, f.lon, TRastreo::GeoKey(f.lat, f.lon)});
        }
    }
    // A range of 0 to 0 turns a QProgressBar into an endless busy animation, so the maximum is at
    // least 1.
    ProgressBar1->setRange(0, std::max<int>(1, int(lote.size())));
    // When no address has to be requested the closing step runs directly, which shows the cached
    // addresses, hides the bar and enables the button again.
    if (lote.isEmpty()) {
        fin_direcciones();
        return;
    }
    // The batch can finish after the window has been destroyed. A QPointer becomes null at that
    // moment, so the callbacks test it instead of holding a raw pointer. The end callback brings
    // its own guard because it is not started by a guarded signal.
    const QPointer<TFor_recorrido> yo(this);
    Rastreo->geocodificar_lote(
        lote, [yo](int n) {
            if (yo)
                yo->progreso_direcciones(n);
        },
        [yo] {
            if (yo)
                Guard::run([&] { yo->fin_direcciones(); });
        },
        this);
}

void TFor_recorrido::progreso_direcciones(int hechas) { ProgressBar1->setValue(hechas); }

void TFor_recorrido::fin_direcciones()
{
    // The addresses are read again from the cache in place: the rows, the cursor and a running
    // replay stay as they are.
    SqlQuery *h = Dat_reportes_recorrido->Q_historico;
    if (h->active())
        h->recalculate();
    ProgressBar1->setVisible(false);
    cxButton25->setEnabled(true);
}

// --- fence reports -------------------------------------------------------------------------------

void TFor_recorrido::reporte_geocercas()
{
    // Finds entries and exits in two passes over the same history rows: first the user's circular
    // geofences, then the fences and routes linked to the device. Both passes append to one result
    // table, while the working list of fences is emptied between them.
    controles_reporte(false);
    // Handles an early end by exception: it resumes both tables and unlocks the buttons. The
    // normal path does the same by hand further down, because the grid has to be live before it is
    // expanded and fitted.
    struct Fin {
        TFor_recorrido *w;
        ~Fin()
        {
            if (!w)
                return;
            w->VT_geocercas->enableControls();
            w->VT_cercas_temp->enableControls();
            w->controles_reporte(true);
        }
    } fin{this};
    const QPointer<TFor_recorrido> yo(this);
    VT_geocercas->emptyTable();
    VT_cercas_temp->emptyTable();
    VT_geocercas->disableControls();
    VT_cercas_temp->disableControls();

    // One copy of the history is taken up front and serves both passes, so they compare the same
    // rows and do not depend on the history's cursor.
    const std::vector<Recorrido::FilaHistorial> filas = Dat_reportes_recorrido->filas_historial();
    const QString cuenta = Settings::text(QStringLiteral("geocodificacion/cruce_usuario"));
    // One lookup object is built for the whole report, so both passes share whatever it remembers.
    // The account setting is captured by value, and without the tracking module a crossing is an
    // empty text.
    const Recorrido::Cruce cruce = Recorrido::cruce_memorizado([cuenta](double lat, double lon) {
        return Rastreo ? Rastreo->buscar_cruce_osm(Convert::floatToStr(lat), Convert::floatToStr(lon), cuenta)
                       : QString();
    });
    // Name of the device selected in the main table. It goes into the DESCRIPCION column of each
    // stay and remains empty when no device row is available.
    QString dispositivo;
    if (Dat_base && Dat_base->VT_dispositivos->active() && !Dat_base->VT_dispositivos->isEmpty())
        dispositivo = Dat_base->VT_dispositivos->field(QStringLiteral("DISPOSITIVO")).asString();

    // One pass: lists the fences in the working table, computes the stays from the vector, appends
    // them to the results and writes each fence's final inside state back to the working table.
    // The vector is passed by reference because the computation updates estado in it.
    auto pasada = [&](std::vector<Recorrido::CercaPrueba> &cercas) {
        for (const Recorrido::CercaPrueba &c : cercas)
            VT_cercas_temp->appendRecord({c.nombre, c.velocidad, false, c.lat, c.lon, c.radio, c.tipo_cerca, c.id,
                                          c.poligono, c.ruta, c.tolerancia});
        std::vector<Recorrido::Estancia> estancias;
        Recorrido::entradas_salidas(filas, cercas, rendimiento, cruce, estancias);
        if (!yo)
            return;
        // Values go in by position, in the order crear_tablas declares the fields. A stay that has
        // not ended leaves exit time, duration, final odometer and consumption null and not zero;
        // posicion_geocerca recognises an open stay by that null exit time.
        for (const Recorrido::Estancia &e : estancias)
            VT_geocercas->appendRecord(
                {Recorrido::fecha_local(e.fecha), e.geocerca, e.lat, e.lon,
                 e.cerrada ? Recorrido::fecha_local(e.fecha_sale) : QVariant(),
                 e.cerrada ? QVariant(TTesviCore::Ahoras(e.segundos)) : QVariant(), e.codigo, e.ignicion, e.ulat,
                 e.ulon, e.direccion, e.odo_inicial, e.cerrada ? QVariant(e.odo_final) : QVariant(),
                 e.cerrada ? QVariant(e.consumo) : QVariant(), dispositivo, e.km});
        // The inside state after the pass.
        int k = 0;
        // Row k of the table is matched with element k of the vector, which holds because the
        // table contains just this pass's fences in the order they were appended. That is why the
        // table must be emptied before each pass.
        for (VT_cercas_temp->first(); !VT_cercas_temp->eof(); VT_cercas_temp->next(), ++k) {
            VT_cercas_temp->edit();
            VT_cercas_temp->field(QStringLiteral("ESTADO")).setValue(bool(cercas[size_t(k)].estado));
            VT_cercas_temp->post();
        }
    };

    // The user's circular geofences.
    std::vector<Recorrido::CercaPrueba> circulares;
    DataSet *gc = Dat_base ? Dat_base->Q_geocercas : nullptr;
    if (gc && gc->active()) {
        const int n = gc->recordCount();
        const Field &codigo = gc->field(QStringLiteral("codigo"));
        const Field &descripcion = gc->field(QStringLiteral("descripcion"));
        const Field &c_lat = gc->field(QStringLiteral("c_lat"));
        const Field &c_lon = gc->field(QStringLiteral("c_lon"));
        const Field &radio = gc->field(QStringLiteral("radio"));
        for (int i = 0; i < n; ++i) {
            Recorrido::CercaPrueba c;
            c.tipo_cerca = false;
            // Circular geofences and linked fences come from different tables and could have the
            // same code, yet both end up in the CODIGO column. Adding the offset to the geofence
            // codes tells the two kinds apart there.
            c.id = int(gc->valueAt(i, codigo).toLongLong() + Recorrido::kDesplazamientoGeocerca);
            c.nombre = gc->valueAt(i, descripcion).toString();
            c.lat = gc->valueAt(i, c_lat).toDouble();
            c.lon = gc->valueAt(i, c_lon).toDouble();
            c.radio = gc->valueAt(i, radio).toDouble();
            circulares.push_back(c);
        }
    }
    pasada(circulares);
    if (!yo)
        return;

    // The fences and routes linked to the device.
    VT_cercas_temp->emptyTable();
    // Closed and opened again with the current device and user, so links changed since the last
    // report are picked up. Without a base module the user is 0.
    Q_cercas->close();
    Q_cercas->param(QStringLiteral("id")).setValue(id);
    Q_cercas->param(QStringLiteral("usuario")).setValue(Dat_base ? Dat_base->cod_usuario : 0);
    Q_cercas->open();
    std::vector<Recorrido::CercaPrueba> cercas;
    for (Q_cercas->first(); !Q_cercas->eof(); Q_cercas->next()) {
        Recorrido::CercaPrueba c;
        // Column tipo separates routes from areas, whereas tipo_cerca is true for everything in
        // this pass and false for the circular geofences. The two flags are easy to confuse.
        c.ruta = Q_cercas->field(QStringLiteral("tipo")).asBoolean();
        c.tolerancia = Q_cercas->field(QStringLiteral("tolerancia")).asInteger();
        c.tipo_cerca = true;
        c.id = Q_cercas->field(QStringLiteral("codigo")).asInteger();
        c.nombre = Q_cercas->field(QStringLiteral("descripcion")).asString();
        // The whole encoded text: a cut one would be another shape.
        c.poligono = ReglasCercas::texto_cerca(Q_cercas->field(QStringLiteral("cerca")).asBytes());
        c.velocidad = Q_cercas->field(QStringLiteral("max_velocidad")).asInteger();
        cercas.push_back(c);
    }
    pasada(cercas);
    if (!yo)
        return;
    // The cursor goes to the first stay while the table is still paused, so the grid receives it
    // once, already positioned.
    VT_geocercas->first();
    VT_geocercas->enableControls();
    VT_cercas_temp->enableControls();
    // The tables have just been resumed, so the exit guard is told to do nothing. Leaving it armed
    // would resume them a second time for a single pause.
    fin.w = nullptr;
    controles_reporte(true);
    tv_geocercas->expandAll();
    tv_geocercas->fitColumns();
}

// Checks the whole history against the speed limits of the fences and routes linked to the device
// and lists each excess. Pauses on both datasets last for the inner block, so the grid is live
// again when its groups are expanded.
void TFor_recorrido::reporte_exceso_velocidad()
{
    MT_exceso_velocidad->emptyTable();
    // Declared outside the try so the handler can still read it. The search fills it by reference,
    // so after a failure halfway it holds what was found until then.
    std::vector<Recorrido::Exceso> excesos;
    {
        Pausa p1(MT_exceso_velocidad);
        Pausa p2(Q_cercas);
        try {
            Q_cercas->close();
            Q_cercas->param(QStringLiteral("id")).setValue(id);
            Q_cercas->param(QStringLiteral("usuario")).setValue(Dat_base ? Dat_base->cod_usuario : 0);
            Q_cercas->open();
            std::vector<Recorrido::CercaVelocidad> cercas;
            for (Q_cercas->first(); !Q_cercas->eof(); Q_cercas->next())
                cercas.push_back({Q_cercas->field(QStringLiteral("descripcion")).asString(),
                                  ReglasCercas::texto_cerca(Q_cercas->field(QStringLiteral("cerca")).asBytes()),
                                  Q_cercas->field(QStringLiteral("tipo")).asBoolean(),
                                  Q_cercas->field(QStringLiteral("tolerancia")).asInteger(),
                                  Q_cercas->field(QStringLiteral("max_velocidad")).asInteger()});
            Recorrido::excesos_velocidad(Dat_reportes_recorrido->filas_historial(), cercas, excesos);
        } catch (...) {
            // What was found stays; the failure is shown and logged by the handler's guard.
            for (const Recorrido::Exceso &x : excesos)
                MT_exceso_velocidad->appendRecord(
                    {Recorrido::fecha_local(x.fecha), QVariant(), x.cerca, x.limite, x.velocidad});
            throw;
        }
        // The empty second value stands for the DISPOSITIVO field, which this report does not
        // fill; without it the fence name would land in the wrong column.
        for (const Recorrido::Exceso &x : excesos)
            MT_exceso_velocidad->appendRecord({Recorrido::fecha_local(x.fecha), QVariant(), x.cerca, x.limite, x.velocidad});
    }
    tv_exceso->expandAll();
    tv_exceso->fitColumns();
}

// Opens the position window for the selected stay. With a period starting at 08:00, a stay that
// ended at 07:50 or has no end shows the device's live position, while one that ended at 09:10
// shows the position stored with the stay.
void TFor_recorrido::posicion_geocerca()
{
    if (VT_geocercas->isEmpty())
        return;
    const QVariant sale = VT_geocercas->field(QStringLiteral("FECHA_SALE")).value();
    double lat = VT_geocercas->field(QStringLiteral("LAT")).asFloat();
    double lon = VT_geocercas->field(QStringLiteral("LON")).asFloat();
    // A stay that ended before the period (an open one has no end) shows the live position.
    if (sale.isNull() || sale.toDateTime() < cxDateEdit1->dateTime()) {
        // If no device row is available the stay's own coordinates, read above, remain in use.
        DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
        if (d && d->active() && !d->isEmpty()) {
            lat = d->field(QStringLiteral("U_LAT")).asFloat();
            lon = d->field(QStringLiteral("U_LON")).asFloat();
        }
    }
    const QString icono = Dat_iconos ? Dat_iconos->asignar_icono_url(QStringLiteral("0"), Clock::now(), false, 0, false)
                                     : QString();
    TFor_posicion *w = Launcher::window(For_posicion);
    w->inicializar(id, ReglasRecorrido::texto_coordenada(lat), ReglasRecorrido::texto_coordenada(lon), icono, QString());
    w->exec();
    // Same agreement as in posicion_historico: the flag is valid once the modal window has closed,
    // and following the device means focusing the main window on it and closing this one.
    if (w->seguimiento) {
        if (Launcher::main())
            Launcher::main()->enfocar_dispositivo(id);
        accept();
    }
}
