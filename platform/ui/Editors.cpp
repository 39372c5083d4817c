/*
 * Provides the in-cell editors of item views: each delegate creates a widget, loads the cell's
 * edit value into it and writes the result back. Qt makes these calls in the order createEditor,
 * setEditorData, setModelData. Writes go through writeIfChanged, so closing an editor without a
 * change does not touch the model. Two dynamic properties on the editor carry state between calls:
 * one remembers what a null cell opened on, the other that the editor is waiting for its own
 * dialog. Colour and picture editors also write as soon as the user has chosen, through a
 * persistent index.
 */
#include "Editors.h"

#include "EditorWidgets.h"
#include "base/Clock.h"
#include "base/Numbers.h"
#include "dataset/DataSet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

// Editor property: the value an editor of a null cell opened on (invalid: the cell had a value).
constexpr char kNullStart[] = "zrzNullStart";
// The editor waits on a dialog of its own (colour dialog, picture file).
constexpr char kDialogOpen[] = "zrzDialogOpen";

// Null and invalid count as the same, and a null equals no real value. Byte arrays are compared as
// bytes, because a conversion to text could make different binary data look alike. Other values
// are compared as text, so the number 5 and the string "5" are equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

// Compares with the model's present value and not with what the editor opened on, so a value
// already written by another route is not written twice.
void writeIfChanged(QAbstractItemModel *model, const QModelIndex &index, const QVariant &value)
{
    if (!sameValue(index.data(Qt::EditRole), value))
        model->setData(index, value, Qt::EditRole);
}

// Writes through a persistent index (for editors whose value is chosen in a dialog, after
// which the view may already have let the editor go).
void writeNow(const QPersistentModelIndex &index, const QVariant &value)
{
    // The index becomes invalid when its row is removed while a dialog is open; the choice is then
    // dropped.
    if (!index.isValid())
        return;
    // A persistent index hands out its model as const, and setData needs a mutable one.
    auto *model = const_cast<QAbstractItemModel *>(index.model());
    writeIfChanged(model, model->index(index.row(), index.column(), index.parent()), value);
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Must run after the editor has been loaded, with the value read back from it. A cell with a value
// stores an invalid variant, which clears a mark left by an earlier load of the same editor.
void markOpened(QWidget *editor, bool wasNull, const QVariant &start)
{
    editor->setProperty(kNullStart, wasNull ? start : QVariant());
}

// A null cell whose editor still shows what it opened on stays null.
bool untouchedNull(const QWidget *editor, const QVariant &now)
{
    const QVariant start = editor->property(kNullStart);
    // The comparison is by value, so changing the editor and then returning to the opening value
    // also leaves the cell null.
    return start.isValid() && start == now;
}

} // namespace

// --- EditorDelegate --------------------------------------------------------------------------

QAbstractItemDelegate *EditorDelegate::viewDelegate(const QStyleOptionViewItem &option, const QAbstractItemDelegate *self)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    QAbstractItemDelegate *d = view ? view->itemDelegate() : nullptr;
    // Returns null when the view's delegate is this one. Forwarding to it would call paint or
    // sizeHint on itself without end.
    return d == self ? nullptr : d;
}

// A delegate set for a single column or row supplies the editor, while painting is handed to the
// delegate of the whole view, so the cell looks like its neighbours.
void EditorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *d = viewDelegate(option, this))
        d->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

// Forwarded like paint, so that the measured size belongs to the delegate that does the drawing.
QSize EditorDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *d = viewDelegate(option, this))
        return d->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

QString EditorDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // A subclass that also implements GridCellTextSource supplies its own text, so Qt's display
    // path and cellText agree.
    if (const auto *own = dynamic_cast<const GridCellTextSource *>(this))
        return own->cellText(value);
    return QStyledItemDelegate::displayText(value, locale);
}

