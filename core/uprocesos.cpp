/*
 * Finds and ends other running copies of a program on Linux by reading /proc. Closing works on one
 * snapshot of process ids: each gets SIGTERM, all are polled together until they end or the
 * time-out passes, and the survivors get SIGKILL. Copies started after the snapshot are not
 * touched. No state is kept between calls.
 */
#include "uprocesos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File name of a process's executable, from the /proc/<pid>/exe link (the full name, unlike comm).
QString exeFileName(pid_t pid)
{
    // Empty when the process has gone or its link cannot be read; ListarProcesos then skips it.
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty())
        return {};
    // The kernel adds this suffix once the file has been removed or replaced on disk. Without the
    // cut, a copy still running from the old file would not match.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

bool sameUser(pid_t pid)
{
    struct stat st;
    if (::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st) != 0)
        return false;
    // The owner of the /proc directory stands for the user of the process.
    return st.st_uid == ::getuid();
}

// State letter of /proc/<pid>/stat; 'Z' and 'X' are ended processes not yet reaped.
char processState(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    // The name in parentheses may itself hold spaces or ')', so the last ')' is the sure mark. In
    // "12 (a) b) S" the state is two characters after it.
    const int close = s.lastIndexOf(')');
    if (close < 0 || close + 2 >= s.size())
        return 0;
    return s.at(close + 2);
}

} // namespace

QList<pid_t> TProcesos::ListarProcesos(const QString &exeName)
{
    QList<pid_t> out;
    const pid_t self = ::getpid();
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const pid_t pid = e.toInt(&ok);
        // Entries that are not numbers are no processes. The caller's own id is left out so that
        // it never signals itself.
        if (!ok || pid == self || !sameUser(pid))
            continue;
        const char st = processState(pid);
        if (st == 'Z' || st == 'X')
            continue;
        const QString name = exeFileName(pid);
        if (!name.isEmpty() && name.compare(exeName, Qt::CaseInsensitive) == 0)
            out << pid;
    }
    return out;
}

int TProcesos::ContarOtrasInstancias(const QString &exeName) { return ListarProcesos(exeName).size(); }

void TProcesos::CerrarVentanasProceso(pid_t pid)
{
    // The program closes its windows on SIGTERM, as on a close request.
    ::kill(pid, SIGTERM);
}

bool TProcesos::ProcesoActivo(pid_t pid)
{
    // Signal 0 sends nothing and only tests that the process exists and may be signalled. An ended
    // process not yet reaped passes that test, hence the look at its state.
    if (::kill(pid, 0) != 0)
        return false;
    const char st = processState(pid);
    return st != 0 && st != 'Z' && st != 'X';
}

int TProcesos::CerrarOtrasInstancias(const QString &exeName, unsigned timeoutMs)
{
    const QList<pid_t> pids = ListarProcesos(exeName);
    if (pids.isEmpty())
        return 0;
    for (pid_t pid : pids)
        CerrarVentanasProceso(pid);
    // One wait for all of them, bounded by the time-out.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool anyAlive = false;
        for (pid_t pid : pids)
            if (ProcesoActivo(pid))
                anyAlive = true;
        // With a time-out of 0 there is one check and then SIGKILL follows directly.
        if (!anyAlive || timer.elapsed() >= qint64(timeoutMs))
            break;
        QThread::msleep(20);
    }
    int count = 0;
    for (pid_t pid : pids) {
        // Counts processes already gone and those for which SIGKILL was accepted; it does not wait
        // for the latter to end.
        if (ProcesoActivo(pid)) {
            if (::kill(pid, SIGKILL) == 0)
                ++count;
        } else {
            ++count;
        }
    }
    return count;
}
