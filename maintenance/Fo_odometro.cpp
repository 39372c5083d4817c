/*
 * Shows one device's odometer, yields and engine hours in four editors and saves them along two
 * paths: the odometer through Dat_base, the other values with one UPDATE. inicializar must load
 * the row before the window is shown, because showing it runs FormShow, which fills the editors
 * from the open query and keeps the starting kilometres in odo_ini. The save compares the editor
 * with odo_ini to decide whether the odometer goes out at all. Sending to the device is a separate
 * path that works from the device grid's current row and picks a queued command or an SMS by the
 * device type.
 */
#include "Fo_odometro.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasVehiculo.h"
#include "base/Clock.h"
#include "dataset/SqlQuery.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

TFor_odometro *For_odometro = nullptr;

namespace R = ReglasVehiculo;

namespace {

// The range starts at 0 here, and FormShow lowers it to -1 when there is no device row.
QSpinBox *entero(const char *nombre, int maximo, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(nombre));
    s->setRange(0, maximo);
    s->setMinimumWidth(140);
    s->setAlignment(Qt::AlignRight);
    return s;
}

// Two decimals are kept, so a stored yield of 35.678 is held as 35.68, and a save writes that
// rounded value back.
QDoubleSpinBox *numero(const char *nombre, QWidget *parent)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(nombre));
    s->setRange(0, 1e9);
    s->setDecimals(2);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    s->setMinimumWidth(140);
    s->setAlignment(Qt::AlignRight);
    return s;
}

} // namespace

