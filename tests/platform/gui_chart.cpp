// Charts bound to memory tables: what each kind shows, re-reading on changes, thinning.
#include "chart/ChartView.h"
#include "dataset/MemTable.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStackedBarSeries>
#include <QBarSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// Charts here take in changed rows and settings when the event loop runs, not inside the setter,
// so a test calls this after show() or a change and before it looks at the series. Three turns
// rather than one let events posted while handling the first ones be handled too. Tests that call
// refresh() read without it.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Labels come in slice order, which the tests compare with the order of the table's rows.
QStringList sliceLabels(QPieSeries *s)
{
    QStringList out;
    for (QPieSlice *sl : s->slices())
        out << sl->label();
    return out;
}

QList<double> sliceValues(QPieSeries *s)
{
    QList<double> out;
    for (QPieSlice *sl : s->slices())
        out << sl->value();
    return out;
}

QStringList legendLabels(QChart *chart)
{
    QStringList out;
    for (QLegendMarker *m : chart->legend()->markers())
        out << m->label();
    return out;
}

// Zero-width spaces are stripped before comparing. QBarCategoryAxis keeps its categories unique,
// so a label used by two bars can only be there twice if invisible characters tell the copies
// apart. The loop variable is a copy because remove() edits the string in place. A chart without a
// category axis gives an empty list.
QStringList categories(QChart *chart)
{
    QStringList out;
    for (QAbstractAxis *a : chart->axes())
        if (auto *c = qobject_cast<QBarCategoryAxis *>(a))
            for (QString t : c->categories())
                out << t.remove(QChar(0x200B));
    return out;
}

// Gives one number per category, including the zeros that stand for "no bar of this set here".
QList<double> setValues(QBarSet *set)
{
    QList<double> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

// Checks that the chart holds exactly one series and that it is a T. EXPECT is used because ASSERT
// cannot return from a function with a result; callers therefore assert the pointer themselves, as
// it is null for an empty chart or a series of another class. Call it again after changing data or
// settings instead of keeping the old pointer, since a new read may put another series in place.
template <class T> T *onlySeries(QChart *chart)
{
    const auto all = chart->series();
    EXPECT_EQ(all.size(), 1);
    return all.isEmpty() ? nullptr : qobject_cast<T *>(all.first());
}

// Two-row table shared by the pie test. Fields are added before open(), and appendRecord() takes
// its values in that same field order.
struct Kpi {
    MemTable table{QStringLiteral("Q_cencendidosApagados")};
    Kpi()
    {
        table.addField("Estado_Dispositivo", FieldType::String, 20);
        table.addField("Cantidad_Vehiculos", FieldType::LargeInt);
        table.open();
        table.appendRecord({"APAGADO", 5});
        table.appendRecord({"ENCENDIDO", 3});
    }
};

} // namespace

