/*
 * Edits one device's description, driver, plate and notes together with the driver's card and
 * photo. The constructor builds the queries and ties the line editors, the photo and the record
 * grid to them. They stay closed until inicializar supplies the user and the device, so that call
 * must come before the dialog is shown. What the user types waits in the edit buffers of the two
 * select queries. Saving posts both and, for a super-user, also writes the device values to the
 * other users' rows; cancelling or closing drops whatever is still pending.
 */
#include "Fo_conductor.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "Fo_datosVehiculo.h"
#include "ReglasVehiculo.h"
#include "admin/Fo_horarios.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/EditorWidgets.h"
#include "ui/Editors.h"
#include "ui/FieldBinding.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFor_conductor *For_conductor = nullptr;

namespace R = ReglasVehiculo;

namespace {

// True while the query holds an open edit buffer, for a changed row or a new one. The handlers
// below ask this before they post, cancel or start an edit.
bool editando(const SqlQuery &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

// The length limit should equal the size of the bound field, so that the user cannot type more
// than the column takes: 60 for CONDUCTOR and DESCRIPCION, 20 for ID_MAIL and 150 for OBSERVACION.
QLineEdit *linea(const char *nombre, int largo, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(largo);
    return e;
}

} // namespace

TFor_conductor::TFor_conductor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_conductor"));
    setWindowTitle(QStringLiteral("DATOS DEL VEHICULO Y CONDUCTOR "));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Without the connection module the queries are built on a null connection, so the window
    // itself can still be constructed.
    Connection *c = Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr;
    Q_conductor = new SqlQuery(c, QStringLiteral("Q_conductor"), this);
    Q_conductor->setSql(QStringLiteral("SELECT CODIGO, DESCRIPCION, ID_MAIL, CONDUCTOR, OBSERVACION FROM dispositivos "
                                       "WHERE usuario = :usuario AND id = :id"));
    Q_conductor->addField(QStringLiteral("CODIGO"), FieldType::LargeInt);
    Q_conductor->addField(QStringLiteral("DESCRIPCION"), FieldType::String, 60);
    Q_conductor->addField(QStringLiteral("ID_MAIL"), FieldType::String, 20);
    Q_conductor->addField(QStringLiteral("CONDUCTOR"), FieldType::String, 60);
    Q_conductor->addField(QStringLiteral("OBSERVACION"), FieldType::String, 150);
    Q_conductor->setKeyFields(QStringLiteral("CODIGO"));
    Q_conductor->setUpdatingTable(QStringLiteral("dispositivos"));
    // CODIGO identifies the row to update and is left out of this list, so a save never rewrites
    // the key.
    Q_conductor->setUpdatableFields(QStringLiteral("DESCRIPCION;ID_MAIL;CONDUCTOR;OBSERVACION"));
    // Only updates are generated for the device row: this dialog neither creates nor deletes a
    // device.
    Q_conductor->setGenerated(DataSet::WriteKind::Insert, false);
    Q_conductor->setGenerated(DataSet::WriteKind::Delete, false);

    Q_datos_conductor = new SqlQuery(c, QStringLiteral("Q_datos_conductor"), this);
    Q_datos_conductor->setSql(QStringLiteral("SELECT * FROM datos_conductor WHERE id = :id AND usuario = :usuario"));
    Q_datos_conductor->setKeyFields(QStringLiteral("CODIGO"));
    Q_datos_conductor->setUpdatingTable(QStringLiteral("datos_conductor"));
    // Deleting is switched off, but inserting stays available because inicializar adds the card of
    // a device that has none.
    Q_datos_conductor->setGenerated(DataSet::WriteKind::Delete, false);

    // The WHERE has only the device ID and no user, unlike Q_conductor, so one execution reaches
    // the rows of that device for each user who has it. That is why bt_guardarClick runs it for
    // super-users only.
    US_actSuperusuario = new SqlQuery(c, QStringLiteral("US_actSuperusuario"), this);
    US_actSuperusuario->setSql(QStringLiteral("UPDATE dispositivos SET DESCRIPCION = :DESCRIPCION, "
                                              "CONDUCTOR = :CONDUCTOR, ID_MAIL = :ID_MAIL, "
                                              "OBSERVACION = :OBSERVACION WHERE ID = :ID"));

    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    auto *form = new QFormLayout;
    ed_conductor = linea("ed_conductor", 60, this);
    ed_descripcion = linea("ed_descripcion", 60, this);
    ed_placa = linea("ed_placa", 20, this);
    ed_observaciones = linea("ed_observaciones", 150, this);
    form->addRow(QStringLiteral("CONDUCTOR"), ed_conductor);
    form->addRow(QStringLiteral("DESCRIPCION DEL VEHICULO"), ed_descripcion);
    form->addRow(QStringLiteral("PLACA"), ed_placa);
    form->addRow(QStringLiteral("OBSERVACIONES"), ed_observaciones);
    arriba->addLayout(form, 1);
    auto *foto = new QVBoxLayout;
    img_foto = new ImageEditor(this);
    img_foto->setObjectName(QStringLiteral("img_foto"));
    // With its own buttons hidden, the picture is replaced only through SUBIR FOTO, which checks
    // the file first.
    img_foto->setButtonsVisible(false);
    img_foto->setFixedSize(180, 140);
    bt_subir_foto = new QPushButton(QStringLiteral("SUBIR FOTO"), this);
    bt_subir_foto->setObjectName(QStringLiteral("bt_subir_foto"));
    bt_datos_vehiculo = new QPushButton(QStringLiteral("DATOS VEHICULO"), this);
    bt_datos_vehiculo->setObjectName(QStringLiteral("bt_datos_vehiculo"));
    foto->addWidget(img_foto);
    foto->addWidget(bt_subir_foto);
    foto->addWidget(bt_datos_vehiculo);
    arriba->addLayout(foto);
    lay->addLayout(arriba);

