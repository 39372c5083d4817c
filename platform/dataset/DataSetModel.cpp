/*
 * Presents a DataSet to Qt views as a table whose rows are the filtered rows and whose columns are
 * chosen fields. An unposted insert has no stored row yet, so when automatic posting is off the
 * model adds one extra row for it at m_virtual, and every row number is translated between the two
 * numberings. Dataset signals keep m_rows and m_virtual in step and are turned into the matching
 * Qt notifications, with a full reset when a change can't be told in smaller steps. Edits go the
 * other way: setCurrentRow(), beginEdit() and setData() drive the dataset, and the resulting
 * signals repaint the cells.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "base/Errors.h"
#include "grid/GridFormat.h"
#include "grid/GridTypes.h"
#include "ui/Guard.h"

namespace {

// Shows what a refused change says (a silent abort shows nothing).
template <typename Fn>
bool guarded(Fn fn)
{
    return Guard::run(fn);
}

} // namespace

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    if (m_ds) {
        connect(m_ds, &DataSet::rowsInserted, this, &DataSetModel::onInserted);
        connect(m_ds, &DataSet::rowsRemoved, this, &DataSetModel::onRemoved);
        connect(m_ds, &DataSet::rowsChanged, this, &DataSetModel::onChanged);
        connect(m_ds, &DataSet::dataReset, this, &DataSetModel::rebuild);
        connect(m_ds, &DataSet::currentRowChanged, this, &DataSetModel::onCurrentRowChanged);
        connect(m_ds, &DataSet::stateChanged, this, &DataSetModel::onStateChanged);
        connect(m_ds, &DataSet::editValueChanged, this, &DataSetModel::onEditValueChanged);
        connect(m_ds, &DataSet::updatingRecord, this, &DataSetModel::commitRequested);
        connect(m_ds, &QObject::destroyed, this, &DataSetModel::rebuild);
    }
    rebuild();
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    m_names = fieldNames;
    rebuild();
}

void DataSetModel::setAutoPost(bool autoPost)
{
    if (autoPost == m_autoPost)
        return;
    m_autoPost = autoPost;
    // Automatic posting hides the pending row, so the row layout differs only while an insert is
    // open.
    if (m_ds && m_ds->state() == DataSetState::Insert)
        rebuild();
}

Field *DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

// Starts over from the dataset: columns, row count and pending row. Without a name list the
// visible fields are taken; with one, the named fields come in that order, hidden ones too, and
// unknown names are skipped.
void DataSetModel::rebuild()
{
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    m_virtual = -1;
    m_lastEdit = -1;
    if (m_ds) {
        if (m_names.isEmpty()) {
            for (Field *f : m_ds->fields())
                if (f->isVisible())
                    m_columns << f;
        } else {
            for (const QString &n : m_names)
                if (Field *f = m_ds->findField(n))
                    m_columns << f;
        }
        m_rows = m_ds->recordCount();
        const int ins = m_autoPost ? -1 : m_ds->insertPosition();
        if (ins >= 0)
            m_virtual = qBound(0, ins, m_rows);
    }
    endResetModel();
}

// Dataset rows from the pending row on sit one lower in the model. With m_virtual 2, dataset rows
// 1 and 2 are model rows 1 and 3.
int DataSetModel::modelRow(int dataSetRow) const
{
    if (dataSetRow < 0)
        return -1;
    return m_virtual >= 0 && dataSetRow >= m_virtual ? dataSetRow + 1 : dataSetRow;
}

// Inverse of modelRow(); the pending row gives -1 because no stored row stands behind it.
int DataSetModel::dataSetRow(int modelRow) const
{
    if (modelRow < 0 || modelRow == m_virtual)
        return -1;
    return m_virtual >= 0 && modelRow > m_virtual ? modelRow - 1 : modelRow;
}

void DataSetModel::onInserted(int first, int count)
{
    if (!m_ds || first < 0 || first > m_rows || count <= 0) {
        rebuild();
        return;
    }
    // The row being inserted was posted where it was shown: it stays, now a stored row.
    if (m_virtual >= 0 && m_ds->state() != DataSetState::Insert && count == 1 && first == m_virtual) {
        const int row = m_virtual;
        // The model's row count stays the same: m_rows gains one as the extra row goes (5 + 1
        // becomes 6 + 0). An insert notification here would make views count the row twice.
        m_virtual = -1;
        m_rows += 1;
        m_lastEdit = -1;
        if (!m_columns.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        return;
    }
    const int at = m_virtual >= 0 && first > m_virtual ? first + 1 : first;
    beginInsertRows({}, at, at + count - 1);
    m_rows += count;
    // Rows put in at or above the pending row push it down: with m_virtual 2, three rows at 2
    // leave it at 5.
    if (m_virtual >= 0 && at <= m_virtual)
        m_virtual += count;
    endInsertRows();
}

void DataSetModel::onRemoved(int first, int count)
{
    if (!m_ds || first < 0 || first + count > m_rows || count <= 0) {
        rebuild();
        return;
    }
    const int at = modelRow(first);
    // The removed rows lie on both sides of the pending row, so they aren't one contiguous model
    // range. With m_virtual 2, removing dataset rows 1 and 2 means model rows 1 and 3.
    if (m_virtual >= 0 && at < m_virtual && at + count > m_virtual) {
        rebuild();
        return;
    }
    beginRemoveRows({}, at, at + count - 1);
    m_rows -= count;
    if (m_virtual > at)
        m_virtual -= count;
    endRemoveRows();
}

void DataSetModel::onChanged(int first, int last)
{
    if (m_columns.isEmpty() || first < 0 || last >= m_rows)
        return;
    Q_EMIT dataChanged(index(modelRow(first), 0), index(modelRow(last), int(m_columns.size()) - 1));
}

void DataSetModel::onStateChanged(DataSetState state)
{
    if (!m_ds)
        return;
    // With automatic posting a new row shows once it is posted, as it always did.
    const int ins = state == DataSetState::Insert && !m_autoPost ? m_ds->insertPosition() : -1;
    // Entering an insert shows the pending row; the check on m_virtual keeps a second signal from
    // adding it again.
    if (ins >= 0 && m_virtual < 0) {
        const int at = qBound(0, ins, m_rows);
        beginInsertRows({}, at, at);
        m_virtual = at;
        endInsertRows();
        m_lastEdit = at;
        Q_EMIT currentRowChanged(at);
    } else if (ins < 0 && m_virtual >= 0) {
        // An insert cancelled (a posted one was taken by onInserted).
        beginRemoveRows({}, m_virtual, m_virtual);
        m_virtual = -1;
        endRemoveRows();
        m_lastEdit = -1;
    }
    if (state == DataSetState::Edit) {
        // Remembered so that the row can be repainted when the edit ends and its cells go back
        // from buffered to stored values.
        m_lastEdit = modelRow(m_ds->recNo() - 1);
    } else if (state != DataSetState::Insert) {
        if (!m_autoPost && m_lastEdit >= 0 && m_lastEdit < rowCount() && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(m_lastEdit, 0), index(m_lastEdit, int(m_columns.size()) - 1));
        m_lastEdit = -1;
        Q_EMIT editEnded();
    }
}

// Repaints the whole row, since calculated and lookup cells may depend on the value just set.
void DataSetModel::onEditValueChanged()
{
    const int row = editRow();
    if (row < 0 || m_columns.isEmpty())
        return;
    // With automatic posting the grid shows stored values; buffered grids follow every value.
    if (m_autoPost)
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::onCurrentRowChanged()
{
    Q_EMIT currentRowChanged(currentRow());
}

int DataSetModel::editRow() const
{
    if (!m_ds)
        return -1;
    switch (m_ds->state()) {
    case DataSetState::Insert:
        return m_virtual;
    case DataSetState::Edit:
        return modelRow(m_ds->recNo() - 1);
    default:
        return -1;
    }
}

// The pending row can only be read from the edit buffer; a stored row under edit is read from it
// only when automatic posting is off.
bool DataSetModel::showsBuffer(int row) const
{
    if (row < 0)
        return false;
    if (row == m_virtual)
        return true;
    return !m_autoPost && row == editRow();
}

int DataSetModel::currentRow() const
{
    if (!m_ds)
        return -1;
    if (m_virtual >= 0)
        return m_virtual;
    return modelRow(m_ds->recNo() - 1);
}

bool DataSetModel::setCurrentRow(int row)
{
    if (!m_ds || !m_ds->active() || row < 0 || row == currentRow())
        return true;
    DataSet &ds = *m_ds;
    return guarded([&] {
        int target = row;
        if (m_virtual >= 0) {
            // Leaving the new row: it is posted when a value was set, dropped otherwise. Rows
            // below it move up when it is dropped.
            const int inserting = m_virtual;
            const int before = ds.recordCount();
            ds.checkBrowseMode();
            // An unchanged count means the new row was dropped. With the pending row at 2, a
            // request for row 4 then becomes 3; after a post it stays 4.
            if (ds.recordCount() == before && row > inserting)
                --target;
        }
        // Translated only after checkBrowseMode(), because its signals change m_virtual.
        const int dsRow = dataSetRow(target);
        if (dsRow >= 0 && dsRow + 1 != ds.recNo())
            ds.setRecNo(dsRow + 1);
    });
}

// Opens the edit before a value is typed. With automatic posting there is nothing to prepare, as
// setData() does the whole edit itself; an edit or insert already open on the row is kept.
bool DataSetModel::beginEdit(int row)
{
    if (!m_ds || !m_editable || m_autoPost)
        return true;
    if (row != currentRow() && !setCurrentRow(row))
        return false;
    DataSet &ds = *m_ds;
    return guarded([&] {
        if (ds.state() == DataSetState::Browse)
            ds.edit();
    });
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows + (m_virtual >= 0 ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    Field *f = m_columns[index.column()];
    const bool buffer = showsBuffer(index.row());
    auto value = [&]() -> QVariant {
        if (buffer) {
            try {
                // Field::value() reads the dataset's current row, which is the one being edited. A
                // read that throws gives an empty cell, as exceptions must not pass through Qt's
                // view code.
                return f->value();
            } catch (...) {
                return {};
            }
        }
        return m_ds->valueAt(dataSetRow(index.row()), *f);
    };
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = value();
        if (f->displayFormat().isEmpty())
            return Field::text(v, f->type());
        return GridFormat::text(v, f->displayFormat());
    }
    case Qt::EditRole:
    case ValueRole:
        return value();
    case FieldNameRole:
        return f->name();
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section]->displayLabel();
        if (role == GridRoles::DisplayFormat)
            return m_columns[section]->displayFormat();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (!m_editable || !m_ds || !index.isValid() || index.column() >= m_columns.size())
        return fl;
    const Field *f = m_columns[index.column()];
    if (f->kind() != FieldKind::Data || f->isReadOnly())
        return fl;
    // Without automatic editing, cells open only in the row already being edited. setData() checks
    // these flags too, so they also decide what can be written.
    if (!m_autoEdit && index.row() != editRow())
        return fl;
    return fl | Qt::ItemIsEditable;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || !m_ds || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    DataSet &ds = *m_ds;
    Field *f = m_columns[index.column()];
    const int row = index.row();
    // Each cell is a complete edit here: move, edit, set, post. If a step fails, cancel() drops
    // the buffer so the refused value doesn't stay pending.
    if (m_autoPost) {
        const bool ok = guarded([&] {
            if (row != m_virtual)
                ds.setRecNo(dataSetRow(row) + 1);
            ds.edit();
            f->setValue(value);
            ds.post();
        });
        if (!ok)
            ds.cancel();
        return ok;
    }
    // Buffered: the value waits in the edit buffer for a post or a row change.
    if (row != currentRow() && !setCurrentRow(row))
        return false;
    return guarded([&] {
        // Later cells of the same row join the edit already open, so they are posted together.
        if (ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert)
            ds.edit();
        f->setValue(value);
    });
}