TEST(Chart, PieShowsOneSlicePerRowWithTheValueInTheLegend)
{
    Kpi k;
    // Puts the cursor on a known row, so that the recNo() check further down can tell whether
    // reading the table moved it.
    k.table.first();
    ChartView chart;
    chart.setKind(ChartKind::Pie);
    chart.setTitle("ESTADO MOTOR");
    chart.setDataSet(&k.table);
    chart.setLabelField("Estado_Dispositivo");
    chart.setValueField("Cantidad_Vehiculos");
    chart.setLegend(ChartLegend::Bottom);
    chart.setLegendValues(true);
    chart.resize(400, 300);
    chart.show();
    settle();

    QPieSeries *pie = onlySeries<QPieSeries>(chart.chart());
    ASSERT_TRUE(pie);
    EXPECT_EQ(sliceLabels(pie), QStringList({"APAGADO", "ENCENDIDO"}));
    EXPECT_EQ(sliceValues(pie), QList<double>({5, 3}));
    // With legend values on, the legend joins label and value with two spaces, while the slice
    // keeps the bare label until marks are switched on, and then joins them with one.
    EXPECT_EQ(legendLabels(chart.chart()), QStringList({"APAGADO  5", "ENCENDIDO  3"}));
    EXPECT_EQ(chart.chart()->legend()->alignment(), Qt::AlignBottom);
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
    EXPECT_EQ(chart.chart()->title(), "ESTADO MOTOR");
    EXPECT_EQ(k.table.recNo(), 1); // read without moving the cursor

    // Marks on the slices; a slice without a label keeps its place.
    k.table.appendRecord({QVariant(), 2});
    chart.setMarks(ChartMarks::LabelValue);
    chart.setLegend(ChartLegend::Right);
    settle();
    pie = onlySeries<QPieSeries>(chart.chart());
    ASSERT_TRUE(pie);
    // The row with a null label gives an empty name, the joining space and its value, hence " 2".
    // Dropping such a row would change the shares of the other slices.
    EXPECT_EQ(sliceLabels(pie), QStringList({"APAGADO 5", "ENCENDIDO 3", " 2"}));
    EXPECT_TRUE(pie->slices().at(0)->isLabelVisible());
    EXPECT_EQ(legendLabels(chart.chart()), QStringList({"APAGADO  5", "ENCENDIDO  3", "  2"}));
    EXPECT_EQ(chart.chart()->legend()->alignment(), Qt::AlignRight);
}

TEST(Chart, ColumnsFollowTheXFieldWithMarksOnTopAndOneColourPerBar)
{
    MemTable t("Q_vehiculosConMayorKM");
    t.addField("Nombre_Vehiculo", FieldType::String, 20);
    t.addField("Kilometraje_Diario", FieldType::Float);
    t.addField("RankingDiario", FieldType::Integer);
    t.open();
    t.appendRecord({"ABC-123", 120.5, 2});
    t.appendRecord({"XYZ-900", 300.0, 1});
    t.appendRecord({"ABC-123", 80.25, 3}); // the same plate twice keeps two bars
    ChartView chart;
    chart.setKind(ChartKind::Column);
    chart.setDataSet(&t);
    chart.setLabelField("Nombre_Vehiculo");
    chart.setXField("RankingDiario");
    chart.setValueField("Kilometraje_Diario");
    chart.setMarks(ChartMarks::Value);
    chart.setValueFormat("0.00");
    chart.setColorEach(true);
    chart.resize(500, 350);
    chart.show();
    settle();

    // Bars are ordered by RankingDiario and not by row: ranks 2, 1, 3 put the second row first, so
    // 300 comes before 120.5 and 80.25.
    EXPECT_EQ(categories(chart.chart()), QStringList({"XYZ-900", "ABC-123", "ABC-123"}));
    // One colour per bar needs one set per bar, each with its value in its own category and zeros
    // elsewhere. They have to be stacked: side by side, the three sets would split every category
    // into three narrow slots with two of them empty.
    auto *bars = onlySeries<QStackedBarSeries>(chart.chart());
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(setValues(bars->barSets().at(0)), QList<double>({300, 0, 0}));
    EXPECT_EQ(setValues(bars->barSets().at(1)), QList<double>({0, 120.5, 0}));
    EXPECT_EQ(setValues(bars->barSets().at(2)), QList<double>({0, 0, 80.25}));
    EXPECT_NE(bars->barSets().at(0)->color(), bars->barSets().at(1)->color());
    EXPECT_EQ(legendLabels(chart.chart()), QStringList({"XYZ-900", "ABC-123", "ABC-123"}));
    // Three marks for nine set values: the filler zeros get none. The format "0.00" pads 300 to
    // "300.00" and 120.5 to "120.50".
    EXPECT_EQ(chart.markTexts(), QStringList({"300.00", "120.50", "80.25"}));

    // Without colour per bar: one set under the field's title; a mark sits above its bar.
    chart.setColorEach(false);
    chart.setValues({ChartValue("Kilometraje_Diario", "KILOMETRAJE")});
    settle();
    // QStackedBarSeries does not derive from QBarSeries, so this cast also proves that the chart
    // went back to plain bars.
    auto *plain = onlySeries<QBarSeries>(chart.chart());
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->count(), 1);
    EXPECT_EQ(setValues(plain->barSets().at(0)), QList<double>({300, 120.5, 80.25}));
    EXPECT_EQ(legendLabels(chart.chart()), QStringList({"KILOMETRAJE"}));
    EXPECT_EQ(chart.markTexts(), QStringList({"300.00", "120.50", "80.25"}));

    // A day without rows shows an empty chart.
    t.emptyTable();
    settle();
    EXPECT_TRUE(categories(chart.chart()).isEmpty());
    EXPECT_TRUE(chart.markTexts().isEmpty());
}

