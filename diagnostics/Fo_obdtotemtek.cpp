/*
 * Lists the obd_totemtek readings of one tracker for a range of whole days, with export and
 * printing of the grid. The opener sets id before showing the window; showEvent clears the
 * previous result and sets both dates to today, and nothing is read until the user asks for it.
 * consultar then binds id and the period to Q_obdtotemtek, a query owned by the shared module
 * Dat_rep_obd2. That module must exist before the window is constructed.
 */
#include "Fo_obdtotemtek.h"

#include "Da_rep_obd2.h"
#include "ReglasObd.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

TFor_obdtotemtek *For_obdtotemtek = nullptr;

TFor_obdtotemtek::TFor_obdtotemtek(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_obdtotemtek"));
    setWindowTitle(QStringLiteral("Registro OBD"));
    resize(891, 560);
    // Centring uses the size set just above, so resize has to come first. On a 1920 x 1040 area
    // starting at 0,0 the centre 959,519 less 445,279 puts the window at 514,240.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    auto *v = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    v->addLayout(barra);
    auto fecha = [&](const char *nombre, const QString &titulo) {
        barra->addWidget(new QLabel(titulo, this));
        auto *e = new QDateEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        barra->addWidget(e);
        return e;
    };
    auto boton = [&](const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        barra->addWidget(b);
        return b;
    };
    de_desde = fecha("de_desde", QStringLiteral("DESDE:"));
    de_hasta = fecha("de_hasta", QStringLiteral("HASTA:"));
    bt_consultar = boton("bt_consultar", QStringLiteral("CONSULTAR"));
    bt_exportar = boton("bt_exportar", QStringLiteral("EXPORTAR"));
    bt_imprimir = boton("bt_imprimir", QStringLiteral("IMPRIMIR"));
    barra->addStretch();

    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(new DataSetModel(Dat_rep_obd2->Q_obdtotemtek, this));
    // Pairs of field name and caption, in display order. Both go through fromLatin1, so a caption
    // with characters outside Latin-1 would need another conversion.
    const std::pair<const char *, const char *> columnas[] = {
        {"FECHA", "Fecha"},
        {"LAT", "Latitud"},
        {"LON", "Longitud"},
        {"ODOMETRO", "Accumulated mileage"},
        {"FUEL_TOTAL", "Accumulated fuel consumption"},
        {"FUEL_HORA", "Instant fuel consumption"},
        {"VBAT", "Car battery voltage"},
        {"RPM", "RPM"},
        {"VEL", "Speed"},
        {"AIF", "air intake flow"},
        {"IAP", "intake air pressure"},
        {"C_TEMP", "coolant temperature"},
        {"I_TEMP", "  Intake air temperature"},
        {"ENGINELOAD", "Engine load"},
        {"TP", "Throttle position"},
        {"FUEL_TANK", "Fuel in tank"},
    };
    QList<GridColumn> cols;
    for (const auto &[campo, titulo] : columnas)
        cols << GridColumn(QString::fromLatin1(campo), QString::fromLatin1(titulo));
    cxGrid1->setColumns(cols);
    cxGrid1->setEditable(false);
    cxGrid1->setMultiSelect(true);
    cxGrid1->setRowAutoHeight(true);
    cxGrid1->setReportTitle(QStringLiteral("REGISTRO"));
    v->addWidget(cxGrid1);

    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { consultar(); });
    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcel(cxGrid1); });
    Guard::connect(bt_imprimir, &QPushButton::clicked, this, [this] { imprimir(); });
}

TFor_obdtotemtek::~TFor_obdtotemtek()
{
    // The query outlives this window, while the model is the window's child; the grid lets go of
    // the model before either is destroyed.
    cxGrid1->setModel(nullptr);
    if (For_obdtotemtek == this)
        For_obdtotemtek = nullptr;
}

void TFor_obdtotemtek::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The query is shared and may still hold the rows of the tracker shown before, so it is closed
    // before the new one appears.
    Dat_rep_obd2->Q_obdtotemtek->close();
    const QDate hoy = Clock::now().date();
    de_desde->setDate(hoy);
    de_hasta->setDate(hoy);
}

void TFor_obdtotemtek::consultar()
{
    // The editors pick days: the period runs from the first day's start to the last day's end.
    SqlQuery &q = *Dat_rep_obd2->Q_obdtotemtek;
    q.close();
    // id is read on each query, so a change made by the opener takes effect at the next click.
    // Choosing the same day twice covers that whole day; a first day later than the last gives an
    // empty result, as between finds nothing in a reversed range.
    q.param(QStringLiteral("id")).setValue(id);
    q.param(QStringLiteral("fec_ini")).setValue(ReglasObd::inicio_dia(de_desde->date()));
    q.param(QStringLiteral("fec_fin")).setValue(ReglasObd::fin_dia(de_hasta->date()));
    q.open();
    cxGrid1->fitColumns();
}

void TFor_obdtotemtek::imprimir()
{
    GridPrintOptions o;
    o.page.paper = PaperSize::Letter;
    o.page.orientation = QPageLayout::Landscape;
    // Margins are in millimetres: 12.7 is half an inch, and the header and footer take a quarter
    // inch each.
    o.page.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    o.page.headerMm = 6.35;
    o.page.footerMm = 6.35;
    GridPrinter::preview(*cxGrid1, o, this);
}
