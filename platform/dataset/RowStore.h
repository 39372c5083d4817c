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

// One row: a header followed by its column values in the same allocation.
struct alignas(alignof(QVariant)) Row {
    quint64 id = 0;       // identity for bookmarks
    int index = 0;        // position in the store
    quint32 version = 0;  // bumped when a value changes
    int count = 0;
    CalcBlock *calc = nullptr;

    QVariant *values() { return reinterpret_cast<QVariant *>(this + 1); }
    const QVariant *values() const { return reinterpret_cast<const QVariant *>(this + 1); }

    static Row *create(int count, quint64 id)
    {
        void *mem = ::operator new(sizeof(Row) + sizeof(QVariant) * size_t(count));
        Row *r = new (mem) Row;
        r->id = id;
        r->count = count;
        QVariant *v = r->values();
        for (int i = 0; i < count; ++i)
            new (v + i) QVariant();
        return r;
    }

    static void destroy(Row *r)
    {
        if (!r)
            return;
        QVariant *v = r->values();
        for (int i = 0; i < r->count; ++i)
            v[i].~QVariant();
        for (CalcBlock *b = r->calc; b;) {
            CalcBlock *n = b->next;
            delete b;
            b = n;
        }
        r->~Row();
        ::operator delete(r);
    }
};
static_assert(sizeof(Row) % alignof(QVariant) == 0, "row values must follow the header aligned");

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
        return Row::create(int(columns.size()), nextId++);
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
};
