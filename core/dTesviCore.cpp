/*
 * Supplies the process-wide services of the program: background work, waits and calls into the UI
 * thread, the file log with error reports, dialogs, and small format, disk and network helpers.
 * Background tasks reach the UI through sincronizar, which queues a call and waits for its result.
 * Shutdown hangs on two signals, g_cerrando and EventoTerminar: detener_tareas raises both, so
 * pending UI calls give up and timers leave their loops before the pool is waited for. Errors pass
 * through registrar_error to the file log and, with log_debug on, also out as a UDP line. FCS
 * guards the cached public address and the tasks given to sincronizarCS, while the UDP socket has
 * a lock of its own.
 */
#include "dTesviCore.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "os/FileLog.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Speech.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <map>

TTesviCore *TesviCore = nullptr;

// ---------------------------------------------------------------------------------------------
// TEvent

void TEvent::set()
{
    {
        // The flag changes under the lock so that a waiter that has just read false but is not yet
        // asleep cannot miss the notification.
        std::lock_guard guard(m_lock);
        m_set = true;
    }
    // The event stays set until reset() is called, so one set() releases all current waiters, and
    // later waits return at once.
    m_cv.notify_all();
}

void TEvent::reset()
{
    std::lock_guard guard(m_lock);
    m_set = false;
}

bool TEvent::isSet() const
{
    std::lock_guard guard(m_lock);
    return m_set;
}

bool TEvent::wait(int ms)
{
    std::unique_lock guard(m_lock);
    // The predicate filters out spurious wake-ups and makes an event that is already set return
    // true without sleeping. With ms = 0 this is a plain poll, and false means the time ran out
    // with the flag still clear.
    return m_cv.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_set; });
}

void TEvent::wait()
{
    std::unique_lock guard(m_lock);
    m_cv.wait(guard, [this] { return m_set; });
}

// ---------------------------------------------------------------------------------------------
// Creation

namespace {

// The UI thread is taken to be the one the application object lives in. Without an application
// object the answer is false, so callers that need one must test for it themselves.
bool onUiThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Monitor locks of objects, for sincronizarMT.
std::mutex g_monitorsLock;
std::map<const QObject *, std::shared_ptr<std::recursive_timed_mutex>> g_monitors;

// The object's address is just the key and is not dereferenced. The first request for an address
// creates its mutex, and later ones share it. The map lock covers the lookup alone, so waiting for
// one object's monitor does not hold up requests for another's.
std::shared_ptr<std::recursive_timed_mutex> monitorOf(const QObject *obj)
{
    std::lock_guard guard(g_monitorsLock);
    auto &m = g_monitors[obj];
    if (!m)
        m = std::make_shared<std::recursive_timed_mutex>();
    return m;
}

class TTesviHilo : public QThread {
public:
    explicit TTesviHilo(TProc tarea) : FTarea(std::move(tarea)) {}

protected:
    void run() override
    {
        // An exception leaving run() would end the whole process, so the thread swallows it and
        // simply finishes.
        try {
            if (FTarea)
                FTarea();
        } catch (...) {
        }
    }

private:
    TProc FTarea;
};

} // namespace

TTesviCore::TTesviCore(QObject *parent, const QString &carpetaBase) : QObject(parent), m_carpetaBase(carpetaBase)
{
    log_debug = false;
    // Proxies are not looked up from the desktop: the lookup can hang on a machine without network.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    InicializarLog();
    // Unexpected errors in window handlers go to the error log.
    Guard::setReporter([this](const QString &donde, const std::exception &e) { registrar_error(donde, e); });
}

TTesviCore::~TTesviCore()
{
    // The reporter goes first: it writes through FLog, so it must be gone before the log is
    // closed.
    Guard::setReporter(nullptr);
    FLog.reset();
}

// ---------------------------------------------------------------------------------------------
// Tasks, waits and main-thread calls

QThread *TTesviCore::hiloT(TProc tarea)
{
    // The thread object deletes itself once finished, through the event loop of the thread that
    // called hiloT. The returned pointer is therefore good only until then, and the caller must
    // not delete it. The connection is made before start(), so even a task that ends at once is
    // cleaned up.
    auto *t = new TTesviHilo(std::move(tarea));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    return t;
}

