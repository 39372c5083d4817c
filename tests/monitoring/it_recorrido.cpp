// The trip window from the main window's "Reportes del dispositivo activo", against the demo
// fleet and small histories of the test's own: the query with its labels and tabs, reuse for a
// second device, the launcher's sensor captions and marked customer, exports read back, prints,
// closing during a replay, the hidden delete entry, and the windows its grids open.
#include "EntornoRecorrido.h"
#include "Fo_mapa_recorrido.h"
#include "Fo_posicion.h"
#include "Fo_recorrido.h"
#include "ScriptedFileDialogs.h"
#include "base/Numbers.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "chart/ChartView.h"
#include "grid/GridPrinter.h"
#include "print/PrintPreview.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <cmath>

using namespace recorrido_it;

namespace {

// Spanish names as the period labels must show them.
const char *const kDias[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
const char *const kMeses[] = {"enero", "febrero", "marzo",     "abril",   "mayo",      "junio",
                              "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

// Builds the expected label from the tables above, so it does not depend on the machine's locale.
// For 2 January 2020 at 08:00 and "DESDE: " it gives "DESDE: jueves 02 de enero del 2020
// 08:00:00". The date must be valid, because day and month minus one are used as indexes; the day
// table starts on Monday, as Qt's dayOfWeek does.
QString periodo(const char *prefijo, const QDateTime &t)
{
    return QString::fromUtf8("%1%2 %3 de %4 del %5 %6")
        .arg(QString::fromLatin1(prefijo), QString::fromUtf8(kDias[t.date().dayOfWeek() - 1]))
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf8(kMeses[t.date().month() - 1]))
        .arg(t.date().year())
        .arg(t.time().toString(QStringLiteral("HH:mm:ss")));
}

// Great-circle distance in kilometres between two positions in degrees, on a sphere of 6371 km. A
// step of 0.01 degrees along a meridian gives about 1.112 km. The test computes it itself so that
// the label is compared with an independent sum.
double haversine(double la1, double lo1, double la2, double lo2)
{
    const double r = M_PI / 180;
    const double a = std::pow(std::sin((la2 - la1) * r / 2), 2) +
                     std::cos(la1 * r) * std::cos(la2 * r) * std::pow(std::sin((lo2 - lo1) * r / 2), 2);
    return 2 * 6371 * std::asin(std::sqrt(a));
}

void clic(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

// A user's double-click on a row: press, release, then the second press as a double-click.
void doble_clic(GridView *g, int fila)
{
    // The row has to be current first, since its place on screen is then read from the current
    // index. The events go to the viewport, which is where item views take the mouse and whose
    // coordinates visualRect uses.
    g->setCurrentSourceRow(fila);
    QTreeView *v = g->tableView();
    const QPoint p = v->visualRect(v->currentIndex()).center();
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
}

// A widget that is not a page of the control has index -1 and so counts as disabled.
bool habilitada(TFor_recorrido *w, QWidget *tab) { return w->cxPageControl1->isTabEnabled(w->cxPageControl1->indexOf(tab)); }

// Fixture for the trip window. abrir() focuses a device, opens the window from the main window's
// button and runs the test's steps inside it. Tests that need exact rows first write
// historia_propia() for kCamion2 and query it with periodo_de(w, k2020a, k2020b); the others query
// yesterday's demo data. TearDown removes the 2020 rows again.
class Recorrido : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // A global shared by the tests of this program: created by the first one that finds it
        // missing and left in place for the next.
        if (!Devexpress)
            Devexpress = new TDevexpress;
    }

    // Opens the trip window for a device from the main window and runs `paso` inside it.
    void abrir(const QString &id, std::function<void(TFor_recorrido *)> paso)
    {
        enfocar(id);
        // Registered before the click, because the window is modal and the code after the click
        // does not run until it closes. The lambda holds paso by reference, which is fine as
        // abrir() is still on the stack then.
        const auto corrio = cuandoModal(QStringLiteral("For_recorrido"), [&](QWidget *w) {
            paso(static_cast<TFor_recorrido *>(w));
            // Some steps close the window themselves, so it is closed here only if still open.
            // Left open, the click that opened it would not return.
            if (w->isVisible())
                w->close();
        });
        clic(boton_principal("B_consultar_recorridos"));
        // Without this, a window that never appeared would let the test pass with none of its
        // steps run.
        EXPECT_TRUE(*corrio);
    }

    // Only fills in the two dates; nothing is read until B_consultar_registro is clicked.
    void periodo_de(TFor_recorrido *w, const QDateTime &a, const QDateTime &b)
    {
        w->cxDateEdit1->setDateTime(a);
        w->cxDateEdit2->setDateTime(b);
    }

    // A small history of our own for kCamion2 on 2 January 2020.
    QList<qint64> historia_propia()
    {
        // Nine rows in time order: parked at one position at 08:00, 08:10 and 08:20, moving from
        // 08:21, and parked again at 08:30 and 09:00. The row at 08:23 repeats the position of
        // 08:22 at speed 0, a short halt within the trip. Several tests rely on these times,
        // positions and row numbers, so a change here changes what they expect.
        const struct {
            const char *hora;
            double lat, lon, vel;
            const char *estado;
        } filas[] = {
            {"08:00:00", -12.0500, -77.0400, 0, "000000000000"},  {"08:10:00", -12.0500, -77.0400, 0, "000000000000"},
            {"08:20:00", -12.0500, -77.0400, 0, "000000000000"},  {"08:21:00", -12.0520, -77.0380, 35, "000010000000"},
            {"08:22:00", -12.0540, -77.0360, 40, "000010000000"}, {"08:23:00", -12.0540, -77.0360, 0, "000010000000"},
            {"08:24:00", -12.0560, -77.0340, 30, "000010000000"}, {"08:30:00", -12.0580, -77.0320, 0, "000000000000"},
            {"09:00:00", -12.0580, -77.0320, 0, "000000000000"},
        };
        QList<qint64> codigos;
        for (const auto &f : filas) {
            admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, "
                                          "SENSOR1, RECORRIDO) VALUES (:i, :f, :la, :lo, :v, :e, 5, 0)"),
                           {{"i", kCamion2},
                            {"f", QDateTime(QDate(2020, 1, 2), QTime::fromString(QString::fromLatin1(f.hora)))},
                            {"la", f.lat},
                            {"lo", f.lon},
                            {"v", f.vel},
                            {"e", QString::fromLatin1(f.estado)}});
            // LAST_INSERT_ID belongs to the connection, so it must be read on admin right after
            // each insert. The list keeps the order of the table above: codigos[3] is the row of
            // 08:21.
            codigos << admin->scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
        }
        return codigos;
    }

    void TearDown() override
    {
        // admin can be null when the set-up did not get that far. The date limit keeps the
        // deletion to the rows written by historia_propia(), and it runs before the base TearDown,
        // also after a failed test.
        if (admin)
            admin->execute(QStringLiteral("DELETE FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA < '2021-01-01'"),
                           {{"i", kCamion2}});
        Entorno::TearDown();
    }

    // Both ends of the day, down to the last whole second.
    const QDateTime k2020a = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    const QDateTime k2020b = QDateTime(QDate(2020, 1, 2), QTime(23, 59, 59));
};

} // namespace

