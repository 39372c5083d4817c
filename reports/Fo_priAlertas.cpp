/*
 * Edits the alert rows held in the memory table Dat_base->MT_alertaSonido, giving each alert a
 * sound and a colour. The grid and the navigator share that table, so the record started or saved
 * with one is the record seen in the other. Closing goes through done(), which has the table
 * settle a pending edit first. Dat_base must exist before the dialog is built.
 */
#include "Fo_priAlertas.h"

#include "Da_base.h"
#include "ReglasAlertas.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QVBoxLayout>

TFor_priAlertas *For_priAlertas = nullptr;

TFor_priAlertas::TFor_priAlertas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_priAlertas"));
    setWindowTitle(QStringLiteral("PRIORIDAD ALERTAS"));
    resize(511, 242);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(4, 4, 4, 4);

    modelo = new DataSetModel(Dat_base->MT_alertaSonido, this);
    modelo->setColumns({QStringLiteral("ALERTA"), QStringLiteral("RUTA_SONIDO"), QStringLiteral("COLOR_ALERTA")});
    modelo->setEditable(true);
    // A changed row stays pending until the navigator or done() deals with it.
    modelo->setAutoPost(false);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo);
    GridColumn color(QStringLiteral("COLOR_ALERTA"), QStringLiteral("COLOR_ALERTA"), 120);
    color.kind = GridColumnKind::ColorSwatch;
    cxGrid1->setColumns({GridColumn(QStringLiteral("ALERTA"), QStringLiteral("ALERTA"), 200),
                         GridColumn(QStringLiteral("RUTA_SONIDO"), QStringLiteral("SONIDO"), 140), color});
    // Delegates are tied to columns by field name, so these names must match those given to
    // setColumns().
    cxGrid1->setColumnDelegate(QStringLiteral("ALERTA"),
                               new PickListDelegate(ReglasAlertas::alertas(), PickListDelegate::Open, cxGrid1));
    cxGrid1->setColumnDelegate(QStringLiteral("RUTA_SONIDO"),
                               new PickListDelegate(ReglasAlertas::sonidos(), PickListDelegate::Open, cxGrid1));
    cxGrid1->setColumnDelegate(QStringLiteral("COLOR_ALERTA"), new ColorDelegate(true, cxGrid1));
    cxGrid1->setEditable(true);
    columna->addWidget(cxGrid1, 1);

    nav = new Navigator(Dat_base->MT_alertaSonido, this);
    nav->setObjectName(QStringLiteral("nav"));
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Append})
        nav->setButtonVisible(b, false);
    columna->addWidget(nav);
}

TFor_priAlertas::~TFor_priAlertas()
{
    // Left alone, the dialog would destroy its children in the order they were created, and modelo
    // was created before the grid. The delegates were given the grid as parent and go with it.
    delete cxGrid1; // before the model it shows
    cxGrid1 = nullptr;
}

void TFor_priAlertas::done(int result)
{
    // accept(), reject() and closing the visible window all end in done(), so this one check
    // covers them. When Guard::run() returns false the base call is skipped and the dialog stays
    // open with the row still there to correct.
    if (Guard::run([] { Dat_base->MT_alertaSonido->checkBrowseMode(); }))
        QDialog::done(result);
}
