/*
 * Draws the rows of a dataset as a pie, bar, column or line chart. Most setters store their value
 * and queue one refresh(), which clears the chart, reads the rows into m_labels and m_numbers (or
 * m_lines for lines) and then builds series and axes from them. Reading must come before building,
 * since the builders index those lists by the position in m_values. Whenever the plot area
 * changes, the lines are thinned again, the bar marks moved and the pie labels laid out, so guard
 * flags stop these steps from calling themselves.
 */
#include "ChartView.h"

#include "ChartThinning.h"
#include "dataset/DataSet.h"
#include "grid/GridFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kNoWidthGuess = 1000; // pixel columns assumed before the chart is laid out

bool isTemporalField(const Field *f)
{
    return f && (f->type() == FieldType::DateTime || f->type() == FieldType::Date || f->type() == FieldType::Time);
}

// Local moments to milliseconds since the epoch. The offset from UTC is looked up once per
// quarter hour of local time (a lookup reads the time-zone rules and is slow); quarters within
// hours of a change of offset are converted moment by moment.
class EpochCache {
public:
    double epoch(const QDateTime &t)
    {
        // Only local times share the cached offset; other time specs convert directly.
        if (t.timeSpec() != Qt::LocalTime)
            return double(t.toMSecsSinceEpoch());
        // The wall clock reading as milliseconds since 1970-01-01 00:00, with no offset applied
        // yet.
        const qint64 local = (t.date().toJulianDay() - kEpochDay) * kDay + t.time().msecsSinceStartOfDay();
        // Division rounded down, also before 1970: local -1 gives quarter -1, where plain division
        // would give 0 and mix two quarters.
        const qint64 quarter = local >= 0 ? local / kQuarter : (local - kQuarter + 1) / kQuarter;
        if (quarter != m_quarter) {
            m_quarter = quarter;
            // Steady when the offset holds for hours around the quarter: near a change of the
            // clocks a local time may be missing or repeated, and the moment itself knows which.
            const qint64 from = quarter * kQuarter;
            const qint64 offset = offsetAt(from);
            // The offset must agree at the start and end of the quarter and three hours before and
            // after it; one differing or invalid probe sends the whole quarter down the slow path.
            m_steady = offset != kInvalid && offsetAt(from + kQuarter - 1) == offset && offsetAt(from - kMargin) == offset &&
                       offsetAt(from + kMargin) == offset;
            m_offset = offset;
        }
        // The offset is local minus UTC, so 01:00 on 1970-01-01 at UTC+1 is 3600000 - 3600000 = 0.
        return m_steady ? double(local - m_offset) : double(t.toMSecsSinceEpoch());
    }

private:
    static constexpr qint64 kDay = 86400000;
    static constexpr qint64 kQuarter = 900000;
    static constexpr qint64 kEpochDay = 2440588; // Julian day of 1970-01-01
    static constexpr qint64 kMargin = 3 * 3600000;
    // Lies far outside any real offset, so it cannot be mistaken for one.
    static constexpr qint64 kInvalid = std::numeric_limits<qint64>::min();

    static qint64 offsetAt(qint64 local)
    {
        // Rounded down like the quarter, which keeps the time of day passed below between 0 and
        // kDay - 1.
        const qint64 day = local >= 0 ? local / kDay : (local - kDay + 1) / kDay;
        const QDateTime t(QDate::fromJulianDay(day + kEpochDay), QTime::fromMSecsSinceStartOfDay(int(local - day * kDay)));
        return t.isValid() ? local - t.toMSecsSinceEpoch() : kInvalid;
    }

    // No real moment falls into this quarter, so the first call looks the offset up.
    qint64 m_quarter = std::numeric_limits<qint64>::min();
    qint64 m_offset = 0;
    bool m_steady = false;
};

// An x value: milliseconds since the epoch for moments and dates, since midnight for times.
bool xValue(const QVariant &v, double &out, EpochCache &cache)
{
    // A null leaves `out` untouched; readCategories() relies on this to keep its infinity for rows
    // without an x.
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return false;
        out = cache.epoch(t);
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return false;
        // startOfDay() gives the first moment that exists on that date, as some zones skip
        // midnight when the clocks change.
        out = cache.epoch(d.startOfDay());
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return false;
        out = double(t.msecsSinceStartOfDay());
        return true;
    }
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        // NaN and infinity are refused because they would spoil the axis range and the order of
        // the points.
        return ok && std::isfinite(out);
    }
    }
}

bool number(const QVariant &v, double &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    // As in xValue(), a value that is not finite counts as no number at all.
    return ok && std::isfinite(out);
}

// Category axes need distinct texts; repeated labels get invisible zero-width spaces added.
QStringList distinctTexts(const QStringList &labels)
{
    QStringList out;
    out.reserve(labels.size());
    QHash<QString, int> seen;
    for (const QString &l : labels) {
        QString t = l;
        // Repeats until the text is unused: of three labels A, the second gets one space and the
        // third two.
        while (seen.contains(t))
            t += QChar(0x200B);
        seen.insert(t, 1);
        out << t;
    }
    return out;
}

