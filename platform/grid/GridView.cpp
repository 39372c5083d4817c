/*
 * Shows a source model as a table, as cards or as a single record, with filter, search, sorting,
 * groups and footer summaries. Data passes from the source through the filter model and, when
 * grouped, the group model to the table; sourceIndex and viewIndexOf translate between these
 * levels. The current record is held as a source row with a persistent index beside it, and a
 * followed dataset's cursor is kept in step with it. New columns or a new source are first
 * resolved to source column numbers, then the table's model is chosen, then the header is laid
 * out.
 */
#include "GridView.h"

#include "GridFilterModel.h"
#include "GridFormat.h"
#include "GridTexts.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "ui/Guard.h"

#include <QStyleOption>
#include <QAbstractTableModel>
#include <QApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// Footer under the table: the summaries, each under its column.
class GridFooter : public QWidget {
public:
    explicit GridFooter(GridView *grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
        setVisible(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().windowText().color());
        QHeaderView *header = m_grid->m_table->header();
        // The table's viewport may not start at the footer's left edge; this difference is added
        // to the header positions so that each text lands under its column.
        const int offset = m_grid->m_table->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        // Summaries of one field share a cell whose text footerText has already joined, so a field
        // is drawn once.
        QSet<QString> done;
        for (const GridSummary &s : m_grid->m_footerSummaries) {
            const QString key = s.field.toUpper();
            if (done.contains(key))
                continue;
            done.insert(key);
            const bool placeholder = m_grid->showingPlaceholder();
            int col = -1;
            // Over the placeholder the header counts the placeholder's fields and not source
            // columns, so the section is looked up by name.
            if (placeholder) {
                for (int i = 0; i < m_grid->m_placeholderFields.size() && col < 0; ++i)
                    if (m_grid->m_placeholderFields.at(i).compare(s.field, Qt::CaseInsensitive) == 0)
                        col = i;
            } else {
                col = m_grid->sourceColumn(s.field);
            }
            if (col < 0 || header->isSectionHidden(col))
                continue;
            const GridColumn *c = placeholder ? m_grid->column(s.field) : m_grid->columnOfSource(col);
            const QRect r(offset + header->sectionViewportPosition(col) + 3, 0, header->sectionSize(col) - 6, height());
            Qt::Alignment a = c && c->alignment ? c->alignment : Qt::AlignRight;
            p.drawText(r, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                       fontMetrics().elidedText(m_grid->footerText(s.field), Qt::ElideRight, r.width()));
        }
    }

private:
    GridView *m_grid;
};

// The current record of the grid, one row per visible column.
class GridRecordModel : public QAbstractTableModel {
public:
    explicit GridRecordModel(GridView *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Takes a fresh copy of the visible columns in header order. It is needed when the columns,
    // their order or the current row change, since the row count and the cells depend on them; the
    // delegates follow after the reset, when the new rows exist.
    void refresh()
    {
        beginResetModel();
        m_columns = m_grid->visibleColumns();
        endResetModel();
        applyDelegates();
    }
    // In record mode each row edits with its column's delegate (a delegate serves one view at
    // a time, so the table lets them go meanwhile).
    void applyDelegates()
    {
        QTableView *v = m_grid->m_record;
        if (!v)
            return;
        const bool on = m_grid->m_mode == GridView::Mode::Record;
        const int rows = int(m_columns.size());
        // Runs over the larger of the old and the new row count, so rows that are gone lose their
        // delegate: going from 5 columns to 3 clears rows 3 and 4.
        for (int i = 0; i < qMax(rows, m_delegateRows); ++i)
            v->setItemDelegateForRow(
                i, on && i < rows ? m_grid->m_delegates.value(m_columns.at(i).field.toUpper(), nullptr) : nullptr);
        m_delegateRows = rows;
    }
    void rowChanged(int sourceRow)
    {
        // The model shows one source row, so changes elsewhere do not concern it; a change of that
        // row is signalled for its whole column of cells.
        if (sourceRow == m_grid->m_currentRow && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_columns.size()) - 1, 0));
    }
    // The pointer goes into m_columns and holds until the next refresh. A row out of range gives
    // null.
    const GridColumn *columnAt(int row) const
    {
        return row >= 0 && row < m_columns.size() ? &m_columns.at(row) : nullptr;
    }
    // The axes swap here: a record row stands for a grid column, and the source row is the current
    // one. With current row 7, record row 2 is the cell of the third visible column in source row
    // 7. Without a source or a current row the index is invalid, and the cells are empty and
    // disabled.
    QModelIndex source(const QModelIndex &index) const
    {
        const GridColumn *c = columnAt(index.row());
        if (!c || !m_grid->m_source || m_grid->m_currentRow < 0)
            return {};
        return m_grid->m_source->index(m_grid->m_currentRow, m_grid->sourceColumn(c->field));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || m_grid->m_currentRow < 0 ? 0 : int(m_columns.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QModelIndex s = source(index);
        if (!s.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_grid->cellText(s.row(), *columnAt(index.row()));
        return s.data(role);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const QModelIndex s = source(index);
        return s.isValid() && m_grid->m_source->setData(s, value, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const QModelIndex s = source(index);
        if (!s.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = m_grid->m_source->flags(s);
        // Edits of a record go straight to the source and not through the filter model, so the
        // read-only rule is applied here.
        if (m_grid->cellReadOnly(s.row(), s.column()))
            f &= ~Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
            const GridColumn *c = columnAt(section);
            return c ? c->title() : QVariant();
        }
        if (orientation == Qt::Vertical && role == Qt::ToolTipRole) {
            const GridColumn *c = columnAt(section);
            return c && !c->hint.isEmpty() ? c->hint : QVariant();
        }
        return {};
    }

private:
    GridView *m_grid;
    QList<GridColumn> m_columns;
    int m_delegateRows = 0;
};

namespace {

// Looks for a picture first in the decoration role, as an image, pixmap or icon, then in the edit
// value, as an image or as encoded bytes. Other types and empty bytes give a null image.
QImage imageOf(const QModelIndex &source)
{
    // Keeps up to 256 decoded pictures under their bytes, shared by the grids of the program, so
    // that repainting a cell does not decode its picture again.
    static QCache<QByteArray, QImage> decoded(256);
    const QVariant deco = source.data(Qt::DecorationRole);
    if (deco.canConvert<QImage>() && deco.typeId() == QMetaType::QImage)
        return deco.value<QImage>();
    if (deco.typeId() == QMetaType::QPixmap)
        return deco.value<QPixmap>().toImage();
    if (deco.typeId() == QMetaType::QIcon) {
        const QIcon icon = deco.value<QIcon>();
        // An icon has no single size of its own, so it is taken at 32 by 32.
        return icon.pixmap(32, 32).toImage();
    }
    const QVariant v = source.data(Qt::EditRole);
    if (v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty())
            return {};
        if (QImage *hit = decoded.object(bytes))
            return *hit;
        auto *img = new QImage(QImage::fromData(bytes));
        // The cache owns the decoded image once it is inserted, so the result is copied before
        // that; QImage shares its pixels, which makes the copy cheap. Bytes that cannot be decoded
        // are kept as a null image and not tried again while cached.
        const QImage copy = *img;
        decoded.insert(bytes, img);
        return copy;
    }
    return {};
}

// Takes a QColor as it is, a number as 0x00BBGGRR and other values by their text as a colour name.
// The number 65280 and the text "#00ff00" both give green. Null gives an invalid colour, which the
// callers do not draw.
QColor colorOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    if (GridFormat::isNumber(v))
        return colorFromBgr(v.toLongLong());
    const QColor c(v.toString());
    return c;
}

// The check state role wins over the value, and a partly checked state counts as unchecked. A
// stored text is checked when it reads 1, T, TRUE or S, whatever its case and the blanks around
// it; other types go through toBool.
bool checkedOf(const QModelIndex &source)
{
    const QVariant cs = source.data(Qt::CheckStateRole);
    if (cs.isValid())
        return cs.toInt() == Qt::Checked;
    const QVariant v = source.data(Qt::EditRole);
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("S");
    }
    return v.toBool();
}

