#pragma once
// An in-memory table: declare its fields, open it, fill it. It has no events until they are set
// and keeps its rows until it is closed or emptied.
//
//     auto *mt = new MemTable("MT_multimapa", this);
//     mt->addField("ID", FieldType::String, 50);
//     mt->addField("LATITUD", FieldType::Float);
//     mt->open();
//     mt->appendRecord({"A1", -0.18});
//
// Posting a row costs the same whatever the size of the table (an insert in the middle moves
// the row pointers after it, nothing more).
//
// File storage uses our own binary format: magic, version, the data fields (name, type, size)
// and the rows. Loading replaces the structure and rows; a file that is not valid is refused and
// the table stays as it was.
#include "DataSet.h"

class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(const QString &name = {}, QObject *parent = nullptr);

    // Removes every row; the table stays open.
    void emptyTable();
    // The rows of a RowBatch made for this table, stored at once (see DataSet::appendRows).
    using DataSet::appendRows;
    // The data fields of `source` (calculated and lookup ones become data fields). Closed only.
    void copyStructure(DataSet &source);

    // Throws Exception when the file cannot be written or read, or is not a table file.
    void saveToFile(const QString &path) const;
    void loadFromFile(const QString &path);

    // With cached updates on, every change after the last commitUpdates() (or load) is pending.
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cachedUpdates; }
    bool updatesPending() const;
    void commitUpdates();

    // The file this table is kept in (set by the persistence helpers).
    QString persistentFileName() const { return m_persistentFileName; }
    void setPersistentFileName(const QString &path) { m_persistentFileName = path; }

private:
    bool m_cachedUpdates = false;
    quint64 m_committedStamp = 0;
    QString m_persistentFileName;
};
