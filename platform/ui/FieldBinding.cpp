/*
 * Ties one field of a dataset's current row to one widget, in both directions. Binding picks a
 * kind from the widget's class, then connects user signals to write and dataset signals to
 * refresh. A refresh puts the stored value on show; a write converts the input, opens an edit if
 * needed and sets the field. m_updating is shared by both directions and keeps one from setting
 * off the other, while m_typing marks line text not yet settled. Combos should be filled before
 * they are bound, because binding selects the current item and checks once whether the combo is
 * editable.
 */
#include "FieldBinding.h"

#include "Dialogs.h"
#include "EditorWidgets.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>

namespace {

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Compares by text, so a number 5 and a typed "5" are equal. A null equals only another null, not
// a non-null empty text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    return a.toString() == b.toString();
}

// The first item decides for the whole list: with data the combo stores keys, without it the item
// texts.
bool comboHasData(const QComboBox *c) { return c->count() > 0 && c->itemData(0).isValid(); }

} // namespace

// The widget is the QObject parent, so the binding is deleted with it and its connections go too.
FieldBinding::FieldBinding(DataSet *dataSet, QString field, QWidget *widget, Kind kind)
    : QObject(widget), m_ds(dataSet), m_field(std::move(field)), m_widget(widget), m_kind(kind)
{
}

FieldBinding *FieldBinding::bind(DataSet *dataSet, const QString &field, QWidget *widget)
{
    if (!dataSet || !widget)
        throw Exception(QStringLiteral("FieldBinding: sin dataset o sin control para %1").arg(field));
    // The program's own widgets are tested before the Qt classes, so one that derives from a Qt
    // class still gets its own kind. QDateEdit and QTimeEdit derive from QDateTimeEdit and share
    // its kind.
    Kind kind;
    if (qobject_cast<PasswordEdit *>(widget))
        kind = Kind::Password;
    else if (qobject_cast<ColorPicker *>(widget))
        kind = Kind::Color;
    else if (qobject_cast<ImageEditor *>(widget))
        kind = Kind::Image;
    else if (qobject_cast<QLineEdit *>(widget))
        kind = Kind::Line;
    else if (qobject_cast<QPlainTextEdit *>(widget))
        kind = Kind::Memo;
    else if (qobject_cast<QComboBox *>(widget))
        kind = Kind::Combo;
    else if (qobject_cast<QDateTimeEdit *>(widget))
        kind = Kind::DateTime;
    else if (qobject_cast<QCheckBox *>(widget))
        kind = Kind::Check;
    else if (qobject_cast<QSpinBox *>(widget))
        kind = Kind::Spin;
    else if (qobject_cast<QDoubleSpinBox *>(widget))
        kind = Kind::DoubleSpin;
    else
        throw Exception(QStringLiteral("FieldBinding: control no admitido para %1").arg(field));
    auto *b = new FieldBinding(dataSet, field, widget, kind);
    b->connectWidget();
    connect(dataSet, &DataSet::currentRowChanged, b, &FieldBinding::refresh);
    connect(dataSet, &DataSet::dataReset, b, &FieldBinding::refresh);
    connect(dataSet, &DataSet::rowsChanged, b, [b](int first, int last) {
        // recNo counts from 1 and the signal's rows from 0: record 3 is row 2, so a change of rows
        // 2 to 5 refreshes and one of rows 0 to 1 does not.
        const int cur = b->m_ds ? b->m_ds->recNo() - 1 : -1;
        if (cur >= first && cur <= last)
            b->refresh();
    });
    // A cancel shows the stored values again; values set by code or events show at once.
    connect(dataSet, &DataSet::stateChanged, b, &FieldBinding::refresh);
    connect(dataSet, &DataSet::editValueChanged, b, [b](Field *f) {
        if (f && f == b->field())
            b->refresh();
    });
    // A post takes the text still being typed.
    connect(dataSet, &DataSet::updatingRecord, b, &FieldBinding::finishTyping);
    b->refresh();
    return b;
}

Field *FieldBinding::field() const { return m_ds ? m_ds->findField(m_field) : nullptr; }

