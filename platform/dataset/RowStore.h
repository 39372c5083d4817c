#pragma once
// Rows shared by a dataset and its clone cursors. Internal to platform/dataset.
#include "DataSet.h"

#include <QHash>
#include <QVariant>
#include <algorithm>
#include <new>
#include <vector>

// Calculated values of one row for one dataset, valid while the row keeps its version.
struct CalcBlock {
    const DataSet *owner = nullptr;
    quint32 version = 0;
    CalcBlock *next = nullptr;
    std::vector<QVariant> values;
};

// Where each column of a row lives. Rows hold typed values, not a QVariant per field: a slot of
// the column type's own C++ type (8 bytes for numbers, flags and dates, 24 for texts and bytes)
// and a null bit. Layouts depend only on the column types and are kept for the life of the
// program (a program has few distinct ones), so a row can point at its layout freely.
struct RowLayout {
    std::vector<FieldType> types;
    std::vector<quint32> offsets;  // of each slot, from the row's data
    quint32 nullOffset = 0;        // null bits (one a column) after the slots
    quint32 bytes = 0;             // slots and null bits
    bool trivial = true;           // no slot needs its destructor

    static const RowLayout *of(const std::vector<FieldType> &types);
    int count() const { return int(types.size()); }
};

// One row: a header followed by its values in the same allocation.
struct alignas(8) Row {
    quint64 id = 0;       // identity for bookmarks
    int index = 0;        // position in the store
    quint32 version = 0;  // bumped when a value changes
    CalcBlock *calc = nullptr;
    const RowLayout *layout = nullptr;

    int count() const { return layout->count(); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(this + 1); }
    bool isNull(int c) const { return data()[layout->nullOffset + quint32(c) / 8] & (1u << (c % 8)); }

    // The stored value of column `c` (an empty variant when null).
    QVariant value(int c) const;
    // Stores `v` (null, or of the column type's own type; other types are converted, and a value
    // that does not convert is stored as null).
    void setValue(int c, const QVariant &v);
    // Column `c` takes column `sc` of `src`, both of the same type.
    void copyFrom(int c, const Row &src, int sc);
    // Typed reads without a variant; false when the slot is not of that kind or is null.
    bool readDouble(int c, double &out) const;
    template <class T>
    const T &slot(int c) const { return *reinterpret_cast<const T *>(data() + layout->offsets[size_t(c)]); }
    template <class T>
    T &slot(int c) { return *reinterpret_cast<T *>(data() + layout->offsets[size_t(c)]); }

    static Row *create(const RowLayout *layout, quint64 id);
    static void destroy(Row *r);

private:
    void setNull(int c, bool null)
    {
        unsigned char &b = data()[layout->nullOffset + quint32(c) / 8];
        const unsigned char bit = (unsigned char)(1u << (c % 8));
        b = null ? (b | bit) : (b & ~bit);
    }
};
static_assert(sizeof(Row) % 8 == 0, "row values must follow the header aligned");

// Repeated texts of a column (a device ID on every history row, a few state codes) share one
// copy while rows are read: each new text is compared with the last distinct ones seen.
class TextPool {
public:
    void share(QVariant &v)
    {
        if (v.typeId() != QMetaType::QString)
            return;
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.size() > 64)
            return;
        for (const QString &k : m_recent)
            if (k.size() == s.size() && k == s) {
                v = QVariant(k);
                return;
            }
        m_recent[m_next] = s;
        m_next = (m_next + 1) % kRecent;
    }

private:
    static constexpr int kRecent = 8;
    QString m_recent[kRecent];
    int m_next = 0;
};

class RowStore {
public:
    using ColumnDef = DataSet::ColumnDef;

    ~RowStore()
    {
        for (Row *r : rows)
            Row::destroy(r);
    }

    Row *newRow()
    {
        return Row::create(layout(), nextId++);
    }

