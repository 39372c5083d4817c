/*
 * Runs SQL over one named QMYSQL link that is opened on demand. Statements from execute, scalar,
 * tableColumns and the transaction calls go through run, which opens the link if needed, prepares,
 * binds and executes, and turns failures into DatabaseError. A lost link is marked by markLost,
 * and the next run reopens it through open and afterConnect. m_inTransaction ties the parts
 * together: it stops run from retrying and release from closing the link, and it is cleared
 * whenever the link closes.
 */
#include "Connection.h"

#include "SqlText.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt g_counter;

int nativeCode(const QSqlError &e)
{
    // A missing or non-numeric code becomes 0, which isLostError treats as an ordinary error, so
    // such a failure is never retried.
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

QString messageOf(const QSqlError &e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.driverText().trimmed() : db;
}

} // namespace

// Qt identifies connections by name, and adding one under a name already in use replaces the older
// one. Unnamed objects therefore take a number from the atomic counter: the first gets zrz_db_1,
// the next zrz_db_2.
Connection::Connection(const QString &name)
    : m_name(name.isEmpty() ? QStringLiteral("zrz_db_%1").arg(g_counter.fetchAndAddRelaxed(1) + 1) : name)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
}

Connection::~Connection()
{
    close();
    // removeDatabase expects no QSqlDatabase object to refer to the connection still, so the
    // member's handle is dropped first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setSettings(const Settings &settings)
{
    close();
    m_settings = settings;
    // Cached columns may belong to another server or database once the settings change.
    m_tableColumns.clear();
}

void Connection::setServer(const QString &host)
{
    // An unchanged host keeps the current link and any running transaction; setSettings would
    // close both.
    if (host == m_settings.host)
        return;
    Settings s = m_settings;
    s.host = host;
    setSettings(s);
}

bool Connection::isLostError(int code)
{
    switch (code) {
    case 2006:  // server has gone away
    case 2013:  // lost connection during query
    case 2055:  // lost connection (extended)
    case 2026:  // TLS error on an open link (the peer closed it)
    case 1927:  // connection was killed
    case 1053:  // server shutdown in progress
    case 4031:  // disconnected by the server because of inactivity
        return true;
    default:
        return false;
    }
}

QString Connection::connectOptions() const
{
    QStringList opts;
    opts << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(std::max(1, m_settings.connectTimeoutSec));
    // Makes an UPDATE report the rows it matched, not just those it changed: setting a row to the
    // values it already holds counts 1 instead of 0.
    opts << QStringLiteral("CLIENT_FOUND_ROWS");
    if (m_settings.compress)
        opts << QStringLiteral("CLIENT_COMPRESS");
    if (m_settings.requireTls) {
        // A CA file turns on the certificate check; an empty cipher setting turns on TLS alone.
        if (!m_settings.caFile.isEmpty())
            opts << QStringLiteral("SSL_CA=%1").arg(m_settings.caFile);
        else
            opts << QStringLiteral("SSL_CIPHER=");
    }
    return opts.join(QLatin1Char(';'));
}

void Connection::open()
{
    if (m_db.isOpen() && !m_lost)
        return;
    if (!m_db.isValid())
        throw DatabaseError(QStringLiteral("No está disponible el controlador QMYSQL"));
    // connectOptions joins its options with ';', so a path containing one would be split into two
    // options.
    if (m_settings.caFile.contains(QLatin1Char(';')))
        throw DatabaseError(QStringLiteral("La ruta del certificado CA no puede contener ';'"));
    if (m_db.isOpen())
        m_db.close();
    m_inTransaction = false;
    m_db.setHostName(m_settings.host);
    m_db.setPort(m_settings.port);
    m_db.setDatabaseName(m_settings.database);
    m_db.setUserName(m_settings.user);
    m_db.setPassword(m_settings.password);
    m_db.setConnectOptions(connectOptions());
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        throw DatabaseError(QStringLiteral("No se pudo conectar con la base de datos %1:%2: %3")
                                .arg(m_settings.host)
                                .arg(m_settings.port)
                                .arg(messageOf(e)),
                            nativeCode(e), true);
    }
    // A session that fails its setup is closed again, so isOpen never reports a link without the
    // TLS check or strict mode.
    try {
        afterConnect();
    } catch (...) {
        m_db.close();
        throw;
    }
    ++m_opens;
    // Only an open after a lost link counts as a reconnect. A deliberate close clears m_lost, so
    // opening again after it raises m_opens alone.
    if (m_lost && m_everOpened)
        ++m_reconnects;
    m_lost = false;
    m_everOpened = true;
}

void Connection::afterConnect()
{
    QSqlQuery q(m_db);
    if (m_settings.requireTls) {
        if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")))
            throw DatabaseError(messageOf(q.lastError()), nativeCode(q.lastError()));
        // Column 1 holds the cipher name, which is empty on an unencrypted link.
        if (!q.next() || q.value(1).toString().isEmpty())
            throw DatabaseError(QStringLiteral("La conexión con la base de datos no está cifrada (TLS)"));
    }
    // Adds strict mode while keeping the other modes. NULLIF turns an empty mode into NULL, which
    // CONCAT_WS skips, so '' becomes 'STRICT_TRANS_TABLES' without a leading comma, and
    // 'ANSI_QUOTES' becomes 'ANSI_QUOTES,STRICT_TRANS_TABLES'.
    const QString strict = QStringLiteral(
        "SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@SESSION.sql_mode) > 0 OR "
        "FIND_IN_SET('STRICT_ALL_TABLES', @@SESSION.sql_mode) > 0, @@SESSION.sql_mode, "
        "CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_TRANS_TABLES'))");
    if (!q.exec(strict))
        throw DatabaseError(messageOf(q.lastError()), nativeCode(q.lastError()));
}

