/*
 * Registers the actions that open the fence, geofence and point-of-interest windows and connects
 * the main window's requests to them. The launchers that open a window redraw the matching map
 * layer once it returns. The fence editor also supplies the main map with its query, so it is
 * obtained through one helper that keeps that link up to date.
 */
#include "Lanzadores_cercas.h"

#include "Da_base.h"
#include "Fo_agregar_p_interes.h"
#include "Fo_cercas.h"
#include "Fo_geocercas.h"
#include "Fo_principal.h"
#include "dataset/SqlQuery.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QPushButton>

namespace {

void redibujar(MapaCapa capa)
{
    if (MainWindowOps *m = Launcher::main())
        m->redibujar_capa(capa);
}

// The fence editor, created hidden at sign-in; the main map's fence layer reads its rows.
TFor_cercas *ventana_cercas()
{
    TFor_cercas *w = Launcher::window(For_cercas);
    // Runs once per query object; without the comparison, repeated openings would pile up
    // destroyed connections.
    if (For_principal && For_principal->fuente_cercas != w->Q_cercas) {
        For_principal->fuente_cercas = w->Q_cercas;
        // Clears the main window's pointer when the query dies, so the map layer is not left with
        // a dangling one. With For_principal as context, the connection ends with that window.
        QObject::connect(w->Q_cercas, &QObject::destroyed, For_principal, [] {
            if (For_principal)
                For_principal->fuente_cercas = nullptr;
        });
    }
    return w;
}

void B_cercas_rutasClick()
{
    TFor_cercas *w = ventana_cercas();
    w->abrir_cercas();
    w->exec();
    // exec blocks until the editor closes, so the redraw follows the user's changes.
    redibujar(MapaCapa::Cercas);
}

void Geocercas1Click()
{
    Launcher::window(For_geocercas)->exec();
    redibujar(MapaCapa::Geocercas);
}

void Puntosdeinteres1Click()
{
    Launcher::window(For_agregar_p_interes)->mostrar();
    redibujar(MapaCapa::PuntosInteres);
}

} // namespace

void registrar_lanzadores_cercas()
{
    Launcher::add(QStringLiteral("B_cercas_rutas"), [] { B_cercas_rutasClick(); });
    // The menu entry presses the button.
    Launcher::add(QStringLiteral("CercasPoligonales1"), [] {
        // Going through click() respects the button's state: a disabled button ignores it.
        if (auto *b = For_principal ? For_principal->findChild<QPushButton *>(QStringLiteral("B_cercas_rutas")) : nullptr)
            b->click();
    });
    Launcher::add(QStringLiteral("Geocercas1"), [] { Geocercas1Click(); });
    Launcher::add(QStringLiteral("Puntosdeinteres1"), [] { Puntosdeinteres1Click(); });
    // The button arms the main map: its next click opens the editor on a new point there.
    Launcher::add(QStringLiteral("bt_punto_interes"), [] {
        if (!For_principal)
            return;
        For_principal->punto_interes = true;
        if (auto *b = For_principal->findChild<QPushButton *>(QStringLiteral("bt_punto_interes")))
            b->setEnabled(false);
    });
    // The launchers above are registered even without a main window; the connections below need
    // one as sender.
    if (!For_principal)
        return;
    QObject::connect(For_principal, &TFor_principal::crearVentanasOcultas, For_principal, [] {
        Guard::run([] {
            // Must be read before ventana_cercas, which creates the window and would make it look
            // as if it had existed already.
            const bool existia = For_cercas != nullptr;
            TFor_cercas *w = ventana_cercas();
            // A later sign-in reads the new user's fences.
            if (existia)
                w->abrir_cercas();
        });
    });
    QObject::connect(For_principal, &TFor_principal::pedirGeocercaCircular, For_principal, [](double lat, double lon) {
        Guard::run([lat, lon] { Launcher::window(For_geocercas)->nueva_geocerca(lat, lon); });
    });
    QObject::connect(For_principal, &TFor_principal::pedirPuntoInteres, For_principal, [](double lat, double lon) {
        Guard::run([lat, lon] { Launcher::window(For_agregar_p_interes)->nuevo_punto(lat, lon); });
    });
}