TEST_F(Recorrido, ConsultaDeUnDiaDelDemoYUnPeriodoVacio)
{
    // The distance the labels must show: the rows' great-circle sum, rounded to two decimals.
    QSqlQuery filas = admin->run(QStringLiteral("SELECT LAT, LON FROM historial WHERE ID_DISPOSITIVO = ? AND FECHA "
                                                "BETWEEN ? AND ? ORDER BY FECHA, CODIGO"),
                                 {kCamion1, ayer(0, 0), ayer(23, 59, 59)}, true);
    int n = 0;
    double km = 0;
    double la = 0, lo = 0;
    while (filas.next()) {
        const double a = filas.value(0).toDouble();
        const double b = filas.value(1).toDouble();
        // The first row has no predecessor, so n rows give n - 1 legs. The rows are ordered by
        // FECHA and then CODIGO because the sum depends on the order when two share a time.
        if (n++ > 0)
            km += haversine(la, lo, a, b);
        la = a;
        lo = b;
    }
    // Makes sure the demo day really holds data; with few or no rows the comparisons below would
    // say little.
    ASSERT_GT(n, 100);
    // The total is rounded once, not leg by leg: 12.3456 km becomes 1234.56, then 1235, then
    // 12.35.
    const double km2 = std::nearbyint(km * 100) / 100;

    abrir(kCamion1, [&](TFor_recorrido *w) {
        EXPECT_EQ(w->windowTitle(), "RUTA DE DISPOSITIVO: " + nombre(kCamion1));
        EXPECT_EQ(w->cxLabel3->text(), "Sin datos");
        EXPECT_EQ(w->cxLabel5->text(), "Sin datos");
        EXPECT_EQ(w->L_km->text(), "0");
        EXPECT_EQ(w->cxPageControl1->currentWidget(), w->tab_registro);
        EXPECT_TRUE(habilitada(w, w->tab_registro));
        // Only the history tab is open until a query has found rows.
        for (QWidget *t : {w->tab_mapa, w->tab_recorrido, w->tab_puntos, w->tab_cercas, w->tab_horas, w->tab_evaluacion})
            EXPECT_FALSE(habilitada(w, t));
        EXPECT_EQ(w->cxDateEdit1->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_EQ(w->cxDateEdit2->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));

        periodo_de(w, ayer(0, 0), ayer(23, 59, 59));
        QList<int> progreso;
        // Connected before the query so that every step of the bar is recorded.
        QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int v) { progreso << v; });
        clic(w->B_consultar_registro);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
        // The reading of the rows went through the progress bar, up to all of them.
        ASSERT_FALSE(progreso.isEmpty());
        EXPECT_EQ(progreso.last(), n);
        EXPECT_EQ(w->ProgressBar1->maximum(), n);
        EXPECT_EQ(w->cxLabel3->text(), periodo("DESDE: ", ayer(0, 0)));
        EXPECT_EQ(w->cxLabel5->text(), periodo("HASTA: ", ayer(23, 59, 59)));
        EXPECT_EQ(w->L_km->text(), "Distancia: " + Numbers::general(km2) + " Kms");
        // The demo truck's yield is 22 km per gallon.
        EXPECT_EQ(w->L_gals->text(), "Consumo: " + Numbers::general(std::nearbyint(km2 / 22 * 100) / 100) + " Gals");
        EXPECT_EQ(w->tv_historico->rowCount(), n);
        EXPECT_EQ(w->tv_historico->footerText("FECHA"), QString::number(n));
        // Checked after the full query and again after the empty one, since neither may change the
        // width of this column.
        EXPECT_EQ(w->tv_historico->columnWidth("GEOCODE"), 300);
        for (QWidget *t : {w->tab_mapa, w->tab_recorrido, w->tab_puntos, w->tab_cercas, w->tab_horas, w->tab_evaluacion})
            EXPECT_TRUE(habilitada(w, t));

        // A day with no history, queried right after a successful one: the labels, rows and tabs
        // of the first query must be undone, not just left alone.
        periodo_de(w, QDateTime(QDate(2001, 5, 1), QTime(0, 0)), QDateTime(QDate(2001, 5, 1), QTime(23, 59, 59)));
        clic(w->B_consultar_registro);
        EXPECT_EQ(dialogos->texts(), QStringList{"NO EXISTEN DATOS EN ESTE RANGO DE TIEMPO"});
        EXPECT_EQ(w->cxLabel3->text(), "Sin datos");
        EXPECT_EQ(w->cxLabel5->text(), "Sin datos");
        EXPECT_EQ(w->L_km->text(), "0");
        EXPECT_EQ(w->tv_historico->rowCount(), 0);
        EXPECT_EQ(w->tv_historico->columnWidth("GEOCODE"), 300);
        for (QWidget *t : {w->tab_mapa, w->tab_recorrido, w->tab_puntos, w->tab_cercas, w->tab_horas, w->tab_evaluacion})
            EXPECT_FALSE(habilitada(w, t));
    });
}

