/*
 * Connects the main window's log, KPI and fuel entries to their windows by registering one
 * launcher per control name. The log and KPI windows and the tank gauge block until closed, while
 * the consumption window does not. The gauge gets its data by two routes: calibration through
 * Dat_base's shared fields, the reading as an argument.
 */
#include "Lanzadores_kpi.h"

#include "Da_base.h"
#include "Fo_bitacora.h"
#include "Fo_bitacoraActividades.h"
#include "Fo_consumoCombustible.h"
#include "Fo_gasolina.h"
#include "Fo_kpi.h"
#include "dataset/DataSet.h"
#include "ui/Launcher.h"

void registrar_lanzadores_kpi()
{
    // The window pointer is read inside the lambda, when the entry is used, not at registration.
    Launcher::add(QStringLiteral("Registrodeactividad1"), [] { Launcher::window(For_bitacora)->exec(); });
    Launcher::add(QStringLiteral("Bitacora1"), [] { Launcher::window(For_bitacoraActividades)->exec(); });
    Launcher::add(QStringLiteral("DashboardKPIS1"), [] { Launcher::window(For_kpi)->exec(); });
    // Stays open beside the main window: each CONSULTAR reads the device focused there.
    Launcher::add(QStringLiteral("DatosOBD1"), [] {
        TFor_consumoCombustible *w = Launcher::window(For_consumoCombustible);
        w->show();
        w->raise();
        w->activateWindow();
    });
    // The gauge of the focused device: its calibration, then its last fuel reading.
    Launcher::add(QStringLiteral("TanquedeCombustible1"), [] {
        DataSet *d = Dat_base->VT_dispositivos;
        if (!d || d->isEmpty())
            return;
        // The calibration is stored before the window is initialised, since inicializar receives
        // only the reading.
        Dat_base->v_sensor1 = d->field(QStringLiteral("V_SENSOR1")).asFloat();
        Dat_base->v_sensor1_min = d->field(QStringLiteral("V_SENSOR1_MIN")).asFloat();
        Dat_base->v_sensor2 = d->field(QStringLiteral("V_SENSOR2")).asFloat();
        Dat_base->v_sensor2_min = d->field(QStringLiteral("V_SENSOR2_MIN")).asFloat();
        TFor_gasolina *w = Launcher::window(For_gasolina);
        w->inicializar(d->field(QStringLiteral("U_SENSOR1")).asFloat());
        w->exec();
    });
}
