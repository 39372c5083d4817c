// The program's main block: the process-wide services, then the data modules and windows in
// their fixed order, then the message loop.
#include "Da_base.h"
#include "Da_consultasSUP.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_kpi.h"
#include "Da_om.h"
#include "Da_rep_diario.h"
#include "Da_rep_obd2.h"
#include "Da_reportes_recorrido.h"
#include "Da_vyq_tracker.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "Fo_qr.h"
#include "Lanzadores_recorrido.h"
#include "II_quernavis1.h"
#include "Lanzadores_reportes.h"
#include "Lanzadores_mantenimiento.h"
#include "Lanzadores_cercas.h"
#include "Lanzadores_mapas.h"
#include "Lanzadores_admin.h"
#include "Lanzadores_kpi.h"
#include "Lanzadores_marcaciones.h"
#include "Lanzadores_vehiculo.h"
#include "Lanzadores_obd.h"
#include "Lanzadores_om.h"
#include "Lanzadores_alertas.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "ddevexpress.h"
#include "uTramas.h"
#include "uemail.h"
#include "ui/Launcher.h"
#include "ui/Speech.h"
#include "ui/Translations.h"
#include "usinocastel.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is the end the event loop reads and index 1 the end the signal handler writes; both are
// -1 until closeOnSigterm creates the pair.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed; write is async-signal-safe, so the
// handler only sends one byte and leaves the work to the event loop.
void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// Another copy asking this one to close (SIGTERM) closes it as a user would.
void closeOnSigterm(QApplication &app)
{
    // If the pair cannot be created, no handler is installed and SIGTERM keeps its current effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        // The byte must be consumed, or the notifier would fire again for the same signal.
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        // Windows are asked to close first, so they get their close events before the loop is told
        // to end.
        app.closeAllWindows();
        app.quit();
    });
    // The handler is installed last, when the descriptor it writes to is already valid. SA_RESTART
    // lets interrupted system calls resume where the system supports it.
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

// Takes the pointer by reference so the global itself becomes null. It is cleared after the
// delete, so code run by the destructor still sees the old address; a null pointer is harmless.
template <class T> void liberar(T *&p)
{
    delete p;
    p = nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // Local-time conversions read the zone once instead of at every date read from the database.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Declared before everything created below and destroyed when main returns, so the widgets
    // must be deleted explicitly before that point.
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("zaruruzeza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quernavis"));
    Translations::installSpanish(app);
    // A SIGTERM during the start-up below waits as a byte in the socket until events are
    // processed.
    closeOnSigterm(app);

    // Process-wide services, in their order.
    TesviCore = new TTesviCore;
    Tramas = new TTramas;
    Rastreo = new TRastreo;
    registrar_II_quernavis();
    Email = new TEmail;
    Devexpress = new TDevexpress;
    sinocastel = new Tsinocastel;

    // Data modules and windows, in their order.
    Dat_zaruruzeza = new TDat_zaruruzeza;
    Dat_iconosPersonalizados = new TDat_iconosPersonalizados;
    Dat_iconos = new TDat_iconos;
    Dat_conexion = new TDat_conexion;
    Dat_base = new TDat_base;
    Dat_vyq_tracker = new TDat_vyq_tracker;
    // Reads a member of Dat_conexion, as does the next line, so that module must already exist.
    Dat_reportes_recorrido = new TDat_reportes_recorrido(nullptr, Dat_conexion->DI_zavuzuzir);
    Dat_rep_obd2 = new TDat_rep_obd2(Dat_conexion->DI_zavuzuzir);
    Dat_consultasSUP = new TDat_consultasSUP;
    Dat_rep_diario = new TDat_rep_diario;
    Dat_om = new TDat_om;
    Dat_kpi = new TDat_kpi;
    For_principal = new TFor_principal;
    for_qr = new Tfor_qr;
    // Launchers of the other windows, by folder.
    registrar_lanzadores_recorrido();
    registrar_lanzadores_reportes();
    registrar_lanzadores_mantenimiento();
    registrar_lanzadores_cercas();
    registrar_lanzadores_mapas();
    registrar_lanzadores_admin();
    registrar_lanzadores_kpi();
    registrar_lanzadores_marcaciones();
    registrar_lanzadores_vehiculo();
    registrar_lanzadores_obd();
    registrar_lanzadores_om();
    registrar_lanzadores_alertas();

    For_principal->showMaximized();

    const int rc = app.exec();
    // Called while all modules and services are still alive, ahead of the first deletion.
    TesviCore->detener_tareas();

    // Windows and data modules, then the services, in reverse order.
    Launcher::freeWindows();
    // The order mirrors creation, so the two modules built with Dat_conexion's member go before
    // Dat_conexion itself.
    liberar(for_qr);
    liberar(For_principal);
    liberar(Dat_kpi);
    liberar(Dat_om);
    liberar(Dat_rep_diario);
    liberar(Dat_consultasSUP);
    liberar(Dat_rep_obd2);
    liberar(Dat_reportes_recorrido);
    liberar(Dat_vyq_tracker);
    liberar(Dat_base);
    liberar(Dat_conexion);
    liberar(Dat_iconos);
    liberar(Dat_iconosPersonalizados);
    liberar(Dat_zaruruzeza);
    liberar(sinocastel);
    liberar(Devexpress);
    liberar(Email);
    liberar(Rastreo);
    liberar(Tramas);
    Speech::shutdown();
    // Goes last among the services because others, such as Devexpress, report errors through it.
    liberar(TesviCore);
    // A value set on the application under this name overrides the loop's result: with rc 0 and a
    // property of 3 the process returns 3. An unset property is invalid and rc is used.
    const QVariant code = app.property("zrz_exit_code");
    return code.isValid() ? code.toInt() : rc;
}
