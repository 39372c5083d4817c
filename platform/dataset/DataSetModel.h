#pragma once
// A table model over a dataset for the grids: one row per row the dataset's filter lets
// through, one column per visible field (or the fields named by setColumns). It follows the
// dataset's signals and stays silent while the dataset's controls are disabled.
//
// Roles: DisplayRole gives the field's text, EditRole and ValueRole the value itself. With
// setEditable(true), setData edits the row and posts it at once; a silent abort or a refused
// post cancels the edit, and the message of a refused post is shown through Dialogs.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DataSet;
class Field;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { ValueRole = Qt::UserRole + 1, FieldNameRole };

    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_ds; }
    // Columns by field name, in order; empty: every visible field.
    void setColumns(const QStringList &fieldNames);
    Field *fieldAt(int column) const;
    void setEditable(bool editable) { m_editable = editable; }

    // The dataset's current row (0-based), and moving it.
    int currentRow() const;
    void setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void rebuild();
    void onInserted(int first, int count);
    void onRemoved(int first, int count);
    void onChanged(int first, int last);

    QPointer<DataSet> m_ds;
    QStringList m_names;
    QList<Field *> m_columns;
    int m_rows = 0;
    bool m_editable = false;
};