TEST_F(Recorrido, ReusoParaOtroDispositivoNoGuardaNadaDelPrimero)
{
    abrir(kCamion1, [&](TFor_recorrido *w) {
        periodo_de(w, ayer(0, 0), ayer(23, 59, 59));
        clic(w->B_consultar_registro);
        // The steps from here on fill the tables one after another. Each is checked to be
        // non-empty, because a later check for "cleared" means nothing on a table that never held
        // a row.
        clic(w->cxButton1);
        EXPECT_GT(w->tv_recorrido->rowCount(), 2);
        clic(w->cxButton2);
        EXPECT_NE(w->cxTextEdit1->text(), "0");
        EXPECT_GT(Dat_reportes_recorrido->VT_encendido->recordCount(), 0);
        w->cxSpinEdit4->setValue(10);
        clic(w->cxButton27);
        EXPECT_GT(w->TE_infracciones->text().toInt(), 0);
        // The box and the grid must agree: one row for each infraction counted.
        EXPECT_EQ(w->TE_infracciones->text().toInt(), w->tv_evaluacion->rowCount());
        clic(w->cxButton7);
        EXPECT_GT(w->tv_puntos->rowCount(), 0);
        // A route drawn on the map tab (drawn here as the map tab would).
        w->line = w->map->shapes()->addPolyline({{-12.05, -77.04}, {-12.06, -77.03}});
        w->map->shapes()->addMarker(-12.05, -77.04);
        // Written straight into the table behind tv_exceso, so that the grid has a row to lose in
        // the next query.
        w->MT_exceso_velocidad->appendRecord({ayer(10, 0), QString(), "CERCA NORTE", 60, 75.0});

        // A new query for the same device keeps the trip and visit tables, clears the rest.
        const int viajes = w->tv_recorrido->rowCount();
        clic(w->B_consultar_registro);
        EXPECT_EQ(w->tv_recorrido->rowCount(), viajes);
        EXPECT_GT(w->tv_puntos->rowCount(), 0);
        EXPECT_EQ(w->cxTextEdit1->text(), "0");
        EXPECT_EQ(w->cxTextEdit2->text(), "0");
        EXPECT_EQ(Dat_reportes_recorrido->VT_encendido->recordCount(), 0);
        EXPECT_EQ(w->TE_infracciones->text(), "0");
        EXPECT_EQ(w->tv_evaluacion->rowCount(), 0);
        EXPECT_EQ(w->tv_exceso->rowCount(), 0);
        EXPECT_EQ(w->map->shapes()->shapeCount(), 0);
        // line refers to one of the shapes just removed, so it has to be empty as well.
        EXPECT_TRUE(w->line.isNull());

        // The query has just emptied these, so they are filled again before the window closes.
        // Otherwise the checks for the second device would pass on tables that were already empty.
        // The trip and visit tables still hold their rows.
        clic(w->cxButton2);
        w->line = w->map->shapes()->addPolyline({{-12.05, -77.04}, {-12.06, -77.03}});
        clic(w->cxButton27);
    });

    abrir(kCamion2, [&](TFor_recorrido *w) {
        EXPECT_EQ(w->windowTitle(), "RUTA DE DISPOSITIVO: " + nombre(kCamion2));
        EXPECT_EQ(w->cxLabel3->text(), "Sin datos");
        EXPECT_EQ(w->L_km->text(), "0");
        EXPECT_EQ(w->L_gals->text(), "0");
        EXPECT_EQ(w->tv_historico->rowCount(), 0);
        // The trip and visit tables outlive a new query for the same device, but not a change of
        // device.
        EXPECT_EQ(w->tv_recorrido->rowCount(), 0);
        EXPECT_EQ(w->tv_puntos->rowCount(), 0);
        EXPECT_EQ(w->tv_encendido->rowCount(), 0);
        EXPECT_EQ(w->cxTextEdit1->text(), "0");
        EXPECT_EQ(w->cxTextEdit2->text(), "0");
        EXPECT_EQ(w->tv_evaluacion->rowCount(), 0);
        EXPECT_EQ(w->TE_infracciones->text(), "0");
        EXPECT_EQ(w->tv_geocercas->rowCount(), 0);
        EXPECT_EQ(w->tv_exceso->rowCount(), 0);
        EXPECT_EQ(w->map->shapes()->shapeCount(), 0);
        EXPECT_TRUE(w->line.isNull());
        EXPECT_EQ(w->id, kCamion2);
        for (QWidget *t : {w->tab_mapa, w->tab_recorrido, w->tab_puntos, w->tab_cercas, w->tab_horas, w->tab_evaluacion})
            EXPECT_FALSE(habilitada(w, t));
    });
}

