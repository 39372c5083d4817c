#pragma once
// A chart bound to a dataset (Qt Charts): pie, bar, column or date-axis line chart of one or more
// value fields against a label field (pie, bar, column) or an x field (line), with a title, a
// legend, value marks and optional totals per label. It re-reads the dataset when its rows change.
//
//     auto *c = new ChartView(this);
//     c->setKind(ChartKind::Column);
//     c->setTitle("VEHICULOS CON MAYOR VELOCIDAD POR DIA");
//     c->setDataSet(Dat_kpi->Q_vehiculosConMayorVelocidad);
//     c->setLabelField("Nombre_Dispositivo");
//     c->setXField("RankingDiario");
//     c->setValueField("Velocidad_Registrada");
//     c->setMarks(ChartMarks::Value);
//     c->setLegend(ChartLegend::Bottom);
//
// Kinds: Column draws vertical bars (value marks on top), Bar horizontal bars, Pie one pie per
// value field, Line one line per value field against the x field (a date axis when the x field
// holds dates or times, a number axis otherwise; the row number without one). Line series are
// thinned to the plot's pixel columns (ChartThinning), so a million points draw as fast as a few
// thousand; zooming re-thins over the visible range.
//
// Pie, bar and column charts take one point per row, ordered by the x field when one is set, or
// with an aggregate (count, sum, ...) one point per distinct label in ascending label order.
// Null values are left out of lines and count as 0 in pies and bars. The chart reads the dataset
// without moving its cursor; changes of rows are re-read once control returns to the event loop
// (refresh() reads at once). The dataset is not owned.
#include "ChartThinning.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class DataSet;
class QAbstractAxis;
class QAbstractBarSeries;
class QChart;
class QGraphicsSimpleTextItem;
class QChartView;
class QLineSeries;

enum class ChartKind { Pie, Bar, Column, Line };
enum class ChartLegend { None, Top, Bottom, Left, Right };
// Marks on slices and bars (lines: on every drawn point).
enum class ChartMarks { None, Value, Label, LabelValue };
enum class ChartAggregate { None, Count, Sum, Min, Max, Average };

struct ChartValue {
    ChartValue() = default;
    ChartValue(QString field_, QString title_ = {}, ChartAggregate aggregate_ = ChartAggregate::None)
        : field(std::move(field_)), title(std::move(title_)), aggregate(aggregate_)
    {
    }

    QString field;
    QString title; // series title in the legend; empty: the field's display label
    ChartAggregate aggregate = ChartAggregate::None;
    QColor color;  // invalid: the chart's palette
};

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    void setKind(ChartKind kind);
    ChartKind kind() const { return m_kind; }
    void setTitle(const QString &title);
    QString title() const;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_ds; }
    void setLabelField(const QString &field);
    void setXField(const QString &field);
    void setValues(const QList<ChartValue> &values);
    void setValueField(const QString &field, const QString &title = {});
    QList<ChartValue> values() const { return m_values; }

    void setLegend(ChartLegend legend);
    // Legend entries of slices and bars read "LABEL  value".
    void setLegendValues(bool on);
    void setMarks(ChartMarks marks);
    // Bars of a single value field each in their own colour, with one legend entry per bar.
    void setColorEach(bool on);
    // Number pattern of values in marks and legends ("0.00", "#,##0"); empty: the general form.
    void setValueFormat(const QString &pattern);
    // Labels of the date axis, as a Qt date-time format ("dd-MM-yy hh:mm").
    void setDateFormat(const QString &format);
    // Angle of the bottom axis labels (-90: read upwards).
    void setAxisLabelAngle(int degrees);
    // Dragging a box zooms in, a right click zooms out.
    void setZoomEnabled(bool on);

    // Reads the dataset now.
    void refresh();

    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }
    // Plain texts of the categories (bar, column) or slices (pie), in drawing order.
    QStringList labels() const { return m_labels; }
    // Texts of the value marks drawn over bars, in drawing order (slices and lines carry their
    // marks in their Qt Charts labels).
    QStringList markTexts() const;
    // Points a line series holds before thinning.
    int sourcePointCount(int series = 0) const;

Q_SIGNALS:
    // The chart was rebuilt from its dataset.
    void refreshed();

private:
    struct LineData {
        ChartThinning::Series points;
        QLineSeries *series = nullptr;
    };

    struct MarkAt {
        QAbstractBarSeries *series = nullptr;
        double category = 0; // position along the category axis
        double value = 0;
        bool vertical = true;
    };

    void scheduleRefresh();
    void clearChart();
    void readCategories();
    void readLines();
    void buildPie();
    void buildBars();
    void buildLines();
    void thin();
    void placeMarks();
    // Pies side by side each keep to their share of the plot; slice labels are cut to the room
    // beside their pie and a label that would cover another one is left out (larger slices first).
    void layoutPies();
    // Turned axis labels that the chart's layout lets run past its bottom edge get the room by
    // a larger bottom margin, given back when the chart is resized or rebuilt.
    void keepAxisLabelsInside();
    void unraiseAxisLabels();
    void applyLegend();
    // A legend whose entries the chart cannot show readably (a dozen devices in one row) is hidden.
    bool legendFits() const;
    QString valueText(double value) const;
    QString markText(const QString &label, double value) const;
    QString legendText(const QString &label, double value) const;
    QString seriesTitle(const ChartValue &value) const;

    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QPointer<DataSet> m_ds;
    QList<QMetaObject::Connection> m_dsConnections;
    ChartKind m_kind = ChartKind::Column;
    QString m_labelField;
    QString m_xField;
    QList<ChartValue> m_values;
    ChartLegend m_legend = ChartLegend::Bottom;
    bool m_legendValues = false;
    ChartMarks m_marks = ChartMarks::None;
    bool m_colorEach = false;
    QString m_valueFormat;
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy hh:mm");
    int m_labelAngle = 0;
    bool m_zoom = false;
    bool m_pending = false;

    // Read from the dataset.
    QStringList m_labels;
    std::vector<std::vector<double>> m_numbers; // per value field, per label
    std::vector<LineData> m_lines;
    QList<QGraphicsSimpleTextItem *> m_markItems;
    QList<MarkAt> m_marksAt;
    QList<QPair<QString, double>> m_slices; // label and value of each slice, pie after pie
    bool m_layingOut = false;
    bool m_fitPending = false;
    int m_baseBottom = 0;  // the chart's own bottom margin
    int m_extraBottom = 0; // added by keepAxisLabelsInside
    bool m_dateAxis = false;
    QAbstractAxis *m_axisX = nullptr;
    int m_thinWidth = -1;
    double m_thinX0 = 0, m_thinX1 = 0;
    bool m_thinning = false;
};