// Ascending order of group keys: numbers and moments by value, texts ignoring case.
bool keyLess(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    // Nulls come first. Two nulls are equal, so the answer is false both ways, as a sort requires.
    if (an || bn)
        return an && !bn;
    if (GridFormat::isNumber(a) && GridFormat::isNumber(b))
        return a.toDouble() < b.toDouble();
    if (GridFormat::isTemporal(a) && GridFormat::isTemporal(b)) {
        double x = 0, y = 0;
        EpochCache cache;
        xValue(a, x, cache);
        xValue(b, y, cache);
        return x < y;
    }
    // Also the way for mixed kinds, such as a number against a text.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
}

} // namespace

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // Remembered before any raise, so unraiseAxisLabels() can return to exactly this margin.
    m_baseBottom = m_chart->margins().bottom();
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        thin();
        placeMarks();
        layoutPies();
        // Only slanted labels need the check. It is queued so that it measures the finished layout
        // rather than changing margins in the middle of one, and the flag keeps several changes
        // from queuing it twice.
        if (!m_fitPending && m_labelAngle != 0) {
            m_fitPending = true;
            QMetaObject::invokeMethod(this, [this] { keepAxisLabelsInside(); }, Qt::QueuedConnection);
        }
    });
    // A new size can change whether the legend fits, and a margin raised for the old size no
    // longer applies; it is dropped and measured again from the plot area change.
    connect(m_chart, &QGraphicsWidget::geometryChanged, this, [this] {
        applyLegend();
        unraiseAxisLabels();
    });
}

ChartView::~ChartView()
{
    // Cut here because QObject would do so only in its own destructor, after the members of this
    // class are gone.
    for (const auto &c : std::as_const(m_dsConnections))
        disconnect(c);
}

void ChartView::setKind(ChartKind kind)
{
    m_kind = kind;
    scheduleRefresh();
}

void ChartView::setTitle(const QString &title)
{
    m_chart->setTitle(title);
}

QString ChartView::title() const
{
    return m_chart->title();
}

void ChartView::setDataSet(DataSet *dataSet)
{
    // Without this the previous dataset would go on triggering refreshes of a chart that no longer
    // shows it.
    for (const auto &c : std::as_const(m_dsConnections))
        disconnect(c);
    m_dsConnections.clear();
    m_ds = dataSet;
    if (dataSet) {
        m_dsConnections << connect(dataSet, &DataSet::dataReset, this, &ChartView::scheduleRefresh)
                        << connect(dataSet, &DataSet::rowsInserted, this, &ChartView::scheduleRefresh)
                        << connect(dataSet, &DataSet::rowsRemoved, this, &ChartView::scheduleRefresh)
                        << connect(dataSet, &DataSet::rowsChanged, this, &ChartView::scheduleRefresh)
                        << connect(dataSet, &QObject::destroyed, this, &ChartView::scheduleRefresh);
    }
    scheduleRefresh();
}

void ChartView::setLabelField(const QString &field)
{
    m_labelField = field;
    scheduleRefresh();
}

void ChartView::setXField(const QString &field)
{
    m_xField = field;
    scheduleRefresh();
}

void ChartView::setValues(const QList<ChartValue> &values)
{
    m_values = values;
    scheduleRefresh();
}

void ChartView::setValueField(const QString &field, const QString &title)
{
    setValues({ChartValue(field, title)});
}

void ChartView::setLegend(ChartLegend legend)
{
    // Placement and visibility change on the live legend, so no rebuild is needed.
    m_legend = legend;
    applyLegend();
}

void ChartView::setLegendValues(bool on)
{
    // The values are part of the marker texts made while building, hence the full refresh.
    m_legendValues = on;
    scheduleRefresh();
}

void ChartView::setMarks(ChartMarks marks)
{
    m_marks = marks;
    scheduleRefresh();
}

void ChartView::setColorEach(bool on)
{
    m_colorEach = on;
    scheduleRefresh();
}

void ChartView::setValueFormat(const QString &pattern)
{
    m_valueFormat = pattern;
    scheduleRefresh();
}

void ChartView::setDateFormat(const QString &format)
{
    m_dateFormat = format;
    // The cast yields null unless a line chart with a date axis is showing; otherwise the stored
    // format waits for buildLines().
    if (auto *axis = qobject_cast<QDateTimeAxis *>(m_axisX))
        axis->setFormat(format);
}

void ChartView::setAxisLabelAngle(int degrees)
{
    m_labelAngle = degrees;
    // Changes the axes on show; the stored angle serves the axes of later rebuilds.
    for (QAbstractAxis *a : m_chart->axes(Qt::Horizontal))
        a->setLabelsAngle(degrees);
}

