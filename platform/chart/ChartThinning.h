#pragma once
// Thinning of long line series to the pixel columns of the plot: of each run of consecutive
// points that fall into one column, the first, the lowest, the highest and the last are kept (in
// their order), so the drawn line looks the same and no spike is lost.
#include <QList>
#include <QPointF>
#include <vector>

namespace ChartThinning {

// Indexes of the points kept when `n` points (xs, ys) are drawn `columns` pixel columns wide
// over the x range [x0, x1]. Points left of x0 share one column, as do those right of x1. With
// no more than `columns` * 4 points, or `columns` < 1, every index is kept.
std::vector<int> keep(const double *xs, const double *ys, int n, double x0, double x1, int columns);

// A series kept for drawing again and again (zoom, resize). With x in ascending order the points
// of each column are found by binary search and their lowest and highest through the extremes of
// blocks of points, so a thinning costs about the number of columns rather than of points; other
// series are thinned point by point as keep() does. The result is the same as keep()'s.
class Series {
public:
    Series() = default;
    Series(std::vector<double> xs, std::vector<double> ys);

    int size() const { return int(m_xs.size()); }
    const std::vector<double> &xs() const { return m_xs; }
    const std::vector<double> &ys() const { return m_ys; }
    bool ascending() const { return m_ascending; }

    std::vector<int> keep(double x0, double x1, int columns) const;
    QList<QPointF> thin(double x0, double x1, int columns) const;

private:
    void extremes(int from, int to, int &lo, int &hi) const;

    std::vector<double> m_xs;
    std::vector<double> m_ys;
    bool m_ascending = true;
    // The first lowest and highest point of each block of points, with their values.
    struct Block {
        int lo, hi;
        double low, high;
    };
    std::vector<Block> m_blocks;
};

} // namespace ChartThinning
