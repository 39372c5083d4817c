// Editing events, required fields, display formats, recalculation, detail posting and the grid
// model's buffered editing, on memory tables.
#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridTypes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Builds one row per character of ids, numbering N from 1, so "AB" gives A=1 B=2 and an empty
// string gives an open table with no rows. The tests install their handlers after this returns, so
// filling the table logs nothing.
std::unique_ptr<MemTable> table(const QString &ids)
{
    auto mt = std::make_unique<MemTable>(QStringLiteral("MT_prueba"));
    mt->addField(QStringLiteral("ID"), FieldType::String, 10);
    mt->addField(QStringLiteral("N"), FieldType::Integer);
    mt->open();
    int n = 1;
    for (QChar c : ids)
        mt->appendRecord({QString(c), n++});
    // Many tests edit or move without positioning first, so they rely on starting at row 1.
    mt->first();
    return mt;
}

// Lists the rows as "A=1 B=2" by position through valueAt, which leaves the cursor alone and gives
// stored values rather than the edit buffer. A null N leaves nothing after the equals sign, as in
// "P=".
QString rowsOf(DataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out << ds.valueAt(i, ds.field(QStringLiteral("ID"))).toString() + QLatin1Char('=') +
                   ds.valueAt(i, ds.field(QStringLiteral("N"))).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Every handler writes to one log, and the log is compared as a single string, so a missing, extra
// or misplaced event fails the test. The log has to be cleared between scenarios.
TEST(DataSetEditEvents, FireInOrder)
{
    auto mt = table(QStringLiteral("AB"));
    QStringList log;
    mt->beforeInsert = [&](DataSet &) { log << "beforeInsert"; };
    // Setting a default here goes through setValue, so it raises a field change of its own. That
    // is why "change:N=99" follows "new" in the expected text.
    mt->onNewRecord = [&](DataSet &d) {
        log << "new";
        d.field("N").setValue(99);
    };
    mt->beforeEdit = [&](DataSet &d) { log << "beforeEdit:" + d.field("ID").asString(); };
    // The state is logged as a number: the "afterEdit:2" expected below is DataSetState::Edit, so
    // reordering that enum changes the text. It also shows that the state has already switched
    // when afterEdit runs.
    mt->afterEdit = [&](DataSet &d) { log << "afterEdit:" + QString::number(int(d.state())); };
    mt->beforePost = [&](DataSet &) { log << "beforePost"; };
    mt->afterPost = [&](DataSet &) { log << "afterPost"; };
    mt->afterCancel = [&](DataSet &d) { log << "afterCancel:" + d.field("ID").asString(); };
    mt->afterScroll = [&](DataSet &d) { log << "scroll:" + d.field("ID").asString(); };
    mt->onFieldChange = [&](Field &f) { log << "change:" + f.name() + "=" + f.asString(); };

    mt->append();
    mt->field("ID").setValue("C");
    mt->post();
    // The scroll entry has no ID because the cursor reaches the new row after onNewRecord but
    // before ID is set. Posting adds no second scroll.
    EXPECT_EQ(log.join(' '), "beforeInsert new change:N=99 scroll: change:ID=C beforePost afterPost");

    log.clear();
    mt->first();
    mt->edit();
    mt->field("N").setValue(5);
    mt->cancel();
    // Cancelling an edit stays on the same row, so there is no scroll after it, and putting N back
    // raises no change event.
    EXPECT_EQ(log.join(' '), "scroll:A beforeEdit:A afterEdit:2 change:N=5 afterCancel:A");
    // C keeps the 99 given by onNewRecord, while the 5 typed into A was dropped by the cancel.
    EXPECT_EQ(rowsOf(*mt), "A=1 B=2 C=99");

    // A cancelled insert goes back to the row it started from before afterCancel.
    log.clear();
    mt->append();
    mt->cancel();
    // Two scrolls are expected: the first on the blank new row, the second on A, where the cursor
    // stood before the append.
    EXPECT_EQ(log.join(' '), "beforeInsert new change:N=99 scroll: scroll:A afterCancel:A");

    // edit() on an empty table starts an insert.
    log.clear();
    auto empty = table(QString());
    // The copied handlers still write to the same log. If edit() took the normal path here, a
    // beforeEdit entry would appear.
    empty->beforeInsert = mt->beforeInsert;
    empty->beforeEdit = mt->beforeEdit;
    empty->edit();
    EXPECT_EQ(empty->state(), DataSetState::Insert);
    EXPECT_EQ(log.join(' '), "beforeInsert");
}

// An exception thrown by a before handler reaches the caller and leaves the dataset browsing, with
// nothing started.
TEST(DataSetEditEvents, ABeforeEventStopsTheChange)
{
    auto mt = table(QStringLiteral("AB"));
    int news = 0;
    mt->onNewRecord = [&](DataSet &) { ++news; };
    mt->beforeInsert = [](DataSet &) { throw AbortOperation{}; };
    EXPECT_THROW(mt->append(), AbortOperation);
    EXPECT_THROW(mt->insert(), AbortOperation);
    EXPECT_EQ(mt->state(), DataSetState::Browse);
    // onNewRecord comes after beforeInsert, so neither of the two stopped calls may reach it.
    EXPECT_EQ(news, 0);
    EXPECT_EQ(mt->recordCount(), 2);

    // The refusal depends on the current row: A can be edited and B cannot, so the same handler
    // covers both outcomes.
    mt->beforeEdit = [](DataSet &d) {
        if (d.field("ID").asString() == "B")
            throw UserError(QStringLiteral("NO SE PUEDE MODIFICAR"));
    };
    mt->edit();
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    mt->cancel();
    mt->next();
    EXPECT_THROW(mt->edit(), UserError);
    EXPECT_EQ(mt->state(), DataSetState::Browse);
}

TEST(DataSetEditEvents, FieldChangeSeesTheNewValueAndMayCascade)
{
    auto mt = table(QStringLiteral("A"));
    // Setting N from inside the handler raises the handler again for N. The test on the name ends
    // the chain there; without it the handler would keep calling itself. "ABCD" has four
    // characters, so N becomes 4.
    mt->onFieldChange = [](Field &f) {
        if (f.name() == "ID")
            f.dataSet().field("N").setValue(f.asString().size());
    };
    mt->edit();
    mt->field("ID").setValue("ABCD");
    EXPECT_EQ(mt->field("N").asInteger(), 4);
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "ABCD=4");

    // A refused value is not a change: the handler does not run and the buffer keeps its value.
    int calls = 0;
    mt->onFieldChange = [&](Field &) { ++calls; };
    mt->edit();
    // The text fails to convert to an integer before anything is written, so N still holds the 4
    // posted above.
    EXPECT_THROW(mt->field("N").setValue("cuatro"), Exception);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(mt->field("N").asInteger(), 4);
    mt->cancel();
}