// The commit must come first: it makes the view call setModelData while the editor still holds the
// choice, and closing alone would discard it.
void EditorDelegate::commitAndClose(QWidget *editor)
{
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The base filter commits and closes an editor that loses focus, which is just what happens when
// its own dialog opens. Returning false bypasses that handling but still lets the event reach the
// editor.
bool EditorDelegate::eventFilter(QObject *object, QEvent *event)
{
    // An editor waiting on a dialog of its own keeps its cell.
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && editor->property(kDialogOpen).toBool() &&
        (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// --- LookupDelegate --------------------------------------------------------------------------

LookupDelegate::LookupDelegate(DataSet *list, QString keyField, QString textField, QObject *parent)
    : EditorDelegate(parent), m_list(list), m_key(std::move(keyField)), m_text(std::move(textField))
{
    if (list) {
        // Each of these signals calls invalidate() because cellText answers from a copy of the
        // list's rows. With this delegate as context, the connections end when it is destroyed.
        connect(list, &DataSet::dataReset, this, [this] { invalidate(); });
        connect(list, &DataSet::rowsInserted, this, [this] { invalidate(); });
        connect(list, &DataSet::rowsRemoved, this, [this] { invalidate(); });
        connect(list, &DataSet::rowsChanged, this, [this] { invalidate(); });
    }
}

// Translates a stored key into the text of its list row. The map is built on the first request, so
// painting many cells costs one pass over the list and then one lookup per cell.
QString LookupDelegate::cellText(const QVariant &value) const
{
    if (isNull(value) || !m_list)
        return {};
    if (!m_cacheValid) {
        m_cache.clear();
        Field *k = m_list->findField(m_key);
        Field *t = m_list->findField(m_text);
        if (k && t && m_list->active()) {
            const int n = m_list->recordCount();
            for (int r = 0; r < n; ++r) {
                const QVariant key = m_list->valueAt(r, *k);
                // Keys are stored as text, so the number 7 and the string "7" find the same row.
                // With duplicate keys the first row wins, and rows with a null key are left out.
                if (!isNull(key) && !m_cache.contains(key.toString()))
                    m_cache.insert(key.toString(), Field::text(m_list->valueAt(r, *t), t->type()));
            }
        }
        // Set even when a field is missing or the list is not active; the empty map then keeps
        // answering until the cache is invalidated.
        m_cacheValid = true;
    }
    // A key that is not in the list gives an empty text.
    return m_cache.value(value.toString());
}

// Fills the combo with a copy of the rows, the text visible and the key as item data. An inactive
// list or a missing field gives an empty combo, which cannot change the cell.
QWidget *LookupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    if (m_list && m_list->active()) {
        Field *k = m_list->findField(m_key);
        Field *t = m_list->findField(m_text);
        if (k && t) {
            const int n = m_list->recordCount();
            for (int r = 0; r < n; ++r)
                combo->addItem(Field::text(m_list->valueAt(r, *t), t->type()), m_list->valueAt(r, *k));
        }
    }
    // createEditor is const, but commitAndClose emits signals and needs a mutable delegate.
    auto *self = const_cast<LookupDelegate *>(this);
    // The user's choice is written at once instead of waiting for the focus to leave the cell.
    connect(combo, &QComboBox::activated, self, [self, combo] { self->commitAndClose(combo); });
    return combo;
}

void LookupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    int at = -1;
    if (!isNull(v)) {
        for (int i = 0; i < combo->count(); ++i) {
            if (sameValue(combo->itemData(i), v)) {
                at = i;
                break;
            }
        }
    }
    // A null or unknown key shows no row, and setModelData then leaves the cell alone, so opening
    // the editor does not lose a key that the list lacks.
    combo->setCurrentIndex(at);
}

void LookupDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    if (combo->currentIndex() < 0)
        return;
    const QVariant key = combo->currentData();
    writeIfChanged(model, index, key);
    // Moves the list to the chosen record after the cell is written. This also happens when the
    // same key is chosen again and nothing was written.
    if (m_moves && m_list && m_list->active())
        m_list->locate(m_key, key);
}

// --- PickListDelegate ------------------------------------------------------------------------

PickListDelegate::PickListDelegate(QStringList items, Kind kind, QObject *parent)
    : EditorDelegate(parent), m_items(std::move(items)), m_kind(kind)
{
}

