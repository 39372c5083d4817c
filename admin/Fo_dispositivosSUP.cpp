/*
 * Shows two read-only device lists and turns a double click into sharing or withdrawing a device.
 * The datasets belong to Dat_consultasSUP, which must exist before the dialog is built.
 * inicializar has to run before the lists are used, since it opens them and sets the user the
 * clicks work for. A click first makes its row the current one, because the data module acts on
 * the current row and receives only the user's code.
 */
#include "Fo_dispositivosSUP.h"

#include "Da_consultasSUP.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QGroupBox>
#include <QVBoxLayout>

TFor_dispositivosSUP *For_dispositivosSUP = nullptr;

namespace {

// The grid is a child of its group box, and the layout makes it fill the box.
GridView *lista(QGroupBox *caja, DataSetModel *modelo, const QList<GridColumn> &columnas)
{
    auto *grid = new GridView(caja);
    grid->setModel(modelo);
    grid->setColumns(columnas);
    grid->setEditable(false);
    (new QVBoxLayout(caja))->addWidget(grid);
    return grid;
}

GridColumn marca(const char *campo, int ancho)
{
    GridColumn c(QString::fromLatin1(campo), {}, ancho);
    c.kind = GridColumnKind::CheckBox;
    return c;
}

} // namespace

TFor_dispositivosSUP::TFor_dispositivosSUP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_dispositivosSUP"));
    setWindowTitle(QStringLiteral("DISPOSITIVOS"));
    resize(760, 620);
    auto *raiz = new QVBoxLayout(this);

    gb_dispositivos = new QGroupBox(QStringLiteral("DISPOSITIVOS "), this);
    modelo_dispositivos = new DataSetModel(Dat_consultasSUP->Q_dispositivos, this);
    cxGrid1 = lista(gb_dispositivos, modelo_dispositivos,
                    {GridColumn(QStringLiteral("ID"), {}, 140), GridColumn(QStringLiteral("DESCRIPCION"), {}, 260),
                     GridColumn(QStringLiteral("ID_MAIL"), QStringLiteral("PLACA"), 90), marca("BLOQUEO", 70),
                     marca("SEGUROS", 70)});
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    raiz->addWidget(gb_dispositivos, 1);

    gb_asignados = new QGroupBox(QStringLiteral("DISPOSITIVOS ASIGNADOS AL USUARIO"), this);
    modelo_asignados = new DataSetModel(Dat_consultasSUP->Q_disp_asigandos, this);
    cxGrid2 = lista(gb_asignados, modelo_asignados,
                    {GridColumn(QStringLiteral("ID"), {}, 140), GridColumn(QStringLiteral("DESCRIPCION"), {}, 260),
                     marca("BLOQUEO", 70), marca("SEGUROS", 70)});
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    raiz->addWidget(gb_asignados, 1);

    // The handlers can throw, for example when the device is already assigned, and an exception
    // must not escape from a Qt slot; hence Guard::connect in place of the plain one.
    Guard::connect(cxGrid1, &GridView::cellDoubleClicked, this,
                   [this](int fila, const QString &) { cxGrid1DBTableView1CellDblClick(fila); });
    Guard::connect(cxGrid2, &GridView::cellDoubleClicked, this,
                   [this](int fila, const QString &) { cxGrid2DBTableView1CellDblClick(fila); });
}

// The models are children of the dialog and the grids of the group boxes, so Qt's own order of
// deletion is not relied on. A deleted widget leaves its parent, so no box deletes it a second
// time.
TFor_dispositivosSUP::~TFor_dispositivosSUP()
{
    delete cxGrid1; // before the models it shows
    delete cxGrid2; // before the models it shows
}

void TFor_dispositivosSUP::inicializar(qint64 principal, qint64 copia)
{
    // Kept for the double clicks, which know only a row. Until this call it is 0.
    usuario_copia = copia;
    Dat_consultasSUP->abrir_dispositivos(principal, copia);
}

void TFor_dispositivosSUP::cxGrid1DBTableView1CellDblClick(int fila)
{
    // If the row cannot be made current, going on would share whichever device was current before.
    if (!modelo_dispositivos->setCurrentRow(fila))
        return;
    Dat_consultasSUP->asignar_dispositivo(usuario_copia);
}

void TFor_dispositivosSUP::cxGrid2DBTableView1CellDblClick(int fila)
{
    // The same rule for withdrawing. On a row that is the user's own and not a copy, the call
    // deletes nothing and only re-reads the list.
    if (!modelo_asignados->setCurrentRow(fila))
        return;
    Dat_consultasSUP->retirar_dispositivo(usuario_copia);
}
