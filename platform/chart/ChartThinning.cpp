/*
 * Picks the points of a line series worth drawing at a given pixel width. Both keep() functions
 * map x to a column through Columns, split the points into runs of one column and hand each run to
 * keepRun(). The free function scans every point; Series prepares block extremes once and searches
 * for the run ends instead.
 */
#include "ChartThinning.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBlock = 64;

struct Columns {
    double x0, x1, scale;
    int columns;
    Columns(double x0_, double x1_, int columns_)
        : x0(x0_), x1(x1_), scale(x1_ > x0_ ? columns_ / (x1_ - x0_) : 0.0), columns(columns_)
    {
    }
    // -1 left of the range (and for NaN), `columns` right of it.
    long long of(double x) const
    {
        // Written as a negation so that NaN, for which x >= x0 is false, lands here too.
        if (!(x >= x0))
            return -1;
        if (x > x1)
            return columns;
        // x == x1 computes to `columns` and is clamped into the last one: with range 0 to 100 and
        // 50 columns, 7 gives 3 and 100 gives 49. An empty range has scale 0, so its points share
        // column 0.
        return std::min<long long>(columns - 1, (long long)((x - x0) * scale));
    }
};

void keepRun(std::vector<int> &out, int first, int lo, int hi, int last)
{
    // One point can fill several roles: first 5, lowest 5, highest 7, last 9 gives 5, 7, 9.
    int idx[4] = {first, lo, hi, last};
    std::sort(idx, idx + 4);
    for (int k = 0; k < 4; ++k)
        if (k == 0 || idx[k] != idx[k - 1])
            out.push_back(idx[k]);
}

std::vector<int> all(int n)
{
    std::vector<int> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = i;
    return out;
}

} // namespace

std::vector<int> ChartThinning::keep(const double *xs, const double *ys, int n, double x0, double x1, int columns)
{
    if (n <= 0)
        return {};
    if (columns < 1 || n <= columns * 4)
        return all(n);
    std::vector<int> out;
    out.reserve(size_t(columns) * 4 + 8);
    const Columns cols(x0, x1, columns);
    int first = 0, lo = 0, hi = 0;
    long long col = cols.of(xs[0]);
    for (int i = 1; i < n; ++i) {
        const long long c = cols.of(xs[i]);
        if (c != col) {
            keepRun(out, first, lo, hi, i - 1);
            col = c;
            first = lo = hi = i;
            continue;
        }
        // Strict comparisons keep the first of equal values, as Series does, so both ways choose
        // the same indexes.
        if (ys[i] < ys[lo])
            lo = i;
        if (ys[i] > ys[hi])
            hi = i;
    }
    keepRun(out, first, lo, hi, n - 1);
    return out;
}

ChartThinning::Series::Series(std::vector<double> xs, std::vector<double> ys) : m_xs(std::move(xs)), m_ys(std::move(ys))
{
    const size_t n = std::min(m_xs.size(), m_ys.size());
    m_xs.resize(n);
    m_ys.resize(n);
    // Equal neighbours still count as ascending; a NaN does not, since the search in keep() needs
    // ordered x.
    for (size_t i = 0; i < n && m_ascending; ++i)
        m_ascending = !std::isnan(m_xs[i]) && (i == 0 || m_xs[i - 1] <= m_xs[i]);
    if (!m_ascending)
        return;
    // A last partial block gets no entry; extremes() reads those points one by one.
    const size_t blocks = n / kBlock;
    m_blocks.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        int lo = int(b * kBlock), hi = lo;
        for (int i = lo + 1; i < int((b + 1) * kBlock); ++i) {
            if (m_ys[size_t(i)] < m_ys[size_t(lo)])
                lo = i;
            if (m_ys[size_t(i)] > m_ys[size_t(hi)])
                hi = i;
        }
        m_blocks[b] = Block{lo, hi, m_ys[size_t(lo)], m_ys[size_t(hi)]};
    }
}

// Needs from < to. For 10 to 200 it visits 11 to 63 singly, takes blocks 1 and 2 for 64 to 191,
// then visits 192 to 199.
void ChartThinning::Series::extremes(int from, int to, int &lo, int &hi) const
{
    const double *ys = m_ys.data();
    lo = hi = from;
    double low = ys[from], high = low;
    auto visit = [&](int i) {
        const double y = ys[i];
        if (y < low) {
            low = y;
            lo = i;
        }
        if (y > high) {
            high = y;
            hi = i;
        }
    };
    int i = from + 1;
    for (; i < to && i % kBlock != 0; ++i)
        visit(i);
    for (; i + kBlock <= to; i += kBlock) {
        const Block &b = m_blocks[size_t(i / kBlock)];
        if (b.low < low) {
            low = b.low;
            lo = b.lo;
        }
        if (b.high > high) {
            high = b.high;
            hi = b.hi;
        }
    }
    for (; i < to; ++i)
        visit(i);
}

std::vector<int> ChartThinning::Series::keep(double x0, double x1, int columns) const
{
    const int n = size();
    if (!m_ascending)
        return ChartThinning::keep(m_xs.data(), m_ys.data(), n, x0, x1, columns);
    if (n <= 0)
        return {};
    if (columns < 1 || n <= columns * 4)
        return all(n);
    std::vector<int> out;
    out.reserve(size_t(columns) * 4 + 8);
    const Columns cols(x0, x1, columns);
    const double *xs = m_xs.data();
    int i = 0;
    while (i < n) {
        const long long c = cols.of(xs[i]);
        // The run of this column ends at the first point of a later column: galloping from here
        // keeps the search near the points just read.
        auto later = [&](double x) { return cols.of(x) > c; };
        // For a run of 11 points from index 0, `above` tries 1, 2, 4, 8 and 16; 16 is later, so
        // the search covers 9 to 15 and finds 11.
        int below = i, step = 1, above = i + 1;
        while (above < n && !later(xs[above])) {
            below = above;
            step *= 2;
            above = i + step;
        }
        above = std::min(above, n);
        // The search range may be empty; end is then below + 1, so each round advances by at least
        // one point.
        const int end = int(std::partition_point(xs + below + 1, xs + above, [&](double x) { return !later(x); }) - xs);
        int lo, hi;
        extremes(i, end, lo, hi);
        keepRun(out, i, lo, hi, end - 1);
        i = end;
    }
    return out;
}

QList<QPointF> ChartThinning::Series::thin(double x0, double x1, int columns) const
{
    const std::vector<int> kept = keep(x0, x1, columns);
    QList<QPointF> pts;
    pts.reserve(qsizetype(kept.size()));
    for (int i : kept)
        pts.append(QPointF(m_xs[size_t(i)], m_ys[size_t(i)]));
    return pts;
}
