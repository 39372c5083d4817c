#pragma once
// A query over a Connection: SQL text with :name parameters (always bound, never pasted into
// the text), its rows fetched at open, and optional writes of the rows changed through it.
//
//     Q_grupos = new SqlQuery(Dat_conexion->DI_zavuzuzir, "Q_grupos", this);
//     Q_grupos->setSql("select codigo, usuario, grupo, color from grupos where usuario = :usuario");
//     Q_grupos->setKeyFields("codigo");          // edits, inserts and deletes write by this key
//     ...
//     Q_grupos->param("usuario").setValue(cod_usuario);
//     Q_grupos->open();                          // or execute(), or refresh() to read again
//
// - A parameter may appear several times; a list value (QVariantList, QStringList) fills an IN
//   list: "where usuario in (:usuarios)".
// - Columns become fields with the column's name and type (TINYINT(1) reads as Boolean, a zero
//   date as null).
//   addField() before open declares a column's type, size or label; a declared column missing
//   from the result fails the open.
// - Writes: with setKeyFields() and no statements, inserts, updates (only the changed columns)
//   and deletes are generated for the key's table (or setUpdatingTable()); after an insert a
//   null auto-increment key takes the new value. With setSqlInsert/Update/Delete the given
//   statements run instead: ":X" is the new value of field X, ":Old_X" its stored value, other
//   names the query's parameters. Each write runs in a transaction and must affect exactly one
//   row; otherwise it is rolled back and fails. Without key fields or a statement the query is
//   read-only for that change. A failing write leaves the rows and the edit as they were.
// - A lock statement (setSqlLock, usually "SELECT ... FOR UPDATE") runs inside the write's
//   transaction before each update and delete, with the same parameters; when it reads no row the
//   write is refused with a UserError and nothing is written.
// - setMaster makes a detail query: it re-opens with the master's key values as parameters when
//   the master's current row moves to other key values, and is closed while the master is
//   closed, empty or on a row without a key (a new row). Moving the master posts the detail's
//   edit first; a refused post keeps the master where it was.
// - Reads interrupted by a lost link are repeated after reconnecting; writes never are
//   (see Connection).
#include "DataSet.h"
#include "SqlText.h"

class Connection;
class QSqlQuery;

// One parameter of a query, by name (ignoring case).
class Param {
public:
    const QString &name() const { return m_name; }
    const QVariant &value() const { return m_value; }
    // A QVariantList or QStringList binds one placeholder per element (an IN list).
    void setValue(const QVariant &value) { m_value = value; }
    void setList(const QVariantList &values) { m_value = values; }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return m_value.isNull(); }

private:
    friend class SqlQuery;
    explicit Param(QString name) : m_name(std::move(name)) {}
    QString m_name;
    QVariant m_value;
};

class SqlQuery : public DataSet {
    Q_OBJECT
public:
    explicit SqlQuery(Connection *connection = nullptr, const QString &name = {}, QObject *parent = nullptr);
    ~SqlQuery() override;

    Connection *connection() const { return m_conn; }
    void setConnection(Connection *connection);

    // Closes the query; parameter values are kept by name.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    // Throws Exception when the SQL has no such parameter.
    Param &param(const QString &name);
    Param *findParam(const QString &name) const;
    QStringList paramNames() const { return m_parsed.names; }

    // Runs the SQL. A statement that returns rows (re)opens the query and returns the row
    // count; any other returns the affected rows and leaves the query closed.
    int execute();
    // The auto-increment value of the last insert made by execute() or a post.
    QVariant lastInsertId() const { return m_lastInsertId; }

