/*
 * Checks how grid values become text through Delphi-like patterns, how those patterns are carried
 * over to a spreadsheet, and how the grid's filter matches text. The type of the value decides
 * whether a pattern applies; when it does not, the standard text is used. The spreadsheet tests
 * cover both halves of an exported cell, the format string and the serial number of a date. The
 * filter test is separate and only calls the static matching function.
 */
#include "grid/GridFilterModel.h"
#include "grid/GridFormat.h"

#include <gtest/gtest.h>

TEST(GridFormat, NumberPatterns)
{
    struct Case {
        double value;
        const char *pattern;
        const char *text;
    };
    // Ties go to the even digit: 0.5 gives 0, 1.5 gives 2, and 42.125 with two decimals gives
    // 42.12. Sections split by ";" serve positive, negative and zero values, and the negative
    // section brings its own sign, so -7 with "0;(0)" is "(7)" without a minus. A "#" prints no
    // padding zero, hence ".25". An empty pattern gives 15 significant digits.
    const Case cases[] = {
        {1234.5, "0.00", "1234.50"},
        {1234.5, "#,##0", "1,234"},       // half to even
        {1235.5, "#,##0", "1,236"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {12.345, "$ 0.00", "$ 12.34"},     // 12.345 is stored just below the half
        {0.5, "0", "0"},
        {1.5, "0", "2"},
        {-3.256, "0.00", "-3.26"},
        {-0.001, "0.00", "0.00"},          // no sign on a rounded zero
        {5, "SUMA = 0", "SUMA = 5"},
        {3, "0 \"km\"", "3 km"},
        {0.25, "#.##", ".25"},
        {-7, "0;(0)", "(7)"},
        {0, "0.00;-0.00;\"cero\"", "cero"},
        {1.0 / 3, "", "0.333333333333333"},
        {42, "0.0#", "42.0"},
        {42.125, "0.0#", "42.12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridFormat::number(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
            << c.value << " " << c.pattern;
}

TEST(GridFormat, DatePatternsInSpanish)
{
    // Single-digit parts and 45 milliseconds make missing padding visible, and an hour past noon
    // tells the 12-hour clock from the 24-hour one.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case {
        const char *pattern;
        const char *text;
    };
    // "mm" is the month unless it follows the hours, while "nn" is minutes. An am/pm mark turns hh
    // into the 12-hour clock, so 14 becomes 02. The day and the month both shorten to "mar", for
    // martes and marzo.
    const Case cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {"hh:mm", "14:07"},              // m after h is minutes
        {"d/m/yy", "5/3/24"},
        {"dddd d \"de\" mmmm", "martes 5 de marzo"},
        {"ddd mmm", "mar mar"},
        {"dd-mm-yy hh:nn", "05-03-24 14:07"},
        {"hh:nn am/pm", "02:07 pm"},
        {"ss.zzz", "09.045"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridFormat::dateTime(t, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
}

TEST(GridFormat, StandardTextAndColumnText)
{
    EXPECT_EQ(GridFormat::standardText(QVariant()), "");
    EXPECT_EQ(GridFormat::standardText(true), "True");
    EXPECT_EQ(GridFormat::standardText(false), "False");
    // The sum is stored as 0.30000000000000004, so the text must be rounded before its last digits
    // show.
    EXPECT_EQ(GridFormat::standardText(0.1 + 0.2), "0.3");
    EXPECT_EQ(GridFormat::standardText(qlonglong(12)), "12");
    // A time of exactly midnight is left out of the text; the next line shows that other times are
    // kept.
    EXPECT_EQ(GridFormat::standardText(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), "02/01/2024");
    EXPECT_EQ(GridFormat::standardText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "02/01/2024 03:04:05");
    EXPECT_EQ(GridFormat::standardText(QDate(2024, 1, 2)), "02/01/2024");
    EXPECT_EQ(GridFormat::standardText(QTime(3, 4, 5)), "03:04:05");
    // A number format leaves texts and dates alone, a date format leaves numbers alone.
    EXPECT_EQ(GridFormat::text(QStringLiteral("abc"), QStringLiteral("0.00")), "abc");
    EXPECT_EQ(GridFormat::text(2.5, QStringLiteral("dd/mm/yyyy")), "2.5");
    EXPECT_EQ(GridFormat::text(QDate(2024, 1, 2), QStringLiteral("0.00")), "02/01/2024");
    EXPECT_EQ(GridFormat::text(QDate(2024, 1, 2), QStringLiteral("dd-mm")), "02-01");
}

TEST(GridFormat, SpreadsheetFormats)
{
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("0.00"), 1.0), "0.00");
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("#,##0"), 1.0), "#,##0");
    // Literal text, its blank included, must be quoted for the spreadsheet, or its letters could
    // be read as format codes.
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("$ 0.00"), 1.0), "\"$ \"0.00");
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("SUMA = 0"), 1.0), "\"SUMA = \"0");
    EXPECT_EQ(GridFormat::excelFormat(QString(), 1.0), "");
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("0.00"), QStringLiteral("x")), "");
    // Spreadsheet formats have no "nn": minutes are "mm" placed after the hours, so the code has
    // to be translated.
    EXPECT_EQ(GridFormat::excelFormat(QStringLiteral("dd/mm/yyyy hh:nn"), QDateTime::currentDateTime()), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(GridFormat::excelFormat(QString(), QDate(2024, 1, 1)), "dd/mm/yyyy");
    EXPECT_EQ(GridFormat::excelFormat(QString(), QDateTime::currentDateTime()), "dd/mm/yyyy hh:mm:ss");
    // Spreadsheets count a 29 February 1900 that did not exist as day 60, so 1 March is 61.
    EXPECT_DOUBLE_EQ(GridFormat::excelSerial(QDate(1900, 3, 1)), 61.0);
    // The whole part counts days and the fraction is the part of the day: noon adds 0.5, and 6:00
    // alone is 6/24 = 0.25.
    EXPECT_DOUBLE_EQ(GridFormat::excelSerial(QDateTime(QDate(2024, 1, 1), QTime(12, 0))), 45292.5);
    EXPECT_DOUBLE_EQ(GridFormat::excelSerial(QTime(6, 0)), 0.25);
}

TEST(GridFilter, LikePatterns)
{
    // "%" stands for any run of characters and "_" for exactly one, so "a_c" takes "a1c" but not
    // "a12c". Case is ignored.
    EXPECT_TRUE(GridFilterModel::like(QStringLiteral("ABC-12-X"), QStringLiteral("%12%")));
    EXPECT_TRUE(GridFilterModel::like(QStringLiteral("abc"), QStringLiteral("%B%")));
    EXPECT_TRUE(GridFilterModel::like(QStringLiteral("a1c"), QStringLiteral("a_c")));
    EXPECT_FALSE(GridFilterModel::like(QStringLiteral("a12c"), QStringLiteral("a_c")));
    EXPECT_FALSE(GridFilterModel::like(QStringLiteral("x"), QStringLiteral("%12%")));
    // Regular-expression characters are plain text.
    EXPECT_TRUE(GridFilterModel::like(QStringLiteral("(1+1)*2"), QStringLiteral("%(1+1)*%")));
    // Read as a regular expression this pattern would match, so the refusal proves that the
    // characters are escaped.
    EXPECT_FALSE(GridFilterModel::like(QStringLiteral("11112"), QStringLiteral("%(1+1)*%")));
    // "%" must also run across a line break, which a plain dot in a regular expression does not.
    EXPECT_TRUE(GridFilterModel::like(QStringLiteral("línea\nsegunda"), QStringLiteral("%seg%")));
}