QWidget *PickListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->addItems(m_items);
    if (m_kind == Open) {
        // Comes first because the combo has a completer and a line edit only while it is editable;
        // both are used below.
        combo->setEditable(true);
        // Text confirmed with Enter is not added to the drop-down list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
        if (m_upper) {
            // Without classes, extra characters or a pattern this filter takes any character, so
            // it changes only the case.
            TextFilter upper;
            upper.upperCase = true;
            applyTextFilter(combo->lineEdit(), upper);
        }
    }
    auto *self = const_cast<PickListDelegate *>(this);
    connect(combo, &QComboBox::activated, self, [self, combo] { self->commitAndClose(combo); });
    return combo;
}

void PickListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString v = index.data(Qt::EditRole).toString();
    const int at = combo->findText(v, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (m_kind == Open) {
        combo->setCurrentIndex(at);
        // Follows setCurrentIndex, which replaces the edit text. A value outside the list, with
        // index -1, would otherwise show as empty.
        combo->setEditText(v);
    } else {
        combo->setCurrentIndex(at);
    }
}

void PickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    if (m_kind == Closed) {
        const QString text = combo->currentText();
        // With a closed list, a cell value that is not among the items shows no row and is kept
        // unchanged.
        if (combo->currentIndex() < 0 || !m_items.contains(text))
            return;
        writeIfChanged(model, index, text);
        return;
    }
    QString text = combo->currentText();
    // Applied to the final text, so a list item "abc" is written as "ABC" as well.
    if (m_upper)
        text = text.toUpper();
    writeIfChanged(model, index, text);
}

// --- DateTimeDelegate ------------------------------------------------------------------------

DateTimeDelegate::DateTimeDelegate(Kind kind, QObject *parent) : EditorDelegate(parent), m_kind(kind) {}

QWidget *DateTimeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QDateTimeEdit *e = nullptr;
    // Date and date-time editors get a calendar popup, the time editor does not. In each case a
    // format set in m_format replaces the default one.
    switch (m_kind) {
    case Date:
        e = new QDateEdit(parent);
        e->setDisplayFormat(m_format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : m_format);
        e->setCalendarPopup(true);
        break;
    case DateTime:
        e = new QDateTimeEdit(parent);
        e->setDisplayFormat(m_format.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : m_format);
        e->setCalendarPopup(true);
        break;
    case Time:
        e = new QTimeEdit(parent);
        e->setDisplayFormat(m_format.isEmpty() ? QStringLiteral("HH:mm:ss") : m_format);
        break;
    }
    return e;
}

void DateTimeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = static_cast<QDateTimeEdit *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    const bool null = isNull(v);
    // A null cell opens on the current moment as a starting point; the mark set at the end keeps
    // that suggestion from being stored by itself.
    const QDateTime now = Clock::now();
    switch (m_kind) {
    case Date:
        e->setDate(null ? now.date() : v.toDate());
        break;
    case DateTime:
        e->setDateTime(null ? now : v.toDateTime());
        break;
    case Time:
        // A time column may hold a full date-time; its time part is shown.
        e->setTime(null ? now.time() : (v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime()));
        break;
    }
    // Reads the value back from the widget, since that is what setModelData compares with and the
    // widget may have adjusted what it was given.
    markOpened(e, null, e->dateTime());
}

void DateTimeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *e = static_cast<QDateTimeEdit *>(editor);
    // The user has to change the suggested moment for a null cell to receive a value.
    if (untouchedNull(e, e->dateTime()))
        return;
    // Writes the type that belongs to the kind, so a date column gets a QDate and not a date-time.
    switch (m_kind) {
    case Date:
        writeIfChanged(model, index, e->date());
        break;
    case DateTime:
        writeIfChanged(model, index, e->dateTime());
        break;
    case Time:
        writeIfChanged(model, index, e->time());
        break;
    }
}

// --- SpinDelegate ----------------------------------------------------------------------------

SpinDelegate::SpinDelegate(double minimum, double maximum, int decimals, QObject *parent)
    : EditorDelegate(parent), m_min(minimum), m_max(maximum), m_decimals(qMax(0, decimals))
{
}

