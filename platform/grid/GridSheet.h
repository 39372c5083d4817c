#pragma once
// A grid as exported and printed: its visible columns and every row it shows, groups expanded,
// group rows with their texts and the footer last. Rows are produced one at a time.
#include "GridTypes.h"

#include <QImage>
#include <QList>
#include <QVector>
#include <functional>
#include <vector>

class GridView;

struct GridSheetColumn {
    QString field;
    QString caption;
    int width = 100; // pixels
    Qt::Alignment alignment;
    GridColumnKind kind = GridColumnKind::Text;
    QString format;
    int sourceColumn = -1;
};

struct GridSheetCell {
    QVariant value;     // typed value (null for pictures and swatches)
    QImage image;       // the picture of an image column
    QString text;       // as the grid shows it
    QString format;     // grid format of the value
    GridCellStyle style;
};

struct GridSheetRow {
    enum class Kind { Group, Data, Footer };
    Kind kind = Kind::Data;
    int level = 0; // group level from 1; data rows carry the depth of their group
    QString text;  // group rows
    int sourceRow = -1;
    QVector<GridSheetCell> cells; // one per column (data and footer rows)
};

class GridSheet {
public:
    explicit GridSheet(const GridView &grid);

    const QList<GridSheetColumn> &columns() const { return m_columns; }
    QString title() const { return m_title; }
    // Least row height of the grid in screen pixels (0: from the font).
    int rowHeight() const;
    // Header row not included.
    qsizetype rowCount() const;
    // Without texts, data cells carry only their values (spreadsheets need no more).
    void setTexts(bool texts) { m_texts = texts; }
    void forEachRow(const std::function<void(const GridSheetRow &)> &visit) const;

private:
    void dataRow(int sourceRow, GridSheetRow &row) const;

    const GridView &m_grid;
    QList<GridSheetColumn> m_columns;
    QList<GridColumn> m_gridColumns;
    std::vector<char> m_ownText; // per column: a delegate gives the cell texts
    QString m_title;
    bool m_texts = true;
};
