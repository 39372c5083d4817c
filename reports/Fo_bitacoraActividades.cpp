/*
 * Fills an in-memory table with recorded activities for a period and shows it in a read-only grid.
 * The constructor builds the controls and the starting period; nothing is loaded until the button
 * runs obtener_reporte, which reads the dates as they stand then. The tables and the current
 * user's row come from Dat_base, which must exist before the window does.
 */
#include "Fo_bitacoraActividades.h"

#include "Bitacora.h"
#include "Da_base.h"
#include "Fo_reportes_tira.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QGuiApplication>
#include <QScreen>

TFor_bitacoraActividades *For_bitacoraActividades = nullptr;

TFor_bitacoraActividades::TFor_bitacoraActividades(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_bitacoraActividades"));
    setWindowTitle(QStringLiteral("BITACORA DE ACTIVIDADES"));
    resize(730, 575);
    // Uses the size set just above, so the resize has to come first for the window to be centred.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QVBoxLayout *columna = nullptr;
    QHBoxLayout *tira = Tira::crear(this, &columna);
    dt_inicio = Tira::fecha(tira, "dt_inicio", QStringLiteral("Inicio :"), true);
    dt_fin = Tira::fecha(tira, "dt_fin", QStringLiteral("Fin :"), true);
    bt_reporte = Tira::boton(tira, "bt_reporte", QStringLiteral("OBTENER REPORTE"));
    tira->addStretch();

    const QStringList campos = Bitacora::campos_actividades();
    m_modelo = new DataSetModel(Dat_base->MT_bitacoraActividades, this);
    m_modelo->setColumns(campos);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_modelo);
    QList<GridColumn> columnas;
    // One column per field, captioned with the field's own name; a field added to
    // campos_actividades appears here without further changes.
    for (const QString &c : campos)
        columnas << GridColumn(c, c);
    cxGrid1->setColumns(columnas);
    cxGrid1->setEditable(false);
    columna->addWidget(cxGrid1);

    // The period is set once; opening the window again keeps the one chosen before.
    const QDateTime ahora = Clock::now();
    // Starts at midnight seven days back, so the first day is whole: opened on 15 May at 10:30,
    // the period runs from 8 May 00:00 to 15 May 10:30.
    dt_inicio->setDateTime(QDateTime(ahora.date().addDays(-7), QTime(0, 0)));
    dt_fin->setDateTime(ahora);

    Guard::connect(bt_reporte, &QPushButton::clicked, this, [this] { obtener_reporte(); });
}

TFor_bitacoraActividades::~TFor_bitacoraActividades()
{
    // The grid lets go of the model before Qt destroys the children, where the model, created
    // earlier, goes first.
    cxGrid1->setModel(nullptr);
    if (For_bitacoraActividades == this)
        For_bitacoraActividades = nullptr;
}

void TFor_bitacoraActividades::obtener_reporte()
{
    Bitacora::llenar(*Dat_base->MT_bitacoraActividades, *Dat_base->Q_bitacoraActividades, *Dat_base->Q_usuariosHijo,
                     Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value(), dt_inicio->dateTime(),
                     dt_fin->dateTime(), Bitacora::campos_actividades());
    // Widths are fitted after the fill so that they follow the new rows.
    cxGrid1->fitColumns();
}
