#pragma once
// The rows a grid shows: its source rows that pass the search text, the filter groups and the
// row filter of the window, sorted by the chosen column.
#include "GridTypes.h"

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <functional>

class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterModel(QObject *parent = nullptr);

    // Case-blind search over the given source columns' display texts.
    void setSearch(const QString &text, const QList<int> &sourceColumns);
    const QString &searchText() const { return m_search; }

    // Groups combined with AND; inactive groups filter nothing.
    void setFilterGroups(const QList<GridFilterGroup> &groups, const QList<int> &columnsOfConditions);
    void setFilterActive(bool active);
    bool filterActive() const { return m_active; }

    void setRowFilter(std::function<bool(int sourceRow)> accept);
    // Texts the search compares against (by default the source's display texts).
    void setCellText(std::function<QString(int sourceRow, int sourceColumn)> text);
    // Cells the grid does not edit (they lose Qt::ItemIsEditable).
    void setCellReadOnly(std::function<bool(int sourceRow, int sourceColumn)> readOnly);
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Header texts of the grid's columns; an invalid answer falls back to the source's header.
    void setHeaderProvider(std::function<QVariant(int section, int role)> provider);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // True when a LIKE pattern ('%' any text, '_' one character) matches, ignoring case.
    static bool like(const QString &text, const QString &pattern);
    static QRegularExpression likeExpression(const QString &pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool conditionHolds(int sourceRow, const GridCondition &c, int column, const QRegularExpression &pattern) const;

    QString m_search;
    QList<int> m_searchColumns;
    QList<GridFilterGroup> m_groups;
    QList<QList<int>> m_groupColumns;
    QList<QList<QRegularExpression>> m_groupPatterns;
    bool m_active = false;
    std::function<bool(int)> m_rowFilter;
    std::function<QVariant(int, int)> m_header;
    std::function<QString(int, int)> m_cellText;
    std::function<bool(int, int)> m_readOnly;
};
