#pragma once
// A grid over any table model: columns with formats, image, check-box, colour and progress
// columns, grouping with group rows and summaries, a footer, cell colour hooks, a search panel,
// a card view and a vertical record view. Windows bind it to a dataset model and read the
// current source row back.
//
// Over a DataSetModel, a post takes the value of an open cell editor first, a row typed into
// goes into edit when the model buffers its edits, and columns without a format of their own use
// their field's display format; see setFollowsCursor for one current row shared with the dataset.
#include "GridGroupModel.h"
#include "GridTypes.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractItemDelegate;
class QAbstractItemView;
class QAbstractItemModel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTimer;
class QTreeView;
class DataSetModel;
class GridFilterModel;
class GridFooter;
class GridRecordModel;

class GridView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Table, Cards, Record };
    using StyleHook = std::function<void(const GridCell &, GridCellStyle &)>;

    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // The model is not owned; it must outlive the grid or be unset first.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_source; }

    // Columns in their order; without any, every model column is shown under its header.
    void setColumns(const QList<GridColumn> &columns);
    void addColumn(const GridColumn &column);
    QList<GridColumn> columns() const { return m_columns; }
    // The column of a field (ignoring case), or nullptr; valid until the columns change.
    const GridColumn *column(const QString &field) const;
    void setColumnVisible(const QString &field, bool visible);
    void setColumnWidth(const QString &field, int width);
    void setColumnCaption(const QString &field, const QString &caption);
    // A delegate of the window's own for a column (editors, drop-down lists); not owned.
    void setColumnDelegate(const QString &field, QAbstractItemDelegate *delegate);
    // The column delegate that gives a field's cell text itself, or nullptr.
    const GridCellTextSource *cellTextSource(const QString &field) const;
    // Columns shown, in the order the user sees them (grouping columns are not shown).
    QList<GridColumn> visibleColumns() const;
    int sourceColumn(const QString &field) const;
    int columnWidth(const QString &field) const;

    // Grouping: outermost field first; groups start expanded.
    void setGroupBy(const QStringList &fields);
    QStringList groupBy() const { return m_groupBy; }
    bool grouped() const;
    void expandAll();
    void collapseAll();
    void setGroupSummaries(const QList<GridSummary> &summaries);
    void addGroupSummary(const GridSummary &summary);
    QList<GridSummary> groupSummaries() const { return m_groupSummaries; }
    void setFooterSummaries(const QList<GridSummary> &summaries);
    void addFooterSummary(const GridSummary &summary);
    QList<GridSummary> footerSummaries() const { return m_footerSummaries; }
    void setFooterVisible(bool visible);
    bool footerVisible() const;
    // Texts of the footer under a column (summaries of all rows the grid shows).
    QString footerText(const QString &field) const;
    // The format a column's cells, groups and exports use: its own, else its field's display
    // format (from the model's header); the same by field name.
    QString columnFormat(const GridColumn &column) const;
    QString fieldFormat(const QString &field) const;
    // The number format of a summary: its own, else "0" for counts, else its field's format.
    QString summaryFormat(const GridSummary &summary) const;
    // One summary over rows of the filtered model.
    QString summaryText(const GridSummary &summary, const std::vector<int> &filterRows) const;
    QVariant summaryValue(const GridSummary &summary, const std::vector<int> &filterRows) const;
    // The text of a summary's value already computed.
    QString summaryValueText(const GridSummary &summary, const QVariant &value) const;
    // "CAPTION : value" and the group summaries of a group row.
    QString groupText(const GridGroupModel::Node &group) const;

    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSorting();

    // Search panel (case-blind text over the visible columns).
    void setSearchPanelVisible(bool visible);
    bool searchPanelVisible() const;
    void setSearchText(const QString &text);
    QString searchText() const;

    // Filter groups (combined with AND); FiltrarGridPorTexto keeps its quick search here.
    QList<GridFilterGroup> filterGroups() const { return m_filterGroups; }
    void setFilterGroups(const QList<GridFilterGroup> &groups);
    void setFilterActive(bool active);
    bool filterActive() const;
    // A filter of the window's own over source rows; an empty function removes it.
    void setRowFilter(std::function<bool(int sourceRow)> accept);

    // Colours and fonts per cell, on top of the model's own colour and font roles.
    void setCellStyleHook(StyleHook hook);
    GridCellStyle cellStyle(const GridCell &cell) const;

    void setMultiSelect(bool multi);
    void setEditable(bool editable);
    bool editable() const { return m_editable; }
    // Cells the grid does not edit, by row, besides the columns marked readOnly; the fields
    // themselves stay writable. An empty function removes the rule.
    void setReadOnlyRule(std::function<bool(int sourceRow, const QString &field)> rule);
    bool cellReadOnly(int sourceRow, int sourceColumn) const;
    void setRowAutoHeight(bool autoHeight);
    // Least height of the rows in pixels (0: from the font); image columns usually want one.
    void setRowHeight(int pixels);
    int rowHeight() const { return m_rowHeight; }
    void fitColumns();
    void setFitToWidth(bool fit);
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setRecordCaptionWidth(int width);
    // Pop-up menu of the rows (not owned).
    void setContextMenu(QMenu *menu);
    void setReportTitle(const QString &title) { m_title = title; }
    QString reportTitle() const { return m_title; }

    // Rows that pass the filter.
    int rowCount() const;
    // Source rows in the order shown, every group expanded.
    QList<int> shownSourceRows() const;
    int currentSourceRow() const;
    void setCurrentSourceRow(int sourceRow);
    // Over a DataSetModel: the focused row and the dataset's current row stay together. Every
    // move of the cursor (a locate, a walk, enableControls after a walk under disableControls)
    // focuses its row, and the row the user or the window focuses becomes the current row before
    // currentRowChanged is emitted. A move the dataset refuses (a post that fails on leaving an
    // edited row) shows its message and the focus goes back to the dataset's row. A dataset
    // model without automatic posting is always followed (its row changes post).
    void setFollowsCursor(bool follow);
    bool followsCursor() const;
    QList<int> selectedSourceRows() const;
    void selectSourceRows(const QList<int> &sourceRows);

    QVariant cellValue(int sourceRow, const GridColumn &column) const;
    // The picture of a cell of an image column (null when there is none).
    QImage cellImage(int sourceRow, int sourceColumn) const;
    QString cellText(int sourceRow, const GridColumn &column) const;
    // The same with the column's source column already known.
    QVariant cellValueAt(int sourceRow, int sourceColumn, const GridColumn &column) const;
    // The same with the cell's valid source index at hand.
    QVariant cellValueAt(const QModelIndex &sourceIndex, const GridColumn &column) const;
    QString cellTextAt(int sourceRow, int sourceColumn, const GridColumn &column) const;
    // The column's delegate gives its cells' texts (a lookup list's names): exports write those.
    bool hasCellTextSource(const QString &field) const;
    // The value kind of a field's column (QMetaType id), from the model's header or its values.
    int fieldType(const QString &field) const;

    // The parts, for what the grid itself does not offer.
    QTreeView *tableView() const { return m_table; }
    QListView *cardView() const { return m_cards; }
    QTableView *recordView() const { return m_record; }
    GridFilterModel *filterModel() const { return m_filter; }
    GridGroupModel *groupModel() const { return m_groups; }
    // Source index behind an index of any of the three views; invalid for group rows.
    QModelIndex sourceIndex(const QModelIndex &viewIndex) const;
    const GridColumn *columnOfSource(int sourceColumn) const;
    // A view of the grid opened a cell editor.
    void editorOpened(QAbstractItemView *view, const QModelIndex &viewIndex);

