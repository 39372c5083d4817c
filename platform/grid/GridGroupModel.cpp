/*
 * Shows a flat source model as a tree: rows with equal keys in the group columns are gathered
 * under nested group nodes. An index carries its parent Node as internal pointer, and its row is a
 * position in that node's groups or, at the deepest level, in its rows. m_rowMap holds the way
 * back from a source row to its node and position. Changes of structure or order in the source
 * pass through begin and end, which wrap a full rebuild in a model reset; plain data changes are
 * passed on in place unless a row no longer fits its group.
 */
#include "GridGroupModel.h"

#include "GridFormat.h"

#include <QFont>
#include <QHash>
#include <algorithm>

// Appends the source rows of this node and of all groups below it, in tree order. The list is not
// cleared first, so several groups can be collected into one.
void GridGroupModel::Node::collectRows(std::vector<int> &out) const
{
    out.insert(out.end(), rows.begin(), rows.end());
    for (const auto &g : groups)
        g->collectRows(out);
}

// Keys from the outermost group down to this one; the root adds none, so its path is empty. Unlike
// a Node pointer, a path can be kept across a rebuild.
QStringList GridGroupModel::Node::path() const
{
    QStringList keys;
    for (const Node *n = this; n && n->level > 0; n = n->parent)
        keys.prepend(n->key);
    return keys;
}

GridGroupModel::GridGroupModel(QObject *parent) : QAbstractItemModel(parent)
{
    // The type number in front keeps values apart that read the same, such as the integer 1 and
    // the text "1".
    m_key = [](const QVariant &v, int) { return QString::number(v.typeId()) + QLatin1Char(':') + GridFormat::standardText(v); };
}

GridGroupModel::~GridGroupModel() = default;

