// Cursor, state, event, filter, bookmark, calculated and lookup rules of the dataset layer, on
// memory tables; the memory-table file; clone cursors; the grid model.
#include "base/Errors.h"
#include "dataset/CloneCursor.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldCache.h"
#include "dataset/MemTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds an open table with one row per character of ids: "AB" gives the rows (A, 1) and (B, 2).
// The closing first() puts the cursor on row 1 with bof set, which is where the scripts and cursor
// checks start; with empty ids the table stays without rows.
std::unique_ptr<MemTable> table(const QString &ids)
{
    auto mt = std::make_unique<MemTable>(QStringLiteral("MT_prueba"));
    mt->addField(QStringLiteral("ID"), FieldType::String, 10);
    mt->addField(QStringLiteral("N"), FieldType::Integer);
    mt->open();
    int n = 1;
    for (QChar c : ids)
        mt->appendRecord({QString(c), n++});
    mt->first();
    return mt;
}

// Joins the ID of the visible rows in order, so "ACE" means three rows. valueAt takes a row index
// from 0 and leaves the cursor alone, while recNo counts from 1. A filter shortens the result.
QString rowsOf(DataSet &ds)
{
    QString out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out += ds.valueAt(i, ds.field(QStringLiteral("ID"))).toString();
    return out;
}

// cur is read through the field and so shows the edit buffer, whereas rows comes from the stored
// rows. With an edit of A to Z still open the result is cur=Z rows=ABC.
QString summary(DataSet &ds)
{
    const int rec = ds.recNo();
    const int bof = ds.bof();
    const int eof = ds.eof();
    const QString cur = ds.field(QStringLiteral("ID")).asString();
    const QString rows = rowsOf(ds);
    // The two texts go into a single arg call, so a percent sign inside cur cannot be taken for
    // the place of rows.
    return QStringLiteral("rec=%1 bof=%2 eof=%3 cur=%4 rows=%5").arg(rec).arg(bof).arg(eof).arg(cur, rows);
}

// Runs a script of steps separated by blanks: first next prior last recno:N locate:X append:X
// insert:X edit:X (edit, set ID, post) delete set:X (set ID in the open edit) cancel post
// editonly (edit without a change) appendonly (append without a change).
void run(MemTable &mt, const QString &script)
{
    // An empty script yields no steps because empty parts are skipped, which lets a case check the
    // state right after opening.
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The text before the first colon is the operation and everything after it the argument; a
        // step without a colon gets an empty argument.
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        Field &id = mt.field(QStringLiteral("ID"));
        // An unknown step ends this helper through FAIL, which needs a function returning void.
        // The caller goes on, so its comparison still runs.
        if (op == "first") mt.first();
        else if (op == "next") mt.next();
        else if (op == "prior") mt.prior();
        else if (op == "last") mt.last();
        else if (op == "recno") mt.setRecNo(arg.toInt());
        else if (op == "locate") mt.locate(QStringLiteral("ID"), arg);
        else if (op == "append") { mt.append(); id.setValue(arg); mt.post(); }
        else if (op == "insert") { mt.insert(); id.setValue(arg); mt.post(); }
        else if (op == "edit") { mt.edit(); id.setValue(arg); mt.post(); }
        else if (op == "set") id.setValue(arg);
        else if (op == "editonly") mt.edit();
        else if (op == "appendonly") mt.append();
        else if (op == "delete") mt.remove();
        else if (op == "cancel") mt.cancel();
        else if (op == "post") mt.post();
        else FAIL() << "unknown step " << step.toStdString();
    }
}

} // namespace

// Checks the cursor rules as whole states: record number, both end flags, current ID and rows. bof
// and eof tell that a move asked for an end or tried to pass it, not merely that the cursor stands
// on the first or last row.
TEST(DataSetCursor, TableOfCases)
{
    struct Case {
        const char *name;
        const char *rows;
        const char *script;
        const char *expected;
    };
    // On ABC two next steps reach row 3 with eof still 0, and the third stays on row 3 and sets
    // eof to 1. last sets it at once. recno:9 is cut to row 3 and sets no flag. With a single row,
    // next clears bof and sets eof without leaving row 1. Moving away posts a changed edit but
    // drops an untouched append.
    const Case cases[] = {
        {"empty table", "", "", "rec=0 bof=1 eof=1 cur= rows="},
        {"empty first", "", "first last next prior", "rec=0 bof=1 eof=1 cur= rows="},
        {"open is on the first row", "ABC", "", "rec=1 bof=1 eof=0 cur=A rows=ABC"},
        {"next moves", "ABC", "next next", "rec=3 bof=0 eof=0 cur=C rows=ABC"},
        {"next on the last sets eof and stays", "ABC", "next next next", "rec=3 bof=0 eof=1 cur=C rows=ABC"},
        {"next at eof does nothing", "ABC", "next next next next next", "rec=3 bof=0 eof=1 cur=C rows=ABC"},
        {"last sets eof", "ABC", "last", "rec=3 bof=0 eof=1 cur=C rows=ABC"},
        {"prior after last", "ABC", "last prior", "rec=2 bof=0 eof=0 cur=B rows=ABC"},
        {"prior on the first sets bof", "ABC", "next prior prior", "rec=1 bof=1 eof=0 cur=A rows=ABC"},
        {"one row: first then next", "A", "first next", "rec=1 bof=0 eof=1 cur=A rows=A"},
        {"one row: last", "A", "last", "rec=1 bof=0 eof=1 cur=A rows=A"},
        {"recno moves", "ABC", "recno:2", "rec=2 bof=0 eof=0 cur=B rows=ABC"},
        {"recno kept within the rows", "ABC", "recno:9", "rec=3 bof=0 eof=0 cur=C rows=ABC"},
        {"locate found", "ABC", "locate:C", "rec=3 bof=0 eof=0 cur=C rows=ABC"},
        {"locate missing leaves the cursor", "ABC", "next locate:Z", "rec=2 bof=0 eof=0 cur=B rows=ABC"},
        {"append goes to the end", "ABC", "append:D", "rec=4 bof=0 eof=0 cur=D rows=ABCD"},
        {"insert goes before the current row", "ABC", "recno:2 insert:X", "rec=2 bof=0 eof=0 cur=X rows=AXBC"},
        {"insert into an empty table", "", "insert:X", "rec=1 bof=0 eof=0 cur=X rows=X"},
        {"edit changes the current row", "ABC", "next edit:Q", "rec=2 bof=0 eof=0 cur=Q rows=AQC"},
        {"edit on an empty table appends", "", "editonly set:N post", "rec=1 bof=0 eof=0 cur=N rows=N"},
        {"delete moves to the next row", "ABC", "next delete", "rec=2 bof=0 eof=0 cur=C rows=AC"},
        {"delete the last row moves to the new last", "ABC", "last delete", "rec=2 bof=0 eof=0 cur=B rows=AB"},
        {"delete every row", "AB", "delete delete", "rec=0 bof=1 eof=1 cur= rows="},
        {"cancel an append returns to the row", "ABC", "next appendonly set:Z cancel", "rec=2 bof=0 eof=0 cur=B rows=ABC"},
        {"cancel an edit keeps the row", "ABC", "editonly set:Z cancel", "rec=1 bof=1 eof=0 cur=A rows=ABC"},
        {"moving posts a changed edit", "ABC", "editonly set:Z next", "rec=2 bof=0 eof=0 cur=B rows=ZBC"},
        {"moving cancels an unchanged append", "ABC", "appendonly last", "rec=3 bof=0 eof=1 cur=C rows=ABC"},
        {"delete while appending cancels", "ABC", "appendonly set:Z delete", "rec=1 bof=1 eof=0 cur=A rows=ABC"},
        {"reading while editing gives the buffer", "ABC", "editonly set:Z", "rec=1 bof=1 eof=0 cur=Z rows=ABC"},
    };
    for (const Case &c : cases) {
        // A fresh table per case keeps the rows and open edits of one script out of the next.
        auto mt = table(QString::fromLatin1(c.rows));
        run(*mt, QString::fromLatin1(c.script));
        EXPECT_EQ(summary(*mt).toStdString(), c.expected) << c.name;
    }
}

