/*
 * Offers two tabs: the devices held in memory, and the alerts found for a period chosen by the
 * user. Both grids show datasets of Dat_base, so that module must exist before the dialog is
 * built. Each time the dialog is shown the period is reset, and the button then runs the alert
 * query with it for the signed-in user. A double click in either grid is translated into a record
 * and handed to Perfil, which moves the map.
 */
#include "Fo_filtro.h"

#include "Da_base.h"
#include "Perfil.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QDateTimeEdit>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_filtro *For_filtro = nullptr;

namespace {

QDateTimeEdit *fecha_hora(const char *nombre, QWidget *parent)
{
    auto *e = new QDateTimeEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    // Qt's notation: MM is the month and mm the minutes. The grid columns below use another one,
    // with mm for the month and nn for the minutes, so the two patterns cannot be exchanged.
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TFor_filtro::TFor_filtro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_filtro"));
    setWindowTitle(QStringLiteral("FILTRO"));
    resize(1000, 560);
    auto *raiz = new QVBoxLayout(this);
    pc_filtro = new QTabWidget(this);
    pc_filtro->setObjectName(QStringLiteral("pc_filtro"));
    raiz->addWidget(pc_filtro);

    auto *tab_dispositivos = new QWidget;
    auto *ld = new QVBoxLayout(tab_dispositivos);
    // The model shows the dataset as it stands; this dialog neither opens nor closes
    // VT_dispositivos.
    modelo_dispositivos = new DataSetModel(Dat_base->VT_dispositivos, this);
    cxGrid1 = new GridView(tab_dispositivos);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo_dispositivos);
    GridColumn acc(QStringLiteral("ESTADOACC"), QStringLiteral("ESTADOACC"), 80);
    acc.kind = GridColumnKind::CheckBox;
    cxGrid1->setColumns({GridColumn(QStringLiteral("DISPOSITIVO"), {}, 200),
                         GridColumn(QStringLiteral("U_VELOCIDAD"), QStringLiteral("VELOCIDAD"), 80),
                         GridColumn(QStringLiteral("U_FECHA"), QStringLiteral("FECHA"), 140,
                                    QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                         GridColumn(QStringLiteral("U_VB"), QStringLiteral("VOLTAGE BATERIA"), 110),
                         GridColumn(QStringLiteral("U_VD"), QStringLiteral("VOLTAGE DISPOSITIVO"), 130),
                         GridColumn(QStringLiteral("GRUPO"), {}, 150), acc,
                         GridColumn(QStringLiteral("PLACA"), {}, 90),
                         GridColumn(QStringLiteral("ESTADOMOV"), QStringLiteral("ESTADO"), 100)});
    cxGrid1->setEditable(false);
    ld->addWidget(cxGrid1);
    pc_filtro->addTab(tab_dispositivos, QStringLiteral("DISPOSITIVOS"));

    auto *tab_alertas = new QWidget;
    auto *la = new QVBoxLayout(tab_alertas);
    auto *fechas = new QHBoxLayout;
    de_inicio = fecha_hora("de_inicio", tab_alertas);
    de_fin = fecha_hora("de_fin", tab_alertas);
    fechas->addWidget(new QLabel(QStringLiteral("INICIO :"), tab_alertas));
    fechas->addWidget(de_inicio);
    fechas->addWidget(new QLabel(QStringLiteral("FIN :"), tab_alertas));
    fechas->addWidget(de_fin);
    cxButton1 = new QPushButton(QStringLiteral("BUSCAR"), tab_alertas);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    fechas->addWidget(cxButton1);
    fechas->addStretch(1);
    la->addLayout(fechas);
    // Within this dialog the query is opened only by cxButton1Click, so choosing dates alone does
    // not change the list.
    modelo_alertas = new DataSetModel(Dat_base->Q_alertas_filtro, this);
    cxGrid2 = new GridView(tab_alertas);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setModel(modelo_alertas);
    cxGrid2->setColumns({GridColumn(QStringLiteral("DESCRIPCION"), {}, 200),
                         GridColumn(QStringLiteral("CONDUCTOR"), {}, 150),
                         GridColumn(QStringLiteral("ID_MAIL"), {}, 80), GridColumn(QStringLiteral("ALERTA"), {}, 160),
                         GridColumn(QStringLiteral("FECHA"), {}, 140, QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                         GridColumn(QStringLiteral("ESTADO"), {}, 100),
                         GridColumn(QStringLiteral("OBSERVACION"), {}, 200)});
    cxGrid2->setEditable(false);
    la->addWidget(cxGrid2, 1);
    pc_filtro->addTab(tab_alertas, QStringLiteral("ALERTAS"));

    // The button runs a query that can fail, and Guard::connect keeps an exception from leaving
    // the slot.
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxGrid1, &GridView::cellDoubleClicked, this,
                   [this](int fila, const QString &) { cxGrid1DBTableView1CellDblClick(fila); });
    Guard::connect(cxGrid2, &GridView::cellDoubleClicked, this,
                   [this](int fila, const QString &) { cxGrid2DBTableView1CellDblClick(fila); });
}

// The grids sit inside the tab pages while the models are children of the dialog, so the order is
// set by hand here. Deleting a grid also removes it from its page, which will not delete it again.
TFor_filtro::~TFor_filtro()
{
    delete cxGrid1; // before the models it shows
    delete cxGrid2; // before the models it shows
}

void TFor_filtro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the dates the user has typed; a show() by the program resets
    // them.
    if (!event->spontaneous())
        FormShow();
}

void TFor_filtro::FormShow()
{
    // Opened at 15:30, the dialog proposes today from 00:00:00 to 15:30. The end does not move on
    // while the dialog stays open, so later alerts need a later end date.
    de_inicio->setDateTime(QDateTime(Clock::today(), QTime(0, 0)));
    de_fin->setDateTime(Clock::now());
}

void TFor_filtro::cxButton1Click()
{
    SqlQuery &q = *Dat_base->Q_alertas_filtro;
    // Closed first so that the new parameters take effect: the reopening runs the query again even
    // when the results of an earlier search are on show.
    q.close();
    q.param(QStringLiteral("inicio")).setValue(de_inicio->dateTime());
    q.param(QStringLiteral("fin")).setValue(de_fin->dateTime());
    // Read at each search from the current record of Q_usuario, which therefore has to be open
    // with the signed-in user in it.
    q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value());
    q.open();
}

void TFor_filtro::cxGrid1DBTableView1CellDblClick(int fila)
{
    // The grid reports a row of the model, while Perfil expects the number of the record in the
    // dataset; dataSetRow translates one into the other.
    Perfil::centrar_en_fila(modelo_dispositivos->dataSetRow(fila));
}

void TFor_filtro::cxGrid2DBTableView1CellDblClick(int fila)
{
    DataSet &a = *Dat_base->Q_alertas_filtro;
    // The alerts may have been closed or re-read since they were drawn, so the record number is
    // checked before use: with 3 records, 0 to 2 pass, while 3 and negative numbers end the click
    // without effect.
    const int filaDatos = modelo_alertas->dataSetRow(fila);
    if (!a.active() || filaDatos < 0 || filaDatos >= a.recordCount())
        return;
    // Read by record number and not from the current record, so the result does not depend on
    // where the cursor stands. ID_DISPOSITIVO is not a column of the grid but has to be in the
    // query.
    Perfil::centrar_en_dispositivo(a.valueAt(filaDatos, a.field(QStringLiteral("ID_DISPOSITIVO"))).toString());
}