TFor_odometro::TFor_odometro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_odometro"));
    setWindowTitle(QStringLiteral("ACTUALIZAR ODOMETRO Y HOROMETRO"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Without the connection module the queries are still built, but with a null connection.
    Connection *c = Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr;
    Q_odometro = new SqlQuery(c, QStringLiteral("Q_odometro"), this);
    Q_odometro->setSql(QStringLiteral("SELECT CODIGO, ID, odometro, rendimiento_galon, tiempo_trabajo, horas_totales, "
                                      "horagalon FROM dispositivos WHERE codigo = :cod"));
    C_odometro = new SqlQuery(c, QStringLiteral("C_odometro"), this);
    C_odometro->setSql(QStringLiteral("UPDATE dispositivos SET RENDIMIENTO_GALON = :RENDIMIENTO_GALON, "
                                      "TIEMPO_TRABAJO = :TIEMPO_TRABAJO, HORAS_TOTALES = :HORAS_TOTALES, "
                                      "HORAGALON = :HORAGALON WHERE ID = :ID"));

    auto *lay = new QVBoxLayout(this);
    auto *rejilla = new QGridLayout;
    cxSpinEdit1 = entero("cxSpinEdit1", R::ODOMETRO_MAX_KM, this);
    cxCalcEdit1 = numero("cxCalcEdit1", this);
    cxSpinEdit2 = entero("cxSpinEdit2", INT_MAX, this);
    cxCalcEdit2 = numero("cxCalcEdit2", this);
    // Each entry becomes one grid row of caption, editor and unit, in the order written here.
    const struct {
        const char *texto;
        QWidget *editor;
        const char *unidad;
    } filas[] = {{"ODOMETRO: ", cxSpinEdit1, "KMs"},
                 {"RENDIMIENTO: ", cxCalcEdit1, "KMs/gal"},
                 {"HOROMETRO: ", cxSpinEdit2, "Hs."},
                 {"RENDIMIENTO HORA", cxCalcEdit2, "gal/hora"}};
    int f = 0;
    for (const auto &fila : filas) {
        rejilla->addWidget(new QLabel(QString::fromLatin1(fila.texto), this), f, 0, Qt::AlignRight);
        rejilla->addWidget(fila.editor, f, 1);
        rejilla->addWidget(new QLabel(QString::fromLatin1(fila.unidad), this), f, 2);
        ++f;
    }
    lay->addLayout(rejilla);
    auto *botones = new QHBoxLayout;
    bt_enviar = new QPushButton(QStringLiteral("Enviar a Dispositivo"), this);
    bt_enviar->setObjectName(QStringLiteral("bt_enviar"));
    bt_enviar->setVisible(false);
    bt_guardar = new QPushButton(QStringLiteral("GUARDAR Y CERRAR"), this);
    bt_guardar->setObjectName(QStringLiteral("bt_guardar"));
    bt_cerrar = new QPushButton(QStringLiteral("CERRAR"), this);
    bt_cerrar->setObjectName(QStringLiteral("bt_cerrar"));
    // Push buttons in a QDialog are auto-default, so Enter in an editor could press one of them.
    // Turning that off keeps Enter from saving or closing halfway through typing.
    bt_guardar->setAutoDefault(false);
    bt_cerrar->setAutoDefault(false);
    bt_enviar->setAutoDefault(false);
    botones->addWidget(bt_enviar);
    botones->addStretch(1);
    botones->addWidget(bt_guardar);
    botones->addWidget(bt_cerrar);
    lay->addLayout(botones);
    // Takes the layout's own size but at least 380 pixels of width: a hint of 300 x 200 becomes
    // 380 x 200. The 0 leaves the height to the layout.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    Guard::connectBusy(bt_guardar, &QPushButton::clicked, bt_guardar, this, [this] { bt_guardarClick(); });
    connect(bt_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    Guard::connectBusy(bt_enviar, &QPushButton::clicked, bt_enviar, this, [this] { bt_enviarClick(); });
}

TFor_odometro::~TFor_odometro() = default;

// Closing first makes the query run again with the new code. The editors and odo_ini keep their
// former values until the window is shown.
void TFor_odometro::inicializar(int codigo)
{
    Q_odometro->close();
    Q_odometro->param(QStringLiteral("cod")).setValue(codigo);
    Q_odometro->open();
}

// Filling at show time and not in the constructor lets one window object serve a different device
// each time it is opened.
void TFor_odometro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guard::run([this] { FormShow(); });
}

void TFor_odometro::FormShow()
{
    // A closed query counts as a missing row. The minimum has to be set before the values, since a
    // spin box clamps what it is given: with a minimum of 0, setValue(-1) would show 0. It is set
    // on both paths, so a window that showed -1 goes back to 0 for the next device.
    const bool sinFila = !Q_odometro->active() || Q_odometro->isEmpty();
    // -1 marks a device code without a row; a device's values start at 0.
    for (QSpinBox *s : {cxSpinEdit1, cxSpinEdit2})
        s->setMinimum(sinFila ? -1 : 0);
    for (QDoubleSpinBox *s : {cxCalcEdit1, cxCalcEdit2})
        s->setMinimum(sinFila ? -1 : 0);
    if (sinFila) {
        odo_ini = -1;
        cxSpinEdit1->setValue(-1);
        cxCalcEdit1->setValue(-1);
        cxSpinEdit2->setValue(-1);
        cxCalcEdit2->setValue(-1);
        return;
    }
    const SqlQuery &q = *Q_odometro;
    // The column is converted to kilometres here and back to metres in bt_guardarClick. This is
    // the value the save compares with, so it must be set together with the editor.
    odo_ini = R::odometro_km(q.field(QStringLiteral("odometro")).asFloat());
    cxSpinEdit1->setValue(int(odo_ini));
    cxCalcEdit1->setValue(q.field(QStringLiteral("rendimiento_galon")).asFloat());
    // The hour meter is worked out from two columns, which is why a save writes both of them.
    cxSpinEdit2->setValue(R::horometro(q.field(QStringLiteral("horas_totales")).asFloat(),
                                       q.field(QStringLiteral("tiempo_trabajo")).asFloat()));
    cxCalcEdit2->setValue(q.field(QStringLiteral("horagalon")).asFloat());
}

// Saves the odometer first and the remaining values after it, then closes with accept. An
// exception from the UPDATE leaves the window open, because accept is the last step.
void TFor_odometro::bt_guardarClick()
{
    // With no row there is no ID to save under, so the window just closes and the -1 values are
    // not written.
    if (!Q_odometro->active() || Q_odometro->isEmpty()) {
        accept();
        return;
    }
    const QString id = Q_odometro->field(QStringLiteral("ID")).asString();
    const int km = cxSpinEdit1->value();
    // The call is made only for a changed odometer: opened at 1200 and left at 1200, nothing is
    // sent. A failed change is reported but does not stop the UPDATE below, so yields and hours
    // are still saved.
    if (km != odo_ini && !Dat_base->modificarOdometro(R::odometro_metros(km), id))
        Dialogs::information(R::error_odometro());
    const int horas = cxSpinEdit2->value();
    SqlQuery &c = *C_odometro;
    c.param(QStringLiteral("RENDIMIENTO_GALON")).setValue(cxCalcEdit1->value());
    // The same hours go into both columns, converted by segundos_trabajo for this one and
    // unchanged for HORAS_TOTALES, so that the two agree when FormShow combines them again.
    c.param(QStringLiteral("TIEMPO_TRABAJO")).setValue(R::segundos_trabajo(horas));
    c.param(QStringLiteral("HORAS_TOTALES")).setValue(double(horas));
    c.param(QStringLiteral("HORAGALON")).setValue(cxCalcEdit2->value());
    c.param(QStringLiteral("ID")).setValue(id);
    c.execute();
    accept();
}

// Type, ID and phone number come from the grid's current device, the kilometres from the editor,
// whether saved or not. Nothing is written to the device row itself.
void TFor_odometro::bt_enviarClick()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    const int tipo = d.field(QStringLiteral("TIPO")).asInteger();
    const int km = cxSpinEdit1->value();
    switch (R::envio_odometro(tipo)) {
    // The command is stored as a new row with ENVIADO false, and its text depends on the device
    // type through clave_comando. The message comes after the post, so it confirms the stored row
    // and does not appear if the post throws.
    case R::EnvioOdometro::Cola: {
        SqlQuery &q = *Dat_base->Q_comandos;
        q.close();
        q.open();
        q.append();
        q.field(QStringLiteral("FECHA")).setValue(Clock::now());
        q.field(QStringLiteral("USUARIO")).setValue(Dat_base->usuario);
        q.field(QStringLiteral("ID_DISPOSITIVO")).setValue(d.field(QStringLiteral("ID")).value());
        q.field(QStringLiteral("ENVIADO")).setValue(false);
        q.field(QStringLiteral("COMANDO")).setValue(R::comando_odometro(R::clave_comando(tipo), km));
        q.post();
        Dialogs::information(QStringLiteral("COMANDO ENVIADO CON EXITO"));
        break;
    }
    case R::EnvioOdometro::Sms:
        // The server's answer says whether the SMS went out.
        Dialogs::information(Dat_base->enviar_comando_sms(d.field(QStringLiteral("CELULAR")).asString(),
                                                          R::sms_odometro(km), 1, true));
        break;
    case R::EnvioOdometro::NoSoportado:
        Dialogs::information(QStringLiteral("DISPOSITIVO NO SOPORTA ESTE COMANDO"));
        break;
    }
}