// Walks one table through browse, edit and closed, checking in each state which calls are refused
// and that a refusal leaves the values as they were.
TEST(DataSetState, StatesAndRefusedChanges)
{
    auto mt = table(QStringLiteral("AB"));
    EXPECT_EQ(mt->state(), DataSetState::Browse);
    // The references are taken once and read through edits and cancels: a Field shows whatever row
    // or buffer is current at the time of the call.
    Field &id = mt->field(QStringLiteral("id"));  // names ignore case
    Field &n = mt->field(QStringLiteral("N"));

    // Browse: values cannot be set.
    EXPECT_THROW(id.setValue("Z"), Exception);
    EXPECT_EQ(id.asString(), "A");

    mt->edit();
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    // Entering the edit state does not count as a change; setting a value does.
    EXPECT_FALSE(mt->modified());
    n.setValue(7);
    // A value that does not convert is refused and the buffer keeps its value.
    EXPECT_THROW(n.setValue("siete"), Exception);
    EXPECT_EQ(n.asInteger(), 7);
    // oldValue still gives the 1 of the stored row while the buffer holds 7.
    EXPECT_EQ(n.oldValue().toInt(), 1);
    EXPECT_TRUE(mt->modified());
    // Blanks around a number text are ignored, so " 8 " is stored as 8.
    n.setValue(" 8 ");
    EXPECT_EQ(n.asInteger(), 8);
    n.setValue(QString());  // a blank text clears a number
    EXPECT_TRUE(n.isNull());
    mt->cancel();
    EXPECT_EQ(mt->state(), DataSetState::Browse);
    // Cancel drops the buffer, so N goes from null back to the 1 it had before the edit.
    EXPECT_EQ(n.asInteger(), 1);

    // Read-only fields refuse values.
    id.setReadOnly(true);
    mt->edit();
    EXPECT_THROW(id.setValue("Q"), Exception);
    mt->cancel();
    id.setReadOnly(false);

    // Closed: no rows, no moves.
    mt->close();
    EXPECT_EQ(mt->state(), DataSetState::Inactive);
    EXPECT_TRUE(mt->eof());
    EXPECT_EQ(mt->recordCount(), 0);
    EXPECT_THROW(mt->next(), Exception);
    EXPECT_THROW(mt->append(), Exception);
    // Closing dropped the rows of the memory table, so it opens again empty, and removing from an
    // empty table throws.
    mt->open();
    EXPECT_TRUE(mt->isEmpty());
    EXPECT_THROW(mt->remove(), Exception);
    EXPECT_THROW(mt->field(QStringLiteral("NOPE")), Exception);
}

