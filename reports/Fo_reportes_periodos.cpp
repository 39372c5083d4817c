// The RECORRIDO POR PERIODOS tab (its daily and monthly grids) and the ULTIMA POSICION tab with
// its batch addresses and its map.
#include "Fo_reportes.h"
#include "Fo_reportes_tira.h"

#include "Da_base.h"
#include "Da_rep_diario.h"
#include "Fo_mapaups.h"
#include "dRastreo.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Desktop.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QUrl>

namespace {

QString t(const char *s) { return QString::fromUtf8(s); }

// The progress bar of the period tab; the tab has no status label.
class AvisosPeriodo : public AvisosReporteDiario {
public:
    explicit AvisosPeriodo(QProgressBar *barra) : m_barra(barra) {}
    // The status calls are part of the interface and must be implemented, but they do nothing
    // here, so texts sent by the report are dropped.
    void estado(const QString &) override {}
    void ocultar_estado() override {}
    // Sets the range first and then returns to 0, so a second run does not start from the position
    // where the last one stopped.
    void progreso_inicio(int maximo) override
    {
        m_barra->setRange(0, maximo);
        m_barra->setValue(0);
        m_barra->setVisible(true);
    }
    void progreso(int posicion) override { m_barra->setValue(posicion); }
    void ocultar_progreso() override { m_barra->setVisible(false); }
    // Lets the bar repaint during a run that holds the interface thread, and lets queued clicks
    // through as well.
    void procesar_eventos() override { QCoreApplication::processEvents(); }

private:
    QProgressBar *m_barra;
};

// Makes a column with a hint in one expression, so it can be written directly inside the column
// list. The texts are read as UTF-8 by t.
GridColumn con_hint(const char *campo, const char *titulo, const char *hint, const char *formato = "")
{
    GridColumn c(t(campo), t(titulo), 0, t(formato));
    c.hint = t(hint);
    return c;
}

} // namespace