void ChartView::setZoomEnabled(bool on)
{
    m_zoom = on;
    m_view->setRubberBand(on ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
}

int ChartView::sourcePointCount(int series) const
{
    // Counts the points read from the dataset, not the thinned ones drawn; an index out of range
    // gives 0.
    return series >= 0 && series < int(m_lines.size()) ? m_lines[size_t(series)].points.size() : 0;
}

QStringList ChartView::markTexts() const
{
    QStringList out;
    // Only bar and column charts fill m_markItems, so pie labels and line point labels are not
    // listed.
    for (const QGraphicsSimpleTextItem *m : m_markItems)
        if (m->isVisible())
            out << m->text();
    return out;
}

void ChartView::scheduleRefresh()
{
    // Several setters called in a row thus lead to one rebuild.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call of refresh() in the meantime has cleared the flag, and the queued
            // rebuild is then skipped.
            if (m_pending)
                refresh();
        },
        Qt::QueuedConnection);
}

void ChartView::refresh()
{
    // Cleared before the early return below, so that a later change of the dataset can schedule
    // again.
    m_pending = false;
    // A dataset being filled with its controls disabled tells us when it is done.
    if (m_ds && m_ds->controlsDisabled())
        return;
    // Comes after the check above, so the old picture stays up while the dataset is being filled.
    clearChart();
    if (m_kind == ChartKind::Line) {
        readLines();
        buildLines();
    } else {
        readCategories();
        if (m_kind == ChartKind::Pie)
            buildPie();
        else
            buildBars();
    }
    // Must follow the building, as whether the legend fits depends on the number of markers.
    applyLegend();
    Q_EMIT refreshed();
}

void ChartView::clearChart()
{
    // Emptied together with m_marksAt: placeMarks() pairs the two lists by index.
    qDeleteAll(m_markItems);
    m_markItems.clear();
    m_marksAt.clear();
    m_slices.clear();
    // Goes before removeAllSeries(), which deletes the series these entries point to.
    m_lines.clear();
    m_labels.clear();
    m_numbers.clear();
    // Set to null before the axes are deleted, so that a thin() caused by a layout change returns
    // at once.
    m_axisX = nullptr;
    // No real width equals -1, so the next thin() fills the new series even if the width and range
    // are the same as before.
    m_thinWidth = -1;
    unraiseAxisLabels();
    m_chart->removeAllSeries();
    for (QAbstractAxis *a : m_chart->axes()) {
        // removeAxis() hands the ownership back to the caller, which makes the delete necessary.
        m_chart->removeAxis(a);
        delete a;
    }
}

QString ChartView::seriesTitle(const ChartValue &value) const
{
    // The given title wins, then the field's display label, then the bare field name.
    if (!value.title.isEmpty())
        return value.title;
    if (m_ds)
        if (Field *f = m_ds->findField(value.field))
            return f->displayLabel();
    return value.field;
}

QString ChartView::valueText(double value) const
{
    return GridFormat::number(value, m_valueFormat);
}

QString ChartView::markText(const QString &label, double value) const
{
    switch (m_marks) {
    case ChartMarks::None:
        return {};
    case ChartMarks::Value:
        return valueText(value);
    case ChartMarks::Label:
        return label;
    case ChartMarks::LabelValue:
        return label + QStringLiteral(" ") + valueText(value);
    }
    return {};
}

QString ChartView::legendText(const QString &label, double value) const
{
    // With values on, label North and value text 12 read as North, two spaces, 12.
    return m_legendValues ? label + QStringLiteral("  ") + valueText(value) : label;
}

