// Thinning of line series to pixel columns: which points each column keeps.
#include "chart/ChartThinning.h"

#include <cmath>
#include <random>
#include <gtest/gtest.h>

namespace {

// kept lists the expected indices into xs and ys, ascending; x0 to x1 is the visible range that
// gets cut into columns.
struct Case {
    const char *name;
    std::vector<double> xs;
    std::vector<double> ys;
    double x0, x1;
    int columns;
    std::vector<int> kept;
};

std::vector<double> range(int n, double from = 0)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

} // namespace

TEST(ChartThinning, KeepsFirstLowestHighestAndLastOfEveryColumn)
{
    const double nan = std::nan("");
    // With two columns over 0 to 10 the cut falls at x = 5: the ys 3 8 1 2 5 keep index 0 (first),
    // 1 (highest), 2 (lowest) and 4 (last), and index 3 goes. In a flat column the lowest and
    // highest fall on its ends, so two points remain. x1 itself still counts as visible: over 0 to
    // 6, index 9 (x = 6) ends the last column and index 8 is dropped. Eight points in two columns
    // are within four per column and stay whole.
    const Case cases[] = {
        {"one column", range(6), {5, 9, 1, 7, 3, 4}, 0, 5, 1, {0, 1, 2, 5}},
        {"two columns", range(10), {3, 8, 1, 2, 5, 6, 6, 0, 9, 4}, 0, 10, 2, {0, 1, 2, 4, 5, 7, 8, 9}},
        {"a flat column keeps its ends", range(10), {2, 2, 2, 2, 2, 7, 7, 7, 7, 7}, 0, 10, 2, {0, 4, 5, 9}},
        {"the spike of a column", range(10), {1, 1, 1, 500, 1, 1, 1, -300, 1, 1}, 0, 10, 2, {0, 3, 4, 5, 7, 9}},
        // Everything left of the range is one column, everything right of it another.
        {"outside the visible range", range(12, -3), {4, 0, 9, 1, 1, 1, 1, 1, 1, 6, 2, 8}, 0, 6, 2,
         {0, 1, 2, 3, 5, 6, 9, 10, 11}},
        // Lines go where the points go: a return to a column starts a new run.
        {"x going back", {0, 0.1, 5, 5.1, 0.2, 0.3, 5.2, 5.3, 0.4}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 10, 2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"points without x share one column", {nan, nan, nan, 0, 1, 2, 3, 4, 5}, {3, 1, 2, 0, 0, 0, 0, 0, 9}, 0, 10, 1,
         {0, 1, 2, 3, 8}},
        {"few points are all kept", range(8), {1, 9, 1, 9, 1, 9, 1, 9}, 0, 8, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"no columns keeps every point", range(5), {1, 2, 3, 4, 5}, 0, 5, 0, {0, 1, 2, 3, 4}},
        {"no points", {}, {}, 0, 1, 10, {}},
    };
    for (const Case &c : cases) {
        const std::vector<int> got =
            ChartThinning::keep(c.xs.data(), c.ys.data(), int(c.xs.size()), c.x0, c.x1, c.columns);
        EXPECT_EQ(got, c.kept) << c.name;
        // The kept series gives the same, by its own path when x ascends.
        const ChartThinning::Series series(c.xs, c.ys);
        EXPECT_EQ(series.keep(c.x0, c.x1, c.columns), c.kept) << c.name;
    }
}

TEST(ChartThinning, AMillionPointsComeDownToFourPerColumn)
{
    const int n = 1000000;
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = i;
        // The product reaches about 7.9e9, beyond a 32-bit int, hence LL. 7919 % 101 is 41 and 101
        // is prime, so 101 neighbouring points take 101 different values.
        ys[size_t(i)] = double((i * 7919LL) % 101); // 0..100, no column flat
    }
    // Two lone spikes among some 1250 points per column; picking points at a fixed step could lose
    // them.
    ys[654321] = 1e6;
    ys[123] = -1e6;
    const ChartThinning::Series series(xs, ys);
    ASSERT_TRUE(series.ascending());
    const QList<QPointF> pts = series.thin(0, n - 1, 800);
    // Four points per column is the ceiling; the floor is the two ends of a column.
    EXPECT_LE(pts.size(), 800 * 4);
    EXPECT_GE(pts.size(), 800 * 2);
    EXPECT_EQ(pts.first(), QPointF(0, 0));
    EXPECT_EQ(pts.last(), QPointF(999999, (999999LL * 7919) % 101));
    EXPECT_TRUE(pts.contains(QPointF(654321, 1e6)));
    EXPECT_TRUE(pts.contains(QPointF(123, -1e6)));
    // A point that is both first and lowest of its column must come out once, so x has to rise
    // strictly.
    for (qsizetype i = 1; i < pts.size(); ++i)
        ASSERT_LT(pts[i - 1].x(), pts[i].x()) << "order kept at " << i;
}

TEST(ChartThinning, BlockSearchKeepsWhatAPointByPointPassKeeps)
{
    // The fixed seed repeats the same 40 rounds on each run.
    std::mt19937 gen(11);
    for (int round = 0; round < 40; ++round) {
        const int n = 500 + int(gen() % 20000);
        std::vector<double> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
        double x = 0;
        for (int i = 0; i < n; ++i) {
            x += (gen() % 4 == 0) ? 0.0 : double(gen() % 100) / 10.0; // repeated x values too
            xs[size_t(i)] = x;
            ys[size_t(i)] = double(int(gen() % 50)) - 25;               // ties of lows and highs
        }
        const ChartThinning::Series series(xs, ys);
        ASSERT_TRUE(series.ascending());
        const int columns = 10 + int(gen() % 700);
        // The whole range, and a zoom on some part of it.
        const double a = xs.front() + (xs.back() - xs.front()) * (gen() % 50) / 100.0;
        const double b = a + (xs.back() - a) * (1 + gen() % 100) / 100.0;
        for (auto [x0, x1] : {std::pair{xs.front(), xs.back()}, std::pair{a, b}})
            ASSERT_EQ(series.keep(x0, x1, columns), ChartThinning::keep(xs.data(), ys.data(), n, x0, x1, columns))
                << "round " << round << " n " << n << " columns " << columns << " range " << x0 << ".." << x1;
    }
}
