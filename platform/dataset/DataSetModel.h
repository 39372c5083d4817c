#pragma once
// A table model over a dataset for the grids: one row per row the dataset's filter lets
// through, one column per visible field (or the fields named by setColumns). It follows the
// dataset's signals and stays silent while the dataset's controls are disabled.
//
// Roles: DisplayRole gives the field's display text (its display format applied), EditRole and
// ValueRole the value itself; the horizontal header answers GridRoles::DisplayFormat with the
// field's display format.
//
// With setEditable(true) the cells of data fields that are not read-only can be edited:
// - automatic posting on (the default): setData edits the row and posts it at once; a silent
//   abort or a refused post cancels the edit, and the message of a refused post is shown
//   through Dialogs;
// - automatic posting off: setData puts the value in the dataset's edit buffer (edit() on the
//   first change) and the row is posted by the dataset's post() (the navigator's) or by moving
//   to another row (setCurrentRow). A refused post keeps the row in edit with the user's values
//   and shows the message; the grid shows the buffered values meanwhile, and a row being
//   inserted shows where it will be posted until it is posted or cancelled.
// With automatic editing off, cells can be edited only while the dataset is already in edit or
// insert (the navigator's edit, insert or append), and only those of that row.
#include "DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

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
    bool editable() const { return m_editable; }
    void setAutoPost(bool autoPost);
    bool autoPost() const { return m_autoPost; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    bool autoEdit() const { return m_autoEdit; }

    // The dataset's current row (0-based; the row being inserted while inserting).
    int currentRow() const;
    // Moves the dataset to `row`, which posts a changed edit first. A refused post shows its
    // message (a silent abort shows nothing), leaves the cursor where it was and returns false.
    bool setCurrentRow(int row);
    // The model row of a dataset row and back (they differ while a row is being inserted).
    int modelRow(int dataSetRow) const;
    int dataSetRow(int modelRow) const;
    // The row being inserted, -1 when none.
    int insertRow() const { return m_virtual; }
    // A cell editor opened on `row`: without automatic posting the row goes into edit now
    // (moving to it first). False (the message shown) when the dataset refuses.
    bool beginEdit(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void currentRowChanged(int row);
    // The dataset is about to take its edit (a post or a move): views write the value of an
    // open cell editor first.
    void commitRequested();
    // The dataset left edit or insert: views close an open cell editor without writing it.
    void editEnded();

private:
    void rebuild();
    void onInserted(int first, int count);
    void onRemoved(int first, int count);
    void onChanged(int first, int last);
    void onStateChanged(DataSetState state);
    void onEditValueChanged();
    void onCurrentRowChanged();
    int editRow() const;
    bool showsBuffer(int row) const;

    QPointer<DataSet> m_ds;
    QStringList m_names;
    QList<Field *> m_columns;
    int m_rows = 0;      // rows of the dataset
    int m_virtual = -1;  // model row of the row being inserted
    int m_lastEdit = -1; // model row edited last, repainted when the edit ends
    bool m_editable = false;
    bool m_autoPost = true;
    bool m_autoEdit = true;
};
