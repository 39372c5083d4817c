/*
 * Opens two windows for the focused device: its latest position and its trip reports. The position
 * launcher queries recent history and falls back on the last values stored in the device row. The
 * trip launcher configures the reused window completely before running it, including a start date
 * that is locked for one account. Both stop with a UserError when no device is selected, before
 * any window is requested.
 */
#include "Lanzadores_recorrido.h"

#include "Da_base.h"
#include "Da_iconos.h"
#include "Da_reportes_recorrido.h"
#include "Fo_posicion.h"
#include "Fo_recorrido.h"
#include "ReglasRecorrido.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dataset/DataSet.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QDateTimeEdit>

namespace {

// The focused device's row of the device grid.
DataSet &dispositivo_enfocado()
{
    // A missing data module is treated like an empty grid, so both cases give the same message.
    DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
    if (!d || !d->active() || d->isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    return *d;
}

QString icono(const QString &estado, const QDateTime &fecha, bool dormido, double velocidad, bool acc)
{
    // Without the icon module the URL is empty and the position window still opens.
    return Dat_iconos ? Dat_iconos->asignar_icono_url(estado, fecha, dormido, velocidad, acc) : QString();
}

// "REGISTRO DE POSICION": the device's newest position of the last 12 hours, else its last
// known one; following it switches the main window to "SEGUIR".
void registro_posicion()
{
    DataSet &d = dispositivo_enfocado();
    const QString id = d.field(QStringLiteral("ID")).asString();
    const QString nombre = d.field(QStringLiteral("DISPOSITIVO")).asString();
    const bool acc = d.field(QStringLiteral("ACC")).asBoolean();
    if (Dat_reportes_recorrido)
        Dat_reportes_recorrido->iniciar_p_interes();
    SqlQuery *q = Dat_base->Q_registroPosicion;
    // One reading of the clock serves both ends of the range, so they cannot drift apart between
    // two calls.
    const QDateTime ahora = Clock::now();
    // The query belongs to the shared data module and may still hold another device's rows; it is
    // closed before the new parameters are bound.
    q->close();
    q->param(QStringLiteral("id_dispositivo")).setValue(id);
    q->param(QStringLiteral("fec_ini")).setValue(ReglasRecorrido::inicio_registro_posicion(ahora));
    q->param(QStringLiteral("fec_fin")).setValue(ahora);
    q->open();

    TFor_posicion *w = Launcher::window(For_posicion);
    if (!q->isEmpty()) {
        const QDateTime fecha = q->field(QStringLiteral("FECHA")).asDateTime();
        // This branch passes false for the sleeping flag, while the fallback takes DORMIDO from
        // the device row. The ignition value comes from the device row in both cases, so it is the
        // current one even beside an older position.
        w->inicializar(q->field(QStringLiteral("ID_DISPOSITIVO")).asString(),
                       ReglasRecorrido::texto_coordenada(q->field(QStringLiteral("LAT")).asFloat()),
                       ReglasRecorrido::texto_coordenada(q->field(QStringLiteral("LON")).asFloat()),
                       icono(q->field(QStringLiteral("ESTADO")).asString(), fecha, false,
                             q->field(QStringLiteral("VELOCIDAD")).asFloat(), acc),
                       ReglasRecorrido::alerta_posicion(fecha, nombre));
    } else {
        // No position in the range: the U_ fields of the device row stand in for the history row,
        // and the alert is worked out from their date.
        const QDateTime fecha = d.field(QStringLiteral("U_FECHA")).asDateTime();
        w->inicializar(id, ReglasRecorrido::texto_coordenada(d.field(QStringLiteral("U_LAT")).asFloat()),
                       ReglasRecorrido::texto_coordenada(d.field(QStringLiteral("U_LON")).asFloat()),
                       icono(d.field(QStringLiteral("U_ESTADO")).asString(), fecha,
                             d.field(QStringLiteral("DORMIDO")).asBoolean(),
                             d.field(QStringLiteral("U_VELOCIDAD")).asFloat(), acc),
                       ReglasRecorrido::alerta_posicion(fecha, nombre));
    }
    w->exec();
    // Read after exec returns, when the user's choice is final; closing the dialog does not
    // destroy the object.
    if (w->seguimiento && Launcher::main())
        Launcher::main()->modo_seguir();
}

// "Reportes del dispositivo activo": the trip window for the focused device.
void consultar_recorridos()
{
    DataSet &d = dispositivo_enfocado();
    const QString id = d.field(QStringLiteral("ID")).asString();
    TFor_recorrido *w = Launcher::window(For_recorrido);
    w->setWindowTitle(ReglasRecorrido::titulo_recorrido(d.field(QStringLiteral("DISPOSITIVO")).asString()));
    // The sensor columns are named by the device's TIPO. They are set at every opening because the
    // window still carries the captions of the previous device.
    const ReglasRecorrido::CaptionesSensor sensores =
        ReglasRecorrido::captiones_sensor(d.field(QStringLiteral("TIPO")).asInteger());
    w->tv_historico->setColumnCaption(QStringLiteral("SENSOR1"), sensores.sensor1);
    w->tv_historico->setColumnCaption(QStringLiteral("SENSOR2"), sensores.sensor2);
    w->inicializar(id, d.field(QStringLiteral("PLAN")).asString(), d.field(QStringLiteral("RENDIMIENTO")).asFloat(),
                   d.field(QStringLiteral("V_SENSOR1_MIN")).asFloat(), d.field(QStringLiteral("V_SENSOR1")).asFloat(),
                   d.field(QStringLiteral("V_SENSOR2_MIN")).asFloat(), d.field(QStringLiteral("V_SENSOR2")).asFloat());
    // One customer account works only on the last 24 hours (by the server's clock).
    const QString descripcion = Dat_base->Q_usuario->active()
                                    ? Dat_base->Q_usuario->field(QStringLiteral("DESCRIPCION")).asString()
                                    : QString();
    // Compares the user's description with a configured text. With the user query closed the
    // description is empty, and that is what gets compared.
    const bool marcado =
        ReglasRecorrido::cliente_marcado(descripcion, Settings::text(QStringLiteral("recorrido/cliente_marcado")));
    if (marcado) {
        SqlQuery *f = Dat_base->Q_fecha_server;
        // Closing and reopening forces a new reading of the server's time; an open query would
        // return the one from an earlier launch.
        f->close();
        f->open();
        // Placed after inicializar so that call cannot overwrite the restricted start.
        w->cxDateEdit1->setDateTime(ReglasRecorrido::desde_cliente_marcado(f->field(QStringLiteral("FECHA")).asDateTime()));
    }
    // Set in both directions: the window is reused, so an editor disabled for the restricted
    // account must be enabled again for another user.
    w->cxDateEdit1->setEnabled(!marcado);
    w->exec();
}

} // namespace

void registrar_lanzadores_recorrido()
{
    // Both functions take no arguments and are registered directly; each checks the selection
    // itself when it runs.
    Launcher::add(QStringLiteral("B_consultar_recorridos"), consultar_recorridos);
    Launcher::add(QStringLiteral("RegistrodePosicion1"), registro_posicion);
}
