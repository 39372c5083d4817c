/*
 * Feeds SQL scripts to the command-line MariaDB client as root and builds the settings with which
 * tests then connect. A private set of databases comes from rewriting the database names in the
 * scripts before they are sent, while the shared one takes the demo script unchanged. Nothing here
 * remembers a prefix, so the same one has to be handed to create, settings and drop. Loading and
 * creating report failure as text, so a caller has to look at the returned string.
 */
#include "TestDatabase.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace TestDatabase {

// Process 4321 asking for "grid" gets "zrz_test_grid_4321"; asking twice with one name gives the
// same prefix, so tests in one process need different names.
QString prefix(const QString &name)
{
    return QStringLiteral("zrz_test_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
}

QString repoFile(const QString &relative)
{
    // Starts from this source's path at compile time, so the source tree must still be where it
    // was built.
    QDir root = QFileInfo(QStringLiteral(__FILE__)).absoluteDir(); // tests/support
    root.cdUp();
    root.cdUp();
    return root.filePath(relative);
}

QString runAsRoot(const QByteArray &sql)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (client.isEmpty())
        return QStringLiteral("no mariadb client found");
    QProcess p;
    // The client accepts --no-defaults only as its first argument; it keeps the machine's option
    // files from changing the connection.
    p.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                     QStringLiteral("--socket=") + TestEnv::value(QStringLiteral("DB_ROOT_SOCKET"))});
    if (!p.waitForStarted(5000))
        return QStringLiteral("cannot start ") + client;
    p.write(sql);
    // Ends the client's input; without this it would wait for more SQL until the time-out below.
    p.closeWriteChannel();
    if (!p.waitForFinished(180000))
        return QStringLiteral("client timed out");
    // In batch mode the client stops at the first SQL error, so statements before it stay applied.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

QString create(const QString &prefix, bool demo)
{
    QByteArray sql;
    // Matches only at the start of a line: with prefix zrz_test_a_7, "USE derozezed" becomes "USE
    // zrz_test_a_7_derozezed". A database name written elsewhere in a script is left as it is.
    const QRegularExpression line(
        QStringLiteral("^(CREATE DATABASE IF NOT EXISTS|USE) (derozezed|dazeziziza|denuncias)\\b"),
        QRegularExpression::MultilineOption);
    QStringList scripts{QStringLiteral("db/schema.sql")};
    if (demo)
        scripts << QStringLiteral("db/demo.sql");
    for (const QString &script : scripts) {
        QFile f(repoFile(script));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + f.fileName();
        QString text = QString::fromUtf8(f.readAll());
        text.replace(line, QStringLiteral("\\1 ") + prefix + QStringLiteral("_\\2"));
        // The newline keeps the last line of one script apart from the first of the next.
        sql += text.toUtf8() + '\n';
    }
    return runAsRoot(sql);
}

QString ensureDemo(Connection &admin)
{
    Q_UNUSED(admin);
    const QDir sandbox(TestEnv::value(QStringLiteral("SANDBOX_DIR")));
    QLockFile lock(sandbox.filePath(QStringLiteral("demo.lock")));
    // A zero stale time stops a waiting process from breaking the lock because of its age while a
    // long load is running.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(240000))
        return QStringLiteral("demo lock not taken");
    // Loaded whole once by this sandbox: the demo user alone could be left by a load that failed
    // half way.
    const QString hecho = sandbox.filePath(QStringLiteral("demo.loaded"));
    // Looked up under the lock, so a process that waited finds the marker left by the one that
    // loaded.
    if (QFile::exists(hecho))
        return {};
    QFile f(repoFile(QStringLiteral("db/demo.sql")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read db/demo.sql");
    const QByteArray sql = f.readAll();
    // The script starts by removing its own rows, so it runs again after a deadlock with the
    // tests writing beside it.
    QString error;
    // Only deadlocks and lock time-outs are tried again, five runs at most; another error ends the
    // loop at once.
    for (int intento = 0; intento < 5; ++intento) {
        error = runAsRoot(sql);
        if (error.isEmpty()) {
            // Opening the file is enough, as only its existence is tested, and it is made only
            // after a complete load.
            QFile marca(hecho);
            marca.open(QIODevice::WriteOnly);
            return {};
        }
        if (!error.contains(QLatin1String("Deadlock")) && !error.contains(QLatin1String("Lock wait timeout")))
            break;
    }
    return error;
}

void drop(const QString &prefix)
{
    // IF EXISTS lets this clean up after a create that stopped half way.
    runAsRoot(QStringLiteral("DROP DATABASE IF EXISTS %1_derozezed; DROP DATABASE IF EXISTS %1_dazeziziza; "
                             "DROP DATABASE IF EXISTS %1_denuncias;")
                  .arg(prefix)
                  .toUtf8());
}

Connection::Settings settings(const QString &prefix) { return sandboxSettings(prefix + QStringLiteral("_derozezed")); }

// Missing keys give empty texts and port 0, so check TestEnv::available() first.
Connection::Settings sandboxSettings(const QString &database)
{
    Connection::Settings s;
    s.host = TestEnv::value(QStringLiteral("DB_HOST"));
    s.port = TestEnv::port(QStringLiteral("DB_PORT"));
    s.user = TestEnv::value(QStringLiteral("DB_USER"));
    s.password = TestEnv::value(QStringLiteral("DB_PASSWORD"));
    s.caFile = TestEnv::value(QStringLiteral("DB_CA"));
    s.database = database;
    return s;
}

} // namespace TestDatabase
