/*
 * Registers the launchers of the map tools and of several device windows, then connects the main
 * window's signals to the windows they ask for. Device actions take the focused row first, fill
 * the window and run it modally. The multimap, group link and ruler are shown without blocking, so
 * launching them again brings the open window forward. Nearby vehicles take two stages: the
 * launcher sets a flag and a later signal supplies the point.
 */
#include "Lanzadores_mapas.h"

#include "Da_base.h"
#include "Da_base_reglas.h"
#include "Da_conexion.h"
#include "Fo_cercanos.h"
#include "Fo_dispositivos_area.h"
#include "Fo_esperaTracker.h"
#include "Fo_fotoDispositivo.h"
#include "Fo_grupal.h"
#include "Fo_kml.h"
#include "Fo_link.h"
#include "Fo_multimapa.h"
#include "Fo_principal.h"
#include "Fo_regla.h"
#include "Fo_registro_comandos.h"
#include "base/Errors.h"
#include "dataset/Connection.h"
#include "dataset/DataSet.h"
#include "map/MapView.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QLabel>

namespace {

// The focused device's row of the device grid.
DataSet &dispositivo_enfocado()
{
    DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
    // Throwing here lets callers use the returned reference without checking for a missing, closed
    // or empty device grid.
    if (!d || !d->active() || d->isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    return *d;
}

QString id_enfocado() { return dispositivo_enfocado().field(QStringLiteral("ID")).asString(); }

// A window shown without modality comes to the front when it is already open.
void mostrar(QWidget *w)
{
    // show does nothing to a window already visible; raise and activateWindow are what bring it
    // forward.
    w->show();
    w->raise();
    w->activateWindow();
}

void link_seguimiento()
{
    // Taken before the window is requested, so a missing selection ends the action with no window
    // created.
    DataSet &d = dispositivo_enfocado();
    TFor_link *w = Launcher::window(For_link);
    // Without a connection the host is an empty string, and the label is worked out from that.
    const QString host = Dat_conexion && Dat_conexion->DI_zavuzuzir ? Dat_conexion->DI_zavuzuzir->server() : QString();
    w->sx = ReglasBase::etiqueta_servidor(host);
    w->codigo = d.field(QStringLiteral("CODIGO")).asInteger();
    w->dispositivo = d.field(QStringLiteral("DISPOSITIVO")).asString();
    w->exec();
}

void medir()
{
    TFor_distancia *w = Launcher::window(For_distancia);
    if (For_principal && For_principal->map) {
        const GeoPoint c = For_principal->map->center();
        // Has to precede mostrar, because the ruler centres its map in its show event. A ruler
        // already open gets no such event and keeps its view and its line. With no main map it
        // opens at the coordinates it last held, initially 0, 0.
        w->inicializar(c.lat, c.lon);
    }
    mostrar(w);
}

void capas_personalizadas()
{
    Launcher::window(For_KML)->exec();
    // Runs after the dialog closes, so the main map's layers are built from what was left there.
    if (For_principal)
        For_principal->crear_capas_personalizadas();
}

} // namespace

void registrar_lanzadores_mapas()
{
    Launcher::add(QStringLiteral("Multimapa1"), [] { mostrar(Launcher::window(For_mutimapa)); });
    Launcher::add(QStringLiteral("Linkgrupal1"), [] { mostrar(Launcher::window(For_grupal)); });
    Launcher::add(QStringLiteral("LinkdeSeguimiento1"), link_seguimiento);
    Launcher::add(QStringLiteral("Medir1"), medir);
    Launcher::add(QStringLiteral("Capaspersonalizadas1"), capas_personalizadas);
    Launcher::add(QStringLiteral("TiempodeEspera1"), [] {
        // The ID is copied before exec, so the window works on this device whatever row the grid
        // is on later.
        const QString id = id_enfocado();
        TFor_esperaTracker *w = Launcher::window(For_esperaTracker);
        w->inicializar(id);
        w->exec();
    });
    Launcher::add(QStringLiteral("SubirFoto1"), [] {
        const QString id = id_enfocado();
        TFor_fotoDispositivo *w = Launcher::window(For_fotoDispositivo);
        w->inicializar(id);
        w->exec();
    });
    Launcher::add(QStringLiteral("Registrodecomandos1"), [] { Launcher::window(For_registro_comandos)->exec(); });
    // The next click on the main map opens the nearby-vehicles window at that point.
    Launcher::add(QStringLiteral("Dispositivoscercanos1"), [] {
        // Sets the flag and nothing more; the window is opened by the pedirVehiculosCercanos
        // handler below.
        if (For_principal)
            For_principal->vehiculos_cercanos = true;
    });
    Launcher::add(QStringLiteral("DispositivosenArea1"), [] {
        if (For_principal)
            For_principal->DispositivosenAreaSeleccionada1Click();
    });
    if (!For_principal)
        return;
    QObject::connect(For_principal, &TFor_principal::crearVentanasOcultas, For_principal,
                     [] { Guard::run([] { Launcher::window(For_mutimapa); }); });
    QObject::connect(For_principal, &TFor_principal::pedirVehiculosCercanos, For_principal, [](double lat, double lon) {
        Guard::run([lat, lon] {
            Tfor_cercanos *w = Launcher::window(for_cercanos);
            w->inicializar(lat, lon);
            w->exec();
        });
    });
    QObject::connect(For_principal, &TFor_principal::mostrarDispositivosEnArea, For_principal,
                     [](const QString &area) {
                         // The area text is copied into the inner function, which runs through
                         // Guard so that an exception does not leave the slot.
                         Guard::run([area] {
                             TFor_dispositivos_area *w = Launcher::window(For_dispositivos_area);
                             w->lb_area->setText(area);
                             w->exec();
                         });
                     });
}
