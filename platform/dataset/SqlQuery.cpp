/*
 * Runs SQL with named parameters over a Connection, keeps the rows it returns in the DataSet store
 * and writes changed rows back. Opening and a normal refresh go through runSql, which binds the
 * parameters, and load, which builds complete rows before handing them to the store. A write goes
 * through writeRow, which takes a given statement or asks generate for one built from the key
 * fields. A detail query listens to its master and reopens when the key values change. The SQL has
 * to be set before setMaster, which checks parameter names against it.
 */
#include "SqlQuery.h"

#include "Connection.h"
#include "RowStore.h"
#include "ui/Guard.h"

#include <QSqlField>
#include <algorithm>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The type a column gets when no declared field overrides it. One-byte integers are told apart by
// length: length 1 gives Boolean, length 4 gives Integer. UInt goes to LargeInt because values
// above 2147483647 do not fit an int. Types not listed here become String.
FieldType typeOfColumn(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return f.length() == 1 ? FieldType::Boolean : FieldType::Integer;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return FieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

// The variant type that a stored value of this field type must hold. normalise compares against it
// to decide whether a conversion is needed, so this table has to agree with what Field::convert
// produces.
int canonicalId(FieldType t)
{
    switch (t) {
    case FieldType::String: return QMetaType::QString;
    case FieldType::Integer: return QMetaType::Int;
    case FieldType::LargeInt: return QMetaType::LongLong;
    case FieldType::Float: return QMetaType::Double;
    case FieldType::Boolean: return QMetaType::Bool;
    case FieldType::DateTime: return QMetaType::QDateTime;
    case FieldType::Date: return QMetaType::QDate;
    case FieldType::Time: return QMetaType::QTime;
    case FieldType::Blob: return QMetaType::QByteArray;
    }
    return QMetaType::QString;
}

// The stored form of a fetched value: null as an empty variant, the field type's own type,
// dates that are not valid (the zero date) as null.
void normalise(QVariant &v, FieldType type, int id)
{
    // A null from the driver can still carry a type; replacing it gives nulls a single form in the
    // store.
    if (v.isNull()) {
        v = QVariant();
        return;
    }
    if (v.typeId() != id) {
        // A value that cannot be converted is stored as null, so one bad value does not abort the
        // whole read.
        try {
            v = Field::convert(v, type);
        } catch (const Exception &) {
            v = QVariant();
        }
        return;
    }
    if ((id == QMetaType::QDateTime && !v.toDateTime().isValid()) || (id == QMetaType::QDate && !v.toDate().isValid()))
        v = QVariant();
}

// The kind is a WriteKind cast to int, so the numbers follow the order of that enum. The messages
// put the word after "la", so it has to be a feminine noun.
const char *kindName(int kind)
{
    switch (kind) {
    case 0: return "inserción";
    case 1: return "actualización";
    default: return "eliminación";
    }
}

} // namespace

SqlQuery::SqlQuery(Connection *connection, const QString &name, QObject *parent)
    : DataSet(name, parent), m_conn(connection)
{
}

SqlQuery::~SqlQuery()
{
    // m_master is a QPointer and reads as null when the master was destroyed first. Otherwise the
    // master must forget this query, or it would keep a pointer to a deleted detail.
    if (m_master)
        m_master->removeDetail(this);
}

void SqlQuery::setConnection(Connection *connection)
{
    close();
    m_conn = connection;
}

// Database work takes the connection from here, so a query built without one fails with a message
// instead of dereferencing null.
Connection &SqlQuery::conn() const
{
    if (!m_conn)
        throw DatabaseError(QStringLiteral("%1: la consulta no tiene conexión").arg(label()));
    return *m_conn;
}

void SqlQuery::setSql(const QString &sql)
{
    close();
    m_parsed = SqlText::parse(sql);
    m_sql = sql;
    // Parameters are added and not removed. After changing from SQL with :a to SQL with :b and
    // back again, :a still has its old value; findParam hides it in between.
    for (const QString &n : m_parsed.names)
        if (!findParam(n))
            m_params.push_back(std::unique_ptr<Param>(new Param(n)));
}

