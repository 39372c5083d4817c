/*
 * Lets the user choose which live devices are visible, either by ticking one box or by marking the
 * selected rows with the buttons. Both ways turn grid rows into device codes and end in
 * Perfil::marcar_visibles, so the flag is not written to VT_registro by this dialog itself.
 * Selecting and marking are separate steps: the first two buttons change only the selection, the
 * other two act on it. Dat_base must exist before the dialog is built.
 */
#include "Fo_filtro_dispositivos.h"

#include "Da_base.h"
#include "Perfil.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFor_filtro_dispositivos *For_filtro_dispositivos = nullptr;

namespace {

// The live rows; a change of the VISIBLE box goes through the marking (which keeps the row's
// waiting-time mark), not through a plain post.
class ModeloRegistro : public DataSetModel {
public:
    using DataSetModel::DataSetModel;

    // Takes over edits of VISUALIZAR and leaves other columns to the base class. The returned
    // value tells the view whether the edit was accepted.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const Field *f = fieldAt(index.column());
        if (!f || f->name().compare(QLatin1String("VISUALIZAR"), Qt::CaseInsensitive) != 0)
            return DataSetModel::setData(index, value, role);
        // A write under some other role is not a change of the flag and must not reach the
        // marking.
        if (role != Qt::EditRole && role != Qt::CheckStateRole)
            return false;
        // A check box delivers a Qt::CheckState, where Checked is 2 and a partial tick is 1;
        // converting that with toBool would take the partial tick as visible. An editor delivers a
        // plain boolean.
        const bool visible = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        DataSet &d = *dataSet();
        const int fila = dataSetRow(index.row());
        // The live rows can change between drawing and clicking, so a record number that no longer
        // exists is refused before it is read.
        if (fila < 0 || fila >= d.recordCount())
            return false;
        const int codigo = d.valueAt(fila, d.field(QStringLiteral("CODIGO"))).toInt();
        // Guard::run reports whether the marking went through, and that becomes the result of the
        // edit, so an exception does not travel up into the view.
        return Guard::run([&] { Perfil::marcar_visibles({codigo}, visible); });
    }
};

} // namespace

TFor_filtro_dispositivos::TFor_filtro_dispositivos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_filtro_dispositivos"));
    setWindowTitle(QStringLiteral("FILTRO DE DISPOSITIVOS"));
    resize(820, 560);
    auto *raiz = new QVBoxLayout(this);
    auto *botones = new QHBoxLayout;
    auto boton = [this, botones](const char *nombre, const char *texto) {
        // The captions contain accented letters, as in "Marcar selección", so they are read as
        // UTF-8; the object names are plain ASCII.
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        return b;
    };
    Button1 = boton("Button1", "Seleccionar todo");
    Button2 = boton("Button2", "Deseleccionar todo");
    botones->addStretch(1);
    Button3 = boton("Button3", "Marcar selección");
    Button4 = boton("Button4", "Desmarcar selección");
    raiz->addLayout(botones);

    modelo = new ModeloRegistro(Dat_base->VT_registro, this);
    modelo->setEditable(true);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo);
    GridColumn codigo(QStringLiteral("CODIGO"), {}, 60);
    codigo.visible = false;
    GridColumn acc(QStringLiteral("ACC"), {}, 50);
    acc.kind = GridColumnKind::CheckBox;
    QList<GridColumn> columnas = {codigo,
                                  GridColumn(QStringLiteral("GRUPO"), {}, 150),
                                  GridColumn(QStringLiteral("DISPOSITIVO"), {}, 220),
                                  GridColumn(QStringLiteral("PLACA"), {}, 90),
                                  acc,
                                  GridColumn(QStringLiteral("CONDUCTOR"), {}, 180)};
    // Runs before VISUALIZAR is appended, so that column alone stays editable. Adding it to the
    // list earlier would lock its check box.
    for (GridColumn &c : columnas)
        c.readOnly = true;
    GridColumn visible(QStringLiteral("VISUALIZAR"), QStringLiteral("VISIBLE"), 70);
    visible.kind = GridColumnKind::CheckBox;
    columnas << visible;
    cxGrid1->setColumns(columnas);
    cxGrid1->setEditable(true);
    // The buttons need this: selecting all rows and marking a selection both work on more than one
    // row at a time.
    cxGrid1->setMultiSelect(true);
    raiz->addWidget(cxGrid1, 1);

    Guard::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Guard::connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Guard::connect(Button3, &QPushButton::clicked, this, [this] { marcar(true); });
    Guard::connect(Button4, &QPushButton::clicked, this, [this] { marcar(false); });
}

TFor_filtro_dispositivos::~TFor_filtro_dispositivos()
{
    delete cxGrid1; // before the models it shows
}

void TFor_filtro_dispositivos::Button1Click()
{
    // Takes the rows the grid is showing, so a row hidden by a filter is not selected and a later
    // marking leaves it alone.
    cxGrid1->selectSourceRows(cxGrid1->shownSourceRows());
}

void TFor_filtro_dispositivos::Button2Click()
{
    cxGrid1->selectSourceRows({});
}

void TFor_filtro_dispositivos::marcar(bool visible)
{
    DataSet &r = *Dat_base->VT_registro;
    const QList<int> filas = cxGrid1->selectedSourceRows();
    // With no open data or nothing selected there is nothing to mark, and Perfil is not called.
    if (!r.active() || r.isEmpty() || filas.isEmpty())
        return;
    // The codes are gathered first and marked in one call. Row numbers are thus not used any more
    // once the marking starts to change rows; a row without a valid record is left out.
    QList<int> codigos;
    for (int fila : filas) {
        const int filaDatos = modelo->dataSetRow(fila);
        if (filaDatos >= 0 && filaDatos < r.recordCount())
            codigos << r.valueAt(filaDatos, r.field(QStringLiteral("CODIGO"))).toInt();
    }
    Perfil::marcar_visibles(codigos, visible);
}