// Sets values of foreign types and reads them back in the field's own type, so the conversion
// happens on the way in.
TEST(DataSetState, Conversions)
{
    MemTable mt;
    mt.addField("S", FieldType::String, 20);
    mt.addField("I", FieldType::Integer);
    mt.addField("L", FieldType::LargeInt);
    mt.addField("F", FieldType::Float);
    mt.addField("B", FieldType::Boolean);
    mt.addField("DT", FieldType::DateTime);
    mt.addField("D", FieldType::Date);
    mt.addField("T", FieldType::Time);
    mt.open();
    mt.append();
    mt.field("S").setValue(2.5);
    mt.field("I").setValue("42");
    // Nine thousand million needs more than 32 bits, which shows that LargeInt does not pass
    // through int.
    mt.field("L").setValue(QVariant::fromValue<qlonglong>(9000000000LL));
    mt.field("F").setValue("0.00003");
    mt.field("B").setValue(1);
    mt.field("DT").setValue("05/03/2024 14:07:09");
    // A Date field drops the time of day: 10:00 is gone when the text is read back.
    mt.field("D").setValue(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    // A time text may leave out the seconds; it reads back as 08:30:00.
    mt.field("T").setValue("08:30");
    mt.post();
    EXPECT_EQ(mt.field("S").asString(), "2.5");
    EXPECT_EQ(mt.field("I").asInteger(), 42);
    EXPECT_EQ(mt.field("L").asLargeInt(), 9000000000LL);
    // Small floats print in a short exponent form, with neither padding zeros nor a plus sign.
    EXPECT_EQ(mt.field("F").asString(), "3E-5");
    EXPECT_EQ(mt.field("B").asString(), "True");
    EXPECT_EQ(mt.field("DT").asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(mt.field("DT").asString(), "05/03/2024 14:07:09");
    EXPECT_EQ(mt.field("D").asString(), "05/03/2024");
    EXPECT_EQ(mt.field("T").asString(), "08:30:00");
    // Three refusals follow within one edit: 3000000000 exceeds the int limit of 2147483647, 31
    // February is not in the calendar, and the word is no Boolean. The edit stays open after them,
    // as the next setValue shows.
    mt.edit();
    EXPECT_THROW(mt.field("I").setValue(QVariant::fromValue<qlonglong>(3000000000LL)), Exception);
    EXPECT_THROW(mt.field("DT").setValue("31/02/2024"), Exception);
    EXPECT_THROW(mt.field("B").setValue("quizas"), Exception);
    mt.field("DT").setValue(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    EXPECT_EQ(mt.field("DT").asString(), "06/03/2024");  // no time at midnight
    mt.cancel();
    // Nulls read as empty values.
    mt.append();
    mt.post();
    EXPECT_EQ(mt.field("S").asString(), "");
    // A null number reads as 0, so isNull is the way to tell the two apart.
    EXPECT_EQ(mt.field("I").asInteger(), 0);
    EXPECT_FALSE(mt.field("B").asBoolean());
    EXPECT_FALSE(mt.field("DT").asDateTime().isValid());
    EXPECT_TRUE(mt.field("F").isNull());
}

// Records the order of the event handlers, then lets them throw at different points to show what
// stays in place after a refusal.
TEST(DataSetEvents, FireInOrderAndAbortKeepsEverything)
{
    auto mt = table(QStringLiteral("AB"));
    QStringList log;
    // Runs inside append(), before the scroll event, and may set values because the row is already
    // in insert state.
    mt->onNewRecord = [&](DataSet &d) {
        log << "new";
        d.field("N").setValue(99);
    };
    mt->beforePost = [&](DataSet &d) { log << "beforePost:" + d.field("ID").asString(); };
    mt->afterPost = [&](DataSet &) { log << "afterPost"; };
    mt->beforeDelete = [&](DataSet &d) { log << "beforeDelete:" + d.field("ID").asString(); };
    mt->afterDelete = [&](DataSet &) { log << "afterDelete"; };
    mt->afterScroll = [&](DataSet &d) { log << "scroll:" + d.field("ID").asString(); };

    mt->append();
    EXPECT_EQ(mt->field("N").asInteger(), 99);
    EXPECT_FALSE(mt->modified());  // defaults of a new row do not count as a change
    mt->field("ID").setValue("C");
    mt->post();
    // Deletes C, which was just posted and is the current row; the cursor falls back to B.
    mt->remove();
    // The first scroll has no ID because append() moved to a row whose ID is still null. Posting
    // adds no scroll of its own, while deleting ends with one on B.
    EXPECT_EQ(log.join(' ').toStdString(),
              "new scroll: beforePost:C afterPost beforeDelete:C afterDelete scroll:B");

    // A silent abort from beforePost: the exception reaches the caller, state and rows stay.
    log.clear();
    // This replaces the logging handler, since an event holds one function at a time.
    mt->beforePost = [](DataSet &) { throw AbortOperation{}; };
    mt->first();
    mt->edit();
    mt->field("ID").setValue("Z");
    EXPECT_THROW(mt->post(), AbortOperation);
    EXPECT_EQ(mt->state(), DataSetState::Edit);
    EXPECT_EQ(mt->field("ID").asString(), "Z");
    // The failed post left the edit open, so it has to be cancelled before the rows are compared
    // and the next append starts.
    mt->cancel();
    EXPECT_EQ(rowsOf(*mt), "AB");

    // A user error from beforePost behaves the same and keeps its message.
    mt->beforePost = [](DataSet &) { throw UserError(QStringLiteral("DEBE INGRESAR UN NOMBRE")); };
    mt->append();
    mt->field("ID").setValue("Q");
    try {
        mt->post();
        FAIL() << "post should fail";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), "DEBE INGRESAR UN NOMBRE");
    }
    // The state remains Insert with the typed values, so a user could correct them and post again.
    EXPECT_EQ(mt->state(), DataSetState::Insert);
    mt->cancel();
    EXPECT_EQ(mt->recordCount(), 2);

    // A silent abort from beforeDelete keeps the row.
    mt->beforeDelete = [](DataSet &) { throw AbortOperation{}; };
    EXPECT_THROW(mt->remove(), AbortOperation);
    EXPECT_EQ(rowsOf(*mt), "AB");

    // An exception from onNewRecord leaves no insert behind.
    mt->onNewRecord = [](DataSet &) { throw AbortOperation{}; };
    // The handler throws before the caller ever gets the new row, so append() itself has to undo
    // the insert.
    EXPECT_THROW(mt->append(), AbortOperation);
    EXPECT_EQ(mt->state(), DataSetState::Browse);

    // afterOpen fires on open, with the cursor on the first row.
    QString seen;
    mt->afterOpen = [&](DataSet &d) { seen = d.field("ID").asString(); };
    // A memory table loses its rows on close, so afterOpen finds no current row and ID reads as
    // empty.
    mt->close();
    mt->open();
    EXPECT_EQ(seen, "");
    // Handlers are removed by assigning an empty function; otherwise the throwing ones could
    // refuse the row appended next.
    mt->afterPost = {};
    mt->beforePost = {};
    mt->onNewRecord = {};
    mt->appendRecord({"K", 1});
    mt->close();
}

// Counts the runs of onCalcFields to show that calculated values are kept per row until that row
// changes, and that lookups read another dataset without moving it.
TEST(DataSetFields, CalculatedOncePerRowVersionAndLookups)
{
    // Declared before the table that looks into it, so it is destroyed later and the pointer given
    // to addLookup stays good.
    MemTable grupos(QStringLiteral("Q_grupos"));
    grupos.addField("codigo", FieldType::Integer);
    grupos.addField("grupo", FieldType::String, 40);
    grupos.open();
    grupos.appendRecord({1, "NORTE"});
    grupos.appendRecord({2, "SUR"});
    grupos.first();

    auto mt = table(QStringLiteral("ABC"));
    mt->addCalculated("DOBLE", FieldType::Integer);
    // The value of N is searched in codigo of grupos and the grupo of that row is returned: N = 2
    // gives SUR.
    mt->addLookup("NGRUPO", FieldType::String, 40, "N", &grupos, "codigo", "grupo");
    int calls = 0;
    // Called for the row being computed, so it may read N and set DOBLE through the dataset it
    // receives.
    mt->onCalcFields = [&](DataSet &d) {
        ++calls;
        d.field("DOBLE").setValue(d.field("N").asInteger() * 2);
    };
    EXPECT_EQ(calls, 0);  // only computed when read
    EXPECT_EQ(mt->field("DOBLE").asInteger(), 2);
    EXPECT_EQ(mt->field("DOBLE").asInteger(), 2);
    EXPECT_EQ(calls, 1);
    mt->next();
    mt->prior();
    EXPECT_EQ(mt->field("DOBLE").asInteger(), 2);
    EXPECT_EQ(calls, 1);  // the first row keeps its values; the second was never read
    mt->edit();
    mt->field("N").setValue(10);
    // 20 comes from the unposted 10 in the buffer; the value kept for the stored row, 2, is not
    // reused.
    EXPECT_EQ(mt->field("DOBLE").asInteger(), 20);  // the edit buffer computes on its own
    mt->post();
    EXPECT_EQ(mt->field("DOBLE").asInteger(), 20);  // a changed row is computed again
    // Calculated fields are set only while calculating.
    EXPECT_THROW(mt->field("DOBLE").setValue(1), Exception);

    // Lookup: read through another dataset, whose cursor does not move.
    mt->first();
    EXPECT_EQ(mt->field("NGRUPO").asString(), "");  // N = 10 has no group
    mt->next();
    EXPECT_EQ(mt->field("NGRUPO").asString(), "SUR");
    EXPECT_EQ(grupos.recNo(), 1);
    // Calculated fields can be read for any row by index: row 0 gives 10 * 2 and row 2 gives 3 *
    // 2, and the cursor stays on record 2.
    EXPECT_EQ(mt->valueAt(0, mt->field("DOBLE")).toInt(), 20);
    EXPECT_EQ(mt->valueAt(2, mt->field("DOBLE")).toInt(), 6);
    EXPECT_EQ(mt->recNo(), 2);
    // Finds the row whose ID is C and returns the fields named between semicolons, in that order,
    // again without moving the cursor.
    EXPECT_EQ(mt->lookup("ID", "C", "N;ID").toList(), (QVariantList{3, "C"}));
    EXPECT_EQ(mt->recNo(), 2);
}

// Follows the visible rows while a filter is switched on and off and rows move in or out of it.
TEST(DataSetFilter, HidesRowsAndFollowsChanges)
{
    auto mt = table(QStringLiteral("ABCDE"));
    // Odd N passes, so of the rows A1 to E5 the letters A, C and E remain.
    mt->setFilter([](DataSet &d) { return d.field("N").asInteger() % 2 == 1; });
    EXPECT_EQ(mt->recordCount(), 5);  // not switched on yet
    // Starting from B, a row the filter hides, shows where the cursor goes when filtering begins.
    mt->locate("ID", "B");
    mt->setFiltered(true);
    EXPECT_EQ(rowsOf(*mt), "ACE");
    EXPECT_EQ(mt->field("ID").asString(), "A");  // filtering goes to the first row
    mt->next();
    EXPECT_EQ(mt->recNo(), 2);
    // Locate searches visible rows only: B still exists but is not found.
    EXPECT_FALSE(mt->locate("ID", "B"));
    // A posted row that leaves the filter leaves the view; the cursor goes to the nearest row.
    mt->edit();
    // C changes from 3 to 4 and fails the test when posted, so the cursor passes to E, the row
    // that followed it.
    mt->field("N").setValue(4);
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "AE");
    EXPECT_EQ(mt->field("ID").asString(), "E");
    // A new row that passes shows at its place.
    mt->append();
    mt->field("ID").setValue("F");
    mt->field("N").setValue(7);
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "AEF");
    EXPECT_EQ(mt->field("ID").asString(), "F");
    mt->setFiltered(false);
    EXPECT_EQ(rowsOf(*mt), "ABCDEF");
    // A filter may read calculated fields.
    mt->addCalculated("LETRA", FieldType::String, 1);
    mt->onCalcFields = [](DataSet &d) { d.field("LETRA").setValue(d.field("ID").asString().toLower()); };
    // The filter is replaced while switched off. It forces LETRA to be computed for the row under
    // test, so d, e and f pass.
    mt->setFilter([](DataSet &d) { return d.field("LETRA").asString() > "c"; });
    mt->setFiltered(true);
    EXPECT_EQ(rowsOf(*mt), "DEF");
}

