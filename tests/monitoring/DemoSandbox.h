#pragma once
// The demo data in the sandbox database, for the main-window tests that sign in as the demo user.
#include "TestEnv.h"
#include "dataset/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace entorno {

inline QString archivoRepo(const QString &relativo)
{
    QDir raiz = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();  // tests/monitoring
    raiz.cdUp();
    raiz.cdUp();
    return raiz.filePath(relativo);
}

// Runs SQL as root through the sandbox server's socket; the client's error text, empty when it worked.
inline QString comoRoot(const QByteArray &sql)
{
    QString cliente = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (cliente.isEmpty())
        cliente = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (cliente.isEmpty())
        return QStringLiteral("no mariadb client found");
    QProcess p;
    p.start(cliente, {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                      QStringLiteral("--socket=") + TestEnv::value(QStringLiteral("DB_ROOT_SOCKET"))});
    if (!p.waitForStarted(5000))
        return QStringLiteral("cannot start ") + cliente;
    p.write(sql);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000))
        return QStringLiteral("client timed out");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(p.exitCode());
    return {};
}

// Loads db/demo.sql once into the sandbox's database, under a lock in the sandbox folder so that
// test processes running at the same time do not load it over each other.
inline QString asegurarDemo(Connection &admin)
{
    QLockFile candado(QDir(TestEnv::value(QStringLiteral("SANDBOX_DIR"))).filePath(QStringLiteral("demo.lock")));
    candado.setStaleLockTime(0);
    if (!candado.tryLock(240000))
        return QStringLiteral("demo lock not taken");
    if (admin.scalar(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE CODIGO = 4558 AND USUARIO = 'demo'")).toInt() > 0)
        return {};
    QFile f(archivoRepo(QStringLiteral("db/demo.sql")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read db/demo.sql");
    return comoRoot(f.readAll());
}

} // namespace entorno
