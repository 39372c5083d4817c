/*
 * Builds the reports dialog and lets one report run at a time. The constructor creates the tab
 * pages, has the crear_ methods fill them and then sets the starting periods; FormShow resets part
 * of the state on later openings too. A report started through consultar raises m_ocupado for as
 * long as it runs, and closeEvent, reject and the CONSULTAR buttons all obey that flag.
 */
#include "Fo_reportes.h"

#include "Da_base.h"
#include "Da_reportes_recorrido.h"
#include "Fo_reportes_reglas.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

TFor_reportes *For_reportes = nullptr;

TFor_reportes::TFor_reportes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_reportes"));
    setWindowTitle(QStringLiteral("Reportes Consolidados"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1084, 693);
    // Centring uses the size given by resize just above, so it has to come after it; with no
    // primary screen the position is left to the platform.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    raiz->addWidget(cxPageControl1);

    // The page pointer is taken by reference, so each member is set here, before the crear_
    // methods use it as a parent.
    const auto pagina = [this](QWidget *&w, const char *nombre, const QString &titulo) {
        w = new QWidget(cxPageControl1);
        w->setObjectName(QString::fromLatin1(nombre));
        cxPageControl1->addTab(w, titulo);
    };
    pagina(tab_diario, "tab_diario", QStringLiteral("DIARIO"));
    pagina(tab_alertas, "tab_alertas", QStringLiteral("ALERTAS"));
    pagina(tab_eventos, "tab_eventos", QStringLiteral("EVENTOS"));
    pagina(tab_infracciones, "tab_infracciones", QStringLiteral("INFRACCIONES"));
    pagina(tab_kilometraje, "tab_kilometraje", QStringLiteral("KILOMETRAJE"));
    pagina(tab_rfid, "tab_rfid", QStringLiteral("RFID"));
    pagina(cxTabSheet2, "cxTabSheet2", QStringLiteral("CANDADOS"));
    pagina(tab_obd, "tab_obd", QStringLiteral("OBD"));
    pagina(tab_vehiculos, "tab_vehiculos", QStringLiteral("VEHICULOS"));
    pagina(tab_periodos, "tab_periodos", QStringLiteral("RECORRIDO POR PERIODOS"));
    pagina(tab_ultima_posicion, "tab_ultima_posicion", QStringLiteral("ULTIMA POSICION"));
    pagina(tab_flota, "tab_flota", QStringLiteral("RECORRIDOS FLOTA"));

    // The pages must already exist for these calls, and FormCreate must come last because it
    // writes to editors that they create.
    crear_diario();
    crear_alertas_eventos();
    crear_infracciones();
    crear_kilometraje();
    crear_rfid_candados();
    crear_obd_vehiculos();
    crear_periodos();
    crear_ultima_posicion();
    crear_flota();
    FormCreate();
}

TFor_reportes::~TFor_reportes()
{
    if (For_reportes == this)
        For_reportes = nullptr;
}

// Runs once per window, so a period the user picks on these tabs survives hiding and showing it
// again. A single clock reading feeds all the editors, so they agree even around midnight.
void TFor_reportes::FormCreate()
{
    const QDateTime ahora = Clock::now();
    const QDateTime hoy = ReportesReglas::inicio_de_hoy(ahora);
    ed_diario_ffin->setDate(ahora.date());
    ed_diario_fini->setDate(ahora.date());
    ed_kms_desde->setDate(ahora.date());
    ed_kms_hasta->setDate(ahora.date());
    for (QDateTimeEdit *desde : {ed_alertas_desde, ed_eventos_desde, ed_infracciones_desde, ed_rfid_desde,
                                 ed_candados_desde})
        desde->setDateTime(hoy);
    for (QDateTimeEdit *hasta : {ed_alertas_hasta, ed_eventos_hasta, ed_infracciones_hasta, ed_rfid_hasta,
                                 ed_candados_hasta})
        hasta->setDateTime(ahora);
    // The fleet period has no default of its own; the editors cannot be empty, so they start
    // on today like the others.
    ed_flota_desde->setDateTime(hoy);
    ed_flota_hasta->setDateTime(ahora);
}

void TFor_reportes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; skipping them keeps the user's tab and dates.
    if (!event->spontaneous())
        Guard::run([this] { FormShow(); });
}

void TFor_reportes::FormShow()
{
    cxPageControl1->setCurrentWidget(tab_diario);
    const QDateTime ahora = Clock::now();
    d_inicio->setDate(ahora.date());
    d_fin->setDate(ahora.date());
    h_inicio->setTime(QTime(8, 0, 0));
    h_fin->setTime(ahora.time());
    Dt_inicioUPOS->setDateTime(ReportesReglas::inicio_de_hoy(ahora));
    Dt_finUPOS->setDateTime(ahora);
    if (Dat_reportes_recorrido)
        Dat_reportes_recorrido->iniciar_p_interes();
    // Without the data module or an open user query the login stays empty, and the rule below
    // decides on that.
    const QString login =
        Dat_base && Dat_base->Q_usuario->active() ? Dat_base->Q_usuario->field(QStringLiteral("USUARIO")).asString() : QString();
    // The page is looked up by its widget, so reordering the tabs does not hide the wrong one.
    pc_infracciones->setTabVisible(pc_infracciones->indexOf(tab_inf_puntajes), ReportesReglas::ver_tabla_puntajes(login));
}

void TFor_reportes::mostrar_candados(bool visible)
{
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet2), visible);
}

void TFor_reportes::closeEvent(QCloseEvent *event)
{
    if (m_ocupado) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFor_reportes::reject()
{
    // Escape and the close box wait for the report that runs.
    if (m_ocupado)
        return;
    QDialog::reject();
}

// The same column list feeds both the model, as field names, and the view, so the two cannot drift
// apart. A caller that needs editing must turn it back on in the model and in the grid.
GridView *TFor_reportes::rejilla(QWidget *padre, DataSet *datos, const QList<GridColumn> &columnas)
{
    auto *modelo = new DataSetModel(datos, this);
    QStringList campos;
    for (const GridColumn &c : columnas)
        campos << c.field;
    modelo->setColumns(campos);
    m_modelos << modelo;
    auto *g = new GridView(padre);
    g->setModel(modelo);
    g->setColumns(columnas);
    g->setEditable(false);
    g->setMultiSelect(true);
    g->setRowAutoHeight(true);
    return g;
}

void TFor_reportes::poner_ocupado(bool ocupado)
{
    m_ocupado = ocupado;
    // The last-position button also waits for an address batch: with ocupado false and m_lote
    // true, every button is enabled except bt_upos_consultar.
    for (QPushButton *b : m_consultar)
        b->setEnabled(!ocupado && !(m_lote && b == bt_upos_consultar));
}

void TFor_reportes::consultar(const std::function<void()> &reporte)
{
    if (m_ocupado)
        return;
    poner_ocupado(true);
    // The destructor releases the window even when the report throws; otherwise the buttons would
    // stay disabled and the window could not be closed.
    struct Fin {
        TFor_reportes *w;
        ~Fin() { w->poner_ocupado(false); }
    } fin{this};
    reporte();
}