// A bookmark follows its row, not a row number, and when that row is gone it leads to the one now
// nearest.
TEST(DataSetBookmark, SurvivesOtherChangesAndFallsBackToNearest)
{
    auto mt = table(QStringLiteral("ABCD"));
    mt->locate("ID", "C");
    const Bookmark c = mt->bookmark();
    mt->first();
    // Inserting before A shifts C from record 3 to record 4, which a remembered number would miss.
    mt->insert();
    mt->field("ID").setValue("0");
    mt->post();
    EXPECT_EQ(rowsOf(*mt), "0ABCD");
    EXPECT_TRUE(mt->bookmarkValid(c));
    mt->gotoBookmark(c);
    EXPECT_EQ(mt->field("ID").asString(), "C");
    // The bookmarked row is deleted: the nearest row takes its place.
    mt->remove();
    EXPECT_FALSE(mt->bookmarkValid(c));
    mt->first();
    // Going to a bookmark whose row is gone does not throw; bookmarkValid is the call that tells
    // the difference.
    mt->gotoBookmark(c);
    EXPECT_EQ(mt->field("ID").asString(), "D");
    // Last row gone: the new last row.
    const Bookmark d = mt->bookmark();
    mt->remove();
    mt->first();
    mt->gotoBookmark(d);
    EXPECT_EQ(mt->field("ID").asString(), "B");
    // An empty table: nothing to go to, no failure.
    mt->emptyTable();
    mt->gotoBookmark(d);
    EXPECT_TRUE(mt->isEmpty());
    // A filtered-out row leads to the nearest row the filter lets through.
    auto f = table(QStringLiteral("ABCDE"));
    f->locate("ID", "C");
    const Bookmark fc = f->bookmark();
    f->setFilter([](DataSet &ds) { return ds.field("ID").asString() != "C"; });
    f->setFiltered(true);
    // C still exists but is hidden, and the row after it, D, is chosen.
    f->gotoBookmark(fc);
    EXPECT_EQ(f->field("ID").asString(), "D");
}