// Builds two inner pages. The DIARIO page holds the filters and the only CONSULTAR button of the
// tab; the MENSUAL page just shows and exports the summary that the same run leaves in its own
// dataset.
void TFor_reportes::crear_periodos()
{
    auto *v = new QVBoxLayout(tab_periodos);
    v->setContentsMargins(4, 4, 4, 4);
    pc_periodos = new QTabWidget(tab_periodos);
    pc_periodos->setObjectName(t("pc_periodos"));
    v->addWidget(pc_periodos);
    // The pages are created without a parent because addTab hands them to the tab widget, which
    // then deletes them.
    tab_per_diario = new QWidget;
    tab_per_diario->setObjectName(t("tab_per_diario"));
    tab_per_mensual = new QWidget;
    tab_per_mensual->setObjectName(t("tab_per_mensual"));
    pc_periodos->addTab(tab_per_diario, t("DIARIO"));
    pc_periodos->addTab(tab_per_mensual, t("MENSUAL"));

    // DIARIO
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_per_diario, &columna);
    // Days and hours are separate fields and are passed on separately, not joined into one
    // timestamp.
    d_inicio = Tira::dia(tira, "d_inicio", t("DIA INICIO"));
    d_fin = Tira::dia(tira, "d_fin", t("DIA FIN"));
    h_inicio = Tira::hora(tira, "h_inicio", t("HORA INICIO"));
    h_fin = Tira::hora(tira, "h_fin", t("HORA FIN"));
    bt_periodo_consultar = Tira::boton(tira, "bt_periodo_consultar", t("CONSULTAR"));
    bt_periodo_exportar = Tira::boton(tira, "bt_periodo_exportar", t("EXPORTAR"));
    tira->addStretch();
    pb_periodo = new QProgressBar;
    pb_periodo->setObjectName(t("pb_periodo"));
    pb_periodo->setVisible(false);
    columna->addWidget(pb_periodo);
    // Spellings such as TIMEPO_ECENDIDO are field names that must agree with the dataset; the user
    // sees the caption and the hint. The format 0.00 shows 12.5 km as 12.50.
    Gr_repHorario = rejilla(tab_per_diario, Dat_rep_diario->mt_repd_periodo,
                            {GridColumn(t("DESC"), t("DESCRIPCION")),
                             GridColumn(t("FECHA"), t("FECHA"), 0, t("dd/mm/yyyy")),
                             con_hint("P_ENCENDIDO", "P ENCENDIDO", "PRIMER ENCENDIDO", "hh:nn:ss"),
                             con_hint("U_APAGADO", "U APAGADO", "ULTIMO APAGADO", "hh:nn:ss"),
                             con_hint("KM", "KM", "KM RECORRIDOS", "0.00"),
                             GridColumn(t("LAT_INI"), t("LAT INI")), GridColumn(t("LON_INI"), t("LON INI")),
                             GridColumn(t("LAT_FIN"), t("LAT FIN")), GridColumn(t("LON_FIN"), t("LON FIN")),
                             con_hint("REF_INI", "DIR INICIAL", "DIRECCION INICIAL"),
                             con_hint("REF_FIN", "DIR FINAL", "DIRECCION FINAL"),
                             con_hint("TIMEPO_ECENDIDO", "T ENCENDIDO", "TIEMPO ENCENDIDO"),
                             con_hint("N_PARADAS", "N PARADAS", "NUMERO DE PARADAS"),
                             con_hint("VEL_MAXIMO", "MAX VEL", "VELOCIDAD MAXIMA"),
                             con_hint("CONSUMO", "CONSUMO", "CONSUMO COMBUSTIBLE"),
                             GridColumn(t("REFERENCIA_PUNTO"), t("REFERENCIA PUNTO")),
                             GridColumn(t("CONDUCTOR"), t("CONDUCTOR")), GridColumn(t("NGRUPO"), t("GRUPO")),
                             GridColumn(t("URLMAPA"), t("MAPA"))});
    Gr_repHorario->setObjectName(t("Gr_repHorario"));
    Gr_repHorario->setReportTitle(t("RECORRIDO POR PERIODOS"));
    columna->addWidget(Gr_repHorario);

    // MENSUAL
    QVBoxLayout *columna_mes = nullptr;
    QHBoxLayout *tira_mes = Tira::crear(tab_per_mensual, &columna_mes);
    bt_mes_exportar = Tira::boton(tira_mes, "bt_mes_exportar", t("EXPORTAR"));
    tira_mes->addStretch();
    gr_resumenMes = rejilla(tab_per_mensual, Dat_rep_diario->mt_repd_resumen_mes,
                            {GridColumn(t("ID"), t("ID")), GridColumn(t("DESC"), t("DESC")),
                             GridColumn(t("NGRUPO"), t("NGRUPO")), GridColumn(t("CONDUCTOR"), t("CONDUCTOR")),
                             GridColumn(t("KM_TOTAL"), t("KM_TOTAL"), 0, t("0.00")),
                             GridColumn(t("PARADAS_TOTAL"), t("PARADAS_TOTAL")),
                             GridColumn(t("TIEMPO_ENC_SEG"), t("TIEMPO_ENC_SEG")),
                             GridColumn(t("TIEMPO_ENC_HHMMSS"), t("TIEMPO_ENC_HHMMSS")),
                             GridColumn(t("CONSUMO_TOTAL"), t("CONSUMO_TOTAL")),
                             GridColumn(t("VEL_MAX"), t("VEL_MAX"))});
    gr_resumenMes->setObjectName(t("gr_resumenMes"));
    gr_resumenMes->setReportTitle(t("RESUMEN MENSUAL"));
    columna_mes->addWidget(gr_resumenMes);

    m_consultar << bt_periodo_consultar;
    Guard::connect(bt_periodo_consultar, &QPushButton::clicked, this,
                   [this] { consultar([this] { reporte_por_periodos(); }); });
    Guard::connect(bt_periodo_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(Gr_repHorario); });
    Guard::connect(bt_mes_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(gr_resumenMes); });
    // Reacts to the URLMAPA column alone, whatever the case of the field name. The link is read
    // from the clicked row, and a blank one is ignored.
    Guard::connect(Gr_repHorario, &GridView::cellDoubleClicked, this, [this](int fila, const QString &campo) {
        if (campo.compare(QLatin1String("URLMAPA"), Qt::CaseInsensitive) != 0)
            return;
        const QString url =
            Gr_repHorario->cellValue(fila, *Gr_repHorario->column(QStringLiteral("URLMAPA"))).toString().trimmed();
        if (!url.isEmpty())
            Desktop::openUrl(QUrl(url));
    });
}

