#pragma once
// Datasets: named typed fields over rows, with a cursor, edit states, events and a filter.
//
// Every query (SqlQuery), memory table (MemTable) and clone cursor (CloneCursor) of the program
// is a DataSet. The usual forms:
//
//     // read the current row
//     ds->field("NOMBRE").asString();   ds->field("CODIGO").asInteger();   ds->field("X").isNull();
//
//     // walk every row (hold the Field& outside the loop when the loop is long)
//     Field &lat = ds->field("LAT");
//     for (ds->first(); !ds->eof(); ds->next())
//         total += lat.asFloat();
//
//     // change rows
//     ds->edit();   ds->field("GRUPO").setValue(5);   ds->post();
//     ds->append(); ds->field("ID").setValue("A1");   ds->post();
//     ds->remove();
//
// Cursor rules (the classic ones):
// - open() and first() put the cursor on the first row and set bof(); an empty dataset has
//   bof() and eof() both true.
// - next() on the last row sets eof() and stays on the last row, so reading at eof() reads the
//   last row; prior() on the first row sets bof(). Moving at eof()/bof() further does nothing.
// - last() puts the cursor on the last row and sets eof().
// - recNo() is 1-based within the rows the filter lets through; 0 when there are none.
// - Moving, refreshing or closing while a row is being edited first posts it when a value was
//   set (cancels it otherwise; close() always cancels).
//
// States: Inactive, Browse, Edit (edit()), Insert (append(): new row at the end; insert(): new
// row before the current one). Values set in Edit/Insert go to an edit buffer; post() stores
// them, cancel() drops them. edit() on an empty dataset starts an append, as the classic rule
// says. A failing post() or remove() (an exception from beforePost/beforeDelete, the database,
// or `throw AbortOperation{}` for a silent abort) leaves rows and state as they were and lets
// the exception reach the caller.
//
// Events are plain functions (`ds->afterPost = [this](DataSet &d) { ... };`). afterScroll fires
// after every move, after opening a non-empty dataset, after append()/insert() (the new row is
// current), after cancelling an insert and after remove(). Values set in onNewRecord are
// defaults: they do not count as a change. Calculated fields are filled by onCalcFields when
// first read for a row and kept until that row changes (refresh() and recalculate() recompute
// them); lookup fields read another dataset without moving its cursor.
// Order of the editing events:
//   append()/insert(): beforeInsert, (state Insert) onNewRecord, afterScroll
//   edit():            beforeEdit, (state Edit) afterEdit
//   post():            beforePost, required fields checked, the write, (state Browse) afterPost
//   cancel():          (state Browse) afterScroll when an insert was cancelled, afterCancel
//   remove():          beforeDelete, the write, afterDelete, afterScroll
// onFieldChange fires after a value is set in the edit buffer (onNewRecord's defaults too).
// Throwing from a before-event (AbortOperation for a silent abort) stops the operation.
//
// disableControls()/enableControls() stop and resume the signals that grids (DataSetModel)
// follow; events still fire. Bookmarks survive changes of other rows and refreshes by key; a
// bookmark whose row is gone leads to the nearest row. The filter is a function of the dataset
// evaluated for each row (read the row through field() as usual); switching it on or off, or
// changing it while on, goes to the first row.
//
// Field names are matched ignoring case. All of it runs on the user-interface thread.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class DataSet;
class RowStore;
struct Row;
struct CalcBlock;

enum class FieldType { String, Integer, LargeInt, Float, Boolean, DateTime, Date, Time, Blob };
enum class FieldKind { Data, Calculated, Lookup };
enum class DataSetState { Inactive, Browse, Edit, Insert };