// A clone shares the stored rows with its source but has its own cursor, fields, filter and
// events.
TEST(DataSetClone, OwnCursorOverSharedRows)
{
    auto src = table(QStringLiteral("ABC"));
    // The clone refers to the source, which is declared first and therefore outlives it.
    CloneCursor clone(*src, QStringLiteral("VT_dispositivos"));
    EXPECT_TRUE(clone.active());
    EXPECT_EQ(rowsOf(clone), "ABC");
    clone.last();
    src->first();
    src->next();
    EXPECT_EQ(clone.field("ID").asString(), "C");  // the source moved, the clone did not
    EXPECT_EQ(src->field("ID").asString(), "B");

    // A row changed or added through the source shows in the clone at once; its row stays.
    src->edit();
    src->field("ID").setValue("b");
    src->post();
    src->first();
    src->insert();
    src->field("ID").setValue("0");
    src->post();
    EXPECT_EQ(rowsOf(clone), "0AbC");
    EXPECT_EQ(clone.field("ID").asString(), "C");
    // The clone stayed on the same row, but its number went from 3 to 4 because the source
    // inserted a row above it.
    EXPECT_EQ(clone.recNo(), 4);

    // Own calculated fields, own read-only marks, own filter; the source's events stay its own.
    int posts = 0;
    src->beforePost = [&](DataSet &) { ++posts; };
    clone.addCalculated("MINUS", FieldType::String, 5);
    clone.onCalcFields = [](DataSet &d) { d.field("MINUS").setValue(d.field("ID").asString().toLower()); };
    EXPECT_EQ(clone.field("MINUS").asString(), "c");
    // findField answers null for an unknown name, where field() would throw.
    EXPECT_EQ(src->findField("MINUS"), nullptr);
    clone.field("N").setReadOnly(true);
    clone.edit();
    EXPECT_THROW(clone.field("N").setValue(5), Exception);
    // The clone writes into the shared row, so the source shows Z afterwards although its own
    // beforePost did not run.
    clone.field("ID").setValue("Z");
    clone.post();
    EXPECT_EQ(posts, 0);
    src->last();
    EXPECT_EQ(src->field("ID").asString(), "Z");
    src->edit();
    src->field("N").setValue(5);  // writable through the source
    src->post();
    EXPECT_EQ(posts, 1);
    clone.setFilter([](DataSet &d) { return d.field("ID").asString() != "A"; });
    clone.setFiltered(true);
    // A is hidden in the clone alone, and the source still lists four rows.
    EXPECT_EQ(rowsOf(clone), "0bZ");
    EXPECT_EQ(rowsOf(*src), "0AbZ");
}

// Changes made through the source must not leave the clone on a row that no longer exists.
TEST(DataSetClone, RemovedCurrentRowMovesToNearest)
{
    auto src = table(QStringLiteral("ABC"));
    CloneCursor clone(*src);
    clone.locate("ID", "B");
    src->locate("ID", "B");
    // Both cursors stand on B when it is removed, and the clone moves to C just as a cursor does
    // after its own delete.
    src->remove();
    EXPECT_EQ(clone.field("ID").asString(), "C");
    src->emptyTable();
    EXPECT_TRUE(clone.isEmpty());
    EXPECT_TRUE(clone.eof());
    // The empty clone takes the first row that appears as its current row without a move of its
    // own.
    src->appendRecord({"N", 1});
    EXPECT_EQ(clone.field("ID").asString(), "N");
    // Closing the source leaves the clone without rows as well.
    src->close();
    EXPECT_EQ(clone.recordCount(), 0);
}