// Rows sharing a label are folded into one bar per value, and nulls are left out of each aggregate
// on its own. OFICINA has codes 1, 3 and null, so its count is 2, yet the speed 30 of the row
// without a code still takes part in its maximum of 72. BODEGA counts codes 2 and 5, and its null
// speed leaves 55.5 as the maximum.
TEST(Chart, CountsAndMaximaPerLabelInAscendingOrder)
{
    MemTable t("MT_visitas");
    t.addField("CODIGO", FieldType::Integer);
    t.addField("PUNTO", FieldType::String, 40);
    t.addField("VEL", FieldType::Float);
    t.open();
    t.appendRecord({1, "OFICINA", 10.0});
    t.appendRecord({2, "BODEGA", 55.5});
    t.appendRecord({3, "OFICINA", 72.0});
    t.appendRecord({QVariant(), "OFICINA", 30.0}); // no code: not counted
    t.appendRecord({5, "BODEGA", QVariant()});
    ChartView chart;
    chart.setKind(ChartKind::Bar);
    chart.setDataSet(&t);
    chart.setLabelField("PUNTO");
    chart.setValues({ChartValue("CODIGO", "NRO VISITAS", ChartAggregate::Count),
                     ChartValue("VEL", "MAXIMA", ChartAggregate::Max)});
    // Reads the table at once, so this test needs neither a visible chart nor the event loop.
    chart.refresh();

    // No X field is set, so the labels themselves give the order: BODEGA comes first although
    // OFICINA has the first row.
    EXPECT_EQ(categories(chart.chart()), QStringList({"BODEGA", "OFICINA"}));
    auto *bars = onlySeries<QHorizontalBarSeries>(chart.chart());
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets().at(0)->label(), "NRO VISITAS");
    EXPECT_EQ(setValues(bars->barSets().at(0)), QList<double>({2, 2}));
    EXPECT_EQ(setValues(bars->barSets().at(1)), QList<double>({55.5, 72}));
    // Horizontal bars: categories on the left.
    EXPECT_EQ(chart.chart()->axes(Qt::Vertical).size(), 1);
    EXPECT_TRUE(qobject_cast<QBarCategoryAxis *>(chart.chart()->axes(Qt::Vertical).first()));
}

