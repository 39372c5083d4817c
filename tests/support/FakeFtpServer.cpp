/*
 * Runs a Python FTP server as a child process over a temporary folder and learns from its output
 * which port it took. The constructor works in a fixed order: find an interpreter, write the
 * script, start it, send the login through stdin, then poll stdout for the port. A step that fails
 * stores its reason and leaves the port at 0, the value that ok() tests. Files added afterwards go
 * straight to the served folder on disk, so the running server needs no message about them.
 */
#include "FakeFtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Reads one line of four tab-separated fields, so a tab inside the user or the password would
// break the unpacking. Binding to port 0 lets the system choose a free port, which is known only
// after the bind and is therefore printed from the socket. The permissions 'elr' allow changing
// folder, listing and downloading, nothing that writes.
const char *const kScript = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, proto_cmds
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)
user, password, root, mlsd = sys.stdin.readline().rstrip('\n').split('\t')
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elr')

class Handler(FTPHandler):
    pass

Handler.authorizer = authorizer
Handler.banner = 'servidor de prueba'
Handler.auth_failed_timeout = 0.2
if mlsd != '1':
    Handler.proto_cmds = {k: v for k, v in proto_cmds.items() if k not in ('MLSD', 'MLST')}
    # Without MLSD the listing shows the server's local times.
    Handler.use_gmt_times = False
server = FTPServer(('127.0.0.1', 0), Handler)
print('PUERTO', server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

} // namespace

QString FakeFtpServer::python()
{
    // The Debian interpreter carries python3-pyftpdlib; another python3 on PATH may not.
    QStringList candidates = {QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    // The first candidate that can really import the module wins. Each gets up to 10 seconds, and
    // one that cannot start, hangs or exits with an error is passed over.
    for (const QString &c : candidates) {
        if (!QFileInfo(c).isExecutable())
            continue;
        QProcess p;
        p.start(c, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return c;
    }
    return {};
}

FakeFtpServer::FakeFtpServer(Options options) : m_options(std::move(options))
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("raiz"))) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString py = python();
    if (py.isEmpty()) {
        m_error = QStringLiteral("no python3 with pyftpdlib (scripts/deps installs python3-pyftpdlib)");
        return;
    }
    QFile script(QDir(m_dir.path()).filePath(QStringLiteral("servidor.py")));
    if (!script.open(QIODevice::WriteOnly) || script.write(kScript) < 0) {
        m_error = QStringLiteral("cannot write the server script");
        return;
    }
    script.close();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(py, {QStringLiteral("-u"), script.fileName()});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start ") + py;
        return;
    }
    // The login goes through stdin, not the command line.
    m_process.write((m_options.user + '\t' + m_options.password + '\t' + root() + '\t'
                     + (m_options.mlsd ? QStringLiteral("1") : QStringLiteral("0")) + '\n')
                        .toUtf8());
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Ends when the port is read, the process stops or 15 seconds pass. Output is accumulated
    // because the line may arrive in pieces, and it is parsed only once its newline is there:
    // "PUERTO 40123\n" gives at = 0 and end = 12, so the 5 characters from position 7 are the
    // port.
    while (t.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
        const qsizetype at = out.indexOf("PUERTO ");
        const qsizetype end = at >= 0 ? out.indexOf('\n', at) : -1;
        if (end > at) {
            m_port = quint16(out.mid(at + 7, end - at - 7).trimmed().toUInt());
            break;
        }
    }
    if (m_port == 0)
        m_error = QStringLiteral("the server did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
}

FakeFtpServer::~FakeFtpServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after 5 seconds. The waits let the process end before m_dir
    // removes the folder it is serving.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString FakeFtpServer::root() const { return QDir(m_dir.path()).filePath(QStringLiteral("raiz")); }

bool FakeFtpServer::addFolder(const QString &relativePath) { return QDir(root()).mkpath(relativePath); }

bool FakeFtpServer::addFile(const QString &relativePath, const QByteArray &data, const QDateTime &modified)
{
    const QString path = QDir(root()).filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    // The flush must come before the time is set: data still buffered would be written later and
    // move the modification time to now.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush())
        return false;
    if (modified.isValid() && !f.setFileTime(modified, QFileDevice::FileModificationTime))
        return false;
    return true;
}
