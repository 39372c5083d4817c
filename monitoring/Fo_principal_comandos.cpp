// Device commands of the main window: block and unblock the engine, open the locks (relayed by
// the application server) and the reboot SMS with its daily limit per SIM number.
#include "Fo_principal.h"

#include "ClientClassesUnit1.h"
#include "ComandosDispositivo.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QAction>
#include <QPushButton>
#include <QTreeView>

// Connects the three command buttons and the reboot menu action to their handlers. The buttons and
// the action must exist by then.
void TFor_principal::construir_comandos()
{
    // Each command waits for the application server with its own button off; the window and the
    // live feed go on meanwhile.
    Guard::connectBusy(B_bloqueo, &QPushButton::clicked, B_bloqueo, this, [this] { B_bloqueoClick(); });
    Guard::connectBusy(B_desbloqueo, &QPushButton::clicked, B_desbloqueo, this, [this] { B_desbloqueoClick(); });
    Guard::connectBusy(B_seguros, &QPushButton::clicked, B_seguros, this, [this] { B_segurosClick(); });
    Guard::connect(accion(QStringLiteral("ReiniciarDispositivo1")), &QAction::triggered, this,
                   [this] { ReiniciarDispositivo1Click(); });
    // "ACTUALIZAR POSICION" (Pedirposicin1) does nothing.
}

// The argument is the name of a field in VT_dispositivos, not the command itself. The text sent
// comes from that field in the device's row, so each device can have its own.
void TFor_principal::B_bloqueoClick() { enviar_comando_boton(QStringLiteral("APAGAR")); }

void TFor_principal::B_desbloqueoClick() { enviar_comando_boton(QStringLiteral("PRENDER")); }

void TFor_principal::B_segurosClick() { enviar_comando_boton(QStringLiteral("SEGUROS1")); }

// Sends a command to the current device after a chain of checks: a row exists, a device and not a
// group is highlighted, commands are enabled for it, and the user confirms. Failing any of them
// ends the method before the server is contacted.
void TFor_principal::enviar_comando_boton(const QString &campo)
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        return;
    // A group heading is highlighted: no device is chosen.
    const QModelIndex actual = gr_dispositivos->tableView()->currentIndex();
    // The dataset still has a current row while a heading is highlighted. Without this test the
    // command would go to that device, although the user did not pick it.
    if (gr_dispositivos->grouped() && gr_dispositivos->groupModel()->isGroup(actual)) {
        Dialogs::information(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
        return;
    }
    if (!d.field(QStringLiteral("SMSCONTROL")).asBoolean()) {
        Dialogs::information(QStringLiteral("COMANDOS DESHABILITADOS"));
        return;
    }
    if (!TesviCore->mensaje_advertencia(QStringLiteral("¿ESTA SEGURO DE ENVIAR ESTE COMANDO?")))
        return;
    // The try also covers reading and converting NUMERO_CORTO, so a failure there is shown in the
    // same error dialog as a failed call.
    try {
        DataSet &u = *Dat_base->Q_usuario;
        const int nroCorto = Convert::strToInt(u.field(QStringLiteral("NUMERO_CORTO")).asString());
        // The sender is identified as user name, colon, program version. The server's answer is
        // shown to the user as it comes.
        const QString respuesta = Dat_base->cliente()->enviar_comando(
            Dat_conexion->DI_zavuzuzir->server(), u.field(QStringLiteral("DISTRIBUIDOR")).asInteger(), nroCorto,
            d.field(QStringLiteral("ID")).asString(), Dat_base->usuario + QLatin1Char(':') + Dat_base->version_software,
            d.field(QStringLiteral("CELULAR")).asString(), d.field(campo).asString());
        Dialogs::information(respuesta);
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
}

// Reboots the current device by SMS. The order matters: device type, today's count, confirmation,
// sending, and last the new count, so a cancelled or failed message does not use up the daily
// allowance.
void TFor_principal::ReiniciarDispositivo1Click()
{
    try {
        DataSet &d = *Dat_base->VT_dispositivos;
        if (!d.active() || d.isEmpty())
            return;
        const QString celular = d.field(QStringLiteral("CELULAR")).asString();
        // The device type decides whether a reboot exists and supplies the command, as well as the
        // model and text stored in the history.
        const ComandosDispositivo::Reinicio reinicio =
            ComandosDispositivo::reinicio(d.field(QStringLiteral("TIPO")).asInteger());
        if (!reinicio.disponible) {
            Dialogs::information(QStringLiteral("COMANDO NO DISPONIBLE PAR ESTE TIPO DE DISPOSITIVO"));
            return;
        }
        const QDateTime ahora = Clock::now();
        SqlQuery &h = *Dat_base->Q_historial_mensajes;
        h.close();
        h.param(QStringLiteral("numero")).setValue(celular);
        // The count runs from midnight to now, so the allowance starts afresh each day.
        h.param(QStringLiteral("inicio")).setValue(QDateTime(ahora.date(), QTime(0, 0)));
        h.param(QStringLiteral("fin")).setValue(ahora);
        h.open();
        // Remembered because it is needed twice: no row means zero messages so far, and it later
        // decides between updating the day's row and adding one.
        const bool conFila = !h.isEmpty();
        const int enviados = conFila ? h.field(QStringLiteral("CANTIDAD_MENSAJES")).asInteger() : 0;
        // With a limit of 3, as the message says, counts of 0, 1 and 2 let the command through and
        // a count of 3 stops it.
        if (enviados >= ComandosDispositivo::kReiniciosPorDia) {
            Dialogs::information(QStringLiteral("Solo puede enviar hasta 3 mensajes por dia al celuar : ") + celular);
            return;
        }
        // A separate try for the confirmation and sending: an error here asks the user to try
        // again and returns, leaving the count unchanged.
        try {
            if (!TesviCore->mensaje_advertencia(QStringLiteral("¿ESTA SEGURO QUE DESEA REINICIAR EL DISPOSITIVO")))
                return;
            Dialogs::information(Dat_base->enviar_comando_sms(celular, reinicio.comando, 1, true));
        } catch (const std::exception &) {
            Dialogs::information(QStringLiteral("Problemas al enviar el mensaje intente nuevamente"));
            return;
        }
        if (conFila) {
            // The query still stands on the row read above, so a count of 1 simply becomes 2.
            h.edit();
            h.field(QStringLiteral("CANTIDAD_MENSAJES")).setValue(enviados + 1);
            h.post();
        } else {
            // The first reboot of the day for this number creates the row with a count of 1; later
            // ones that day find it and raise the count.
            h.append();
            h.field(QStringLiteral("FECHA")).setValue(ahora);
            h.field(QStringLiteral("TIPO_DISPOSITIVO")).setValue(reinicio.modelo);
            h.field(QStringLiteral("MENSAJE")).setValue(reinicio.registro);
            h.field(QStringLiteral("TIPO_MENSAJE")).setValue(QStringLiteral("REINICIO"));
            h.field(QStringLiteral("CANTIDAD_MENSAJES")).setValue(1);
            h.field(QStringLiteral("NUMERO")).setValue(celular);
            h.field(QStringLiteral("ID_DISPOSITIVO")).setValue(d.field(QStringLiteral("ID")).asString());
            h.post();
        }
    } catch (const std::exception &e) {
        // Errors outside the sending step, such as in reading or saving the history, are logged
        // without a dialog.
        TesviCore->registrar_error_debug(QStringLiteral("ERROR REINICAR_DISPOSITIVO: "), e);
    }
}
