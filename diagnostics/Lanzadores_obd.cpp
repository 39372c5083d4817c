#include "Lanzadores_obd.h"

#include "Da_base.h"
#include "Da_rep_obd2.h"
#include "Fo_detalle_tecnico.h"
#include "Fo_obdtotemtek.h"
#include "Fo_rep_obd2.h"
#include "ReglasObd.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

namespace {

// The OBD window of the focused device's type.
void abrir_obd()
{
    const DataSet &d = *Dat_base->VT_dispositivos;
    const bool hay = d.active() && !d.isEmpty();
    const int tipo = hay ? d.field(QStringLiteral("TIPO")).asInteger() : 0;
    const QString id = hay ? d.field(QStringLiteral("ID")).asString() : QString();
    switch (ReglasObd::ventana_para_tipo(tipo)) {
    case ReglasObd::VentanaObd::NoCompatible:
        throw UserError(QStringLiteral("DISPOSITIVO NO COMPATIBLE"));
    case ReglasObd::VentanaObd::Totemtek: {
        TFor_obdtotemtek *w = Launcher::window(For_obdtotemtek);
        w->id = id;
        w->exec();
        return;
    }
    case ReglasObd::VentanaObd::Reportes: {
        TFor_rep_obd2 *w = Launcher::window(For_rep_obd2);
        w->setWindowTitle(QStringLiteral("REPORTES ECU DE ") + d.field(QStringLiteral("DISPOSITIVO")).asString());
        const bool mostrar = w->inicializar(id);
        // After the OBD row is open, so the fields exist; they stay read-only for the run.
        if (Dat_base->cod_distribuidor == 0)
            for (const char *campo : {"km_ajuste", "odometro", "fecha"})
                if (Field *f = Dat_rep_obd2->Q_obd2->findField(QString::fromLatin1(campo)))
                    f->setReadOnly(true);
        if (mostrar)
            w->exec();
        return;
    }
    }
}

} // namespace

void registrar_lanzadores_obd()
{
    // No control of the main window carries the OBD opener; the technical detail's entry stays
    // disabled.
    Launcher::add(QStringLiteral("bt_obd"), abrir_obd);
    Launcher::add(QStringLiteral("Detalletcnico1"), [] {
        TFor_detalle_tecnico *w = Launcher::window(For_detalle_tecnico);
        w->solo_lectura();
        w->exec();
    });
}