// Draws and edits cells for both the table and the record view. Its methods first look up the
// source cell and the grid column, which works for indexes of either view's model; where there is
// none, as on a group row, the standard delegate's behaviour stays.
class GridItemDelegate : public QStyledItemDelegate {
public:
    explicit GridItemDelegate(GridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex src = m_grid->sourceIndex(index);
        const GridColumn *c = src.isValid() ? m_grid->columnOfSource(src.column()) : nullptr;
        if (!c)
            return;
        if (c->kind == GridColumnKind::Text) {
            option->text = m_grid->cellTextAt(src.row(), src.column(), *c);
            // Line breaks of a text break its lines (rows with automatic height show them all).
            if (option->text.contains(QLatin1Char('\n'))) {
                // Pairs of carriage return and line feed go first; otherwise replacing the single
                // line feeds would leave a stray carriage return before each separator.
                option->text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
                option->text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            }
        } else {
            // Cells of the other kinds are drawn by paint on top of the bare item, so the text,
            // icon and check box the base class found are taken out, or they would show twice.
            option->text.clear();
            option->features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                                  QStyleOptionViewItem::HasDisplay);
            option->icon = QIcon();
        }
        if (c->alignment) {
            option->displayAlignment = c->alignment;
        } else {
            // A looked-up text reads as text even when its key is a number.
            const QVariant v = src.data(Qt::EditRole);
            const bool number = GridFormat::isNumber(v) && !m_grid->cellTextSource(c->field);
            option->displayAlignment = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QModelIndex src = m_grid->sourceIndex(index);
        const GridColumn *c = src.isValid() ? m_grid->columnOfSource(src.column()) : nullptr;
        if (!c) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        GridCell cell;
        cell.sourceRow = src.row();
        cell.sourceColumn = src.column();
        cell.field = c->field;
        cell.sourceIndex = src;
        cell.selected = option.state.testFlag(QStyle::State_Selected);
        // The focus state belongs to one cell. A selected cell of the current row counts as
        // focused too, so a style hook can treat the whole row alike.
        cell.focused = option.state.testFlag(QStyle::State_HasFocus) ||
                       (src.row() == m_grid->currentSourceRow() && cell.selected);
        const GridCellStyle style = m_grid->cellStyle(cell);
        if (style.background.isValid()) {
            // The hook draws selection and focus itself.
            opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            opt.backgroundBrush = style.background;
        }
        if (style.foreground.isValid()) {
            opt.palette.setColor(QPalette::Text, style.foreground);
            opt.palette.setColor(QPalette::HighlightedText, style.foreground);
        }
        if (style.bold)
            opt.font.setBold(true);
        // The style is asked directly with the adjusted options. The base class's paint would run
        // initStyleOption again and could overwrite the colours set above.
        QStyle *st = opt.widget ? opt.widget->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect r = opt.rect;
        if (r.width() < 4 || r.height() < 4)
            return;
        switch (c->kind) {
        case GridColumnKind::Text:
            break;
        case GridColumnKind::Image: {
            const QImage img = imageOf(src);
            if (!img.isNull()) {
                // A picture is scaled up as well as down to the cell less 2 pixels each way, then
                // centred: 100 by 50 in a cell of 60 by 42 becomes 58 by 29.
                const QSize s = img.size().scaled(r.size() - QSize(2, 2), Qt::KeepAspectRatio);
                const QRect target(QPoint(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2), s);
                painter->drawImage(target, img);
            }
            break;
        }
        case GridColumnKind::CheckBox: {
            QStyleOptionViewItem box = opt;
            const int size = st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
            box.rect = QRect(r.x() + (r.width() - size) / 2, r.y() + (r.height() - size) / 2, size, size);
            // Both state bits are cleared before one is set, so the style does not see a box that
            // is on and off at once.
            box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off)) |
                        (checkedOf(src) ? QStyle::State_On : QStyle::State_Off);
            st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
            break;
        }
        case GridColumnKind::ColorSwatch: {
            const QColor color = colorOf(src.data(Qt::EditRole));
            if (color.isValid()) {
                const QRect sw = r.adjusted(3, 3, -3, -3);
                painter->fillRect(sw, color);
                painter->setPen(Qt::darkGray);
                painter->drawRect(sw.adjusted(0, 0, -1, -1));
            }
            break;
        }
        case GridColumnKind::ProgressBar: {
            const QVariant v = src.data(Qt::EditRole);
            if (v.isValid() && !v.isNull()) {
                QStyleOptionProgressBar bar;
                bar.rect = r.adjusted(2, 2, -2, -2);
                bar.minimum = 0;
                bar.maximum = 100;
                // Only the bar is held to 0 to 100; the text shows the value itself. A value of
                // 130 fills the bar and is still written as 130, and 99.7 draws as 99 because the
                // fraction is cut.
                bar.progress = qBound(0, int(v.toDouble()), 100);
                bar.text = GridFormat::text(v, m_grid->columnFormat(*c));
                bar.textVisible = true;
                bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
                bar.palette = opt.palette;
                st->drawControl(QStyle::CE_ProgressBar, &bar, painter, opt.widget);
            }
            break;
        }
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The grid's row height is a minimum: a taller font or picture still makes the row taller.
        if (m_grid->rowHeight() > 0)
            s.setHeight(qMax(s.height(), m_grid->rowHeight()));
        const QModelIndex src = m_grid->sourceIndex(index);
        const GridColumn *c = src.isValid() ? m_grid->columnOfSource(src.column()) : nullptr;
        if (c && c->kind == GridColumnKind::Image) {
            const QImage img = imageOf(src);
            // A picture asks for at most 64 pixels each way plus a margin, so one of 200 by 40
            // asks for 68 by 42.
            if (!img.isNull())
                s = s.expandedTo(QSize(qMin(img.width(), 64) + 4, qMin(img.height(), 64) + 2));
        } else if (c && c->kind != GridColumnKind::Text) {
            s = s.expandedTo(QSize(24, 18));
        } else if (c && m_grid->tableView()->wordWrap() && index.column() >= 0) {
            // Wrapped text is as tall as its lines at the column's current width.
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            // The text margin the style uses at both sides is taken off the column width, since
            // the text wraps in what is left. With a frame margin of 3, a column of 100 leaves 92.
            const int margen = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
            const int ancho = m_grid->tableView()->columnWidth(index.column()) - margen;
            if (ancho > 0 && !o.text.isEmpty()) {
                // The rectangle's height of 1 << 20 is just a bound far beyond the height of a
                // cell's text; the width decides where lines wrap, and the height of the result is
                // the one needed.
                const QRect r = o.fontMetrics.boundingRect(QRect(0, 0, ancho, 1 << 20),
                                                           int(Qt::TextWordWrap | Qt::AlignLeft), o.text);
                s.setHeight(qMax(s.height(), r.height() + 4));
            }
        }
        return s;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        const QModelIndex src = m_grid->sourceIndex(index);
        const GridColumn *c = src.isValid() ? m_grid->columnOfSource(src.column()) : nullptr;
        // textEdited reports the user's typing and not setText, so replacing the text here does
        // not call this slot again. The cursor position is read first because setText moves the
        // cursor to the end of the line.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && c && c->upperCase) {
            QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString &t) {
                const int pos = line->cursorPosition();
                line->setText(t.toUpper());
                line->setCursorPosition(pos);
            });
        }
        return editor;
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QModelIndex src = m_grid->sourceIndex(index);
        const GridColumn *c = src.isValid() ? m_grid->columnOfSource(src.column()) : nullptr;
        if (c && c->kind == GridColumnKind::CheckBox) {
            // A check box has no editor: releasing the mouse button flips it in the source model.
            // Where the source answers the check state role the new state is written there,
            // otherwise a Boolean goes into the value. No editor trigger is involved, so
            // editable() and the cell's flags are tested here.
            if (event->type() == QEvent::MouseButtonRelease && m_grid->editable() &&
                (index.flags() & Qt::ItemIsEditable)) {
                const bool now = checkedOf(src);
                if (src.data(Qt::CheckStateRole).isValid())
                    m_grid->model()->setData(src, now ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
                else
                    m_grid->model()->setData(src, !now, Qt::EditRole);
                return true;
            }
            // A double click is reported as handled, so the view does not open a text editor over
            // the box. Other events are left to the view.
            return event->type() == QEvent::MouseButtonDblClick;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    GridView *m_grid;
};

// Card view: one card per row with "caption: text" lines of the visible columns.
class GridCardDelegate : public QStyledItemDelegate {
public:
    explicit GridCardDelegate(GridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QModelIndex src = m_grid->sourceIndex(index);
        if (!src.isValid())
            return;
        painter->save();
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(option.palette.mid().color());
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        const QFontMetrics fm(option.font);
        const int lh = fm.height() + 2;
        int y = r.y() + 4;
        const QColor textColor = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        for (const GridColumn &c : m_grid->visibleColumns()) {
            const QRect line(r.x() + 6, y, r.width() - 12, lh);
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(textColor);
            const QString caption = c.title() + QStringLiteral(": ");
            // The caption takes at most half the line, so a long one cannot push the value out of
            // the card.
            const int cw = qMin(QFontMetrics(bold).horizontalAdvance(caption), line.width() / 2);
            painter->drawText(QRect(line.x(), line.y(), cw, lh), Qt::AlignLeft | Qt::AlignVCenter, caption);
            painter->setFont(option.font);
            const QRect value(line.x() + cw, line.y(), line.width() - cw, lh);
            // The list shows one model column, so the other fields are reached as siblings in the
            // same source row.
            const QModelIndex cell = src.sibling(src.row(), m_grid->sourceColumn(c.field));
            if (c.kind == GridColumnKind::Image) {
                const QImage img = imageOf(cell);
                if (!img.isNull())
                    painter->drawImage(QRect(value.topLeft(), img.size().scaled(value.size(), Qt::KeepAspectRatio)), img);
            } else if (c.kind == GridColumnKind::ColorSwatch) {
                const QColor color = colorOf(cell.data(Qt::EditRole));
                if (color.isValid())
                    painter->fillRect(QRect(value.x(), value.y() + 2, lh - 4, lh - 4), color);
            } else if (c.kind == GridColumnKind::CheckBox) {
                painter->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, checkedOf(cell) ? QStringLiteral("Sí") : QStringLiteral("No"));
            } else {
                painter->drawText(value, Qt::AlignLeft | Qt::AlignVCenter,
                                  fm.elidedText(m_grid->cellText(src.row(), c), Qt::ElideRight, value.width()));
            }
            y += lh;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height repeats the line height paint uses, so the two must change together. Five
        // columns in a font 16 pixels high give 5 * 18 + 12 = 102.
        const QFontMetrics fm(option.font);
        return QSize(260, int(m_grid->visibleColumns().size()) * (fm.height() + 2) + 12);
    }

private:
    GridView *m_grid;
};

// A view that tells the grid when it opened a cell editor.
template <typename View>
class GridEditingView : public View {
public:
    GridEditingView(GridView *grid, QWidget *parent) : View(parent), m_grid(grid) {}

protected:
    bool edit(const QModelIndex &index, QAbstractItemView::EditTrigger trigger, QEvent *event) override
    {
        // Only the step into the editing state counts as opening. The base class's edit can also
        // return true when the delegate merely handled the event, as with a click on a check box,
        // and it can be called while an editor is already open.
        const bool wasEditing = this->state() == QAbstractItemView::EditingState;
        const bool opened = View::edit(index, trigger, event);
        if (opened && !wasEditing && this->state() == QAbstractItemView::EditingState)
            m_grid->editorOpened(this, index);
        return opened;
    }

private:
    GridView *m_grid;
};

// The table: paints a text when there are no rows.
class GridTreeView : public GridEditingView<QTreeView> {
public:
    using GridEditingView<QTreeView>::GridEditingView;

protected:
    // A spanned row (a group row) is drawn by the view in logical section 0 only; when that
    // section is hidden (the grouping column) the row would stay blank, so it is drawn here over
    // the shown sections.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QHeaderView *h = header();
        if (!h->isSectionHidden(0) || !isFirstColumnSpanned(index.row(), index.parent())) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        int first = -1;
        // Searches in visual order, because the leftmost shown section need not be the lowest
        // logical one once columns have been moved.
        for (int v = 0; v < h->count() && first < 0; ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                first = h->logicalIndex(v);
        if (first < 0)
            return;
        const QModelIndex cell = index.sibling(index.row(), first);
        int depth = 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++depth;
        const int left = h->sectionViewportPosition(first);
        // One indentation for each parent, plus one when the root level is decorated: at 14 pixels
        // a group of the second level starts 28 pixels in.
        const int branches = indentation() * (depth + (rootIsDecorated() ? 1 : 0));
        if (branches > 0)
            drawBranches(painter, QRect(left, option.rect.y(), branches, option.rect.height()), index);
        QStyleOptionViewItem opt = option;
        opt.rect = QRect(left + branches, option.rect.y(), qMax(0, viewport()->width() - left - branches),
                         option.rect.height());
        // The view's own row drawing is bypassed, so the selected and focused states must be set
        // here for the delegate to see them.
        if (selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent()))
            opt.state |= QStyle::State_Selected;
        if (currentIndex().isValid() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent())
            opt.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(cell)->paint(painter, opt, cell);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QTreeView::paintEvent(event);
        // The text also stands over the placeholder model, which has columns but no rows.
        if (model() && model()->rowCount() == 0) {
            QPainter p(viewport());
            p.setPen(palette().placeholderText().color());
            p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, GridTexts::noData());
        }
    }
};