void ChartView::readCategories()
{
    // Done before the early return: the builders index one list per value even when there is no
    // active dataset.
    m_numbers.assign(size_t(m_values.size()), {});
    DataSet *ds = m_ds;
    if (!ds || !ds->active())
        return;
    Field *label = m_labelField.isEmpty() ? nullptr : ds->findField(m_labelField);
    Field *x = m_xField.isEmpty() ? nullptr : ds->findField(m_xField);
    std::vector<Field *> fields;
    bool aggregated = false;
    for (const ChartValue &v : std::as_const(m_values)) {
        // A field that is not found is stored as null rather than skipped, so the positions still
        // match m_values.
        fields.push_back(ds->findField(v.field));
        // One aggregated value is enough to group the rows for all of them.
        aggregated = aggregated || v.aggregate != ChartAggregate::None;
    }
    const int n = ds->recordCount();
    auto labelOf = [&](int row, QVariant *raw) {
        // Without a label field the rows are numbered from 1, and `raw` is left unset.
        if (!label)
            return QString::number(row + 1);
        const QVariant v = ds->valueAt(row, *label);
        if (raw)
            *raw = v;
        return Field::text(v, label->type());
    };

    if (!aggregated) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        if (x) {
            // Rows with a null x keep infinity and so sort to the end.
            std::vector<double> keys(size_t(n), std::numeric_limits<double>::infinity());
            EpochCache cache;
            for (int r = 0; r < n; ++r)
                xValue(ds->valueAt(r, *x), keys[size_t(r)], cache);
            // With x values 3, null and 1 the order becomes rows 2, 0, 1. Rows with equal keys
            // stay in dataset order.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        }
        for (int r : order)
            m_labels << labelOf(r, nullptr);
        for (size_t v = 0; v < fields.size(); ++v) {
            auto &out = m_numbers[v];
            // A value that is missing or not a number stays 0, so each list keeps as many entries
            // as m_labels.
            out.assign(size_t(n), 0.0);
            if (!fields[v])
                continue;
            for (int i = 0; i < n; ++i) {
                double d = 0;
                // Read through `order`, so that number i belongs to label i.
                if (number(ds->valueAt(order[size_t(i)], *fields[v]), d))
                    out[size_t(i)] = d;
            }
        }
        return;
    }

    // One point per distinct label.
    struct Acc {
        int count = 0;
        double sum = 0, min = 0, max = 0;
    };
    // Groups go by the displayed text, so different raw values that print alike share one point.
    QHash<QString, int> groupOf;
    QList<QVariant> keys;
    QStringList texts;
    // Indexed by value first, then by group.
    std::vector<std::vector<Acc>> acc(fields.size());
    for (int r = 0; r < n; ++r) {
        QVariant raw;
        const QString text = labelOf(r, &raw);
        auto it = groupOf.constFind(text);
        int g;
        if (it == groupOf.constEnd()) {
            g = int(texts.size());
            groupOf.insert(text, g);
            texts << text;
            // The raw value of the group's first row sorts the group later. Without a label field
            // the row number does, which keeps the dataset order.
            keys << (label ? raw : QVariant(r));
            // Every value gets an accumulator for the new group, even if no number ever arrives
            // for it.
            for (auto &a : acc)
                a.emplace_back();
        } else {
            g = it.value();
        }
        for (size_t v = 0; v < fields.size(); ++v) {
            double d = 0;
            if (!fields[v] || !number(ds->valueAt(r, *fields[v]), d)) {
                // Only Count takes notice of values that are not finite numbers, and nulls are
                // left out there as well.
                if (fields[v] && m_values.at(qsizetype(v)).aggregate == ChartAggregate::Count &&
                    !ds->valueAt(r, *fields[v]).isNull())
                    ++acc[v][size_t(g)].count; // a text counts too
                continue;
            }
            Acc &a = acc[v][size_t(g)];
            // The first number sets both ends; starting from the initial 0 would give a false
            // minimum for 5 and 8.
            if (a.count == 0) {
                a.min = a.max = d;
            } else {
                a.min = std::min(a.min, d);
                a.max = std::max(a.max, d);
            }
            a.sum += d;
            ++a.count;
        }
    }
    std::vector<int> order(static_cast<size_t>(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorts group indexes rather than the groups, so texts, keys and accumulators stay in step.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keyLess(keys.at(a), keys.at(b)); });
    for (int g : order)
        m_labels << texts.at(g);
    for (size_t v = 0; v < fields.size(); ++v) {
        auto &out = m_numbers[v];
        for (int g : order) {
            const Acc &a = acc[v][size_t(g)];
            double d = 0;
            switch (m_values.at(qsizetype(v)).aggregate) {
            case ChartAggregate::None:
            // A value without an aggregate is summed here, since its rows have been grouped
            // because of another value. Numbers 2 and 4 and a null give sum 6, count 2, minimum 2
            // and average 3.
            case ChartAggregate::Sum:
                d = a.sum;
                break;
            case ChartAggregate::Count:
                d = a.count;
                break;
            case ChartAggregate::Min:
                d = a.min;
                break;
            case ChartAggregate::Max:
                d = a.max;
                break;
            case ChartAggregate::Average:
                // A group without numbers would divide by zero; it shows 0.
                d = a.count ? a.sum / a.count : 0;
                break;
            }
            out.push_back(d);
        }
    }
}

void ChartView::readLines()
{
    // One entry per value, even for a field that is not found, because buildLines() stores each
    // series at the same index.
    m_lines.assign(size_t(m_values.size()), LineData{});
    m_dateAxis = false;
    DataSet *ds = m_ds;
    if (!ds || !ds->active())
        return;
    Field *x = m_xField.isEmpty() ? nullptr : ds->findField(m_xField);
    // Follows the type of the x field alone; without such a field the axis is numeric.
    m_dateAxis = isTemporalField(x);
    const int n = ds->recordCount();
    std::vector<double> xs;
    std::vector<char> hasX;
    // The x values are converted once and shared by all the lines, as converting moments is the
    // costly part.
    if (x) {
        xs.resize(size_t(n));
        hasX.resize(size_t(n));
        EpochCache cache;
        for (int r = 0; r < n; ++r)
            hasX[size_t(r)] = xValue(ds->valueAt(r, *x), xs[size_t(r)], cache);
    }
    for (qsizetype v = 0; v < m_values.size(); ++v) {
        Field *f = ds->findField(m_values.at(v).field);
        if (!f)
            continue;
        std::vector<double> px, py;
        px.reserve(size_t(n));
        py.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            if (x && !hasX[size_t(r)])
                continue;
            double y = 0;
            // Rows without a number are left out instead of drawn as 0: y values 5, null, 7 with
            // no x field give the points (0, 5) and (2, 7), joined directly.
            if (!number(ds->valueAt(r, *f), y))
                continue;
            px.push_back(x ? xs[size_t(r)] : double(r));
            py.push_back(y);
        }
        // Series checks the x order and prepares its blocks once, for the many thinnings that
        // follow.
        m_lines[size_t(v)].points = ChartThinning::Series(std::move(px), std::move(py));
    }
}

