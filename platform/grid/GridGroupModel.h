#pragma once
// Turns the flat rows of a grid into group rows with their data rows below, one level per
// grouping column; groups are ordered by their value, rows keep the order of the source.
#include <QAbstractItemModel>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class GridGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        Node *parent = nullptr;
        int indexInParent = 0;
        int level = 0;     // 0 is the root, groups count from 1
        int column = -1;   // grouping column of this level
        QVariant value;
        QString key;
        std::vector<std::unique_ptr<Node>> groups;
        std::vector<int> rows; // source rows directly below (deepest level, or the root without groups)
        mutable QString text;
        mutable bool textValid = false;

        bool isLeafGroup(int depth) const { return level == depth; }
        void collectRows(std::vector<int> &out) const;
        // Keys from the top group down to this one.
        QStringList path() const;
    };

    explicit GridGroupModel(QObject *parent = nullptr);
    ~GridGroupModel() override;

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return m_source; }
    // Source columns to group by, outermost first.
    void setGroupColumns(const QList<int> &columns);
    const QList<int> &groupColumns() const { return m_groupColumns; }
    // Text of a group row; by default the value's text.
    void setGroupText(std::function<QString(const Node &)> text);
    // Key of a value (the text that tells groups apart).
    void setGroupKey(std::function<QString(const QVariant &, int column)> key);

    const Node &root() const { return m_root; }
    bool isGroup(const QModelIndex &index) const;
    const Node *group(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *group, int column = 0) const;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const;
    QModelIndex mapToSource(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void begin();
    void end();
    void rebuild();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    Node *nodeOf(const QModelIndex &index) const;

    QAbstractItemModel *m_source = nullptr;
    QList<int> m_groupColumns;
    Node m_root;
    std::vector<std::pair<Node *, int>> m_rowMap; // source row -> (node, position)
    std::function<QString(const Node &)> m_text;
    std::function<QString(const QVariant &, int)> m_key;
    QList<QMetaObject::Connection> m_connections;
    int m_resetDepth = 0;
};
