// The DIARIO tab: filters, the report run with its status label and progress bar, the grid
// grouped by day and the link of the last position.
#include "Fo_reportes.h"
#include "Fo_reportes_tira.h"

#include "Da_base.h"
#include "Da_rep_diario.h"
#include "base/Errors.h"
#include "chart/ChartView.h"
#include "dataset/MemTable.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "ui/Desktop.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QUrl>

namespace {

// The status label and progress bar of the tab.
class AvisosVentana : public AvisosReporteDiario {
public:
    // Keeps plain pointers to widgets it does not own. The object lives on the stack of
    // generar_reporte_diario for one run, so the label and the bar have to outlive that run.
    AvisosVentana(QLabel *etiqueta, QProgressBar *barra) : m_etiqueta(etiqueta), m_barra(barra) {}
    void estado(const QString &texto) override
    {
        m_etiqueta->setText(texto);
        m_etiqueta->setVisible(true);
    }
    // Hides the label but leaves its text, which the next call to estado replaces before showing
    // it again.
    void ocultar_estado() override { m_etiqueta->setVisible(false); }
    // The value goes back to 0 after the new range is set. Without that, a bar left at 40 of 40
    // would start a run of 100 steps at 40. A maximo of 0 gives the range 0 to 0, which Qt draws
    // as a busy indicator instead of a percentage.
    void progreso_inicio(int maximo) override
    {
        m_barra->setRange(0, maximo);
        m_barra->setValue(0);
        m_barra->setVisible(true);
    }
    void progreso(int posicion) override { m_barra->setValue(posicion); }
    void ocultar_progreso() override { m_barra->setVisible(false); }
    // The report runs inside the click handler, so the label and the bar repaint during the run
    // only when pending events are handled here. Clicks are delivered too, which means other
    // handlers can run in the middle of a report.
    void procesar_eventos() override { QCoreApplication::processEvents(); }

private:
    QLabel *m_etiqueta;
    QProgressBar *m_barra;
};

} // namespace