TEST(DataSetRequired, APostWithARequiredFieldEmptyIsRefused)
{
    // One attempt to post a new row with these two values, and the message it must give.
    struct Case {
        const char *name;
        QVariant id;
        QVariant n;
        const char *message; // empty: the post goes through
    };
    // Text made of blanks counts as empty, but the number 0 is a value and passes. The messages
    // are in upper case and name the field by its display label, or by its own name when it has
    // none, as with N.
    const Case cases[] = {
        {"text null", QVariant(), 1, "EL CAMPO NOMBRE DE GRUPO ES OBLIGATORIO"},
        {"text blank", QStringLiteral("   "), 1, "EL CAMPO NOMBRE DE GRUPO ES OBLIGATORIO"},
        {"number null", QStringLiteral("X"), QVariant(), "EL CAMPO N ES OBLIGATORIO"},
        {"number zero", QStringLiteral("X"), 0, ""},
        {"both set", QStringLiteral("X"), 7, ""},
    };
    for (const Case &c : cases) {
        // Each case needs a fresh table, because a refused post leaves the insert open.
        auto mt = table(QStringLiteral("A"));
        mt->field("ID").setDisplayLabel(QStringLiteral("Nombre de grupo"));
        mt->field("ID").setRequired(true);
        mt->field("N").setRequired(true);
        mt->append();
        mt->field("ID").setValue(c.id);
        mt->field("N").setValue(c.n);
        if (QByteArray(c.message).isEmpty()) {
            EXPECT_NO_THROW(mt->post()) << c.name;
            EXPECT_EQ(mt->recordCount(), 2) << c.name;
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW so that the message text can be compared
        // too.
        try {
            mt->post();
            ADD_FAILURE() << c.name << ": post should be refused";
        } catch (const UserError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        // Refused: still inserting, with what the user typed.
        EXPECT_EQ(mt->state(), DataSetState::Insert) << c.name;
        // The value comes back exactly as set: in the blank case the three spaces are still there,
        // not trimmed or turned into null.
        EXPECT_EQ(mt->field("ID").value(), c.id) << c.name;
        // The row being inserted is not counted until it is posted.
        EXPECT_EQ(mt->recordCount(), 1) << c.name;
    }

    // beforePost runs first and may fill a required field.
    auto mt = table(QStringLiteral("A"));
    mt->field("N").setRequired(true);
    // The required check has to run after this handler, otherwise the null N would be refused
    // before it could be filled with 0.
    mt->beforePost = [](DataSet &d) {
        if (d.field("N").isNull())
            d.field("N").setValue(0);
    };
    mt->append();
    mt->field("ID").setValue("B");
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "A=1 B=0");
    // An edit that empties it is refused the same way.
    mt->beforePost = {};
    mt->edit();
    // The handler was removed above because it would put 0 back into N and let the post through.
    mt->field("N").clear();
    EXPECT_THROW(mt->post(), UserError);
    mt->cancel();
    EXPECT_EQ(rowsOf(*mt), "A=1 B=0");
}

TEST(DataSetDisplayFormat, FieldsShowTheirFormat)
{
    MemTable mt(QStringLiteral("MT_formatos"));
    mt.addField("MONTO", FieldType::Float);
    mt.addField("KM", FieldType::Integer);
    mt.addField("FECHA", FieldType::DateTime);
    mt.addField("TEXTO", FieldType::String, 20);
    mt.open();
    // The first row exercises rounding and thousands separators. The second holds a negative that
    // rounds to zero, a plain zero and two nulls.
    mt.appendRecord({1234.567, 1234567, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "abc"});
    mt.appendRecord({-0.004, 0, QVariant(), QVariant()});
    mt.first();

    // The expected texts of one field under one format, for the first and the second row.
    struct Case {
        const char *field;
        const char *format;
        const char *first;
        const char *second;
    };
    // -0.004 under "0.00" must show "0.00" without a minus sign. A null shows as empty text under
    // any format listed, and a number format on a text field is ignored.
    const Case cases[] = {
        {"MONTO", "", "1234.567", "-0.004"},
        {"MONTO", "0.00", "1234.57", "0.00"},
        {"MONTO", "#,##0", "1,235", "0"},
        {"MONTO", "$ #,##0.00", "$ 1,234.57", "$ 0.00"},
        {"KM", "#,##0", "1,234,567", "0"},
        {"FECHA", "dd/mm/yyyy hh:nn", "05/03/2024 14:07", ""},
        {"FECHA", "", "05/03/2024 14:07:09", ""},
        {"TEXTO", "0.00", "abc", ""},
    };
    DataSetModel model(&mt);
    for (const Case &c : cases) {
        Field &f = mt.field(c.field);
        f.setDisplayFormat(QString::fromLatin1(c.format));
        // The model's columns follow the order of the dataset's fields, so the field's index
        // serves as the column.
        const int col = int(mt.fields().indexOf(&f));
        mt.first();
        EXPECT_EQ(f.displayText(), QString::fromUtf8(c.first)) << c.field << " " << c.format;
        EXPECT_EQ(model.data(model.index(0, col)).toString(), QString::fromUtf8(c.first)) << c.field << " " << c.format;
        EXPECT_EQ(model.data(model.index(1, col)).toString(), QString::fromUtf8(c.second)) << c.field << " " << c.format;
        EXPECT_EQ(model.headerData(col, Qt::Horizontal, GridRoles::DisplayFormat).toString(), QString::fromLatin1(c.format));
        // displayText reads the current row, so the cursor must move to check the second one. The
        // model was asked for both rows by index without moving.
        mt.next();
        EXPECT_EQ(f.displayText(), QString::fromUtf8(c.second)) << c.field << " " << c.format;
    }
    // The value itself is untouched by the format.
    mt.first();
    EXPECT_DOUBLE_EQ(mt.field("MONTO").asFloat(), 1234.567);
    // EditRole gives the raw number, so an editor opens with 1234.567 and not the rounded text.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 1234.567);
}

TEST(DataSetRecalculate, CalculatedFieldsComputedAgainInPlace)
{
    auto mt = table(QStringLiteral("ABC"));
    mt->addCalculated("TOTAL", FieldType::Integer);
    int factor = 10;
    int calls = 0;
    // Captures factor by reference, so the test can change the formula's result without the
    // dataset noticing. The value set is N of the row being calculated times factor: with 10, row
    // B gives 2 * 10 = 20.
    mt->onCalcFields = [&](DataSet &d) {
        ++calls;
        d.field("TOTAL").setValue(d.field("N").asInteger() * factor);
    };
    DataSetModel model(mt.get());
    mt->setRecNo(2);
    EXPECT_EQ(mt->valueAt(0, mt->field("TOTAL")).toInt(), 10);
    EXPECT_EQ(mt->field("TOTAL").asInteger(), 20);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    factor = 100;
    EXPECT_EQ(mt->field("TOTAL").asInteger(), 20); // kept until asked
    mt->recalculate();
    EXPECT_EQ(mt->field("TOTAL").asInteger(), 200);
    EXPECT_EQ(mt->valueAt(0, mt->field("TOTAL")).toInt(), 100);
    EXPECT_EQ(mt->valueAt(2, mt->field("TOTAL")).toInt(), 300);
    EXPECT_EQ(mt->recNo(), 2);
    // Recalculating must reach views as one change spanning rows 0 to 2. A reset would make a grid
    // lose its place.
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 2);

    // An open edit stays open with its values; its calculated fields follow too.
    mt->edit();
    mt->field("N").setValue(7);
    factor = 1;
    mt->recalculate();
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    EXPECT_EQ(mt->field("N").asInteger(), 7);
    // Calculated from the buffered N, 7 * 1, and not from the stored 2.
    EXPECT_EQ(mt->field("TOTAL").asInteger(), 7);
    mt->cancel();

    // A filter on a calculated field is applied again.
    mt->setFilter([](DataSet &d) { return d.field("TOTAL").asInteger() >= 2; });
    mt->setFiltered(true);
    // The last recalculation used factor 1, so the totals are 1, 2 and 3 and row A is filtered
    // out.
    EXPECT_EQ(mt->recordCount(), 2);
    factor = 2;
    mt->recalculate();
    // With factor 2 the totals are 2, 4 and 6, so A returns. Rows hidden by the filter must
    // therefore be recalculated too.
    EXPECT_EQ(mt->recordCount(), 3);
}