// The source is not owned: it is neither reparented nor deleted here. A null source leaves an
// empty model.
void GridGroupModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    // The former source must be cut off first, or its signals would go on resetting this model.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (m_source) {
        auto *s = m_source;
        // Every about-to signal is paired with its completion signal, which keeps the counter in
        // begin and end balanced. A new pair must be connected on both sides.
        m_connections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::modelReset, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::layoutChanged, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::rowsInserted, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::rowsRemoved, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::rowsMoved, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::columnsAboutToBeInserted, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::columnsInserted, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::columnsAboutToBeRemoved, this, &GridGroupModel::begin)
                      << connect(s, &QAbstractItemModel::columnsRemoved, this, &GridGroupModel::end)
                      << connect(s, &QAbstractItemModel::dataChanged, this, &GridGroupModel::onDataChanged)
                      << connect(s, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

// The order of the columns is the order of nesting. An unchanged list returns early, because a
// reset makes views lose their expanded groups and selection.
void GridGroupModel::setGroupColumns(const QList<int> &columns)
{
    if (columns == m_groupColumns)
        return;
    beginResetModel();
    m_groupColumns = columns;
    rebuild();
    endResetModel();
}

// Texts already cached in the nodes stay until a rebuild or a data change below them, so set this
// before the groups are shown. An empty function means the standard text of the group value.
void GridGroupModel::setGroupText(std::function<QString(const Node &)> text)
{
    m_text = std::move(text);
}

// Does not regroup by itself; the present tree keeps its keys until the next rebuild. The function
// must be callable, since rebuild calls it without a check.
void GridGroupModel::setGroupKey(std::function<QString(const QVariant &, int)> key)
{
    m_key = std::move(key);
}

// Counts nested announcements, so that overlapping changes in the source give one reset here,
// opened by the first.
void GridGroupModel::begin()
{
    if (m_resetDepth++ == 0)
        beginResetModel();
}

void GridGroupModel::end()
{
    // A completion without its start, for instance from a source attached in the middle of a
    // change, is ignored.
    if (m_resetDepth == 0)
        return;
    if (--m_resetDepth == 0) {
        // The tree is rebuilt while the reset is still open, so views do not ask for data from
        // half-built nodes.
        rebuild();
        endResetModel();
    }
}

// Destroys all nodes and builds them again, which leaves every earlier index and Node pointer
// dangling; it must therefore run between beginResetModel and endResetModel.
void GridGroupModel::rebuild()
{
    m_root.groups.clear();
    m_root.rows.clear();
    m_root.textValid = false;
    m_rowMap.clear();
    if (!m_source)
        return;
    const int n = m_source->rowCount();
    m_rowMap.resize(size_t(n), {nullptr, 0});
    const int depth = int(m_groupColumns.size());
    // Child groups of a node by key, while building.
    QHash<Node *, QHash<QString, Node *>> children;
    for (int r = 0; r < n; ++r) {
        Node *node = &m_root;
        for (int level = 0; level < depth; ++level) {
            const int col = m_groupColumns.at(level);
            const QModelIndex idx = m_source->index(r, col);
            // The edit value is preferred because it keeps its type, which the sorting below
            // relies on; the display text is a fallback.
            QVariant v = idx.data(Qt::EditRole);
            if (!v.isValid())
                v = idx.data(Qt::DisplayRole);
            const QString key = m_key(v, col);
            // This reference is used up before the next access to children, which may rehash and
            // move the entries.
            auto &byKey = children[node];
            Node *child = byKey.value(key, nullptr);
            if (!child) {
                auto owned = std::make_unique<Node>();
                owned->parent = node;
                owned->level = level + 1;
                owned->column = col;
                // The group takes the value of the first row with this key, and it is this value
                // that sorts the group.
                owned->value = v;
                owned->key = key;
                child = owned.get();
                node->groups.push_back(std::move(owned));
                byKey.insert(key, child);
            }
            node = child;
        }
        // The position is the size before the row is added. Rows keep the source's order within a
        // group, and without group columns they all hang from the root, giving a flat table.
        m_rowMap[size_t(r)] = {node, int(node->rows.size())};
        node->rows.push_back(r);
    }
    // Groups in the order of their values; empty values first.
    std::function<void(Node *)> order = [&](Node *node) {
        // Sorting moves the owning pointers and not the nodes, so the addresses in m_rowMap and in
        // parent stay valid. Being stable, it leaves groups with equal values in order of first
        // appearance.
        std::stable_sort(node->groups.begin(), node->groups.end(), [](const auto &a, const auto &b) {
            const QVariant &x = a->value;
            const QVariant &y = b->value;
            const bool xn = !x.isValid() || x.isNull();
            const bool yn = !y.isValid() || y.isNull();
            if (xn || yn)
                return xn && !yn;
            // Compared as doubles, so that integers and fractions can be mixed in one column.
            if (GridFormat::isNumber(x) && GridFormat::isNumber(y))
                return x.toDouble() < y.toDouble();
            if (x.typeId() == QMetaType::QString && y.typeId() == QMetaType::QString)
                return QString::localeAwareCompare(x.toString(), y.toString()) < 0;
            return QVariant::compare(x, y) == QPartialOrdering::Less;
        });
        for (size_t i = 0; i < node->groups.size(); ++i) {
            // Positions are final only after the sort; indexOf and parent build their indexes from
            // them.
            node->groups[i]->indexInParent = int(i);
            order(node->groups[i].get());
        }
    };
    order(&m_root);
}

void GridGroupModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The pending end will rebuild everything, and until then m_rowMap may not match the source.
    if (m_resetDepth > 0)
        return;
    // Only a row whose group values changed moves; the others are updated in place.
    auto mismoGrupo = [this](int r) {
        // A row the map does not know counts as changed, which forces a rebuild.
        if (r < 0 || size_t(r) >= m_rowMap.size() || !m_rowMap[size_t(r)].first)
            return false;
        const Node *node = m_rowMap[size_t(r)].first;
        // Computes the keys as rebuild does and compares them from the innermost group outwards.
        // The two places must stay alike, or edits would regroup needlessly or not at all.
        for (const Node *g = node; g && g->level > 0; g = g->parent) {
            const QModelIndex idx = m_source->index(r, g->column);
            QVariant v = idx.data(Qt::EditRole);
            if (!v.isValid())
                v = idx.data(Qt::DisplayRole);
            if (m_key(v, g->column) != g->key)
                return false;
        }
        return true;
    };
    for (int col : m_groupColumns) {
        // Rows are checked only if the change touches a group column. With grouping on column 0,
        // an edit in column 2 goes straight to the updates below.
        if (col >= topLeft.column() && col <= bottomRight.column()) {
            bool todos = true;
            for (int r = topLeft.row(); r <= bottomRight.row() && todos; ++r)
                todos = mismoGrupo(r);
            if (!todos) {
                beginResetModel();
                rebuild();
                endResetModel();
                return;
            }
            // One touched group column is enough, as the check has covered all levels of each row.
            break;
        }
    }
    const int last = columnCount() - 1;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        if (r < 0 || size_t(r) >= m_rowMap.size() || !m_rowMap[size_t(r)].first)
            continue;
        const auto [node, pos] = m_rowMap[size_t(r)];
        const QModelIndex a = createIndex(pos, topLeft.column(), node);
        const QModelIndex b = createIndex(pos, bottomRight.column(), node);
        Q_EMIT dataChanged(a, b, roles);
        // Group summaries above the row.
        for (Node *g = node; g && g->level > 0; g = g->parent) {
            // A group's text may summarise its rows, so the cached text of every ancestor is
            // dropped before views are told to repaint the whole group line.
            g->textValid = false;
            Q_EMIT dataChanged(indexOf(g, 0), indexOf(g, last), {Qt::DisplayRole});
        }
    }
}

