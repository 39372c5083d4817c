/*
 * Pins which texts convert to numbers and dates, and how dates are written back. The try functions
 * answer false for a bad text, while strToFloat, strToInt and strToDateTime throw an Exception
 * instead. Number texts run through tables that pair a text with its verdict and value; dates are
 * checked in both directions, day first. The tests share no state and can run in any order.
 */
#include "base/Convert.h"
#include "base/Errors.h"

#include <gtest/gtest.h>


TEST(Convert, ReadsNumbers)
{
    struct Case { const char *text; bool ok; double value; };
    // Blanks around a number, a bare leading or trailing point and an exponent are fine; a comma,
    // an inner blank, hexadecimal or an exponent without digits is refused.
    const Case cases[] = {
        {"12.5", true, 12.5},   {" -3 ", true, -3},   {"+.5", true, 0.5}, {"1.", true, 1},
        {"3.05E-5", true, 3.05e-5}, {"1e3", true, 1000}, {"", false, 0},  {"-", false, 0},
        {"1,5", false, 0},      {"1 000", false, 0},  {"1e", false, 0},  {"0x10", false, 0},
        {"nan", false, 0},      {"inf", false, 0},    {"1.2.3", false, 0},
        {"-76.950000", true, -76.95}, {"0.1", true, 0.1}, {"-.25", true, -0.25},
        {"12345678901234567890123.5", true, 12345678901234567890123.5}, {"+-1", false, 0},
    };
    for (const auto &c : cases) {
        // The value is compared only after a success, so the table promises nothing about v after
        // a refusal.
        double v = -99;
        EXPECT_EQ(Convert::tryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    try {
        Convert::strToFloat("x1");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), "EConvertError");
        EXPECT_EQ(e.message(), "'x1' is not a valid floating point value");
    }
}

TEST(Convert, ReadsWholeNumbers)
{
    struct Case { const char *text; bool ok; int value; };
    // Hexadecimal digits fill the 32 bits, so $FFFFFFFF reads as -1, while decimal 2147483648 is
    // one too many. The lowest int is written as a subtraction because 2147483648 does not fit an
    // int literal.
    const Case cases[] = {
        {"42", true, 42}, {" -7", true, -7}, {"$1F", true, 31}, {"0x10", true, 16}, {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
        {"4.0", false, 0}, {"$", false, 0}, {"", false, 0}, {"1e3", false, 0}, {"$G", false, 0},
    };
    for (const auto &c : cases) {
        int v = -99;
        EXPECT_EQ(Convert::tryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(Convert::strToInt("abc"), Exception);
}

TEST(Convert, DateTimeText)
{
    // Milliseconds are cut, not rounded: 9.999 seconds print as 09.
    EXPECT_EQ(Convert::dateTimeToStr(QDateTime(QDate(2024, 3, 7), QTime(4, 5, 9, 999))), "07/03/2024 04:05:09");
    EXPECT_EQ(Convert::dateTimeToStr(QDateTime(QDate(2024, 3, 7), QTime(0, 0))), "07/03/2024");
    // The time is left out at exact midnight only; one millisecond later it prints, though as
    // 00:00:00.
    EXPECT_EQ(Convert::dateTimeToStr(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 0, 1))), "07/03/2024 00:00:00");
    // An invalid date-time prints as 30/12/1899.
    EXPECT_EQ(Convert::dateTimeToStr(QDateTime()), "30/12/1899");
    EXPECT_EQ(Convert::strToDateTime("7/3/2024 4:05"), QDateTime(QDate(2024, 3, 7), QTime(4, 5)));
    EXPECT_EQ(Convert::strToDateTime("07/03/2024 04:05:09.5"), QDateTime(QDate(2024, 3, 7), QTime(4, 5, 9, 500)));
    EXPECT_EQ(Convert::strToDateTime("31/12/2024"), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_THROW(Convert::strToDateTime("2024-03-07"), Exception);
    EXPECT_THROW(Convert::strToDateTime("32/01/2024"), Exception);
    EXPECT_THROW(Convert::strToDateTime("01/01/2024 25:00"), Exception);
    // The separator is any run of blanks; seconds and fractions are optional, in that order.
    EXPECT_EQ(Convert::strToDateTime(" 19/12/2026\t 23:59:58 "), QDateTime(QDate(2026, 12, 19), QTime(23, 59, 58)));
    // The fraction counts as decimals of a second: .067 is 67 ms, and .5 above is 500 ms.
    EXPECT_EQ(Convert::strToDateTime("1/2/2026 3:04:05.067"), QDateTime(QDate(2026, 2, 1), QTime(3, 4, 5, 67)));
    EXPECT_EQ(Convert::strToDateTime("1/2/26"), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    // The literal with \x01 is split in two because a hex escape would otherwise swallow the
    // digits of 10:00.
    for (const char *mal : {"01/01/2024 10:00:", "01/01/2024 10:00:00.", "01/01/2024 10:00:00.1234", "001/01/2024",
                            "01/01/20245", "01/01/202410:00", "01/01/2024\x01" "10:00", "01/01/2024 10"})
        EXPECT_THROW(Convert::strToDateTime(QString::fromLatin1(mal)), Exception) << mal;
    // Digits of other scripts are not read as numbers.
    EXPECT_THROW(Convert::strToDateTime(QString::fromUtf8("\u0661/01/2024")), Exception);
}

TEST(Convert, TrimAndSpanishNames)
{
    EXPECT_EQ(Convert::trim(QString::fromUtf8("\t\r EVENTO GEOCERCA \n\x01")), "EVENTO GEOCERCA");
    EXPECT_EQ(Convert::trim(QString::fromUtf8("\u00A0x\u00A0")), QString::fromUtf8("\u00A0x\u00A0")); // only codes up to 32
    EXPECT_EQ(Convert::monthName(1), "enero");
    EXPECT_EQ(Convert::monthName(9), "septiembre");
    // A month or day number out of range gives an empty text, not an exception.
    EXPECT_EQ(Convert::monthName(13), "");
    // Days count from Monday as 1, so 3 is Wednesday and 7 is Sunday.
    EXPECT_EQ(Convert::dayName(3), QString::fromUtf8("miércoles"));
    EXPECT_EQ(Convert::dayName(7), "domingo");
    EXPECT_EQ(Convert::dayName(0), "");
}