TEST(DataSetDetails, MovingTheMasterPostsTheDetailFirst)
{
    auto master = table(QStringLiteral("AB"));
    auto detail = table(QStringLiteral("XY"));
    // From here on, moving the master posts an open edit in the detail before the master's cursor
    // changes.
    master->addDetail(detail.get());
    detail->edit();
    detail->field("N").setValue(50);
    master->next();
    EXPECT_EQ(detail->state(), DataSetState::Browse);
    EXPECT_EQ(rowsOf(*detail), "X=50 Y=2");

    // A detail that cannot post keeps the master where it is.
    detail->beforePost = [](DataSet &) { throw UserError(QStringLiteral("DETALLE INCOMPLETO")); };
    detail->edit();
    detail->field("N").setValue(60);
    // The detail's exception comes out of the master's move, so the caller sees why it did not
    // happen. The detail keeps its edit and the typed 60.
    EXPECT_THROW(master->first(), UserError);
    EXPECT_EQ(master->recNo(), 2);
    EXPECT_EQ(detail->state(), DataSetState::Edit);
    EXPECT_EQ(detail->field("N").asInteger(), 60);
    detail->cancel();
    master->removeDetail(detail.get());
    detail->edit();
    detail->field("N").setValue(70);
    // beforePost still throws, so this move succeeds just because the detail is no longer linked
    // and nobody tries to post it.
    master->first();
    EXPECT_EQ(detail->state(), DataSetState::Edit);
    detail->cancel();
}

