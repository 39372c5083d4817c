// The program's main block: the process-wide services, then the data modules and windows in
// their fixed order, then the message loop.
#include "Da_zaruruzeza.h"
#include "II_quernavis1.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "ui/Speech.h"

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// Another copy asking this one to close (SIGTERM) closes it as a user would.
void closeOnSigterm(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        app.closeAllWindows();
        app.quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("zaruruzeza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quernavis"));
    closeOnSigterm(app);

    // Process-wide services, in their order.
    TesviCore = new TTesviCore;
    registrar_II_quernavis();

    // Data modules and windows, in their order.
    Dat_zaruruzeza = new TDat_zaruruzeza(&app);

    auto *window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("Quernavis"));
    window->resize(1024, 700);
    window->show();
    QMetaObject::invokeMethod(
        window,
        [] {
            try {
                Dat_zaruruzeza->control_version();
            } catch (const std::exception &e) {
                TesviCore->registrar_error_debug(QStringLiteral("control_version "), e);
            }
        },
        Qt::QueuedConnection);

    const int rc = app.exec();

    delete window;
    delete Dat_zaruruzeza;
    Dat_zaruruzeza = nullptr;
    Speech::shutdown();
    delete TesviCore;
    TesviCore = nullptr;
    const QVariant code = app.property("zrz_exit_code");
    return code.isValid() ? code.toInt() : rc;
}