// Saves one row of awkward values, one of nulls and one of zeros, then loads them into a table
// with a different structure.
TEST(MemTableFile, RoundTripKeepsStructureAndValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tabla.bin");
    MemTable mt(QStringLiteral("MT_todo"));
    mt.addField("S", FieldType::String, 30);
    mt.addField("I", FieldType::Integer);
    mt.addField("L", FieldType::LargeInt);
    mt.addField("F", FieldType::Float);
    mt.addField("B", FieldType::Boolean);
    mt.addField("DT", FieldType::DateTime);
    mt.addField("D", FieldType::Date);
    mt.addField("T", FieldType::Time);
    mt.addField("BL", FieldType::Blob);
    mt.open();
    const QDateTime dt(QDate(2025, 12, 31), QTime(23, 59, 58, 765));
    // The text mixes accents, quotes and a symbol, and L needs more than 32 bits. The bytes start
    // with a zero, so their length is given explicitly; without it the array would end up empty.
    mt.appendRecord({QString::fromUtf8("Ñandú \"áé\" ∑"), -7, QVariant::fromValue<qlonglong>(-9000000000123LL),
                     0.1 + 0.2, true, dt, QDate(1899, 12, 30), QTime(0, 0, 1), QByteArray("\0\x01\xff", 3)});
    mt.appendRecord({});  // all null
    // Zeros and false must come back as values, not as nulls, which the last checks of this test
    // tell apart.
    mt.appendRecord({QString(), 0, 0, 0.0, false, QVariant(), QVariant(), QVariant(), QByteArray()});
    mt.saveToFile(path);

    MemTable back;
    back.addField("OTRO", FieldType::Integer);  // replaced by the file's structure
    back.loadFromFile(path);
    // Loading opens the table by itself; there is no call to open() before the rows are read.
    ASSERT_TRUE(back.active());
    ASSERT_EQ(back.fieldCount(), 9);
    EXPECT_EQ(back.findField("OTRO"), nullptr);
    EXPECT_EQ(back.field("S").size(), 30);
    EXPECT_EQ(back.field("DT").type(), FieldType::DateTime);
    ASSERT_EQ(back.recordCount(), 3);
    back.first();
    EXPECT_EQ(back.field("S").asString(), QString::fromUtf8("Ñandú \"áé\" ∑"));
    EXPECT_EQ(back.field("I").asInteger(), -7);
    EXPECT_EQ(back.field("L").asLargeInt(), -9000000000123LL);
    // Compared with exact equality: 0.1 + 0.2 is not quite 0.3, so a file that rounded the number
    // would fail here.
    EXPECT_EQ(back.field("F").asFloat(), 0.1 + 0.2);
    EXPECT_TRUE(back.field("B").asBoolean());
    EXPECT_EQ(back.field("DT").asDateTime(), dt);
    EXPECT_EQ(back.field("D").asDate(), QDate(1899, 12, 30));
    EXPECT_EQ(back.field("T").asTime(), QTime(0, 0, 1));
    EXPECT_EQ(back.field("BL").asBytes(), QByteArray("\0\x01\xff", 3));
    back.next();
    for (Field *f : back.fields())
        EXPECT_TRUE(f->isNull()) << f->name().toStdString();
    back.next();
    EXPECT_FALSE(back.field("I").isNull());
    EXPECT_FALSE(back.field("B").isNull());
    EXPECT_TRUE(back.field("DT").isNull());
}

// Damages a valid file in several ways and checks that a failed load leaves the target table open
// with its old rows.
TEST(MemTableFile, BadFilesAreRefusedAndChangeNothing)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("bueno.bin");
    auto src = table(QStringLiteral("ABC"));
    src->saveToFile(good);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    // Uses EXPECT rather than ASSERT because the lambda returns a value, and ASSERT needs a
    // function returning void. The file is closed when out goes out of scope.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return dir.filePath(name);
    };
    QByteArray hugeRows = bytes;
    // The row count follows magic (4), version (2), field count (4) and the field definitions
    // "ID" (4 + 4 + 1 + 4) and "N" (4 + 2 + 1 + 4).
    const int rowCountAt = 34;
    // Eight equal bytes read the same in either byte order and give a huge positive count, far
    // more rows than the file holds.
    for (int i = 0; i < 8; ++i)
        hugeRows[rowCountAt + i] = char(0x7f);
    // In order: an empty file, a wrong start, an end cut by three bytes, one byte too many, the
    // huge row count and a path that does not exist.
    const QStringList bad = {
        write("vacio.bin", {}),
        write("magia.bin", QByteArray("XXXX") + bytes.mid(4)),
        write("corto.bin", bytes.left(bytes.size() - 3)),
        write("sobra.bin", bytes + QByteArray("x")),
        write("filas.bin", hugeRows),
        dir.filePath("no_existe.bin"),
    };
    // One table goes through all the failures, so damage left by an earlier one would show in a
    // later check.
    auto mt = table(QStringLiteral("XY"));
    for (const QString &path : bad) {
        EXPECT_THROW(mt->loadFromFile(path), Exception) << path.toStdString();
        EXPECT_EQ(rowsOf(*mt), "XY") << path.toStdString();
        EXPECT_TRUE(mt->active());
    }
    // After the refusals the same table still loads a good file, and its rows replace X and Y.
    mt->loadFromFile(good);
    EXPECT_EQ(rowsOf(*mt), "ABC");
}

TEST(MemTablePending, CachedUpdatesTrackChanges)
{
    auto mt = table(QStringLiteral("AB"));
    EXPECT_FALSE(mt->updatesPending());  // off by default
    mt->setCachedUpdates(true);
    // The rows A and B were there before tracking began and do not count as pending.
    EXPECT_FALSE(mt->updatesPending());
    mt->appendRecord({"C", 3});
    EXPECT_TRUE(mt->updatesPending());
    mt->commitUpdates();
    EXPECT_FALSE(mt->updatesPending());
    // A removal is tracked just like an added row, after the commit cleared the list.
    mt->remove();
    EXPECT_TRUE(mt->updatesPending());
}