TEST(DataSetModelEditing, TheRowBeingInsertedShowsWhereItWillBePosted)
{
    auto mt = table(QStringLiteral("ABC"));
    DataSetModel model(mt.get());
    model.setAutoPost(false);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy current(&model, &DataSetModel::currentRowChanged);

    mt->setRecNo(2);
    mt->insert();
    // setRecNo counts from 1 and insertPosition from 0: inserting at record 2 puts the new row at
    // index 1, ahead of B.
    EXPECT_EQ(mt->insertPosition(), 1);
    // Three stored rows plus the one being inserted, which the model shows before it is posted.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.insertRow(), 1);
    EXPECT_EQ(model.currentRow(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 1);
    mt->field("ID").setValue("N");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "N");
    // B is stored at index 1 but shown at 2, since the pending row pushes the later ones down.
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "B");
    mt->post();
    // Posted where it was shown: the row stays, nothing is removed.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.insertRow(), -1);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "N");
    EXPECT_EQ(model.currentRow(), 1);

    // A cancelled append takes its row away.
    mt->append();
    EXPECT_EQ(model.rowCount(), 5);
    // An appended row goes after the four stored ones, at indexes 0 to 3.
    EXPECT_EQ(model.insertRow(), 4);
    mt->cancel();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.currentRow(), 1);

    // A new first row: the stored rows come after it.
    mt->setRecNo(1);
    mt->insert();
    mt->field("ID").setValue("P");
    // The pending row has no stored row behind it, hence -1. While it is shown, dataSetRow and
    // modelRow must shift by one for the rows after it, or a grid would read and edit the wrong
    // record.
    EXPECT_EQ(model.dataSetRow(0), -1);
    EXPECT_EQ(model.dataSetRow(1), 0);
    EXPECT_EQ(model.modelRow(0), 1);
    mt->post();
    // N was never set in the two inserted rows, so nothing follows their equals signs.
    EXPECT_EQ(rowsOf(*mt), "P= A=1 N= B=2 C=3");
}

