/*
 * Keeps a row's values as typed C++ objects in the memory right behind its header, and turns them
 * into variants and back. RowLayout::of works out the offsets once for each list of column types;
 * Row::create builds an object in each text, byte and date slot by that layout, the setters assign
 * to those live objects, and Row::destroy ends them. The mutex covers the layout table only; the
 * row methods take no lock.
 */
#include "RowStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstring>
#include <map>
#include <memory>

namespace {

int slotBytes(FieldType t)
{
    switch (t) {
    case FieldType::String: return int(sizeof(QString));
    case FieldType::Blob: return int(sizeof(QByteArray));
    default: return 8;
    }
}

// The variant type whose contents setValue can read through a plain pointer; it must agree with
// the casts there and with what value() returns.
int ownId(FieldType t)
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

static_assert(sizeof(QDateTime) <= 8 && sizeof(QDate) <= 8 && sizeof(QTime) <= 8, "date slots are 8 bytes");

} // namespace

const RowLayout *RowLayout::of(const std::vector<FieldType> &types)
{
    static QMutex lock;
    static std::map<std::vector<FieldType>, std::unique_ptr<RowLayout>> known;
    QMutexLocker g(&lock);
    // The map owns each layout behind its own pointer, so the address stays good after the lock is
    // released and as the map grows. Equal type lists get the same address.
    auto &slot = known[types];
    if (!slot) {
        auto l = std::make_unique<RowLayout>();
        l->types = types;
        quint32 at = 0;
        for (FieldType t : types) {
            l->offsets.push_back(at);
            at += quint32(slotBytes(t));
            if (t == FieldType::String || t == FieldType::Blob || t == FieldType::DateTime)
                l->trivial = false;
        }
        l->nullOffset = at;
        // Slots and null bits are rounded up to 8 bytes. With 24-byte texts, String, Integer,
        // Boolean gives offsets 0, 24 and 32, nullOffset 40, one byte of bits, and 48 bytes in
        // all.
        l->bytes = (at + quint32(types.size() + 7) / 8 + 7) / 8 * 8;
        slot = std::move(l);
    }
    return slot.get();
}

Row *Row::create(const RowLayout *layout, quint64 id)
{
    void *mem = ::operator new(sizeof(Row) + layout->bytes);
    Row *r = new (mem) Row;
    r->id = id;
    r->layout = layout;
    unsigned char *d = r->data();
    std::memset(d, 0, layout->nullOffset);
    std::memset(d + layout->nullOffset, 0xFF, layout->bytes - layout->nullOffset);  // every value null
    // Zero bytes are not a null QDate or QTime, and assigning later to a QString needs a live
    // object, so these slots are constructed; numbers stay zero.
    for (int c = 0; c < layout->count(); ++c) {
        void *p = d + layout->offsets[size_t(c)];
        switch (layout->types[size_t(c)]) {
        case FieldType::String: new (p) QString(); break;
        case FieldType::Blob: new (p) QByteArray(); break;
        case FieldType::DateTime: new (p) QDateTime(); break;
        case FieldType::Date: new (p) QDate(); break;
        case FieldType::Time: new (p) QTime(); break;
        default: break;
        }
    }
    return r;
}

void Row::destroy(Row *r)
{
    if (!r)
        return;
    const RowLayout *l = r->layout;
    if (!l->trivial) {
        for (int c = 0; c < l->count(); ++c) {
            switch (l->types[size_t(c)]) {
            case FieldType::String: r->slot<QString>(c).~QString(); break;
            case FieldType::Blob: r->slot<QByteArray>(c).~QByteArray(); break;
            case FieldType::DateTime: r->slot<QDateTime>(c).~QDateTime(); break;
            default: break;
            }
        }
    }
    for (CalcBlock *b = r->calc; b;) {
        CalcBlock *n = b->next;
        delete b;
        b = n;
    }
    // Header and raw memory are released separately, matching the placement new and operator new
    // in create(); a plain delete would not fit.
    r->~Row();
    ::operator delete(r);
}

