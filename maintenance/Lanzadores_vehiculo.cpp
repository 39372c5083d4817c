/*
 * Registers four device-menu entries that follow one path: take the focused device, get the window
 * through its global pointer, load it for that device and run it modally. The device is asked for
 * first, so that without one the UserError ends the entry before a window is fetched. Loading must
 * come before exec, because the windows show what was loaded.
 */
#include "Lanzadores_vehiculo.h"

#include "Da_base.h"
#include "Fo_conductor.h"
#include "Fo_documentosVehiculo.h"
#include "Fo_notificaciones_sms.h"
#include "Fo_odometro.h"
#include "Fo_principal.h"
#include "ReglasVehiculo.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

#include <QLabel>
#include <QSpinBox>

namespace {

// The focused device of the device grid; a user error when the user has none.
DataSet &dispositivo()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    return d;
}

QString texto(DataSet &d, const char *campo) { return d.field(QString::fromLatin1(campo)).asString(); }

} // namespace

void registrar_lanzadores_vehiculo()
{
    Launcher::add(QStringLiteral("ModificarOdometro1"), [] {
        DataSet &d = dispositivo();
        TFor_odometro *w = Launcher::window(For_odometro);
        w->inicializar(d.field(QStringLiteral("CODIGO")).asInteger());
        // OBD trackers take their odometer from the OBD data.
        w->cxSpinEdit1->setEnabled(ReglasVehiculo::odometro_editable(d.field(QStringLiteral("TIPO")).asInteger()));
        w->exec();
        // Runs however the window was closed, and only if a row was loaded. The column is in
        // metres and the label in kilometres with two decimals: 123456 gives 123.456, shown as
        // 123.46.
        const SqlQuery &q = *w->Q_odometro;
        if (For_principal && q.active() && !q.isEmpty())
            For_principal->lb_odometro->setText(
                Numbers::general(Numbers::roundTo(q.field(QStringLiteral("odometro")).asFloat() / 1000.0, 2)));
    });
    Launcher::add(QStringLiteral("DatosdeConductor1"), [] {
        DataSet &d = dispositivo();
        TFor_conductor *w = Launcher::window(For_conductor);
        w->inicializar(texto(d, "ID"), Dat_base->cod_usuario);
        w->exec();
        // The result of exec is not looked at, so the device list and its map layer are renewed
        // after a cancel as well.
        if (MainWindowOps *m = Launcher::main()) {
            m->recargar_dispositivos();
            m->redibujar_capa(MapaCapa::Dispositivos);
        }
    });
    Launcher::add(QStringLiteral("Documentosvehiculo1"), [] {
        DataSet &d = dispositivo();
        Tfor_documentosVehiculo *w = Launcher::window(for_documentosVehiculo);
        w->inicializar(texto(d, "ID"));
        w->exec();
    });
    Launcher::add(QStringLiteral("NotificacionesSMS1"), [] {
        DataSet &d = dispositivo();
        TFor_notificaciones_sms *w = Launcher::window(For_notificaciones_sms);
        w->setWindowTitle(QStringLiteral("Notificaciones para: ") + texto(d, "DISPOSITIVO"));
        w->inicializar(texto(d, "ID"));
        w->exec();
    });
}