TEST_F(Recorrido, CaptionesDeSensoresYClienteMarcado)
{
    abrir(kFrio, [&](TFor_recorrido *w) {
        EXPECT_EQ(w->tv_historico->column("SENSOR1")->caption, "HUMEDAD");
        EXPECT_EQ(w->tv_historico->column("SENSOR2")->caption, "TEMPERATURA");
        // The unmarked state, for comparison with the locked date below.
        EXPECT_TRUE(w->cxDateEdit1->isEnabled());
    });

    // The demo account's description holds the marker: DESDE is the server's now minus 24 hours, locked.
    Settings::setOverride(QStringLiteral("recorrido/cliente_marcado"), QString::fromUtf8("san martín"));
    abrir(kCamion1, [&](TFor_recorrido *w) {
        // The captions follow the device: those of kFrio must not remain.
        EXPECT_EQ(w->tv_historico->column("SENSOR1")->caption, "GAS");
        EXPECT_EQ(w->tv_historico->column("SENSOR2")->caption, "TEMP");
        EXPECT_FALSE(w->cxDateEdit1->isEnabled());
        // The time is taken from the database, because the window is expected to follow the
        // server's clock and not that of this machine.
        const QDateTime servidor = admin->scalar(QStringLiteral("SELECT NOW()")).toDateTime();
        // Five seconds either way cover the time between the window reading the clock and this
        // query.
        EXPECT_LE(std::abs(w->cxDateEdit1->dateTime().secsTo(servidor.addSecs(-24 * 3600))), 5)
            << w->cxDateEdit1->dateTime().toString().toStdString();
    });

    // An empty marker marks nobody, and the reused window gives DESDE back.
    Settings::setOverride(QStringLiteral("recorrido/cliente_marcado"), QString());
    abrir(kCamion1, [&](TFor_recorrido *w) {
        EXPECT_TRUE(w->cxDateEdit1->isEnabled());
        // Besides being unlocked, the date returns to today's midnight instead of keeping the
        // 24-hour value.
        EXPECT_EQ(w->cxDateEdit1->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    });
}

TEST_F(Recorrido, ExportaAExcelEImprime)
{
    historia_propia();
    QTemporaryDir dir;
    ScriptedFileDialogsScope archivos;
    const QString xlsx = dir.filePath("historial.xlsx");
    archivos->answer(xlsx);
    QStringList impresas;
    // Takes the place of the preview and records each request as one line: the grid's name, then a
    // word for each option that is set, then the left, header and footer margins in millimetres.
    GridPrinter::setPreviewHandler([&](const GridView &g, const GridPrintOptions &o) {
        impresas << g.objectName() + (o.fitToWidth ? " ajustada" : "") + (o.shrinkToWidth ? " reducida" : "") +
                        (o.modal ? " modal" : "") +
                        QString(" A4 %1 %2 %3").arg(o.page.marginsMm.left()).arg(o.page.headerMm).arg(o.page.footerMm) +
                        (o.page.orientation == QPageLayout::Landscape ? " horizontal" : "");
    });
    QStringList paginas;
    // The same for page previews. A paper size other than A3 or A4 adds nothing to the line, so it
    // would show up as a difference.
    PrintPreview::setHandler([&](const PrintPreview::Request &r) {
        paginas << r.setup.title + (r.setup.paper == PaperSize::A3 ? " A3" : r.setup.paper == PaperSize::A4 ? " A4" : "") +
                       (r.modal ? " modal" : "");
    });

    abrir(kCamion2, [&](TFor_recorrido *w) {
        periodo_de(w, k2020a, k2020b);
        clic(w->B_consultar_registro);
        // Fatal, so that nothing is exported or printed from a history that was not loaded.
        ASSERT_EQ(w->tv_historico->rowCount(), 9);
        clic(w->cxButton8);
        clic(w->cxButton19);
        // Fills the trip table, which the next click prints; cxButton2 does the same for the
        // ignition table two lines below.
        clic(w->cxButton1);
        clic(w->cxButton20);
        clic(w->cxButton2);
        clic(w->cxButton23);
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        clic(w->cxButton10);
        w->cxPageControl1->setCurrentWidget(w->tab_evaluacion);
        clic(w->cxButton29);
        // The speed and fuel charts follow the history.
        esperar([&] { return w->ch_velocidad->sourcePointCount() == 9; }, 3000);
        // The wait gives up after three seconds without failing the test, so the count is checked
        // again here and a shortfall is reported with its number.
        EXPECT_EQ(w->ch_velocidad->sourcePointCount(), 9);
        EXPECT_EQ(w->ch_combustible->sourcePointCount(), 9);
    });
    // Both handlers hold local lists by reference, so they must be removed before this test
    // returns and another one prints.
    GridPrinter::setPreviewHandler({});
    PrintPreview::setHandler({});
    // The order is that of the clicks. Only the history grid is shrunk to the width and shown
    // modally; the other two are fitted to the width.
    EXPECT_EQ(impresas, QStringList({"tv_historico reducida modal A4 12.7 6.35 6.35 horizontal",
                                     "tv_recorrido ajustada A4 12.7 6.35 6.35 horizontal",
                                     "tv_encendido ajustada A4 12.7 6.35 6.35 horizontal"}));
    EXPECT_EQ(paginas, QStringList({"Mapa A3", "RUTA DE DISPOSITIVO: " + nombre(kCamion2) + " A4 modal"}));

    ASSERT_TRUE(QFile::exists(xlsx));
    QProcess p;
    // Dates and times are not JSON types, so default=str turns them into text; numbers stay
    // numbers and can be compared as such.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()],default=str))"),
             xlsx});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray filas = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // The heading and the nine rows of the history.
    ASSERT_GE(filas.size(), 10);
    QStringList cabecera;
    for (const auto &v : filas.at(0).toArray())
        cabecera << v.toString();
    EXPECT_EQ(cabecera.mid(0, 9), QStringList({"FECHA", "HORA", "LAT", "LON", "VEL", "V. BAT", "V. DIS", "GAS", "TEMP"}));
    // value() gives an empty string when the heading is shorter, so a missing column fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(cabecera.value(14), "DIRECCION");
    // Index 0 is the heading, so index 4 is the fourth history row, 08:21: the first one away from
    // the starting position, and with a speed of 35.
    const QJsonArray cuarta = filas.at(4).toArray();
    EXPECT_DOUBLE_EQ(cuarta.at(2).toDouble(), -12.052);
    EXPECT_DOUBLE_EQ(cuarta.at(3).toDouble(), -77.038);
    EXPECT_DOUBLE_EQ(cuarta.at(4).toDouble(), 35);
}

