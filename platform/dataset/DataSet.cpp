/*
 * Presents a table held in memory as a cursor with fields, an edit buffer, a filter and change
 * signals. The rows live in a RowStore that several DataSets can share; position, filter, edit
 * state and calculated values belong to one cursor, and the store... methods adjust them when the
 * shared rows change. A read goes from a Field to dataContext, which picks the row being
 * evaluated, the edit buffer or the current row, in that order. A write needs edit, insert or
 * append first: Field::setValue converts into the buffer, and post hands the buffer to the store's
 * writer before it touches the stored row. A filtered view is rebuilt lazily, so the row pointer
 * and the position are settled on the next read. RowBatch builds rows outside the store, and
 * appendRows adds them in one step.
 */
#include "DataSet.h"

#include "RowStore.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "grid/GridFormat.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kConvertError = QStringLiteral("EConvertError");
// The same class name that DatabaseError carries, so wrong use of a dataset and a database failure
// are reported under one name.
const QString kDataSetError = QStringLiteral("EDatabaseError");

// Does not return, which is why the branches of Field::convert can end with it without a return or
// break. A text over 60 characters is cut to 57 plus three dots, so the value shown takes at most
// 60.
[[noreturn]] void failConvert(const QVariant &v, const char *what, const QString &fieldName)
{
    QString shown = v.toString();
    if (shown.size() > 60)
        shown = shown.left(57) + QStringLiteral("...");
    QString msg = QStringLiteral("'%1' no es %2").arg(shown, QString::fromUtf8(what));
    if (!fieldName.isEmpty())
        msg += QStringLiteral(" para el campo %1").arg(fieldName);
    throw Exception(msg, kConvertError);
}

// Bool is not counted as an integer; convert and text treat it in branches of their own.
bool isIntegral(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloating(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// The field type that best describes a variant's own type (for its text).
FieldType typeOfVariant(const QVariant &v)
{
    const int id = v.typeId();
    // The integer widths collapse into LargeInt because the text of an integer does not depend on
    // its width.
    if (isIntegral(id))
        return FieldType::LargeInt;
    if (isFloating(id))
        return FieldType::Float;
    switch (id) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// Expects text already trimmed and tries the formats in turn; the whole text must match one.
// Slashed dates that start with the day are read day first: "5/3/2024 9:07" is 5 March at 09:07.
// An invalid QDateTime means that nothing matched, and the caller decides whether that is an
// error.
QDateTime parseDateTime(const QString &s)
{
    static const char *formats[] = {"dd/MM/yyyy HH:mm:ss.zzz", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy H:mm:ss",
                                    "dd/MM/yyyy HH:mm", "dd/MM/yyyy H:mm", "d/M/yyyy H:mm:ss",
                                    "d/M/yyyy H:mm", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                    "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                                    "yyyy/MM/dd HH:mm:ss"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // A date alone becomes midnight. Field::text leaves midnight out, so "05/03/2024" comes back
    // as the same text after a round trip.
    static const char *dateFormats[] = {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "yyyy/MM/dd"};
    for (const char *f : dateFormats) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

// Reads a time without a date; an invalid QTime means no match, and convert then tries the text as
// a full date and time.
QTime parseTime(const QString &s)
{
    static const char *formats[] = {"HH:mm:ss.zzz", "HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"};
    for (const char *f : formats) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return {};
}

// The classic zero date of a time-only value.
const QDate kZeroDate(1899, 12, 30);

// Joins the key columns into one text for hashing. Null becomes the character 1, so it differs
// from an empty text, and each column ends with 0x1F, so ("ab", "c") and ("a", "bc") give
// different keys.
QString rowKey(const Row *r, const QList<int> &cols)
{
    QString k;
    for (int c : cols) {
        const QVariant v = r->value(c);
        k += v.isNull() ? QStringLiteral("\x01") : v.toString();
        k += QChar(0x1F);
    }
    return k;
}

// Null equals only null. The options count for String fields alone, and the order of the arguments
// matters with PartialKey: `a` is the stored value and must start with `b`, so "MADRID" matches
// "mad" when case is ignored too, but not the other way round.
bool sameValue(const QVariant &a, const QVariant &b, FieldType type, LocateOptions options)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (type == FieldType::String && (options & (LocateOption::CaseInsensitive | LocateOption::PartialKey))) {
        const Qt::CaseSensitivity cs =
            options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString sa = a.toString();
        const QString sb = b.toString();
        return options.testFlag(LocateOption::PartialKey) ? sa.startsWith(sb, cs) : sa.compare(sb, cs) == 0;
    }
    // findRow has already converted the wanted value to the field's type, so this compares like
    // with like.
    return a == b;
}

// Whether `v` already holds the stored type of `type` (no conversion changes it).
bool storedAs(const QVariant &v, FieldType type)
{
    switch (type) {
    case FieldType::String: return v.typeId() == QMetaType::QString;
    case FieldType::Integer: return v.typeId() == QMetaType::Int;
    case FieldType::LargeInt: return v.typeId() == QMetaType::LongLong;
    case FieldType::Float: return v.typeId() == QMetaType::Double;
    case FieldType::Boolean: return v.typeId() == QMetaType::Bool;
    case FieldType::Blob: return v.typeId() == QMetaType::QByteArray;
    default: return false;  // dates: an invalid one is stored as null
    }
}

} // namespace

// =============================================================================================
// Field

Field::Field(DataSet *ds, QString name, FieldType type, FieldKind kind, int size)
    : m_ds(ds), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size)
{
}

QVariant Field::value() const { return m_ds->readValue(*this); }

// Avoids copying a variant where it can: during an edit it returns the buffer's own element,
// otherwise it fills `holder` and returns that. The reference is good only while `holder` lives
// and the buffer is not rebuilt or cleared. With no row to read, `holder` stays invalid, which
// counts as null.
const QVariant &Field::ref(QVariant &holder) const
{
    if (m_kind == FieldKind::Data && m_column >= 0) {
        const Row *row = nullptr;
        if (const QVariant *buffer = m_ds->dataContext(row))
            return buffer[m_column];
        if (row)
            holder = row->value(m_column);
        return holder;
    }
    holder = value();
    return holder;
}

bool Field::isNull() const
{
    QVariant holder;
    return ref(holder).isNull();
}

// The text by field type, without the display format; displayText applies that.
QString Field::asString() const
{
    QVariant holder;
    return text(ref(holder), m_type);
}

// Null reads as 0, so a caller that must tell 0 from no value asks isNull first. A text goes
// through convert: a blank one also gives 0, one that is not a whole number throws.
int Field::asInteger() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return 0;
    if (m_type == FieldType::Integer || m_type == FieldType::LargeInt)
        return v.toInt();
    if (m_type == FieldType::Float)
        return int(Numbers::roundInt(v.toDouble()));
    return convert(v, FieldType::Integer, m_name).toInt();
}

// Follows the rules of asInteger, with 64 bits for the result.
qint64 Field::asLargeInt() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return 0;
    if (m_type == FieldType::Integer || m_type == FieldType::LargeInt)
        return v.toLongLong();
    if (m_type == FieldType::Float)
        return Numbers::roundInt(v.toDouble());
    return convert(v, FieldType::LargeInt, m_name).toLongLong();
}

// Null and blank text read as 0. A date or time field throws, because convert has no number for
// it.
double Field::asFloat() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return 0;
    if (m_type == FieldType::Float || m_type == FieldType::Integer || m_type == FieldType::LargeInt)
        return v.toDouble();
    return convert(v, FieldType::Float, m_name).toDouble();
}

// Null reads as false. For other field types a number is true when it is not zero, and a text must
// be one of the words that convert knows, or it throws.
bool Field::asBoolean() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return false;
    if (m_type == FieldType::Boolean)
        return v.toBool();
    return convert(v, FieldType::Boolean, m_name).toBool();
}

// Null gives an invalid QDateTime. A Date field reads as midnight of that day, and a Time field as
// that time on kZeroDate.
QDateTime Field::asDateTime() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return {};
    if (m_type == FieldType::DateTime)
        return v.toDateTime();
    return convert(v, FieldType::DateTime, m_name).toDateTime();
}

// Goes through convert for a DateTime field too, which drops the time of day.
QDate Field::asDate() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return {};
    return convert(v, FieldType::Date, m_name).toDate();
}

QTime Field::asTime() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return {};
    return convert(v, FieldType::Time, m_name).toTime();
}

// Text is returned as UTF-8, and a number as the bytes of its text: 42 gives the two characters
// "42".
QByteArray Field::asBytes() const
{
    QVariant holder;
    const QVariant &v = ref(holder);
    if (v.isNull())
        return {};
    return convert(v, FieldType::Blob, m_name).toByteArray();
}

// The value before the present edit, null during an insert. Outside an edit, and for calculated
// and lookup fields, it is simply the present value.
QVariant Field::oldValue() const
{
    if (m_kind != FieldKind::Data || m_column < 0)
        return value();
    DataSet &ds = *m_ds;
    if (ds.m_state == DataSetState::Insert)
        return {};
    // post is what writes the buffer to the row, so until then the row still holds the earlier
    // value.
    if (ds.m_state == DataSetState::Edit && ds.m_editRow)
        return ds.m_editRow->value(m_column);
    return value();
}

