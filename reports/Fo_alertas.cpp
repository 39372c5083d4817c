/*
 * Queries one device's alerts for a period and shows them in a read-only grid with export,
 * printing and address lookup. All the actions work on the one query held by Dat_base, which the
 * grid's model and the navigator also use, so reopening or refreshing it changes what they show.
 * The opener sets id and the period, then bt_consultarClick loads the rows; address lookup and the
 * position window do nothing until there are some. Address lookup ends in a callback, which
 * refreshes the query and restores the controls.
 */
#include "Fo_alertas.h"

#include "Da_base.h"
#include "Fo_posicion.h"
#include "Fo_reportes_tira.h"
#include "ReglasAlertas.h"
#include "ReglasRecorrido.h"
#include "base/Errors.h"
#include "dRastreo.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>

TFor_alertas *For_alertas = nullptr;

namespace {

// Looked up through Dat_base on each call, so Dat_base must exist whenever the window is built or
// used.
SqlQuery &alertas() { return *Dat_base->Q_alertas_dispositivo; }

} // namespace

TFor_alertas::TFor_alertas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_alertas"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(841, 492);
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(this, &columna);
    cxDateEdit1 = Tira::fecha(tira, "cxDateEdit1", QStringLiteral("DESDE"), true);
    cxDateEdit2 = Tira::fecha(tira, "cxDateEdit2", QStringLiteral("HASTA"), true);
    bt_consultar = Tira::boton(tira, "bt_consultar", QStringLiteral("CONSULTAR"));
    bt_exportar = Tira::boton(tira, "bt_exportar", QStringLiteral("EXPORTAR"));
    bt_imprimir = Tira::boton(tira, "bt_imprimir", QStringLiteral("IMPRIMIR"));
    bt_direcciones = Tira::boton(tira, "bt_direcciones", QStringLiteral("OBTENER DIRECCIONES"));
    tira->addStretch();

    pb_direcciones = new QProgressBar(this);
    pb_direcciones->setObjectName(QStringLiteral("pb_direcciones"));
    pb_direcciones->setVisible(false);
    columna->addWidget(pb_direcciones);

    const QStringList campos = {QStringLiteral("FECHA"), QStringLiteral("NTIPO"),  QStringLiteral("ALERTA"),
                                QStringLiteral("LAT"),   QStringLiteral("LON"),    QStringLiteral("VEL"),
                                QStringLiteral("GEOCODE"), QStringLiteral("OBSERVACION"), QStringLiteral("ESTADO")};
    // The model wraps a query this window does not own, so the rows outlive the window and a new
    // one may start with those of the last search.
    modelo = new DataSetModel(Dat_base->Q_alertas_dispositivo, this);
    modelo->setColumns(campos);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo);
    GridColumn observacion(QStringLiteral("OBSERVACION"), QStringLiteral("OBSERVACION"), 160);
    observacion.readOnly = true;
    cxGrid1->setColumns({GridColumn(QStringLiteral("FECHA"), QStringLiteral("FECHA"), 130, QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                         GridColumn(QStringLiteral("NTIPO"), QStringLiteral("TIPO"), 80),
                         GridColumn(QStringLiteral("ALERTA"), QStringLiteral("ALERTA"), 150),
                         GridColumn(QStringLiteral("LAT"), QStringLiteral("LAT"), 80),
                         GridColumn(QStringLiteral("LON"), QStringLiteral("LON"), 80),
                         GridColumn(QStringLiteral("VEL"), QStringLiteral("VEL"), 50),
                         GridColumn(QStringLiteral("GEOCODE"), QStringLiteral("DIRECCION"), 300), observacion,
                         GridColumn(QStringLiteral("ESTADO"), QStringLiteral("ESTADO"), 80)});
    cxGrid1->setColumnDelegate(QStringLiteral("OBSERVACION"), new RichTextDelegate(cxGrid1));
    cxGrid1->setEditable(false);
    cxGrid1->setFollowsCursor(true);
    // The same count of ALERTA serves the footer, for all rows, and each group when the user
    // groups the grid.
    const GridSummary suma(QStringLiteral("ALERTA"), GridSummaryKind::Count, QStringLiteral("SUMA = 0"));
    cxGrid1->setFooterSummaries({suma});
    cxGrid1->setGroupSummaries({suma});
    cxGrid1->setFooterVisible(true);
    columna->addWidget(cxGrid1, 1);

    nav = new Navigator(Dat_base->Q_alertas_dispositivo, this);
    nav->setObjectName(QStringLiteral("nav"));
    // Walks the button range from First to Refresh and leaves just Refresh visible; moving between
    // rows is done in the grid.
    for (int b = Navigator::First; b <= Navigator::Refresh; ++b)
        nav->setButtonVisible(Navigator::Button(b), b == Navigator::Refresh);
    columna->addWidget(nav);

    pm_alertas = new QMenu(this);
    pm_alertas->setObjectName(QStringLiteral("pm_alertas"));
    Verposicion1 = pm_alertas->addAction(QStringLiteral("Ver posición"));
    Verposicion1->setObjectName(QStringLiteral("Verposicion1"));
    cxGrid1->setContextMenu(pm_alertas);

    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { bt_consultarClick(); });
    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { bt_exportarClick(); });
    Guard::connect(bt_imprimir, &QPushButton::clicked, this, [this] { bt_imprimirClick(); });
    Guard::connect(bt_direcciones, &QPushButton::clicked, this, [this] { bt_direccionesClick(); });
    Guard::connect(Verposicion1, &QAction::triggered, this, [this] { Verposicion1Click(); });
}