TEST_F(Recorrido, NoSeCierraDuranteLaSimulacion)
{
    abrir(kCamion1, [&](TFor_recorrido *w) {
        // The replay's own buttons live on the map tab; its timer running is what counts here.
        w->Timer1->start(60000);
        w->close();
        EXPECT_TRUE(w->isVisible());
        // Esc is a second way out and must be refused like close(). Each attempt shows the
        // message, which is why it is expected twice.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(dialogos->texts(), QStringList({"SIMULACION ACTIVA, DETENGA LA SIMULACION ANTES DE SALIR",
                                                  "SIMULACION ACTIVA, DETENGA LA SIMULACION ANTES DE SALIR"}));
        // Once the replay is stopped the same close() works, and abrir() finds the window already
        // closed.
        w->detener_simulacion();
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
}

TEST_F(Recorrido, EliminarRegistroOcultoPreguntaAntes)
{
    const QList<qint64> codigos = historia_propia();
    abrir(kCamion2, [&](TFor_recorrido *w) {
        periodo_de(w, k2020a, k2020b);
        clic(w->B_consultar_registro);
        EXPECT_FALSE(w->Eliminarregistro1->isVisible());
        // The grid shows the history in time order, so row 3 is the record whose key is
        // codigos[3].
        w->tv_historico->setCurrentSourceRow(3);
        dialogos->answerNo();
        // The entry is hidden from the user, so the action is triggered directly.
        w->Eliminarregistro1->trigger();
        ASSERT_EQ(dialogos->shown().size(), 1);
        EXPECT_EQ(dialogos->shown().at(0).title, "ELIMINAR REGISTRO");
        EXPECT_EQ(dialogos->shown().at(0).text, "SE ELIMINARA EL REGISTRO SELECCIONADO PERMANENTEMENTE");
        // After No the record is still in the database. The table is asked, not the grid, since
        // the grid could be out of step with it.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM historial WHERE CODIGO = :c", {{"c", codigos[3]}}), 1);
        dialogos->answerYes();
        w->Eliminarregistro1->trigger();
        EXPECT_EQ(contar("SELECT COUNT(*) FROM historial WHERE CODIGO = :c", {{"c", codigos[3]}}), 0);
        // Exactly one of the nine rows is gone, and the grid has dropped it too.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA < '2021-01-01'",
                         {{"i", kCamion2}}),
                  8);
        EXPECT_EQ(w->tv_historico->rowCount(), 8);
    });
}

