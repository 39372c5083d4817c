// Rewriting :name parameters to bound positional ones, and telling reads from writes.
#include "base/Errors.h"
#include "dataset/SqlText.h"

#include <gtest/gtest.h>

TEST(SqlText, RewritesParametersToBoundPlaceholders)
{
    // `sql` is the input, `text` the expected rewrite and `bound` the values in placeholder order;
    // `name` labels a failing row.
    struct Case {
        const char *name;
        const char *sql;
        const char *text;
        QVariantList bound;
    };
    // The keys are lower case because the lookup below lowers the name it is asked for. A name
    // that is not here, such as `zeta`, gives an invalid QVariant, which is what the null cases
    // expect to be bound.
    const QVariantMap values = {
        {"a", 5},
        {"ids", QVariantList{1, 2, 3}},
        {"ninguno", QVariantList{}},
        {"nombres", QStringList{"x", "y"}},
        {"d", "valor"},
        {"old_codigo", 9},
        {"fec_ini2", "2024"},
    };
    // A list grows its placeholder: `:ids` with 1, 2, 3 becomes `?, ?, ?` and binds three values.
    // An empty list still leaves one `?`, bound to null, so that `in (?)` remains valid SQL and
    // matches no row.
    const Case cases[] = {
        {"one name twice", "select :a, :a + 1", "select ?, ? + 1", {5, 5}},
        {"names ignore case", "where x = :A or y = :a", "where x = ? or y = ?", {5, 5}},
        {"IN list, one placeholder per value", "where x in (:ids)", "where x in (?, ?, ?)", {1, 2, 3}},
        {"empty IN list binds one null", "where x in (:ninguno)", "where x in (?)", {QVariant()}},
        {"text list", "where n in (:nombres)", "where n in (?, ?)", {"x", "y"}},
        {"quoted texts and names are left alone", "select ':a', \":a\", `:a` from t where d = :d",
         "select ':a', \":a\", `:a` from t where d = ?", {"valor"}},
        {"escaped quotes", "select 'it''s :a', 'b\\':a', :d", "select 'it''s :a', 'b\\':a', ?", {"valor"}},
        {"comments are left alone", "select 1 -- :a\n, :d # :a\n /* :a */ + :a",
         "select 1 -- :a\n, ? # :a\n /* :a */ + ?", {"valor", 5}},
        {"assignment and double colon", "set @v := :a, @w = x::y", "set @v := ?, @w = x::y", {5}},
        {"times in texts", "where h >= '00:00:00' and x = :a", "where h >= '00:00:00' and x = ?", {5}},
        {"old values and digits", "where codigo = :Old_CODIGO and f = :fec_ini2", "where codigo = ? and f = ?",
         {9, "2024"}},
        {"a missing value binds null", "where z = :zeta", "where z = ?", {QVariant()}},
        {"a lone colon", "select 'a' :", "select 'a' :", {}},
    };
    for (const Case &c : cases) {
        const SqlText::Parsed p = SqlText::parse(QString::fromUtf8(c.sql));
        QVariantList bound;
        // `positional` asks the lambda for values and fills `bound` through the reference, so text
        // and values are compared together; an extra or swapped value would shift the later
        // parameters.
        const QString text = SqlText::positional(p, [&](const QString &n) { return values.value(n.toLower()); }, bound);
        EXPECT_EQ(text.toStdString(), c.text) << c.name;
        EXPECT_EQ(bound, c.bound) << c.name;
    }
    // Names are unique without regard to case and keep their first spelling and order, while
    // placeholders count each use: `:ID, :id, :Otro` gives two names and three placeholders.
    const SqlText::Parsed twice = SqlText::parse(QStringLiteral("select :ID, :id, :Otro"));
    EXPECT_EQ(twice.names, (QStringList{"ID", "Otro"}));
    EXPECT_EQ(twice.placeholders.size(), 3u);
    // A bare `?` in the input is refused, as it could not be told from the placeholders the
    // rewrite makes. Inside quotes it is plain text and passes.
    EXPECT_THROW(SqlText::parse(QStringLiteral("select * from t where a = ?")), Exception);
    EXPECT_NO_THROW(SqlText::parse(QStringLiteral("select '?' from t")));
}

TEST(SqlText, ReadsAndWrites)
{
    struct Case {
        const char *sql;
        bool read;
    };
    // The first word does not settle it: after `with` the main statement decides, a quoted
    // 'delete' is ignored, and `into outfile` turns a select into a write. An empty text is not a
    // read.
    const Case cases[] = {
        {"select 1", true},
        {"  (SELECT 1)", true},
        {"/* nota */ select * from t", true},
        {"-- nota\nselect 1", true},
        {"show tables", true},
        {"describe t", true},
        {"with x as (select 1) select * from x", true},
        {"with x as (select 'delete') select * from x", true},
        {"with x as (select 1) update t join x set a = 1", false},
        {"update t set a = 1", false},
        {"insert into t values (1)", false},
        {"delete from t", false},
        {"replace into t values (1)", false},
        {"call proc()", false},
        {"select * into outfile '/tmp/x' from t", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlText::isRead(QString::fromUtf8(c.sql)), c.read) << c.sql;
}

TEST(SqlText, QuotesIdentifiers)
{
    // A dot splits the name into parts that are quoted one by one, and a backtick inside a name is
    // doubled.
    EXPECT_EQ(SqlText::quoteIdentifier("grupos"), "`grupos`");
    EXPECT_EQ(SqlText::quoteIdentifier("derozezed.grupos"), "`derozezed`.`grupos`");
    EXPECT_EQ(SqlText::quoteIdentifier("a`b"), "`a``b`");
}
