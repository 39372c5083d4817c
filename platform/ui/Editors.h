#pragma once
// Cell editors of the grids: item delegates for GridView::setColumnDelegate over a
// DataSetModel (or any model whose EditRole is the stored value). Each paints through the
// view's own delegate, so formats and colours stay the grid's; each writes the model only when
// the user changed something. The grid must be editable (GridView::setEditable and
// DataSetModel::setEditable); read-only columns and rows are the grid's (GridColumn::readOnly,
// GridView::setReadOnlyRule).
//
//     auto *eventos = new LookupDelegate(For_x->Q_eventos, "codigo", "evento", grid);
//     grid->setColumnDelegate("evento", eventos);        // shows the name, stores the code
//     grid->setColumnDelegate("tipo", new PickListDelegate({"PREVENTIVO", "CORRECTIVO"}, PickListDelegate::Closed, grid));
//     grid->setColumnDelegate("max_velocidad", new SpinDelegate(0, 200, 0, grid));
#include "EditorRules.h"
#include "grid/GridTypes.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class DataSet;

// The common part: painting and size through the view's own delegate.
class EditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    // Writes a value the user chose in the editor at once and closes it.
    void commitAndClose(QWidget *editor);
    // The view's own delegate (null when this is the view's delegate).
    static QAbstractItemDelegate *viewDelegate(const QStyleOptionViewItem &option, const QAbstractItemDelegate *self);
};

// A list dataset's rows by key and text: the editor is a drop-down of the texts, the model
// gets the key, the cell shows the text of its key (empty when the key is not in the list).
class LookupDelegate : public EditorDelegate, public GridCellTextSource {
    Q_OBJECT
public:
    LookupDelegate(DataSet *list, QString keyField, QString textField, QObject *parent = nullptr);

    // Choosing a row also moves the list dataset to it.
    void setMovesList(bool moves) { m_moves = moves; }
    QString cellText(const QVariant &value) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    void invalidate() { m_cacheValid = false; }

    QPointer<DataSet> m_list;
    QString m_key;
    QString m_text;
    bool m_moves = false;
    mutable QHash<QString, QString> m_cache;
    mutable bool m_cacheValid = false;
};

// A fixed list of texts. Closed: only listed values are taken. Open: any text, the list
// proposes values as the user types.
class PickListDelegate : public EditorDelegate {
    Q_OBJECT
public:
    enum Kind { Closed, Open };
    PickListDelegate(QStringList items, Kind kind, QObject *parent = nullptr);

    void setUpperCase(bool upper) { m_upper = upper; }
    QStringList items() const { return m_items; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_items;
    Kind m_kind;
    bool m_upper = false;
};

// Date, date-and-time or time, with a calendar for dates. A null cell opens on today and stays
// null unless the user changes the editor.
class DateTimeDelegate : public EditorDelegate {
    Q_OBJECT
public:
    enum Kind { Date, DateTime, Time };
    explicit DateTimeDelegate(Kind kind, QObject *parent = nullptr);

    // Qt form ("dd/MM/yyyy HH:mm"); by default dd/MM/yyyy, dd/MM/yyyy HH:mm:ss, HH:mm:ss.
    void setDisplayFormat(const QString &format) { m_format = format; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Kind m_kind;
    QString m_format;
};

// A spin box between limits: whole numbers with 0 decimals, else decimals.
class SpinDelegate : public EditorDelegate {
    Q_OBJECT
public:
    SpinDelegate(double minimum, double maximum, int decimals = 0, QObject *parent = nullptr);

    void setStep(double step) { m_step = step; }
    void setSuffix(const QString &suffix) { m_suffix = suffix; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    double m_min;
    double m_max;
    int m_decimals;
    double m_step = 1;
    QString m_suffix;
};

// A number typed freely ('.' or ',' as decimal point, an optional sign); empty stores null.
class NumberDelegate : public EditorDelegate {
    Q_OBJECT
public:
    // decimals < 0: any number of decimals; 0: whole numbers.
    explicit NumberDelegate(int decimals = -1, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The number a text stands for; null for an empty text, invalid when it is no number.
    static QVariant parse(const QString &text, int decimals);

private:
    int m_decimals;
};

// Text through a character filter (digits only, the windows' sets, upper case), or through an
// input mask in Qt's form ("9999-0000": four digits required, a dash, up to four more; the
// literals are stored). A masked text is stored only once its required places are filled.
class TextDelegate : public EditorDelegate {
    Q_OBJECT
public:
    explicit TextDelegate(TextFilter filter, QObject *parent = nullptr);
    static TextDelegate *digits(int maxLength, QObject *parent = nullptr);
    static TextDelegate *masked(const QString &inputMask, QObject *parent = nullptr);

    const TextFilter &filter() const { return m_filter; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TextFilter m_filter;
    QString m_mask;
};

// A password: the cell shows "*****", the editor masks the text and has a reveal button.
class PasswordDelegate : public EditorDelegate, public GridCellTextSource {
    Q_OBJECT
public:
    using EditorDelegate::EditorDelegate;
    QString cellText(const QVariant &value) const override { return EditorRules::maskedPassword(value); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The colour list (ColorPicker); stores 0x00BBGGRR. Give the column GridColumnKind::ColorSwatch.
class ColorDelegate : public EditorDelegate {
    Q_OBJECT
public:
    explicit ColorDelegate(bool moreColors, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    bool m_more;
};

// A picture blob (ImageEditor with its buttons over the cell). Give the column
// GridColumnKind::Image.
class ImageDelegate : public EditorDelegate {
    Q_OBJECT
public:
    explicit ImageDelegate(qint64 maxBytes = 5'000'000, bool storeAsPng = false, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    qint64 m_maxBytes;
    bool m_png;
};

// Several lines of text; Enter starts a new line, leaving the cell stores it.
class MemoDelegate : public EditorDelegate {
    Q_OBJECT
public:
    using EditorDelegate::EditorDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Rich text (RTF or HTML) shown as its plain text; not edited.
class RichTextDelegate : public EditorDelegate, public GridCellTextSource {
    Q_OBJECT
public:
    using EditorDelegate::EditorDelegate;
    QString cellText(const QVariant &value) const override { return EditorRules::plainText(value); }
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};