// Checks the signals the model gives to views: one per change normally, none while controls are
// disabled, and one reset at the end.
TEST(DataSetModel, FollowsTheDataSetAndIsSilentWhileDisabled)
{
    auto mt = table(QStringLiteral("AB"));
    mt->field("N").setDisplayLabel(QStringLiteral("NÚMERO"));
    DataSetModel model(mt.get());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NÚMERO"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "B");
    // Model rows and columns count from 0, so index (1, 1) is N of the second row.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole), QVariant(2));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &DataSetModel::currentRowChanged);
    mt->appendRecord({"C", 3});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    mt->first();
    // The first argument of the signal is the row counted from 0, so 0 here corresponds to recNo
    // 1.
    EXPECT_EQ(current.last().at(0).toInt(), 0);
    mt->edit();
    mt->field("ID").setValue("a");
    mt->post();
    // The edit is signalled once for the posted row, not once per value set.
    EXPECT_EQ(changed.count(), 1);
    mt->remove();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);

    // Disabled controls: nothing is signalled, the row count holds; enabling resets once.
    inserted.clear();
    removed.clear();
    changed.clear();
    reset.clear();
    current.clear();
    // Calls to disableControls are counted, so two of them need two calls to enableControls.
    mt->disableControls();
    mt->disableControls();
    for (int i = 0; i < 50; ++i)
        mt->appendRecord({"X", i});
    mt->first();
    mt->remove();
    mt->enableControls();
    // One enable leaves the count at one, so the model still reports the 2 rows it had before,
    // although the dataset already holds 51.
    EXPECT_EQ(model.rowCount(), 2);
    // The counts cannot be negative, so a sum of 0 proves that none of the five signals fired.
    EXPECT_EQ(inserted.count() + removed.count() + changed.count() + reset.count() + current.count(), 0);
    mt->enableControls();
    EXPECT_EQ(reset.count(), 1);
    // 2 rows plus 50 appended minus 1 removed.
    EXPECT_EQ(model.rowCount(), 51);
    mt->enableControls();  // one too many does nothing
    EXPECT_EQ(reset.count(), 1);

    // Editing through the model posts at once; a refused post leaves the row unchanged.
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(0, 1), 77));
    EXPECT_EQ(mt->valueAt(0, mt->field("N")).toInt(), 77);
    mt->beforePost = [](DataSet &) { throw AbortOperation{}; };
    // The model turns the exception from beforePost into a false result and cancels the edit, so
    // the dataset is back in browse state and not left half edited.
    EXPECT_FALSE(model.setData(model.index(0, 1), 78));
    EXPECT_EQ(mt->valueAt(0, mt->field("N")).toInt(), 77);
    EXPECT_EQ(mt->state(), DataSetState::Browse);

    // A filtered clone drives its own model.
    CloneCursor clone(*mt);
    clone.setFilter([](DataSet &d) { return d.field("ID").asString() == "X"; });
    clone.setFiltered(true);
    DataSetModel cm(&clone);
    // Of the 51 rows, the one with ID C is not an X and stays out.
    EXPECT_EQ(cm.rowCount(), 50);
    // Closing the source empties both models, including the one that follows it through the clone.
    mt->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(cm.rowCount(), 0);
}

// Applies 4000 random changes to the table and to a plain vector of IDs, and compares the two
// after each step. A filtered clone runs alongside to show that its cursor survives changes it did
// not make.
TEST(DataSetStore, RandomChangesKeepRowsCursorsAndBookmarksConsistent)
{
    MemTable mt;
    mt.addField("ID", FieldType::Integer);
    mt.addField("N", FieldType::Integer);
    mt.open();
    CloneCursor clone(mt);
    // The filter depends on ID alone, so editing N cannot move a row in or out of the clone.
    clone.setFilter([](DataSet &d) { return d.field("ID").asInteger() % 3 != 0; });
    clone.setFiltered(true);
    // Holds the expected IDs in row order: index p is record p + 1 of the table.
    std::vector<int> model;
    int nextId = 1;
    // The fixed seed repeats the same sequence, so a failing step number can be reached again.
    QRandomGenerator rng(42);
    Field &id = mt.field("ID");
    auto idAt = [&](DataSet &ds, int row) { return ds.valueAt(row, ds.field("ID")).toInt(); };
    for (int step = 0; step < 4000; ++step) {
        // An empty table can only be appended to. Otherwise three of the six operations add a row
        // and one removes one, so the table tends to grow.
        const int op = model.empty() ? 0 : int(rng.bounded(6));
        const int p = model.empty() ? 0 : int(rng.bounded(int(model.size())));
        // IDs start at 1, which leaves 0 free to mean that the clone had no current row.
        const int cloneBefore = clone.isEmpty() ? 0 : clone.field("ID").asInteger();
        bool cloneRowRemoved = false;
        switch (op) {
        case 0:  // append
            mt.append();
            id.setValue(nextId);
            mt.post();
            model.push_back(nextId++);
            ASSERT_EQ(mt.recNo(), int(model.size()));
            break;
        case 1:  // insert before row p
            mt.setRecNo(p + 1);
            mt.insert();
            id.setValue(nextId);
            mt.post();
            model.insert(model.begin() + p, nextId++);
            ASSERT_EQ(mt.recNo(), p + 1);
            break;
        case 2:  // remove row p
            mt.setRecNo(p + 1);
            // Has to be worked out before the erase, while model[p] is still the row about to go.
            cloneRowRemoved = model[size_t(p)] == cloneBefore;
            mt.remove();
            model.erase(model.begin() + p);
            if (!model.empty()) {
                // The row after the removed one moves up into index p; if the last row went, the
                // new last one is current. Removing p = 4 of 5 rows leaves 4, so index 3 is
                // expected.
                ASSERT_EQ(id.asInteger(), model[std::min(size_t(p), model.size() - 1)]);
            }
            break;
        case 3:  // edit row p
            mt.setRecNo(p + 1);
            mt.edit();
            mt.field("N").setValue(step);
            mt.post();
            ASSERT_EQ(mt.recNo(), p + 1);
            ASSERT_EQ(mt.field("N").asInteger(), step);
            break;
        // The braces limit the scope of the bookmark, since a jump to a later label may not pass
        // its initialisation.
        case 4: {  // bookmark row p, insert before it, come back
            mt.setRecNo(p + 1);
            const Bookmark b = mt.bookmark();
            const int was = id.asInteger();
            // Picks a record from 1 to p + 1, so the new row lands at or above the bookmarked one
            // and pushes it down by one.
            mt.setRecNo(int(rng.bounded(p + 1)) + 1);
            mt.insert();
            id.setValue(nextId);
            mt.post();
            // After the post the cursor is on the new row, so recNo() - 1 is its index in the
            // vector.
            model.insert(model.begin() + (mt.recNo() - 1), nextId++);
            mt.gotoBookmark(b);
            ASSERT_EQ(id.asInteger(), was);
            break;
        }
        default:  // move the clone
            if (!clone.isEmpty())
                clone.setRecNo(int(rng.bounded(clone.recordCount())) + 1);
            break;
        }
        ASSERT_EQ(mt.recordCount(), int(model.size())) << step;
        std::vector<int> filtered;
        for (int v : model)
            if (v % 3 != 0)
                filtered.push_back(v);
        ASSERT_EQ(clone.recordCount(), int(filtered.size())) << step;
        // The clone may change its row only when it moved itself (op 5), when its row was removed,
        // or when it had none before. In the other cases it must stand on the same ID.
        if (op != 5 && !cloneRowRemoved && cloneBefore != 0) {
            ASSERT_EQ(clone.field("ID").asInteger(), cloneBefore) << step;  // the clone keeps its row
        }
        // Reading back the full contents is costly, so it is done at 42 of the 4000 steps; the row
        // counts are compared each time.
        if (step % 97 == 0) {
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(idAt(mt, int(i)), model[i]) << step;
            for (size_t i = 0; i < filtered.size(); ++i)
                ASSERT_EQ(idAt(clone, int(i)), filtered[i]) << step;
        }
    }
}

