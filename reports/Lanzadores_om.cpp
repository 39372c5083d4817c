/*
 * Registers the launcher that initialises the mobilization orders window before running it
 * modally.
 */
#include "Lanzadores_om.h"

#include "Fo_om.h"
#include "ui/Launcher.h"

void registrar_lanzadores_om()
{
    Launcher::add(QStringLiteral("Ordenesdemovilizacion1"), [] {
        Tfor_om *w = Launcher::window(for_om);
        w->inicializar();
        w->exec();
    });
}
