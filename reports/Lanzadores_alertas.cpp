/*
 * Binds two main-window controls to the alert windows and opens the two camera windows on request.
 * Whatever concerns one device starts from the row focused in Dat_base's device list, so a missing
 * selection stops the action with a user error before a window is requested. The alert and photo
 * windows run modally, while the media files window stays open beside the rest.
 */
#include "Lanzadores_alertas.h"

#include "Da_base.h"
#include "Fo_alertas.h"
#include "Fo_fotos.h"
#include "Fo_ftp.h"
#include "Fo_priAlertas.h"
#include "ReglasAlertas.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/DataSet.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

#include <QDateTimeEdit>

namespace {

// Hands back the live list rather than a copy, so fields read through it belong to whichever row
// is focused at that moment.
DataSet &dispositivo_enfocado()
{
    DataSet *d = Dat_base ? Dat_base->VT_dispositivos : nullptr;
    if (!d || !d->active() || d->isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    return *d;
}

QString texto(DataSet &d, const char *campo) { return d.field(QString::fromLatin1(campo)).asString(); }

// "Alertas y Eventos del dispositivo".
void alertas_eventos()
{
    DataSet &d = dispositivo_enfocado();
    TFor_alertas *w = Launcher::window(For_alertas);
    w->setWindowTitle(ReglasAlertas::titulo_alertas(texto(d, "DISPOSITIVO"), texto(d, "GRUPO")));
    Dat_base->Q_alertas_dispositivo->close();
    // Read once so both ends of the range share one moment: opened at 15:20, the window proposes
    // today from 00:00 to 15:20.
    const QDateTime ahora = Clock::now();
    w->cxDateEdit1->setDateTime(QDateTime(ahora.date(), QTime(0, 0)));
    w->cxDateEdit2->setDateTime(ahora);
    w->id = texto(d, "ID");
    w->exec();
}

// "Alertas": while the window is open the main window leaves the sound table alone; the flag
// goes down again whatever happens.
void prioridad_alertas()
{
    TFor_priAlertas *w = Launcher::window(For_priAlertas);
    MainWindowOps *principal = Launcher::main();
    struct Bandera {
        MainWindowOps *m;
        explicit Bandera(MainWindowOps *p) : m(p)
        {
            if (m)
                m->editar_sonidos(true);
        }
        ~Bandera()
        {
            if (m)
                m->editar_sonidos(false);
        }
    } bandera(principal);
    w->exec();
}

} // namespace

void registrar_lanzadores_alertas()
{
    Launcher::add(QStringLiteral("bt_alertas_eventos"), alertas_eventos);
    Launcher::add(QStringLiteral("Alertas1"), prioridad_alertas);
}

void abrir_fotos()
{
    DataSet &d = dispositivo_enfocado();
    Camara::verificar_tipo(d.field(QStringLiteral("TIPO")).asInteger());
    TFor_fotos *w = Launcher::window(For_fotos);
    w->inicializar(texto(d, "ID"), texto(d, "DISPOSITIVO"));
    w->exec();
}

void abrir_ftp()
{
    DataSet &d = dispositivo_enfocado();
    // Comes before the window is requested, so a refused device leaves it untouched.
    Camara::verificar_tipo(d.field(QStringLiteral("TIPO")).asInteger());
    TFor_ftp *w = Launcher::window(For_ftp);
    w->inicializar(texto(d, "ID"));
    w->show();
    w->raise();
}
