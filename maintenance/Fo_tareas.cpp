/*
 * Lists the tasks of one vehicle in a grid placed over Dat_base->Q_tareas, so the rows live in the
 * data module and not in the window. Dat_base must exist before the window is built, because the
 * constructor ties the grid to that query. inicializar then picks the vehicle and runs the query,
 * and each call replaces the former list.
 */
#include "Fo_tareas.h"

#include "Da_base.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"

#include <QVBoxLayout>

TFor_tareas *For_tareas = nullptr;

TFor_tareas::TFor_tareas(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("For_tareas"));
    setWindowTitle(QStringLiteral("TAREAS"));
    resize(760, 420);
    auto *lay = new QVBoxLayout(this);
    tv_tareas = new GridView(this);
    tv_tareas->setObjectName(QStringLiteral("tv_tareas"));
    tv_tareas->setModel(new DataSetModel(Dat_base->Q_tareas, this));
    tv_tareas->setColumns({GridColumn(QStringLiteral("FECHA_CUMPLIMIENTO"), QString(), 140, QStringLiteral("dd/mm/yyyy hh:nn")),
                           GridColumn(QStringLiteral("ACTIVIDAD"), QString(), 240),
                           GridColumn(QStringLiteral("FECHA_MAXIMA"), QString(), 140, QStringLiteral("dd/mm/yyyy hh:nn")),
                           GridColumn(QStringLiteral("OBSERVACIONES"), QString(), 240),
                           GridColumn(QStringLiteral("CUMPLIDO"))});
    // The column is hidden but has to stay in the list, since the grid groups its rows by it.
    tv_tareas->setColumnVisible(QStringLiteral("CUMPLIDO"), false);
    tv_tareas->setGroupBy({QStringLiteral("CUMPLIDO")});
    tv_tareas->setFollowsCursor(true);
    lay->addWidget(tv_tareas);
}

TFor_tareas::~TFor_tareas() = default;

void TFor_tareas::inicializar(const QString &id)
{
    SqlQuery &q = *Dat_base->Q_tareas;
    q.close();
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
    q.first();
    // Comes after the rows are loaded, so that the groups of the new vehicle are the ones opened.
    tv_tareas->expandAll();
}