void FieldBinding::connectWidget()
{
    QWidget *w = m_widget;
    switch (m_kind) {
    case Kind::Line: {
        auto *e = static_cast<QLineEdit *>(w);
        // Text fields take every keystroke; other types once the text reads as one.
        connect(e, &QLineEdit::textEdited, this, [this](const QString &t) {
            // Only the first keystroke keeps the field's value; later ones may already have stored
            // partial values, and a failed entry must go back to the one before them all.
            if (!m_typing) {
                Field *f = field();
                m_typing = true;
                m_beforeTyping = f ? f->value() : QVariant();
            }
            write(t, false);
        });
        connect(e, &QLineEdit::editingFinished, this, &FieldBinding::finishTyping);
        break;
    }
    case Kind::Memo: {
        auto *e = static_cast<QPlainTextEdit *>(w);
        // textChanged also fires when show sets the text; m_updating makes write ignore that. The
        // spin boxes and the date editor rely on the same guard.
        connect(e, &QPlainTextEdit::textChanged, this, [this, e] { write(e->toPlainText()); });
        break;
    }
    case Kind::Combo: {
        auto *c = static_cast<QComboBox *>(w);
        connect(c, &QComboBox::activated, this, [this, c](int i) {
            if (i >= 0)
                write(comboHasData(c) ? c->itemData(i) : QVariant(c->itemText(i)));
        });
        // editTextChanged carries typed text that matches no item, which activated alone would
        // miss.
        if (c->isEditable())
            connect(c, &QComboBox::editTextChanged, this, [this](const QString &t) { write(t); });
        break;
    }
    case Kind::DateTime: {
        auto *e = static_cast<QDateTimeEdit *>(w);
        // The editor's minimum stands for null, and Qt shows the special text at the minimum. It
        // must be a space, because an empty special text turns the feature off.
        if (e->specialValueText().isEmpty())
            e->setSpecialValueText(QStringLiteral(" "));
        e->installEventFilter(this);
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this, e] {
            if (e->dateTime() == e->minimumDateTime()) {
                write(QVariant());
            } else if (qobject_cast<QDateEdit *>(e)) {
                write(e->date());
            } else if (qobject_cast<QTimeEdit *>(e)) {
                write(e->time());
            } else {
                write(e->dateTime());
            }
        });
        break;
    }
    case Kind::Check:
        // clicked comes only from the user, unlike toggled, so setChecked in show does not come
        // back as a write.
        connect(static_cast<QCheckBox *>(w), &QCheckBox::clicked, this, [this](bool on) { write(on); });
        break;
    case Kind::Spin:
        connect(static_cast<QSpinBox *>(w), &QSpinBox::valueChanged, this, [this](int v) { write(v); });
        break;
    case Kind::DoubleSpin:
        connect(static_cast<QDoubleSpinBox *>(w), &QDoubleSpinBox::valueChanged, this, [this](double v) { write(v); });
        break;
    case Kind::Password:
        connect(static_cast<PasswordEdit *>(w), &PasswordEdit::textEdited, this, [this](const QString &t) { write(t); });
        break;
    case Kind::Color:
        connect(static_cast<ColorPicker *>(w), &ColorPicker::colorPicked, this, [this](qint64 v) { write(v); });
        break;
    case Kind::Image: {
        auto *e = static_cast<ImageEditor *>(w);
        connect(e, &ImageEditor::imageChanged, this, [this, e] {
            const QByteArray bytes = e->imageData();
            write(bytes.isEmpty() ? QVariant() : QVariant(bytes));
        });
        break;
    }
    }
}

// Reached both when the editor is left and when a record is posted; m_typing makes the second call
// do nothing.
void FieldBinding::finishTyping()
{
    if (!m_typing || m_kind != Kind::Line || !m_widget)
        return;
    const QString text = static_cast<QLineEdit *>(m_widget.data())->text();
    Field *f = field();
    // In Browse nothing is written, since write would open an edit. Text equal to the stored value
    // is skipped, so the field is not set again needlessly.
    if (f && m_ds && m_ds->state() != DataSetState::Browse && !sameValue(f->value(), text))
        write(text, true);
    m_typing = false;
}