// Delegates and footer texts are stored under the upper-case name, so looking them up ignores case
// just as the search for a column does.
QString upperKey(const QString &field)
{
    return field.toUpper();
}

// A name taken from the first row needs a row to read. Over an empty source it may come out as the
// display header and change when rows arrive, which is why setModel resolves the columns again on
// an insert.
QString fieldNameOf(const QAbstractItemModel *model, int section)
{
    QString name = model->headerData(section, Qt::Horizontal, GridRoles::FieldName).toString();
    if (name.isEmpty() && model->rowCount() > 0)
        name = model->index(0, section).data(GridRoles::FieldName).toString();
    if (name.isEmpty())
        name = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    return name;
}

} // namespace

GridView::GridView(QWidget *parent) : QWidget(parent)
{
    m_filter = new GridFilterModel(this);
    m_groups = new GridGroupModel(this);
    m_placeholder = new QStandardItemModel(this);
    m_recordModel = new GridRecordModel(this);

    // The filter and group models ask the grid for captions, texts and the read-only rule through
    // these hooks instead of knowing its columns. The hooks read members of the grid, so the
    // destructor takes them back.
    m_filter->setHeaderProvider([this](int section, int role) -> QVariant {
        const GridColumn *c = columnOfSource(section);
        if (!c)
            return {};
        if (role == Qt::DisplayRole)
            return c->title();
        if (role == Qt::ToolTipRole && !c->hint.isEmpty())
            return c->hint;
        return {};
    });
    m_groups->setGroupText([this](const GridGroupModel::Node &n) { return groupText(n); });
    m_filter->setCellText([this](int row, int col) {
        const GridColumn *c = columnOfSource(col);
        return c ? cellTextAt(row, col, *c) : QString();
    });
    m_filter->setCellReadOnly([this](int row, int col) { return cellReadOnly(row, col); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_searchPanel = new QWidget(this);
    auto *sl = new QHBoxLayout(m_searchPanel);
    sl->setContentsMargins(4, 4, 4, 4);
    m_searchEdit = new QLineEdit(m_searchPanel);
    m_searchEdit->setPlaceholderText(GridTexts::searchPlaceholder());
    auto *findButton = new QPushButton(GridTexts::find(), m_searchPanel);
    auto *clearButton = new QPushButton(GridTexts::clear(), m_searchPanel);
    sl->addWidget(m_searchEdit, 1);
    sl->addWidget(findButton);
    sl->addWidget(clearButton);
    m_searchPanel->setVisible(false);
    layout->addWidget(m_searchPanel);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(300);
    connect(m_searchTimer, &QTimer::timeout, this, &GridView::applySearch);
    // Each keystroke restarts the 300 ms timer, so the search runs when the typing pauses. Enter
    // and the button search at once, and applySearch stops a timer still running.
    connect(m_searchEdit, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &GridView::applySearch);
    connect(findButton, &QPushButton::clicked, this, &GridView::applySearch);
    connect(clearButton, &QPushButton::clicked, this, [this] { setSearchText(QString()); });

    // The pages go in as table, cards and record. setMode picks them by the indexes 0, 1 and 2, so
    // this order must stay.
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    auto *tablePage = new QWidget(m_stack);
    auto *tl = new QVBoxLayout(tablePage);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    m_table = new GridTreeView(this, tablePage);
    m_table->setItemDelegate(new GridItemDelegate(this));
    m_table->setRootIsDecorated(false);
    m_table->setIndentation(14);
    m_table->setUniformRowHeights(true);
    m_table->setAllColumnsShowFocus(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(false);
    m_table->setExpandsOnDoubleClick(true);
    m_table->header()->setSectionsMovable(true);
    m_table->header()->setSectionsClickable(true);
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(m_table, 1);
    m_footer = new GridFooter(this);
    // The footer moves into the table page so that it hides with the table in the other modes; it
    // still reaches the grid through the pointer from its constructor.
    m_footer->setParent(tablePage);
    tl->addWidget(m_footer);
    m_stack->addWidget(tablePage);

    m_cards = new QListView(m_stack);
    m_cards->setItemDelegate(new GridCardDelegate(this));
    m_cards->setViewMode(QListView::ListMode);
    m_cards->setFlow(QListView::LeftToRight);
    m_cards->setWrapping(true);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setUniformItemSizes(true);
    m_cards->setSpacing(4);
    m_cards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cards->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cards read the filter model directly, so they follow filter, search and sorting but stay
    // flat when the table is grouped.
    m_cards->setModel(m_filter);
    m_stack->addWidget(m_cards);

    m_record = new GridEditingView<QTableView>(this, m_stack);
    m_record->setItemDelegate(new GridItemDelegate(this));
    m_record->setModel(m_recordModel);
    m_record->horizontalHeader()->setVisible(false);
    m_record->horizontalHeader()->setStretchLastSection(true);
    m_record->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_record->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_record->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stack->addWidget(m_record);

    connect(m_table->header(), &QHeaderView::customContextMenuRequested, this, &GridView::onHeaderMenu);
    // The footer reads the column positions from the header while it paints, so it must be
    // repainted when sections are resized or moved and when the table scrolls sideways.
    connect(m_table->header(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    // Wrapped rows of a fitted grid change height with their column's width: one layout once the
    // resizes of an event pass are over (a user's resize of another grid lays nothing out again).
    m_relayout = new QTimer(this);
    m_relayout->setSingleShot(true);
    m_relayout->setInterval(0);
    connect(m_relayout, &QTimer::timeout, m_table, [this] { m_table->doItemsLayout(); });
    connect(m_table->header(), &QHeaderView::sectionResized, m_relayout, [this] {
        if (m_table->wordWrap() && m_fitToWidth)
            m_relayout->start();
    });
    connect(m_table->header(), &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        m_recordModel->refresh();
    });
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // The first click on a column sorts it ascending, the next click on the same one descending,
    // and then the two alternate.
    connect(m_table->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        const GridColumn *c = columnOfSource(section);
        if (!c)
            return;
        const bool same = m_filter->sortColumn() == section;
        sortBy(c->field, same && m_filter->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // The menu is read when the request comes, so it can be set or changed after this connection;
    // without one nothing opens.
    auto rowMenu = [this](QAbstractItemView *view) {
        return [this, view](const QPoint &pos) {
            if (m_contextMenu)
                m_contextMenu->popup(view->viewport()->mapToGlobal(pos));
        };
    };
    connect(m_table, &QWidget::customContextMenuRequested, this, rowMenu(m_table));
    connect(m_cards, &QWidget::customContextMenuRequested, this, rowMenu(m_cards));
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_cards),
                                    static_cast<QAbstractItemView *>(m_record)}) {
        // A click on an index without a source cell, such as a group row, gives no signal. The
        // rows reported are source rows in the three views alike.
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
            const QModelIndex s = sourceIndex(i);
            if (const GridColumn *c = s.isValid() ? columnOfSource(s.column()) : nullptr)
                Q_EMIT cellClicked(s.row(), c->field);
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            const QModelIndex s = sourceIndex(i);
            if (const GridColumn *c = s.isValid() ? columnOfSource(s.column()) : nullptr)
                Q_EMIT cellDoubleClicked(s.row(), c->field);
        });
    }
    // Only the view in use moves the current row (the others follow it).
    connect(m_cards->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_mode == Mode::Cards)
            onCurrentChanged(current);
    });

    // Footer summaries follow the rows the grid shows.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &GridView::invalidateFooter);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &GridView::invalidateFooter);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &GridView::invalidateFooter);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &GridView::invalidateFooter);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &GridView::invalidateFooter);
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        if (m_mode == Mode::Record)
            m_recordModel->refresh();
    });

    // The current row follows its record when rows come, go or are filtered.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &GridView::syncCurrent);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &GridView::syncCurrent);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &GridView::syncCurrent);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &GridView::syncCurrent);

    // Expansion, selection and scroll position are lost in the reset, so they are saved before it
    // begins and put back when it is over. The two slots share m_collapsed, m_savedSelection and
    // m_savedScroll.
    connect(m_groups, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::saveGroupState);
    connect(m_groups, &QAbstractItemModel::modelReset, this, &GridView::restoreGroupState);

    attachViewModel();
}

GridView::~GridView()
{
    // A shown grid closes after its members are gone; its views must not ask the models' hooks
    // (which read them) on the way.
    hide();
    m_filter->setHeaderProvider({});
    m_filter->setCellText({});
    m_filter->setCellReadOnly({});
    m_groups->setGroupText({});
}