// A calculated field accepts a value only while onCalcFields runs, a lookup field does not accept
// one, and a data field needs Edit or Insert state. The value goes to the buffer alone; the stored
// row changes in post.
void Field::setValue(const QVariant &v)
{
    DataSet &ds = *m_ds;
    if (m_kind == FieldKind::Calculated) {
        if (!ds.m_calcTarget)
            throw Exception(QStringLiteral("%1: el campo calculado %2 solo se asigna al calcular")
                                .arg(ds.label(), m_name), kDataSetError);
        // For a calculated field m_column is an index into the block of calculated values, not a
        // store column.
        ds.m_calcTarget->values[size_t(m_column)] = convert(v, m_type, m_name);
        return;
    }
    if (m_kind == FieldKind::Lookup)
        throw Exception(QStringLiteral("%1: el campo de búsqueda %2 no se puede asignar").arg(ds.label(), m_name),
                        kDataSetError);
    if (ds.m_state != DataSetState::Edit && ds.m_state != DataSetState::Insert)
        throw Exception(QStringLiteral("%1: el dataset no está en edición ni inserción").arg(ds.label()),
                        kDataSetError);
    if (m_column < 0 || size_t(m_column) >= ds.m_buffer.size())
        throw Exception(QStringLiteral("%1: el campo %2 no está disponible").arg(ds.label(), m_name), kDataSetError);
    if (m_readOnly)
        throw Exception(QStringLiteral("%1: el campo %2 no se puede modificar").arg(ds.label(), m_name),
                        kDataSetError);
    // Converted before anything is changed: if it throws, the buffer, the flags and the edit
    // version are as they were.
    QVariant c = convert(v, m_type, m_name);
    ds.m_buffer[size_t(m_column)] = std::move(c);
    // post copies only the marked columns to the row when it ends an edit, and the writer receives
    // the same marks.
    ds.m_assigned[size_t(m_column)] = true;
    ds.m_modified = true;
    // Raised before the signal and the handler, so a calculated field read from either is computed
    // again with the new value.
    ++ds.m_editVersion;
    if (ds.m_disableCount == 0)
        Q_EMIT ds.editValueChanged(this);
    // Runs even while controls are disabled, unlike the signal, because it can set other fields
    // that depend on this one.
    if (ds.onFieldChange)
        ds.onFieldChange(*this);
}

void Field::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
}

QString Field::displayText() const
{
    if (m_displayFormat.isEmpty())
        return asString();
    return GridFormat::text(value(), m_displayFormat);
}

// Turns a variant into the type the field stores, and throws through failConvert when there is no
// sensible result. Null gives an invalid QVariant for whatever type. setValue, findRow, RowBatch
// and the as... readers share it, so they accept and refuse the same input.
QVariant Field::convert(const QVariant &v, FieldType type, const QString &fieldName)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int id = v.typeId();
    const bool text = id == QMetaType::QString || id == QMetaType::QByteArray;
    // String and Blob keep their spaces, because there the spaces are data. For the other types "
    // 12 " is read as 12, and a text of spaces only becomes null.
    const QString s = text && type != FieldType::String && type != FieldType::Blob ? v.toString().trimmed() : QString();
    if (text && type != FieldType::String && type != FieldType::Blob && s.isEmpty())
        return {};  // a blank text clears a number, date or flag

    switch (type) {
    case FieldType::String:
        if (id == QMetaType::QString)
            return v;
        // The text follows the variant's own type: a QDate of 5 March 2024 becomes "05/03/2024",
        // and true becomes "True".
        return Field::text(v, typeOfVariant(v));
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const bool large = type == FieldType::LargeInt;
        qint64 n = 0;
        if (isIntegral(id)) {
            // An unsigned value over the signed maximum would turn negative in a qint64, so it is
            // refused.
            if (id == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                failConvert(v, "un número entero dentro del rango", fieldName);
            n = v.toLongLong();
        } else if (isFloating(id)) {
            const double d = v.toDouble();
            // The limit lies just under 2^63 (about 9.223e18), so the rounded number fits a
            // qint64. NaN and infinity are refused here as well.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                failConvert(v, "un número entero dentro del rango", fieldName);
            n = Numbers::roundInt(d);
        } else if (id == QMetaType::Bool) {
            n = v.toBool() ? 1 : 0;
        } else if (text) {
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok)
                failConvert(v, "un número entero válido", fieldName);
        } else {
            failConvert(v, "un número entero válido", fieldName);
        }
        if (large)
            return QVariant::fromValue<qlonglong>(n);
        // The work above is done in 64 bits for both integer types, so the int range is checked
        // last: 3000000000 is accepted for LargeInt and throws for Integer.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            failConvert(v, "un número entero dentro del rango", fieldName);
        return QVariant(int(n));
    }
    case FieldType::Float: {
        if (isFloating(id) || isIntegral(id))
            return QVariant(v.toDouble());
        if (id == QMetaType::Bool)
            return QVariant(v.toBool() ? 1.0 : 0.0);
        if (text) {
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok)
                failConvert(v, "un número válido", fieldName);
            return QVariant(d);
        }
        failConvert(v, "un número válido", fieldName);
    }
    case FieldType::Boolean: {
        if (id == QMetaType::Bool)
            return v;
        // A number other than zero is true, 0.5 included.
        if (isIntegral(id) || isFloating(id))
            return QVariant(v.toDouble() != 0);
        if (text) {
            const QString l = s.toLower();
            // Texts are stricter than numbers: "TRUE", "t" and "1" are true in either case of
            // letters, but the text "2" throws although the number 2 is true.
            if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("t"))
                return QVariant(true);
            if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("f"))
                return QVariant(false);
        }
        failConvert(v, "un valor lógico válido", fieldName);
    }
    case FieldType::DateTime: {
        if (id == QMetaType::QDateTime) {
            // An invalid date is stored as null instead of raising an error; the Date and Time
            // branches do the same.
            if (!v.toDateTime().isValid())
                return {};
            return v;
        }
        if (id == QMetaType::QDate)
            return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        // A time needs some date to become a DateTime. Converting back to Time drops the date
        // again, so the time survives the round trip.
        if (id == QMetaType::QTime)
            return QVariant(QDateTime(kZeroDate, v.toTime()));
        if (text) {
            const QDateTime dt = parseDateTime(s);
            if (dt.isValid())
                return QVariant(dt);
        }
        failConvert(v, "una fecha y hora válida", fieldName);
    }
    case FieldType::Date: {
        if (id == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
        if (text) {
            // Accepts a text with a time and drops it: "05/03/2024 10:30" gives 5 March 2024.
            const QDateTime dt = parseDateTime(s);
            if (dt.isValid())
                return QVariant(dt.date());
        }
        failConvert(v, "una fecha válida", fieldName);
    }
    case FieldType::Time: {
        if (id == QMetaType::QTime)
            return v.toTime().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().time()) : QVariant();
        if (text) {
            // The time formats go first; only if they fail is the text read as a full date, so
            // "05/03/2024 10:30" gives 10:30 and a date alone gives 00:00.
            const QTime t = parseTime(s);
            if (t.isValid())
                return QVariant(t);
            const QDateTime dt = parseDateTime(s);
            if (dt.isValid())
                return QVariant(dt.time());
        }
        failConvert(v, "una hora válida", fieldName);
    }
    case FieldType::Blob:
        if (id == QMetaType::QByteArray)
            return v;
        if (id == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        // Other types are stored as the UTF-8 bytes of their text, the same text a String field
        // would take.
        return QVariant(Field::text(v, typeOfVariant(v)).toUtf8());
    }
    return v;
}

// Formats by the field type, but also looks at the variant's own type, since typeOfVariant or a
// caller may pair a type with a value stored differently. Null gives an empty text. A value that
// cannot be read as a date is mostly shown as its own text.
QString Field::text(const QVariant &v, FieldType type)
{
    if (v.isNull())
        return {};
    switch (type) {
    case FieldType::String:
        return v.toString();
    case FieldType::Integer:
    case FieldType::LargeInt:
        // A floating value in an integer field is printed as a floating number, not cut to a whole
        // one.
        if (isFloating(v.typeId()))
            return Numbers::general(v.toDouble());
        if (isIntegral(v.typeId()) || v.typeId() == QMetaType::Bool)
            return QString::number(v.toLongLong());
        return v.toString();
    case FieldType::Float:
        if (isFloating(v.typeId()) || isIntegral(v.typeId()))
            return Numbers::general(v.toDouble());
        return v.toString();
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return v.typeId() == QMetaType::QString ? v.toString() : QString();
        // Midnight prints as the date alone, while 09:07 that day prints as "05/03/2024 09:07:00".
        // Milliseconds are not shown.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case FieldType::Date: {
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
    }
    case FieldType::Time: {
        const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : v.toString();
    }
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    }
    return v.toString();
}

// =============================================================================================
// DataSet: construction, fields

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent), m_store(std::make_shared<RowStore>())
{
    setObjectName(name);
    // A new dataset owns a store of its own, as its first cursor and its writer; shareStore later
    // swaps that store for another's.
    m_store->cursors.push_back(this);
    m_store->writer = this;
}

DataSet::~DataSet()
{
    auto &cursors = m_store->cursors;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), this), cursors.end());
    // With no writer left, the remaining cursors check permission on themselves and change the
    // store without a writeRow call.
    if (m_store->writer == this)
        m_store->writer = nullptr;
    // The rows go on living for the other cursors, and their chains still hold blocks marked with
    // this address as owner. They must be unlinked before the address can belong to another
    // DataSet.
    if (!cursors.empty())
        dropCalcBlocks();
}