TEST_F(Recorrido, PosicionDesdeElHistorialYSeguirAlDispositivo)
{
    historia_propia();
    enfocar(kCamion1);
    // Declared outside the steps so that the flag can still be read once both windows have closed.
    std::shared_ptr<bool> posicion;
    abrir(kCamion2, [&](TFor_recorrido *w) {
        periodo_de(w, k2020a, k2020b);
        clic(w->B_consultar_registro);
        // Registered inside the trip window's steps, just before the double-click that opens the
        // second modal window on top of it.
        posicion = cuandoModal(QStringLiteral("For_posicion"), [&](QWidget *v) {
            auto *p = static_cast<TFor_posicion *>(v);
            EXPECT_EQ(p->me_posicion->toPlainText().split('\n'), QStringList({"REF1: CALLE -12.054 -77.036", " a 904 mts de CLIENTE - BODEGAS DEL CENTRO"}));
            ASSERT_EQ(p->map->shapes()->markerCount(), 1);
            EXPECT_DOUBLE_EQ(p->map->shapes()->marker(0)->position().lat, -12.054);
            EXPECT_DOUBLE_EQ(p->map->center().lon, -77.036);
            clic(p->bt_ir_dispositivo);
        });
        // Row 4 is the record of 08:22, at -12.054, -77.036, the position the other window must
        // show and centre on.
        doble_clic(w->tv_historico, 4);
        EXPECT_FALSE(w->isVisible()) << "following the device closes the trip window";
    });
    // Still null if the trip window's steps stopped before registering, so it is checked before it
    // is dereferenced.
    ASSERT_TRUE(posicion);
    EXPECT_TRUE(*posicion);
    EXPECT_EQ(Dat_base->VT_dispositivos->field("ID").asString(), kCamion2);
}