    tv_datos_conductor = new GridView(this);
    tv_datos_conductor->setObjectName(QStringLiteral("tv_datos_conductor"));
    auto *modelo = new DataSetModel(Q_datos_conductor, this);
    modelo->setEditable(true);
    // Leaving a cell must not write to the database: the card is posted by GUARDAR and dropped by
    // CANCELAR.
    modelo->setAutoPost(false);
    tv_datos_conductor->setModel(modelo);
    tv_datos_conductor->setEditable(true);
    tv_datos_conductor->setColumns({GridColumn(QStringLiteral("TIPO_SANGRE"), QStringLiteral("TIPO DE SANGRE")),
                                    GridColumn(QStringLiteral("TIPO_LICENCIA"), QStringLiteral("TIPO DE LICENCIA")),
                                    GridColumn(QStringLiteral("TELEFONO")),
                                    GridColumn(QStringLiteral("DIRECCION")),
                                    GridColumn(QStringLiteral("EMAIL")),
                                    GridColumn(QStringLiteral("EMPRESA_SEGUROS"), QStringLiteral("EMPRESA DE SEGUROS")),
                                    GridColumn(QStringLiteral("EXPIRACION_LICENCIA"), QStringLiteral("EXPIRACION LICENCIA"),
                                               0, QStringLiteral("dd/mm/yyyy")),
                                    GridColumn(QStringLiteral("RESTRICCION_LICENCIA"),
                                               QStringLiteral("RESTRICCION DE LA LICENCIA")),
                                    GridColumn(QStringLiteral("ZONA")), GridColumn(QStringLiteral("CIUDAD")),
                                    GridColumn(QStringLiteral("DATOS_EXTRA"))});
    tv_datos_conductor->setColumnDelegate(QStringLiteral("EXPIRACION_LICENCIA"),
                                          new DateTimeDelegate(DateTimeDelegate::Date, tv_datos_conductor));
    tv_datos_conductor->setFollowsCursor(true);
    tv_datos_conductor->setMode(GridView::Mode::Record);
    tv_datos_conductor->setRecordCaptionWidth(200);
    lay->addWidget(tv_datos_conductor, 1);