void ChartView::buildPie()
{
    const int pies = int(m_values.size());
    for (int v = 0; v < pies; ++v) {
        auto *series = new QPieSeries;
        series->setName(seriesTitle(m_values.at(v)));
        if (pies > 1) {
            // Centres each pie in an equal share of the width: two pies sit at 0.25 and 0.75.
            // layoutPies() sets the final size once the plot area is known.
            series->setHorizontalPosition((v + 0.5) / pies);
            series->setPieSize(0.9 / pies);
        }
        const auto &values = m_numbers[size_t(v)];
        for (qsizetype i = 0; i < m_labels.size(); ++i) {
            const double d = values[size_t(i)];
            QPieSlice *slice = series->append(m_marks == ChartMarks::None ? m_labels.at(i) : markText(m_labels.at(i), d), d);
            // Kept in the order the slices are made, because layoutPies() walks them with one
            // running index and needs the full text after a label has been shortened.
            m_slices << qMakePair(m_labels.at(i), d);
            // A value's own colour goes only to the first slice of a single pie; the others keep
            // the theme's colours.
            if (m_values.at(v).color.isValid() && pies == 1 && i == 0)
                slice->setColor(m_values.at(v).color);
            slice->setLabelVisible(m_marks != ChartMarks::None);
        }
        m_chart->addSeries(series);
        // Markers exist only once the series is in the chart. They start with the slice's label,
        // which may carry mark text, so the legend text is set on its own.
        const QList<QLegendMarker *> markers = m_chart->legend()->markers(series);
        for (qsizetype i = 0; i < markers.size() && i < m_labels.size(); ++i)
            markers.at(i)->setLabel(legendText(m_labels.at(i), values[size_t(i)]));
    }
    layoutPies();
}

void ChartView::layoutPies()
{
    // New sizes and labels can change the plot area, whose signal leads back here; the flag ends
    // that round.
    if (m_kind != ChartKind::Pie || m_layingOut)
        return;
    QList<QPieSeries *> pies;
    for (QAbstractSeries *s : m_chart->series())
        if (auto *p = qobject_cast<QPieSeries *>(s))
            pies << p;
    const QRectF plot = m_chart->plotArea();
    if (pies.isEmpty() || plot.width() < 2 || plot.height() < 2)
        return;
    m_layingOut = true;
    const int n = int(pies.size());
    const double column = plot.width() / n;
    // Pie sizes are fractions of the shorter side. A 600 by 300 plot with 3 pies has columns of
    // 200, so the size is 0.7 * 200 / 300, about 0.47, and the radius 70.
    const double side = std::min(plot.width(), plot.height());
    struct Label {
        QPieSlice *slice;
        QRectF rect;
    };
    QList<Label> labels;
    qsizetype k = 0;
    for (int p = 0; p < n; ++p) {
        QPieSeries *series = pies.at(p);
        // Each pie of a row keeps to its column: sized on the column, not on the whole plot.
        if (n > 1)
            series->setPieSize(0.7 * std::min(column, plot.height()) / side);
        const double radius = side / 2 * series->pieSize();
        const QPointF centre(plot.left() + plot.width() * series->horizontalPosition(),
                             plot.top() + plot.height() * series->verticalPosition());
        const double left = plot.left() + column * p;
        const double right = left + column;
        for (QPieSlice *slice : series->slices()) {
            // The index moves on before the check below, so it stays in step with the slices.
            const QPair<QString, double> part = m_slices.value(k++);
            if (m_marks == ChartMarks::None)
                continue;
            // Where the slice's label goes: at the end of its arm, to the right on the right half.
            double angle = std::fmod(slice->startAngle() + slice->angleSpan() / 2, 360.0);
            if (angle < 0)
                angle += 360;
            // Moves labels away from straight below the pie: 175 becomes 170 and 185 becomes 190.
            if (angle > 170 && angle < 180)
                angle = 170;
            if (angle > 180 && angle < 190)
                angle = 190;
            const double a = qDegreesToRadians(angle);
            const double reach = radius * (1 + slice->labelArmLengthFactor());
            // Angles run clockwise from the top and y grows downwards: 0 points up, and 90 adds
            // the reach to x only.
            const QPointF end = centre + QPointF(std::sin(a) * reach, -std::cos(a) * reach);
            const bool toRight = angle < 180;
            const QFontMetricsF fm(slice->labelFont());
            // The value stays whole; the label gives way.
            const double room = (toRight ? right - end.x() : end.x() - left) - 12;
            // Measured on its own, so that only the label part is shortened below.
            const QString value = m_marks == ChartMarks::LabelValue ? QStringLiteral(" ") + valueText(part.second) : QString();
            QString text;
            bool fits = false;
            if (m_marks == ChartMarks::Value) {
                text = valueText(part.second);
                fits = fm.horizontalAdvance(text) <= room;
            } else if (room > fm.horizontalAdvance(value)) {
                const QString label = fm.elidedText(part.first, Qt::ElideRight, room - fm.horizontalAdvance(value));
                // A lone ellipsis says nothing, so it counts as not fitting, whereas an empty
                // label has nothing to lose.
                fits = part.first.isEmpty() || (!label.isEmpty() && label != QStringLiteral("…"));
                text = label + value;
            }
            // Without room for any of it, the label is left whole for the chart to cut.
            if (!fits)
                text = m_marks == ChartMarks::Value ? valueText(part.second) : markText(part.first, part.second);
            // Setting the same text again would only cause needless layout work.
            if (slice->label() != text)
                slice->setLabel(text);
            const double w = fm.horizontalAdvance(text) + 4, h = fm.height() + 4;
            // The box stands on the end of the arm and runs away from the pie on either side.
            QRectF box(toRight ? end.x() : end.x() - w, end.y() - h, w, h);
            // Clipped to the pie's own column, so that a label cannot push aside those of the next
            // pie.
            box.setLeft(std::max(box.left(), left));
            box.setRight(std::max(box.left(), std::min(box.right(), right)));
            labels << Label{slice, box};
        }
    }
    // Larger slices choose first, so where labels collide it is the smaller slice that loses its
    // label.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label &x, const Label &y) { return x.slice->value() > y.slice->value(); });
    QList<QRectF> taken;
    for (const Label &l : std::as_const(labels)) {
        bool free = true;
        for (const QRectF &t : std::as_const(taken))
            free = free && !t.intersects(l.rect);
        // Works both ways: a label hidden earlier comes back once the chart has grown enough for
        // it.
        if (l.slice->isLabelVisible() != free)
            l.slice->setLabelVisible(free);
        if (free)
            taken << l.rect;
    }
    m_layingOut = false;
}

