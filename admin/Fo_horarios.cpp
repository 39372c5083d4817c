/*
 * Edits a list of days with start and end times in a table held in memory. The constructor works
 * from the data outwards: the table gets its fields and is opened, then the navigator and the
 * model are put on it, then the grid on the model. The columns and cell editors come from static
 * functions, so TFor_horarios_usuarios can build the same grid without an object of this class.
 */
#include "Fo_horarios.h"

#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Navigator.h"

#include <QVBoxLayout>

TFor_horarios *For_horarios = nullptr;

QList<GridColumn> TFor_horarios::columnas()
{
    return {GridColumn(QStringLiteral("DIA_SEMANA"), QStringLiteral("DIA"), 120),
            GridColumn(QStringLiteral("H_INICIO"), QStringLiteral("INICIO"), 90, QStringLiteral("hh:nn")),
            GridColumn(QStringLiteral("H_FIN"), QStringLiteral("FIN"), 90, QStringLiteral("hh:nn"))};
}

void TFor_horarios::editores(GridView *grid)
{
    grid->setColumnDelegate(QStringLiteral("DIA_SEMANA"),
                            new PickListDelegate(dias(), PickListDelegate::Closed, grid));
    // The column format writes minutes as nn and this Qt format as mm, so a change to one belongs
    // in the other too.
    for (const char *campo : {"H_INICIO", "H_FIN"}) {
        auto *hora = new DateTimeDelegate(DateTimeDelegate::Time, grid);
        hora->setDisplayFormat(QStringLiteral("HH:mm"));
        grid->setColumnDelegate(QString::fromLatin1(campo), hora);
    }
}

// Built on the first call; the reference stays valid afterwards. The longest name, MIERCOLES, has
// 9 characters and fits the 20 of DIA_SEMANA.
const QStringList &TFor_horarios::dias()
{
    static const QStringList d = {QStringLiteral("LUNES"),  QStringLiteral("MARTES"), QStringLiteral("MIERCOLES"),
                                  QStringLiteral("JUEVES"), QStringLiteral("VIERNES"), QStringLiteral("SABADO"),
                                  QStringLiteral("DOMINGO")};
    return d;
}

TFor_horarios::TFor_horarios(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("For_horarios"));
    setWindowTitle(QStringLiteral("HORARIOS"));
    resize(380, 300);
    MT_horario = new MemTable(QStringLiteral("MT_horario"), this);
    MT_horario->addField(QStringLiteral("CODIGO"), FieldType::Integer);
    MT_horario->addField(QStringLiteral("DIA_SEMANA"), FieldType::String, 20);
    MT_horario->addField(QStringLiteral("H_INICIO"), FieldType::Time);
    MT_horario->addField(QStringLiteral("H_FIN"), FieldType::Time);
    MT_horario->open();

    auto *raiz = new QVBoxLayout(this);
    nav_horario = new Navigator(MT_horario, this);
    raiz->addWidget(nav_horario);
    modelo = new DataSetModel(MT_horario, this);
    modelo->setEditable(true);
    modelo->setAutoPost(false);
    cxGrid1 = new GridView(this);
    cxGrid1->setModel(modelo);
    cxGrid1->setColumns(columnas());
    editores(cxGrid1);
    cxGrid1->setEditable(true);
    cxGrid1->setFollowsCursor(true);
    raiz->addWidget(cxGrid1, 1);
}

// Qt deletes children in the order they were added, which would take MT_horario and modelo away
// while the grid still uses them.
TFor_horarios::~TFor_horarios()
{
    delete cxGrid1; // before the models it shows
}