GridGroupModel::Node *GridGroupModel::nodeOf(const QModelIndex &index) const
{
    // The node a group index stands for; nullptr for data rows.
    if (!index.isValid())
        return const_cast<Node *>(&m_root);
    // The pointer is the parent node, not the item's own. If that parent is at the deepest level,
    // its children are data rows.
    auto *parent = static_cast<Node *>(index.internalPointer());
    if (!parent || parent->level >= m_groupColumns.size())
        return nullptr;
    if (index.row() < 0 || size_t(index.row()) >= parent->groups.size())
        return nullptr;
    return parent->groups[size_t(index.row())].get();
}

bool GridGroupModel::isGroup(const QModelIndex &index) const
{
    // The model is compared first, since another model's internal pointer must not be read as a
    // Node. The validity test keeps the root from counting as a group.
    return index.isValid() && index.model() == this && nodeOf(index) != nullptr;
}

const GridGroupModel::Node *GridGroupModel::group(const QModelIndex &index) const
{
    return isGroup(index) ? nodeOf(index) : nullptr;
}

// The inverse of nodeOf for groups. The root has no index of its own and gives an invalid one.
QModelIndex GridGroupModel::indexOf(const Node *group, int column) const
{
    if (!group || group->level == 0)
        return {};
    return createIndex(group->indexInParent, column, group->parent);
}

// The column passes through unchanged, because both models number their columns alike.
QModelIndex GridGroupModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || size_t(sourceIndex.row()) >= m_rowMap.size())
        return {};
    const auto [node, pos] = m_rowMap[size_t(sourceIndex.row())];
    if (!node)
        return {};
    return createIndex(pos, sourceIndex.column(), node);
}

// Group lines have no source row and give an invalid index; setData and flags rely on this.
QModelIndex GridGroupModel::mapToSource(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || !m_source)
        return {};
    auto *parent = static_cast<Node *>(index.internalPointer());
    if (!parent || parent->level < m_groupColumns.size())
        return {};
    if (index.row() < 0 || size_t(index.row()) >= parent->rows.size())
        return {};
    return m_source->index(parent->rows[size_t(index.row())], index.column());
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    // A data row as parent has no node and thus no children.
    Node *node = nodeOf(parent);
    if (!node)
        return {};
    const bool groupsBelow = node->level < m_groupColumns.size();
    const size_t count = groupsBelow ? node->groups.size() : node->rows.size();
    if (size_t(row) >= count)
        return {};
    return createIndex(row, column, node);
}

QModelIndex GridGroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *p = static_cast<Node *>(child.internalPointer());
    // Children of the root are top-level items, whose parent is the invalid index.
    if (!p || p->level == 0)
        return {};
    // Column 0, by Qt's convention that children hang from the first column; rowCount answers 0
    // for the others to match.
    return createIndex(p->indexInParent, 0, p->parent);
}

int GridGroupModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    Node *node = nodeOf(parent);
    if (!node)
        return 0;
    return node->level < m_groupColumns.size() ? int(node->groups.size()) : int(node->rows.size());
}

int GridGroupModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

QVariant GridGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // A group answers with the same text in every column. The text is computed on first demand and
    // cached in the node, because a summary may have to visit many rows.
    if (const Node *g = nodeOf(index)) {
        if (role == Qt::DisplayRole) {
            if (!g->textValid) {
                g->text = m_text ? m_text(*g) : GridFormat::standardText(g->value);
                g->textValid = true;
            }
            return g->text;
        }
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    return mapToSource(index).data(role);
}

bool GridGroupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QModelIndex s = mapToSource(index);
    // The change comes back through the source's dataChanged. If it alters a group key, the model
    // resets and the caller's index is no longer usable after this call.
    return s.isValid() && m_source->setData(s, value, role);
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group lines can be selected but not edited; data rows keep the flags of the source.
    if (nodeOf(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QModelIndex s = mapToSource(index);
    return s.isValid() ? m_source->flags(s) : Qt::NoItemFlags;
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source || orientation != Qt::Horizontal)
        return {};
    return m_source->headerData(section, orientation, role);
}

void GridGroupModel::sort(int column, Qt::SortOrder order)
{
    if (m_source)
        m_source->sort(column, order);
}
