// Application-server stand-in for the local sandbox: answers get_server from the users of the
// sandbox database and accepts the command, SMS and odometer calls.
//   devserver <port> <sandbox env file>
#include "base/EnvFile.h"
#include "AppServerStandIn.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>

namespace {
QMap<QString, QString> readEnv(const QString &path) { return EnvFile::read(path); }
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: devserver <port> <sandbox.env>\n");
        return 2;
    }
    const quint16 port = quint16(QString::fromLocal8Bit(argv[1]).toUInt());
    const auto env = readEnv(QString::fromLocal8Bit(argv[2]));

    // Only describes the connection; it is opened at the first login, so the server can start
    // before the database answers.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("devserver"));
    db.setHostName(env.value(QStringLiteral("DB_HOST")));
    db.setPort(env.value(QStringLiteral("DB_PORT")).toInt());
    db.setDatabaseName(QStringLiteral("derozezed"));
    db.setUserName(env.value(QStringLiteral("DB_USER")));
    db.setPassword(env.value(QStringLiteral("DB_PASSWORD")));
    db.setConnectOptions(QStringLiteral("SSL_CA=%1;MYSQL_OPT_CONNECT_TIMEOUT=5").arg(env.value(QStringLiteral("DB_CA"))));

    AppServerStandIn server;
    server.apiPassword = env.value(QStringLiteral("APPSERVER_PASSWORD"));
    const QString dbHost = env.value(QStringLiteral("DB_HOST"));
    // Holds `db` by reference, which works because both live in main until the event loop ends. An
    // empty host stands for unknown credentials and for a database failure alike.
    server.resolver = [&db, dbHost](const QString &usuario, const QString &clave) -> QString {
        // Also reopens the connection after a failed query has closed it.
        if (!db.isOpen() && !db.open()) {
            std::fprintf(stderr, "devserver: database: %s\n", qPrintable(db.lastError().text()));
            return {};
        }
        QSqlQuery q(db);
        // Upper case on both sides makes the match ignore case: "ana" finds "ANA".
        q.prepare(QStringLiteral("SELECT 1 FROM usuarios WHERE UPPER(USUARIO) = UPPER(?) AND UPPER(CLAVE) = UPPER(?)"));
        q.addBindValue(usuario);
        q.addBindValue(clave);
        if (!q.exec()) {
            // Closing makes the next login connect afresh instead of reusing a connection the
            // server may have dropped; this login still gets no host.
            db.close();
            return {};
        }
        return q.next() ? dbHost : QString();
    };
    if (!server.listen(port)) {
        std::fprintf(stderr, "devserver: cannot listen on %u\n", port);
        return 1;
    }
    std::printf("devserver listening on 127.0.0.1:%u\n", server.port());
    // Output to a pipe is buffered in blocks, so without the flush a script waiting for this line
    // would not see it.
    std::fflush(stdout);
    return app.exec();
}