QString DataSet::label() const
{
    return objectName().isEmpty() ? QStringLiteral("DataSet") : objectName();
}

// Data fields are declared before opening, because doOpen builds the store's columns from them.
// Names are unique without regard to case. Until a column with that name exists the field has
// column -1 and reads as null.
Field &DataSet::addField(const QString &name, FieldType type, int size)
{
    if (active())
        throw Exception(QStringLiteral("%1: los campos de datos se definen con el dataset cerrado").arg(label()),
                        kDataSetError);
    if (findField(name))
        throw Exception(QStringLiteral("%1: campo %2 repetido").arg(label(), name), kDataSetError);
    m_owned.push_back(std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Data, size)));
    // Tells a declared field from one that rebindFields makes by itself for a store column; only
    // declared ones shape the table in doOpen.
    m_owned.back()->m_declared = true;
    Field &f = *m_owned.back();
    rebindFields();
    return f;
}

// Allowed while the dataset is open, since no store column is involved.
Field &DataSet::addCalculated(const QString &name, FieldType type, int size)
{
    if (findField(name))
        throw Exception(QStringLiteral("%1: campo %2 repetido").arg(label(), name), kDataSetError);
    m_owned.push_back(std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Calculated, size)));
    Field &f = *m_owned.back();
    // The place in the block of calculated values. Blocks already computed for the rows are now
    // one value short, which blockFor detects by their size and repairs on the next read.
    f.m_column = m_calcCount++;
    m_editCalc.reset();
    rebindFields();
    return f;
}