// The model is an earlier child of the dialog than the grid, so Qt's own cleanup would reach it
// first and leave the grid with a destroyed model.
TFor_alertas::~TFor_alertas()
{
    delete cxGrid1; // before the model it shows
    cxGrid1 = nullptr;
}

void TFor_alertas::bt_consultarClick()
{
    SqlQuery &q = alertas();
    q.close();
    q.param(QStringLiteral("fec_ini")).setValue(cxDateEdit1->dateTime());
    q.param(QStringLiteral("fec_fin")).setValue(cxDateEdit2->dateTime());
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
    // The order matters: the fit sets every width from the content, then two are corrected. FECHA
    // gets a minimum, so 120 becomes 150 while 180 stays. GEOCODE is forced to 300 whatever its
    // text, so long addresses cannot stretch the grid.
    cxGrid1->fitColumns();
    if (cxGrid1->columnWidth(QStringLiteral("FECHA")) < 150) // the whole date and time
        cxGrid1->setColumnWidth(QStringLiteral("FECHA"), 150);
    cxGrid1->setColumnWidth(QStringLiteral("GEOCODE"), 300);
}

void TFor_alertas::bt_exportarClick() { Devexpress->aExcelnew(cxGrid1); }

void TFor_alertas::bt_imprimirClick()
{
    GridPrintOptions o;
    // The caption set by the opener doubles as the printed title, so it should be set before
    // printing.
    o.title = windowTitle();
    o.page.paper = PaperSize::A4;
    o.page.orientation = QPageLayout::Landscape;
    o.page.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    o.page.headerMm = 6.35;
    o.page.footerMm = 6.35;
    o.page.pageNumbers = PageNumbers::Numeral;
    o.page.title = windowTitle();
    GridPrinter::preview(*cxGrid1, o, this);
}

// Collects the positions that lack an address and hands them to Rastreo as a batch. The button
// stays disabled meanwhile, so a second batch cannot be started from it. Each way out goes through
// fin_direcciones: an exception, an empty list or the end of the batch.
void TFor_alertas::bt_direccionesClick()
{
    SqlQuery &q = alertas();
    if (!q.active() || q.isEmpty())
        return;
    bt_direcciones->setEnabled(false);
    pb_direcciones->setValue(0);
    pb_direcciones->setVisible(true);
    QList<TGeoPos> lista;
    try {
        lista = ReglasAlertas::posiciones_sin_direccion(q, *Rastreo);
        pb_direcciones->setMaximum(int(lista.size()));
        // Nothing to look up: the rows are simply read again. This stays inside the try so that a
        // failing refresh also restores the button and the bar before the error travels on.
        if (lista.isEmpty())
            q.refresh();
    } catch (...) {
        fin_direcciones();
        throw;
    }
    if (lista.isEmpty()) {
        fin_direcciones();
        return;
    }
    Rastreo->geocodificar_lote(
        lista, [this](int n) { pb_direcciones->setValue(n); },
        [this] {
            // The loaded rows date from before the batch, so the query is read again. The inner
            // lambda captures nothing because alertas() reaches the query through Dat_base.
            Guard::run([] { alertas().refresh(); });
            fin_direcciones();
        },
        this);
}

void TFor_alertas::fin_direcciones()
{
    pb_direcciones->setVisible(false);
    bt_direcciones->setEnabled(true);
}

void TFor_alertas::Verposicion1Click()
{
    SqlQuery &q = alertas();
    if (!q.active() || q.isEmpty())
        return;
    TFor_posicion *w = Launcher::window(For_posicion);
    // Takes the coordinates from the query's current row, which the grid's selection follows, but
    // the device from id. Changing id without querying again would pair one device with another's
    // position.
    w->inicializar(id, ReglasRecorrido::texto_coordenada(q.field(QStringLiteral("LAT")).asFloat()),
                   ReglasRecorrido::texto_coordenada(q.field(QStringLiteral("LON")).asFloat()), QStringLiteral("-1"),
                   QString());
    w->exec();
    // exec() blocks until the position window closes, and its seguimiento flag then decides. If
    // unset, the user returns to the alerts; if set, the main window, when there is one, focuses
    // the device and this dialog closes.
    if (!w->seguimiento)
        return;
    if (MainWindowOps *m = Launcher::main())
        m->enfocar_dispositivo(id);
    close();
}