TEST(DataSetModelEditing, BufferedEditsWaitForAPostOrARowChange)
{
    // Records the messages the model shows, so the test can read them back through dialogs.
    ScriptedDialogsScope dialogs;
    auto mt = table(QStringLiteral("ABC"));
    DataSetModel model(mt.get());
    model.setEditable(true);
    model.setAutoPost(false);

    // setData opens the edit itself; no call to edit() is needed while automatic editing is on.
    ASSERT_TRUE(model.setData(model.index(0, 1), 10));
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "10");    // the grid shows the buffer
    EXPECT_EQ(mt->valueAt(0, mt->field("N")).toInt(), 1);         // nothing stored yet
    // A second value for the same row joins the open edit without posting the first.
    ASSERT_TRUE(model.setData(model.index(0, 0), "Z"));
    EXPECT_EQ(mt->valueAt(0, mt->field("ID")).toString(), "A");
    EXPECT_TRUE(model.setCurrentRow(2));                         // a row change posts
    EXPECT_EQ(rowsOf(*mt), "Z=10 B=2 C=3");
    EXPECT_EQ(mt->recNo(), 3);

    // Editing another row posts the first one.
    ASSERT_TRUE(model.setData(model.index(2, 1), 30));
    ASSERT_TRUE(model.setData(model.index(1, 1), 20));
    // Moving the edit to row 1 posted the 30 of row 2, but the 20 is still in the buffer, so B
    // shows 2 here.
    EXPECT_EQ(rowsOf(*mt), "Z=10 B=2 C=30");
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "Z=10 B=20 C=30");

    // A refused post: the message is shown, the row stays in edit with the user's values.
    mt->beforePost = [](DataSet &d) {
        if (d.field("N").asInteger() > 100)
            throw UserError(QStringLiteral("EL VALOR MAXIMO ES 100"));
    };
    ASSERT_TRUE(model.setData(model.index(0, 1), 500));
    // The model turns the UserError into a message and a false result instead of letting it
    // escape, and the cursor stays on the refused row.
    EXPECT_FALSE(model.setCurrentRow(1));
    EXPECT_EQ(dialogs->lastText(), "EL VALOR MAXIMO ES 100");
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    EXPECT_EQ(mt->recNo(), 1);
    EXPECT_EQ(model.currentRow(), 0);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "500");
    EXPECT_EQ(mt->valueAt(0, mt->field("N")).toInt(), 10);
    // A value the field does not take is refused alone; the other buffered values stay.
    EXPECT_FALSE(model.setData(model.index(0, 1), "mucho"));
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "500");
    mt->cancel();
    EXPECT_EQ(rowsOf(*mt), "Z=10 B=20 C=30");

    // A silent abort shows nothing.
    dialogs->clear();
    mt->beforePost = [](DataSet &) { throw AbortOperation{}; };
    ASSERT_TRUE(model.setData(model.index(0, 1), 1));
    EXPECT_FALSE(model.setCurrentRow(2));
    // AbortOperation also stops the row change, but it carries no message for the user.
    EXPECT_TRUE(dialogs->texts().isEmpty());
    mt->cancel();
}

TEST(DataSetModelEditing, WithoutAutomaticEditingOnlyTheEditedRowTakesValues)
{
    auto mt = table(QStringLiteral("AB"));
    DataSetModel model(mt.get());
    model.setEditable(true);
    model.setAutoPost(false);
    model.setAutoEdit(false);
    // While browsing no edit is open, so the cell is not editable, and setData must refuse rather
    // than start one.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), 5));
    EXPECT_EQ(mt->state(), DataSetState::Browse);
    mt->setRecNo(2);
    mt->edit();
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // Record 2 is model row 1, the row in edit; row 0 stays locked.
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(1, 1), 5));
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "A=1 B=5");
    mt->append();
    // The row being appended counts as the edited one, at index 2 after the two stored rows.
    EXPECT_TRUE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable);
    mt->cancel();
}

TEST(DataSetModify, WhatADataSetCanChange)
{
    auto mt = table(QStringLiteral("A"));
    EXPECT_TRUE(mt->canModify(DataSet::WriteKind::Insert));
    EXPECT_TRUE(mt->canModify(DataSet::WriteKind::Delete));
    mt->close();
    // A closed table accepts no writes, although it took inserts and deletes while open.
    EXPECT_FALSE(mt->canModify(DataSet::WriteKind::Update));
}
