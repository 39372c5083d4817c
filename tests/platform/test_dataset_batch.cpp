// Rows made in a RowBatch and stored at once in a memory table: values, nulls, conversions,
// copies from another dataset's fields, the events that fire and those that do not, clones.
#include "base/Errors.h"
#include "dataset/CloneCursor.h"
#include "dataset/MemTable.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<MemTable> tabla()
{
    auto mt = std::make_unique<MemTable>(QStringLiteral("MT_lote"));
    mt->addField(QStringLiteral("ID"), FieldType::String, 10);
    mt->addField(QStringLiteral("N"), FieldType::Integer);
    mt->addField(QStringLiteral("G"), FieldType::LargeInt);
    mt->addField(QStringLiteral("X"), FieldType::Float);
    mt->addField(QStringLiteral("B"), FieldType::Boolean);
    mt->addField(QStringLiteral("F"), FieldType::DateTime);
    mt->addField(QStringLiteral("P"), FieldType::Blob);
    mt->open();
    return mt;
}

// One source row of every kind, for copies.
std::unique_ptr<MemTable> origen()
{
    auto o = std::make_unique<MemTable>(QStringLiteral("MT_origen"));
    o->addField(QStringLiteral("TEXTO"), FieldType::String, 10);
    o->addField(QStringLiteral("NUMERO"), FieldType::String, 10);
    o->addField(QStringLiteral("REAL"), FieldType::Float);
    o->addField(QStringLiteral("CUANDO"), FieldType::DateTime);
    o->addField(QStringLiteral("VACIO"), FieldType::Integer);
    o->open();
    o->appendRecord({QStringLiteral("A1"), QStringLiteral(" 7 "), 2.5, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), QVariant()});
    return o;
}

} // namespace