void GridView::setModel(QAbstractItemModel *model)
{
    if (m_source) {
        // Cuts the old source's connections to the grid, so that its later signals do not act on
        // the new one. The old model is not deleted here.
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = model;
    m_dataSetModel = qobject_cast<DataSetModel *>(model);
    m_currentRow = -1;
    m_filter->setSourceModel(model);
    if (m_dataSetModel) {
        // A commit request writes the open editors' values before the dataset goes on; the end of
        // an edit closes the editors without writing.
        connect(m_dataSetModel, &DataSetModel::commitRequested, this, &GridView::commitEditors);
        connect(m_dataSetModel, &DataSetModel::editEnded, this, &GridView::closeEditors);
    }
    if (m_source) {
        // A reset may bring other columns (a query's fields come with its open): the grouping
        // columns are looked up again by name.
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            resolveColumns();
            attachViewModel();
            applyColumns();
        });
        connect(m_source, &QAbstractItemModel::columnsInserted, this, [this] {
            resolveColumns();
            attachViewModel();
        });
        connect(m_source, &QAbstractItemModel::columnsRemoved, this, [this] {
            resolveColumns();
            attachViewModel();
        });
        connect(m_source, &QAbstractItemModel::headerDataChanged, this, [this] {
            resolveColumns();
            // New header names can make unknown columns known, which decides between the
            // placeholder and the real model. If that choice stands, laying out the columns is
            // enough.
            if (showingPlaceholder() != wantsPlaceholder())
                attachViewModel();
            else
                applyColumns();
        });
        // The filter drops a removed row before the source renumbers the others: follow the
        // source too.
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridView::onSourceRowsChanged);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridView::onSourceRowsChanged);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, &GridView::onSourceRowsChanged);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &GridView::onSourceRowsChanged);
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridView::onSourceRowsChanged);
        // Field names read from the first row become known with it.
        connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] {
            // The test keeps ordinary inserts cheap: everything is resolved again only while a
            // column has no source column or the placeholder is showing.
            if (m_columnSource.contains(-1) || showingPlaceholder()) {
                resolveColumns();
                applyFilterGroups();
                attachViewModel();
            }
        });
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &tl, const QModelIndex &br) {
                    // The record view sits on a model of its own that is not connected to the
                    // source, so a change touching the current row is passed on by hand.
                    if (m_mode == Mode::Record && m_currentRow >= tl.row() && m_currentRow <= br.row())
                        m_recordModel->rowChanged(m_currentRow);
                });
        // The source may be destroyed before the grid. Both pointers to it are cleared and the
        // filter lets go of it, so nothing here reaches the deleted model.
        connect(m_source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            m_dataSetModel = nullptr;
            m_filter->setSourceModel(nullptr);
        });
    }
    // The columns come first, because the filter conditions, the choice of the table's model and
    // the search below are all expressed in the source column numbers found here.
    resolveColumns();
    applyFilterGroups();
    attachViewModel();
    applySearch();
    if (m_dataSetModel) {
        connect(m_dataSetModel, &DataSetModel::currentRowChanged, this, &GridView::followCursor);
        // The cursor is followed last, when the table has its model and the row can be looked up
        // in it.
        if (followsCursor())
            followCursor(m_dataSetModel->currentRow());
    }
}

void GridView::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    // From now on the columns are the caller's and no longer rebuilt from the source. An empty
    // list is the exception: resolveColumns then goes back to one automatic column per field.
    m_autoColumns = false;
    resolveColumns();
    applyFilterGroups();
    attachViewModel();
}

void GridView::addColumn(const GridColumn &column)
{
    // The first column added replaces the automatic ones instead of joining them.
    if (m_autoColumns) {
        m_columns.clear();
        m_autoColumns = false;
    }
    m_columns << column;
    resolveColumns();
    applyFilterGroups();
    attachViewModel();
}

// Finds the first column of that name, ignoring case. The pointer goes into m_columns, so it holds
// only until the columns are replaced or added to.
const GridColumn *GridView::column(const QString &field) const
{
    for (const GridColumn &c : m_columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Looks the number up in m_columnSource, which runs in step with m_columns. If two grid columns
// show the same field the first one wins; a source column without a grid column gives null.
const GridColumn *GridView::columnOfSource(int sourceColumn) const
{
    if (sourceColumn < 0)
        return nullptr;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columnSource.value(i, -1) == sourceColumn)
            return &m_columns.at(i);
    }
    return nullptr;
}

// A grid column answers with what resolveColumns found for it, which is -1 when the source lacks
// the field. Only a field without a grid column is searched in the source itself, ignoring case.
int GridView::sourceColumn(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return m_columnSource.value(i, -1);
    }
    // A model field without a grid column (grouping or filtering on it still works).
    if (m_source) {
        for (int s = 0; s < m_source->columnCount(); ++s) {
            if (fieldNameOf(m_source, s).compare(field, Qt::CaseInsensitive) == 0)
                return s;
        }
    }
    return -1;
}

void GridView::resolveColumns()
{
    const int count = m_source ? m_source->columnCount() : 0;
    QStringList names;
    for (int s = 0; s < count; ++s)
        names << fieldNameOf(m_source, s);
    // Automatic columns are thrown away and made again from the field names, so they follow a
    // source whose fields change. A grid without columns gets them too.
    if (m_columns.isEmpty() || m_autoColumns) {
        m_columns.clear();
        for (const QString &n : names) {
            GridColumn c;
            c.field = n;
            m_columns << c;
        }
        m_autoColumns = true;
    }
    // One entry per grid column, with -1 for a field the source lacks, so one index fits both
    // lists. Source fields ID and NAME with the columns name and age give 1 and -1.
    m_columnSource.clear();
    for (const GridColumn &c : m_columns) {
        int found = -1;
        for (int s = 0; s < names.size(); ++s) {
            if (names.at(s).compare(c.field, Qt::CaseInsensitive) == 0) {
                found = s;
                break;
            }
        }
        m_columnSource << found;
    }
    // The cached footer texts were worked out with the former column numbers.
    m_footerValid = false;
}

// Also false while fields to group by are set but none of them was found, since the group model
// then has no source.
bool GridView::isGroupColumn(int sourceColumn) const
{
    return grouped() && m_groups->groupColumns().contains(sourceColumn);
}

// The style adds its own margins to the text, so the result is the width of a whole header section
// and not just of the letters.
int GridView::captionWidth(const GridColumn &c) const
{
    QHeaderView *h = m_table->header();
    QStyleOptionHeader o;
    o.initFrom(h);
    o.text = c.title();
    o.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), h).width();
}

bool GridView::wantsPlaceholder() const
{
    if (!m_source || m_autoColumns || m_source->rowCount() > 0)
        return false;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).visible && m_columnSource.value(i, -1) < 0)
            return true;
    return false;
}

bool GridView::showingPlaceholder() const
{
    return m_table->model() == m_placeholder;
}

void GridView::fillPlaceholder()
{
    QList<const GridColumn *> shown;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        const int src = m_columnSource.value(i, -1);
        // Grouping fields are left out by name as well, because a field not yet resolved has no
        // source column for isGroupColumn to test.
        if (c.visible && (src < 0 || !isGroupColumn(src)) && !m_groupBy.contains(c.field, Qt::CaseInsensitive))
            shown << &c;
    }
    // Clearing also drops the header sections, so the column count is set again before captions
    // and widths. m_placeholderFields keeps the field of each section, and the footer finds its
    // columns there.
    m_placeholder->clear();
    m_placeholderFields.clear();
    for (const GridColumn *c : std::as_const(shown))
        m_placeholderFields << c->field;
    m_placeholder->setColumnCount(int(shown.size()));
    for (int i = 0; i < shown.size(); ++i)
        m_placeholder->setHeaderData(i, Qt::Horizontal, shown.at(i)->title());
    QHeaderView *h = m_table->header();
    for (int i = 0; i < shown.size(); ++i) {
        const GridColumn &c = *shown.at(i);
        h->resizeSection(i, qMax(c.width > 0 ? c.width : h->defaultSectionSize(), c.caption.isEmpty() ? 0 : captionWidth(c)));
    }
}

// Brings the header in line with m_columns: what is hidden, the order, the widths and the resize
// modes, then the parts that depend on them. The indent given to the first column is remembered,
// so repeated calls do not add it twice.
void GridView::applyColumns()
{
    QHeaderView *h = m_table->header();
    const int count = m_source ? m_source->columnCount() : 0;
    if (showingPlaceholder()) {
        fillPlaceholder();
        return;
    }
    // While the header has another number of sections than the source, section numbers do not
    // stand for source columns, so nothing is laid out.
    if (h->count() != count)
        return;
    // Group levels indent the first column: it grows by the indent so its content keeps its width.
    const int extra = grouped() ? m_table->indentation() * (int(m_groups->groupColumns().size()) + 1) : 0;
    const QList<GridColumn> shownColumns = visibleColumns();
    const int first = shownColumns.isEmpty() ? -1 : sourceColumn(shownColumns.first().field);
    auto widthOf = [this](int src) {
        const GridColumn *c = columnOfSource(src);
        return c ? c->width : 0;
    };
    // Columns without a width of their own lose or gain the indent by hand.
    if (m_indentedColumn >= 0 && m_indentedColumn < count && widthOf(m_indentedColumn) <= 0 &&
        (m_indentedColumn != first || m_indent != extra))
        h->resizeSection(m_indentedColumn, qMax(20, h->sectionSize(m_indentedColumn) - m_indent));
    // Going from one grouping column to two at an indentation of 14 takes the indent from 28 to
    // 42. The old 28 has just been taken off, so adding 42 leaves the content as wide as it was. A
    // column with a set width gets the indent further down instead.
    if (first >= 0 && widthOf(first) <= 0 && (m_indentedColumn != first || m_indent != extra))
        h->resizeSection(first, h->sectionSize(first) + extra);
    m_indentedColumn = first;
    m_indent = extra;

    QSet<int> shown;
    int visual = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int src = m_columnSource.value(i, -1);
        if (src < 0)
            continue;
        const GridColumn &c = m_columns.at(i);
        const bool visible = c.visible && !isGroupColumn(src);
        h->setSectionHidden(src, !visible);
        if (!visible)
            continue;
        shown.insert(src);
        // Sections are moved one by one to the places 0, 1, 2 and so on, which puts the shown
        // columns in the order of m_columns, also after the user has dragged them.
        const int from = h->visualIndex(src);
        if (from != visual)
            h->moveSection(from, visual);
        ++visual;
        if (c.width > 0) {
            // A narrow column (a colour mark) is not widened to the style's minimum; a caption of
            // its own wider than the column's width widens the column so that it reads whole.
            int ancho = c.width;
            if (!h->isHidden() && !c.caption.isEmpty())
                ancho = qMax(ancho, captionWidth(c));
            // The minimum belongs to the whole header and not to one section: once lowered for a
            // narrow column it stays low for the others.
            if (ancho < h->minimumSectionSize())
                h->setMinimumSectionSize(ancho);
            h->resizeSection(src, ancho + (src == first ? extra : 0));
        }
    }
    // The model brings a section for every source column, also for those no grid column shows;
    // what the loop above did not show is hidden.
    for (int s = 0; s < count; ++s) {
        if (!shown.contains(s))
            h->setSectionHidden(s, true);
    }
    if (m_fitToWidth) {
        // Columns with a width keep it and the others share the rest; with every width given,
        // all of them share the view's width.
        bool libres = false;
        for (const GridColumn &c : visibleColumns())
            libres = libres || c.width <= 0;
        // The mode for the whole header is set first, since it would overwrite the mode of single
        // sections.
        h->setSectionResizeMode(QHeaderView::Stretch);
        if (libres)
            for (const GridColumn &c : visibleColumns())
                if (c.width > 0)
                    h->setSectionResizeMode(sourceColumn(c.field), QHeaderView::Fixed);
    } else {
        h->setSectionResizeMode(QHeaderView::Interactive);
    }
    if (first >= 0)
        m_cards->setModelColumn(first);
    // Has to wait until the sections are hidden, because it asks the header whether the current
    // cell's column is still shown.
    moveOffHiddenColumn();
    m_recordModel->refresh();
    applyDelegates();
    m_footer->update();
}