    auto *botones = new QHBoxLayout;
    bt_guardar = new QPushButton(QStringLiteral("GUARDAR"), this);
    bt_guardar->setObjectName(QStringLiteral("bt_guardar"));
    bt_cancelar = new QPushButton(QStringLiteral("CANCELAR"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a line editor could
    // press one of them, for example open the photo picker.
    for (QPushButton *b : {bt_subir_foto, bt_datos_vehiculo, bt_guardar, bt_cancelar})
        b->setAutoDefault(false);
    botones->addStretch(1);
    botones->addWidget(bt_guardar);
    botones->addWidget(bt_cancelar);
    lay->addLayout(botones);
    setFixedSize(640, 620);

    FieldBinding::bind(Q_conductor, QStringLiteral("CONDUCTOR"), ed_conductor);
    FieldBinding::bind(Q_conductor, QStringLiteral("DESCRIPCION"), ed_descripcion);
    // The plate is kept in the ID_MAIL column; the editor and the field have different names.
    FieldBinding::bind(Q_conductor, QStringLiteral("ID_MAIL"), ed_placa);
    FieldBinding::bind(Q_conductor, QStringLiteral("OBSERVACION"), ed_observaciones);
    // The binding only displays the photo. bt_subir_fotoClick writes the FOTO field directly, and
    // the picture follows the field.
    FieldBinding::bind(Q_datos_conductor, QStringLiteral("FOTO"), img_foto)->setReadOnly(true);

    Guard::connect(bt_subir_foto, &QPushButton::clicked, this, [this] { bt_subir_fotoClick(); });
    Guard::connect(bt_guardar, &QPushButton::clicked, this, [this] { bt_guardarClick(); });
    Guard::connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
    Guard::connect(bt_datos_vehiculo, &QPushButton::clicked, this, [this] { bt_datos_vehiculoClick(); });
}

TFor_conductor::~TFor_conductor() = default;

// Points the dialog at a device and must run before each showing. The id is also kept for the
// super-user update and for the vehicle card.
void TFor_conductor::inicializar(const QString &id_dispositivo, int usuario)
{
    id = id_dispositivo;
    usr = usuario;
    for (SqlQuery *q : {Q_conductor, Q_datos_conductor}) {
        // The parameters take effect when the query opens, so a query still open for an earlier
        // device is closed first.
        q->close();
        q->param(QStringLiteral("usuario")).setValue(usuario);
        q->param(QStringLiteral("id")).setValue(id_dispositivo);
        q->open();
    }
    SqlQuery &d = *Q_datos_conductor;
    // The new card is posted at once with just its user and device. A later cancel therefore drops
    // only what was typed afterwards, and the row itself remains.
    if (d.isEmpty()) {
        d.append();
        d.field(QStringLiteral("USUARIO")).setValue(usuario);
        d.field(QStringLiteral("ID")).setValue(id_dispositivo);
        d.post();
    }
}

// Puts a picture file into the card's edit buffer; nothing reaches the database until GUARDAR.
// Leaving the file dialog without a choice changes nothing.
void TFor_conductor::bt_subir_fotoClick()
{
    const QString ruta = FileDialogs::openPicture();
    if (ruta.isEmpty())
        return;
    QFile f(ruta);
    QByteArray bytes;
    // A file that cannot be opened leaves the bytes empty. They decode to a null image, so this
    // case ends in the same error message as a damaged picture.
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const QImage imagen = QImage::fromData(bytes, "JPEG");
    if (imagen.isNull()) {
        Dialogs::error(R::error_foto());
        return;
    }
    // An oversized picture only brings a warning; it is stored all the same, without scaling.
    if (R::foto_excede(imagen.size()))
        Dialogs::warning(R::aviso_foto());
    SqlQuery &d = *Q_datos_conductor;
    // An edit already open is kept, so values typed in the card before choosing the photo are not
    // lost.
    if (!editando(d))
        d.edit();
    // The original bytes of the file are stored. The decoded image served only for the checks.
    d.field(QStringLiteral("FOTO")).setValue(bytes);
}

// Posts the device row first, then the card, and last runs the super-user update with the values
// just saved. The success message and the closing come after all of them.
void TFor_conductor::bt_guardarClick()
{
    // Edit is the only state tested here because this query generates no inserts; the card below
    // may also be a new row.
    if (Q_conductor->state() == DataSetState::Edit)
        Q_conductor->post();
    if (editando(*Q_datos_conductor))
        Q_datos_conductor->post();
    const SqlQuery &u = *Dat_base->Q_usuario;
    // The copies of the other users take the values of the user's own row; without that row
    // there is nothing to copy.
    if (u.field(QStringLiteral("SUPERUSUARIO")).asBoolean() && Q_conductor->active() && !Q_conductor->isEmpty()) {
        SqlQuery &s = *US_actSuperusuario;
        // Each parameter of the update has the same name as its source field, so one name serves
        // to read and to write. A column added to the statement needs its name here too.
        for (const char *campo : {"DESCRIPCION", "CONDUCTOR", "ID_MAIL", "OBSERVACION"}) {
            const QString n = QString::fromLatin1(campo);
            s.param(n).setValue(Q_conductor->field(n).value());
        }
        s.param(QStringLiteral("ID")).setValue(id);
        s.execute();
    }
    Dialogs::information(QStringLiteral("DATOS ACTUALIZADOS CON EXITO"));
    accept();
}

void TFor_conductor::bt_cancelarClick() { reject(); }

// The CANCELAR button, Escape and the window's close button all arrive here, so pending edits are
// dropped whichever way the user leaves. The result of Guard::run is not read: closing does not
// depend on it.
void TFor_conductor::reject()
{
    Guard::run([this] {
        for (SqlQuery *q : {Q_conductor, Q_datos_conductor})
            if (editando(*q))
                q->cancel();
    });
    QDialog::reject();
}

// Opens the vehicle card modally for the same device. Edits pending in this dialog are neither
// posted nor cancelled by it. The card must be initialised before exec, since its query is shared
// and may still show another device.
void TFor_conductor::bt_datos_vehiculoClick()
{
    TFor_datosVehiculo *w = Launcher::window(For_datosVehiculo);
    w->inicializar(id);
    w->exec();
}

void TFor_conductor::abrir_horarios()
{
    TFor_horarios *w = Launcher::window(For_horarios);
    w->show();
    w->raise();
}