// Posted values come back with their field type's own type and value, nulls apart from empty
// values, in every row of a table and after editing one row among others.
TEST(DataSetStore, StoredValuesKeepTheirTypeAndValue)
{
    MemTable mt;
    mt.addField("S", FieldType::String, 20);
    mt.addField("I", FieldType::Integer);
    mt.addField("L", FieldType::LargeInt);
    mt.addField("F", FieldType::Float);
    mt.addField("B", FieldType::Boolean);
    mt.addField("DT", FieldType::DateTime);
    mt.addField("D", FieldType::Date);
    mt.addField("T", FieldType::Time);
    mt.addField("BL", FieldType::Blob);
    mt.open();
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    // Values near the limits: the lowest int, the second lowest 64-bit number, the first day of
    // year 1 and the last millisecond of a day. The byte array holds a zero byte, so its length is
    // passed along.
    mt.appendRecord({QStringLiteral("Ñu"), -2147483647 - 1, QVariant::fromValue<qlonglong>(-9223372036854775807LL), -0.0,
                     false, dt, QDate(1, 1, 1), QTime(23, 59, 59, 999), QByteArray("\0a", 2)});
    // Empty text, zeros and empty bytes sit beside real nulls in the date columns, so the two
    // kinds can be told apart within one row.
    mt.appendRecord({QString(""), 0, QVariant::fromValue<qlonglong>(0), 0.0, true, QVariant(), QVariant(), QVariant(),
                     QByteArray()});
    mt.appendRecord({});
    // Listed in the order of the fields, as is the row of expected values, so one index c serves
    // for both and for the column.
    const int ids[] = {QMetaType::QString, QMetaType::Int, QMetaType::LongLong, QMetaType::Double, QMetaType::Bool,
                       QMetaType::QDateTime, QMetaType::QDate, QMetaType::QTime, QMetaType::QByteArray};
    const QVariantList first{QStringLiteral("Ñu"), int(-2147483647 - 1), QVariant::fromValue<qlonglong>(-9223372036854775807LL),
                             -0.0, false, dt, QDate(1, 1, 1), QTime(23, 59, 59, 999), QByteArray("\0a", 2)};
    for (int c = 0; c < 9; ++c) {
        const QVariant v = mt.valueAt(0, *mt.fields()[c]);
        // The type is checked on its own because QVariant compares numbers of different types by
        // value: an int 0 equals a 64-bit 0.
        EXPECT_EQ(v.typeId(), ids[c]) << c;
        EXPECT_EQ(v, first[c]) << c;
        EXPECT_TRUE(mt.valueAt(2, *mt.fields()[c]).isNull()) << c;
    }
    EXPECT_FALSE(mt.valueAt(1, mt.field("S")).isNull());
    EXPECT_EQ(mt.valueAt(1, mt.field("S")).toString(), "");
    EXPECT_TRUE(mt.valueAt(1, mt.field("DT")).isNull());
    EXPECT_EQ(mt.valueAt(1, mt.field("B")), QVariant(true));

    // Gives record 2 the same text that record 1 holds, then changes record 1. Record 2 must keep
    // its own text.
    mt.setRecNo(2);
    mt.edit();
    mt.field("S").setValue(QStringLiteral("Ñu"));
    mt.post();
    mt.setRecNo(1);
    mt.edit();
    mt.field("S").setValue(QStringLiteral("otro"));
    mt.field("DT").clear();
    mt.field("I").setValue(7);
    mt.post();
    EXPECT_EQ(mt.valueAt(0, mt.field("S")).toString(), "otro");
    EXPECT_TRUE(mt.valueAt(0, mt.field("DT")).isNull());
    EXPECT_EQ(mt.valueAt(0, mt.field("I")), QVariant(7));
    EXPECT_EQ(mt.valueAt(1, mt.field("S")).toString(), QStringLiteral("Ñu"));
    // L was not touched by the edit and must come through the post unchanged.
    EXPECT_EQ(mt.valueAt(0, mt.field("L")), QVariant::fromValue<qlonglong>(-9223372036854775807LL));
}

// Fields found by name once follow the dataset when its fields are replaced.
TEST(FieldCache, FollowsTheFieldsOfTheDataSet)
{
    QTemporaryDir dir;
    // Here B is an Integer in the first column, while in the table below it is a String in the
    // second, so neither an old position nor an old type would fit after the load.
    MemTable other;
    other.addField("B", FieldType::Integer);
    other.addField("C", FieldType::String, 5);
    other.open();
    other.appendRecord({7, QStringLiteral("x")});
    other.saveToFile(dir.filePath("otra.bin"));

    MemTable mt;
    mt.addField("A", FieldType::String, 5);
    mt.addField("B", FieldType::String, 5);
    mt.open();
    mt.appendRecord({QStringLiteral("a"), QStringLiteral("b")});
    FieldCache cache;
    // Compares addresses: the cache hands out the dataset's own Field, not a copy.
    EXPECT_EQ(&cache.field(mt, "B"), &mt.field("B"));
    EXPECT_EQ(cache.field(mt, "A").asString(), "a");
    EXPECT_THROW(cache.field(mt, "Z"), Exception);

    // Replaces the fields of the table, so a pointer remembered from before the load must not be
    // used again.
    mt.loadFromFile(dir.filePath("otra.bin"));
    EXPECT_EQ(&cache.field(mt, "B"), &mt.field("B"));
    EXPECT_EQ(cache.field(mt, "B").asInteger(), 7);
    // A was found through this cache before the load; the name must now fail as it would on the
    // dataset itself.
    EXPECT_THROW(cache.field(mt, "A"), Exception);
    // Another dataset through the same cache.
    EXPECT_EQ(cache.field(other, "C").asString(), "x");
}
