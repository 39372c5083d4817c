/*
 * Saves a table to one binary file and reads it back, and tells whether rows changed since the
 * last commit by comparing change stamps. Saving writes a header, the column definitions and then
 * the values row by row; loading parses the whole file into rows outside the store and hands them
 * over only when every byte is accounted for. The two value helpers must stay mirror images, since
 * a value's type is known only from its column.
 */
#include "MemTable.h"

#include "RowStore.h"
#include "base/Errors.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr quint32 kMagic = 0x5A4D5442;  // "ZMTB"
constexpr quint16 kVersion = 1;
constexpr quint32 kMaxFields = 4096;

[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Archivo de tabla %1: %2").arg(path, why), QStringLiteral("EDatabaseError"));
}

// A null takes one byte, 0; any other value is a 1 followed by its payload. Integer 5 becomes 01
// 05 00 00 00 in the byte order set by saveToFile.
void writeStoredValue(QDataStream &out, const QVariant &v, FieldType type)
{
    if (v.isNull()) {
        out << quint8(0);
        return;
    }
    out << quint8(1);
    switch (type) {
    case FieldType::String: out << v.toString(); break;
    case FieldType::Integer: out << qint32(v.toInt()); break;
    case FieldType::LargeInt: out << qint64(v.toLongLong()); break;
    case FieldType::Float: out << v.toDouble(); break;
    case FieldType::Boolean: out << quint8(v.toBool() ? 1 : 0); break;
    // Calendar day and milliseconds of the day go out as 12 bytes; a time zone is not kept, and
    // the reader builds a local time.
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        out << qint64(dt.date().toJulianDay()) << qint32(dt.time().msecsSinceStartOfDay());
        break;
    }
    case FieldType::Date: out << qint64(v.toDate().toJulianDay()); break;
    case FieldType::Time: out << qint32(v.toTime().msecsSinceStartOfDay()); break;
    case FieldType::Blob: out << v.toByteArray(); break;
    }
}