// The key names are lists separated by semicolons and pair up by position: the first key field
// here is compared with the first lookup key of the other dataset. The names are not checked here;
// an unknown one throws when the lookup is evaluated.
Field &DataSet::addLookup(const QString &name, FieldType type, int size, const QString &keyFields,
                          DataSet *lookupDataSet, const QString &lookupKeyFields, const QString &resultField)
{
    if (findField(name))
        throw Exception(QStringLiteral("%1: campo %2 repetido").arg(label(), name), kDataSetError);
    m_owned.push_back(std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Lookup, size)));
    Field &f = *m_owned.back();
    for (const QString &k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        f.m_keyFields << k.trimmed();
    for (const QString &k : lookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        f.m_lookupKeys << k.trimmed();
    f.m_lookupDataSet = lookupDataSet;
    f.m_lookupResult = resultField;
    rebindFields();
    return f;
}

// Returns null for an unknown name. The index is rebuilt when its count differs from the number of
// fields, and rebindFields sets the count to -1 to force that even when the number is unchanged.
Field *DataSet::findField(const QString &name) const
{
    // Rows are read field by field by name in long loops: names are looked up in a hash.
    if (m_fieldIndexCount != m_fields.size()) {
        m_fieldsExact.clear();
        m_fieldsFolded.clear();
        for (Field *f : m_fields) {
            // The first field with a name wins; a plain insert would let a later one replace it.
            if (!m_fieldsExact.contains(f->m_name))
                m_fieldsExact.insert(f->m_name, f);
            const QString folded = f->m_name.toCaseFolded();
            if (!m_fieldsFolded.contains(folded))
                m_fieldsFolded.insert(folded, f);
        }
        m_fieldIndexCount = m_fields.size();
    }
    // An exact match goes before one that ignores case, so store columns "id" and "ID" can both be
    // reached.
    if (Field *f = m_fieldsExact.value(name, nullptr))
        return f;
    return m_fieldsFolded.value(name.toCaseFolded(), nullptr);
}

Field &DataSet::field(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    throw Exception(QStringLiteral("%1: campo '%2' no encontrado").arg(label(), name), kDataSetError);
}

// The order is that of m_owned, and doOpen makes the columns in this order.
QList<Field *> DataSet::declaredFields() const
{
    QList<Field *> out;
    for (const auto &f : m_owned)
        if (f->m_kind == FieldKind::Data && f->m_declared)
            out << f.get();
    return out;
}

// Replaces the declared data fields while the dataset is closed. A field whose name is still
// wanted is kept as the same object, so references to it and its own settings survive; only its
// type and size are updated. A data field that is no longer listed is kept but loses its declared
// mark.
void DataSet::setDeclaredStructure(const std::vector<ColumnDef> &columns)
{
    if (active())
        throw Exception(QStringLiteral("%1: la estructura se cambia con el dataset cerrado").arg(label()),
                        kDataSetError);
    std::vector<Field *> kept;
    for (const ColumnDef &c : columns) {
        Field *match = nullptr;
        // A field already taken is skipped, so two columns with one name get two fields.
        for (const auto &f : m_owned)
            if (f->m_kind == FieldKind::Data && f->m_name.compare(c.name, Qt::CaseInsensitive) == 0 &&
                std::find(kept.begin(), kept.end(), f.get()) == kept.end()) {
                match = f.get();
                break;
            }
        if (!match) {
            m_owned.push_back(std::unique_ptr<Field>(new Field(this, c.name, c.type, FieldKind::Data, c.size)));
            match = m_owned.back().get();
        }
        match->m_type = c.type;
        match->m_size = c.size;
        kept.push_back(match);
    }
    // The declared order follows `columns`: move the kept fields behind the others, in order.
    std::vector<std::unique_ptr<Field>> others;
    std::vector<std::unique_ptr<Field>> ordered(kept.size());
    for (auto &f : m_owned) {
        auto it = std::find(kept.begin(), kept.end(), f.get());
        if (it == kept.end()) {
            if (f->m_kind == FieldKind::Data)
                f->m_declared = false;
            others.push_back(std::move(f));
        } else {
            f->m_declared = true;
            // The place in `kept` is the place in `columns`. With fields A, B, C and columns C, A,
            // `kept` is C, A and `others` is B, so m_owned ends as B, C, A.
            ordered[size_t(it - kept.begin())] = std::move(f);
        }
    }
    m_owned = std::move(others);
    for (auto &f : ordered)
        m_owned.push_back(std::move(f));
    rebindFields();
}

// Ties the fields to the store's columns by name, ignoring case, after a reset or a change of the
// field list. A column without a field gets an undeclared one. Field objects are reused, so
// pointers to them stay good, but their column numbers may change.
void DataSet::rebindFields()
{
    const auto &cols = m_store->columns;
    // A column of -1 means not yet tied, and the search below relies on it: a field is used for
    // one column only, even when two columns have the same name.
    for (const auto &f : m_owned)
        if (f->m_kind == FieldKind::Data)
            f->m_column = -1;
    m_columnFields.assign(cols.size(), nullptr);
    for (size_t i = 0; i < cols.size(); ++i) {
        Field *match = nullptr;
        for (const auto &f : m_owned)
            if (f->m_kind == FieldKind::Data && f->m_column < 0 &&
                f->m_name.compare(cols[i].name, Qt::CaseInsensitive) == 0) {
                match = f.get();
                break;
            }
        if (!match) {
            m_owned.push_back(std::unique_ptr<Field>(new Field(this, cols[i].name, cols[i].type, FieldKind::Data,
                                                               cols[i].size)));
            match = m_owned.back().get();
        }
        match->m_column = int(i);
        match->m_type = cols[i].type;
        // A declared size is kept over the store's, unless it was left at 0.
        if (!match->m_declared || match->m_size == 0)
            match->m_size = cols[i].size;
        m_columnFields[i] = match;
    }
    m_fields.clear();
    // Forces findField to build its index again: the list may hold other fields and still have the
    // same length.
    m_fieldIndexCount = -1;
    for (Field *f : m_columnFields)
        m_fields << f;
    // Declared fields without a column stay in the list, so finding them by name does not fail;
    // they read as null. After them come the calculated and lookup fields.
    for (const auto &f : m_owned)
        if (f->m_kind == FieldKind::Data && f->m_declared && f->m_column < 0)
            m_fields << f.get();
    for (const auto &f : m_owned)
        if (f->m_kind != FieldKind::Data)
            m_fields << f.get();
}

// Splits a list such as "ID; FECHA" at the semicolons and trims each name. An unknown name throws,
// so the result holds no null pointers.
std::vector<Field *> DataSet::resolve(const QString &names) const
{
    std::vector<Field *> out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out.push_back(&field(n.trimmed()));
    return out;
}

// =============================================================================================
// Store access

const std::vector<DataSet::ColumnDef> &DataSet::columns() const { return m_store->columns; }
const std::vector<Row *> &DataSet::storeRows() const { return m_store->rows; }
// Takes the next id but does not put the row in the store. The caller has to hand it on with
// resetStore or free it with destroyRows.
Row *DataSet::newRow(const std::vector<ColumnDef> &columns) const
{
    return Row::create(RowStore::layoutOf(columns), m_store->nextId++);
}

// Changes a stored row directly, without edit state, field checks or the writer. Columns out of
// range are skipped, and the store is told once, after the last value, so the cursors do not react
// to a half-written row.
void DataSet::updateRow(Row *row, const std::vector<std::pair<int, QVariant>> &values)
{
    if (!row)
        return;
    for (const auto &[col, v] : values)
        if (col >= 0 && col < row->count())
            row->setValue(col, v);
    m_store->changed(row);
}
quint64 DataSet::changeStamp() const { return m_store->changeStamp; }
// A copy of the row by column, used as the edit buffer and as the old values for the writer; a
// null row gives an empty list.
std::vector<QVariant> DataSet::rowValues(const Row *row)
{
    std::vector<QVariant> out;
    if (!row)
        return out;
    out.reserve(size_t(row->count()));
    for (int c = 0; c < row->count(); ++c)
        out.push_back(row->value(c));
    return out;
}
// Unlike updateRow, this does not announce the change to the store.
void DataSet::setRowValue(Row *row, int column, const QVariant &value) { row->setValue(column, value); }

// For rows that are not in the store, such as those of an abandoned batch. The list is emptied
// too, so no pointer to a freed row stays in it.
void DataSet::destroyRows(std::vector<Row *> &rows)
{
    for (Row *r : rows)
        Row::destroy(r);
    rows.clear();
}

void DataSet::resetStore(std::vector<ColumnDef> columns, std::vector<Row *> rows, bool isActive, bool keepPositions)
{
    m_store->reset(std::move(columns), std::move(rows), isActive, keepPositions);
}

// Leaves the present store and becomes one more cursor of the source's, starting at its first row.
// The source's store keeps its writer, so later edits made here are written through that dataset.
void DataSet::shareStore(DataSet &source)
{
    if (source.m_store == m_store)
        return;
    auto &own = m_store->cursors;
    own.erase(std::remove(own.begin(), own.end(), this), own.end());
    if (m_store->writer == this)
        m_store->writer = nullptr;
    m_store = source.m_store;
    m_store->cursors.push_back(this);
    storeAboutToReset();
    storeReset(false);
}

// Gives freshly loaded rows the ids of the old rows with the same key, which is what lets
// storeReset find the current row again and keeps bookmarks working. Without key columns the new
// rows keep their new ids.
void DataSet::keepRowIdentities(std::vector<Row *> &newRows, const QList<int> &keyColumns) const
{
    if (keyColumns.isEmpty() || m_store->rows.empty())
        return;
    QHash<QString, quint64> ids;
    ids.reserve(qsizetype(m_store->rows.size()));
    for (const Row *r : m_store->rows)
        ids.insert(rowKey(r, keyColumns), r->id);
    for (Row *r : newRows) {
        auto it = ids.find(rowKey(r, keyColumns));
        if (it != ids.end()) {
            r->id = it.value();
            // An id is handed out once: if two new rows share a key, the second keeps its own id,
            // so ids stay unique.
            ids.erase(it);
        }
    }
}

DataSet *DataSet::writer() const { return m_store->writer; }

// =============================================================================================
// Store notifications

void DataSet::emitReset()
{
    // However many resets happen while controls are disabled, enableControls sends one signal for
    // them.
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT dataReset();
}

// Called after the store has taken a new row at `index`. Positions at or behind it move by one so
// that they still mean the same row. With a filter the row may or may not be visible, so the view
// is marked for rebuilding instead.
void DataSet::storeInserted(int index, Row *row)
{
    // Keeps the place of an insert still open in this cursor: waiting at 5, a row that another
    // cursor adds at 3 moves it to 6. post clears its own place first, so its own row does not
    // shift it.
    if (m_insertIndex >= index)
        ++m_insertIndex;
    if (m_insertViewRow >= index && !(m_filtered && m_filter))
        ++m_insertViewRow;
    if (m_filtered && m_filter) {
        m_viewDirty = true;
        emitReset();
        return;
    }
    // The first row of an empty table becomes the current one.
    if (!m_cur) {
        m_pos = index;
        m_cur = row;
        m_bof = m_eof = false;
    } else if (index <= m_pos) {
        ++m_pos;
    }
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT rowsInserted(index, 1);
}

// Does for a block of consecutive rows what storeInserted does for one, with a single signal.
// `rows` must not be empty, since its first row may become the current one.
void DataSet::storeInsertedRange(int index, const std::vector<Row *> &rows)
{
    const int count = int(rows.size());
    if (m_insertIndex >= index)
        m_insertIndex += count;
    if (m_insertViewRow >= index && !(m_filtered && m_filter))
        m_insertViewRow += count;
    if (m_filtered && m_filter) {
        m_viewDirty = true;
        emitReset();
        return;
    }
    if (!m_cur) {
        m_pos = index;
        m_cur = rows.front();
        m_bof = m_eof = false;
    } else if (index <= m_pos) {
        m_pos += count;
    }
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT rowsInserted(index, count);
}

// Called when the row has already left the store's list, so the size read below is the new one.
// `index` is where the row was.
void DataSet::storeRemoved(int index, Row *row)
{
    // An edit of a row that is gone has nowhere to be posted, so it is dropped.
    if (m_editRow == row)
        leaveEdit();
    // Strictly greater: an insert waiting at the removed place keeps its index and now stands
    // before the row that moved up.
    if (m_insertIndex > index)
        --m_insertIndex;
    if (m_insertViewRow > index && !(m_filtered && m_filter))
        --m_insertViewRow;
    m_editCalc.reset();
    if (m_filtered && m_filter) {
        // The pointer must not outlive the row. The index is kept so that ensureView can choose
        // the nearest visible row.
        if (m_cur == row) {
            m_cur = nullptr;
            m_lostIndex = index;
        }
        m_viewDirty = true;
        emitReset();
        return;
    }
    const int n = int(m_store->rows.size());
    const bool wasCurrent = m_cur == row;
    // The row that followed becomes current, or the new last one: removing index 4 of five rows
    // leaves n = 4 and gives min(4, 3) = 3, while removing index 2 stays at 2.
    if (wasCurrent)
        m_pos = n == 0 ? -1 : std::min(index, n - 1);
    else if (m_pos > index)
        --m_pos;
    m_cur = m_pos >= 0 ? m_store->rows[size_t(m_pos)] : nullptr;
    if (n == 0)
        m_bof = m_eof = true;
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT rowsRemoved(index, 1);
    if (wasCurrent)
        Q_EMIT currentRowChanged(m_pos);
}

// With a filter the new values can make the row appear or vanish, so the view is rebuilt instead
// of repainting one row.
void DataSet::storeChanged(int index)
{
    if (m_filtered && m_filter) {
        m_viewDirty = true;
        emitReset();
        return;
    }
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT rowsChanged(index, index);
}

// First half of a reset: notes the id and index of the current row and gives up its pointer,
// because the rows are about to be replaced. An open edit is dropped, not posted. storeReset must
// follow to set a new position.
void DataSet::storeAboutToReset()
{
    m_resetId = m_cur ? m_cur->id : 0;
    m_resetIndex = m_cur ? m_store->indexOf(m_cur) : -1;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        leaveEdit(false);
    m_cur = nullptr;
    m_pos = -1;
}

// Second half of a reset: ties the fields to the new columns and looks for the noted row by id.
// Without keepPositions the cursor starts at the first row.
void DataSet::storeReset(bool keepPositions)
{
    rebindFields();
    const DataSetState before = m_state;
    m_state = m_store->active ? DataSetState::Browse : DataSetState::Inactive;
    m_editCalc.reset();
    m_viewDirty = true;
    const auto &rows = m_store->rows;
    Row *found = nullptr;
    if (keepPositions && m_resetId != 0) {
        // After a plain reload the row is usually in its old place, so that is tried before a scan
        // of the whole table.
        if (m_resetIndex >= 0 && m_resetIndex < int(rows.size()) && rows[size_t(m_resetIndex)]->id == m_resetId)
            found = rows[size_t(m_resetIndex)];
        else
            for (Row *r : rows)
                if (r->id == m_resetId) {
                    found = r;
                    break;
                }
    }
    m_cur = found;
    // Where to stand when the row is gone. If it was at index 7 and five rows remain, the
    // unfiltered branch gives min(7, 4) = 4, the last row.
    m_lostIndex = found ? -1 : (keepPositions ? std::max(m_resetIndex, 0) : 0);
    // Without a filter the position is settled here. With one it waits for ensureView, which needs
    // the view to be built first.
    if (!(m_filtered && m_filter)) {
        m_viewDirty = false;
        if (found)
            m_pos = found->index;
        else
            m_pos = rows.empty() ? -1 : std::min(m_lostIndex, int(rows.size()) - 1);
        m_cur = m_pos >= 0 ? rows[size_t(m_pos)] : nullptr;
        m_lostIndex = -1;
    }
    if (keepPositions) {
        // A kept position counts as neither end, while a fresh start stands at the beginning; an
        // empty table is at both ends.
        m_bof = m_eof = rows.empty();
    } else {
        m_bof = true;
        m_eof = rows.empty();
    }
    emitReset();
    if (m_disableCount == 0) {
        Q_EMIT currentRowChanged(recNo() - 1);
        if (before != m_state)
            Q_EMIT stateChanged(m_state);
    }
}

// =============================================================================================
// View and cursor

const std::vector<Row *> &DataSet::view() const
{
    // Building the view also settles the cursor, so callers ask for the view before they use
    // m_pos.
    ensureView();
    return (m_filtered && m_filter) ? m_view : m_store->rows;
}

// Runs the filter with m_readRow set, so the fields it reads give this row's values and not the
// current row's or the edit buffer's. A filter that throws rejects the row. The former m_readRow
// is put back because calls can nest.
bool DataSet::accepts(Row *row)
{
    Row *saved = m_readRow;
    m_readRow = row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        ok = false;
    }
    m_readRow = saved;
    return ok;
}

