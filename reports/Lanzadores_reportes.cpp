/*
 * Registers the launcher of the reports window, which settles its locks before showing it.
 */
#include "Lanzadores_reportes.h"

#include "Da_base.h"
#include "Fo_reportes.h"
#include "Fo_reportes_reglas.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

void registrar_lanzadores_reportes()
{
    Launcher::add(QStringLiteral("B_reportes_consolidados"), [] {
        TFor_reportes *w = Launcher::window(For_reportes);
        const SqlQuery *u = Dat_base->Q_usuario;
        // The active test comes first: with the user query closed, CANDADOS is not read.
        w->mostrar_candados(u->active() && ReportesReglas::ver_candados(u->field(QStringLiteral("CANDADOS")).value()));
        w->exec();
    });
}
