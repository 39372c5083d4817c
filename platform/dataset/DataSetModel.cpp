#include "DataSetModel.h"

#include "DataSet.h"
#include "base/Errors.h"
#include "ui/Dialogs.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    if (m_ds) {
        connect(m_ds, &DataSet::rowsInserted, this, &DataSetModel::onInserted);
        connect(m_ds, &DataSet::rowsRemoved, this, &DataSetModel::onRemoved);
        connect(m_ds, &DataSet::rowsChanged, this, &DataSetModel::onChanged);
        connect(m_ds, &DataSet::dataReset, this, &DataSetModel::rebuild);
        connect(m_ds, &DataSet::currentRowChanged, this, &DataSetModel::currentRowChanged);
        connect(m_ds, &QObject::destroyed, this, &DataSetModel::rebuild);
    }
    rebuild();
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    m_names = fieldNames;
    rebuild();
}

Field *DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

void DataSetModel::rebuild()
{
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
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
    }
    endResetModel();
}

void DataSetModel::onInserted(int first, int count)
{
    if (!m_ds || first < 0 || first > m_rows || count <= 0) {
        rebuild();
        return;
    }
    beginInsertRows({}, first, first + count - 1);
    m_rows += count;
    endInsertRows();
}

void DataSetModel::onRemoved(int first, int count)
{
    if (!m_ds || first < 0 || first + count > m_rows || count <= 0) {
        rebuild();
        return;
    }
    beginRemoveRows({}, first, first + count - 1);
    m_rows -= count;
    endRemoveRows();
}

void DataSetModel::onChanged(int first, int last)
{
    if (m_columns.isEmpty() || first < 0 || last >= m_rows)
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

int DataSetModel::currentRow() const { return m_ds ? m_ds->recNo() - 1 : -1; }

void DataSetModel::setCurrentRow(int row)
{
    if (m_ds && m_ds->active() && row >= 0 && row + 1 != m_ds->recNo())
        m_ds->setRecNo(row + 1);
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    Field *f = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return Field::text(m_ds->valueAt(index.row(), *f), f->type());
    case Qt::EditRole:
    case ValueRole:
        return m_ds->valueAt(index.row(), *f);
    case FieldNameRole:
        return f->name();
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section]->displayLabel();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid() && index.column() < m_columns.size()) {
        const Field *f = m_columns[index.column()];
        if (f->kind() == FieldKind::Data && !f->isReadOnly())
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || !m_ds || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    DataSet &ds = *m_ds;
    try {
        ds.setRecNo(index.row() + 1);
        ds.edit();
        m_columns[index.column()]->setValue(value);
        ds.post();
        return true;
    } catch (const AbortOperation &) {
    } catch (const UserError &e) {
        Dialogs::warning(e.message());
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
    ds.cancel();
    return false;
}