// Rebuilds the filtered list if it is out of date and puts the cursor on its old row, or on the
// nearest visible one. Without a filter the view is the store's own list and there is nothing to
// do.
void DataSet::ensureView() const
{
    if (!(m_filtered && m_filter) || !m_viewDirty)
        return;
    auto *self = const_cast<DataSet *>(this);
    // Cleared before the filter runs: a filter that asks for the record count comes back here and
    // would otherwise recurse without end.
    m_viewDirty = false;
    // The searches by row->index below need those numbers to match the present order of the rows.
    m_store->reindex();
    m_view.clear();
    for (Row *r : m_store->rows)
        if (self->accepts(r))
            m_view.push_back(r);
    int pos = -1;
    int lost = m_lostIndex;
    if (m_cur) {
        pos = viewIndexOf(m_cur);
        // The current row no longer passes the filter, so its place in the store says where to
        // look for a neighbour.
        if (pos < 0)
            lost = m_cur->index;
    }
    if (pos < 0 && !m_view.empty())
        pos = nearestViewIndex(std::max(lost, 0));
    m_pos = pos;
    m_cur = pos >= 0 ? m_view[size_t(pos)] : nullptr;
    m_lostIndex = -1;
}

// Returns -1 for a null row and for one that the filter hides. The view keeps the store's order,
// so a filtered view can be searched by halves on row->index.
int DataSet::viewIndexOf(const Row *row) const
{
    if (!row)
        return -1;
    if (!(m_filtered && m_filter)) {
        return m_store->indexOf(row);
    }
    auto it = std::lower_bound(m_view.begin(), m_view.end(), row->index,
                               [](const Row *r, int idx) { return r->index < idx; });
    return it != m_view.end() && *it == row ? int(it - m_view.begin()) : -1;
}

// The first visible row at or after a place in the store, or the last one when none follows. With
// visible rows at 2, 5 and 9, place 3 gives position 1, place 6 gives position 2, and place 12
// also gives 2.
int DataSet::nearestViewIndex(int storeIndex) const
{
    if (!(m_filtered && m_filter)) {
        const int n = int(m_store->rows.size());
        return n == 0 ? -1 : std::clamp(storeIndex, 0, n - 1);
    }
    if (m_view.empty())
        return -1;
    auto it = std::lower_bound(m_view.begin(), m_view.end(), storeIndex,
                               [](const Row *r, int idx) { return r->index < idx; });
    return it == m_view.end() ? int(m_view.size()) - 1 : int(it - m_view.begin());
}

Row *DataSet::currentRow() const
{
    ensureView();
    return m_cur;
}

// Sets position and row pointer together; a position out of range means no current row. It leaves
// the bof and eof flags alone and sends nothing, so callers set the flags and then call scrolled.
void DataSet::setPosition(int pos)
{
    const auto &v = view();
    m_pos = pos >= 0 && pos < int(v.size()) ? pos : -1;
    m_cur = m_pos >= 0 ? v[size_t(m_pos)] : nullptr;
}

// With controls disabled the signal is put off until enableControls, but afterScroll runs at once,
// so code that follows the cursor also works in silent loops.
void DataSet::scrolled()
{
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT currentRowChanged(m_pos);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::checkActive() const
{
    if (!active())
        throw Exception(QStringLiteral("%1: el dataset está cerrado").arg(label()), kDataSetError);
}

void DataSet::addDetail(DataSet *detail)
{
    // A dataset listed as its own detail would make checkBrowseMode call itself without end.
    if (detail && detail != this && !m_details.contains(detail))
        m_details << detail;
}

void DataSet::removeDetail(DataSet *detail)
{
    m_details.removeAll(detail);
}

// Settles open edits before the cursor moves or the rows change: details first, then this dataset.
// A changed record is posted and an untouched one cancelled. If post throws, the caller's move
// does not take place.
void DataSet::checkBrowseMode()
{
    // Goes over a copy of the list, because the handlers that run during a detail's post may add
    // or remove details.
    for (const QPointer<DataSet> &d : QList<QPointer<DataSet>>(m_details))
        if (d)
            d->checkBrowseMode();
    // Lets attached editors write their pending text into the fields. It has to come before
    // m_modified is read, since that text may be the only change, and the state is tested again
    // because a handler may end the edit.
    if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && m_disableCount == 0)
        Q_EMIT updatingRecord();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

// Counts the rows that pass the filter; a record being inserted is not among them until it is
// posted.
int DataSet::recordCount() const
{
    if (!active())
        return 0;
    return int(view().size());
}

// Counts from 1; 0 means closed or without a current row.
int DataSet::recNo() const
{
    if (!active())
        return 0;
    ensureView();
    return m_pos + 1;
}

// A closed or empty dataset is at both ends, so a loop that runs until eof does not enter its
// body.
bool DataSet::eof() const { return !active() || m_eof || recordCount() == 0; }
bool DataSet::bof() const { return !active() || m_bof || recordCount() == 0; }

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    const int n = int(view().size());
    setPosition(n ? 0 : -1);
    m_bof = true;
    m_eof = n == 0;
    scrolled();
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    const int n = int(view().size());
    // In an empty view n - 1 is -1, which setPosition takes as no row.
    setPosition(n - 1);
    m_eof = true;
    m_bof = n == 0;
    scrolled();
}

// eof becomes true on the step past the last row, not on reaching it. With three rows the third
// call to next stays on the last row and sets eof, so a loop of reading and next visits each of
// the three.
void DataSet::next()
{
    checkActive();
    checkBrowseMode();
    if (eof())
        return;
    const int n = int(view().size());
    m_bof = false;
    if (m_pos + 1 < n)
        setPosition(m_pos + 1);
    else
        m_eof = true;
    scrolled();
}

// The mirror of next: bof becomes true when a step back is tried from the first row, and the
// cursor stays there.
void DataSet::prior()
{
    checkActive();
    checkBrowseMode();
    if (bof())
        return;
    m_eof = false;
    if (m_pos > 0)
        setPosition(m_pos - 1);
    else
        m_bof = true;
    scrolled();
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    const int n = int(view().size());
    if (n == 0)
        return;
    // Out-of-range numbers go to the nearest end: with 10 rows, 0 leads to record 1 and 12 to
    // record 10.
    setPosition(std::clamp(recNo, 1, n) - 1);
    m_bof = m_eof = false;
    scrolled();
}

// Scans the view from its first row and returns a position in it, or -1. The cursor does not move.
// Only rows that pass the filter are found, and a number of values that differs from the number of
// keys throws.
int DataSet::findRow(const std::vector<Field *> &keys, const QVariantList &values, LocateOptions options)
{
    if (keys.empty() || int(keys.size()) != values.size())
        throw Exception(QStringLiteral("%1: búsqueda con %2 campos y %3 valores")
                            .arg(label()).arg(keys.size()).arg(values.size()), kDataSetError);
    QVariantList wanted;
    for (size_t i = 0; i < keys.size(); ++i) {
        const FieldType t = keys[i]->type();
        // With options a text is compared as given. Otherwise the value is converted to the
        // field's type once, before the scan: "12" finds 12 in an Integer field, and a value that
        // cannot be converted throws.
        if (t == FieldType::String && options)
            wanted << (values[int(i)].isNull() ? QVariant() : QVariant(values[int(i)].toString()));
        else
            wanted << Field::convert(values[int(i)], t, keys[i]->name());
    }
    const auto &rows = view();
    Row *saved = m_readRow;
    int found = -1;
    try {
        for (size_t r = 0; r < rows.size() && found < 0; ++r) {
            Row *row = rows[r];
            bool all = true;
            for (size_t k = 0; k < keys.size() && all; ++k) {
                const Field *f = keys[k];
                // Stored columns are read straight from the row. Calculated and lookup fields
                // depend on m_readRow, so it points at the row while they are evaluated.
                if (f->m_kind == FieldKind::Data) {
                    all = sameValue(row->value(f->m_column), wanted[int(k)], f->m_type, options);
                } else {
                    m_readRow = row;
                    all = sameValue(readValue(*f), wanted[int(k)], f->m_type, options);
                    m_readRow = saved;
                }
            }
            if (all)
                found = int(r);
        }
    } catch (...) {
        m_readRow = saved;
        throw;
    }
    m_readRow = saved;
    return found;
}

// For one field `values` is the value itself, for several a list in the same order. When nothing
// matches, the cursor stays where it was, but an open edit has already been posted or cancelled.
bool DataSet::locate(const QString &fieldNames, const QVariant &values, LocateOptions options)
{
    if (!active())
        return false;
    checkBrowseMode();
    const auto keys = resolve(fieldNames);
    const QVariantList list = keys.size() > 1 ? values.toList() : QVariantList{values};
    const int idx = findRow(keys, list, options);
    if (idx < 0)
        return false;
    setPosition(idx);
    m_bof = m_eof = false;
    scrolled();
    return true;
}

// Reads fields of the first matching row without moving the cursor or ending an edit, so it can be
// called while another dataset is being evaluated. One result field gives its value, several give
// a list in their order, and no match gives null.
QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    if (!active())
        return {};
    const auto keys = resolve(keyFields);
    const QVariantList list = keys.size() > 1 ? keyValues.toList() : QVariantList{keyValues};
    const int idx = findRow(keys, list, {});
    if (idx < 0)
        return {};
    const auto results = resolve(resultFields);
    Row *saved = m_readRow;
    // Makes calculated and lookup results belong to the row found instead of the current one.
    m_readRow = view()[size_t(idx)];
    QVariantList out;
    try {
        for (Field *f : results)
            out << readValue(*f);
    } catch (...) {
        m_readRow = saved;
        throw;
    }
    m_readRow = saved;
    return results.size() == 1 ? out.first() : QVariant(out);
}