void FieldBinding::refresh()
{
    // A write of this binding in progress keeps what the user typed on show.
    if (!m_widget || m_updating)
        return;
    m_typing = false;
    Field *f = field();
    const bool usable = f && m_ds && m_ds->active();
    show(usable ? f->value() : QVariant());
    // usable is tested before f is dereferenced, so a missing field ends as read-only. Fields of a
    // kind other than Data are never editable here.
    const bool readOnly = m_readOnly || !usable || f->isReadOnly() || f->kind() != FieldKind::Data;
    QWidget *w = m_widget;
    switch (m_kind) {
    case Kind::Line:
        static_cast<QLineEdit *>(w)->setReadOnly(readOnly);
        break;
    case Kind::Memo:
        static_cast<QPlainTextEdit *>(w)->setReadOnly(readOnly);
        break;
    case Kind::DateTime:
    case Kind::Spin:
    case Kind::DoubleSpin:
        static_cast<QAbstractSpinBox *>(w)->setReadOnly(readOnly);
        break;
    case Kind::Password:
        static_cast<PasswordEdit *>(w)->setReadOnly(readOnly);
        break;
    case Kind::Image:
        static_cast<ImageEditor *>(w)->setReadOnly(readOnly);
        break;
    // QComboBox and QCheckBox have no read-only mode, so this group is disabled instead.
    case Kind::Combo:
    case Kind::Check:
    case Kind::Color:
        w->setEnabled(!readOnly);
        break;
    }
}

// Adds a lock on top of the field's own: passing false does not make a read-only field editable.
void FieldBinding::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refresh();
}