// In record mode the table's column delegates are set to null and the record model puts them on
// its rows; in the other modes it is the reverse. A delegate thus ends up serving one view.
void GridView::applyDelegates()
{
    const bool table = m_mode != Mode::Record;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int src = m_columnSource.value(i, -1);
        if (src >= 0)
            m_table->setItemDelegateForColumn(src, table ? m_delegates.value(upperKey(m_columns.at(i).field), nullptr) : nullptr);
    }
    m_recordModel->applyDelegates();
}

// Returns copies of the columns in the order the user sees them: by header position when the
// header fits the source, else as they stand in m_columns. Hidden, unresolved and grouping columns
// are left out. The sheet, the cards, the record view and the search build on this list, so a
// change here reaches them all.
QList<GridColumn> GridView::visibleColumns() const
{
    QList<std::pair<int, GridColumn>> order;
    QHeaderView *h = m_table->header();
    const bool headerReady = m_source && h->count() == m_source->columnCount() && !showingPlaceholder();
    for (int i = 0; i < m_columns.size(); ++i) {
        const int src = m_columnSource.value(i, -1);
        if (src < 0 || !m_columns.at(i).visible || isGroupColumn(src))
            continue;
        order.append({headerReady ? h->visualIndex(src) : i, m_columns.at(i)});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<GridColumn> out;
    for (const auto &p : order)
        out << p.second;
    return out;
}

int GridView::columnWidth(const QString &field) const
{
    const int src = sourceColumn(field);
    if (src < 0)
        return 0;
    if (m_source && m_table->header()->count() == m_source->columnCount() && !showingPlaceholder()) {
        // The group indent is taken off, so the first shown column reports the width of its
        // content: a section of 128 with an indent of 28 gives 100. A hidden section has size 0
        // and falls through to the set width, or to 100.
        const int w = m_table->header()->sectionSize(src) - (src == m_indentedColumn ? m_indent : 0);
        if (w > 0)
            return w;
    }
    const GridColumn *c = column(field);
    return c && c->width > 0 ? c->width : 100;
}

void GridView::setColumnVisible(const QString &field, bool visible)
{
    for (GridColumn &c : m_columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.visible = visible;
    }
    applyColumns();
}

void GridView::setColumnWidth(const QString &field, int width)
{
    for (GridColumn &c : m_columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.width = width;
    }
    applyColumns();
}

void GridView::setColumnCaption(const QString &field, const QString &caption)
{
    for (GridColumn &c : m_columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.caption = caption;
    }
    // The header gets its captions through the provider hook, so changing m_columns alone repaints
    // nothing; the filter has to announce the change. The record model keeps copies of the columns
    // and is refreshed too.
    if (m_source && m_source->columnCount() > 0)
        Q_EMIT m_filter->headerDataChanged(Qt::Horizontal, 0, m_source->columnCount() - 1);
    m_recordModel->refresh();
}

// Passing null gives the column back to the view's general delegate. Qt's setters for single
// columns and rows do not take ownership, so the delegate stays with its owner.
void GridView::setColumnDelegate(const QString &field, QAbstractItemDelegate *delegate)
{
    m_delegates.insert(upperKey(field), delegate);
    applyDelegates();
}

const GridCellTextSource *GridView::cellTextSource(const QString &field) const
{
    // The two base classes are unrelated, so this is a cast across them: it succeeds only when the
    // delegate's class derives from both. Otherwise, or without a delegate, the result is null.
    return dynamic_cast<const GridCellTextSource *>(m_delegates.value(upperKey(field), nullptr));
}

// Fields to group by are not enough: if none of them is found, attachViewModel leaves the group
// model without a source and the grid counts as flat.
bool GridView::grouped() const
{
    return !m_groupBy.isEmpty() && m_groups->sourceModel() != nullptr;
}

void GridView::setGroupBy(const QStringList &fields)
{
    m_groupBy = fields;
    attachViewModel();
}

// Chooses what the table shows: the placeholder while it is wanted, the group model when at least
// one grouping field was found, else the filter. The table's model is replaced only when the
// choice differs, so calling this after a change of columns or source is cheap, and the columns
// are applied in either case.
void GridView::attachViewModel()
{
    QList<int> cols;
    for (const QString &f : m_groupBy) {
        const int c = sourceColumn(f);
        if (c >= 0)
            cols << c;
    }
    QAbstractItemModel *wanted = cols.isEmpty() ? static_cast<QAbstractItemModel *>(m_filter)
                                                : static_cast<QAbstractItemModel *>(m_groups);
    if (wantsPlaceholder())
        wanted = m_placeholder;
    if (cols.isEmpty()) {
        // grouped() looks at this source, so a flat grid must have none.
        if (m_groups->sourceModel())
            m_groups->setSourceModel(nullptr);
    } else {
        m_groups->setGroupColumns(cols);
        if (m_groups->sourceModel() != m_filter)
            m_groups->setSourceModel(m_filter);
    }
    if (m_table->model() != wanted) {
        // Setting a model gives the table a new selection model without a current cell, so the row
        // is noted here and set again at the end.
        const int row = m_currentRow;
        m_table->setModel(wanted);
        // The view clears expansion, spans and selection on a reset: restore after it.
        disconnect(m_groups, &QAbstractItemModel::modelReset, this, &GridView::restoreGroupState);
        // Slots run in the order they were connected. Connecting again after setModel puts the
        // restoring behind the view's own handling of the reset.
        connect(m_groups, &QAbstractItemModel::modelReset, this, &GridView::restoreGroupState);
        m_table->setRootIsDecorated(wanted == m_groups);
        // The selection model is new, so the connections are made again. In record mode the
        // table's current cell still counts, since the record view shows that row.
        connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            if (m_mode != Mode::Cards)
                onCurrentChanged(current);
        });
        connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridView::selectionChanged);
        if (wanted == m_groups) {
            // When the table turns to groups they start open: the collapsed keys of an earlier
            // grouping are dropped.
            m_collapsed.clear();
            restoreGroupState();
        }
        if (row >= 0)
            setCurrentSourceRow(row);
    }
    applyColumns();
}

void GridView::saveGroupState()
{
    // Selected rows are kept as persistent source indexes, which stay with their records when rows
    // are inserted or removed before the selection is put back.
    m_savedSelection.clear();
    if (m_table->selectionModel()) {
        for (const QModelIndex &i : m_table->selectionModel()->selectedRows()) {
            const QModelIndex src = sourceIndex(i);
            if (src.isValid())
                m_savedSelection << QPersistentModelIndex(src);
        }
    }
    m_savedScroll = m_table->verticalScrollBar()->value();
    if (m_table->model() != m_groups)
        return;
    std::function<void(const GridGroupModel::Node &)> walk = [&](const GridGroupModel::Node &n) {
        for (const auto &g : n.groups) {
            const QModelIndex idx = m_groups->indexOf(g.get());
            // A group is known by its path of keys joined with the character 0x1F, so equal keys
            // under different parents stay apart: 2024 under North and 2024 under South are two
            // entries. A group missing from the tree is not visited and keeps its entry until it
            // comes back.
            const QString key = g->path().join(QChar(0x1f));
            if (m_table->isExpanded(idx))
                m_collapsed.remove(key);
            else
                m_collapsed.insert(key);
            walk(*g);
        }
    };
    walk(m_groups->root());
}

// Marks the group rows as spanned and opens those without an entry in m_collapsed, so a group seen
// for the first time opens. The view forgets both on a reset, and this must run again after each
// one.
void GridView::spanGroups(const GridGroupModel::Node &node)
{
    for (const auto &g : node.groups) {
        const QModelIndex idx = m_groups->indexOf(g.get());
        m_table->setFirstColumnSpanned(idx.row(), idx.parent(), true);
        if (!m_collapsed.contains(g->path().join(QChar(0x1f))))
            m_table->expand(idx);
        spanGroups(*g);
    }
}

void GridView::restoreGroupState()
{
    if (m_table->model() != m_groups)
        return;
    spanGroups(m_groups->root());
    syncCurrent();
    applySelection();
    // Set last, because opening groups changes the scroll range and a new current cell can scroll
    // the view.
    m_table->verticalScrollBar()->setValue(m_savedScroll);
    // A source change that caused this reset renumbers its rows only after it: its own signal
    // selects again (onSourceRowsChanged); after that the saved rows are dropped.
    m_reselect = true;
    QTimer::singleShot(0, this, [this] {
        m_reselect = false;
        m_savedSelection.clear();
    });
}