bool readStoredValue(QDataStream &in, QVariant &v, FieldType type)
{
    quint8 flag = 0;
    in >> flag;
    // A read past the end leaves the flag at 0 too, so the stream status tells a stored null from
    // a truncated file.
    if (flag == 0) {
        v = QVariant();
        return in.status() == QDataStream::Ok;
    }
    if (flag != 1)
        return false;
    switch (type) {
    case FieldType::String: { QString s; in >> s; v = s; break; }
    case FieldType::Integer: { qint32 n = 0; in >> n; v = int(n); break; }
    case FieldType::LargeInt: { qint64 n = 0; in >> n; v = QVariant::fromValue<qlonglong>(n); break; }
    case FieldType::Float: { double d = 0; in >> d; v = d; break; }
    case FieldType::Boolean: {
        quint8 b = 0;
        in >> b;
        if (b > 1)
            return false;
        v = b == 1;
        break;
    }
    case FieldType::DateTime: {
        qint64 day = 0;
        qint32 ms = 0;
        in >> day >> ms;
        const QDate d = QDate::fromJulianDay(day);
        const QTime t = QTime::fromMSecsSinceStartOfDay(ms);
        if (!d.isValid() || !t.isValid())
            return false;
        v = QDateTime(d, t);
        break;
    }
    case FieldType::Date: {
        qint64 day = 0;
        in >> day;
        const QDate d = QDate::fromJulianDay(day);
        if (!d.isValid())
            return false;
        v = d;
        break;
    }
    case FieldType::Time: {
        qint32 ms = 0;
        in >> ms;
        const QTime t = QTime::fromMSecsSinceStartOfDay(ms);
        if (!t.isValid())
            return false;
        v = t;
        break;
    }
    case FieldType::Blob: { QByteArray b; in >> b; v = b; break; }
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

MemTable::MemTable(const QString &name, QObject *parent) : DataSet(name, parent) {}

void MemTable::emptyTable()
{
    if (!active())
        return;
    // An edit in progress is dropped first, as the rows are about to go.
    cancel();
    resetStore(columns(), {}, true, false);
}

void MemTable::copyStructure(DataSet &source)
{
    std::vector<ColumnDef> cols;
    for (Field *f : source.fields())
        cols.push_back(ColumnDef{f->name(), f->type(), f->size(), {}, false});
    setDeclaredStructure(cols);
}

void MemTable::saveToFile(const QString &path) const
{
    // QSaveFile writes beside the target and replaces it only in commit(), so a failure before
    // that leaves an earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    QDataStream out(&file);
    // Version and byte order must match those in loadFromFile, as they fix how strings, byte
    // arrays and numbers are laid out.
    out.setVersion(QDataStream::Qt_6_4);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto &cols = columns();
    out << kMagic << kVersion << quint32(cols.size());
    for (const ColumnDef &c : cols)
        out << c.name << quint8(c.type) << qint32(c.size);
    const auto &rows = storeRows();
    out << quint64(rows.size());
    for (Row *r : rows) {
        const std::vector<QVariant> vals = rowValues(r);
        for (size_t i = 0; i < cols.size(); ++i)
            writeStoredValue(out, vals[i], cols[i].type);
    }
    if (out.status() != QDataStream::Ok || !file.commit())
        fail(path, file.errorString());
}

void MemTable::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    in.setByteOrder(QDataStream::LittleEndian);

    quint32 magic = 0;
    quint16 version = 0;
    quint32 nfields = 0;
    in >> magic >> version >> nfields;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        fail(path, QStringLiteral("no es un archivo de tabla"));
    if (version != kVersion)
        fail(path, QStringLiteral("versión %1 no admitida").arg(version));
    // Refusing zero also protects the division by nfields further down.
    if (nfields == 0 || nfields > kMaxFields)
        fail(path, QStringLiteral("número de campos no válido"));

    std::vector<ColumnDef> cols;
    for (quint32 i = 0; i < nfields; ++i) {
        ColumnDef c;
        quint8 type = 0;
        qint32 size = 0;
        in >> c.name >> type >> size;
        // Types are stored as their enum numbers, so reordering FieldType would change what
        // existing files mean.
        if (in.status() != QDataStream::Ok || c.name.isEmpty() || type > quint8(FieldType::Blob) || size < 0)
            fail(path, QStringLiteral("definición de campo no válida"));
        for (const ColumnDef &o : cols)
            if (o.name.compare(c.name, Qt::CaseInsensitive) == 0)
                fail(path, QStringLiteral("campo %1 repetido").arg(c.name));
        c.type = FieldType(type);
        c.size = size;
        cols.push_back(c);
    }
    quint64 nrows = 0;
    in >> nrows;
    if (in.status() != QDataStream::Ok)
        fail(path, QStringLiteral("archivo incompleto"));
    // Every value takes at least its one-byte null mark.
    const quint64 room = quint64(bytes.size() - in.device()->pos()) / nfields;
    // Tested before reserve(), so a damaged count cannot ask for huge memory: 100 bytes left with
    // 4 fields leave room for 25 rows, and 26 are refused.
    if (nrows > room)
        fail(path, QStringLiteral("archivo incompleto"));

    std::vector<Row *> rows;
    rows.reserve(size_t(nrows));
    const RowLayout *layout = RowStore::layoutOf(cols);
    QVariant value;
    try {
        for (quint64 r = 0; r < nrows; ++r) {
            // Id 0 marks a row without identity yet; RowStore::reset numbers such rows.
            Row *row = Row::create(layout, 0);
            // Listed before its values are read, so the catch below frees a half-filled row too.
            rows.push_back(row);
            for (size_t i = 0; i < cols.size(); ++i) {
                if (!readStoredValue(in, value, cols[i].type))
                    fail(path, QStringLiteral("fila %1 no válida").arg(r + 1));
                row->setValue(int(i), value);
            }
        }
        if (!in.atEnd())
            fail(path, QStringLiteral("datos sobrantes al final"));
    } catch (...) {
        destroyRows(rows);
        throw;
    }

    // The file has been accepted whole; from here on the live table changes.
    cancel();
    if (active())
        resetStore(columns(), {}, false, false);
    // Until they are moved into resetStore, the rows belong to this function and must be freed on
    // a throw.
    try {
        setDeclaredStructure(cols);
    } catch (...) {
        destroyRows(rows);
        throw;
    }
    resetStore(cols, std::move(rows), true, false);
    // Taken after the reset, which itself moves the stamp; the loaded rows then count as
    // committed.
    m_committedStamp = changeStamp();
    if (afterOpen)
        afterOpen(*this);
}

void MemTable::setCachedUpdates(bool on)
{
    // Only switching from off to on sets a new baseline; a repeated call keeps the changes already
    // pending.
    if (on && !m_cachedUpdates)
        m_committedStamp = changeStamp();
    m_cachedUpdates = on;
}

bool MemTable::updatesPending() const
{
    // With a baseline of 12, one change gives 13 and the table is pending; undoing it by hand
    // moves the stamp on again, so it stays pending.
    return m_cachedUpdates && active() && changeStamp() != m_committedStamp;
}

void MemTable::commitUpdates() { m_committedStamp = changeStamp(); }
