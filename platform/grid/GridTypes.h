#pragma once
// Plain descriptions the grid is built from: columns, summaries, filter conditions, cell styles.
#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVariant>

namespace GridRoles {
// Roles a model may answer: the field name of a column (horizontal header, else the cells of
// the first row, else the display header is taken as the name; the same number as the dataset
// model's field-name role) and the QMetaType id of its values (horizontal header, else the
// type of its first value).
constexpr int FieldName = Qt::UserRole + 2;
constexpr int FieldType = Qt::UserRole + 3;
// The display format of a column's field (horizontal header), used where the grid column has
// no format of its own.
constexpr int DisplayFormat = Qt::UserRole + 4;
} // namespace GridRoles

enum class GridColumnKind {
    Text,
    Image,       // DecorationRole (QImage, QPixmap, QIcon) or a PNG blob as the value
    CheckBox,    // CheckStateRole, or a Boolean value
    ColorSwatch, // a colour value (QColor, or an integer 0x00BBGGRR)
    ProgressBar, // a number from 0 to 100
};

struct GridColumn {
    GridColumn() = default;
    GridColumn(QString field_, QString caption_ = {}, int width_ = 0, QString format_ = {})
        : field(std::move(field_)), caption(std::move(caption_)), width(width_), format(std::move(format_))
    {
    }

    QString field;           // the model column, by field name
    QString caption;         // header text; empty shows the field name
    int width = 0;           // pixels; 0 leaves the default
    QString format;          // number ("0.00", "#,##0", "$ 0.00") or date ("dd/mm/yyyy hh:nn")
    Qt::Alignment alignment; // empty: numbers right, everything else left
    bool visible = true;
    GridColumnKind kind = GridColumnKind::Text;
    QString hint;            // header hint
    bool upperCase = false;  // typed text becomes upper case
    bool readOnly = false;   // the grid does not edit it; the field itself stays writable

    QString title() const { return caption.isEmpty() ? field : caption; }
};

enum class GridSummaryKind { Count, Sum, Average, Min, Max };

struct GridSummary {
    GridSummary() = default;
    GridSummary(QString field_, GridSummaryKind kind_, QString format_ = {})
        : field(std::move(field_)), kind(kind_), format(std::move(format_))
    {
    }

    QString field;
    GridSummaryKind kind = GridSummaryKind::Count;
    QString format; // number format with optional literal text ("SUMA = 0", "$ 0.00")
};

struct GridCondition {
    enum class Op { Like, Equal };
    GridCondition() = default;
    GridCondition(QString field_, Op op_, QVariant value_) : field(std::move(field_)), op(op_), value(std::move(value_)) {}

    QString field;
    Op op = Op::Like;
    QVariant value; // Like: pattern with '%' and '_'; Equal: the value
};

// Conditions of one group, combined with OR or AND; the groups of a grid filter are combined
// with AND.
struct GridFilterGroup {
    bool orGroup = true;
    QList<GridCondition> conditions;
};

struct GridCellStyle {
    QColor background; // invalid: the view's own
    QColor foreground;
    bool bold = false;
};

// The cell a style hook is asked about.
struct GridCell {
    int sourceRow = -1;
    int sourceColumn = -1;
    QString field;
    QModelIndex sourceIndex;
    bool selected = false;
    bool focused = false;
};

// A column delegate that gives the text of a value itself (a lookup list shows the looked-up
// text, a password its mask); the grid shows, searches and exports that text.
class GridCellTextSource {
public:
    virtual ~GridCellTextSource() = default;
    virtual QString cellText(const QVariant &value) const = 0;
};

// A colour stored as 0x00BBGGRR.
inline QColor colorFromBgr(qint64 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline qint64 bgrFromColor(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}