TEST_F(Recorrido, MapaDeUnViajeDesdeLaTablaDeRecorridos)
{
    historia_propia();
    abrir(kCamion2, [&](TFor_recorrido *w) {
        periodo_de(w, k2020a, k2020b);
        clic(w->B_consultar_registro);
        w->cxPageControl1->setCurrentWidget(w->tab_recorrido);
        clic(w->cxButton1);
        // Header, stop 08:00-08:21, trip 08:21-08:30, stop 08:30-09:00.
        MemTable *t = Dat_reportes_recorrido->MT_rep_recorrido;
        QStringList tabla;
        for (int i = 0; i < t->recordCount(); ++i) {
            // Record numbers start at 1. Moving through the table this way also moves its current
            // record.
            t->setRecNo(i + 1);
            // Eleven characters are just the length of "ESTACIONADO"; an address is cut to the
            // same length, which gives "CALLE -12.0".
            tabla << t->field("INICIO").asString().left(11) + " " + t->field("FECHA").asString() + " - " +
                         t->field("FECHA_FIN").asString();
        }
        ASSERT_EQ(tabla.size(), 4);
        // The header row is left out. Each stretch ends at the time the next one begins: the first
        // stop lasts until 08:21, the first row away from it, and not until 08:20, its last row.
        EXPECT_EQ(tabla.mid(1), QStringList({"ESTACIONADO 02/01/2020 08:00:00 - 02/01/2020 08:21:00",
                                             "CALLE -12.0 02/01/2020 08:21:00 - 02/01/2020 08:30:00",
                                             "ESTACIONADO 02/01/2020 08:30:00 - 02/01/2020 09:00:00"}));

        // The titles of the markers in the order they were added, which is also their numbering.
        const auto marcas = [](TFor_mapa_recorrido *m) {
            QStringList l;
            for (MapMarker *k : m->map->shapes()->markers())
                l << k->propertyText("titulo");
            return l;
        };
        // fila is the row of the trip grid to double-click. The length of marcas serves three
        // checks: the markers, the rows of mt_coordenadas and the points of the line must all be
        // equal in number.
        const struct {
            int fila;
            QStringList marcas;
        } casos[] = {
            // a stop: its three rows at one position drawn once, and the row that ends it
            {1, {"0<BR>FECHA: 02/01/2020 08:00:00<BR>VELOCIDAD: 0 Kms/H", "1<BR>FECHA: 02/01/2020 08:21:00<BR>VELOCIDAD: 35 Kms/H"}},
            // the trip, the repeated position at 08:23 passed over
            {2,
             {"0<BR>FECHA: 02/01/2020 08:21:00<BR>VELOCIDAD: 35 Kms/H", "1<BR>FECHA: 02/01/2020 08:22:00<BR>VELOCIDAD: 40 Kms/H",
              "2<BR>FECHA: 02/01/2020 08:24:00<BR>VELOCIDAD: 30 Kms/H", "3<BR>FECHA: 02/01/2020 08:30:00<BR>VELOCIDAD: 0 Kms/H"}},
            // one position: one marker numbered 0 and a line of one point
            {3, {"0<BR>FECHA: 02/01/2020 08:30:00<BR>VELOCIDAD: 0 Kms/H"}},
            // the header row has no end: nothing is drawn
            {0, {}},
        };
        for (const auto &c : casos) {
            // Registered anew for each case, before the double-click that opens the map window.
            const auto visto = cuandoModal(QStringLiteral("For_mapa_recorrido"), [&](QWidget *v) {
                auto *m = static_cast<TFor_mapa_recorrido *>(v);
                EXPECT_EQ(m->windowTitle(), "MAPA");
                // Pressed twice: the same drawing, numbered from 0 again.
                for (int vez = 0; vez < 2; ++vez) {
                    clic(m->cxButton1);
                    EXPECT_EQ(marcas(m), c.marcas) << c.fila;
                    EXPECT_EQ(Dat_reportes_recorrido->mt_coordenadas->recordCount(), c.marcas.size());
                    // The second press is made for the empty case as well, so the loop continues
                    // instead of leaving.
                    if (c.marcas.isEmpty()) {
                        EXPECT_TRUE(m->map->shapes()->polylines().isEmpty());
                        continue;
                    }
                    // Still one line after the second press: the earlier drawing is replaced, not
                    // added to.
                    ASSERT_EQ(m->map->shapes()->polylines().size(), 1);
                    EXPECT_EQ(m->map->shapes()->polylines().at(0)->pointCount(), c.marcas.size());
                    // The map ends centred on the last point.
                    EXPECT_DOUBLE_EQ(m->map->center().lat, m->map->shapes()->markers().last()->position().lat);
                }
                // The double-click returns only when this modal window closes, and the next case
                // needs the trip window back.
                m->close();
            });
            doble_clic(w->tv_recorrido, c.fila);
            EXPECT_TRUE(*visto) << c.fila;
        }
    });
}