void ChartView::buildBars()
{
    const bool vertical = m_kind == ChartKind::Column;
    // Colouring each bar works only with a single value; with more, the colours tell the values
    // apart.
    const bool each = m_colorEach && m_values.size() == 1;
    const qsizetype n = m_labels.size();
    QAbstractBarSeries *series = nullptr;
    if (each) {
        series = vertical ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                          : static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries);
        const auto &values = m_numbers[0];
        for (qsizetype i = 0; i < n; ++i) {
            auto *set = new QBarSet(legendText(m_labels.at(i), values[size_t(i)]));
            // Each bar is a set of its own, which gives it a colour and a legend entry. Values 5,
            // 2, 7 become the sets 5 0 0, 0 2 0 and 0 0 7; stacked, the zeros take no space and
            // each bar keeps its full width.
            for (qsizetype j = 0; j < n; ++j)
                *set << (i == j ? values[size_t(i)] : 0.0);
            series->append(set);
        }
    } else {
        series = vertical ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                          : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
        for (qsizetype v = 0; v < m_values.size(); ++v) {
            auto *set = new QBarSet(seriesTitle(m_values.at(v)));
            if (m_values.at(v).color.isValid())
                set->setColor(m_values.at(v).color);
            for (double d : m_numbers[size_t(v)])
                *set << d;
            series->append(set);
        }
    }
    m_chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(distinctTexts(m_labels));
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%g"));
    // Both ends start at 0, so the axis includes the base line of the bars.
    double lo = 0, hi = 0;
    for (const auto &vals : m_numbers)
        for (double d : vals) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    // With nothing but zeros the range would be empty; it becomes 0 to 1.
    if (hi == lo)
        hi = lo + 1;
    // Room for the marks beyond the longest bar.
    const double room = m_marks == ChartMarks::None ? 0.0 : (hi - lo) * 0.12;
    // Room is added only on a side that has bars: values up to 100 give 0 to 112, which
    // applyNiceNumbers() may widen to round ends.
    values->setRange(lo < 0 ? lo - room : lo, hi > 0 ? hi + room : hi);
    values->applyNiceNumbers();
    m_chart->addAxis(categories, vertical ? Qt::AlignBottom : Qt::AlignLeft);
    m_chart->addAxis(values, vertical ? Qt::AlignLeft : Qt::AlignBottom);
    // Attaching works only once both the series and the axis belong to the chart.
    series->attachAxis(categories);
    series->attachAxis(values);
    // The angle is for the bottom axis, which holds the categories of columns but the values of
    // horizontal bars.
    if (vertical)
        categories->setLabelsAngle(m_labelAngle);
    else
        values->setLabelsAngle(m_labelAngle);

    if (m_marks == ChartMarks::None)
        return;
    // Marks are our own items, so they take the value format and show only real bars.
    const int sets = each ? 1 : int(m_values.size());
    for (int s = 0; s < sets; ++s)
        for (qsizetype i = 0; i < n; ++i) {
            const double d = each ? m_numbers[0][size_t(i)] : m_numbers[size_t(s)][size_t(i)];
            // A child of the chart, so it moves with it; clearChart() deletes it before the next
            // build.
            auto *item = new QGraphicsSimpleTextItem(markText(m_labels.at(i), d), m_chart);
            item->setZValue(10);
            // Centre of the bar along the category axis, with several sets side by side.
            const double width = series->barWidth();
            // Two sets with a bar width of 0.5 get the offsets -0.125 and 0.125 from the centre of
            // the category.
            const double offset = sets == 1 ? 0.0 : -width / 2 + (s + 0.5) * width / sets;
            m_markItems << item;
            // Added in step with m_markItems, and kept in chart units so that placeMarks() can map
            // it again after each resize.
            m_marksAt << MarkAt{series, double(i) + offset, d, vertical};
        }
    placeMarks();
}