    const RowLayout *layout()
    {
        if (!m_layout || m_layout->count() != int(columns.size()))
            m_layout = layoutOf(columns);
        return m_layout;
    }
    static const RowLayout *layoutOf(const std::vector<ColumnDef> &cols)
    {
        std::vector<FieldType> types;
        types.reserve(cols.size());
        for (const ColumnDef &c : cols)
            types.push_back(c.type);
        return RowLayout::of(types);
    }

    // Row positions are kept lazily: rows before `validUpTo` hold their true index; indexOf()
    // brings the rest up to date when it is asked for one of them. So an insert or removal in
    // the middle costs a move of row pointers, not a visit of every row after it.
    int indexOf(const Row *row)
    {
        if (!row)
            return -1;
        if (row->index >= 0 && row->index < int(rows.size()) && rows[size_t(row->index)] == row)
            return row->index;
        reindex();
        return row->index >= 0 && row->index < int(rows.size()) && rows[size_t(row->index)] == row ? row->index : -1;
    }

    void reindex()
    {
        for (int i = validUpTo; i < int(rows.size()); ++i)
            rows[size_t(i)]->index = i;
        validUpTo = int(rows.size());
    }

    void insert(int index, Row *row)
    {
        index = std::clamp(index, 0, int(rows.size()));
        rows.insert(rows.begin() + index, row);
        row->index = index;
        if (index == int(rows.size()) - 1 && validUpTo == index)
            validUpTo = index + 1;
        else
            validUpTo = std::min(validUpTo, index);
        ++changeStamp;
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeInserted(index, row);
    }

    // Rows added at the end, told to every cursor at once.
    void append(const std::vector<Row *> &added)
    {
        if (added.empty())
            return;
        const int index = int(rows.size());
        const bool valid = validUpTo == index;
        rows.insert(rows.end(), added.begin(), added.end());
        for (size_t i = 0; i < added.size(); ++i)
            added[i]->index = index + int(i);
        if (valid)
            validUpTo = int(rows.size());
        ++changeStamp;
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeInsertedRange(index, added);
    }

    void remove(int index)
    {
        Row *row = rows[size_t(index)];
        // Where a bookmark of this row leads: the row after it, or before it when it was last.
        if (successors.size() > 100000)
            successors.clear();
        if (index + 1 < int(rows.size()))
            successors.insert(row->id, rows[size_t(index) + 1]->id);
        else if (index > 0)
            successors.insert(row->id, rows[size_t(index) - 1]->id);
        rows.erase(rows.begin() + index);
        validUpTo = std::min(validUpTo, index);
        ++changeStamp;
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeRemoved(index, row);
        Row::destroy(row);
    }

    void changed(Row *row)
    {
        ++row->version;
        ++changeStamp;
        const int index = indexOf(row);
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeChanged(index);
    }

    void reset(std::vector<ColumnDef> cols, std::vector<Row *> newRows, bool isActive, bool keepPositions)
    {
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeAboutToReset();
        std::vector<Row *> old;
        old.swap(rows);
        columns = std::move(cols);
        m_layout = layoutOf(columns);
        rows = std::move(newRows);
        for (int i = 0; i < int(rows.size()); ++i) {
            Row *r = rows[size_t(i)];
            r->index = i;
            if (r->id == 0)
                r->id = nextId++;
        }
        validUpTo = int(rows.size());
        active = isActive;
        successors.clear();
        ++changeStamp;
        for (DataSet *c : std::vector<DataSet *>(cursors))
            c->storeReset(keepPositions);
        for (Row *r : old)
            Row::destroy(r);
    }

    std::vector<ColumnDef> columns;
    std::vector<Row *> rows;
    bool active = false;
    quint64 nextId = 1;
    quint64 changeStamp = 0;
    int validUpTo = 0;
    DataSet *writer = nullptr;
    std::vector<DataSet *> cursors;
    QHash<quint64, quint64> successors;  // removed row -> its neighbour at removal

private:
    const RowLayout *m_layout = nullptr;
};