void FieldBinding::show(const QVariant &value)
{
    QWidget *w = m_widget;
    Field *f = field();
    const QString text = isNull(value) ? QString()
                                       : (f && f->type() != FieldType::String ? Field::text(value, f->type()) : value.toString());
    // Held while the widget changes, so its change signals do not write the shown value back or
    // put the dataset into edit.
    const QScopedValueRollback guard(m_updating, true);
    switch (m_kind) {
    case Kind::Line: {
        auto *e = static_cast<QLineEdit *>(w);
        // Setting equal text would still move the cursor and drop the undo history.
        if (e->text() != text)
            e->setText(text);
        break;
    }
    case Kind::Memo: {
        auto *e = static_cast<QPlainTextEdit *>(w);
        if (e->toPlainText() != text)
            e->setPlainText(text);
        break;
    }
    case Kind::Combo: {
        auto *c = static_cast<QComboBox *>(w);
        // Stays -1, no selection, for a null or for a key that is not in the list.
        int at = -1;
        if (comboHasData(c)) {
            for (int i = 0; i < c->count() && !isNull(value); ++i) {
                if (sameValue(c->itemData(i), value)) {
                    at = i;
                    break;
                }
            }
        } else {
            at = c->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        }
        c->setCurrentIndex(at);
        if (c->isEditable() && c->currentText() != text)
            c->setEditText(text);
        break;
    }
    case Kind::DateTime: {
        auto *e = static_cast<QDateTimeEdit *>(w);
        if (isNull(value))
            e->setDateTime(e->minimumDateTime());
        else if (qobject_cast<QDateEdit *>(e))
            e->setDate(value.toDate());
        else if (qobject_cast<QTimeEdit *>(e))
            e->setTime(value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime());
        else
            e->setDateTime(value.toDateTime());
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox *>(w)->setChecked(f && !isNull(value) && f->asBoolean());
        break;
    case Kind::Spin:
        // A null shows as 0 but stays null in the field, because the guard blocks the write that
        // valueChanged would cause.
        static_cast<QSpinBox *>(w)->setValue(isNull(value) ? 0 : value.toInt());
        break;
    case Kind::DoubleSpin:
        static_cast<QDoubleSpinBox *>(w)->setValue(isNull(value) ? 0.0 : value.toDouble());
        break;
    case Kind::Password:
        static_cast<PasswordEdit *>(w)->setText(text);
        break;
    case Kind::Color:
        static_cast<ColorPicker *>(w)->setColorValue(value);
        break;
    case Kind::Image:
        static_cast<ImageEditor *>(w)->setImageData(isNull(value) ? QByteArray() : value.toByteArray());
        break;
    }
}

void FieldBinding::write(const QVariant &value, bool final)
{
    if (m_updating || !m_ds)
        return;
    Field *f = field();
    if (!f)
        return;
    DataSet &ds = *m_ds;
    // A refused change is undone on screen by showing the stored value again.
    if (m_readOnly || !ds.active() || f->isReadOnly() || f->kind() != FieldKind::Data) {
        refresh();
        return;
    }
    QVariant v = value;
    // Only line edits deliver text for typed fields. It is trimmed first, so " 12 " converts as
    // "12" and blanks alone store null.
    if (m_kind == Kind::Line && f->type() != FieldType::String) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty()) {
            v = QVariant();
        } else {
            try {
                v = Field::convert(t, f->type(), f->name());
            } catch (const Exception &) {
                // Half-typed numbers and dates wait for the end of the typing.
                if (final) {
                    Dialogs::warning(QStringLiteral("EL VALOR '%1' NO ES VÁLIDO PARA EL CAMPO %2.")
                                         .arg(t, f->displayLabel().toUpper()));
                    // The half-typed steps written meanwhile go too.
                    try {
                        if (ds.state() != DataSetState::Browse)
                            f->setValue(m_beforeTyping);
                    } catch (const std::exception &) {
                    }
                    m_typing = false;
                    refresh();
                }
                // The field keeps its last convertible value for now. If it held 12 and the user
                // typed 1, 15, then 15x, it holds 15 until the final call fails and puts 12 back.
                return;
            }
        }
    }
    // Taken before edit and setValue, whose signals reach refresh; without it the text would be
    // rewritten under the user's cursor.
    const QScopedValueRollback guard(m_updating, true);
    try {
        if (ds.state() == DataSetState::Browse)
            ds.edit();
        f->setValue(v);
        return;
    } catch (const AbortOperation &) {
    } catch (const UserError &e) {
        Dialogs::warning(e.message());
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
    // Must be cleared by hand, as refresh returns at once while it is set and the guard is
    // released only at the end of the function.
    m_updating = false;
    refresh();
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    // A blank date starts from today when the user enters it; it stays null until changed.
    if (m_kind == Kind::DateTime && watched == m_widget && event->type() == QEvent::FocusIn) {
        auto *e = static_cast<QDateTimeEdit *>(m_widget.data());
        if (e->dateTime() == e->minimumDateTime() && !e->isReadOnly()) {
            // Keeps the proposed date out of the field; otherwise merely entering the editor would
            // store it.
            const QScopedValueRollback guard(m_updating, true);
            e->setDateTime(Clock::now());
        }
    } else if (m_kind == Kind::DateTime && watched == m_widget && event->type() == QEvent::FocusOut) {
        // Left untouched: blank again.
        if (Field *f = field(); f && f->isNull())
            refresh();
    }
    return QObject::eventFilter(watched, event);
}

// Clears first, so a closed list or an unknown field leaves the combo empty. Each key becomes item
// data, which makes the binding store keys: with key 7 and text "A", choosing "A" writes 7.
void fillLookup(QComboBox *combo, DataSet *list, const QString &keyField, const QString &textField)
{
    combo->clear();
    if (!list || !list->active())
        return;
    Field *k = list->findField(keyField);
    Field *t = list->findField(textField);
    if (!k || !t)
        return;
    const int n = list->recordCount();
    for (int r = 0; r < n; ++r)
        combo->addItem(Field::text(list->valueAt(r, *t), t->type()), list->valueAt(r, *k));
}

// Items carry no data, so a binding stores their texts.
void fillPickList(QComboBox *combo, const QStringList &items, bool open)
{
    combo->clear();
    combo->setEditable(open);
    combo->addItems(items);
    if (open) {
        // Without this, pressing Enter would add the typed text to the list. The completer below
        // exists only once the combo is editable, hence setEditable comes first.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    }
}
