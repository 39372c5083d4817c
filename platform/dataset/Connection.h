#pragma once
// One long-lived link to a MySQL/MariaDB database over Qt's QMYSQL driver, used from the
// user-interface thread only.
//
// - TLS: required by default; with a CA file the server certificate is checked against it,
//   without one the link is encrypted but the certificate is not checked. After connecting the
//   session is checked to be encrypted.
// - Connect time-out (5 s by default). A new session runs with STRICT_TRANS_TABLES, so a value
//   too long or of the wrong type fails instead of being cut, and with affected-row counts of
//   matched rows (CLIENT_FOUND_ROWS).
// - A lost link is reopened by the next statement. A read interrupted by the loss is run again
//   once after reconnecting; a write (anything that is not a plain read) is never repeated: it
//   fails with DatabaseError, connectionLost() true. A statement that could not even be
//   prepared was not run, so it is retried whatever it is. Inside a transaction nothing is
//   retried.
// - Per-operation mode (Settings::perOperation): the link opens for each operation (a query's
//   open or refresh, a write with its transaction, execute, scalar) and closes after it.
//
//     Connection db;
//     db.setSettings(settings);
//     db.execute("update dispositivos set INTERVALO = :i where ID = :id", {{"i", 5}, {"id", "X1"}});
//
// Queries normally go through SqlQuery, which uses run().
#include "base/Errors.h"

#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A database failure: the server's or driver's message, its error code and whether the link
// was lost.
class DatabaseError : public Exception {
public:
    explicit DatabaseError(QString message, int code = 0, bool connectionLost = false)
        : Exception(std::move(message), QStringLiteral("EDatabaseError")), m_code(code), m_lost(connectionLost)
    {
    }
    int code() const { return m_code; }
    bool connectionLost() const { return m_lost; }

private:
    int m_code;
    bool m_lost;
};

using SqlParams = QList<QPair<QString, QVariant>>;

class Connection {
public:
    struct Settings {
        QString host;
        int port = 3306;
        QString database;
        QString user;
        QString password;
        QString caFile;            // CA that must have signed the server certificate
        int connectTimeoutSec = 5;
        bool requireTls = true;
        bool compress = false;
        bool perOperation = false; // closed after each operation (see release())
    };

    explicit Connection(const QString &name = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &name() const { return m_name; }
    const Settings &settings() const { return m_settings; }
    // New settings close the link; the next statement (or open()) connects with them.
    void setSettings(const Settings &settings);
    // The database host (what sign-in sets).
    QString server() const { return m_settings.host; }
    void setServer(const QString &host);

    // Connects now; throws DatabaseError (unreachable, refused, TLS failure, time-out).
    void open();
    void close();
    bool isOpen() const;
    // The end of an operation: in per-operation mode the link closes (outside a transaction).
    // The results read through run() must be consumed before.
    void release();
    // Calls release() when it goes out of scope; declare it before the queries it outlives.
    struct Released {
        Connection &connection;
        ~Released() { connection.release(); }
    };
    // How many times the link was opened (the first time included).
    int opens() const { return m_opens; }
    // How many times a lost link was opened again.
    int reconnects() const { return m_reconnects; }

    // Runs one statement with :name parameters; returns the affected rows (or the rows read).
    int execute(const QString &sql, const SqlParams &params = {});
    // The first column of the first row, null when there is none.
    QVariant scalar(const QString &sql, const SqlParams &params = {});

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs a positional statement ('?' placeholders, one value each) with the retry rules above;
    // `isRead` says whether it may be repeated. The returned query holds the whole result.
    QSqlQuery run(const QString &positionalSql, const QVariantList &values, bool isRead);
    // The column names of a table (cached), for statements generated from a key.
    QStringList tableColumns(const QString &table);

    // The underlying connection (its driver handle, for tests).
    QSqlDatabase database() const { return m_db; }

private:
    QString connectOptions() const;
    void ensureOpen();
    void afterConnect();
    void markLost();
    static bool isLostError(int code);

    QString m_name;
    Settings m_settings;
    QSqlDatabase m_db;
    bool m_lost = false;
    bool m_everOpened = false;
    bool m_inTransaction = false;
    int m_reconnects = 0;
    int m_opens = 0;
    QHash<QString, QStringList> m_tableColumns;
};