// Options of locate() and lookup().
enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// One column of a dataset. Reads give the current row (the edit buffer while editing).
// Conversions: a null value reads as "", 0, false or an invalid date; asString() gives the
// classic text (numbers in the general form, dates "dd/MM/yyyy hh:mm:ss" without the time at
// midnight, booleans "True"/"False").
class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    // Declared length of a text field (0 when not given); not enforced here.
    int size() const { return m_size; }
    DataSet &dataSet() const { return *m_ds; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A required field refuses a post while it is null or blank ("EL CAMPO <LABEL> ES
    // OBLIGATORIO", a UserError).
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Display format: a number pattern ("0.00", "#,##0", "$ 0.00") or a date pattern
    // ("dd/mm/yyyy hh:nn"), as the grids take them. Empty: the classic text.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    // The value in the display format (asString() without one).
    QString displayText() const;

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QTime asTime() const;
    QByteArray asBytes() const;
    // The stored value before the current edit (null while inserting).
    QVariant oldValue() const;

    // Sets the value in the edit buffer, converted to the field's type. Throws Exception when
    // the dataset is not in Edit/Insert, the field is read-only, or the value does not convert
    // (the buffer then keeps its previous value). Calculated fields are set only inside
    // onCalcFields. A null QVariant sets null.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

    // Conversion rules used by setValue and by locate(): `value` as this type, or throws.
    static QVariant convert(const QVariant &value, FieldType type, const QString &fieldName = {});
    // The classic text of a value of a type.
    static QString text(const QVariant &value, FieldType type);

private:
    friend class DataSet;
    friend class RowBatch;
    Field(DataSet *ds, QString name, FieldType type, FieldKind kind, int size);
    // The value without a copy for data fields; other kinds are computed into `holder`.
    const QVariant &ref(QVariant &holder) const;

    DataSet *m_ds;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    QString m_label;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    QString m_displayFormat;
    bool m_declared = false;  // added by addField before open
    int m_column = -1;        // data: index in the row; calculated: index in the calc block
    // lookup definition
    QStringList m_keyFields;
    DataSet *m_lookupDataSet = nullptr;
    QStringList m_lookupKeys;
    QString m_lookupResult;
};

// Rows made in place for one memory table and then stored at once (MemTable::appendRows): for
// loading thousands of rows without the edit buffer and the editing events of each.
//
//     RowBatch b(*mt);
//     for (q->first(); !q->eof(); q->next()) {
//         b.addRow();
//         b.copy(0, q->field("ID"));          // the field's current value
//         b.set(1, q->field("N").asString().toUpper());
//     }
//     mt->appendRows(b);
//
// Columns are the table's data fields in order. Values are converted to the column's field type
// as Field::setValue converts them; a value of the field's own type (a field of the same type
// copied) is stored as it is.
class RowBatch {
public:
    explicit RowBatch(DataSet &target);
    ~RowBatch();
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;

    DataSet &target() const { return *m_target; }
    // A new last row, all null.
    void addRow();
    // Drops the last row.
    void dropRow();
    int size() const { return int(m_rows.size()); }
    int columnCount() const;
    // Column of the table's data field `fieldName`; throws Exception when there is none.
    int column(const QString &fieldName) const;
    // Sets column `column` of the last row. Throws Exception, leaving the value as it was, when
    // the value does not convert or the column's field is read-only (a null value always sets).
    void set(int column, const QVariant &value);
    // The current value of `source` (a field of any dataset) into column `column`, as set() would
    // take source.value().
    void copy(int column, const Field &source);
    // The value of column `column` of the last row.
    QVariant value(int column) const;

private:
    friend class DataSet;
    const Field *fieldOf(int column) const;
    DataSet *m_target;
    std::vector<Row *> m_rows;
};

// A remembered row; see DataSet::bookmark().
struct Bookmark {
    quint64 id = 0;
    int storeIndex = -1;
    bool isValid() const { return id != 0; }
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class WriteKind { Insert, Update, Delete };

    ~DataSet() override;

    // --- fields -------------------------------------------------------------------------
    // Data field: the structure of a memory table, or the type, size and label of a query
    // column (declared columns must exist in the result). Only while inactive.
    Field &addField(const QString &name, FieldType type, int size = 0);
    // Calculated field, filled by onCalcFields.
    Field &addCalculated(const QString &name, FieldType type, int size = 0);
    // Lookup field: the value of `resultField` of the row of `lookupDataSet` whose
    // `lookupKeyFields` equal this row's `keyFields` ("A;B" for several), null when none.
    Field &addLookup(const QString &name, FieldType type, int size, const QString &keyFields,
                     DataSet *lookupDataSet, const QString &lookupKeyFields, const QString &resultField);
    // Throws Exception when there is no such field.
    Field &field(const QString &name) const;
    Field *findField(const QString &name) const;
    // Every field in order: data fields, then calculated and lookup fields as declared.
    const QList<Field *> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }

    // --- open, close ----------------------------------------------------------------------
    void open();
    void close();
    // Reads the rows again (a query re-runs; calculated fields are recomputed); the cursor
    // stays on the same row when it still exists.
    void refresh();
    // Computes the calculated fields of every row again, in place: no rows are read, the
    // cursor and the edit stay as they are.
    void recalculate();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool modified() const { return m_modified; }
    // Changes with every change of the stored rows (insert, post, remove, reload): equal stamps
    // mean the same rows with the same values.
    quint64 changeStamp() const;

    // --- cursor ---------------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const;
    // Moves to row `recNo` (1-based, kept within the rows).
    void setRecNo(int recNo);
    // Moves to the first row whose `fieldNames` ("A;B") equal `values` (one value, or a
    // QVariantList for several fields); false (cursor unmoved) when none.
    bool locate(const QString &fieldNames, const QVariant &values, LocateOptions options = {});
    // The `resultFields` ("A;B" gives a QVariantList) of the first row matching, without
    // moving the cursor; null when none.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    Bookmark bookmark() const;
    // Back to the bookmarked row; when it is gone (or filtered out), to the nearest row.
    void gotoBookmark(const Bookmark &bookmark);
    bool bookmarkValid(const Bookmark &bookmark) const;

    // --- editing --------------------------------------------------------------------------
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    // Deletes the current row (cancels an insert). Throws on an empty dataset.
    void remove();
    // append() + values in data-field order + post().
    void appendRecord(const QVariantList &values);
    // Posts a changed edit, cancels an unchanged one (and first those of its detail datasets).
    void checkBrowseMode();
    // Detail datasets follow this one (see SqlQuery::setMaster); moving this one first posts
    // their edits.
    void addDetail(DataSet *detail);
    void removeDetail(DataSet *detail);
    // Whether a change of this kind can be made at all (a query without statements or keys
    // cannot write).
    bool canModify(WriteKind kind) const;
    // While inserting: the row (0-based among the filtered rows) the new row is shown at until
    // it is posted (recordCount() for an append); -1 otherwise.
    int insertPosition() const { return m_state == DataSetState::Insert ? m_insertViewRow : -1; }

    // --- filter ---------------------------------------------------------------------------
    void setFilter(std::function<bool(DataSet &)> filter);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }

    // --- controls -------------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- events ---------------------------------------------------------------------------
    std::function<void(DataSet &)> beforeInsert;
    std::function<void(DataSet &)> beforeEdit;
    std::function<void(DataSet &)> afterEdit;
    std::function<void(DataSet &)> afterCancel;
    std::function<void(Field &)> onFieldChange;
    std::function<void(DataSet &)> onNewRecord;
    std::function<void(DataSet &)> beforePost;
    std::function<void(DataSet &)> afterPost;
    std::function<void(DataSet &)> beforeDelete;
    std::function<void(DataSet &)> afterDelete;
    std::function<void(DataSet &)> afterOpen;
    std::function<void(DataSet &)> afterScroll;
    std::function<void(DataSet &)> onCalcFields;

    // --- for grids --------------------------------------------------------------------------
    // Value of `field` in row `row` (0-based among the filtered rows), without moving.
    QVariant valueAt(int row, const Field &field);
    // valueAt(row, field).toDouble(), .toDateTime() and .toString(), read straight from the row
    // when it holds the field's value in that type (no variant made).
    double floatAt(int row, const Field &field);
    QDateTime dateTimeAt(int row, const Field &field);
    QString stringAt(int row, const Field &field);