void GridView::applySelection()
{
    // While m_restoring is set, onCurrentChanged ignores what happens here, so putting the
    // selection back does not move a dataset's cursor. The former value is restored instead of
    // false, which keeps nested calls right.
    const bool was = m_restoring;
    m_restoring = true;
    QItemSelectionModel *sm = m_table->selectionModel();
    if (m_currentRow >= 0 && sm) {
        const QModelIndex idx = viewIndexOf(m_currentRow);
        for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
            m_table->expand(p);
        sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QList<int> rows;
    for (const QPersistentModelIndex &p : std::as_const(m_savedSelection)) {
        if (p.isValid())
            rows << p.row();
    }
    // A single row is already selected as the current one; only a larger selection has to be built
    // again.
    if (rows.size() > 1)
        selectSourceRows(rows);
    m_restoring = was;
}

void GridView::onSourceRowsChanged()
{
    syncCurrent();
    // The selection is repeated only in the short time after a group reset, now that the source
    // has renumbered its rows.
    if (m_reselect && m_table->model() == m_groups)
        applySelection();
}

void GridView::syncCurrent()
{

    // The persistent index stays with its record, so the row number is read back from it: a record
    // in row 4 reads 5 after an insert above it. A record the filter no longer shows stops being
    // current, and the row becomes -1.
    if (m_currentIndex.isValid() && !m_filter->mapFromSource(m_currentIndex).isValid())
        m_currentIndex = QPersistentModelIndex();
    const int row = m_currentIndex.isValid() ? m_currentIndex.row() : -1;
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    if (m_mode == Mode::Record)
        m_recordModel->refresh();
    // The new row a followed dataset is inserting pushed the focused row down: the focus goes
    // to the new row, where the cursor is, instead of taking the cursor back (which would drop it).
    if (m_dataSetModel && followsCursor() && !m_movingCursor && m_dataSetModel->insertRow() >= 0 &&
        m_dataSetModel->currentRow() != row) {
        followCursor(m_dataSetModel->currentRow());
        return;
    }
    currentMoved(row);
}

void GridView::expandAll()
{
    // The keys are cleared as well as the view opened, so that the next reset does not close
    // groups again.
    m_collapsed.clear();
    if (m_table->model() == m_groups)
        m_table->expandAll();
}

void GridView::collapseAll()
{
    if (m_table->model() != m_groups)
        return;
    // m_collapsed is not filled here: saveGroupState reads the closed groups from the view before
    // the next reset.
    m_table->collapseAll();
}

void GridView::setGroupSummaries(const QList<GridSummary> &summaries)
{
    m_groupSummaries = summaries;
    // Group rows are built again with their new texts.
    if (grouped())
        m_groups->setSourceModel(m_filter);
}

void GridView::addGroupSummary(const GridSummary &summary)
{
    QList<GridSummary> all = m_groupSummaries;
    all << summary;
    setGroupSummaries(all);
}

void GridView::setFooterSummaries(const QList<GridSummary> &summaries)
{
    m_footerSummaries = summaries;
    m_footer->setVisible(!summaries.isEmpty());
    invalidateFooter();
}

void GridView::addFooterSummary(const GridSummary &summary)
{
    QList<GridSummary> all = m_footerSummaries;
    all << summary;
    setFooterSummaries(all);
}

void GridView::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

bool GridView::footerVisible() const
{
    // Asks isHidden and not isVisible, which would be false in a window that is not shown yet
    // although the footer is switched on. searchPanelVisible does the same.
    return !m_footer->isHidden();
}

// Only marks the texts as old. footerText works them out at the next painting, so a burst of
// changes costs one pass over the rows.
void GridView::invalidateFooter()
{
    m_footerValid = false;
    m_footer->update();
}

// The rows are filter rows. Count takes their number, nulls included; the other kinds skip nulls,
// so 4, null and 8 give a count of 3, a sum of 12 and an average of 6. Without values the sum is
// 0, while average, minimum and maximum are invalid. So is anything but a count when the field is
// unknown.
QVariant GridView::summaryValue(const GridSummary &s, const std::vector<int> &rows) const
{
    if (s.kind == GridSummaryKind::Count)
        return qlonglong(rows.size());
    const int col = sourceColumn(s.field);
    if (col < 0)
        return {};
    double sum = 0;
    qlonglong n = 0;
    QVariant best;
    for (int r : rows) {
        const QVariant v = m_filter->index(r, col).data(Qt::EditRole);
        if (!v.isValid() || v.isNull())
            continue;
        if (s.kind == GridSummaryKind::Min || s.kind == GridSummaryKind::Max) {
            if (!best.isValid()) {
                best = v;
            } else {
                // Two numbers are compared as doubles, so their types may differ; other values go
                // through QVariant::compare. A pair that has no order is neither less nor greater
                // and leaves the best value as it is.
                const bool less = GridFormat::isNumber(v) && GridFormat::isNumber(best)
                                      ? v.toDouble() < best.toDouble()
                                      : QVariant::compare(v, best) == QPartialOrdering::Less;
                const bool greater = GridFormat::isNumber(v) && GridFormat::isNumber(best)
                                         ? v.toDouble() > best.toDouble()
                                         : QVariant::compare(v, best) == QPartialOrdering::Greater;
                if ((s.kind == GridSummaryKind::Min && less) || (s.kind == GridSummaryKind::Max && greater))
                    best = v;
            }
            continue;
        }
        bool ok = false;
        // A value that does not convert to a number is left out of the sum and also out of the
        // average's divisor.
        const double d = v.toDouble(&ok);
        if (!ok)
            continue;
        sum += d;
        ++n;
    }
    switch (s.kind) {
    case GridSummaryKind::Sum:
        return sum;
    case GridSummaryKind::Average:
        return n > 0 ? QVariant(sum / double(n)) : QVariant();
    default:
        return best;
    }
}

QString GridView::summaryText(const GridSummary &s, const std::vector<int> &rows) const
{
    return summaryValueText(s, summaryValue(s, rows));
}

QString GridView::summaryValueText(const GridSummary &s, const QVariant &v) const
{
    // An empty text means there is nothing to show, and footerText leaves it out when it joins.
    if (!v.isValid())
        return {};
    if (GridFormat::isTemporal(v))
        return GridFormat::text(v, fieldFormat(s.field));
    return GridFormat::number(v.toDouble(), summaryFormat(s));
}

QString GridView::columnFormat(const GridColumn &c) const
{
    if (!c.format.isEmpty() || !m_source)
        return c.format;
    const int src = sourceColumn(c.field);
    return src >= 0 ? m_source->headerData(src, Qt::Horizontal, GridRoles::DisplayFormat).toString() : QString();
}

// Works for a field without a grid column too: it then goes straight to the format in the source's
// header. An empty result means that no format was found.
QString GridView::fieldFormat(const QString &field) const
{
    if (const GridColumn *c = column(field))
        return columnFormat(*c);
    const int src = sourceColumn(field);
    return src >= 0 && m_source ? m_source->headerData(src, Qt::Horizontal, GridRoles::DisplayFormat).toString()
                                : QString();
}

QString GridView::summaryFormat(const GridSummary &s) const
{
    if (!s.format.isEmpty())
        return s.format;
    if (s.kind == GridSummaryKind::Count)
        return QStringLiteral("0");
    const QString f = fieldFormat(s.field);
    // A date pattern cannot format a number, such as an average over a date field, so an empty
    // format takes its place.
    return GridFormat::isDatePattern(f) ? QString() : f;
}

QString GridView::footerText(const QString &field) const
{
    // The texts of the whole footer are built at the first request after a change and kept until
    // invalidateFooter or resolveColumns marks them as old.
    if (!m_footerValid) {
        m_footerCache.clear();
        std::vector<int> rows(size_t(m_filter->rowCount()));
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        for (const GridSummary &s : m_footerSummaries) {
            const QString key = upperKey(s.field);
            const QString t = summaryText(s, rows);
            // Summaries of the same field are joined with two blanks in the order they were added,
            // so "10" and "3" read "10  3". Empty texts add no blanks.
            QString &cur = m_footerCache[key];
            if (!t.isEmpty())
                cur = cur.isEmpty() ? t : cur + QStringLiteral("  ") + t;
        }
        m_footerValid = true;
    }
    return m_footerCache.value(upperKey(field));
}

QString GridView::groupText(const GridGroupModel::Node &group) const
{
    const GridColumn *c = columnOfSource(group.column);
    QString caption;
    QString value;
    if (c) {
        caption = c->title();
        value = GridFormat::text(group.value, columnFormat(*c));
    } else {
        caption = m_source ? m_source->headerData(group.column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        value = GridFormat::standardText(group.value);
    }
    // A column titled City with the value Lima and one count of 3 in the default format reads
    // "City : Lima (3)"; further summaries follow inside the brackets, parted by commas.
    QString text = caption + QStringLiteral(" : ") + value;
    if (!m_groupSummaries.isEmpty()) {
        std::vector<int> rows;
        group.collectRows(rows);
        QStringList parts;
        for (const GridSummary &s : m_groupSummaries)
            parts << summaryText(s, rows);
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return text;
}

// Sorting happens in the filter, below the group model, so it orders the rows within the groups
// while the groups stay ordered by their value. An unknown field changes nothing.
void GridView::sortBy(const QString &field, Qt::SortOrder order)
{
    const int col = sourceColumn(field);
    if (col < 0)
        return;
    m_filter->sort(col, order);
    m_table->header()->setSortIndicatorShown(true);
    m_table->header()->setSortIndicator(col, order);
}

void GridView::clearSorting()
{
    m_filter->sort(-1);
    m_table->header()->setSortIndicatorShown(false);
}

void GridView::setSearchPanelVisible(bool visible)
{
    m_searchPanel->setVisible(visible);
}

bool GridView::searchPanelVisible() const
{
    return !m_searchPanel->isHidden();
}

void GridView::setSearchText(const QString &text)
{
    if (m_searchEdit->text() != text) {
        // The signals are blocked so that setting the text does not start the typing delay; the
        // search runs directly below.
        const QSignalBlocker block(m_searchEdit);
        m_searchEdit->setText(text);
    }
    m_searchTimer->stop();
    applySearch();
}

QString GridView::searchText() const
{
    return m_filter->searchText();
}

// Hands the text and the columns to the filter. Only visible columns of the text kind are
// searched, so pictures, check boxes, swatches and bars do not match. The timer is stopped because
// the search may come from Enter or the button while it is still running.
void GridView::applySearch()
{
    m_searchTimer->stop();
    QList<int> cols;
    for (const GridColumn &c : visibleColumns()) {
        if (c.kind == GridColumnKind::Text)
            cols << sourceColumn(c.field);
    }
    m_filter->setSearch(m_searchEdit->text(), cols);
}

void GridView::setFilterGroups(const QList<GridFilterGroup> &groups)
{
    m_filterGroups = groups;
    applyFilterGroups();
}

void GridView::setFilterActive(bool active)
{
    m_filterActive = active;
    m_filter->setFilterActive(active);
}

bool GridView::filterActive() const
{
    return m_filter->filterActive();
}

void GridView::applyFilterGroups()
{
    // The filter gets the groups and, beside them, one source column per condition in reading
    // order: groups of two and one conditions give three numbers. An unknown field adds -1, so the
    // positions still match.
    QList<int> cols;
    for (const GridFilterGroup &g : m_filterGroups) {
        for (const GridCondition &c : g.conditions)
            cols << sourceColumn(c.field);
    }
    m_filter->setFilterGroups(m_filterGroups, cols);
}

void GridView::setRowFilter(std::function<bool(int)> accept)
{
    m_filter->setRowFilter(std::move(accept));
}

void GridView::setCellStyleHook(StyleHook hook)
{
    m_styleHook = std::move(hook);
    m_table->viewport()->update();
}

// Starts from the colours and the font the source gives for the cell and lets the hook change the
// result last, so the hook wins. From a brush only its colour is used. Parts the source does not
// set stay invalid, which leaves them to the view.
GridCellStyle GridView::cellStyle(const GridCell &cell) const
{
    GridCellStyle style;
    if (cell.sourceIndex.isValid()) {
        const QVariant bg = cell.sourceIndex.data(Qt::BackgroundRole);
        if (bg.typeId() == QMetaType::QColor)
            style.background = bg.value<QColor>();
        else if (bg.typeId() == QMetaType::QBrush)
            style.background = bg.value<QBrush>().color();
        const QVariant fg = cell.sourceIndex.data(Qt::ForegroundRole);
        if (fg.typeId() == QMetaType::QColor)
            style.foreground = fg.value<QColor>();
        else if (fg.typeId() == QMetaType::QBrush)
            style.foreground = fg.value<QBrush>().color();
        const QVariant font = cell.sourceIndex.data(Qt::FontRole);
        if (font.typeId() == QMetaType::QFont)
            style.bold = font.value<QFont>().bold();
    }
    if (m_styleHook)
        m_styleHook(cell, style);
    return style;
}

void GridView::setMultiSelect(bool multi)
{
    m_table->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_cards->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void GridView::setEditable(bool editable)
{
    // The flag is kept beside the triggers because a check box is flipped in editorEvent without
    // an editor and asks for it there. The cards get no triggers and are not edited.
    m_editable = editable;
    const auto triggers = editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers;
    m_table->setEditTriggers(triggers);
    m_record->setEditTriggers(triggers);
}

void GridView::setReadOnlyRule(std::function<bool(int, const QString &)> rule)
{
    m_readOnlyRule = std::move(rule);
}

// A true result takes the right to edit away; a false one does not grant it, since the source's
// own flags still count. A source column without a grid column has no rule here.
bool GridView::cellReadOnly(int sourceRow, int sourceColumn) const
{
    const GridColumn *c = columnOfSource(sourceColumn);
    if (!c)
        return false;
    return c->readOnly || (m_readOnlyRule && m_readOnlyRule(sourceRow, c->field));
}

void GridView::setRowAutoHeight(bool autoHeight)
{
    // With uniform heights the tree view measures one row for all of them, so rows that wrap need
    // this off. Word wrap also makes sizeHint measure the lines of a text.
    m_table->setUniformRowHeights(!autoHeight);
    m_table->setWordWrap(autoHeight);
}

void GridView::setRowHeight(int pixels)
{
    // 0 leaves the height to the content, and a negative number counts as 0.
    m_rowHeight = qMax(0, pixels);
    // The views ask the delegate again.
    m_table->doItemsLayout();
    m_record->resizeRowsToContents();
}

void GridView::fitColumns()
{
    for (const GridColumn &c : visibleColumns()) {
        const int src = sourceColumn(c.field);
        m_table->resizeColumnToContents(src);
    }
    // Wrapped rows measured at the old widths take their height at the new ones.
    if (m_table->wordWrap())
        m_relayout->start();
    m_footer->update();
}

void GridView::setFitToWidth(bool fit)
{
    m_fitToWidth = fit;
    applyColumns();
}

void GridView::setMode(Mode mode)
{
    m_mode = mode;
    m_stack->setCurrentIndex(mode == Mode::Table ? 0 : mode == Mode::Cards ? 1 : 2);
    // The record model is refreshed on entry, as it works on a copy of the columns. The delegates
    // are then dealt out anew, since they move between the table and the record view.
    if (mode == Mode::Record)
        m_recordModel->refresh();
    applyDelegates();
}

void GridView::setRecordCaptionWidth(int width)
{
    m_record->verticalHeader()->setFixedWidth(width);
}

void GridView::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

// Counts the data rows that pass the filter, also those in collapsed groups; group rows do not
// count.
int GridView::rowCount() const
{
    return m_filter->rowCount();
}

QList<int> GridView::shownSourceRows() const
{
    QList<int> out;
    if (grouped()) {
        std::vector<int> rows;
        std::function<void(const GridGroupModel::Node &)> walk = [&](const GridGroupModel::Node &n) {
            // The group model sits on the filter, so its nodes hold filter rows, which are mapped
            // to source rows below. Collapsed groups are walked like open ones.
            rows.insert(rows.end(), n.rows.begin(), n.rows.end());
            for (const auto &g : n.groups)
                walk(*g);
        };
        walk(m_groups->root());
        for (int r : rows)
            out << m_filter->mapToSource(m_filter->index(r, 0)).row();
        return out;
    }
    const int n = m_filter->rowCount();
    out.reserve(n);
    for (int r = 0; r < n; ++r)
        out << m_filter->mapToSource(m_filter->index(r, 0)).row();
    return out;
}

// The index's model decides the way back: from the group model it takes two steps, through the
// filter. Indexes of other models, the placeholder among them, give an invalid index.
QModelIndex GridView::sourceIndex(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return {};
    const QAbstractItemModel *m = viewIndex.model();
    if (m == m_groups)
        return m_filter->mapToSource(m_groups->mapToSource(viewIndex));
    if (m == m_filter)
        return m_filter->mapToSource(viewIndex);
    if (m == m_recordModel)
        return m_recordModel->source(viewIndex);
    if (m == m_source)
        return viewIndex;
    return {};
}

// Gives the index in the table's model for a source row. Without a column it takes the first
// visible one, as a hidden column is no place to scroll to. A row the filter leaves out gives an
// invalid index, by which callers tell that the row is not shown.
QModelIndex GridView::viewIndexOf(int sourceRow, int sourceColumn) const
{
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return {};
    int col = sourceColumn;
    if (col < 0) {
        const QList<GridColumn> vis = visibleColumns();
        col = vis.isEmpty() ? 0 : this->sourceColumn(vis.first().field);
    }
    const QModelIndex f = m_filter->mapFromSource(m_source->index(sourceRow, qMax(0, col)));
    if (m_table->model() == m_groups)
        return m_groups->mapFromSource(f);
    return f;
}

int GridView::currentSourceRow() const
{
    return m_currentRow;
}

bool GridView::moveOffHiddenColumn()
{
    // The view may put its current cell in a column it does not show (the first source column,
    // hidden later): scrolling to it would leave the grid at its far end.
    QHeaderView *h = m_table->header();
    QItemSelectionModel *sm = m_table->selectionModel();
    const QModelIndex current = sm ? sm->currentIndex() : QModelIndex();
    if (!current.isValid() || m_groups->isGroup(current) || !h->isSectionHidden(current.column()))
        return false;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical)) {
            // NoUpdate moves just the current cell and leaves the selection alone. The move raises
            // currentChanged for the new cell, so onCurrentChanged, told true, returns and lets
            // that second call do the work.
            sm->setCurrentIndex(current.sibling(current.row(), logical), QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    return false;
}

void GridView::onCurrentChanged(const QModelIndex &current)
{
    // Standing on a group row leaves the current record as it was.
    if (m_restoring || m_groups->isGroup(current))
        return;
    if (moveOffHiddenColumn())
        return;
    const QModelIndex s = sourceIndex(current);
    // The index is taken in column 0 because it stands for the row and not for a cell; syncCurrent
    // follows the record with it. A move within the same row ends at the next test without a
    // signal.
    m_currentIndex = s.isValid() ? QPersistentModelIndex(s.sibling(s.row(), 0)) : QPersistentModelIndex();
    const int row = s.isValid() ? s.row() : -1;
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    if (m_mode == Mode::Record)
        m_recordModel->refresh();
    currentMoved(row);
}

namespace {
// The open cell editor of a view: the current cell's, else the child of its viewport that holds
// the focus, else a shown child of the viewport.
QWidget *openEditor(QAbstractItemView *view)
{
    if (QWidget *e = view->indexWidget(view->currentIndex()))
        return e;
    QWidget *w = QApplication::focusWidget();
    // An editor can be made of several widgets with the focus in an inner one, so the search
    // climbs to the direct child of the viewport.
    while (w && w->parentWidget() != view->viewport())
        w = w->parentWidget();
    if (w)
        return w;
    const auto children = view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *c : children)
        if (c->isVisible())
            return c;
    return nullptr;
}
} // namespace

void GridView::commitEditors()
{
    if (m_committing)
        return;
    // Writing a value can make the dataset ask for a commit again or end its edit during this
    // call. While the flag is set, commitEditors and closeEditors return at once.
    m_committing = true;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_record)}) {
        QWidget *editor = openEditor(view);
        if (!editor)
            continue;
        if (QAbstractItemDelegate *d = view->itemDelegateForIndex(view->currentIndex())) {
            // The value is written while the editor still exists; closeEditor then lets the view
            // remove it.
            Q_EMIT d->commitData(editor);
            Q_EMIT d->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    m_committing = false;
}

void GridView::editorOpened(QAbstractItemView *view, const QModelIndex &viewIndex)
{
    if (!m_dataSetModel || m_dataSetModel->autoPost())
        return;
    // A buffered row goes into edit as soon as the user starts typing in it.
    const QModelIndex src = sourceIndex(viewIndex);
    // If the dataset refuses the edit, the editor is closed again with its content dropped;
    // otherwise the user would type into a row that is not being edited.
    if (!src.isValid() || m_dataSetModel->beginEdit(src.row()))
        return;
    if (QWidget *editor = openEditor(view))
        if (QAbstractItemDelegate *d = view->itemDelegateForIndex(viewIndex))
            Q_EMIT d->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// Closes the editors without sending commitData, so text typed but not written is dropped. It
// answers the end of a dataset edit, when there is no row left for it to go to.
void GridView::closeEditors()
{
    // With automatic posting the model posts inside the view's own commit: nothing to close.
    if (m_committing || !m_dataSetModel || m_dataSetModel->autoPost())
        return;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_record)}) {
        QWidget *editor = openEditor(view);
        if (!editor)
            continue;
        if (QAbstractItemDelegate *d = view->itemDelegateForIndex(view->currentIndex()))
            Q_EMIT d->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void GridView::setCurrentSourceRow(int sourceRow)
{
    // The focused column stays when the row changes.
    const QModelIndex was = sourceIndex(m_table->selectionModel() ? m_table->selectionModel()->currentIndex() : QModelIndex());
    // A hidden column is no focused column (scrolling to it would leave the grid at its far end).
    const bool kept = was.isValid() && !isGroupColumn(was.column()) && !m_table->header()->isSectionHidden(was.column());
    const QModelIndex idx = viewIndexOf(sourceRow, kept ? was.column() : -1);
    if (!idx.isValid()) {
        // A negative row clears the current record and signals that once. A row that exists but is
        // filtered out changes nothing, which is why followCursor passes -1 for it.
        if (sourceRow < 0 && m_currentRow >= 0) {
            m_table->selectionModel()->clearCurrentIndex();
            m_currentIndex = QPersistentModelIndex();
            m_currentRow = -1;
            m_recordModel->refresh();
            currentMoved(-1);
        }
        return;
    }
    // The groups above the row are opened, since a row in a collapsed group could not be scrolled
    // to.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        m_table->expand(p);
    m_table->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(idx);
    // The cards have a selection of their own and are moved along. Their signal acts only in card
    // mode, so this does not start a second change in the other modes.
    const QModelIndex card = m_filter->mapFromSource(m_source->index(sourceRow, qMax(0, m_cards->modelColumn())));
    if (card.isValid() && m_cards->selectionModel())
        m_cards->selectionModel()->setCurrentIndex(card, QItemSelectionModel::ClearAndSelect);
    m_currentIndex = QPersistentModelIndex(m_source->index(sourceRow, 0));
    // Setting the current cell above can already have run onCurrentChanged, which stores the row
    // and signals it. This part covers the case where it did not, so a change of row is not
    // signalled twice.
    if (m_currentRow != sourceRow) {
        m_currentRow = sourceRow;
        m_recordModel->refresh();
        currentMoved(sourceRow);
    }
}

void GridView::setFollowsCursor(bool follow)
{
    m_followsCursor = follow;
    if (m_dataSetModel && followsCursor())
        followCursor(m_dataSetModel->currentRow());
}

bool GridView::followsCursor() const
{
    // A grid that buffers a row's edits posts them by its row changes: it always follows.
    return m_dataSetModel && (m_followsCursor || !m_dataSetModel->autoPost());
}

void GridView::followCursor(int row)
{
    // The grid moving the cursor itself hears the moves on the way (a post, a dropped new row);
    // where the cursor ends is followed afterwards.
    if (m_movingCursor || !followsCursor() || row < 0 || row == m_currentRow)
        return;
    if (!m_source || row >= m_source->rowCount())
        return;
    if (viewIndexOf(row).isValid())
        setCurrentSourceRow(row);
    else
        setCurrentSourceRow(-1); // hidden by the grid's own filter: no other row stands for it
}

// The last step of a change of row: it takes a followed dataset's cursor along and then signals
// the row. Callers set m_currentRow before calling, because followCursor compares with it.
void GridView::currentMoved(int sourceRow)
{
    DataSetModel *model = followsCursor() ? m_dataSetModel : nullptr;
    if (model && sourceRow >= 0 && model->currentRow() != sourceRow) {
        m_movingCursor = true;
        Guard::run([&] { model->setCurrentRow(sourceRow); });
        m_movingCursor = false;
        // The position is read back because the move is a request: the dataset may refuse it or
        // end on another row.
        const int at = model->currentRow();
        if (at != sourceRow) {
            // The dataset stayed where it was (or a new row it dropped moved the rows): so does
            // the focus, once this change is over; the row it goes to is the one signalled.
            QTimer::singleShot(0, this, [this, model = QPointer<DataSetModel>(model)] {
                // The timer fires after this change is over, when the model may have been deleted
                // or replaced, so both are checked again.
                if (model && model == m_source && followsCursor())
                    followCursor(model->currentRow());
            });
            return;
        }
    }
    Q_EMIT currentRowChanged(sourceRow);
}

// Group rows have no source row and are skipped. The rows come in ascending order, whatever order
// they were selected or sorted in.
QList<int> GridView::selectedSourceRows() const
{
    QList<int> out;
    if (!m_table->selectionModel())
        return out;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    for (const QModelIndex &i : rows) {
        const QModelIndex s = sourceIndex(i);
        if (s.isValid() && !out.contains(s.row()))
            out << s.row();
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces the selection and leaves the current row where it is. One cell per row is enough,
// because the Rows flag widens it to the whole row. Rows that are not shown are skipped, so an
// empty list clears the selection.
void GridView::selectSourceRows(const QList<int> &sourceRows)
{
    QItemSelection sel;
    for (int r : sourceRows) {
        const QModelIndex idx = viewIndexOf(r);
        if (idx.isValid())
            sel.select(idx, idx);
    }
    m_table->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QImage GridView::cellImage(int sourceRow, int sourceColumn) const
{
    if (!m_source || sourceRow < 0 || sourceColumn < 0)
        return {};
    return imageOf(m_source->index(sourceRow, sourceColumn));
}

QVariant GridView::cellValue(int sourceRow, const GridColumn &column) const
{
    return cellValueAt(sourceRow, sourceColumn(column.field), column);
}

QString GridView::cellText(int sourceRow, const GridColumn &column) const
{
    return cellTextAt(sourceRow, sourceColumn(column.field), column);
}

QVariant GridView::cellValueAt(int sourceRow, int sourceColumn, const GridColumn &column) const
{
    if (!m_source || sourceColumn < 0)
        return {};
    return cellValueAt(m_source->index(sourceRow, sourceColumn), column);
}

// A check box column gives a Boolean however the source stores it. Other kinds give the edit
// value, or the display value when there is none.
QVariant GridView::cellValueAt(const QModelIndex &idx, const GridColumn &column) const
{
    if (column.kind == GridColumnKind::CheckBox)
        return checkedOf(idx);
    QVariant v = idx.data(Qt::EditRole);
    if (!v.isValid())
        v = idx.data(Qt::DisplayRole);
    return v;
}

bool GridView::hasCellTextSource(const QString &field) const
{
    return dynamic_cast<const GridCellTextSource *>(m_delegates.value(upperKey(field), nullptr)) != nullptr;
}

// The first source that applies wins: the delegate's own text, then, for a column without a
// format, the source's display text, then the value in the column's format. The format works on
// the edit value, because the display value may already be formatted text.
QString GridView::cellTextAt(int sourceRow, int sourceColumn, const GridColumn &column) const
{
    if (!m_source || sourceColumn < 0)
        return {};
    const QModelIndex idx = m_source->index(sourceRow, sourceColumn);
    if (const GridCellTextSource *own = cellTextSource(column.field))
        return own->cellText(idx.data(Qt::EditRole));
    if (column.format.isEmpty()) {
        const QVariant d = idx.data(Qt::DisplayRole);
        if (d.typeId() == QMetaType::QString)
            return d.toString();
        return GridFormat::standardText(d);
    }
    QVariant v = idx.data(Qt::EditRole);
    if (!v.isValid())
        v = idx.data(Qt::DisplayRole);
    return GridFormat::text(v, column.format);
}

// The header's answer needs no rows. Without it the first value from the top that is not null
// decides, so a column of nulls is read to its end and gives UnknownType.
int GridView::fieldType(const QString &field) const
{
    const int col = sourceColumn(field);
    if (col < 0 || !m_source)
        return QMetaType::UnknownType;
    const QVariant t = m_source->headerData(col, Qt::Horizontal, GridRoles::FieldType);
    if (t.isValid() && t.toInt() != QMetaType::UnknownType)
        return t.toInt();
    const int n = m_source->rowCount();
    for (int r = 0; r < n; ++r) {
        const QVariant v = m_source->index(r, col).data(Qt::EditRole);
        if (v.isValid() && !v.isNull())
            return v.typeId();
    }
    return QMetaType::UnknownType;
}

int GridView::visibleSourceColumnAt(int visualIndex) const
{
    return m_table->header()->logicalIndex(visualIndex);
}

void GridView::onHeaderMenu(const QPoint &pos)
{
    QHeaderView *h = m_table->header();
    // Beside the last section there is no column: the index is -1, c is null and the menu offers
    // just the entries that work without one.
    const int section = h->logicalIndexAt(pos);
    const GridColumn *c = columnOfSource(section);
    // The actions carry the field's name and not the column pointer, which goes into m_columns and
    // would not survive a change of the columns while the menu is open.
    const QString field = c ? c->field : QString();
    QMenu menu(this);
    if (c) {
        menu.addAction(GridTexts::sortAscending(), this, [this, field] { sortBy(field, Qt::AscendingOrder); });
        menu.addAction(GridTexts::sortDescending(), this, [this, field] { sortBy(field, Qt::DescendingOrder); });
    }
    menu.addAction(GridTexts::clearSorting(), this, &GridView::clearSorting);
    menu.addSeparator();
    if (c) {
        menu.addAction(GridTexts::groupByThisField(), this, [this, field] {
            // The field becomes the innermost level of the grouping. One already in the list, in
            // whatever case, is not added again.
            QStringList g = m_groupBy;
            if (!g.contains(field, Qt::CaseInsensitive))
                g << field;
            setGroupBy(g);
        });
    }
    if (!m_groupBy.isEmpty())
        menu.addAction(GridTexts::ungroup(), this, [this] { setGroupBy({}); });
    menu.addSeparator();
    if (c) {
        menu.addAction(GridTexts::removeThisColumn(), this, [this, field] { setColumnVisible(field, false); });
    }
    QMenu *chooser = menu.addMenu(GridTexts::columnChooser());
    for (const GridColumn &col : m_columns) {
        // A column the source lacks cannot be shown, so it is not offered.
        if (sourceColumn(col.field) < 0)
            continue;
        QAction *a = chooser->addAction(col.title());
        a->setCheckable(true);
        a->setChecked(col.visible);
        const QString f = col.field;
        // Connected after setChecked, so that setting the initial tick does not call
        // setColumnVisible. The other ticks in this menu follow the same order.
        connect(a, &QAction::toggled, this, [this, f](bool on) { setColumnVisible(f, on); });
    }
    menu.addSeparator();
    if (c) {
        menu.addAction(GridTexts::bestFit(), this, [this, section] { m_table->resizeColumnToContents(section); });
    }
    menu.addAction(GridTexts::bestFitAll(), this, &GridView::fitColumns);
    QAction *footer = menu.addAction(GridTexts::footer());
    footer->setCheckable(true);
    footer->setChecked(footerVisible());
    connect(footer, &QAction::toggled, this, &GridView::setFooterVisible);
    QAction *search = menu.addAction(GridTexts::searchPanel());
    search->setCheckable(true);
    search->setChecked(searchPanelVisible());
    connect(search, &QAction::toggled, this, &GridView::setSearchPanelVisible);
    if (grouped()) {
        menu.addSeparator();
        menu.addAction(GridTexts::fullExpand(), this, &GridView::expandAll);
        menu.addAction(GridTexts::fullCollapse(), this, &GridView::collapseAll);
    }
    // exec returns when the menu has closed, so the menu and its actions can live on the stack.
    menu.exec(h->mapToGlobal(pos));
}