Bookmark DataSet::bookmark() const
{
    Row *r = active() ? currentRow() : nullptr;
    if (!r)
        return {};
    // The id identifies the row; the index is a hint for finding it quickly and the fallback place
    // if the row disappears.
    return Bookmark{r->id, m_store->indexOf(r)};
}

namespace {
// Tries the hinted index first and scans only if another row stands there now. A hint of -1 goes
// straight to the scan.
Row *rowById(const std::vector<Row *> &rows, quint64 id, int hint)
{
    if (hint >= 0 && hint < int(rows.size()) && rows[size_t(hint)]->id == id)
        return rows[size_t(hint)];
    for (Row *r : rows)
        if (r->id == id)
            return r;
    return nullptr;
}

Row *rowById(const std::vector<Row *> &rows, const Bookmark &b) { return rowById(rows, b.id, b.storeIndex); }

// The row a bookmark leads to when its own row was removed: its neighbour at removal.
Row *survivor(const RowStore &store, const Bookmark &b)
{
    quint64 id = b.id;
    // The neighbour may have been removed as well, so the chain is followed: if 7 led to 8 and 8
    // to 9, the second step finds row 9. The limit of 64 steps ends a long or circular chain with
    // null, and gotoBookmark then uses the stored index.
    for (int hops = 0; hops < 64; ++hops) {
        auto it = store.successors.constFind(id);
        if (it == store.successors.constEnd())
            return nullptr;
        id = it.value();
        if (Row *r = rowById(store.rows, id, -1))
            return r;
    }
    return nullptr;
}
} // namespace

// False when the row itself was removed or is hidden by the filter, although gotoBookmark would
// still go to a neighbour.
bool DataSet::bookmarkValid(const Bookmark &b) const
{
    if (!b.isValid() || !active())
        return false;
    ensureView();
    return viewIndexOf(rowById(m_store->rows, b)) >= 0;
}

// Tries the row itself, then the row that took its place, then the nearest visible position. In a
// dataset with rows it therefore moves somewhere even if the bookmarked row is gone.
void DataSet::gotoBookmark(const Bookmark &b)
{
    if (!b.isValid())
        return;
    checkActive();
    // Comes before the search, because posting a pending record can add a row and change the
    // positions.
    checkBrowseMode();
    ensureView();
    if (view().empty())
        return;
    Row *r = rowById(m_store->rows, b);
    if (!r)
        r = survivor(*m_store, b);
    int pos = viewIndexOf(r);
    if (pos < 0)
        pos = nearestViewIndex(r ? m_store->indexOf(r) : b.storeIndex);
    setPosition(pos);
    m_bof = m_eof = false;
    scrolled();
}

// =============================================================================================
// Reading values

const QVariant *DataSet::dataContext(const Row *&row) const
{
    // Returns the edit buffer, or null with `row` set to the row to read; when both are null there
    // is no value. m_readRow comes first so that a filter, search or calculation run during an
    // edit sees the row it asked for and not the buffer.
    row = nullptr;
    if (m_readRow) {
        row = m_readRow;
        return nullptr;
    }
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer.empty() ? nullptr : m_buffer.data();
    row = m_state == DataSetState::Inactive ? nullptr : currentRow();
    return nullptr;
}

// The common way to a value of whatever kind. Reading a calculated field may run onCalcFields, and
// reading a lookup field searches the other dataset.
QVariant DataSet::readValue(const Field &f) const
{
    switch (f.m_kind) {
    case FieldKind::Data: {
        if (f.m_column < 0)
            return {};
        const Row *row = nullptr;
        if (const QVariant *buffer = dataContext(row))
            return buffer[f.m_column];
        return row ? row->value(f.m_column) : QVariant();
    }
    case FieldKind::Calculated:
        return calcValue(f);
    case FieldKind::Lookup:
        return lookupValue(f);
    }
    return {};
}

// Runs onCalcFields with `row` as the source of reads and `block` as the target of assignments. A
// null row makes the reads come from the edit buffer. Both pointers are put back even after an
// exception, because one calculation can start another.
void DataSet::computeCalc(CalcBlock &block, Row *row) const
{
    auto *self = const_cast<DataSet *>(this);
    Row *savedRow = m_readRow;
    CalcBlock *savedTarget = m_calcTarget;
    m_readRow = row;
    m_calcTarget = &block;
    try {
        self->onCalcFields(*self);
    } catch (...) {
        m_readRow = savedRow;
        m_calcTarget = savedTarget;
        throw;
    }
    m_readRow = savedRow;
    m_calcTarget = savedTarget;
}

// A row carries a chain of blocks, one for each cursor that has read calculated fields from it,
// since cursors on one store have different calculated fields. The block is computed again when
// the row's version or the number of calculated fields has changed.
CalcBlock *DataSet::blockFor(Row *row) const
{
    CalcBlock *b = row->calc;
    while (b && b->owner != this)
        b = b->next;
    bool compute = false;
    if (!b) {
        b = new CalcBlock;
        b->owner = this;
        b->next = row->calc;
        row->calc = b;
        compute = true;
    } else if (b->version != row->version || b->values.size() != size_t(m_calcCount)) {
        compute = true;
    }
    if (compute) {
        b->version = row->version;
        // The values start as null, so a field the handler does not assign cannot show its earlier
        // result.
        b->values.assign(size_t(m_calcCount), QVariant());
        computeCalc(*b, row);
    }
    return b;
}

QVariant DataSet::calcValue(const Field &f) const
{
    // While onCalcFields runs, a calculated field reads what has been assigned so far. Computing
    // it here would start the same handler again without end.
    if (m_calcTarget)
        return m_calcTarget->values[size_t(f.m_column)];
    if (!onCalcFields || m_state == DataSetState::Inactive)
        return {};
    // The record in the buffer has no stored row of its own to hang a block on, so it has one kept
    // apart, valid until setValue raises the edit version. Rows read through m_readRow still use
    // their own blocks.
    if (!m_readRow && (m_state == DataSetState::Edit || m_state == DataSetState::Insert)) {
        if (!m_editCalc || m_editCalc->version != m_editVersion || m_editCalc->values.size() != size_t(m_calcCount)) {
            m_editCalc = std::make_unique<CalcBlock>();
            m_editCalc->owner = this;
            m_editCalc->version = m_editVersion;
            m_editCalc->values.assign(size_t(m_calcCount), QVariant());
            computeCalc(*m_editCalc, nullptr);
        }
        return m_editCalc->values[size_t(f.m_column)];
    }
    Row *r = m_readRow ? m_readRow : currentRow();
    if (!r)
        return {};
    return blockFor(r)->values[size_t(f.m_column)];
}

// Reads the key fields in the present context, so during an edit a new key gives the new result at
// once. One null key makes the result null without a search. The result is not cached: each read
// scans the other dataset from its first row.
QVariant DataSet::lookupValue(const Field &f) const
{
    DataSet *other = f.m_lookupDataSet;
    if (!other || !other->active() || f.m_keyFields.isEmpty())
        return {};
    QVariantList keys;
    for (const QString &k : f.m_keyFields)
        keys << readValue(field(k));
    for (const QVariant &k : keys)
        if (k.isNull())
            return {};
    return other->lookup(f.m_lookupKeys.join(QLatin1Char(';')),
                         keys.size() == 1 ? keys.first() : QVariant(keys), f.m_lookupResult);
}

void DataSet::dropCalcBlocks()
{
    m_editCalc.reset();
    for (Row *r : m_store->rows) {
        // `link` is the address of the pointer that leads to the block, so the first block and a
        // middle one are unlinked in the same way. It does not advance after a removal, because it
        // already leads to the next block.
        CalcBlock **link = &r->calc;
        while (*link) {
            if ((*link)->owner == this) {
                CalcBlock *dead = *link;
                *link = dead->next;
                delete dead;
            } else {
                link = &(*link)->next;
            }
        }
    }
}

// Reads a field at a position of the view without moving the cursor. During an edit it gives the
// stored value and not the buffer's. A position out of range and a value that cannot be computed
// both give null, so one bad row does not stop a caller that walks through many.
QVariant DataSet::valueAt(int row, const Field &f)
{
    if (!active())
        return {};
    const auto &rows = view();
    if (row < 0 || row >= int(rows.size()))
        return {};
    Row *saved = m_readRow;
    m_readRow = rows[size_t(row)];
    QVariant v;
    try {
        v = readValue(f);
    } catch (...) {
        v = QVariant();
    }
    m_readRow = saved;
    return v;
}

// The stored row `row` when `f` is one of its columns, of type `type`.
static const Row *typedRow(const std::vector<Row *> &rows, int row, FieldKind kind, int c, FieldType type)
{
    if (kind != FieldKind::Data || row < 0 || row >= int(rows.size()))
        return nullptr;
    const Row *r = rows[size_t(row)];
    // The type must match exactly, because the callers read the slot as the C++ type that belongs
    // to it.
    return c >= 0 && c < r->count() && r->layout->types[size_t(c)] == type ? r : nullptr;
}