    // Key fields ("codigo", or "a;b") of generated writes and of refresh().
    void setKeyFields(const QString &fields);
    QStringList keyFields() const { return m_keyFields; }
    // The table generated writes go to; by default the table of the first key field.
    void setUpdatingTable(const QString &table) { m_updatingTable = table; }
    void setSqlInsert(const QString &sql) { m_sqlInsert = sql; }
    void setSqlUpdate(const QString &sql) { m_sqlUpdate = sql; }
    void setSqlDelete(const QString &sql) { m_sqlDelete = sql; }
    // Statement run before each update and delete, in its transaction (":Old_X" the stored
    // values); a statement that reads no row refuses the write.
    void setSqlLock(const QString &sql) { m_sqlLock = sql; }
    // Fields generated inserts and updates may write ("A;B"); empty: every column of the table.
    // Others are never written (make them read-only where a user can change them).
    void setUpdatableFields(const QString &fields);
    // Whether the key fields generate this kind of write (every kind by default); without it and
    // without a statement of its own the query refuses that change.
    void setGenerated(WriteKind kind, bool generated) { m_generated[int(kind)] = generated; }
    // Statement that reads the current row again (refreshRecord()); by default generated from
    // the key fields (":X" is the stored value of field X).
    void setSqlRefresh(const QString &sql) { m_sqlRefresh = sql; }
    // Reads the current row again from the database; throws when it is gone.
    void refreshRecord();
    // With it on, refresh() re-reads each row by its key (as refreshRecord does) instead of
    // running the query again, so rows whose filtering parameters no longer match (a changed
    // password) are still found; rows gone from the database leave. For queries of a few rows.
    void setRefreshByKey(bool byKey) { m_refreshByKey = byKey; }

    // Master and detail: `masterFields` ("A;B") of `master`'s current row fill the parameters
    // `paramNames` (the same names when empty). nullptr ends the link.
    void setMaster(DataSet *master, const QString &masterFields, const QString &paramNames = {});
    DataSet *master() const { return m_master; }

    // Called while an open or refresh reads its rows, every `every` rows, with the rows read so
    // far and the rows the result holds (-1 when the driver does not tell), so that a long read
    // can show its progress; an empty function stops it. It must not touch this query.
    using FetchProgress = std::function<void(int rows, int total)>;
    void setFetchProgress(FetchProgress progress, int every = 10000);

protected:
    void doOpen() override;
    void doRefresh() override;
    void checkCanModify(WriteKind kind) const override;
    void writeRow(WriteKind kind, std::vector<QVariant> &values, const QVariant *oldValues,
                  const std::vector<bool> &assigned) override;

private:
    Connection &conn() const;
    QSqlQuery runSql(bool *isSelect);
    void load(QSqlQuery &q, bool keepPositions);
    int columnOf(const QString &fieldName) const;
    QVariant valueFor(const QString &name, const std::vector<QVariant> &values, const QVariant *oldValues) const;
    QString updatingTable() const;
    bool generate(WriteKind kind, const std::vector<QVariant> &values, const QVariant *oldValues,
                  const std::vector<bool> &assigned, QString &text, QVariantList &bound);
    // The statement that reads `row` again by its key, with its bound values.
    void refreshStatement(const QVariant *row, QString &text, QVariantList &bound);
    // Reads `row` again; false when the database no longer has it.
    bool readRowAgain(const QVariant *row, std::vector<std::pair<int, QVariant>> &changes);
    void followMaster();

    Connection *m_conn = nullptr;
    QString m_sql;
    SqlText::Parsed m_parsed;
    QStringList m_keyFields;
    QString m_updatingTable;
    QString m_sqlInsert;
    QString m_sqlUpdate;
    QString m_sqlDelete;
    QString m_sqlRefresh;
    QString m_sqlLock;
    QStringList m_updatableFields;
    bool m_refreshByKey = false;
    bool m_generated[3] = {true, true, true};
    QPointer<DataSet> m_master;
    QStringList m_masterFields;
    QStringList m_masterParams;
    QVariantList m_masterValues;
    QList<QMetaObject::Connection> m_masterLinks;
    QVariant m_lastInsertId;
    std::vector<std::unique_ptr<Param>> m_params;
    std::unique_ptr<QSqlQuery> m_pending;
    FetchProgress m_fetchProgress;
    int m_fetchEvery = 10000;
};
