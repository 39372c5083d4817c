/*
 * Fills an in-memory table with the sign-ins of a period and shows it in a read-only grid that can
 * be exported. Showing the window sets the period, consultar passes it to Bitacora::llenar with
 * the current user's code, and closing releases the query. The tables belong to Dat_base, which
 * must outlive the window.
 */
#include "Fo_bitacora.h"

#include "Bitacora.h"
#include "Da_base.h"
#include "Fo_reportes_tira.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QCloseEvent>
#include <QShowEvent>

TFor_bitacora *For_bitacora = nullptr;

TFor_bitacora::TFor_bitacora(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_bitacora"));
    setWindowTitle(QStringLiteral("Bitacora"));
    resize(559, 365);
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(this, &columna);
    dt_inicio = Tira::fecha(tira, "dt_inicio", QStringLiteral("Inicio :"), true);
    dt_fin = Tira::fecha(tira, "dt_fin", QStringLiteral("Fin :"), true);
    bt_consultar = Tira::boton(tira, "bt_consultar", QStringLiteral("CONSULTAR"));
    bt_exportar = Tira::boton(tira, "bt_exportar", QStringLiteral("EXPORTAR A EXCEL"));
    tira->addStretch();

    const QStringList campos = Bitacora::campos_conexiones();
    m_modelo = new DataSetModel(Dat_base->MT_bitacoraSuperUsuario, this);
    m_modelo->setColumns(campos);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_modelo);
    QList<GridColumn> columnas;
    // The field names double as captions, and consultar asks llenar for the same list, so columns
    // and filled fields stay matched.
    for (const QString &c : campos)
        columnas << GridColumn(c, c);
    cxGrid1->setColumns(columnas);
    cxGrid1->setEditable(false);
    columna->addWidget(cxGrid1);

    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { consultar(); });
    Guard::connect(bt_exportar, &QPushButton::clicked, this, [this] { Devexpress->aExcel(cxGrid1); });
}

TFor_bitacora::~TFor_bitacora()
{
    // Detached first because the model is an earlier child than the grid and would be destroyed
    // before it.
    cxGrid1->setModel(nullptr);
    if (For_bitacora == this)
        For_bitacora = nullptr;
}

void TFor_bitacora::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QDateTime ahora = Clock::now();
    // Each opening starts again from the last month, discarding dates chosen before. addMonths
    // clamps to the month's end, so 31 March gives the last day of February.
    dt_inicio->setDateTime(ahora.addMonths(-1));
    dt_fin->setDateTime(ahora);
}

void TFor_bitacora::closeEvent(QCloseEvent *event)
{
    // Closes just the source query; the grid's table is a separate one and is not touched here.
    Dat_base->Q_bitacora->close();
    QDialog::closeEvent(event);
}

void TFor_bitacora::consultar()
{
    Bitacora::llenar(*Dat_base->MT_bitacoraSuperUsuario, *Dat_base->Q_bitacora, *Dat_base->Q_usuariosHijo,
                     Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value(), dt_inicio->dateTime(),
                     dt_fin->dateTime(), Bitacora::campos_conexiones());
    cxGrid1->fitColumns();
}
