/*
 * Pins two conversions of doubles, rounding to a given number of decimals and the shortest general
 * text, by running tables of inputs against expected results.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

TEST(Numbers, RoundsHalvesToEven)
{
    struct Case { double x; int d; double want; };
    // 1.25 is exact in binary, a true tie, so its last digit goes to the even 2; -0.125 likewise
    // gives -0.12.
    const Case cases[] = {
        {0.5, 0, 0}, {1.5, 0, 2}, {2.5, 0, 2}, {-2.5, 0, -2}, {3.49, 0, 3},
        {1.25, 1, 1.2}, {1.35, 1, 1.4}, {12.3456, 2, 12.35}, {-0.125, 2, -0.12},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Numbers::roundTo(c.x, c.d), c.want) << c.x << " to " << c.d;
    EXPECT_EQ(Numbers::roundInt(4.5), 4);
    EXPECT_EQ(Numbers::roundInt(5.5), 6);
}

TEST(Numbers, GeneralForm)
{
    struct Case { double x; const char *want; };
    // At most 15 significant digits are kept: a 15-digit integer stays plain, a 16-digit one turns
    // to E15. Small values switch between 0.0001 and 0.00001.
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-12.5, "-12.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-0.000012, "-1.2E-5"},
        {0.0000305, "3.05E-5"},
        {2.0 / 3.0 * 100, "66.6666666666667"},
        {1e20, "1E20"},
        {100, "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Numbers::general(c.x).toStdString(), c.want) << c.x;
}