// Chooses an integer or a floating-point box from the decimals. The two are unrelated spin box
// classes, so the other methods find out by cast which one they were given.
QWidget *SpinDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QAbstractSpinBox *box = nullptr;
    if (m_decimals == 0) {
        auto *s = new QSpinBox(parent);
        s->setRange(int(m_min), int(m_max));
        // A fractional step would truncate to 0 and disable the arrows: 0.5 becomes 0 and is
        // raised to 1.
        s->setSingleStep(qMax(1, int(m_step)));
        s->setSuffix(m_suffix);
        box = s;
    } else {
        auto *s = new QDoubleSpinBox(parent);
        // The C locale makes "." the decimal separator whatever the system setting is.
        s->setLocale(QLocale::c());
        s->setDecimals(m_decimals);
        s->setRange(m_min, m_max);
        s->setSingleStep(m_step);
        s->setSuffix(m_suffix);
        box = s;
    }
    box->setFrame(false);
    return box;
}

void SpinDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    const bool null = isNull(v);
    // A null cell starts at 0, or at the nearest limit when 0 is out of range: 5 to 10 starts at
    // 5, and -3 to 3 starts at 0.
    const double start = null ? qBound(m_min, 0.0, m_max) : v.toDouble();
    QVariant shown;
    if (auto *s = qobject_cast<QSpinBox *>(editor)) {
        s->setValue(int(start));
        // Read back because the box may limit the value to its range; the null mark has to equal
        // what the box will report later.
        shown = s->value();
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(editor)) {
        d->setValue(start);
        shown = d->value();
    }
    markOpened(editor, null, shown);
}

void SpinDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QAbstractSpinBox *>(editor);
    // Takes in text that was typed but not yet turned into a value, and so must run before value()
    // is read.
    box->interpretText();
    QVariant v;
    if (auto *s = qobject_cast<QSpinBox *>(editor))
        v = s->value();
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(editor))
        v = d->value();
    // A null cell left at its starting number stays null instead of becoming 0.
    if (v.isValid() && !untouchedNull(editor, v))
        writeIfChanged(model, index, v);
}

// --- NumberDelegate --------------------------------------------------------------------------

namespace {

// Sign, digits and one decimal point ('.' or ','; a ',' becomes '.').
class NumberValidator : public QValidator {
public:
    NumberValidator(int decimals, QObject *parent) : QValidator(parent), m_decimals(decimals) {}
    State validate(QString &input, int &) const override
    {
        // Replaces one character by one, so the cursor position remains right without being
        // adjusted.
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        static const QRegularExpression any(QStringLiteral("^-?\\d*(\\.\\d*)?$"));
        static const QRegularExpression whole(QStringLiteral("^-?\\d*$"));
        const QRegularExpression limited(QStringLiteral("^-?\\d*(\\.\\d{0,%1})?$").arg(m_decimals));
        // Negative decimals mean no limit on the places, 0 means whole numbers, and a positive
        // count limits the places: with 2, "12,34" becomes "12.34" and passes, while a third
        // decimal is refused.
        const QRegularExpression &re = m_decimals < 0 ? any : m_decimals == 0 ? whole : limited;
        if (!re.match(input).hasMatch())
            return Invalid;
        // An empty line is acceptable, because parse returns a valid null for it. A lone "-" is a
        // start that may still become a number.
        return NumberDelegate::parse(input, m_decimals).isValid() ? Acceptable : Intermediate;
    }

private:
    int m_decimals;
};

} // namespace

NumberDelegate::NumberDelegate(int decimals, QObject *parent) : EditorDelegate(parent), m_decimals(decimals) {}