QVariant Row::value(int c) const
{
    if (c < 0 || c >= count() || isNull(c))
        return {};
    switch (layout->types[size_t(c)]) {
    case FieldType::String: return QVariant(slot<QString>(c));
    case FieldType::Integer: return QVariant(int(slot<qint64>(c)));
    case FieldType::LargeInt: return QVariant::fromValue<qlonglong>(slot<qint64>(c));
    case FieldType::Float: return QVariant(slot<double>(c));
    case FieldType::Boolean: return QVariant(slot<qint64>(c) != 0);
    case FieldType::DateTime: return QVariant(slot<QDateTime>(c));
    case FieldType::Date: return QVariant(slot<QDate>(c));
    case FieldType::Time: return QVariant(slot<QTime>(c));
    case FieldType::Blob: return QVariant(slot<QByteArray>(c));
    }
    return {};
}

// Only Float columns qualify, so an Integer column gives false; out is left untouched then.
bool Row::readDouble(int c, double &out) const
{
    if (c < 0 || c >= count() || isNull(c) || layout->types[size_t(c)] != FieldType::Float)
        return false;
    out = slot<double>(c);
    return true;
}

// The row's version is not raised here; RowStore::changed does that, and the validity of
// calculated values depends on it.
void Row::setValue(int c, const QVariant &given)
{
    if (c < 0 || c >= count())
        return;
    const FieldType t = layout->types[size_t(c)];
    const int id = ownId(t);
    const int given_id = given.typeId();
    QVariant converted;
    const QVariant *v = &given;
    bool null = given_id == QMetaType::UnknownType || given.isNull();
    // In an Integer column the text "12" is converted and stored as 12, while "abc" does not
    // convert and becomes null.
    if (!null && given_id != id) {
        converted = given;
        null = !converted.convert(QMetaType(id)) || converted.isNull();
        v = &converted;
    }
    // The slot is emptied as well as flagged, which lets go of the old text or bytes.
    if (null) {
        switch (t) {
        case FieldType::String: slot<QString>(c) = QString(); break;
        case FieldType::Blob: slot<QByteArray>(c) = QByteArray(); break;
        case FieldType::DateTime: slot<QDateTime>(c) = QDateTime(); break;
        case FieldType::Date: slot<QDate>(c) = QDate(); break;
        case FieldType::Time: slot<QTime>(c) = QTime(); break;
        default: slot<qint64>(c) = 0; break;
        }
        setNull(c, true);
        return;
    }
    // The contents now have exactly the type ownId named, which is what makes the casts below
    // valid.
    const void *p = v->constData();
    switch (t) {
    case FieldType::String: slot<QString>(c) = *static_cast<const QString *>(p); break;
    case FieldType::Integer: slot<qint64>(c) = *static_cast<const int *>(p); break;
    case FieldType::LargeInt: slot<qint64>(c) = *static_cast<const qlonglong *>(p); break;
    case FieldType::Float: slot<double>(c) = *static_cast<const double *>(p); break;
    case FieldType::Boolean: slot<qint64>(c) = *static_cast<const bool *>(p) ? 1 : 0; break;
    case FieldType::DateTime: slot<QDateTime>(c) = *static_cast<const QDateTime *>(p); break;
    case FieldType::Date: slot<QDate>(c) = *static_cast<const QDate *>(p); break;
    case FieldType::Time: slot<QTime>(c) = *static_cast<const QTime *>(p); break;
    case FieldType::Blob: slot<QByteArray>(c) = *static_cast<const QByteArray *>(p); break;
    }
    setNull(c, false);
}

// Unlike in setValue, column numbers are not range-checked up front, and the switch looks only at
// this row's layout, so the caller must pass valid columns of one type.
void Row::copyFrom(int c, const Row &src, int sc)
{
    if (src.isNull(sc)) {
        setValue(c, QVariant());
        return;
    }
    switch (layout->types[size_t(c)]) {
    case FieldType::String: slot<QString>(c) = src.slot<QString>(sc); break;
    case FieldType::Blob: slot<QByteArray>(c) = src.slot<QByteArray>(sc); break;
    case FieldType::DateTime: slot<QDateTime>(c) = src.slot<QDateTime>(sc); break;
    case FieldType::Date: slot<QDate>(c) = src.slot<QDate>(sc); break;
    case FieldType::Time: slot<QTime>(c) = src.slot<QTime>(sc); break;
    // The number types and Boolean each fill eight bytes, moved whole without a conversion.
    default: slot<qint64>(c) = src.slot<qint64>(sc); break;
    }
    setNull(c, false);
}
