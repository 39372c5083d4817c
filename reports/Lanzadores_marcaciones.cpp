#include "Lanzadores_marcaciones.h"

#include "Da_base.h"
#include "Fo_acerca_de.h"
#include "Fo_denuncias.h"
#include "Fo_manual.h"
#include "Fo_vyq_tracker.h"
#include "base/Errors.h"
#include "dataset/DataSet.h"
#include "ui/Launcher.h"

namespace {

// "MARCACIONES": the clock-ins of the focused device (a phone of the clock-in app); a saved
// interval goes to the main window's check-in watch, a new point redraws its points layer.
void marcaciones()
{
    DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
    if (!d || !d->active() || d->isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    const QString id = d->field(QStringLiteral("ID")).asString();
    TFor_vyq_tracker *w = Launcher::window(For_vyq_tracker);
    w->inicializar(id, d->field(QStringLiteral("DISPOSITIVO")).asString());
    w->exec();
    MainWindowOps *principal = Launcher::main();
    if (!principal)
        return;
    if (w->intervalo != 0)
        principal->asignar_intervalo_marcador(id, w->intervalo);
    if (w->actualizar_punto)
        principal->redibujar_capa(MapaCapa::PuntosInteres);
}

void manual()
{
    TFor_manual *w = Launcher::window(For_manual);
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    w->exec();
}

} // namespace

void registrar_lanzadores_marcaciones()
{
    Launcher::add(QStringLiteral("Marcaciones1"), marcaciones);
    Launcher::add(QStringLiteral("DENUNCIAS1"), [] { Launcher::window(For_denuncias)->exec(); });
    Launcher::add(QStringLiteral("ManualdeUsuario1"), manual);
}

void abrir_acerca_de() { Launcher::window(For_acerca_de)->exec(); }