Q_SIGNALS:
    // Row indexes are 0-based among the filtered rows. None is emitted while controls are
    // disabled; enableControls() then emits dataReset().
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    void rowsChanged(int first, int last);
    void dataReset();
    void currentRowChanged(int row);
    // The state changed (open, close, edit, insert, post, cancel).
    void stateChanged(DataSetState state);
    // A value of the edit buffer was set.
    void editValueChanged(Field *field);
    // A post (or a move that posts) is about to take the edit buffer: controls with a value
    // still being typed write it first.
    void updatingRecord();

protected:
    explicit DataSet(const QString &name = {}, QObject *parent = nullptr);

    struct ColumnDef {
        QString name;
        FieldType type = FieldType::String;
        int size = 0;
        QString table;
        bool autoValue = false;
    };

    // Subclass hooks. doOpen() fills the store (default: an empty table of the declared data
    // fields); doRefresh() reloads it (default: nothing beyond recomputing calculated fields).
    virtual void doOpen();
    virtual void doClose();
    virtual void doRefresh();
    // Refuses (throws) a change the dataset cannot make. Default: any change is allowed.
    virtual void checkCanModify(WriteKind kind) const;
    // Writes a change before the rows take it (a query writes the database). `values` holds
    // the new data columns (insert, update) and may be completed (a generated key); `oldValues`
    // the stored columns (update, delete), null for an insert; `assigned` marks the columns set
    // since the edit began. Throwing refuses the change.
    virtual void writeRow(WriteKind kind, std::vector<QVariant> &values, const QVariant *oldValues,
                          const std::vector<bool> &assigned);

    // Store access for subclasses.
    // Replaces the rows (and columns) every cursor of the store sees; `keepPositions` keeps each
    // cursor on the row with the same identity when there is one.
    void resetStore(std::vector<ColumnDef> columns, std::vector<Row *> rows, bool active, bool keepPositions);
    const std::vector<ColumnDef> &columns() const;
    const std::vector<Row *> &storeRows() const;
    // A new row of null values laid out for `columns` (for resetStore with those columns).
    Row *newRow(const std::vector<ColumnDef> &columns) const;
    // The row under the cursor (null when none).
    Row *cursorRow() const { return currentRow(); }
    // Sets stored values of a row (column index, value) and tells every cursor.
    void updateRow(Row *row, const std::vector<std::pair<int, QVariant>> &values);
    void shareStore(DataSet &source);
    // Appends the batch's rows (made for this dataset; the batch is left empty) in one store
    // insert: no edit buffer and none of the editing events (beforeInsert, onNewRecord,
    // onFieldChange, beforePost, afterPost). An edit in progress is first posted or cancelled, as
    // a move does. Afterwards the cursor is on the last new row (afterScroll fires once) and every
    // cursor of the store hears one rowsInserted (a reset when its controls are disabled or it is
    // filtered). The rows are not written anywhere: for memory tables.
    void appendRows(RowBatch &batch);
    // The declared data fields, in order.
    QList<Field *> declaredFields() const;
    // Makes `columns` the declared data fields (kept fields by name, others added); declared
    // fields not named are dropped. Only while inactive.
    void setDeclaredStructure(const std::vector<ColumnDef> &columns);
    // Finds the old ids of rows whose key columns match, so bookmarks survive a reload.
    void keepRowIdentities(std::vector<Row *> &newRows, const QList<int> &keyColumns) const;
    static void destroyRows(std::vector<Row *> &rows);
    // The stored values of a row, in column order; one of them set (converted to its column's type).
    static std::vector<QVariant> rowValues(const Row *row);
    static void setRowValue(Row *row, int column, const QVariant &value);
    QString label() const;


