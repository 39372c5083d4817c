// The RECORRIDOS FLOTA tab: the trip analysis of every device of the list over one period.
#include "Fo_reportes.h"
#include "Fo_reportes_tira.h"

#include "Da_base.h"
#include "Da_reportes_recorrido.h"
#include "RecorridosFlota.h"
#include "base/Errors.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QProgressBar>

// Builds the filter strip, the hidden progress bar and the grid over MT_rep_recorrido, grouped by
// device. Dat_reportes_recorrido must already exist. The DESCRIPCION field carries the caption
// DISPOSITIVO, and the grouping uses the field name, not the caption.
void TFor_reportes::crear_flota()
{
    const auto t = [](const char *s) { return QString::fromUtf8(s); };
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(tab_flota, &columna);
    ed_flota_parada = Tira::numero(tira, "ed_flota_parada", t("PARADA"), 5, 1440, 15, t("mins."));
    ed_flota_tolerancia = Tira::numero(tira, "ed_flota_tolerancia", t("TOLERANCIA GPS"), 0, 9999, 30, t("mts."));
    // These filters are read with dateTime(), so the period can begin and end within a day, unlike
    // the whole dates of the daily report.
    ed_flota_desde = Tira::fecha(tira, "ed_flota_desde", t("DESDE"), true);
    ed_flota_hasta = Tira::fecha(tira, "ed_flota_hasta", t("HASTA"), true);
    bt_flota_consultar = Tira::boton(tira, "bt_flota_consultar", t("CONSULTAR"));
    bt_flota_imprimir = Tira::boton(tira, "bt_flota_imprimir", t("IMPRIMIR"));
    tira->addStretch();
    pb_flota = new QProgressBar;
    pb_flota->setObjectName(t("pb_flota"));
    pb_flota->setVisible(false);
    columna->addWidget(pb_flota);
    grd_flota = rejilla(tab_flota, Dat_reportes_recorrido->MT_rep_recorrido,
                        {GridColumn(t("FECHA"), t("FECHA")), GridColumn(t("FECHA_FIN"), t("FECHA FIN")),
                         GridColumn(t("INICIO"), t("INICIO")), GridColumn(t("FIN"), t("FIN")),
                         GridColumn(t("KMS"), t("KMS")), GridColumn(t("REFERENCIA"), t("REFERENCIA")),
                         GridColumn(t("CONSUMO"), t("CONSUMO")), GridColumn(t("DURACION"), t("DURACION")),
                         GridColumn(t("MAX_VEL"), t("VELOCIDAD MAXIMA")), GridColumn(t("ACELERACION"), t("ACELERACION")),
                         GridColumn(t("VELOCIDAD"), t("VELOCIDAD")), GridColumn(t("GIRO"), t("GIRO")),
                         GridColumn(t("FRENADO"), t("FRENADO")), GridColumn(t("PLACA"), t("PLACA")),
                         GridColumn(t("CONDUCTOR"), t("CONDUCTOR")), GridColumn(t("TIEMPO_RALENTI"), t("TIEMPO_RALENTI")),
                         GridColumn(t("ODOMETRO"), t("ODOMETRO")), GridColumn(t("DESCRIPCION"), t("DISPOSITIVO"))});
    grd_flota->setObjectName(t("grd_flota"));
    grd_flota->setGroupBy({t("DESCRIPCION")});
    grd_flota->setReportTitle(t("RECORRIDOS FLOTA"));
    columna->addWidget(grd_flota);

    m_consultar << bt_flota_consultar;
    Guard::connect(bt_flota_consultar, &QPushButton::clicked, this,
                   [this] { consultar([this] { generar_recorridos_flota(); }); });
    Guard::connect(bt_flota_imprimir, &QPushButton::clicked, this, [this] { exportar_flota(); });
}

// Fills the dataset behind grd_flota by running RecorridosFlota::generar over the device list, on
// the calling thread. Dat_base must be set, since its country and device list are read without a
// test.
void TFor_reportes::generar_recorridos_flota()
{
    RecorridosFlota::Parametros p;
    p.desde = ed_flota_desde->dateTime();
    p.hasta = ed_flota_hasta->dateTime();
    p.parada = ed_flota_parada->value();
    p.tolerancia = ed_flota_tolerancia->value();
    p.pais = Dat_base->pais;
    // An empty device list gives the range 0 to 1, because Qt would draw 0 to 0 as a busy
    // indicator. With 40 devices the range is 0 to 40, and 10 done shows as 25 %.
    pb_flota->setRange(0, qMax(1, Dat_base->VT_dispositivos->recordCount()));
    pb_flota->setValue(0);
    pb_flota->setVisible(true);
    // The destructor hides the bar and fits the columns however the method is left. As fin is
    // declared before the try block, this happens after the catch has shown its dialog.
    struct Fin {
        QProgressBar *barra;
        GridView *grid;
        ~Fin()
        {
            barra->setVisible(false);
            grid->fitColumns();
        }
    } fin{pb_flota, grd_flota};
    try {
        // The second callback argument is ignored because the maximum was set above. processEvents
        // lets the bar repaint while the loop is still running, and it also delivers user input.
        RecorridosFlota::generar(*Dat_base->VT_dispositivos, *Dat_reportes_recorrido, p, [this](int hechos, int) {
            pb_flota->setValue(hechos);
            QCoreApplication::processEvents();
        });
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e) + QStringLiteral(" : ") + exceptionClassName(e));
    }
}

// The IMPRIMIR button of this tab leads here, so it makes the same aExcelnew call as the EXPORTAR
// buttons and opens no print preview.
void TFor_reportes::exportar_flota() { Devexpress->aExcelnew(grd_flota); }