// Collects the filters and the user's devices, then has Dat_rep_diario fill the daily and monthly
// datasets. There is no catch here, so an exception reaches the caller and the column fitting at
// the end is skipped.
void TFor_reportes::reporte_por_periodos()
{
    ParametrosReportePeriodo p;
    p.h_inicio = h_inicio->time();
    p.h_fin = h_fin->time();
    p.d_inicio = d_inicio->date();
    p.d_fin = d_fin->date();

    SqlQuery *q = Dat_base->Q_dispositivos;
    // The query is closed before its parameter changes and then opened again, so each run reads
    // the device list for the current user and not the rows of an earlier run.
    q->close();
    q->param(QStringLiteral("usuario")).setValue(Dat_base->cod_usuario);
    q->open();
    q->first();
    QList<DispositivoPeriodo> dispositivos;
    const int n = q->recordCount();
    dispositivos.reserve(n);
    // Reads a field by row number, so the loop goes from 0 to n - 1 without moving the query's
    // cursor with next().
    const auto v = [q](int fila, const char *campo) { return q->valueAt(fila, q->field(QString::fromLatin1(campo))); };
    for (int i = 0; i < n; ++i)
        dispositivos.append({v(i, "ID").toString(), v(i, "ID_MAIL").toString(), v(i, "DESCRIPCION").toString(),
                             v(i, "CONDUCTOR").toString(), v(i, "NGRUPO").toString(),
                             v(i, "RENDIMIENTO_GALON").toDouble()});

    AvisosPeriodo avisos(pb_periodo);
    Dat_rep_diario->reporte_por_periodos(dispositivos, p, avisos);
    // Both grids are fitted, including the one on the page that may not be in view, because one
    // run changes both.
    Gr_repHorario->fitColumns();
    gr_resumenMes->fitColumns();
}

// --- ULTIMA POSICION -----------------------------------------------------------------------------

void TFor_reportes::crear_ultima_posicion()
{
    // The tab works in two steps: CONSULTAR loads the positions, and DIRECCION then looks up
    // addresses for those that lack one. The second step goes on after its click handler returns,
    // and m_lote marks it as running.
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_ultima_posicion, &columna);
    Dt_inicioUPOS = Tira::fecha(tira, "Dt_inicioUPOS", t("FECHA INICIO"), true);
    Dt_finUPOS = Tira::fecha(tira, "Dt_finUPOS", t("FECHA FIN"), true);
    bt_upos_consultar = Tira::boton(tira, "bt_upos_consultar", t("CONSULTAR"));
    bt_upos_exportar = Tira::boton(tira, "bt_upos_exportar", t("EXPORTAR"));
    cxButton30 = Tira::boton(tira, "cxButton30", t("DIRECCION"));
    bt_upos_mapa = Tira::boton(tira, "bt_upos_mapa", t("MAPA"));
    tira->addStretch();
    // Empty until the first batch ends, hidden between batches.
    pb_upos = new QProgressBar;
    pb_upos->setObjectName(t("pb_upos"));
    // A range of 0 to 1 with value 0 draws an empty bar, while 0 to 0 would show Qt's busy
    // indicator.
    pb_upos->setRange(0, 1);
    pb_upos->setValue(0);
    columna->addWidget(pb_upos);
    Gr_dispupos = rejilla(tab_ultima_posicion, Dat_rep_diario->MT_dispupos,
                          {GridColumn(t("fecha_mayor"), t("FECHA"), 0, t("dd/mm/yyyy hh:nn:ss")),
                           GridColumn(t("ID_MAIL"), t("PLACA")), GridColumn(t("DESCRIPCION"), t("DESCRIPCION")),
                           GridColumn(t("CONDUCTOR"), t("CONDUCTOR")),
                           GridColumn(t("RENDIMIENTO_GALON"), t("RENDIMIENTO")), GridColumn(t("GRUPO"), t("GRUPO")),
                           GridColumn(t("recorrido_total"), t("ODOMETRO"), 0, t("0.00")),
                           GridColumn(t("LAT"), t("LAT")), GridColumn(t("LON"), t("LON")),
                           GridColumn(t("DIRECCION"), t("DIRECCION")), GridColumn(t("VELOCIDAD"), t("VELOCIDAD")),
                           GridColumn(t("ESTADO"), t("ESTADO"))});
    Gr_dispupos->setObjectName(t("Gr_dispupos"));
    Gr_dispupos->setReportTitle(t("ULTIMA POSICION"));
    columna->addWidget(Gr_dispupos);

    m_consultar << bt_upos_consultar;
    // The button is also disabled while a batch runs; this test holds even if it gets enabled in
    // the meantime. A new query would otherwise work on the positions while their addresses are
    // still being looked up.
    Guard::connect(bt_upos_consultar, &QPushButton::clicked, this, [this] {
        if (!m_lote)
            consultar([this] { consultar_ultima_posicion(); });
    });
    Guard::connect(bt_upos_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(Gr_dispupos); });
    Guard::connect(cxButton30, &QPushButton::clicked, this, [this] { direcciones_ultima_posicion(); });
    Guard::connect(bt_upos_mapa, &QPushButton::clicked, this, [this] { mapa_ultima_posicion(); });
}