void ChartView::placeMarks()
{
    for (qsizetype k = 0; k < m_markItems.size(); ++k) {
        QGraphicsSimpleTextItem *item = m_markItems.at(k);
        const MarkAt &at = m_marksAt.at(k);
        // Maps the tip of the bar from chart units to pixels; horizontal bars have value and
        // category swapped.
        const QPointF end = m_chart->mapToPosition(at.vertical ? QPointF(at.category, at.value) : QPointF(at.value, at.category),
                                                   at.series);
        const QRectF box = item->boundingRect();
        const double gap = 2;
        // y grows downwards, so the text goes above the tip of a bar of 0 or more and below that
        // of a negative one.
        if (at.vertical)
            item->setPos(end.x() - box.width() / 2, at.value >= 0 ? end.y() - box.height() - gap : end.y() + gap);
        else
            item->setPos(at.value >= 0 ? end.x() + gap : end.x() - box.width() - gap, end.y() - box.height() / 2);
        // Hides marks whose bar tip has left the plot, as after zooming; a margin of the text's
        // own size spares those at the edge.
        item->setVisible(m_chart->plotArea().adjusted(-box.width(), -box.height(), box.width(), box.height()).contains(end));
    }
}

void ChartView::buildLines()
{
    QAbstractAxis *axisX = nullptr;
    if (m_dateAxis) {
        auto *axis = new QDateTimeAxis;
        axis->setFormat(m_dateFormat);
        axisX = axis;
    } else {
        auto *axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%g"));
        axisX = axis;
    }
    axisX->setLabelsAngle(m_labelAngle);
    // Slanted labels are shown whole, and keepAxisLabelsInside() makes the room they need.
    axisX->setTruncateLabels(false);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%g"));
    // Starts inverted, so the first point sets both ends, and a chart without points is known by
    // x0 still being above x1.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const LineData &line : m_lines) {
        for (double x : line.points.xs()) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
        for (double y : line.points.ys()) {
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    const bool empty = !(x0 <= x1);
    if (empty) {
        x0 = 0;
        x1 = m_dateAxis ? 86400000.0 : 1.0;
    } else if (x0 == x1) {
        // A single x would leave no width: 5 becomes 4 to 6, and a moment gets an hour on each
        // side.
        x0 -= m_dateAxis ? 3600000.0 : 1.0;
        x1 += m_dateAxis ? 3600000.0 : 1.0;
    }
    if (!(y0 <= y1)) {
        y0 = 0;
        y1 = 1;
    } else if (y0 == y1) {
        // A flat line gets one unit above and below, which puts it in the middle.
        y0 -= 1;
        y1 += 1;
    }
    // Without points the bottom axis has no moments to show (its stand-in range is 1970).
    axisX->setLabelsVisible(!(empty && m_dateAxis));
    m_chart->addAxis(axisX, Qt::AlignBottom);
    m_chart->addAxis(axisY, Qt::AlignLeft);
    // The upper end is rounded up to a whole millisecond, so that the last point is not cut off.
    if (auto *axis = qobject_cast<QDateTimeAxis *>(axisX))
        axis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(x0)), QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(x1))));
    else
        static_cast<QValueAxis *>(axisX)->setRange(x0, x1);
    axisY->setRange(y0, y1);
    axisY->applyNiceNumbers();
    for (qsizetype v = 0; v < m_values.size(); ++v) {
        auto *series = new QLineSeries;
        series->setName(seriesTitle(m_values.at(v)));
        if (m_values.at(v).color.isValid())
            series->setColor(m_values.at(v).color);
        if (m_marks != ChartMarks::None) {
            series->setPointLabelsVisible(true);
            // Shows the bare y value of each drawn point whichever kind of mark is chosen.
            series->setPointLabelsFormat(QStringLiteral("@yPoint"));
        }
        m_chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        // thin() fills the series through this pointer; until then it has no points.
        m_lines[size_t(v)].series = series;
    }
    // Set only after every series is attached, since thin() does nothing while it is null.
    m_axisX = axisX;
    if (auto *axis = qobject_cast<QDateTimeAxis *>(axisX))
        connect(axis, &QDateTimeAxis::rangeChanged, this, [this] { thin(); });
    else
        connect(static_cast<QValueAxis *>(axisX), &QValueAxis::rangeChanged, this, [this] { thin(); });
    // The ranges were set before the signals were connected, so the first fill has to be asked
    // for.
    thin();
}