Param *SqlQuery::findParam(const QString &name) const
{
    // The name must occur in the current SQL. Without this test, parameters left from an earlier
    // text would still be found.
    bool inSql = false;
    for (const QString &n : m_parsed.names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            inSql = true;
    if (!inSql)
        return nullptr;
    // Params are held by unique_ptr, so a pointer or reference given out stays good when the
    // vector grows.
    for (const auto &p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &SqlQuery::param(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw Exception(QStringLiteral("%1: parámetro '%2' no encontrado").arg(label(), name),
                    QStringLiteral("EDatabaseError"));
}

void SqlQuery::setUpdatableFields(const QString &fields)
{
    // "A; B" gives A and B. An empty list places no restriction on the columns that generate may
    // write.
    m_updatableFields.clear();
    for (const QString &f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_updatableFields << f.trimmed();
}

void SqlQuery::setMaster(DataSet *master, const QString &masterFields, const QString &paramNames)
{
    // The old signal links go first; otherwise this query would go on following the previous
    // master as well as the new one.
    for (const auto &c : std::as_const(m_masterLinks))
        disconnect(c);
    m_masterLinks.clear();
    if (m_master)
        m_master->removeDetail(this);
    m_master = master;
    m_masterFields.clear();
    m_masterParams.clear();
    m_masterValues.clear();
    if (!m_master)
        return;
    for (const QString &f : masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_masterFields << f.trimmed();
    for (const QString &p : paramNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_masterParams << p.trimmed();
    // Fields and parameters pair up by position: "A;B" with "x;y" sends A to :x and B to :y. With
    // no parameter names, A goes to :A and B to :B.
    if (m_masterParams.isEmpty())
        m_masterParams = m_masterFields;
    if (m_masterParams.size() != m_masterFields.size())
        throw Exception(QStringLiteral("%1: %2 campos del maestro para %3 parámetros")
                            .arg(label()).arg(m_masterFields.size()).arg(m_masterParams.size()),
                        QStringLiteral("EDatabaseError"));
    for (const QString &p : std::as_const(m_masterParams))
        param(p);  // throws when the SQL has no such parameter
    m_master->addDetail(this);
    // Several signals may fire for one move of the master. They can all lead here because
    // followMaster compares key values and does nothing when they are unchanged.
    auto follow = [this] { followMaster(); };
    m_masterLinks << connect(m_master, &DataSet::currentRowChanged, this, follow);
    m_masterLinks << connect(m_master, &DataSet::dataReset, this, follow);
    m_masterLinks << connect(m_master, &DataSet::rowsChanged, this, follow);
    m_masterLinks << connect(m_master, &DataSet::stateChanged, this, follow);
    // When destroyed is emitted, only the QObject part of the master is left. The handler
    // therefore drops its own references and closes, without calling removeDetail.
    m_masterLinks << connect(m_master, &QObject::destroyed, this, [this] {
        m_master = nullptr;
        m_masterLinks.clear();
        close();
    });
    // Follows at once, so a master already on a row with key values opens this query before
    // setMaster returns.
    followMaster();
}

void SqlQuery::followMaster()
{
    DataSet *master = m_master;
    if (!master)
        return;
    QVariantList values;
    // Turns false at the first null value, which also ends the loop. A master field that is not
    // found counts as null.
    bool keyed = master->active() && !master->isEmpty();
    for (int i = 0; keyed && i < m_masterFields.size(); ++i) {
        const Field *f = master->findField(m_masterFields[i]);
        const QVariant v = f ? f->value() : QVariant();
        keyed = !v.isNull();
        values << v;
    }
    if (!keyed) {
        m_masterValues.clear();
        close();
        return;
    }
    // Keeps unrelated changes in the master from causing a read: with key value 7 before and after
    // an edit of another column, the lists are equal and the open rows stay.
    if (active() && values == m_masterValues)
        return;
    // Runs inside a signal of the master: a failing read shows its message here.
    Guard::run([&] {
        for (int i = 0; i < m_masterParams.size(); ++i)
            param(m_masterParams[i]).setValue(values[i]);
        // Remembered before the open. If the open fails the query is not active, so the test above
        // does not stop the next signal from trying again.
        m_masterValues = values;
        close();
        open();
    });
}

void SqlQuery::setKeyFields(const QString &fields)
{
    // Order matters: the first key field decides which table generated writes go to when none was
    // set.
    m_keyFields.clear();
    for (const QString &k : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_keyFields << k.trimmed();
}

QSqlQuery SqlQuery::runSql(bool *isSelect)
{
    if (m_sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: la consulta no tiene SQL").arg(label()));
    QVariantList bound;
    // Values are collected in the order of the placeholders. A parameter used twice is bound
    // twice, and a list such as [1, 2, 3] takes three placeholders and three values.
    const QString text = SqlText::positional(m_parsed, [this](const QString &name) {
        const Param *p = findParam(name);
        return p ? p->value() : QVariant();
    }, bound);
    // The last argument tells the connection whether this is a read, since reads may be repeated
    // after a lost link and writes may not. Whether rows came back is asked of the executed query,
    // so callers learn it only after the statement has run.
    QSqlQuery q = conn().run(text, bound, SqlText::isRead(m_sql));
    *isSelect = q.isSelect();
    return q;
}

void SqlQuery::setFetchProgress(FetchProgress progress, int every)
{
    m_fetchProgress = std::move(progress);
    m_fetchEvery = every;
}

// Works in three steps: describe the columns, build the rows aside, then give both to the store.
// The store is not touched until resetStore, so a failure during a refresh leaves the present rows
// in place.
void SqlQuery::load(QSqlQuery &q, bool keepPositions)
{
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    const QList<Field *> declared = declaredFields();
    std::vector<ColumnDef> cols(static_cast<size_t>(n));
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QSqlField f = rec.field(i);
        ColumnDef &c = cols[size_t(i)];
        c.name = f.name();
        c.type = typeOfColumn(f);
        c.table = f.tableName();
        c.autoValue = f.isAutoValue();
        // A declared field wins over the driver: a TINYINT(1) column declared as Integer is stored
        // as an int, not as a Boolean.
        for (Field *d : declared)
            if (d->name().compare(c.name, Qt::CaseInsensitive) == 0) {
                c.type = d->type();
                c.size = d->size();
            }
        ids[size_t(i)] = canonicalId(c.type);
    }
    // Checked before the first row is fetched, so a wrong declaration fails without reading the
    // whole result.
    for (Field *d : declared) {
        bool present = false;
        for (const ColumnDef &c : cols)
            present = present || c.name.compare(d->name(), Qt::CaseInsensitive) == 0;
        if (!present)
            throw DatabaseError(QStringLiteral("%1: el campo %2 no está en el resultado").arg(label(), d->name()));
    }

    std::vector<Row *> rows;
    // The driver gives -1 when it does not know the count, so only a positive size reserves space.
    const int expected = q.size();
    if (expected > 0)
        rows.reserve(size_t(expected));
    try {
        // A local copy keeps the function alive while it runs, even if the member is replaced. The
        // interval is at least 1 because it is used as a divisor.
        const FetchProgress progress = m_fetchProgress;
        const int every = std::max(1, m_fetchEvery);
        if (progress)
            progress(0, expected);
        std::vector<TextPool> pools(static_cast<size_t>(n));
        const RowLayout *layout = RowStore::layoutOf(cols);
        QVariant v;
        while (q.next()) {
            // New rows take their identities when the store takes them.
            Row *r = Row::create(layout, 0);
            // Added before it is filled, so the catch below also frees a row whose values were
            // only partly set.
            rows.push_back(r);
            for (int i = 0; i < n; ++i) {
                v = q.value(i);
                normalise(v, cols[size_t(i)].type, ids[size_t(i)]);
                pools[size_t(i)].share(v);
                setRowValue(r, i, v);
            }
            // With an interval of 10000 and 25000 rows, the calls report 0, 10000, 20000 and,
            // after the loop, 25000.
            if (progress && rows.size() % size_t(every) == 0)
                progress(int(rows.size()), expected);
        }
        if (progress)
            progress(int(rows.size()), expected);
    } catch (...) {
        // Until resetStore takes them, the rows belong to this function. Whatever is thrown, also
        // by the progress function, must free them here.
        destroyRows(rows);
        throw;
    }
    // The values are already copied, so the result can end before the store is reset and its
    // listeners react.
    q.finish();
    if (keepPositions && !m_keyFields.isEmpty()) {
        QList<int> keyCols;
        for (const QString &k : m_keyFields)
            for (int i = 0; i < n; ++i)
                if (cols[size_t(i)].name.compare(k, Qt::CaseInsensitive) == 0)
                    keyCols << i;
        // Old and new rows are matched only when the key columns found equal the key fields in
        // number. For key "a;b", a result without b finds one column for two fields, and the
        // matching is skipped.
        if (keyCols.size() == m_keyFields.size())
            keepRowIdentities(rows, keyCols);
    }
    resetStore(std::move(cols), std::move(rows), true, keepPositions);
}

void SqlQuery::doOpen()
{
    // Declared first so that it is destroyed last, after the query objects below are gone.
    const Connection::Released released{conn()};
    // execute leaves an already run result here, and using it avoids running the statement twice.
    // Moving it out empties the member, so a later open runs the SQL again even if this load
    // fails.
    std::unique_ptr<QSqlQuery> pending = std::move(m_pending);
    if (pending) {
        load(*pending, false);
        return;
    }
    bool select = false;
    QSqlQuery q = runSql(&select);
    if (!select)
        throw DatabaseError(QStringLiteral("%1: la sentencia no devuelve registros").arg(label()));
    load(q, false);
}

void SqlQuery::doRefresh()
{
    const Connection::Released released{conn()};
    // Runs one SELECT for each stored row. Rows added to the database by others do not appear this
    // way; the normal path below finds them.
    if (m_refreshByKey) {
        // Each row read again by its key; the cursor stays on its row when it is still there.
        std::vector<ColumnDef> cols = columns();
        std::vector<Row *> rows;
        const RowLayout *layout = RowStore::layoutOf(cols);
        try {
            for (Row *old : storeRows()) {
                std::vector<std::pair<int, QVariant>> changes;
                const std::vector<QVariant> src = rowValues(old);
                // No row came back for this key, so the row is left out of the new set.
                if (!readRowAgain(src.data(), changes))
                    continue;
                // The new row keeps the old identity, which lets the cursor find it again. It
                // starts from the old values and the fresh ones go on top, so columns that the
                // second read does not return, such as those of a joined table, keep what they
                // had.
                Row *r = Row::create(layout, old->id);
                for (size_t i = 0; i < cols.size() && i < src.size(); ++i)
                    setRowValue(r, int(i), src[i]);
                for (auto &[col, v] : changes)
                    setRowValue(r, col, v);
                rows.push_back(r);
            }
        } catch (...) {
            destroyRows(rows);
            throw;
        }
        resetStore(std::move(cols), std::move(rows), true, true);
        return;
    }
    bool select = false;
    QSqlQuery q = runSql(&select);
    if (!select)
        throw DatabaseError(QStringLiteral("%1: la sentencia no devuelve registros").arg(label()));
    load(q, true);
}

int SqlQuery::execute()
{
    close();
    bool select = false;
    int affected = 0;
    {
        // The inner block destroys the query before the connection is released further down. A
        // result with rows moves to m_pending instead, where open() picks it up.
        QSqlQuery q = runSql(&select);
        if (select) {
            m_pending = std::make_unique<QSqlQuery>(std::move(q));
        } else {
            m_lastInsertId = q.lastInsertId();
            affected = q.numRowsAffected();
        }
    }
    if (select) {
        open();
        return recordCount();
    }
    conn().release();
    return affected;
}

// Gives the first column with this name, ignoring case, or -1; callers must test for -1 before
// indexing.
int SqlQuery::columnOf(const QString &fieldName) const
{
    const auto &cols = columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void SqlQuery::checkCanModify(WriteKind kind) const
{
    const QString &given = kind == WriteKind::Insert ? m_sqlInsert : kind == WriteKind::Update ? m_sqlUpdate : m_sqlDelete;
    // A change is allowed by its own statement, or by key fields together with the generated flag.
    // With key "codigo" and generated deletes turned off, inserts and updates pass, but a delete
    // is refused unless it has a statement.
    if (given.isEmpty() && (m_keyFields.isEmpty() || !m_generated[int(kind)]))
        throw Exception(QStringLiteral("%1: la consulta no admite la %2 (sin sentencia ni campos clave)")
                            .arg(label(), QString::fromUtf8(kindName(int(kind)))),
                        QStringLiteral("EDatabaseError"));
}

QVariant SqlQuery::valueFor(const QString &name, const std::vector<QVariant> &values, const QVariant *oldValues) const
{
    // :Old_codigo looks up column codigo among the stored values and is null when there are none.
    // If the rest of the name is no column, the search goes on with the full name, so a column
    // really called old_price still resolves.
    if (name.startsWith(QLatin1String("old_"), Qt::CaseInsensitive)) {
        const int col = columnOf(name.mid(4));
        if (col >= 0)
            return oldValues ? oldValues[col] : QVariant();
    }
    const int col = columnOf(name);
    if (col >= 0) {
        // A column beyond the end of the new values falls back to its stored value. Columns come
        // before parameters, so a parameter named like a column is not reached here.
        if (size_t(col) < values.size())
            return values[size_t(col)];
        return oldValues ? oldValues[col] : QVariant();
    }
    if (const Param *p = findParam(name))
        return p->value();
    throw DatabaseError(QStringLiteral("%1: el parámetro :%2 no es un campo ni un parámetro de la consulta")
                            .arg(label(), name));
}

// A table set explicitly wins. Otherwise it is the one the result reports for the first key field,
// or an empty string when that cannot be found.
QString SqlQuery::updatingTable() const
{
    if (!m_updatingTable.isEmpty())
        return m_updatingTable;
    if (m_keyFields.isEmpty())
        return {};
    const int col = columnOf(m_keyFields.first());
    return col >= 0 ? columns()[size_t(col)].table : QString();
}

// Builds the statement and its values in the same order as the question marks. Returns false when
// an update has no changed column to write, and writeRow then ends without touching the database.
bool SqlQuery::generate(WriteKind kind, const std::vector<QVariant> &values, const QVariant *oldValues,
                        const std::vector<bool> &assigned, QString &text, QVariantList &bound)
{
    const QString table = updatingTable();
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no se sabe qué tabla escribir; indique la tabla").arg(label()));
    const QStringList tableCols = conn().tableColumns(table);
    const auto &cols = columns();
    // Gives the name as the table spells it, or an empty string when the table has no such column.
    auto realName = [&](const QString &name) -> QString {
        for (const QString &c : tableCols)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return {};
    };
    // A column belongs to the table when the table has it and the result says it comes from
    // the table (under its own name or the key's alias).
    const int firstKey = columnOf(m_keyFields.value(0));
    // The driver may report an alias as the table name. For "from grupos g" the key column may say
    // g, and other columns saying g then belong to the same table. From a name like "db.grupos"
    // only "grupos" is compared.
    const QString keyAlias = firstKey >= 0 ? cols[size_t(firstKey)].table : QString();
    const QString bare = table.section(QLatin1Char('.'), -1);
    auto listed = [&](size_t i) {
        if (m_updatableFields.isEmpty())
            return true;
        for (const QString &f : m_updatableFields)
            if (f.compare(cols[i].name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Keeps joined columns out of the write: a column with a matching name but reported from
    // another table is rejected. A column with no reported table is accepted on its name alone.
    auto belongs = [&](size_t i) {
        const QString &t = cols[i].table;
        return !realName(cols[i].name).isEmpty() && listed(i) &&
               (t.isEmpty() || t.compare(bare, Qt::CaseInsensitive) == 0 || t.compare(keyAlias, Qt::CaseInsensitive) == 0);
    };
    std::vector<int> keyCols;
    for (const QString &k : m_keyFields) {
        const int c = columnOf(k);
        if (c < 0 || realName(cols[size_t(c)].name).isEmpty())
            throw DatabaseError(QStringLiteral("%1: el campo clave %2 no es una columna de %3").arg(label(), k, table));
        keyCols.push_back(c);
    }
    auto whereKey = [&]() {
        QStringList parts;
        for (int c : keyCols) {
            // The row is found by its stored key, not the edited one. Changing codigo from 7 to 9
            // sets 9 where codigo is 7. A null key is refused because "= NULL" matches no row.
            if (!oldValues || oldValues[c].isNull())
                throw DatabaseError(QStringLiteral("%1: el campo clave %2 está vacío").arg(label(), cols[size_t(c)].name));
            parts << SqlText::quoteIdentifier(realName(cols[size_t(c)].name)) + QStringLiteral(" = ?");
            bound << oldValues[c];
        }
        return parts.join(QStringLiteral(" AND "));
    };
    const QString quotedTable = SqlText::quoteIdentifier(table);
    bound.clear();
    switch (kind) {
    case WriteKind::Insert: {
        QStringList names;
        QStringList marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            // A null that was not assigned is left out, so the database applies its default. A
            // null that was assigned on purpose is written.
            if (!belongs(i) || (!assigned[i] && values[i].isNull()))
                continue;
            names << SqlText::quoteIdentifier(realName(cols[i].name));
            marks << QStringLiteral("?");
            bound << values[i];
        }
        text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable, names.join(QStringLiteral(", ")),
                                                                    marks.join(QStringLiteral(", ")));
        return true;
    }
    case WriteKind::Update: {
        QStringList sets;
        for (size_t i = 0; i < cols.size(); ++i) {
            // Only changed columns are written. An update needs stored values, as oldValues is
            // read here without a null test.
            if (!belongs(i) || values[i] == oldValues[i])
                continue;
            sets << SqlText::quoteIdentifier(realName(cols[i].name)) + QStringLiteral(" = ?");
            bound << values[i];
        }
        if (sets.isEmpty())
            return false;
        // Called after the SET values are bound because it appends the key values. For the change
        // from 7 to 9, the bound list must be 9, then 7.
        const QString where = whereKey();
        text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedTable, sets.join(QStringLiteral(", ")), where);
        return true;
    }
    case WriteKind::Delete:
        text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable, whereKey());
        return true;
    }
    return false;
}

void SqlQuery::writeRow(WriteKind kind, std::vector<QVariant> &values, const QVariant *oldValues,
                        const std::vector<bool> &assigned)
{
    Connection &c = conn();
    const QString &given = kind == WriteKind::Insert ? m_sqlInsert : kind == WriteKind::Update ? m_sqlUpdate : m_sqlDelete;
    QString text;
    QVariantList bound;
    // Both the write and its lock are prepared before the transaction starts, so an unknown name
    // or an empty key fails with nothing to undo.
    if (!given.isEmpty()) {
        const SqlText::Parsed parsed = SqlText::parse(given);
        text = SqlText::positional(parsed, [&](const QString &name) { return valueFor(name, values, oldValues); }, bound);
    } else if (!generate(kind, values, oldValues, assigned, text, bound)) {
        return;  // nothing changed
    }

    QString lockText;
    QVariantList lockBound;
    if (!m_sqlLock.isEmpty() && kind != WriteKind::Insert) {
        const SqlText::Parsed parsed = SqlText::parse(m_sqlLock);
        lockText = SqlText::positional(parsed, [&](const QString &name) { return valueFor(name, values, oldValues); },
                                       lockBound);
    }

    // Inside a transaction that is already running, this write only takes part: commit and
    // rollback are left to whoever started it, and errors are passed on.
    const bool own = !c.inTransaction();
    QVariant newId;
    if (own)
        c.startTransaction();
    try {
        if (!lockText.isEmpty()) {
            QSqlQuery lock;
            try {
                lock = c.run(lockText, lockBound, false);
            } catch (const DatabaseError &e) {
                // 1205: the row is held by another session (lock wait time-out, NOWAIT).
                if (e.code() == 1205)
                    throw UserError(QStringLiteral("EL REGISTRO ESTA SIENDO MODIFICADO POR OTRO USUARIO; "
                                                   "INTENTE NUEVAMENTE"));
                throw;
            }
            // The lock comes first, so a row already gone is reported to the user before the write
            // is tried.
            if (!lock.next())
                throw UserError(QStringLiteral("EL REGISTRO YA NO EXISTE EN LA BASE DE DATOS"));
        }
        QSqlQuery q = c.run(text, bound, false);
        const int affected = q.numRowsAffected();
        // Zero means that no row matched, and more than one means that the condition was too wide.
        // Throwing here leads to the rollback below when the transaction is our own.
        if (affected != 1)
            throw DatabaseError(QStringLiteral("%1: la %2 afectó %3 registros en lugar de uno; no se guardó")
                                    .arg(label(), QString::fromUtf8(kindName(int(kind))))
                                    .arg(affected));
        // Read before the commit, while the insert is still the latest statement. It is kept in a
        // local until the write has succeeded, so a failed insert does not change m_lastInsertId.
        newId = q.lastInsertId();
        if (own)
            c.commit();
    } catch (...) {
        if (own)
            c.rollback();
        throw;
    }
    if (kind == WriteKind::Insert) {
        m_lastInsertId = newId;
        // Fills in a key made by the database: with a null codigo and new id 42, the row takes 42
        // in the column's own type. A key that already has a value is kept, and keys of several
        // fields are not filled.
        if (m_keyFields.size() == 1 && newId.isValid() && newId.toLongLong() > 0) {
            const int col = columnOf(m_keyFields.first());
            if (col >= 0 && values[size_t(col)].isNull())
                values[size_t(col)] = Field::convert(newId, columns()[size_t(col)].type);
        }
    }
}

void SqlQuery::refreshStatement(const QVariant *current, QString &text, QVariantList &bound)
{
    const auto &cols = columns();
    bound.clear();
    if (!m_sqlRefresh.isEmpty()) {
        const SqlText::Parsed parsed = SqlText::parse(m_sqlRefresh);
        // The same values serve as new and old, so :X and :Old_X give the same stored value in
        // this statement.
        const std::vector<QVariant> values(current, current + cols.size());
        text = SqlText::positional(parsed, [&](const QString &name) { return valueFor(name, values, current); }, bound);
        return;
    }
    if (m_keyFields.isEmpty())
        throw DatabaseError(QStringLiteral("%1: sin sentencia de lectura del registro ni campos clave").arg(label()));
    const QString table = updatingTable();
    const QStringList tableCols = conn().tableColumns(table);
    QStringList names;
    // Only columns that the table has by name are selected, so calculated columns and those of
    // other tables are normally left out.
    for (const ColumnDef &cd : cols)
        for (const QString &tc : tableCols)
            if (tc.compare(cd.name, Qt::CaseInsensitive) == 0)
                names << SqlText::quoteIdentifier(tc);
    QStringList where;
    for (const QString &k : m_keyFields) {
        const int col = columnOf(k);
        if (col < 0)
            throw DatabaseError(QStringLiteral("%1: el campo clave %2 no está en el resultado").arg(label(), k));
        // Without a key value the condition could not match, so this is reported as an empty key
        // instead of a missing row.
        if (current[col].isNull())
            throw DatabaseError(QStringLiteral("%1: el campo clave %2 está vacío").arg(label(), k));
        where << SqlText::quoteIdentifier(k) + QStringLiteral(" = ?");
        bound << current[col];
    }
    text = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
               .arg(names.join(QStringLiteral(", ")), SqlText::quoteIdentifier(table), where.join(QStringLiteral(" AND ")));
}

bool SqlQuery::readRowAgain(const QVariant *current, std::vector<std::pair<int, QVariant>> &changes)
{
    const auto &cols = columns();
    QString text;
    QVariantList bound;
    refreshStatement(current, text, bound);
    const Connection::Released released{conn()};
    QSqlQuery q = conn().run(text, bound, true);
    // Only the first row is used. The caller decides what a missing one means: doRefresh drops the
    // row, while refreshRecord throws.
    if (!q.next())
        return false;
    const QSqlRecord rec = q.record();
    changes.clear();
    for (int i = 0; i < rec.count(); ++i) {
        // Columns are matched by name because this statement may return fewer of them, or in
        // another order. Those unknown to the query are ignored.
        const int col = columnOf(rec.fieldName(i));
        if (col < 0)
            continue;
        QVariant v = q.value(i);
        // The same treatment as in load, so a value read again compares equal to one fetched at
        // open.
        normalise(v, cols[size_t(col)].type, canonicalId(cols[size_t(col)].type));
        changes.emplace_back(col, v);
    }
    return true;
}

void SqlQuery::refreshRecord()
{
    if (!active())
        return;
    checkBrowseMode();
    Row *row = cursorRow();
    if (!row)
        return;
    std::vector<std::pair<int, QVariant>> changes;
    // The temporary vector lives until the call ends, so the pointer into it stays usable. If the
    // row is gone, the error comes before the store is changed.
    if (!readRowAgain(rowValues(row).data(), changes))
        throw DatabaseError(QStringLiteral("%1: el registro ya no existe en la base de datos").arg(label()));
    updateRow(row, changes);
}