void Connection::close()
{
    m_inTransaction = false;
    if (m_db.isOpen())
        m_db.close();
    m_lost = false;
}

bool Connection::isOpen() const { return m_db.isOpen() && !m_lost; }

void Connection::release()
{
    // Closing inside a transaction would make the server roll it back, so the link stays until
    // commit or rollback has cleared the flag.
    if (m_settings.perOperation && !m_inTransaction)
        close();
}

void Connection::markLost()
{
    m_lost = true;
    m_inTransaction = false;
    if (m_db.isOpen())
        m_db.close();
}

void Connection::ensureOpen()
{
    if (!m_db.isOpen() || m_lost)
        open();
}

QSqlQuery Connection::run(const QString &sql, const QVariantList &values, bool isRead)
{
    for (int attempt = 0;; ++attempt) {
        // Taken before anything can fail, because markLost clears m_inTransaction and the retry
        // tests below need the earlier state.
        const bool inTx = m_inTransaction;
        ensureOpen();
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            const QSqlError e = q.lastError();
            const int code = nativeCode(e);
            if (isLostError(code)) {
                markLost();
                // Nothing ran: retry once, unless a transaction was lost with the link.
                if (attempt == 0 && !inTx)
                    continue;
                throw DatabaseError(QStringLiteral("Se perdió la conexión con la base de datos: %1").arg(messageOf(e)),
                                    code, true);
            }
            throw DatabaseError(messageOf(e), code);
        }
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return q;
        const QSqlError e = q.lastError();
        const int code = nativeCode(e);
        if (isLostError(code)) {
            markLost();
            // Only reads are repeated here. With error 2013 the server may already have carried
            // out the statement, so sending an INSERT again could add the row twice.
            if (isRead && attempt == 0 && !inTx)
                continue;
            throw DatabaseError(isRead ? QStringLiteral("Se perdió la conexión con la base de datos: %1").arg(messageOf(e))
                                       : QStringLiteral("Se perdió la conexión con la base de datos durante una "
                                                        "escritura; no se repitió: %1")
                                             .arg(messageOf(e)),
                                code, true);
        }
        throw DatabaseError(messageOf(e), code);
    }
}

int Connection::execute(const QString &sql, const SqlParams &params)
{
    const SqlText::Parsed parsed = SqlText::parse(sql);
    QVariantList bound;
    // Names match without regard to case and the first match wins. A missing value throws before
    // run, so nothing reaches the server.
    const QString text = SqlText::positional(parsed, [&](const QString &name) {
        for (const auto &p : params)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return p.second;
        throw DatabaseError(QStringLiteral("Falta el valor del parámetro :%1").arg(name));
    }, bound);
    const Released released{*this};
    QSqlQuery q = run(text, bound, SqlText::isRead(sql));
    return q.isSelect() ? q.size() : q.numRowsAffected();
}

QVariant Connection::scalar(const QString &sql, const SqlParams &params)
{
    const SqlText::Parsed parsed = SqlText::parse(sql);
    QVariantList bound;
    const QString text = SqlText::positional(parsed, [&](const QString &name) {
        for (const auto &p : params)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return p.second;
        throw DatabaseError(QStringLiteral("Falta el valor del parámetro :%1").arg(name));
    }, bound);
    // Declared before the query so that it is destroyed after it, once the result has been read.
    const Released released{*this};
    QSqlQuery q = run(text, bound, SqlText::isRead(sql));
    if (q.isSelect() && q.next())
        return q.value(0);
    // Reached when there is no row or no result set; the caller gets an invalid QVariant.
    return {};
}

void Connection::startTransaction()
{
    if (m_inTransaction)
        return;
    run(QStringLiteral("START TRANSACTION"), {}, false);
    // Set only after the server accepted the statement, so a failed start leaves no transaction
    // marked.
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        return;
    // Still marked as in a transaction, so a lost link fails the commit instead of retrying it.
    run(QStringLiteral("COMMIT"), {}, false);
    // Must precede release, which does nothing while a transaction is marked. If COMMIT fails with
    // the link intact, the flag stays set and rollback can still run.
    m_inTransaction = false;
    release();
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!m_db.isOpen() || m_lost)
        return;  // the server dropped the transaction with the link
    {
        // The inner scope destroys the query before release may close the link under it.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    release();
}

QStringList Connection::tableColumns(const QString &table)
{
    auto it = m_tableColumns.constFind(table.toLower());
    if (it != m_tableColumns.constEnd())
        return it.value();
    // LIMIT 0 returns the column names without fetching rows. The result is cached under the
    // lowercased table name until setSettings clears it; a failed query throws and caches nothing.
    QSqlQuery q = run(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(SqlText::quoteIdentifier(table)), {}, true);
    const QSqlRecord rec = q.record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << rec.fieldName(i);
    m_tableColumns.insert(table.toLower(), cols);
    return cols;
}