private:
    friend class Field;
    friend class RowStore;
    friend class RowBatch;

    // store notifications
    void storeInserted(int index, Row *row);
    void storeInsertedRange(int index, const std::vector<Row *> &rows);
    void storeRemoved(int index, Row *row);
    void storeChanged(int index);
    void storeAboutToReset();
    void storeReset(bool keepPositions);
    void rebindFields();

    const std::vector<Row *> &view() const;
    void ensureView() const;
    int viewIndexOf(const Row *row) const;
    int nearestViewIndex(int storeIndex) const;
    bool accepts(Row *row);
    Row *currentRow() const;
    void setPosition(int pos);
    void scrolled();
    void checkActive() const;
    void startInsert(bool atEnd);
    void leaveEdit(bool notify = true);
    void setState(DataSetState state, bool notify = true);
    void checkRequired();
    DataSet *writer() const;

    // Where data values are read: the edit buffer (returned), or else `row` (null when none).
    const QVariant *dataContext(const Row *&row) const;
    QVariant readValue(const Field &f) const;
    QVariant calcValue(const Field &f) const;
    QVariant lookupValue(const Field &f) const;
    void computeCalc(CalcBlock &block, Row *row) const;
    CalcBlock *blockFor(Row *row) const;
    void dropCalcBlocks();
    std::vector<Field *> resolve(const QString &names) const;
    int findRow(const std::vector<Field *> &keys, const QVariantList &values, LocateOptions options);
    void emitReset();

    QList<Field *> m_fields;
    // Name index of m_fields, rebuilt when the field list changes (see findField).
    mutable QHash<QString, Field *> m_fieldsExact;
    mutable QHash<QString, Field *> m_fieldsFolded;
    mutable qsizetype m_fieldIndexCount = -1;
    std::vector<std::unique_ptr<Field>> m_owned;
    std::vector<Field *> m_columnFields;  // data field of each store column
    std::shared_ptr<RowStore> m_store;
    DataSetState m_state = DataSetState::Inactive;

    // cursor
    mutable int m_pos = -1;
    mutable Row *m_cur = nullptr;
    mutable int m_lostIndex = -1;
    quint64 m_resetId = 0;
    int m_resetIndex = -1;
    bool m_bof = true;
    bool m_eof = true;

    // edit buffer
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_assigned;
    Row *m_editRow = nullptr;
    int m_insertIndex = -1;
    int m_insertViewRow = -1;
    bool m_modified = false;
    mutable std::unique_ptr<CalcBlock> m_editCalc;
    quint32 m_editVersion = 0;

    // calculated fields
    int m_calcCount = 0;
    mutable Row *m_readRow = nullptr;
    mutable CalcBlock *m_calcTarget = nullptr;

    // filter
    std::function<bool(DataSet &)> m_filter;
    bool m_filtered = false;
    mutable std::vector<Row *> m_view;
    mutable bool m_viewDirty = true;

    int m_disableCount = 0;
    bool m_pendingReset = false;
    QList<QPointer<DataSet>> m_details;
};