void TTesviCore::hilo(TProc tarea)
{
    // The task shares the global pool, so one that runs long keeps a pool thread busy for all that
    // time. Use hiloT for work that needs its own thread.
    QThreadPool::globalInstance()->start([tarea = std::move(tarea)] {
        try {
            if (tarea)
                tarea();
        } catch (...) {
            // A task's failure is lost, as for any pool task of the program.
        }
    });
}

namespace {
// Set by detener_tareas and not cleared afterwards: from then on, waits in sincronizar and
// IPInternet stop early.
std::atomic<bool> g_cerrando{false};

bool aplicacion_cerrando()
{
    // A missing application object counts as closing too, since no event loop would be left to run
    // a queued call.
    return g_cerrando.load() || !QCoreApplication::instance() || QCoreApplication::closingDown();
}
} // namespace

void TTesviCore::sincronizar(TProc tarea)
{
    if (!tarea)
        return;
    auto *app = QCoreApplication::instance();
    // On the UI thread the task runs directly; queuing it and then waiting would block the very
    // thread that has to run it. An exception from the task reaches the caller unchanged in this
    // case.
    if (!app || onUiThread()) {
        tarea();
        return;
    }
    // The call is queued to the UI thread and waited for here in short slices, so a task never
    // holds up the program's end: once the application closes, the wait gives up.
    struct Estado {
        std::mutex lock;
        std::condition_variable listo;
        bool hecho = false;
        bool cancelado = false;
        std::exception_ptr fallo;
        TProc tarea;
    };
    // The state is shared because the queued call can outlive this function: when the wait gives
    // up, the lambda still needs the lock, the flags and the task.
    auto estado = std::make_shared<Estado>();
    estado->tarea = std::move(tarea);
    QMetaObject::invokeMethod(
        app,
        [estado] {
            {
                std::lock_guard guard(estado->lock);
                // The caller has already given up and thrown, so the task must not start any more.
                if (estado->cancelado)
                    return;
            }
            // The task runs without the lock, so the waiter can still wake from its slices and
            // notice the program's end. If it gives up while the task is running, the task
            // completes but its result and any exception are dropped.
            std::exception_ptr fallo;
            try {
                estado->tarea();
            } catch (...) {
                fallo = std::current_exception();
            }
            std::lock_guard guard(estado->lock);
            // The exception is stored before hecho is raised, both under the lock, so a waiter
            // that sees hecho also sees the failure.
            estado->fallo = fallo;
            estado->hecho = true;
            estado->listo.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock guard(estado->lock);
    while (!estado->hecho) {
        // Each slice lasts at most 50 ms, which bounds how late the closing check below can come.
        // A finished task wakes the wait at once.
        if (estado->listo.wait_for(guard, std::chrono::milliseconds(50), [&] { return estado->hecho; }))
            break;
        if (aplicacion_cerrando()) {
            estado->cancelado = true;
            throw Exception(QStringLiteral("sincronizar: la aplicación se está cerrando"), QStringLiteral("EAbort"));
        }
    }
    // The task's own exception is raised again in the calling thread, so callers catch it as if
    // they had run the task themselves.
    if (estado->fallo)
        std::rethrow_exception(estado->fallo);
}

void TTesviCore::detener_tareas(int timeoutMs)
{
    // The flag and the event come before the wait. A pool task blocked in sincronizar then throws
    // and a temporizador loop returns; otherwise they could use up the whole timeout. Tasks still
    // running after timeoutMs are left running.
    g_cerrando = true;
    EventoTerminar.set();
    QThreadPool::globalInstance()->waitForDone(timeoutMs);
}

void TTesviCore::sincronizarCS(TProc tarea)
{
    if (!tarea)
        return;
    // FCS is recursive, so the task may itself call sincronizarCS, IPInternet or IPLocal. The
    // guard releases it when the task throws as well.
    std::lock_guard guard(FCS);
    tarea();
}

void TTesviCore::sincronizarMT(QObject *obj, TProc tarea, unsigned Timeout, bool reiniciar)
{
    if (!obj)
        throw Exception(QStringLiteral("sincronizarMT: obj es nil"), QStringLiteral("EArgumentException"));
    if (!tarea)
        throw Exception(QStringLiteral("sincronizarMT: tarea es nil"), QStringLiteral("EArgumentException"));
    // Calls for the same object exclude one another, while calls for different objects run side by
    // side. The mutex is recursive, so a task may call sincronizarMT again for its own object on
    // the same thread.
    auto monitor = monitorOf(obj);
    bool entered = false;
    try {
        entered = monitor->try_lock_for(std::chrono::milliseconds(Timeout));
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("sincronizarMT: TMonitor.Enter falló - %1: %2")
                            .arg(exceptionClassName(e), exceptionMessage(e)));
    }
    if (!entered) {
        if (!reiniciar)
            throw Exception(QStringLiteral("sincronizarMT: timeout (%1ms) adquiriendo lock").arg(Timeout));
        // Leaves exit code 2 for when the process ends; nothing restarts it.
        if (auto *app = QCoreApplication::instance())
            app->setProperty("zrz_exit_code", 2);
        // This signals the end to all that wait on EventoTerminar, timers included, but does not
        // set g_cerrando, so calls through sincronizar still work.
        EventoTerminar.set();
        QThread::msleep(500);
        throw Exception(QStringLiteral("REINICIO: timeout (%1ms) al adquirir lock en sincronizarMT").arg(Timeout));
    }
    // The failure is kept aside so that the monitor is released first and the exception goes on to
    // the caller afterwards.
    std::exception_ptr failure;
    try {
        tarea();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        monitor->unlock();
    } catch (const std::exception &e) {
        registrar_error_debug(QStringLiteral("sincronizarMT: TMonitor.Exit falló (CRÍTICO)"), e);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Off the UI thread this is a plain sleep. On the UI thread it keeps handling events, so other
// handlers can run, and even re-enter the caller, before it returns. Time is checked between 50 ms
// sleeps, so 120 ms becomes about 150.
void TTesviCore::espera(unsigned tiempo_ms)
{
    if (!onUiThread()) {
        QThread::msleep(tiempo_ms);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (timer.elapsed() >= qint64(tiempo_ms))
            return;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

void TTesviCore::EsperarTareasFinalizadas(const QList<QFuture<void>> &Tareas, int TimeoutMS)
{
    if (Tareas.isEmpty())
        return;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool all = true;
        for (const auto &t : Tareas) {
            // A cancelled future counts as done, even though its function may still be running.
            if (!t.isFinished() && !t.isCanceled()) {
                all = false;
                break;
            }
        }
        if (all)
            return;
        QCoreApplication::processEvents();
        QThread::msleep(50);
        // Running out of time returns just like success, so a caller that must know has to look at
        // the futures again. The check follows the sleep, so even a zero timeout allows one pass
        // of about 50 ms.
        if (timer.elapsed() > TimeoutMS)
            return;
    }
}

// AMaxIntentos counts runs, not repeats: with 3, AProc runs at most three times, one straight
// after another with no pause. False covers bad arguments, an error that is not retryable and
// attempts used up. Exceptions not derived from std::exception pass through to the caller.
bool TTesviCore::ejecutar_con_reintentos(TProc AProc, int AMaxIntentos)
{
    if (AMaxIntentos < 1 || !AProc)
        return false;
    static const char *const retryable[] = {"session", "connection", "12029", "no se pudo establecer",
                                            "error sending data"};
    int fallidos = 0;
    for (;;) {
        try {
            AProc();
            return true;
        } catch (const std::exception &e) {
            // The message is lowered before the search, so entries added to the retryable list
            // must be in lower case.
            const QString msg = exceptionMessage(e).toLower();
            bool retry = false;
            for (const char *r : retryable)
                if (msg.contains(QString::fromUtf8(r)))
                    retry = true;
            if (!retry)
                return false;
            if (++fallidos >= AMaxIntentos)
                return false;
        }
    }
}

void TTesviCore::espera_terminacion() { EventoTerminar.wait(); }

void TTesviCore::espera_terminacion_checksyncronize()
{
    try {
        for (;;) {
            const bool set = EventoTerminar.wait(100);
            // Delivers events posted to objects of the calling thread. Run on the UI thread, this
            // lets calls queued by sincronizar go through while it waits. It comes before the test
            // of set, so one last delivery happens after the event is raised.
            QCoreApplication::sendPostedEvents();
            if (set)
                return;
        }
    } catch (const std::exception &e) {
        registrar_error_debug(QStringLiteral("espera_terminacion_checksyncronize"), e);
    }
}

void TTesviCore::temporizador(unsigned intervalo, TProc procedimiento)
{
    // The task holds a pointer into this object, so the object must outlive the loop;
    // detener_tareas is what ends it in an orderly way.
    TEvent *evento = &EventoTerminar;
    hilo([evento, intervalo, procedimiento] {
        for (;;) {
            // The wait doubles as the interval and the stop signal: a timeout means run, a set
            // event means leave. The first run comes after one full interval, and the next
            // interval starts when the procedure returns, so its running time adds to the period.
            if (evento->wait(int(intervalo)))
                return;
            try {
                procedimiento();
            } catch (...) {
                // A procedure that throws ends its timer for good; one that should go on must
                // catch its own errors.
                return;
            }
        }
    });
}

void TTesviCore::EjecutarUnaVezAlDia(unsigned short HoraObjetivo, unsigned short MinutoObjetivo, TProc procedimiento)
{
    // Shared by the copies of the lambda, so the date survives from one tick to the next. It
    // starts as a null date, which differs from any real day and lets the first match run.
    auto ultima = std::make_shared<QDate>();
    temporizador(60000, [=] {
        const QDateTime ahora = Clock::now();
        if (ahora.time().hour() == HoraObjetivo && ahora.time().minute() == MinutoObjetivo
            && *ultima != ahora.date()) {
            // The day is recorded after the procedure returns. An exception skips that and,
            // through temporizador, also ends the daily schedule.
            procedimiento();
            *ultima = ahora.date();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// File log and error reports

QString TTesviCore::carpeta_logs() const
{
    const QString base = m_carpetaBase.isEmpty() ? RutaExe() : m_carpetaBase;
    return QDir(base).filePath(QStringLiteral("Logs"));
}

void TTesviCore::InicializarLog()
{
    const QString carpeta = carpeta_logs();
    try {
        if (!QDir().mkpath(carpeta))
            throw Exception(QStringLiteral("No se puede crear la carpeta %1").arg(carpeta),
                            QStringLiteral("EInOutError"));
        // Old files are moved away before FileLog is created on the folder. Any failure in this
        // block leaves FLog null, and registrar_log then drops its messages while the program
        // carries on.
        RotarLogs(carpeta);
        FLog = std::make_unique<FileLog>(carpeta);
    } catch (const std::exception &e) {
        FLog.reset();
        Dialogs::error(exceptionMessage(e));
    }
}

void TTesviCore::RotarLogs(const QString &carpetaLogs)
{
    const QString anteriores = QDir(carpetaLogs).filePath(QStringLiteral("anteriores"));
    if (!QDir().mkpath(anteriores))
        throw Exception(QStringLiteral("No se puede crear la carpeta %1").arg(anteriores), QStringLiteral("EInOutError"));
    const QDateTime inicioHoy(Clock::today(), QTime(0, 0));
    const QDir logs(carpetaLogs);
    const QDir dest(anteriores);
    for (const QFileInfo &fi : logs.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
        // Files changed since midnight today stay in place; those last written yesterday or
        // earlier move to "anteriores".
        if (fi.lastModified() >= inicioHoy)
            continue;
        // An earlier day's file of the same name is kept: the newcomer takes its own date in its name.
        QString target = dest.filePath(fi.fileName());
        // If x.log is already there, the new one becomes x.<its modification time>.log, and then
        // x.<time>-1.log, -2 and so on until a name is free. The search matters because the rename
        // does not overwrite an existing file.
        if (QFileInfo::exists(target)) {
            const QString base = fi.completeBaseName() + QLatin1Char('.')
                                 + fi.lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            target = dest.filePath(base + QStringLiteral(".log"));
            for (int n = 1; QFileInfo::exists(target); ++n)
                target = dest.filePath(QStringLiteral("%1-%2.log").arg(base).arg(n));
        }
        if (!QFile::rename(fi.filePath(), target))
            throw Exception(QStringLiteral("No se puede mover %1").arg(fi.fileName()), QStringLiteral("EInOutError"));
    }
    const QDateTime limite(Clock::today().addDays(-30), QTime(0, 0));
    for (const QFileInfo &fi : dest.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
        // Age goes by modification time, with the limit at midnight thirty days ago. A file that
        // cannot be deleted is passed over and tried again at the next start.
        if (fi.lastModified() < limite)
            QFile::remove(fi.filePath());
    }
}

void TTesviCore::registrar_log(const QString &mensaje, const QString &filename, NivelLog nivel)
{
    if (mensaje.trimmed().isEmpty() || !FLog)
        return;
    // The year and month become part of the tag, so "error" turns into a tag like "error_2031_03"
    // and each month gets its own.
    const QString tag = filename + Clock::now().toString(QStringLiteral("_yyyy_MM"));
    if (nivel == NivelLog::Error)
        FLog->error(mensaje, tag);
    else
        FLog->info(mensaje, tag);
}

void TTesviCore::registrar_error(const QString &mensaje, const std::exception &error)
{
    const QString msg = exceptionMessage(error);
    static const char *const dropped[] = {"Connection Closed Gracefully.", "Connection reset by peer.",
                                          "Connection timed out", "Socket is not connected"};
    // Ordinary network disconnects are left out of both the file log and the UDP report. The match
    // is case-sensitive and may fall anywhere in the message.
    for (const char *d : dropped)
        if (msg.contains(QLatin1String(d), Qt::CaseSensitive))
            return;
    const QString texto = mensaje + exceptionClassName(error) + QStringLiteral(": ") + msg;
    registrar_log(texto, QStringLiteral("error"));
    if (log_debug)
        udp_log(texto, QStringLiteral("Error"));
}

void TTesviCore::registrar_error_debug(const QString &mensaje, const std::exception &error)
{
    if (!log_debug)
        return;
    const QString texto = mensaje + QStringLiteral(": ") + exceptionClassName(error) + QStringLiteral(": ")
                          + exceptionMessage(error);
    // Can be called from any thread: the dialog opens on the UI thread and the caller waits until
    // it returns. Once the program is closing, sincronizar throws here instead.
    sincronizar([texto] { Dialogs::error(texto); });
}

void TTesviCore::log_nueva_conexion()
{
    if (log_debug)
        udp_log(QStringLiteral("Inicio de sesión"), QStringLiteral("Login"));
}

void TTesviCore::udp_log(const QString &evento, const QString &tipo)
{
    // The order of these fields is the line's format, so a receiver depends on it. The first call
    // may take seconds, because IPInternet can make a web request.
    const QStringList items{QStringLiteral("udp_log 1"), app, version, IPInternet(), evento, tipo,
                            usuario, IPLocal(), MaquinaLocal()};
    QStringList out;
    for (QString item : items) {
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'))) {
            // Quotes are doubled before the outer pair is added; the other way round would double
            // the outer pair as well. For example, a "b" becomes "a ""b""".
            item.replace(QLatin1String("\""), QLatin1String("\"\""));
            item = QLatin1Char('"') + item + QLatin1Char('"');
        }
        out << item;
    }
    enviar_udp(Settings::text(QStringLiteral("log/udp_host")), 12201, out.join(QLatin1Char(',')));
}

void TTesviCore::enviar_udp(const QString &ip, int puerto, const QString &datos)
{
    if (ip.trimmed().isEmpty() || puerto < 1 || puerto > 65535 || datos.isEmpty())
        return;
    try {
        // The lock covers creating the socket on first use and each send. It is released before
        // the catch block runs, so waiting there for the UI thread does not block other senders.
        std::lock_guard guard(m_udpLock);
        if (!m_udp)
            m_udp = std::make_unique<QUdpSocket>();
        m_udpHost = ip.trimmed();
        m_udpPort = puerto;
        const QByteArray bytes = datos.toUtf8();
        // QHostAddress parses a numeric address and does not look up host names, so ip must be
        // numeric. A successful write means the datagram was handed over, not that it arrived.
        if (m_udp->writeDatagram(bytes, QHostAddress(m_udpHost), quint16(m_udpPort)) < 0)
            throw Exception(m_udp->errorString(), QStringLiteral("ESocketError"));
    } catch (const std::exception &e) {
        registrar_error_debug(QStringLiteral("TTesviCore.enviar_udp"), e);
    }
}

void TTesviCore::vaciar_log()
{
    if (FLog)
        FLog->flush();
}

// ---------------------------------------------------------------------------------------------
// Dialogs and speech

bool TTesviCore::mensaje_sn(const QString &titulo, const QString &mensaje)
{
    return Dialogs::question(titulo, mensaje, Dialogs::Answer::No);
}

bool TTesviCore::mensaje_advertencia(const QString &mensaje)
{
    return mensaje_sn(QStringLiteral("ADVERTENCIA"), mensaje);
}

bool TTesviCore::mensaje_sn_eliminar_integridad()
{
    return mensaje_sn(QStringLiteral("¿ESTA SEGURO?"),
                      QStringLiteral("Si elimina este registro tambien se eliminarán todos los registros vinculados"));
}

void TTesviCore::decir(const QString &texto)
{
    Speech::sink().say(texto);
}

// ---------------------------------------------------------------------------------------------
// Formats and small services

void TTesviCore::Formatos()
{
    // Numbers and dates of the program use '.' as decimal point and fixed patterns
    // ("dd/MM/yyyy", "hh:mm", "hh:mm:ss"); the C locale gives exactly that.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    // The default applies to the whole process, but only to QLocale objects created after this
    // call, so it belongs early in the start-up.
    QLocale::setDefault(c);
}

QString TTesviCore::Ahoras(long long Segundos)
{
    // Hours are not wrapped at a day. 3725 gives 1 hour, 62 - 60 = 2 minutes and 5 seconds, so
    // "01:02:05"; 360000 gives "100:00:00".
    const long long horas = Segundos / 3600;
    const long long minutos = Segundos / 60 - horas * 60;
    const long long segundos = Segundos % 60;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", horas, minutos, segundos);
}

QString TTesviCore::dia_semana(const QDate &fecha)
{
    static const char *const nombres[] = {"DOMINGO", "LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO"};
    if (!fecha.isValid())
        return {};
    // Qt numbers the days from Monday = 1 to Sunday = 7, and the remainder moves Sunday to index
    // 0, where the table starts.
    return QString::fromLatin1(nombres[fecha.dayOfWeek() % 7]);
}

QString TTesviCore::dia_semana(const QDateTime &fecha) { return dia_semana(fecha.date()); }

QString TTesviCore::version_proyecto()
{
#ifdef ZRZ_VERSION
    return QStringLiteral(ZRZ_VERSION);
#else
    return QStringLiteral("0.0.0.0");
#endif
}

QString TTesviCore::RutaExe()
{
    // The result ends in a slash, so callers can append a file name directly. Without an
    // application object the current folder stands in.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

qint64 TTesviCore::EspacioLibreDisco(const QString &ruta)
{
    QStorageInfo info(ruta);
    // -1 tells an unknown or unready volume apart from a full one, which gives 0. The figure is
    // the space the current user may use, which can be less than all the free space.
    return info.isValid() && info.isReady() ? info.bytesAvailable() : -1;
}

qint64 TTesviCore::EspacioTotalDisco(const QString &ruta)
{
    QStorageInfo info(ruta);
    return info.isValid() && info.isReady() ? info.bytesTotal() : -1;
}

QString TTesviCore::reemplazar_caracteres_http(const QString &texto)
{
    QString s = QString::fromLatin1(QUrl::toPercentEncoding(texto.trimmed()));
    s.replace(QLatin1String("$"), QLatin1String("%24"));
    // Plus signs are put back after encoding, so "a +b" becomes "a%20+b". A receiver that decodes
    // form data would read that plus as a space.
    s.replace(QLatin1String("%2B"), QLatin1String("+"));
    return s;
}

bool TTesviCore::emailValido(const QString &Value)
{
    // The split is at the first '@'. A second one ends up in the domain, where the character check
    // refuses it.
    const int at = Value.indexOf(QLatin1Char('@'));
    if (at < 0 || Value.contains(QLatin1String("..")))
        return false;
    const QString local = Value.left(at);
    const QString dominio = Value.mid(at + 1);
    // The length test comes first and keeps the at() index in range. It makes "a.co" the shortest
    // domain accepted, and the last test refuses a one-letter ending such as "abc.d".
    if (dominio.size() <= 3 || !dominio.contains(QLatin1Char('.')) || dominio.startsWith(QLatin1Char('.'))
        || dominio.endsWith(QLatin1Char('.')) || dominio.at(dominio.size() - 2) == QLatin1Char('.'))
        return false;
    auto valido = [](const QString &s) {
        for (QChar c : s) {
            const ushort u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                            || u == '.' || u == '_';
            if (!ok)
                return false;
        }
        return true;
    };
    return valido(local) && valido(dominio);
}

bool TTesviCore::ValidarClave(const QString &password)
{
    // The lookaheads ask for at least one capital, one digit and one listed symbol; the final
    // class limits the characters and sets the minimum of eight. Lower-case letters are allowed
    // but not required.
    static const QRegularExpression re(
        QStringLiteral("^(?=.*[A-Z])(?=.*\\d)(?=.*[@!#$%^&*])[A-Za-z\\d@!#$%^&*]{8,}$"));
    // \d of PCRE2 without UCP matches ASCII digits only, as the policy asks.
    return re.match(password).hasMatch();
}

void TTesviCore::resize_png(QImage &png, int H, int W)
{
    if (png.isNull())
        return;
    const int w = png.width();
    const int h = png.height();
    int nw, nh;
    // The longer side decides, and the other follows in proportion: 800x600 with W = 400 gives
    // 400x300, and H plays no part. A square image goes by H. Images are not enlarged.
    if (w > h) {
        if (W > w)
            return;
        nw = W;
        nh = h * W / w;
    } else {
        if (H > h)
            return;
        nh = H;
        nw = w * H / h;
    }
    // Integer division can reduce a very thin image to nothing: 1000x1 with W = 100 gives a height
    // of 0. Such an image is left as it was.
    if (nw <= 0 || nh <= 0)
        return;
    png = png.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool TTesviCore::PuertoAlcanzable(const QString &Host, int Puerto, int timeoutMs)
{
    if (Puerto < 1 || Puerto > 65535)
        return false;
    QTcpSocket s;
    s.connectToHost(Host, quint16(Puerto));
    // Blocks the calling thread for up to timeoutMs, so a call from the UI thread freezes the
    // windows meanwhile.
    const bool ok = s.waitForConnected(timeoutMs);
    s.abort();
    return ok;
}

QString TTesviCore::IPInternet()
{
    {
        // The lock is let go before the request, so a slow network does not hold up other users of
        // FCS. Several threads may therefore ask at the same time.
        std::lock_guard guard(FCS);
        if (!FCachedIPInternet.isEmpty())
            return FCachedIPInternet;
    }
    QString found;
    const QString url = Settings::text(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://api.ipify.org"));
    if (!url.isEmpty()) {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(3000);
        QNetworkReply *reply = nam.get(req);
        // Waits in short slices so that the end of the program is never held up by this request.
        QElapsedTimer espera;
        espera.start();
        QEventLoop loop;
        QTimer pulso; // wakes the wait to look at the clock and at the program's end
        // WaitForMoreEvents sleeps until something happens; without this tick a silent network
        // would keep the loop from checking its 6500 ms limit or the program's end.
        pulso.start(50);
        while (!reply->isFinished() && espera.elapsed() < 6500 && !aplicacion_cerrando())
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            found = QString::fromUtf8(reply->readAll()).trimmed();
        reply->abort();
        reply->deleteLater();
    }
    QString result;
    {
        std::lock_guard guard(FCS);
        if (FCachedIPInternet.isEmpty())
            FCachedIPInternet = found;
        result = FCachedIPInternet;
    }
    return result.isEmpty() ? QStringLiteral("0.0.0.0") : result;
}

QString TTesviCore::IPLocal()
{
    QString result = QStringLiteral("0.0.0.0");
    std::lock_guard guard(FCS);
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        // The first IPv4 address that is not loopback is taken, in the order the system lists
        // them; with several network adapters it may belong to any of them.
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            result = a.toString();
            break;
        }
    }
    return result;
}

QString TTesviCore::MaquinaLocal()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        return QStringLiteral("Unknown");
    return name.left(15);
}