TEST(Chart, DateLineShowsEveryPointAndRereadsWhenTheTableIsRefilled)
{
    MemTable t("Q_historico");
    t.addField("FECHA", FieldType::DateTime);
    t.addField("VELOCIDAD", FieldType::Float);
    t.open();
    const QDateTime d0(QDate(2025, 3, 15), QTime(8, 30));
    t.appendRecord({d0, 12.5});
    t.appendRecord({d0.addSecs(60), QVariant()}); // no value: no point
    t.appendRecord({d0.addSecs(120), 48.0});
    t.appendRecord({QVariant(), 99.0});            // no date: no point
    t.appendRecord({d0.addSecs(300), 0.0});
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setDataSet(&t);
    chart.setXField("FECHA");
    chart.setValueField("VELOCIDAD", "VELOCIDAD");
    chart.setDateFormat("dd-MM-yy hh:mm");
    chart.setAxisLabelAngle(-90);
    chart.setLegend(ChartLegend::None);
    chart.resize(600, 300);
    chart.show();
    settle();

    auto *line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    // X is the moment in milliseconds since the epoch. Five rows give three points, because the
    // rows at 60 seconds and without a date lack one of the two coordinates; the 0 speed is a real
    // value and stays.
    const QList<QPointF> expected{{double(d0.toMSecsSinceEpoch()), 12.5},
                                  {double(d0.addSecs(120).toMSecsSinceEpoch()), 48},
                                  {double(d0.addSecs(300).toMSecsSinceEpoch()), 0}};
    EXPECT_EQ(line->points(), expected);
    auto *axis = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->format(), "dd-MM-yy hh:mm");
    EXPECT_EQ(axis->labelsAngle(), -90);
    // The axis spans exactly the first to the last plotted point, with no margin added.
    EXPECT_EQ(axis->min(), d0);
    EXPECT_EQ(axis->max(), d0.addSecs(300));
    EXPECT_FALSE(chart.chart()->legend()->isVisible());

    // Refilled with its controls disabled: nothing is read until they are enabled again.
    t.disableControls();
    t.emptyTable();
    t.appendRecord({d0.addDays(1), 70.0});
    t.appendRecord({d0.addDays(1).addSecs(60), 71.5});
    settle();
    line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    // The table already holds two rows here, so a count of 3 shows that the line still has the old
    // points.
    EXPECT_EQ(line->count(), 3);
    t.enableControls();
    settle();
    line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points(), (QList<QPointF>{{double(d0.addDays(1).toMSecsSinceEpoch()), 70},
                                              {double(d0.addDays(1).addSecs(60).toMSecsSinceEpoch()), 71.5}}));

    // A row added or changed is read at the next turn of the event loop.
    t.appendRecord({d0.addDays(1).addSecs(120), 5.0});
    // The edit goes to the first row, whose 70 becomes 65, while the row appended just before
    // stays last. One settle() has to bring both changes in.
    t.first();
    t.edit();
    t.field("VELOCIDAD").setValue(65.0);
    t.post();
    settle();
    line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points(), (QList<QPointF>{{double(d0.addDays(1).toMSecsSinceEpoch()), 65},
                                              {double(d0.addDays(1).addSecs(60).toMSecsSinceEpoch()), 71.5},
                                              {double(d0.addDays(1).addSecs(120).toMSecsSinceEpoch()), 5}}));
}