Q_SIGNALS:
    // The focused row moved to another source row (-1: none).
    void currentRowChanged(int sourceRow);
    // A data cell was clicked or double-clicked.
    void cellClicked(int sourceRow, const QString &field);
    void cellDoubleClicked(int sourceRow, const QString &field);
    // The selected rows changed.
    void selectionChanged();

private:
    void resolveColumns();
    void applyColumns();
    // Width the header needs to show a column's caption whole.
    int captionWidth(const GridColumn &c) const;
    void applyDelegates();
    void applyFilterGroups();
    void applySearch();
    void attachViewModel();
    // Before a query's fields are known (no rows yet, some columns missing) the view shows the
    // grid's own captions over an empty model.
    bool wantsPlaceholder() const;
    void fillPlaceholder();
    bool showingPlaceholder() const;
    void saveGroupState();
    void restoreGroupState();
    void spanGroups(const GridGroupModel::Node &node);
    void onCurrentChanged(const QModelIndex &current);
    // Moves the current cell out of a hidden column to its row's first shown one; true if it moved.
    bool moveOffHiddenColumn();
    void commitEditors();
    void closeEditors();
    void syncCurrent();
    // Emits currentRowChanged, moving the followed dataset's cursor first.
    void currentMoved(int sourceRow);
    void followCursor(int row);
    void applySelection();
    void onSourceRowsChanged();
    void onHeaderMenu(const QPoint &pos);
    void invalidateFooter();
    QModelIndex viewIndexOf(int sourceRow, int sourceColumn = -1) const;
    int visibleSourceColumnAt(int visualIndex) const;
    bool isGroupColumn(int sourceColumn) const;

    QAbstractItemModel *m_source = nullptr;
    DataSetModel *m_dataSetModel = nullptr; // m_source when it is a dataset model
    bool m_committing = false;
    GridFilterModel *m_filter = nullptr;
    GridGroupModel *m_groups = nullptr;
    GridRecordModel *m_recordModel = nullptr;
    QStandardItemModel *m_placeholder = nullptr;
    QStringList m_placeholderFields; // field of each placeholder column
    QTreeView *m_table = nullptr;
    QListView *m_cards = nullptr;
    QTableView *m_record = nullptr;
    QStackedWidget *m_stack = nullptr;
    GridFooter *m_footer = nullptr;
    QWidget *m_searchPanel = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QTimer *m_searchTimer = nullptr;
    QTimer *m_relayout = nullptr; // lays wrapped rows out again once an event pass is over
    QMenu *m_contextMenu = nullptr;

    QList<GridColumn> m_columns;
    QList<int> m_columnSource; // source column of each entry of m_columns, -1 when missing
    bool m_autoColumns = false;
    QStringList m_groupBy;
    QList<GridSummary> m_groupSummaries;
    QList<GridSummary> m_footerSummaries;
    QList<GridFilterGroup> m_filterGroups;
    bool m_filterActive = false;
    StyleHook m_styleHook;
    bool m_editable = false;
    bool m_fitToWidth = false;
    int m_rowHeight = 0;
    Mode m_mode = Mode::Table;
    QString m_title;
    QHash<QString, QAbstractItemDelegate *> m_delegates;
    std::function<bool(int, const QString &)> m_readOnlyRule;

    int m_indentedColumn = -1; // first column, widened by the group indent
    int m_indent = 0;
    int m_currentRow = -1;
    QPersistentModelIndex m_currentIndex; // source index of the current row
    bool m_followsCursor = false;
    bool m_movingCursor = false;
    QSet<QString> m_collapsed;
    QList<QPersistentModelIndex> m_savedSelection;
    bool m_restoring = false;
    bool m_reselect = false;
    int m_savedScroll = 0;
    mutable QHash<QString, QString> m_footerCache;
    mutable bool m_footerValid = false;

    friend class GridFooter;
    friend class GridRecordModel;
};