// Loads the positions of the current user between the two date-times, then fits the columns to the
// new rows.
void TFor_reportes::consultar_ultima_posicion()
{
    Dat_rep_diario->consultar_ultima_posicion(Dat_base->cod_usuario, Dt_inicioUPOS->dateTime(), Dt_finUPOS->dateTime());
    Gr_dispupos->fitColumns();
}

// Starts the address batch and returns without waiting for it. Progress comes in through
// actualizar_progreso and the end through fin_geocodificacion. A call during a running batch does
// nothing, so two batches never overlap.
void TFor_reportes::direcciones_ultima_posicion()
{
    if (m_lote)
        return;
    cxButton30->setEnabled(false);
    pb_upos->setValue(0);
    pb_upos->setVisible(true);
    QList<TGeoPos> lista;
    try {
        // If the list cannot be obtained, no batch exists and no final callback will come, so the
        // button and the bar are restored here before the exception goes on. m_lote is still false
        // at this point and needs no reset.
        lista = Dat_rep_diario->posiciones_sin_direccion();
    } catch (...) {
        cxButton30->setEnabled(true);
        pb_upos->setVisible(false);
        throw;
    }
    // The maximum is the number of positions: with 8 pending, a progress of 2 shows as 25 %. For
    // an empty list the range becomes 0 to 0, but the next lines finish at once and hide the bar.
    pb_upos->setRange(0, int(lista.size()));
    if (lista.isEmpty()) {
        fin_geocodificacion();
        return;
    }
    // Set before the batch starts. If it were set after the call, a final callback arriving during
    // the call would clear it too early and leave it stuck at true.
    m_lote = true;
    bt_upos_consultar->setEnabled(false);
    // The callbacks can arrive after the form has been destroyed. The QPointer then reads as null
    // and they do nothing, where a captured this would dangle.
    const QPointer<TFor_reportes> w(this);
    Rastreo->geocodificar_lote(
        lista, [w](int n) { if (w) w->actualizar_progreso(n); },
        [w] {
            if (w)
                Guard::run([w] { w->fin_geocodificacion(); });
        },
        this);
}

void TFor_reportes::actualizar_progreso(int n) { pb_upos->setValue(n); }

// Common end of the address step, used by the final callback and directly when no position lacks
// an address.
void TFor_reportes::fin_geocodificacion()
{
    // The destructor restores the controls even if the refresh below throws, so the form cannot
    // stay locked in batch state. A local class has the access rights of the enclosing method and
    // may therefore touch the form's members.
    struct Fin {
        TFor_reportes *w;
        ~Fin()
        {
            w->pb_upos->setVisible(false);
            w->cxButton30->setEnabled(true);
            w->m_lote = false;
            // The button comes back only if the form is not busy with another query. With
            // m_ocupado true it stays disabled here.
            w->bt_upos_consultar->setEnabled(!w->m_ocupado);
        }
    } fin{this};
    // Refreshes the dataset first, so the columns are fitted to the addresses just found.
    Dat_rep_diario->MT_dispupos->refresh();
    Gr_dispupos->fitColumns();
}

// Opens the map window through the For_mapaups pointer. The map is loaded before exec(), so the
// window comes up with its content already requested.
void TFor_reportes::mapa_ultima_posicion()
{
    TFor_mapaups *w = Launcher::window(For_mapaups);
    w->cargarMapa();
    w->exec();
}