// Reads Float and Integer columns straight from the row's slot, without making a variant, which
// matters in loops over many rows. Integer values are kept in 64-bit slots and narrowed to int
// first. Null gives 0, and other fields take the slower way through valueAt.
double DataSet::floatAt(int row, const Field &f)
{
    if (active())
        if (const Row *r = typedRow(view(), row, f.m_kind, f.m_column, FieldType::Float))
            return r->isNull(f.m_column) ? 0 : r->slot<double>(f.m_column);
    if (active())
        if (const Row *r = typedRow(view(), row, f.m_kind, f.m_column, FieldType::Integer))
            return r->isNull(f.m_column) ? 0 : double(int(r->slot<qint64>(f.m_column)));
    return valueAt(row, f).toDouble();
}

QDateTime DataSet::dateTimeAt(int row, const Field &f)
{
    if (active())
        if (const Row *r = typedRow(view(), row, f.m_kind, f.m_column, FieldType::DateTime))
            return r->isNull(f.m_column) ? QDateTime() : r->slot<QDateTime>(f.m_column);
    return valueAt(row, f).toDateTime();
}

QString DataSet::stringAt(int row, const Field &f)
{
    if (active())
        if (const Row *r = typedRow(view(), row, f.m_kind, f.m_column, FieldType::String))
            return r->isNull(f.m_column) ? QString() : r->slot<QString>(f.m_column);
    // For other types this is QVariant's own text, not the format that Field::text gives.
    return valueAt(row, f).toString();
}

// =============================================================================================
// Open, close, refresh

void DataSet::open()
{
    if (active())
        return;
    doOpen();
    if (!active())
        return;
    if (afterOpen)
        afterOpen(*this);
    // The first scroll comes after afterOpen, and only if there is a row, so afterScroll does not
    // run for an empty table.
    if (!isEmpty())
        scrolled();
}

void DataSet::close()
{
    if (!active())
        return;
    // Closing drops an open edit without posting it, even a modified one. refresh, in contrast,
    // settles it through checkBrowseMode.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        leaveEdit();
    doClose();
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    doRefresh();
}

// Opens an empty table with the declared fields as its columns. With none declared it takes the
// columns the store already has, which doClose leaves in place.
void DataSet::doOpen()
{
    std::vector<ColumnDef> cols;
    for (Field *f : declaredFields())
        cols.push_back(ColumnDef{f->name(), f->type(), f->size(), {}, false});
    if (cols.empty())
        cols = m_store->columns;
    resetStore(std::move(cols), {}, true, false);
}

void DataSet::doClose()
{
    resetStore(m_store->columns, {}, false, false);
}

// Loads nothing: it discards the calculated values of each cursor on the store and announces a
// reset.
void DataSet::doRefresh()
{
    for (DataSet *c : m_store->cursors)
        c->dropCalcBlocks();
    // Goes over a copy, because a handler of the signal may add a cursor to the store's list.
    for (DataSet *c : std::vector<DataSet *>(m_store->cursors))
        c->emitReset();
}

// By default every kind of change is allowed. The cursor that is the store's writer is asked,
// whichever cursor starts the change, and it refuses by throwing.
void DataSet::checkCanModify(WriteKind) const {}

// Writes nowhere by default. It is called before the stored row changes, so an exception from it
// leaves the table as it was. The buffer can be altered here: on an insert the altered values
// reach the new row, on an update only those in columns marked as assigned.
void DataSet::writeRow(WriteKind, std::vector<QVariant> &, const QVariant *, const std::vector<bool> &) {}

// =============================================================================================
// Editing

void DataSet::setState(DataSetState state, bool notify)
{
    if (m_state == state)
        return;
    m_state = state;
    if (notify && m_disableCount == 0)
        Q_EMIT stateChanged(m_state);
}

// Forgets the buffer and everything tied to it, and returns to Browse, or to Inactive if the store
// is closed. The stored row is not touched. Without `notify` the caller announces the new state
// itself, as post does.
void DataSet::leaveEdit(bool notify)
{
    m_buffer.clear();
    m_assigned.clear();
    m_editRow = nullptr;
    m_insertIndex = -1;
    m_insertViewRow = -1;
    m_modified = false;
    m_editCalc.reset();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        setState(m_store->active ? DataSetState::Browse : DataSetState::Inactive, notify);
}

// Asks the same question as edit, insert and remove, but answers false where they would throw.
bool DataSet::canModify(WriteKind kind) const
{
    if (!active())
        return false;
    const DataSet *w = writer() ? writer() : this;
    try {
        w->checkCanModify(kind);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Throws for the first required data field without a value. A text of spaces counts as empty,
// while the number 0 is a value. post calls it after beforePost, so that handler can still fill
// fields in.
void DataSet::checkRequired()
{
    for (Field *f : std::as_const(m_fields)) {
        if (!f->m_required || f->m_kind != FieldKind::Data)
            continue;
        QVariant holder;
        const QVariant &v = f->ref(holder);
        const bool empty = v.isNull() || (f->m_type == FieldType::String && v.toString().trimmed().isEmpty());
        if (empty)
            throw UserError(QStringLiteral("EL CAMPO %1 ES OBLIGATORIO").arg(f->displayLabel().toUpper()));
    }
}

void DataSet::recalculate()
{
    if (!active())
        return;
    dropCalcBlocks();
    // The filter may depend on calculated fields, so dropping their values means choosing the
    // visible rows again.
    if (m_filtered && m_filter) {
        m_viewDirty = true;
        emitReset();
        return;
    }
    const int n = recordCount();
    if (n == 0)
        return;
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT rowsChanged(0, n - 1);
}

// Opens an empty buffer; the store has no new row until post. The current row stays noted, so
// cancel returns to it. `atEnd` places the record after the last row, otherwise it goes before the
// current one.
void DataSet::startInsert(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    DataSet *w = writer() ? writer() : this;
    w->checkCanModify(WriteKind::Insert);
    if (beforeInsert)
        beforeInsert(*this);
    // beforeInsert may have closed the dataset or started an edit itself, and then this insert is
    // given up.
    if (m_state != DataSetState::Browse)
        return;
    Row *cur = currentRow();
    const size_t n = m_store->columns.size();
    const bool filtered = m_filtered && m_filter;
    // The place in the store and the place in the view differ under a filter: with visible rows at
    // 2, 5 and 9 and the second one current, the first is 5 and the second is 1.
    m_insertIndex = atEnd || !cur ? int(m_store->rows.size()) : (filtered ? m_store->indexOf(cur) : m_pos);
    m_insertViewRow = atEnd || !cur ? int(view().size()) : m_pos;
    m_buffer.assign(n, QVariant());
    m_assigned.assign(n, false);
    m_editRow = nullptr;
    m_modified = false;
    ++m_editVersion;
    setState(DataSetState::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            // If the defaults cannot be set, the insert is abandoned instead of leaving a
            // half-filled record open.
            leaveEdit();
            throw;
        }
    }
    // Defaults do not count as a change by the user, so moving away from an untouched new record
    // cancels it. Their columns stay marked as assigned, and the writer still sees them.
    m_modified = false;
    scrolled();
}

void DataSet::append() { startInsert(true); }
void DataSet::insert() { startInsert(false); }

// Copies the current row into the buffer. It does nothing during an edit or insert, and on an
// empty dataset it starts an append instead.
void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (isEmpty()) {
        append();
        return;
    }
    DataSet *w = writer() ? writer() : this;
    w->checkCanModify(WriteKind::Update);
    if (beforeEdit)
        beforeEdit(*this);
    // beforeEdit may have closed the dataset or changed its state.
    if (m_state != DataSetState::Browse)
        return;
    Row *r = currentRow();
    if (!r)
        return;
    m_editRow = r;
    m_buffer = rowValues(r);
    m_assigned.assign(m_buffer.size(), false);
    m_modified = false;
    ++m_editVersion;
    setState(DataSetState::Edit);
    if (afterEdit)
        afterEdit(*this);
}

// Ends the edit in a fixed order: editors and beforePost complete the buffer, required fields are
// checked, the writer stores the record, and only then does the table change. An exception in any
// of these steps leaves the edit open with its buffer, so it can be corrected and posted again.
void DataSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (m_disableCount == 0)
        Q_EMIT updatingRecord();
    // The handlers of the signal may already have posted or cancelled the record; the test after
    // beforePost has the same reason.
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (beforePost)
        beforePost(*this);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    checkRequired();
    DataSet *w = writer();
    Row *posted = nullptr;
    if (m_state == DataSetState::Insert) {
        if (w)
            w->writeRow(WriteKind::Insert, m_buffer, nullptr, m_assigned);
        Row *r = m_store->newRow();
        for (size_t i = 0; i < m_buffer.size() && int(i) < r->count(); ++i)
            r->setValue(int(i), m_buffer[i]);
        // Saved because leaveEdit clears it. The edit must end before the row is inserted: the
        // notifications that follow should read the stored rows, not the old buffer.
        const int at = m_insertIndex;
        leaveEdit(false);
        m_store->insert(at, r);
        posted = r;
    } else {
        Row *r = m_editRow;
        if (w) {
            // The row is still unchanged here, so the writer gets the values from before the edit
            // beside the new ones.
            const std::vector<QVariant> old = rowValues(r);
            w->writeRow(WriteKind::Update, m_buffer, old.data(), m_assigned);
        }
        // Only fields set during the edit differ from the row (the buffer is its copy).
        for (size_t i = 0; i < m_buffer.size() && int(i) < r->count(); ++i)
            if (m_assigned[i])
                r->setValue(int(i), m_buffer[i]);
        leaveEdit(false);
        m_store->changed(r);
        posted = r;
    }
    // Grids take the posted row before they hear that the edit ended.
    if (m_disableCount == 0)
        Q_EMIT stateChanged(m_state);
    // The cursor stays on the posted row (or the nearest one when the filter drops it).
    if (m_filtered && m_filter) {
        m_cur = posted;
        ensureView();
    } else if (posted != m_cur) {
        // The insert only shifted the position to keep the former row current, so the cursor has
        // to be moved to the new one.
        setPosition(m_store->indexOf(posted));
    }
    if (!isEmpty())
        m_bof = m_eof = false;
    if (m_disableCount == 0)
        Q_EMIT currentRowChanged(m_pos);
    if (afterPost)
        afterPost(*this);
}

void DataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Read before leaveEdit, which resets the state.
    const bool wasInsert = m_state == DataSetState::Insert;
    leaveEdit();
    // After an insert the fields read from the earlier current row again, which for listeners
    // amounts to a move of the cursor.
    if (wasInsert)
        scrolled();
    if (afterCancel)
        afterCancel(*this);
}

// Deletes the current row, through the writer first. While a record is being inserted nothing is
// stored yet, so it only cancels.
void DataSet::remove()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw Exception(QStringLiteral("%1: no hay registro que eliminar").arg(label()), kDataSetError);
    DataSet *w = writer();
    (w ? w : this)->checkCanModify(WriteKind::Delete);
    if (beforeDelete)
        beforeDelete(*this);
    // Read after beforeDelete, since that handler may move the cursor.
    Row *r = currentRow();
    if (!r)
        return;
    if (w) {
        std::vector<QVariant> none;
        const std::vector<QVariant> old = rowValues(r);
        w->writeRow(WriteKind::Delete, none, old.data(), {});
    }
    if (m_state == DataSetState::Edit)
        leaveEdit();
    // The store needs its own index, which equals m_pos only without a filter. storeRemoved then
    // chooses the next current row.
    m_store->remove((m_filtered && m_filter) ? m_store->indexOf(r) : m_pos);
    if (!isEmpty())
        m_bof = m_eof = false;
    if (afterDelete)
        afterDelete(*this);
    scrolled();
}

// The values follow the order of the store's columns. Surplus values are ignored and missing ones
// keep what append left there. If a value or the post fails, the new record is cancelled before
// the error goes on.
void DataSet::appendRecord(const QVariantList &values)
{
    append();
    try {
        for (int i = 0; i < values.size() && size_t(i) < m_columnFields.size(); ++i)
            m_columnFields[size_t(i)]->setValue(values[i]);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// Adds the rows of a batch at the end in one step. The writer is asked once whether inserting is
// allowed, but writeRow, the insert and post handlers and the check of required fields are not run
// for these rows.
void DataSet::appendRows(RowBatch &batch)
{
    if (batch.m_target != this)
        throw Exception(QStringLiteral("%1: las filas se hicieron para otro dataset").arg(label()), kDataSetError);
    checkActive();
    checkBrowseMode();
    DataSet *w = writer() ? writer() : this;
    w->checkCanModify(WriteKind::Insert);
    if (batch.m_rows.empty())
        return;
    std::vector<Row *> made;
    // Takes the rows out of the batch, whose destructor would otherwise free rows that now belong
    // to the table.
    made.swap(batch.m_rows);
    const RowLayout *layout = m_store->layout();
    for (Row *r : made)
        if (r->layout != layout) {
            // The table was reopened with other columns while the batch was made.
            destroyRows(made);
            throw Exception(QStringLiteral("%1: las filas no tienen las columnas de la tabla").arg(label()),
                            kDataSetError);
        }
    // Rows in a batch have id 0; they get real ids only when it is certain that they fit the
    // table.
    for (Row *r : made)
        r->id = m_store->nextId++;
    Row *last = made.back();
    m_store->append(made);
    // The cursor ends where posting the rows one by one leaves it.
    if (m_filtered && m_filter) {
        m_cur = last;
        ensureView();
    } else {
        setPosition(m_store->indexOf(last));
    }
    if (!isEmpty())
        m_bof = m_eof = false;
    scrolled();
}

// =============================================================================================
// Row batches

RowBatch::RowBatch(DataSet &target) : m_target(&target) {}

RowBatch::~RowBatch()
{
    // Frees the rows that appendRows did not take.
    DataSet::destroyRows(m_rows);
}

int RowBatch::columnCount() const { return int(m_target->m_store->columns.size()); }

// Finds the store column of a field, for set and copy. An unknown name throws, and so does a field
// without a column, such as a calculated or lookup one. Looking it up once before a long loop
// saves the search for each row.
int RowBatch::column(const QString &fieldName) const
{
    const Field &f = m_target->field(fieldName);
    const auto &fields = m_target->m_columnFields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == &f)
            return int(i);
    throw Exception(QStringLiteral("%1: el campo %2 no es de datos").arg(m_target->label(), f.name()), kDataSetError);
}

// Starts a row that set and copy then fill; they work on the last row added. It uses the table's
// layout at this moment, and appendRows checks that the table still has it.
void RowBatch::addRow()
{
    m_rows.push_back(Row::create(m_target->m_store->layout(), 0));
}

void RowBatch::dropRow()
{
    if (m_rows.empty())
        return;
    Row::destroy(m_rows.back());
    m_rows.pop_back();
}

const Field *RowBatch::fieldOf(int c) const
{
    const auto &fields = m_target->m_columnFields;
    // A negative column turns into a huge unsigned number and so also gives null.
    return size_t(c) < fields.size() ? fields[size_t(c)] : nullptr;
}

void RowBatch::set(int c, const QVariant &v)
{
    if (m_rows.empty())
        throw Exception(QStringLiteral("%1: no hay fila nueva").arg(m_target->label()), kDataSetError);
    Row *r = m_rows.back();
    if (c < 0 || c >= r->count())
        throw Exception(QStringLiteral("%1: no hay columna %2").arg(m_target->label()).arg(c), kDataSetError);
    if (!v.isValid() || v.isNull()) {
        r->setValue(c, QVariant());
        return;
    }
    const Field *f = fieldOf(c);
    const DataSet::ColumnDef &col = m_target->m_store->columns[size_t(c)];
    if (f && f->isReadOnly())
        throw Exception(QStringLiteral("%1: el campo %2 no se puede modificar").arg(m_target->label(), f->name()),
                        kDataSetError);
    const FieldType type = r->layout->types[size_t(c)];
    // A value already in its stored type skips the conversion. Dates are converted in any case, so
    // that an invalid one becomes null.
    if (storedAs(v, type))
        r->setValue(c, v);
    else
        r->setValue(c, Field::convert(v, type, f ? f->name() : col.name));
}

// Copies a field of another dataset into the last row. When source and target share the stored
// type the slot is copied directly; otherwise the value goes through set, which converts it or
// reports what is wrong.
void RowBatch::copy(int c, const Field &source)
{
    Row *r = m_rows.empty() ? nullptr : m_rows.back();
    if (r && c >= 0 && c < r->count() && source.m_kind == FieldKind::Data && source.m_column >= 0) {
        const Row *from = nullptr;
        const FieldType type = r->layout->types[size_t(c)];
        const Field *f = fieldOf(c);
        // The direct way needs a stored row to read from. During an edit dataContext returns the
        // buffer instead, and the value is then taken as a variant.
        if (!source.m_ds->dataContext(from) && from && source.m_column < from->count()
            && from->layout->types[size_t(source.m_column)] == type && !(f && f->isReadOnly())) {
            // The same stored type: the slot itself, no variant.
            r->copyFrom(c, *from, source.m_column);
            return;
        }
    }
    set(c, source.value());
}

QVariant RowBatch::value(int c) const
{
    if (m_rows.empty())
        return {};
    return m_rows.back()->value(c);
}

// =============================================================================================
// Filter and controls

void DataSet::setFilter(std::function<bool(DataSet &)> filter)
{
    if (active())
        checkBrowseMode();
    m_filter = std::move(filter);
    // With filtering switched off the function is only kept for later, and neither the rows shown
    // nor the cursor change.
    if (m_filtered) {
        m_viewDirty = true;
        if (active()) {
            emitReset();
            first();
        }
    }
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (active())
        checkBrowseMode();
    m_filtered = filtered;
    m_viewDirty = true;
    // Without a filter function the visible rows are the same either way, so there is no reset and
    // the cursor stays.
    if (active() && m_filter) {
        emitReset();
        first();
    }
}

// Calls are counted and may be nested; signals start again when enableControls has been called as
// many times.
void DataSet::disableControls() { ++m_disableCount; }

// Surplus calls are ignored. Only the call that brings the count to 0 sends signals: one reset if
// something was held back, then the current row and the state in any case, because single changes
// were not recorded.
void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_pendingReset) {
        // Cleared before the signal, so a handler that disables and enables controls itself does
        // not send the same reset again.
        m_pendingReset = false;
        Q_EMIT dataReset();
    }
    Q_EMIT currentRowChanged(recNo() - 1);
    Q_EMIT stateChanged(m_state);
}
