/*
 * Shows the 20 most recent rows of a complaints table in a read-only grid with a picture column.
 * The window creates its own connection and query, and the data flows from the query through a
 * DataSetModel into the grid. Nothing is read on construction: each press of the button reopens
 * the query. Grid, query and connection depend on one another in that order, and the destructor
 * takes them apart in the same order.
 */
#include "Fo_denuncias.h"

#include "Da_conexion.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFor_denuncias *For_denuncias = nullptr;

TFor_denuncias::TFor_denuncias(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_denuncias"));
    setWindowTitle(QStringLiteral("Denuncias"));
    // Replaces the default dialog flags as a whole, so the title bar has only the buttons listed
    // here: maximize and close, but no minimize.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1100, 600);

    Connection::Settings s = TDat_conexion::ajustes(QStringLiteral("denuncias"), QStringLiteral("denuncias"));
    // Has to be set before the settings are handed to the connection two lines below.
    s.perOperation = true;
    // Created without a parent, so Qt does not delete it; the destructor does.
    C_denuncias = new Connection(QStringLiteral("C_denuncias"));
    C_denuncias->setSettings(s);
    Q_denuncias = new SqlQuery(C_denuncias, QStringLiteral("Q_denuncias"), this);
    // The column names must match the fields declared below. Sorting by date in descending order
    // before the limit is what makes these the newest rows, not an arbitrary 20.
    Q_denuncias->setSql(QStringLiteral(
        "SELECT CODIGO, COD_USUARIO, FECHA, APELLIDOS, NOMBRES, TIPO_IDENTIFICACION, IDENTIFICACON, CELULAR, "
        "DENUNCIA, LATITUD, LONGITUD, FOTO FROM denuncias_Ciudadania ORDER BY fecha DESC LIMIT 20"));
    // Declared, so the grid shows its columns before the first reading.
    using T = FieldType;
    Q_denuncias->addField(QStringLiteral("CODIGO"), T::LargeInt);
    Q_denuncias->addField(QStringLiteral("COD_USUARIO"), T::LargeInt);
    Q_denuncias->addField(QStringLiteral("FECHA"), T::DateTime);
    Q_denuncias->addField(QStringLiteral("APELLIDOS"), T::String, 100);
    Q_denuncias->addField(QStringLiteral("NOMBRES"), T::String, 100);
    Q_denuncias->addField(QStringLiteral("TIPO_IDENTIFICACION"), T::String, 10);
    Q_denuncias->addField(QStringLiteral("IDENTIFICACON"), T::String, 13);
    Q_denuncias->addField(QStringLiteral("CELULAR"), T::String, 15);
    Q_denuncias->addField(QStringLiteral("DENUNCIA"), T::String, 5000);
    Q_denuncias->addField(QStringLiteral("LATITUD"), T::Float);
    Q_denuncias->addField(QStringLiteral("LONGITUD"), T::Float);
    Q_denuncias->addField(QStringLiteral("FOTO"), T::Blob);

    auto *raiz = new QVBoxLayout(this);
    auto *tira = new QHBoxLayout;
    bt_consultar = new QPushButton(QStringLiteral("CONSULTAR"), this);
    bt_consultar->setObjectName(QStringLiteral("bt_consultar"));
    // Push buttons in a QDialog are auto-default, so without this the Enter key could start a
    // reading.
    bt_consultar->setAutoDefault(false);
    tira->addWidget(bt_consultar);
    tira->addStretch();
    raiz->addLayout(tira);

    // Only part of the query is shown: CODIGO, COD_USUARIO, LATITUD and LONGITUD are read but left
    // out here. The order matches the grid columns below.
    m_modelo = new DataSetModel(Q_denuncias, this);
    m_modelo->setColumns({QStringLiteral("FECHA"), QStringLiteral("APELLIDOS"), QStringLiteral("NOMBRES"),
                          QStringLiteral("TIPO_IDENTIFICACION"), QStringLiteral("IDENTIFICACON"),
                          QStringLiteral("CELULAR"), QStringLiteral("DENUNCIA"), QStringLiteral("FOTO")});
    gr_denuncias = new GridView(this);
    gr_denuncias->setObjectName(QStringLiteral("gr_denuncias"));
    gr_denuncias->setModel(m_modelo);
    // The image kind is set before the column is copied into the list, and the taller rows set
    // further down leave room for the picture.
    GridColumn foto(QStringLiteral("FOTO"), QStringLiteral("FOTO"), 120);
    foto.kind = GridColumnKind::Image;
    gr_denuncias->setColumns({GridColumn(QStringLiteral("FECHA"), QStringLiteral("FECHA")),
                              GridColumn(QStringLiteral("APELLIDOS"), QStringLiteral("APELLIDOS")),
                              GridColumn(QStringLiteral("NOMBRES"), QStringLiteral("NOMBRES")),
                              GridColumn(QStringLiteral("TIPO_IDENTIFICACION"), QStringLiteral("TIPO IDENTIFICACION")),
                              GridColumn(QStringLiteral("IDENTIFICACON"), QStringLiteral("IDENTIFICACON")),
                              GridColumn(QStringLiteral("CELULAR"), QStringLiteral("CELULAR")),
                              GridColumn(QStringLiteral("DENUNCIA"), QStringLiteral("DENUNCIA")), foto});
    gr_denuncias->setEditable(false);
    gr_denuncias->setRowHeight(64);
    raiz->addWidget(gr_denuncias, 1);

    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { consultar(); });
}

TFor_denuncias::~TFor_denuncias()
{
    // The grid lets go of the model first, because the dataset behind that model is deleted next.
    // The query then goes before the connection it was built on, although as a child it would
    // otherwise be deleted later by Qt.
    gr_denuncias->setModel(nullptr);
    delete Q_denuncias;
    Q_denuncias = nullptr;
    delete C_denuncias;
    if (For_denuncias == this)
        For_denuncias = nullptr;
}

void TFor_denuncias::consultar()
{
    // Closing first makes open run the SELECT again. If the open throws, the columns are not
    // fitted and the earlier rows are already gone.
    Q_denuncias->close();
    Q_denuncias->open();
    gr_denuncias->fitColumns();
}