TEST(RowBatch, StoresValuesConvertedAsSetValueDoes)
{
    auto mt = tabla();
    RowBatch b(*mt);
    EXPECT_EQ(b.columnCount(), 7);
    EXPECT_EQ(b.column("x"), 3);
    EXPECT_THROW(b.column("NINGUNO"), Exception);
    b.addRow();
    b.set(0, QStringLiteral("R1"));
    b.set(1, QStringLiteral(" 12 "));
    b.set(2, 2.6);
    b.set(3, 4);
    b.set(4, QStringLiteral("true"));
    b.set(5, QStringLiteral("2024-03-01 10:20:30"));
    b.set(6, QStringLiteral("ñ"));
    b.addRow();
    b.set(0, QStringLiteral("R2"));
    b.set(1, 5);
    // A value that does not convert throws and leaves the one set before.
    EXPECT_THROW(b.set(1, QStringLiteral("abc")), Exception);
    EXPECT_THROW(b.set(2, 1e30), Exception);
    EXPECT_EQ(b.value(1), QVariant(5));
    b.set(4, true);
    b.set(4, QVariant());  // null sets null
    b.set(5, QDateTime());  // an invalid date is stored as null
    EXPECT_EQ(b.size(), 2);

    mt->appendRows(b);
    EXPECT_EQ(b.size(), 0);
    ASSERT_EQ(mt->recordCount(), 2);
    mt->first();
    EXPECT_EQ(mt->field("ID").asString(), "R1");
    EXPECT_EQ(mt->field("N").value(), QVariant(12));
    EXPECT_EQ(mt->field("G").value(), QVariant::fromValue<qlonglong>(3));
    EXPECT_EQ(mt->field("X").value(), QVariant(4.0));
    EXPECT_EQ(mt->field("B").value(), QVariant(true));
    EXPECT_EQ(mt->field("F").asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
    EXPECT_EQ(mt->field("P").asBytes(), QByteArray("\xc3\xb1"));
    mt->next();
    EXPECT_EQ(mt->field("ID").asString(), "R2");
    EXPECT_EQ(mt->field("N").asInteger(), 5);
    for (const char *n : {"G", "X", "B", "F", "P"})
        EXPECT_TRUE(mt->field(n).isNull()) << n;
}

TEST(RowBatch, CopiesAnotherDatasetsCurrentValues)
{
    auto mt = tabla();
    auto o = origen();
    o->first();
    RowBatch b(*mt);
    b.addRow();
    b.copy(0, o->field("TEXTO"));   // same type: the value as stored
    b.copy(1, o->field("NUMERO"));  // text into a number: converted
    b.copy(3, o->field("REAL"));
    b.copy(5, o->field("CUANDO"));
    b.copy(2, o->field("VACIO"));   // null stays null
    b.set(6, QByteArray("x"));
    b.copy(6, o->field("VACIO"));   // and clears what was set
    EXPECT_THROW(b.copy(4, o->field("TEXTO")), Exception);  // "A1" is no flag
    // A source in edit gives its edit buffer.
    o->edit();
    o->field("TEXTO").setValue(QStringLiteral("B2"));
    b.addRow();
    b.copy(0, o->field("TEXTO"));
    o->cancel();
    mt->appendRows(b);

    mt->first();
    EXPECT_EQ(mt->field("ID").asString(), "A1");
    EXPECT_EQ(mt->field("N").asInteger(), 7);
    EXPECT_EQ(mt->field("X").asFloat(), 2.5);
    EXPECT_EQ(mt->field("F").asDateTime(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(mt->field("G").isNull());
    EXPECT_TRUE(mt->field("P").isNull());
    EXPECT_TRUE(mt->field("B").isNull());
    mt->next();
    EXPECT_EQ(mt->field("ID").asString(), "B2");
    // The source row was not touched.
    EXPECT_EQ(o->field("TEXTO").asString(), "A1");
}

TEST(RowBatch, NoEditingEventsOneScrollAndOneInsertSignal)
{
    auto mt = tabla();
    mt->appendRecord({QStringLiteral("A")});
    mt->first();
    QStringList log;
    mt->beforeInsert = [&](DataSet &) { log << "beforeInsert"; };
    mt->onNewRecord = [&](DataSet &) { log << "new"; };
    mt->beforePost = [&](DataSet &) { log << "beforePost"; };
    mt->afterPost = [&](DataSet &) { log << "afterPost"; };
    mt->onFieldChange = [&](Field &) { log << "change"; };
    mt->afterScroll = [&](DataSet &d) { log << "scroll:" + d.field("ID").asString(); };
    CloneCursor clon(*mt, QStringLiteral("clon"));
    clon.first();
    QSignalSpy insertados(mt.get(), &DataSet::rowsInserted);
    QSignalSpy fila(mt.get(), &DataSet::currentRowChanged);
    QSignalSpy insertadosClon(&clon, &DataSet::rowsInserted);

    RowBatch b(*mt);
    for (const char *id : {"B", "C", "D"}) {
        b.addRow();
        b.set(0, QString::fromLatin1(id));
    }
    b.addRow();
    b.dropRow();
    mt->appendRows(b);

    EXPECT_EQ(log.join(' '), "scroll:D");
    ASSERT_EQ(insertados.count(), 1);
    EXPECT_EQ(insertados.at(0).at(0).toInt(), 1);
    EXPECT_EQ(insertados.at(0).at(1).toInt(), 3);
    ASSERT_EQ(fila.count(), 1);
    EXPECT_EQ(fila.at(0).at(0).toInt(), 3);
    EXPECT_EQ(mt->recNo(), 4);
    EXPECT_FALSE(mt->eof());
    // The clone sees the rows and stays where it was.
    ASSERT_EQ(insertadosClon.count(), 1);
    EXPECT_EQ(clon.recordCount(), 4);
    EXPECT_EQ(clon.field("ID").asString(), "A");
    // New rows have their own identities.
    const Bookmark d = mt->bookmark();
    mt->prior();
    EXPECT_NE(mt->bookmark().id, d.id);
    mt->gotoBookmark(d);
    EXPECT_EQ(mt->field("ID").asString(), "D");

    // With controls off the grids hear one reset when they come back.
    log.clear();
    insertados.clear();
    QSignalSpy reinicios(mt.get(), &DataSet::dataReset);
    mt->disableControls();
    b.addRow();
    b.set(0, QStringLiteral("E"));
    mt->appendRows(b);
    EXPECT_EQ(insertados.count(), 0);
    EXPECT_EQ(reinicios.count(), 0);
    mt->enableControls();
    EXPECT_EQ(reinicios.count(), 1);
    EXPECT_EQ(mt->recordCount(), 5);
    EXPECT_EQ(log.join(' '), "scroll:E");

    // An empty batch changes nothing.
    log.clear();
    mt->appendRows(b);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(mt->recordCount(), 5);
}

TEST(RowBatch, PostsAnOpenEditFirstAndRefusesWhatItCannotStore)
{
    auto mt = tabla();
    mt->append();
    mt->field("ID").setValue(QStringLiteral("EDIT"));
    RowBatch b(*mt);
    b.addRow();
    b.set(0, QStringLiteral("LOTE"));
    mt->appendRows(b);
    EXPECT_EQ(mt->state(), DataSetState::Browse);
    ASSERT_EQ(mt->recordCount(), 2);
    mt->first();
    EXPECT_EQ(mt->field("ID").asString(), "EDIT");
    mt->next();
    EXPECT_EQ(mt->field("ID").asString(), "LOTE");

    // A batch made for another table is refused and keeps its rows.
    auto otra = tabla();
    RowBatch ajeno(*otra);
    ajeno.addRow();
    EXPECT_THROW(mt->appendRows(ajeno), Exception);
    EXPECT_EQ(ajeno.size(), 1);
    EXPECT_EQ(mt->recordCount(), 2);

    // A read-only field takes no value (null still sets), and nothing else.
    mt->field("N").setReadOnly(true);
    b.addRow();
    EXPECT_THROW(b.set(1, 3), Exception);
    EXPECT_NO_THROW(b.set(1, QVariant()));
    EXPECT_THROW(b.set(9, 1), Exception);
    RowBatch vacio(*mt);
    EXPECT_THROW(vacio.set(0, QStringLiteral("x")), Exception);

    // A closed table takes no rows.
    mt->close();
    EXPECT_THROW(mt->appendRows(b), Exception);
}