// Builds the tab from top to bottom: filter strip, status label, progress bar, grid and chart, and
// then connects the buttons. Dat_rep_diario must exist before this runs, because the grid and the
// chart are bound to its dataset here.
void TFor_reportes::crear_diario()
{
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_diario, &columna);
    // Go by the captions, not by the member names: ed_diario_ffin is the DESDE field and
    // ed_diario_fini the HASTA field. generar_reporte_diario reads them in that same sense, so
    // swapping one place without the other would reverse the period.
    ed_diario_ffin = Tira::dia(tira, "ed_diario_ffin", QStringLiteral("DESDE"));
    ed_diario_fini = Tira::dia(tira, "ed_diario_fini", QStringLiteral("HASTA"));
    ed_diario_minutos_parada =
        Tira::numero(tira, "ed_diario_minutos_parada", QStringLiteral("PARADA"), 5, 1440, 15, QStringLiteral("mins."));
    Tira::etiqueta(tira, QStringLiteral("VEL"));
    ed_diario_umbral_velocidad = new QDoubleSpinBox;
    ed_diario_umbral_velocidad->setObjectName(QStringLiteral("ed_diario_umbral_velocidad"));
    // The range is set before the value because a spin box clamps setValue to its current limits.
    // Qt's default maximum of 99.99 would also keep the user from typing a threshold such as 120.
    ed_diario_umbral_velocidad->setRange(0, 999);
    ed_diario_umbral_velocidad->setDecimals(2);
    ed_diario_umbral_velocidad->setValue(80);
    tira->addWidget(ed_diario_umbral_velocidad);
    bt_diario_consultar = Tira::boton(tira, "bt_diario_consultar", QStringLiteral("CONSULTAR"));
    bt_diario_exportar = Tira::boton(tira, "bt_diario_exportar", QStringLiteral("EXPORTAR"));
    bt_diario_imprimir = Tira::boton(tira, "bt_diario_imprimir", QStringLiteral("IMPRIMIR"));
    tira->addStretch();

    lb_diario_estado = new QLabel;
    lb_diario_estado->setObjectName(QStringLiteral("lb_diario_estado"));
    lb_diario_estado->setAlignment(Qt::AlignCenter);
    lb_diario_estado->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    // The label and the bar start hidden and appear when AvisosVentana receives the first estado
    // or progreso_inicio of a run.
    lb_diario_estado->setVisible(false);
    columna->addWidget(lb_diario_estado);
    pb_diario = new QProgressBar;
    pb_diario->setObjectName(QStringLiteral("pb_diario"));
    pb_diario->setVisible(false);
    columna->addWidget(pb_diario);

    // Columns that need a hint are built as variables, since the hint is assigned after
    // construction. In these formats nn means minutes and mm means month, so a time is written
    // hh:nn and a date dd/mm/yyyy.
    GridColumn inicio(QStringLiteral("ENCENDIDO"), QStringLiteral("INICIO JORNADA"), 0, QStringLiteral("hh:nn"));
    inicio.hint = QStringLiteral("PRIMER ENCENDIDO");
    GridColumn fin(QStringLiteral("APAGADO"), QStringLiteral("FIN JORNADA"), 0, QStringLiteral("hh:nn"));
    fin.hint = QStringLiteral("ULTIMO APAGADO");
    GridColumn vel(QStringLiteral("MAX_VEL"), QStringLiteral("MAX. VEL."), 0, QStringLiteral("0.00"));
    vel.hint = QStringLiteral("VELOCIDAD MAXIMA");
    GridColumn gals(QStringLiteral("CONSUMO"), QStringLiteral("GALS"), 0, QStringLiteral("0.00"));
    gals.hint = QStringLiteral("GALONES DE COMBUSTIBLE CONSUMIDOS");
    GridColumn fecha(QStringLiteral("FECHA"), QStringLiteral("FECHA"), 0, QStringLiteral("dd/mm/yyyy"));
    // The first text of a column is the dataset field and the second its caption. Field names such
    // as EXCEXOSVELOCIDAD are lookup keys, so change a caption freely but keep the field spelling
    // in step with the dataset.
    grd_diario = rejilla(tab_diario, Dat_rep_diario->VT_reporte_diario,
                         {GridColumn(QStringLiteral("NRO"), QStringLiteral("NRO")),
                          GridColumn(QStringLiteral("NGRUPO"), QStringLiteral("GRUPO")),
                          GridColumn(QStringLiteral("DISPOSITIVO"), QStringLiteral("DISPOSITIVO")),
                          GridColumn(QStringLiteral("GEOCODE"), QStringLiteral("ULTIMA POSICION")),
                          GridColumn(QStringLiteral("URL"), QStringLiteral("URL")),
                          GridColumn(QStringLiteral("DIRECCION"), QStringLiteral("REFERENCIA")),
                          GridColumn(QStringLiteral("PLACA"), QStringLiteral("PLACA")),
                          GridColumn(QStringLiteral("CONDUCTOR"), QStringLiteral("CONDUCTOR")),
                          inicio,
                          fin,
                          GridColumn(QStringLiteral("TOTAL_E"), QStringLiteral("TIEMPO ENCENDIDO")),
                          vel,
                          GridColumn(QStringLiteral("PARADAS"), QStringLiteral("PARADAS")),
                          GridColumn(QStringLiteral("RECORRIDO"), QStringLiteral("KMS"), 0, QStringLiteral("0.00")),
                          gals,
                          GridColumn(QStringLiteral("CONSUMOHORA"), QStringLiteral("CONSUMOHORA"), 0,
                                     QStringLiteral("0.00")),
                          GridColumn(QStringLiteral("ODOMETRO"), QStringLiteral("ODO. INICIAL")),
                          GridColumn(QStringLiteral("ODOMETROF"), QStringLiteral("ODO. FINAL")),
                          GridColumn(QStringLiteral("EXCEXOSVELOCIDAD"), QStringLiteral("EXCESOS VELOCIDAD")),
                          GridColumn(QStringLiteral("LAT"), QStringLiteral("LAT")),
                          GridColumn(QStringLiteral("LON"), QStringLiteral("LON")),
                          GridColumn(QStringLiteral("OBSERVACIONES"), QStringLiteral("OBSERVACIONES")),
                          GridColumn(QStringLiteral("NIVEL_BATERIA"), QStringLiteral("NIVEL_BATERIA")),
                          GridColumn(QStringLiteral("NUM_TRAMAS"), QStringLiteral("NRO. TRAMAS")),
                          fecha});
    grd_diario->setObjectName(QStringLiteral("grd_diario"));
    // Grouping refers to the field name, so FECHA has to remain among the columns above.
    grd_diario->setGroupBy({QStringLiteral("FECHA")});
    grd_diario->setReportTitle(QStringLiteral("REPORTE DIARIO"));
    // The stretch factors 3 and 2 share the free height between grid and chart: 1000 pixels give
    // about 600 and 400. In a low window the chart still keeps its minimum of 220.
    columna->addWidget(grd_diario, 3);

    ch_diario = new ChartView(tab_diario);
    ch_diario->setObjectName(QStringLiteral("ch_diario"));
    ch_diario->setKind(ChartKind::Pie);
    // Chart and grid read the same dataset, so one run of the report feeds both.
    ch_diario->setDataSet(Dat_rep_diario->VT_reporte_diario);
    ch_diario->setLabelField(QStringLiteral("DISPOSITIVO"));
    // Distances and stops are added up, while speed keeps its highest value because a sum of
    // speeds means nothing. Two rows of 40 and 60 km with peaks of 70 and 90 give 100 km and 90
    // km/h.
    ch_diario->setValues({ChartValue(QStringLiteral("RECORRIDO"), QStringLiteral("KMS RECORRIDOS"), ChartAggregate::Sum),
                          ChartValue(QStringLiteral("PARADAS"), QStringLiteral("NRO DE PARADAS"), ChartAggregate::Sum),
                          ChartValue(QStringLiteral("MAX_VEL"), QStringLiteral("MAXIMA VELOCIDAD (KMS/H)"),
                                     ChartAggregate::Max)});
    // One pie per series, left to right.
    ch_diario->setTitle(QStringLiteral("KMS RECORRIDOS  |  NRO DE PARADAS  |  MAXIMA VELOCIDAD (KMS/H)"));
    ch_diario->setLegend(ChartLegend::Bottom);
    ch_diario->setLegendValues(true);
    ch_diario->setMarks(ChartMarks::LabelValue);
    ch_diario->setMinimumHeight(220);
    columna->addWidget(ch_diario, 2);

    m_consultar << bt_diario_consultar;
    // fitColumns follows the report so that widths suit the new rows. It also runs after a
    // reported std::exception, because generar_reporte_diario catches that itself.
    Guard::connect(bt_diario_consultar, &QPushButton::clicked, this, [this] {
        consultar([this] {
            generar_reporte_diario();
            grd_diario->fitColumns();
        });
    });
    Guard::connect(bt_diario_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcelnew(grd_diario); });
    Guard::connect(bt_diario_imprimir, &QPushButton::clicked, this, [this] {
        GridPrintOptions o;
        o.fitToWidth = true;
        GridPrinter::preview(*grd_diario, o, this);
    });
    // The signal arrives for double clicks on other columns as well, so the field name is tested
    // first, ignoring case. The URL column is in the list given to rejilla, so the dereference
    // below has a target. A cell that is blank after trimming opens nothing.
    Guard::connect(grd_diario, &GridView::cellDoubleClicked, this, [this](int fila, const QString &campo) {
        if (campo.compare(QLatin1String("URL"), Qt::CaseInsensitive) != 0)
            return;
        const QString url = grd_diario->cellValue(fila, *grd_diario->column(QStringLiteral("URL"))).toString().trimmed();
        if (!url.isEmpty())
            Desktop::openUrl(QUrl(url));
    });
}

// Copies the filters into a parameter object and lets Dat_rep_diario do the work, with progress
// coming back through AvisosVentana. A std::exception ends here in a dialog showing the message, "
// : " and the class name; anything else passes on to the caller.
void TFor_reportes::generar_reporte_diario()
{
    ParametrosReporteDiario p;
    // Without Dat_base the report is asked for user 0 instead of dereferencing a null pointer.
    p.usuario = Dat_base ? Dat_base->cod_usuario : 0;
    p.desde = ed_diario_ffin->date();
    p.hasta = ed_diario_fini->date();
    p.minutos_parada = ed_diario_minutos_parada->value();
    p.umbral_velocidad = ed_diario_umbral_velocidad->value();
    AvisosVentana avisos(lb_diario_estado, pb_diario);
    try {
        Dat_rep_diario->generar_reporte_diario(p, avisos, total_E);
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e) + QStringLiteral(" : ") + exceptionClassName(e));
    }
}
