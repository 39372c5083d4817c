#pragma once
// Data-aware widgets of the form pages: a binding ties one field of a dataset to a plain widget.
// The widget shows the current row's value (the edit buffer's while editing); what the user
// changes goes into the buffer (edit() first); the widget follows the dataset's moves, cancels
// and values set by code. Posting is the navigator's or the window's; a post takes the text
// still being typed.
//
//     FieldBinding::bind(ds, "TITULO_DOCUMENTO", ui->ed_titulo);
//     fillLookup(ui->cb_tipo, Q_tipos_documento, "codigo", "nombre");
//     FieldBinding::bind(ds, "tipo_documento", ui->cb_tipo);      // stores the code
//
// Widgets: QLineEdit, QPlainTextEdit, QComboBox (items with data store the data, others the
// text; an editable combo stores what is typed), QDateTimeEdit and QDateEdit/QTimeEdit (a null
// value shows blank), QCheckBox, QSpinBox, QDoubleSpinBox, PasswordEdit, ColorPicker,
// ImageEditor. The binding is a child of the widget.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;
class Field;
class QComboBox;
class QWidget;

class FieldBinding : public QObject {
    Q_OBJECT
public:
    // Throws Exception when the widget is of no known kind.
    static FieldBinding *bind(DataSet *dataSet, const QString &field, QWidget *widget);

    DataSet *dataSet() const { return m_ds; }
    QString fieldName() const { return m_field; }
    QWidget *widget() const { return m_widget; }
    // Shows the current value again.
    void refresh();
    // The widget only shows the value (the field itself is untouched).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

private:
    enum class Kind { Line, Memo, Combo, DateTime, Check, Spin, DoubleSpin, Password, Color, Image };
    FieldBinding(DataSet *dataSet, QString field, QWidget *widget, Kind kind);

    void connectWidget();
    // The end of a line edit's typing (leaving it, or a post): its text is written in full.
    void finishTyping();
    void show(const QVariant &value);
    // Puts a value the user gave into the edit buffer; a refusal shows its message and the
    // stored value again. `final` is false while the user is still typing.
    void write(const QVariant &value, bool final = true);
    Field *field() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<DataSet> m_ds;
    QString m_field;
    QPointer<QWidget> m_widget;
    Kind m_kind;
    bool m_updating = false;
    bool m_readOnly = false;
    bool m_typing = false;       // a line edit's typing since its last editing end
    QVariant m_beforeTyping;     // the field's value when that typing began
};

// Fills a combo with a list dataset's rows: the texts shown, the keys as item data.
void fillLookup(QComboBox *combo, DataSet *list, const QString &keyField, const QString &textField);
// Fills a combo with fixed texts: closed (only these) or open (free text, the list proposes).
void fillPickList(QComboBox *combo, const QStringList &items, bool open);
