/*
 * Registers, under control names of the main window, the actions that open the administration
 * windows. An action looks up its query and window when it runs, not at registration. Where a
 * modal window can change what the map shows, the action waits for exec to return and then has the
 * main window redraw the layer.
 */
#include "Lanzadores_admin.h"

#include "Da_base.h"
#include "Fo_filtro.h"
#include "Fo_filtro_dispositivos.h"
#include "Fo_grupos.h"
#include "Fo_logo.h"
#include "Fo_superusuario.h"
#include "Fo_usuario.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

namespace {

// Does nothing while there is no main window, so callers need no test of their own.
void principal(const std::function<void(MainWindowOps &)> &hacer)
{
    if (MainWindowOps *m = Launcher::main())
        hacer(*m);
}

} // namespace

void registrar_lanzadores_admin()
{
    Launcher::add(QStringLiteral("Superusuario1"), [] {
        const SqlQuery &u = *Dat_base->Q_usuario;
        // The menu entry is enabled for super-users only; the right is checked again here.
        if (!u.active() || u.isEmpty() || !u.field(QStringLiteral("SUPERUSUARIO")).asBoolean())
            throw UserError(QStringLiteral("SOLO UN SUPERUSUARIO PUEDE ADMINISTRAR USUARIOS"));
        TFor_superusuario *w = Launcher::window(For_superusuario);
        w->inicializar(u.field(QStringLiteral("CODIGO")).asLargeInt());
        w->exec();
        // COLOR_POI can be edited in that window, so the points are drawn again.
        principal([](MainWindowOps &m) { m.redibujar_capa(MapaCapa::PuntosInteres); });
    });
    Launcher::add(QStringLiteral("PerfildeUsuario1"), [] { Launcher::window(For_usuario)->exec(); });
    Launcher::add(QStringLiteral("Subirlogo1"), [] { Launcher::window(For_logo)->exec(); });
    Launcher::add(QStringLiteral("Agrupaciondedispositivos1"), [] {
        Launcher::window(For_grupos)->exec();
        // The group icon files are written again by the reload.
        principal([](MainWindowOps &m) {
            m.recargar_dispositivos();
            m.redibujar_capa(MapaCapa::Dispositivos);
        });
    });
    Launcher::add(QStringLiteral("bt_filtro"), [] {
        TFor_filtro *w = Launcher::window(For_filtro);
        // Shown without blocking, so it may be open already; raise and activateWindow then bring
        // it to the front.
        w->show();
        w->raise();
        w->activateWindow();
    });
    Launcher::add(QStringLiteral("DISPOSITIVOS1"), [] {
        principal([](MainWindowOps &m) { m.filtrar_dispositivos(true); });
        // The filtering switched on above has to be switched off on both ways out. The redraw runs
        // while it is still on.
        try {
            Launcher::window(For_filtro_dispositivos)->exec();
            principal([](MainWindowOps &m) { m.redibujar_capa(MapaCapa::Dispositivos); });
        } catch (...) {
            principal([](MainWindowOps &m) { m.filtrar_dispositivos(false); });
            throw;
        }
        principal([](MainWindowOps &m) { m.filtrar_dispositivos(false); });
    });
}