void ChartView::thin()
{
    // The flag keeps changes made by replace() from starting another round.
    if (m_kind != ChartKind::Line || !m_axisX || m_thinning)
        return;
    const double plot = m_chart->plotArea().width();
    // Before the first layout the plot has no width, and the guess keeps the series from being
    // thinned to almost nothing.
    const int width = plot >= 2 ? int(std::ceil(plot)) : int(kNoWidthGuess);
    double x0 = 0, x1 = 0;
    if (auto *axis = qobject_cast<QDateTimeAxis *>(m_axisX)) {
        x0 = double(axis->min().toMSecsSinceEpoch());
        x1 = double(axis->max().toMSecsSinceEpoch());
    } else if (auto *axis = qobject_cast<QValueAxis *>(m_axisX)) {
        x0 = axis->min();
        x1 = axis->max();
    }
    // The plot area signal also comes when nothing that matters here has changed, so the same
    // width and range skip the work.
    if (width == m_thinWidth && x0 == m_thinX0 && x1 == m_thinX1)
        return;
    // Stored before the points are replaced, so that a call made meanwhile already sees the new
    // state.
    m_thinWidth = width;
    m_thinX0 = x0;
    m_thinX1 = x1;
    m_thinning = true;
    for (LineData &line : m_lines)
        if (line.series)
            line.series->replace(line.points.thin(x0, x1, width));
    m_thinning = false;
}

void ChartView::unraiseAxisLabels()
{
    if (m_extraBottom == 0)
        return;
    // Reset before setMargins(), whose layout change can queue a new measurement; that one must
    // start from zero.
    m_extraBottom = 0;
    QMargins m = m_chart->margins();
    m.setBottom(m_baseBottom);
    m_chart->setMargins(m);
}

void ChartView::keepAxisLabelsInside()
{
    // Cleared first, so that the layout change caused by the new margin can queue another pass.
    // The passes end once the labels fit or the plot becomes too low.
    m_fitPending = false;
    if (m_labelAngle == 0 || !m_view->scene())
        return;
    const QRectF plot = m_chart->plotArea();
    const double bottom = m_chart->size().height() - 2;
    double lowest = bottom;
    for (QGraphicsItem *item : m_view->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QRectF box = text->sceneBoundingRect();
        // Only texts that begin below the plot are measured, which leaves out the title and the
        // labels of the left axis.
        if (box.top() >= plot.bottom() - 1)
            lowest = std::max(lowest, box.bottom());
    }
    const double over = lowest - bottom;
    // Half a pixel is tolerated so that rounding does not cause endless passes, and a plot under
    // 30 high is not squeezed further.
    if (over <= 0.5 || plot.height() < 30)
        return;
    // The layout gives the axis about half of what the bottom margin takes from the plot.
    m_extraBottom += int(std::ceil(over * 1.9));
    QMargins m = m_chart->margins();
    // The raise adds up over the passes: labels 10 pixels too low add 19, and whatever then
    // remains is added in the next pass.
    m.setBottom(m_baseBottom + m_extraBottom);
    m_chart->setMargins(m);
}

void ChartView::applyLegend()
{
    QLegend *legend = m_chart->legend();
    if (m_legend == ChartLegend::None) {
        legend->setVisible(false);
        return;
    }
    // A legend that does not fit is hidden altogether; the next change of size asks again.
    legend->setVisible(legendFits());
    switch (m_legend) {
    case ChartLegend::Top:
        legend->setAlignment(Qt::AlignTop);
        break;
    case ChartLegend::Left:
        legend->setAlignment(Qt::AlignLeft);
        break;
    case ChartLegend::Right:
        legend->setAlignment(Qt::AlignRight);
        break;
    // Covers the remaining setting, whose place is the bottom.
    default:
        legend->setAlignment(Qt::AlignBottom);
        break;
    }
}

bool ChartView::legendFits() const
{
    const QList<QLegendMarker *> markers = m_chart->legend()->markers();
    const QSizeF size = m_chart->size();
    // Without markers or a laid-out chart there is nothing to measure, so the legend is left on.
    if (markers.isEmpty() || size.width() < 2 || size.height() < 2)
        return true;
    // At the top or bottom, with a font height of 16 and letters 7 wide, an entry takes 16 + 8 +
    // 56 = 80, so five entries need a chart at least 420 wide.
    const QFontMetricsF fm(m_chart->legend()->font());
    const double n = double(markers.size());
    // Entries at the side stand one below the other, so the height counts. The chosen setting is
    // asked, not the legend's alignment, which applyLegend() updates only afterwards.
    if (m_legend == ChartLegend::Left || m_legend == ChartLegend::Right)
        return n * (fm.height() + 4) <= size.height() - 2 * fm.height();
    // One row of entries: each needs its colour box and about eight letters of its text.
    return n * (fm.height() + 8 + fm.averageCharWidth() * 8) <= size.width() - 20;
}
