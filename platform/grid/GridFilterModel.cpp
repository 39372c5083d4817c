/*
 * Proxy model that filters and sorts the rows of a flat source table. A row must pass the caller's
 * row test, then the condition groups while they are active, and finally the search text. The
 * setters for these criteria store them and call invalidateFilter, which makes Qt ask
 * filterAcceptsRow again. Callbacks that take a row receive source rows and columns, not those of
 * the proxy.
 */
#include "GridFilterModel.h"

#include "GridFormat.h"

#include <QRegularExpression>

GridFilterModel::GridFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::EditRole);
    // Changes in the source are filtered and sorted again at once, so an edited row may move or
    // disappear.
    setDynamicSortFilter(true);
}

void GridFilterModel::setSearch(const QString &text, const QList<int> &sourceColumns)
{
    m_search = text;
    m_searchColumns = sourceColumns;
    invalidateFilter();
}

// columnsOfConditions is one flat list running through the conditions of all groups: for groups of
// 2 and 1 conditions, 4, 0, 7 is split into (4, 0) and (7). A missing entry becomes -1, and such a
// condition does not hold.
void GridFilterModel::setFilterGroups(const QList<GridFilterGroup> &groups, const QList<int> &columnsOfConditions)
{
    m_groups = groups;
    m_groupColumns.clear();
    m_groupPatterns.clear();
    int k = 0;
    for (const GridFilterGroup &g : groups) {
        QList<int> cols;
        QList<QRegularExpression> patterns;
        for (const GridCondition &c : g.conditions) {
            cols << columnsOfConditions.value(k++, -1);
            // Compiled once here rather than for each row. Other operations get an empty
            // expression so that the patterns keep the same indexes as the conditions.
            patterns << (c.op == GridCondition::Op::Like ? likeExpression(c.value.toString()) : QRegularExpression());
        }
        m_groupColumns << cols;
        m_groupPatterns << patterns;
    }
    invalidateFilter();
}

void GridFilterModel::setCellReadOnly(std::function<bool(int, int)> readOnly)
{
    m_readOnly = std::move(readOnly);
}

Qt::ItemFlags GridFilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    // The callback can only take the right to edit away; a cell the source does not allow to be
    // edited stays that way.
    if ((f & Qt::ItemIsEditable) && m_readOnly && index.isValid()) {
        const QModelIndex s = mapToSource(index);
        if (s.isValid() && m_readOnly(s.row(), s.column()))
            f &= ~Qt::ItemIsEditable;
    }
    return f;
}

void GridFilterModel::setFilterActive(bool active)
{
    if (m_active == active)
        return;
    // The groups are kept while inactive; the row test and the search apply regardless.
    m_active = active;
    invalidateFilter();
}

void GridFilterModel::setRowFilter(std::function<bool(int)> accept)
{
    m_rowFilter = std::move(accept);
    invalidateFilter();
}

// Translates % to any run of characters and _ to exactly one, and escapes the rest: a%_c becomes
// a.*.c. The expression must cover the whole text, so ab does not match abc. Case is ignored, and
// % also runs across line breaks.
QRegularExpression GridFilterModel::likeExpression(const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

void GridFilterModel::setCellText(std::function<QString(int, int)> text)
{
    // Does not filter again by itself, so a search already set uses the new texts from the next
    // filtering on.
    m_cellText = std::move(text);
}

void GridFilterModel::setHeaderProvider(std::function<QVariant(int, int)> provider)
{
    m_header = std::move(provider);
    // The signal needs a valid range of sections, so nothing is sent for a source without columns.
    if (sourceModel() && sourceModel()->columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, sourceModel()->columnCount() - 1);
}

QVariant GridFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && m_header) {
        // An invalid answer leaves just this role to the source's header, so a provider may supply
        // the caption alone.
        const QVariant v = m_header(section, role);
        if (v.isValid())
            return v;
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool GridFilterModel::like(const QString &text, const QString &pattern)
{
    return likeExpression(pattern).match(text).hasMatch();
}

// Null or missing values meet neither operation, as in SQL: even LIKE '%' rejects them.
bool GridFilterModel::conditionHolds(int sourceRow, const GridCondition &c, int column,
                                     const QRegularExpression &pattern) const
{
    if (column < 0 || !sourceModel())
        return false;
    const QModelIndex idx = sourceModel()->index(sourceRow, column);
    QVariant v = idx.data(Qt::EditRole);
    if (!v.isValid())
        v = idx.data(Qt::DisplayRole);
    if (c.op == GridCondition::Op::Equal) {
        if (!v.isValid() || v.isNull())
            return false;
        // Compared as doubles, so an integer 5 equals 5.0 whatever their texts look like.
        if (GridFormat::isNumber(v) && GridFormat::isNumber(c.value))
            return v.toDouble() == c.value.toDouble();
        return GridFormat::standardText(v) == GridFormat::standardText(c.value);
    }
    if (!v.isValid() || v.isNull())
        return false;
    return pattern.match(GridFormat::standardText(v)).hasMatch();
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    if (m_rowFilter && !m_rowFilter(sourceRow))
        return false;
    if (m_active) {
        for (int g = 0; g < m_groups.size(); ++g) {
            const GridFilterGroup &group = m_groups.at(g);
            // Skipped because an empty OR group would leave any false and so reject the row.
            if (group.conditions.isEmpty())
                continue;
            bool any = false;
            bool all = true;
            for (int i = 0; i < group.conditions.size(); ++i) {
                const bool ok = conditionHolds(sourceRow, group.conditions.at(i), m_groupColumns.at(g).value(i, -1),
                                               m_groupPatterns.at(g).at(i));
                any = any || ok;
                all = all && ok;
                // Stops once the result is settled: at the first true condition of an OR group or
                // the first false one of an AND group. The groups themselves are joined by AND.
                if (group.orGroup ? any : !all)
                    break;
            }
            if (group.orGroup ? !any : !all)
                return false;
        }
    }
    // A search of blanks alone counts as none. Otherwise one listed column must contain the text,
    // so an empty column list rejects the row.
    if (!m_search.trimmed().isEmpty()) {
        const QString needle = m_search.trimmed();
        for (int col : m_searchColumns) {
            const QString text = m_cellText ? m_cellText(sourceRow, col)
                                            : sourceModel()->index(sourceRow, col).data(Qt::DisplayRole).toString();
            if (text.contains(needle, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    return true;
}

bool GridFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    QVariant a = left.data(Qt::EditRole);
    QVariant b = right.data(Qt::EditRole);
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // Two empty values give false in both directions and so rank as equal, which sorting requires.
    if (an || bn)
        return an && !bn; // empty values first
    if (GridFormat::isNumber(a) && GridFormat::isNumber(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    // Values that cannot be ordered against each other give false both ways and rank as equal too.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}
