/*
 * Edits the device groups, the group of each device and the icon of a group. Both grids work
 * directly on datasets of Dat_base, and an edit stays pending until the navigator posts it or
 * done() settles it on closing. A click on a group stores its code in m_grupo; the picture and
 * both icon buttons go by that code and not by the current record. Dat_base must exist before the
 * dialog is built.
 */
#include "Fo_grupos.h"

#include "Da_base.h"
#include "Da_iconosPersonalizados.h"
#include "Perfil.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFor_grupos *For_grupos = nullptr;

namespace {

const QString kSinGrupo = QStringLiteral("SELECCIONE UN GRUPO GUARDADO PARA SU ICONO");

} // namespace

TFor_grupos::TFor_grupos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_grupos"));
    setWindowTitle(QStringLiteral("AGRUPACION DE DISPOSITIVOS"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(860, 520);
    auto *raiz = new QHBoxLayout(this);

    // Left: the devices and their group.
    auto *izq = new QVBoxLayout;
    nav_dispositivos = new Navigator(Dat_base->Q_dispositivos, this);
    nav_dispositivos->setObjectName(QStringLiteral("nav_dispositivos"));
    // Devices are not created or deleted here; without these buttons the navigator serves to move,
    // post and cancel.
    for (Navigator::Button b : {Navigator::Insert, Navigator::Append, Navigator::Delete})
        nav_dispositivos->setButtonVisible(b, false);
    izq->addWidget(nav_dispositivos);
    modelo_dispositivos = new DataSetModel(Dat_base->Q_dispositivos, this);
    modelo_dispositivos->setEditable(true);
    // Leaving a cell does not save the row by itself. The user can still cancel it with the
    // navigator, and done() deals with what is left.
    modelo_dispositivos->setAutoPost(false);
    cxGrid2 = new GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setModel(modelo_dispositivos);
    GridColumn nombre(QStringLiteral("NDISPOSITIVO"), QStringLiteral("DISPOSITIVO"), 230);
    nombre.readOnly = true;
    cxGrid2->setColumns({nombre, GridColumn(QStringLiteral("GRUPO"), QStringLiteral("GRUPO"), 170)});
    // The cell stores the group's codigo while the user picks it by its grupo text from Q_grupos,
    // so a new group can be offered once that dataset holds it.
    cxGrid2->setColumnDelegate(QStringLiteral("GRUPO"), new LookupDelegate(Dat_base->Q_grupos, QStringLiteral("codigo"),
                                                                           QStringLiteral("grupo"), cxGrid2));
    cxGrid2->setEditable(true);
    cxGrid2->setFollowsCursor(true);
    izq->addWidget(cxGrid2, 1);
    raiz->addLayout(izq, 1);

    // Right: the groups and the icon of the group clicked.
    auto *der = new QVBoxLayout;
    nav_grupos = new Navigator(Dat_base->Q_grupos, this);
    nav_grupos->setObjectName(QStringLiteral("nav_grupos"));
    // Append stays available, so groups are added at the end of the list.
    nav_grupos->setButtonVisible(Navigator::Insert, false);
    der->addWidget(nav_grupos);
    modelo_grupos = new DataSetModel(Dat_base->Q_grupos, this);
    modelo_grupos->setEditable(true);
    modelo_grupos->setAutoPost(false);
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo_grupos);
    GridColumn color(QStringLiteral("color"), QStringLiteral("COLOR ETIQUETA"), 110);
    color.kind = GridColumnKind::ColorSwatch;
    cxGrid1->setColumns({GridColumn(QStringLiteral("grupo"), QStringLiteral("NOMBRE DE GRUPO"), 220), color});
    cxGrid1->setColumnDelegate(QStringLiteral("color"), new ColorDelegate(false, cxGrid1));
    cxGrid1->setEditable(true);
    cxGrid1->setFollowsCursor(true);
    der->addWidget(cxGrid1, 1);
    img_icono = new QLabel(this);
    img_icono->setObjectName(QStringLiteral("img_icono"));
    img_icono->setFixedSize(96, 64);
    img_icono->setAlignment(Qt::AlignCenter);
    img_icono->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    der->addWidget(img_icono, 0, Qt::AlignHCenter);
    auto *botones = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("SUBIR ICONO"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("ELIMINAR ICONO"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    botones->addWidget(cxButton1);
    botones->addWidget(cxButton2);
    der->addLayout(botones);
    raiz->addLayout(der, 1);

    // m_grupo follows clicks alone; moving through the groups with the navigator changes neither
    // it nor the icon.
    Guard::connect(cxGrid1, &GridView::cellClicked, this,
                   [this](int fila, const QString &) { cxGrid1DBTableView1CellClick(fila); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
}

TFor_grupos::~TFor_grupos()
{
    delete cxGrid1; // before the models it shows
    delete cxGrid2; // before the models it shows
}

// Accepting, rejecting and the window's close button all lead here in QDialog, so a pending edit
// is dealt with whichever way the user leaves.
void TFor_grupos::done(int result)
{
    // Groups go before devices because a device row may refer to a group just edited. If the first
    // step throws, the second is not tried, `guardado` is false and the dialog stays open with the
    // edit still in it.
    const bool guardado = Guard::run([] {
        Dat_base->Q_grupos->checkBrowseMode();
        Dat_base->Q_dispositivos->checkBrowseMode();
    });
    if (guardado)
        QDialog::done(result);
}

void TFor_grupos::cxGrid1DBTableView1CellClick(int fila)
{
    DataSet &g = *Dat_base->Q_grupos;
    const int filaDatos = modelo_grupos->dataSetRow(fila);
    // 0 stands for no group: it is set when the click hits no record, and a group whose codigo is
    // still null also converts to 0. The buttons refuse both with the same message.
    m_grupo = filaDatos >= 0 && filaDatos < g.recordCount() ? g.valueAt(filaDatos, g.field(QStringLiteral("codigo"))).toLongLong()
                                                            : 0;
    mostrar_icono();
}

void TFor_grupos::mostrar_icono()
{
    const QImage icono = m_grupo > 0 ? Perfil::icono_grupo(m_grupo) : QImage();
    // A group without an icon has to clear the label, or the picture of the group clicked before
    // would stay.
    if (icono.isNull())
        img_icono->clear();
    else
        img_icono->setPixmap(QPixmap::fromImage(icono));
}

void TFor_grupos::cxButton1Click()
{
    if (m_grupo <= 0)
        throw UserError(kSinGrupo);
    const QString ruta = FileDialogs::openPicture(QStringLiteral("SUBIR ICONO"));
    // An empty path means the user cancelled the file dialog, which is not an error.
    if (ruta.isEmpty())
        return;
    const QByteArray png = Perfil::leer_icono(ruta);
    // A false result is reported like a missing group: m_grupo may hold the code of a group that
    // has been deleted since it was clicked.
    if (!Perfil::guardar_icono(m_grupo, png))
        throw UserError(kSinGrupo);
    mostrar_icono();
    // Reads the groups again so that Q_grupos, which other code can share through Dat_base,
    // reflects the stored icon.
    Dat_base->Q_grupos->refresh();
}

void TFor_grupos::cxButton2Click()
{
    if (m_grupo <= 0)
        throw UserError(kSinGrupo);
    DataSet &g = *Dat_base->Q_grupos;
    // Looked up before anything changes, because the call at the end needs the owner and the name
    // of the group. Two field names make the result a list: for user 7 and group "NORTE" it holds
    // 7 and then "NORTE".
    const QVariant fila = g.lookup(QStringLiteral("codigo"), m_grupo, QStringLiteral("usuario;grupo"));
    // Empty data in place of a picture removes the icon through the same function that stores one.
    if (!Perfil::guardar_icono(m_grupo, {}))
        throw UserError(kSinGrupo);
    mostrar_icono();
    g.refresh();
    // The lookup gives null when the group is not in the dataset, and the icon module may not
    // exist; the stored icon is gone in either case, and just this last step is skipped.
    if (!fila.isNull() && Dat_iconosPersonalizados)
        Dat_iconosPersonalizados->eliminarIcono(fila.toList().value(0).toInt(), fila.toList().value(1).toString());
}
