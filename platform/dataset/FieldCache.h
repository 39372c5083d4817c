#pragma once
// Fields of one dataset found by name once and kept while the dataset keeps the same field
// list: for code that reads or sets a few fields by name for each of thousands of rows.
//
//     static FieldCache campos;   // or a member
//     campos.field(*ds, "U_LAT").asFloat();
//
// Names are string literals, kept by their address. A field that is not there throws as
// DataSet::field() does. The cache holds a copy of the dataset's field list, so a list that was
// replaced (reopened with other columns, another dataset at the same address) never looks like
// the one the fields were found in.
#include "DataSet.h"

#include <QList>
#include <vector>

class FieldCache {
public:
    Field &field(DataSet &ds, const char *name)
    {
        const QList<Field *> &now = ds.fields();
        if (&ds != m_ds || now.constData() != m_list.constData() || now.size() != m_list.size()) {
            m_ds = &ds;
            m_list = now;
            m_slots.assign(m_slots.size(), Slot{});
            m_used = 0;
        }
        if (!m_slots.empty()) {
            for (size_t i = home(name);; i = (i + 1) & (m_slots.size() - 1)) {
                if (m_slots[i].name == name)
                    return *m_slots[i].field;
                if (!m_slots[i].name)
                    break;
            }
        }
        Field &f = ds.field(QString::fromLatin1(name));
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        for (size_t i = home(name);; i = (i + 1) & (m_slots.size() - 1))
            if (!m_slots[i].name) {
                m_slots[i] = {name, &f};
                break;
            }
        ++m_used;
        return f;
    }

private:
    struct Slot {
        const char *name = nullptr;
        Field *field = nullptr;
    };
    size_t home(const char *name) const
    {
        return size_t((quintptr(name) >> 3) * 0x9E3779B97F4A7C15ULL >> 40) & (m_slots.size() - 1);
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot &s : old)
            if (s.name)
                for (size_t i = home(s.name);; i = (i + 1) & (m_slots.size() - 1))
                    if (!m_slots[i].name) {
                        m_slots[i] = s;
                        break;
                    }
    }

    const DataSet *m_ds = nullptr;
    QList<Field *> m_list;
    std::vector<Slot> m_slots;  // open addressing by the name's address; size a power of two
    size_t m_used = 0;
};
