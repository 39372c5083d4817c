/*
 * Ties the maintenance button to a tab object created on the main window, and registers nothing if
 * that window does not exist yet.
 */
#include "Lanzadores_mantenimiento.h"

#include "Fo_mantenimientos.h"
#include "Fo_principal.h"
#include "PestanaMantenimientos.h"
#include "ui/Launcher.h"

#include <QPointer>

void registrar_lanzadores_mantenimiento()
{
    if (!For_principal)
        return;
    // The QPointer becomes null when the tab is deleted, so a later click does nothing.
    QPointer<PestanaMantenimientos> pestana = new PestanaMantenimientos(For_principal);
    Launcher::add(QStringLiteral("bt_mantenimientos"), [pestana] {
        if (pestana)
            pestana->bt_mantenimientosClick();
    });
}
