/*
 * Lists the rows of a table held by Dat_base in a read-only grid and hands that grid to Devexpress
 * for the Excel export. The constructor puts a model between table and grid but fills neither the
 * rows nor lb_area.
 */
#include "Fo_dispositivos_area.h"

#include "Da_base.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFor_dispositivos_area *For_dispositivos_area = nullptr;

TFor_dispositivos_area::TFor_dispositivos_area(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_dispositivos_area"));
    setWindowTitle(QStringLiteral("DISPOSITIVOS"));
    resize(520, 520);
    auto *lay = new QVBoxLayout(this);
    bt_exportar = new QPushButton(QStringLiteral("EXPORTAR A EXCEL"), this);
    bt_exportar->setObjectName(QStringLiteral("bt_exportar"));
    bt_exportar->setAutoDefault(false);
    lay->addWidget(bt_exportar, 0, Qt::AlignLeft);
    // Reads Dat_base at once, so that object must exist before this window is created; the window
    // takes the table from there and creates none of its own.
    D_dispositivos_area = new DataSetModel(Dat_base->VT_dispositivos_area, this);
    gr_dispositivos = new GridView(this);
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    gr_dispositivos->setModel(D_dispositivos_area);
    gr_dispositivos->setColumns({GridColumn(QStringLiteral("DISPOSITIVO"), QStringLiteral("DISPOSITIVO"), 280),
                                 GridColumn(QStringLiteral("UPOSICION"), QStringLiteral("UPOSICION"), 160,
                                            QStringLiteral("dd/mm/yyyy hh:nn:ss"))});
    gr_dispositivos->setFooterSummaries({GridSummary(QStringLiteral("DISPOSITIVO"), GridSummaryKind::Count)});
    gr_dispositivos->setFooterVisible(true);
    gr_dispositivos->setEditable(false);
    lay->addWidget(gr_dispositivos, 1);
    lb_area = new QLabel(this);
    lb_area->setObjectName(QStringLiteral("lb_area"));
    lay->addWidget(lb_area);

    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { bt_exportarClick(); });
}

// The grid goes first, while its model still exists; the base destructor deletes the remaining
// children, the model among them, afterwards.
TFor_dispositivos_area::~TFor_dispositivos_area() { delete gr_dispositivos; }

void TFor_dispositivos_area::bt_exportarClick() { Devexpress->aExcel(gr_dispositivos); }