// Has three outcomes that callers must keep apart: a number, a null double for empty text, and an
// invalid variant for text that is no number. The first two are written to the cell, the last
// leaves it unchanged. Apart from 0, which asks for a whole number, the count of decimals is not
// enforced here but by the validator.
QVariant NumberDelegate::parse(const QString &text, int decimals)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::Double));
    bool ok = false;
    if (decimals == 0) {
        // Whole numbers are parsed as 64-bit integers, so large ones do not lose digits in a
        // double; "12.5" fails here and gives an invalid variant.
        const qlonglong v = t.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-."))
        return {};
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

QWidget *NumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setValidator(new NumberValidator(m_decimals, e));
    e->setAlignment(Qt::AlignRight);
    e->setFrame(false);
    return e;
}

void NumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    // Null shows as an empty line, which parse turns back into null, so leaving the editor does
    // not change the cell.
    static_cast<QLineEdit *>(editor)->setText(isNull(v) ? QString() : Numbers::general(v.toDouble()));
}

void NumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant v = parse(static_cast<QLineEdit *>(editor)->text(), m_decimals);
    // An unfinished entry such as "-" keeps the old value; an empty line gets past this test and
    // clears the cell.
    if (!v.isValid())
        return;
    writeIfChanged(model, index, v);
}

// --- TextDelegate ----------------------------------------------------------------------------

TextDelegate::TextDelegate(TextFilter filter, QObject *parent) : EditorDelegate(parent), m_filter(std::move(filter)) {}

TextDelegate *TextDelegate::digits(int maxLength, QObject *parent)
{
    return new TextDelegate(TextFilter::digits(maxLength), parent);
}

// Uses an empty filter, since the mask alone decides what can be typed.
TextDelegate *TextDelegate::masked(const QString &inputMask, QObject *parent)
{
    auto *d = new TextDelegate(TextFilter{}, parent);
    d->m_mask = inputMask;
    return d;
}

QWidget *TextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    // A mask takes precedence over the filter. A filter that would neither refuse, upper-case nor
    // shorten anything is not installed at all.
    if (!m_mask.isEmpty())
        e->setInputMask(m_mask);
    else if (!m_filter.acceptsAll() || m_filter.upperCase || m_filter.maxLength > 0)
        applyTextFilter(e, m_filter);
    return e;
}

void TextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void TextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *e = static_cast<QLineEdit *>(editor);
    // A partly filled mask is discarded and the cell keeps its value.
    if (!m_mask.isEmpty() && !e->hasAcceptableInput())
        return;
    // The filter runs once more on the final text, so what is stored obeys it however the text
    // came into the line.
    writeIfChanged(model, index, m_mask.isEmpty() ? m_filter.apply(e->text()) : e->text());
}

// --- PasswordDelegate ------------------------------------------------------------------------

QWidget *PasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new PasswordEdit(parent);
    // Paints the editor's own background, so the cell underneath does not show through the
    // composite widget.
    e->setAutoFillBackground(true);
    return e;
}

void PasswordDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<PasswordEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void PasswordDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    writeIfChanged(model, index, static_cast<PasswordEdit *>(editor)->text());
}

void PasswordDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QRect r = option.rect;
    // Gives the line and its reveal button at least 140 pixels; in a narrower column the editor
    // extends over the cells to the right.
    r.setWidth(qMax(r.width(), 140));
    editor->setGeometry(r);
}

// --- ColorDelegate ---------------------------------------------------------------------------

ColorDelegate::ColorDelegate(bool moreColors, QObject *parent) : EditorDelegate(parent), m_more(moreColors) {}

QWidget *ColorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *picker = new ColorPicker(m_more, parent);
    auto *self = const_cast<ColorDelegate *>(this);
    // The index passed in is valid only for this call. The persistent copy follows the cell if
    // rows move while the dialog is open.
    const QPersistentModelIndex cell(index);
    // Sets the property that eventFilter reads, so the picker survives the loss of focus to the
    // colour dialog.
    connect(picker, &ColorPicker::dialogOpening, picker, [picker] { picker->setProperty(kDialogOpen, true); });
    connect(picker, &ColorPicker::dialogClosed, picker, [picker] { picker->setProperty(kDialogOpen, false); });
    connect(picker, &ColorPicker::colorPicked, self, [self, picker, cell](qint64 bgr) {
        // Writes directly and then closes without commitData, because the value is already in the
        // model.
        writeNow(cell, bgr);
        Q_EMIT self->closeEditor(picker, QAbstractItemDelegate::NoHint);
    });
    return picker;
}

void ColorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<ColorPicker *>(editor)->setColorValue(index.data(Qt::EditRole));
}

void ColorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant v = static_cast<ColorPicker *>(editor)->colorValue();
    // No colour, or the entry that opens the dialog, leaves the cell as it is, so this editor
    // cannot make a cell null.
    if (!isNull(v))
        writeIfChanged(model, index, v);
}

// --- ImageDelegate ---------------------------------------------------------------------------

ImageDelegate::ImageDelegate(qint64 maxBytes, bool storeAsPng, QObject *parent)
    : EditorDelegate(parent), m_maxBytes(maxBytes), m_png(storeAsPng)
{
}

QWidget *ImageDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *e = new ImageEditor(parent);
    e->setAutoFillBackground(true);
    e->setMaxBytes(m_maxBytes);
    e->setStoreAsPng(m_png);
    const QPersistentModelIndex cell(index);
    connect(e, &ImageEditor::dialogOpening, e, [e] { e->setProperty(kDialogOpen, true); });
    connect(e, &ImageEditor::dialogClosed, e, [e] { e->setProperty(kDialogOpen, false); });
    // Each load, paste or clear goes to the model at once and the editor stays open. When it
    // closes later, setModelData finds the same bytes and writes nothing.
    connect(e, &ImageEditor::imageChanged, e, [e, cell] {
        const QByteArray bytes = e->imageData();
        // A cleared picture is stored as null and not as an empty blob.
        writeNow(cell, bytes.isEmpty() ? QVariant() : QVariant(bytes));
    });
    return e;
}

void ImageDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<ImageEditor *>(editor)->setImageData(index.data(Qt::EditRole).toByteArray());
}

void ImageDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QByteArray bytes = static_cast<ImageEditor *>(editor)->imageData();
    // Uses the same mapping from empty to null as the direct write, so the two agree.
    writeIfChanged(model, index, bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

void ImageDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A row is usually too low for a picture and its buttons, so the editor grows from the cell's
    // corner to at least 240 by 170.
    QRect r(option.rect.topLeft(), option.rect.size().expandedTo(QSize(240, 170)));
    if (QWidget *p = editor->parentWidget()) {
        if (r.right() > p->width())
            r.moveRight(qMax(r.width() - 1, p->width() - 1));
        // Moves the editor back inside its parent. In a parent 300 wide, an editor 240 wide at x
        // 200 ends at 439 and moves to end at 299, so it starts at 60. The qMax stops at position
        // 0 when the parent is smaller than the editor, which keeps the top left corner visible;
        // the height works the same way.
        if (r.bottom() > p->height())
            r.moveBottom(qMax(r.height() - 1, p->height() - 1));
    }
    editor->setGeometry(r);
}

// --- MemoDelegate ----------------------------------------------------------------------------

QWidget *MemoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QPlainTextEdit(parent);
    // Tab leaves the memo, as in the other editors, instead of inserting a tab character.
    e->setTabChangesFocus(true);
    return e;
}

void MemoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = static_cast<QPlainTextEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Setting the text resets the cursor and the undo history, so a reload with the same text is
    // skipped.
    if (e->toPlainText() != text)
        e->setPlainText(text);
}

void MemoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    writeIfChanged(model, index, static_cast<QPlainTextEdit *>(editor)->toPlainText());
}

void MemoDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Room for four lines and 8 pixels more: a line spacing of 16 gives 72.
    const int lines = option.fontMetrics.lineSpacing() * 4 + 8;
    QRect r(option.rect.topLeft(), option.rect.size().expandedTo(QSize(200, lines)));
    if (QWidget *p = editor->parentWidget()) {
        // Only the height is corrected. In a parent 300 high, an editor 72 high at y 280 moves up
        // to start at 228.
        if (r.bottom() > p->height())
            r.moveBottom(qMax(r.height() - 1, p->height() - 1));
    }
    editor->setGeometry(r);
}
