/*
 * Flattens a grid view into a sequence of group, data and footer rows for a visitor. The columns
 * are copied at construction, while the rows are read from the live grid during the walk, so the
 * grid must outlive the sheet. A grouped grid is walked through its group tree and a flat one
 * through the filter model; both paths turn filter rows into source rows before the cells are
 * filled. The data row handed to the visitor is one object filled again each time, so a visitor
 * that wants to keep it must copy it.
 */
#include "GridSheet.h"

#include "GridFilterModel.h"
#include "GridFormat.h"
#include "GridView.h"

GridSheet::GridSheet(const GridView &grid) : m_grid(grid), m_title(grid.reportTitle())
{
    // Three lists grow in step here, so one index names the same column in m_gridColumns,
    // m_columns and m_ownText; dataRow relies on that.
    m_gridColumns = grid.visibleColumns();
    for (const GridColumn &c : m_gridColumns) {
        GridSheetColumn s;
        s.field = c.field;
        s.caption = c.title();
        s.width = grid.columnWidth(c.field);
        s.alignment = c.alignment;
        s.kind = c.kind;
        s.format = grid.columnFormat(c);
        s.sourceColumn = grid.sourceColumn(c.field);
        m_columns << s;
        m_ownText.push_back(grid.hasCellTextSource(c.field));
    }
}

int GridSheet::rowHeight() const
{
    return m_grid.rowHeight();
}

qsizetype GridSheet::rowCount() const
{
    qsizetype n = m_grid.rowCount();
    if (m_grid.grouped()) {
        // Counts the groups below a node at every depth. Ten data rows under two groups with two
        // subgroups each make 10 + 2 + 4 = 16 rows, and a footer makes 17, the number of visits
        // forEachRow makes.
        std::function<qsizetype(const GridGroupModel::Node &)> groups = [&](const GridGroupModel::Node &node) {
            qsizetype k = qsizetype(node.groups.size());
            for (const auto &g : node.groups)
                k += groups(*g);
            return k;
        };
        n += groups(m_grid.groupModel()->root());
    }
    if (!m_grid.footerSummaries().isEmpty())
        ++n;
    return n;
}

// Fills a row that still holds the previous record. A column keeps its kind from row to row, so
// each branch resets just the parts of the cell that its kind uses.
void GridSheet::dataRow(int sourceRow, GridSheetRow &row) const
{
    row.kind = GridSheetRow::Kind::Data;
    row.sourceRow = sourceRow;
    row.text.clear();
    row.cells.resize(m_columns.size());
    QAbstractItemModel *model = m_grid.model();
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridSheetColumn &c = m_columns.at(i);
        const GridColumn &gc = m_gridColumns.at(i);
        GridSheetCell &cell = row.cells[i];
        GridCell info;
        info.sourceRow = sourceRow;
        info.sourceColumn = c.sourceColumn;
        info.field = c.field;
        info.sourceIndex = model->index(sourceRow, c.sourceColumn);
        cell.style = m_grid.cellStyle(info);
        // After the first row the cell already shares the column's string, and the assignment is
        // skipped.
        if (!cell.format.isSharedWith(c.format))
            cell.format = c.format;
        switch (c.kind) {
        case GridColumnKind::Image:
            cell.value = QVariant();
            cell.text.clear();
            cell.image = m_grid.cellImage(sourceRow, c.sourceColumn);
            break;
        case GridColumnKind::ColorSwatch: {
            // The swatch becomes the cell's background and replaces one set by the style. Red is
            // the low byte of a number, so a stored 255 gives pure red.
            const QVariant v = info.sourceIndex.data(Qt::EditRole);
            if (v.typeId() == QMetaType::QColor)
                cell.style.background = v.value<QColor>();
            else if (GridFormat::isNumber(v))
                cell.style.background = colorFromBgr(v.toLongLong());
            cell.value = QVariant();
            cell.text.clear();
            break;
        }
        default:
            if (m_ownText[size_t(i)]) {
                // A lookup column exports the name it shows, not the stored key.
                cell.text = m_grid.cellTextAt(sourceRow, c.sourceColumn, gc);
                cell.value = cell.text;
                break;
            }
            cell.value = c.sourceColumn < 0 ? QVariant() : m_grid.cellValueAt(info.sourceIndex, gc);
            // Even with texts switched off, a cell without a value gets its text, as it has
            // nothing else to carry.
            if (m_texts || !cell.value.isValid() || cell.value.isNull())
                cell.text = m_grid.cellTextAt(sourceRow, c.sourceColumn, gc);
            else
                cell.text.clear();
            break;
        }
    }
}

void GridSheet::forEachRow(const std::function<void(const GridSheetRow &)> &visit) const
{
    GridSheetRow row;
    GridFilterModel *filter = m_grid.filterModel();
    // The group nodes and the flat loop count in filter rows, while dataRow reads the source
    // model.
    auto sourceOf = [filter](int filterRow) { return filter->mapToSource(filter->index(filterRow, 0)).row(); };
    if (m_grid.grouped()) {
        std::function<void(const GridGroupModel::Node &)> walk = [&](const GridGroupModel::Node &node) {
            // A group row comes before its subgroups and data rows. It is an object of its own, so
            // the reused data row keeps its cells between groups.
            for (const auto &g : node.groups) {
                GridSheetRow head;
                head.kind = GridSheetRow::Kind::Group;
                head.level = g->level;
                head.text = m_grid.groupText(*g);
                visit(head);
                walk(*g);
            }
            for (int r : node.rows) {
                dataRow(sourceOf(r), row);
                row.level = node.level;
                visit(row);
            }
        };
        walk(m_grid.groupModel()->root());
    } else {
        const int n = filter->rowCount();
        for (int r = 0; r < n; ++r) {
            dataRow(sourceOf(r), row);
            row.level = 0;
            visit(row);
        }
    }
    const QList<GridSummary> footer = m_grid.footerSummaries();
    if (footer.isEmpty())
        return;
    GridSheetRow foot;
    foot.kind = GridSheetRow::Kind::Footer;
    foot.cells.resize(m_columns.size());
    // Footer summaries run over the filter's rows 0 to n - 1, grouped or not, because summaryValue
    // expects filter rows.
    std::vector<int> all(size_t(filter->rowCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    for (int i = 0; i < m_columns.size(); ++i) {
        for (const GridSummary &s : footer) {
            if (s.field.compare(m_columns.at(i).field, Qt::CaseInsensitive) != 0)
                continue;
            GridSheetCell &cell = foot.cells[i];
            const QVariant value = m_grid.summaryValue(s, all);
            const QString t = m_grid.summaryValueText(s, value);
            // The first summary with a text gives the cell its value and format. One with an empty
            // text does not claim the cell, so the next still can; texts "10" and "3" end up as
            // "10  3".
            if (cell.text.isEmpty()) {
                cell.value = value;
                cell.format = GridFormat::isTemporal(cell.value) ? m_grid.fieldFormat(s.field) : m_grid.summaryFormat(s);
                cell.text = t;
            } else {
                // Two summaries under one column: text only.
                cell.value = QVariant();
                cell.text += QStringLiteral("  ") + t;
            }
        }
    }
    visit(foot);
}