// Builds 200000 noisy points with one spike and one dip, then checks that the drawn line is small
// enough for the plot and still passes through both extremes, first for the whole range and then
// for a zoomed hour.
TEST(Chart, LongLinesAreThinnedToThePlotWidthAndKeepTheirSpikes)
{
    MemTable t("Q_historico");
    t.addField("FECHA", FieldType::DateTime);
    t.addField("VELOCIDAD", FieldType::Float);
    t.open();
    const QDateTime d0(QDate(2025, 1, 1), QTime(0, 0));
    const int n = 200000;
    t.disableControls();
    for (int i = 0; i < n; ++i) {
        // As 37 and 61 have no common factor, any 61 consecutive rows run through all values 0 to
        // 60 in a jumbled order. Each pixel column is thus full of noise, and taking every nth row
        // or an average would lose the two single extremes.
        double v = (i * 37) % 61; // 0..60
        if (i == 123457)
            v = 250;              // a spike
        if (i == 54321)
            v = -40;              // a dip
        t.appendRecord({d0.addSecs(i), v});
    }
    t.enableControls();
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setDataSet(&t);
    chart.setXField("FECHA");
    chart.setValueField("VELOCIDAD");
    chart.resize(500, 300);
    chart.show();
    settle();

    auto *line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    // Counts the points before thinning, whereas line->count() is what is drawn.
    EXPECT_EQ(chart.sourcePointCount(), n);
    const int width = int(std::ceil(chart.chart()->plotArea().width()));
    // Guards the bound below: a plot area that had not been laid out yet would make the width
    // meaningless.
    ASSERT_GT(width, 100);
    // The limit allows four points per pixel column, so a 400 pixel plot may draw 1600 of the
    // 200000.
    EXPECT_LE(line->count(), width * 4);
    const QList<QPointF> pts = line->points();
    auto at = [&](int i, double v) { return QPointF(double(d0.addSecs(i).toMSecsSinceEpoch()), v); };
    EXPECT_TRUE(pts.contains(at(123457, 250)));
    EXPECT_TRUE(pts.contains(at(54321, -40)));
    EXPECT_EQ(pts.first(), at(0, 0));
    // The run must end on its true last row: 199999 * 37 leaves 53 modulo 61, so the last point is
    // at height 53.
    EXPECT_EQ(pts.last(), at(n - 1, ((n - 1) * 37) % 61));
    auto *y = qobject_cast<QValueAxis *>(chart.chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    EXPECT_LE(y->min(), -40);
    EXPECT_GE(y->max(), 250);

    // Zoomed in on an hour around the spike: thinned again over that hour.
    auto *x = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    // The window covers 1800 seconds on each side of the spike, 3601 source rows in all. The same
    // line pointer is read afterwards, which relies on zooming to replace the points within the
    // series and not the series itself.
    x->setRange(d0.addSecs(123457 - 1800), d0.addSecs(123457 + 1800));
    settle();
    const QList<QPointF> zoomed = line->points();
    // The extra 8 leaves room for up to four points on each side of the window.
    EXPECT_LE(zoomed.size(), width * 4 + 8);
    EXPECT_TRUE(zoomed.contains(at(123457, 250)));
    // Outside the hour only the ends of the run remain on each side.
    int before = 0;
    for (const QPointF &p : zoomed)
        if (p.x() < double(d0.addSecs(123457 - 1800).toMSecsSinceEpoch()))
            ++before;
    EXPECT_LE(before, 4);
    // At least one point must remain to the left, or the line would start inside the plot instead
    // of coming in from its edge.
    EXPECT_GE(before, 1);
}
TEST(Chart, DateAxisValuesAcrossAChangeOfSummerTime)
{
    const QByteArray saved = qgetenv("TZ");
    // Has to be set before the dates below are built, since they are in local time and their epoch
    // values depend on the zone.
    qputenv("TZ", "Europe/Madrid");
    MemTable t("Q_historico");
    t.addField("FECHA", FieldType::DateTime);
    t.addField("VELOCIDAD", FieldType::Float);
    t.open();
    // Clocks go from 02:00 to 03:00 on 30/03/2025 and back from 03:00 to 02:00 on 26/10/2025.
    QList<QDateTime> moments;
    // Each start gives 18 moments, 7 real minutes apart. In October the wall clock goes from 02:57
    // back to 02:04 between two of them, so an X value worked out from the displayed time would
    // run backwards. The starts are not in date order either: the points are expected in row
    // order.
    for (const QDateTime &from : {QDateTime(QDate(2025, 3, 30), QTime(1, 40)), QDateTime(QDate(2025, 10, 26), QTime(1, 40)),
                                  QDateTime(QDate(2025, 7, 1), QTime(12, 0)), QDateTime(QDate(2025, 12, 1), QTime(12, 0))})
        for (int m = 0; m < 120; m += 7)
            moments << from.addSecs(m * 60);
    for (const QDateTime &d : moments)
        t.appendRecord({d, 1.0});
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setDataSet(&t);
    chart.setXField("FECHA");
    chart.setValueField("VELOCIDAD");
    chart.refresh();
    auto *line = onlySeries<QLineSeries>(chart.chart());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->count(), moments.size());
    for (qsizetype i = 0; i < moments.size(); ++i)
        EXPECT_EQ(qint64(line->at(i).x()), moments.at(i).toMSecsSinceEpoch()) << moments.at(i).toString(Qt::ISODate).toStdString();
    // 01:40 and 03:00 on the first day are twenty minutes apart.
    EXPECT_EQ(qint64(line->at(3).x()) - qint64(line->at(2).x()), 7 * 60000);
    // A null value means the variable was not set at all, which is kept apart from one set to an
    // empty text.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

namespace {

// A day of 24 devices: kilometres 10..33, stops 1..24, top speeds 40..63.
struct Flota {
    MemTable table{QStringLiteral("VT_reporte_diario")};
    // The default name is long enough that labels must be cut when many slices share a small
    // chart; a short one can be passed to have them whole. The number is padded to two digits, and
    // the last device has the largest value in all three fields.
    explicit Flota(int devices, const char *name = "CAMION HINO 300 - REPARTO %1")
    {
        table.addField("DISPOSITIVO", FieldType::String, 60);
        table.addField("RECORRIDO", FieldType::Float);
        table.addField("PARADAS", FieldType::Integer);
        table.addField("MAX_VEL", FieldType::Float);
        table.open();
        for (int i = 0; i < devices; ++i)
            table.appendRecord({QString::fromLatin1(name).arg(i + 1, 2, 10, QChar('0')), 10 + i, 1 + i, 40 + i});
    }
};

// Three values on a pie chart give three pies, in the order of the list. With one row per device,
// Sum and Max both return the row's own number. It can be called again on the same chart to switch
// it to another fleet.
void dailyPies(ChartView &chart, Flota &f)
{
    chart.setKind(ChartKind::Pie);
    chart.setDataSet(&f.table);
    chart.setLabelField("DISPOSITIVO");
    chart.setValues({ChartValue("RECORRIDO", "KMS RECORRIDOS", ChartAggregate::Sum),
                     ChartValue("PARADAS", "NRO DE PARADAS", ChartAggregate::Sum),
                     ChartValue("MAX_VEL", "MAXIMA VELOCIDAD (KMS/H)", ChartAggregate::Max)});
    chart.setTitle("KMS RECORRIDOS  |  NRO DE PARADAS  |  MAXIMA VELOCIDAD (KMS/H)");
    chart.setLegend(ChartLegend::Bottom);
    chart.setLegendValues(true);
    chart.setMarks(ChartMarks::LabelValue);
}

} // namespace

TEST(Chart, PiesOfAWholeFleetShowTheLabelsThatFitWithTheirValuesWhole)
{
    Flota f(24);
    ChartView chart;
    dailyPies(chart, f);
    chart.resize(1040, 230);
    chart.show();
    settle();

    const auto pies = chart.chart()->series();
    ASSERT_EQ(pies.size(), 3);
    // Values of the first slice of each pie. Rows grow by one, so slice i must show first[p] + i:
    // in the second pie, slice 23 shows 24.
    const int first[] = {10, 1, 40};
    for (int p = 0; p < 3; ++p) {
        auto *pie = qobject_cast<QPieSeries *>(pies.at(p));
        ASSERT_TRUE(pie);
        ASSERT_EQ(pie->count(), 24);
        int shown = 0;
        for (int i = 0; i < 24; ++i) {
            QPieSlice *s = pie->slices().at(i);
            if (!s->isLabelVisible())
                continue;
            ++shown;
            // The device's name may be cut, its value never.
            EXPECT_TRUE(s->label().startsWith("CAMION")) << qPrintable(s->label());
            // The space before the number matters: without it, a label ending in 11 would also
            // pass for the value 1.
            EXPECT_TRUE(s->label().endsWith(QStringLiteral(" %1").arg(first[p] + i))) << qPrintable(s->label());
        }
        // Not 24 labels on top of each other, but a readable share of them, the largest among them.
        EXPECT_GE(shown, 6) << p;
        EXPECT_LE(shown, 20) << p;
        EXPECT_TRUE(pie->slices().at(23)->isLabelVisible()) << p;
        // Each pie fills its third of the chart instead of a ninth.
        EXPECT_GT(pie->pieSize(), 0.5) << p;
    }
    // 72 legend entries in one row cannot be read: the legend gives way to the labels.
    EXPECT_FALSE(chart.chart()->legend()->isVisible());

    // Three devices: every label whole and the legend back.
    Flota few(3, "MOTO %1");
    // Same chart and same size, now with 9 legend entries instead of 72, so the number of entries
    // is what brings the legend back.
    dailyPies(chart, few);
    settle();
    auto *pie = qobject_cast<QPieSeries *>(chart.chart()->series().value(0));
    ASSERT_TRUE(pie);
    EXPECT_EQ(sliceLabels(pie), QStringList({"MOTO 01 10", "MOTO 02 11", "MOTO 03 12"}));
    for (QPieSlice *s : pie->slices())
        EXPECT_TRUE(s->isLabelVisible());
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
}

TEST(Chart, UprightDateLabelsStayInsideTheChart)
{
    MemTable t("Q_historico");
    t.addField("FECHA", FieldType::DateTime);
    t.addField("VELOCIDAD", FieldType::Float);
    t.open();
    const QDateTime d0(QDate(2026, 12, 19), QTime(0, 0));
    // The last row falls 129 * 330 = 42570 seconds after midnight, about 11:49, so every date on
    // the axis belongs to the 19th and the text filter below can find the labels by their prefix.
    for (int i = 0; i < 130; ++i)
        t.appendRecord({d0.addSecs(i * 330), double(i % 60)});
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setTitle("VELOCIDAD");
    chart.setDataSet(&t);
    chart.setXField("FECHA");
    chart.setValueField("VELOCIDAD");
    chart.setDateFormat("dd-MM-yy hh:mm");
    chart.setAxisLabelAngle(-90);
    chart.setLegend(ChartLegend::None);
    chart.resize(520, 200);
    chart.show();
    settle();
    settle();
    settle();

    // The axis labels are the chart's text items reading like "19-12-26 00:00".
    const QRectF inside = chart.chartView()->mapToScene(chart.chartView()->viewport()->rect()).boundingRect();
    int labels = 0;
    for (QGraphicsItem *item : chart.chartView()->scene()->items()) {
        // Scene items are not QObjects in general, so the text items are picked out with
        // dynamic_cast.
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || !text->toPlainText().startsWith("19-12-26"))
            continue;
        ++labels;
        // Scene coordinates include the -90 degree turn, so this is the box of the label as it
        // stands upright.
        const QRectF box = text->sceneBoundingRect();
        EXPECT_TRUE(inside.contains(box)) << qPrintable(text->toPlainText()) << " " << box.top() << "-" << box.bottom()
                                          << " in " << inside.top() << "-" << inside.bottom();
        // Eight characters of date, a space and five of time; a label that lost some would be
        // shorter.
        EXPECT_EQ(text->toPlainText().size(), 14) << qPrintable(text->toPlainText());
    }
    // Without this check the test would pass with no label found, since the loop would have
    // nothing to compare.
    EXPECT_GE(labels, 3);
}

TEST(Chart, ADateLineWithoutPointsShowsNoDates)
{
    MemTable t("mt_consumo");
    t.addField("FECHA", FieldType::DateTime);
    t.addField("CONSUMO", FieldType::Float);
    t.open();
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setDataSet(&t);
    chart.setXField("FECHA");
    chart.setValueField("CONSUMO");
    chart.setDateFormat("dd-MM-yy hh:mm");
    chart.resize(600, 300);
    chart.show();
    settle();
    auto *axis = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    // The axis is still there for an empty table, but its range stands for no data, so its labels
    // are hidden.
    EXPECT_FALSE(axis->labelsVisible());

    t.appendRecord({QDateTime(QDate(2026, 12, 19), QTime(8, 0)), 1.5});
    settle();
    axis = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_TRUE(axis->labelsVisible());
    // Only the day of the lower end is checked. A single point at 08:00 has no span of its own,
    // and this leaves the axis free to start some hours earlier.
    EXPECT_EQ(axis->min().date(), QDate(2026, 12, 19));
}
