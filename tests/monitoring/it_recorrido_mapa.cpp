// The trip window's map tab, exports, route creation, address batch and fence reports, driven
// through its buttons against a small history of the test's own in the sandbox: the route at
// every sampling, marker texts on click, the alert stars, the replay at 10X to its end and the
// step button, the KML read back by a real XML reader, CREAR RUTA's row in `cercas`, the address
// batch with cached, (0, 0) and repeated positions, and one full fence and speeding report.
#include "EntornoRecorrido.h"
#include "ReglasRecorrido.h"
#include "Fo_cercas.h"
#include "MapTestSupport.h"
#include "Fo_posicion.h"
#include "Fo_recorrido.h"
#include "ScriptedFileDialogs.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using namespace recorrido_it;

namespace {

void clic(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

// A click on the map a little above a marker's point (its picture stands on it).
void clic_en(TFor_recorrido *w, const GeoPoint &p) { MapTest::click(w->map, w->map->toPixel(p) - QPointF(0, 4)); }

// A user's double-click on a grid row.
void doble_clic(GridView *g, int fila)
{
    // The row is made current first because the click point is taken from the current index's
    // rectangle. The mouse events then go to the viewport, the widget inside a Qt item view that
    // receives them, in coordinates relative to it.
    g->setCurrentSourceRow(fila);
    QTreeView *v = g->tableView();
    const QPoint p = v->visualRect(v->currentIndex()).center();
    // Press, release, double-click and release follow the order in which Qt delivers a real
    // double-click, so handlers for the single click also run before the one for the double-click.
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
}

// Tabs are enabled by index, not by page widget, so the page is looked up first. A page that is
// not in the control gives -1, which reads as disabled.
bool habilitada(TFor_recorrido *w, QWidget *tab) { return w->cxPageControl1->isTabEnabled(w->cxPageControl1->indexOf(tab)); }

// Marker texts in the group's own order, so a comparison with a list checks count, order and
// wording at once.
QStringList titulos(MapShapeGroup *g)
{
    QStringList l;
    for (MapMarker *m : g->markers())
        l << m->propertyText("titulo");
    return l;
}

// Runs a python3 snippet with the file as its argument; its output, trimmed.
QString python(const QString &codigo, const QString &archivo)
{
    // The arguments go as a list, with no shell in between, so the snippet and the path need no
    // quoting. A python3 that cannot be started also ends as "timeout", since waitForFinished
    // returns false for that too.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), codigo, archivo});
    if (!p.waitForFinished(20000))
        return QStringLiteral("timeout");
    // Standard error is appended to the output, so a traceback from the snippet shows up in the
    // failed comparison instead of leaving an unexplained empty string.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Fixture for the map tests: it opens the trip window on one device and one fixed day, fills that
// day with a known history, and removes its rows afterwards. The tests share the sandbox database,
// so whatever a new test inserts must match one of the patterns in TearDown.
class MapaRecorrido : public Entorno {
protected:
    // Opens the trip window for a device, queries the fixture's day and hands the window to the
    // test's step. A failed ASSERT inside the step leaves only that lambda, so control comes back
    // here and the window is still closed.
    void abrir(const QString &id, std::function<void(TFor_recorrido *)> paso)
    {
        enfocar(id);
        // The handler is registered before the click that opens the window: the window is modal,
        // so the click returns only after the handler has run and closed it. That also keeps the
        // locals captured by reference alive.
        const auto corrio = cuandoModal(QStringLiteral("For_recorrido"), [&](QWidget *w) {
            auto *r = static_cast<TFor_recorrido *>(w);
            r->cxDateEdit1->setDateTime(kDesde);
            r->cxDateEdit2->setDateTime(kHasta);
            clic(r->B_consultar_registro);
            paso(r);
            // A step can end with the replay still running, for instance after a failed ASSERT, so
            // it is stopped before the window is closed.
            if (r->simulacion_activa())
                clic(r->cxButton3);
            // The step may have closed the window itself.
            if (w->isVisible())
                w->close();
        });
        clic(boton_principal("B_consultar_recorridos"));
        // Without this check a window that never opened would let the test pass with none of the
        // step's expectations run.
        EXPECT_TRUE(*corrio);
    }

    // kCamion2 on 2 January 2020: parked at A, then B, C (twice), D, E (twice).
    void historia()
    {
        // The numbers are picked for the edge cases: three equal rows at the start, C repeated
        // with speed 0, E repeated half an hour later, and a course with decimals. The odometer
        // grows by 0.25 from one point to the next, which gives the distances in the fence report.
        // Changing a row changes the expected values of several tests.
        const struct {
            const char *hora;
            double lat, lon, vel, rumbo;
            const char *estado;
            double odo;
        } filas[] = {
            {"08:00:00", -12.0500, -77.0400, 0, 0, "000000000000", 10},
            {"08:10:00", -12.0500, -77.0400, 0, 0, "000000000000", 10},
            {"08:20:00", -12.0500, -77.0400, 0, 0, "000000000000", 10},
            {"08:21:00", -12.0520, -77.0380, 35, 135.7, "000010000000", 10.25},
            {"08:22:00", -12.0540, -77.0360, 62, 135.2, "000010000000", 10.5},
            {"08:23:00", -12.0540, -77.0360, 0, 90, "000010000000", 10.5},
            {"08:24:00", -12.0560, -77.0340, 30, 140, "000010000000", 10.75},
            {"08:30:00", -12.0580, -77.0320, 0, 0, "000000000000", 11},
            {"09:00:00", -12.0580, -77.0320, 0, 0, "000000000000", 11},
        };
        for (const auto &f : filas)
            admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, DIRECCION, "
                                          "ESTADO, SENSOR1, RECORRIDO) VALUES (:i, :f, :la, :lo, :v, :d, :e, 5, :o)"),
                           {{"i", kCamion2},
                            {"f", QDateTime(kDia, QTime::fromString(QString::fromLatin1(f.hora)))},
                            {"la", f.lat},
                            {"lo", f.lon},
                            {"v", f.vel},
                            {"d", f.rumbo},
                            {"e", QString::fromLatin1(f.estado)},
                            {"o", f.odo}});
    }

    void TearDown() override
    {
        // admin can be null when the set-up did not get that far; the base TearDown must still run
        // in that case.
        if (admin) {
            // The date limit keeps the device's sandbox rows from 2021 on untouched. A new test
            // that inserts history or alerts must therefore use earlier dates.
            admin->execute(QStringLiteral("DELETE FROM historial WHERE ID_DISPOSITIVO = :i AND FECHA < '2021-01-01'"),
                           {{"i", kCamion2}});
            admin->execute(QStringLiteral("DELETE FROM alertas WHERE ID_DISPOSITIVO = :i AND FECHA < '2021-01-01'"),
                           {{"i", kCamion2}});
            // The links go before the fences, because the subquery finds them through the
            // descriptions of the fences that the next statement deletes.
            admin->execute(QStringLiteral("DELETE FROM dispositivo_cerca WHERE cerca IN (SELECT codigo FROM cercas WHERE "
                                          "descripcion LIKE 'PRUEBA%')"));
            // RUTA_2020 matches the names CREAR RUTA builds from the clock, which its test fixes
            // in January 2020.
            admin->execute(QStringLiteral("DELETE FROM cercas WHERE descripcion LIKE 'PRUEBA%' OR descripcion LIKE "
                                          "'RUTA_2020%'"));
            admin->execute(QStringLiteral("DELETE FROM geocercas WHERE descripcion LIKE 'PRUEBA%'"));
        }
        // The base class comes last, since the deletions above still need the admin connection.
        Entorno::TearDown();
    }

    const QDate kDia = QDate(2020, 1, 2);
    // The range covers the whole day, from 00:00:00 to 23:59:59, so rows that a test adds at 10:00
    // also fall inside it.
    const QDateTime kDesde = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    const QDateTime kHasta = QDateTime(QDate(2020, 1, 2), QTime(23, 59, 59));
};

} // namespace

TEST_F(MapaRecorrido, DibujaLaRutaConSusMuestreosMarcadoresYEventos)
{
    historia();
    admin->execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL) VALUES "
                                  "(:i, 'BOTON DE PANICO', '2020-01-02 08:22:00', -12.054, -77.036, 62), "
                                  "(:i, 'EXCESO DE VELOCIDAD', '2020-01-02 08:24:00', -12.056, -77.034, 30)"),
                   {{"i", kCamion2}});
    abrir(kCamion2, [&](TFor_recorrido *w) {
        ASSERT_TRUE(habilitada(w, w->tab_mapa));
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        EXPECT_EQ(w->cxComboBox3->currentText(), "TODO");
        EXPECT_EQ(w->cxComboBox2->currentText(), "4X");
        // Both boxes act on a drawn route, so they stay disabled until the draw button has been
        // used, as the checks after that click show.
        EXPECT_FALSE(w->cxCheckBox6->isEnabled());
        EXPECT_FALSE(w->cxCheckBox1->isEnabled());

        clic(w->cxButton9);
        MapShapeGroup *g = w->map->shapes();
        EXPECT_TRUE(w->cxCheckBox6->isEnabled());
        EXPECT_TRUE(w->cxCheckBox1->isEnabled());
        // Nine rows give five markers. 08:00 only starts the line, 08:10 and 08:20 repeat A, and
        // 08:23 repeats C, so none of them is marked. 09:00 repeats E too but is still marked, as
        // the end of the history.
        EXPECT_EQ(titulos(g), QStringList({"1 FECHA: 02/01/2020 08:21:00 VELOCIDAD: 35 Kms/H",
                                           "2 FECHA: 02/01/2020 08:22:00 VELOCIDAD: 62 Kms/H",
                                           "3 FECHA: 02/01/2020 08:24:00 VELOCIDAD: 30 Kms/H",
                                           "4 FECHA: 02/01/2020 08:30:00 VELOCIDAD: 0 Kms/H",
                                           "5 FECHA: 02/01/2020 09:00:00 VELOCIDAD: 0 Kms/H"}));
        ASSERT_TRUE(w->line);
        // One point more than there are markers: the starting position A has a point on the line
        // but no numbered marker.
        EXPECT_EQ(w->line->pointCount(), 6);
        EXPECT_EQ(w->line->points().first(), (GeoPoint{-12.05, -77.04}));
        // B's course is 135.7, so 135 shows that the decimals are dropped, not rounded.
        EXPECT_EQ(g->marker(0)->angle(), 135);
        EXPECT_FALSE(g->labels().visible);

        // A click on a marker shows its text.
        w->map->setCenter(-12.054, -77.036, 17);
        // Lets the map process the new centre and zoom before the marker's position is turned into
        // a pixel to click on.
        QTest::qWait(50);
        clic_en(w, g->marker(1)->position());
        EXPECT_EQ(dialogos->texts(), QStringList{"2 FECHA: 02/01/2020 08:22:00 VELOCIDAD: 62 Kms/H"});
        dialogos->clear();

        const std::pair<const char *, int> muestreos[] = {{"60 min.", 1}, {"30 min.", 2}, {"10 min.", 2}, {"TODO", 5}};
        for (const auto &[m, n] : muestreos) {
            w->cxComboBox3->setCurrentText(QString::fromLatin1(m));
            clic(w->cxButton9);
            EXPECT_EQ(g->markerCount(), n) << m;
            EXPECT_EQ(w->line->pointCount(), n + 1) << m;
        }
        // The last number is 5 again, so the numbering restarts with each drawing.
        EXPECT_EQ(titulos(g).last(), "5 FECHA: 02/01/2020 09:00:00 VELOCIDAD: 0 Kms/H");

        // POSICIONES and LINEAS show and hide the route.
        clic(w->cxCheckBox1);
        EXPECT_FALSE(g->marker(0)->isShown());
        clic(w->cxCheckBox1);
        clic(w->cxCheckBox2);
        EXPECT_FALSE(w->line->isShown());
        clic(w->cxCheckBox2);
        EXPECT_TRUE(w->line->isShown());

        // EVENTOS: the alert stars, the position markers hidden; unchecked shows them again.
        clic(w->cxCheckBox6);
        // The stars live in a group of their own, apart from the route's shapes, which is why one
        // can be shown while the other is hidden.
        MapShapeGroup *e = w->map->findGroup("gevento");
        ASSERT_TRUE(e);
        ASSERT_EQ(e->stars().size(), 2);
        // The first star is checked by its name and the second by its hint, so the same text
        // format is covered in both places. Numbering starts at 1 and the lines are joined with
        // <BR>.
        EXPECT_EQ(e->stars().at(0)->name(),
                  "1 : BOTON DE PANICO<BR>FECHA: 02/01/2020 08:22:00<BR>VELOCIDAD: 62 Kms/H");
        EXPECT_EQ(e->stars().at(1)->hint(),
                  "2 : EXCESO DE VELOCIDAD<BR>FECHA: 02/01/2020 08:24:00<BR>VELOCIDAD: 30 Kms/H");
        EXPECT_EQ(e->stars().at(0)->color(), 0x835300u);
        EXPECT_EQ(e->stars().at(0)->size(), QSize(25, 25));
        EXPECT_FALSE(g->marker(0)->isShown());
        clic(w->cxCheckBox6);
        EXPECT_TRUE(g->marker(0)->isShown());
        // Unchecking leaves the two stars in the group, so they are still counted after the
        // markers are back.
        EXPECT_EQ(e->stars().size(), 2);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();

        // The zoom bar.
        w->TrackBar1->setValue(11);
        EXPECT_EQ(w->map->zoom(), 11);
    });
}

// Same history but with no alerts inserted, so ticking EVENTOS must give the message. This relies
// on the sandbox having no alerts of its own for this device on that day, and on TearDown having
// removed those of other tests.
TEST_F(MapaRecorrido, SinEventosElMensaje)
{
    historia();
    abrir(kCamion2, [&](TFor_recorrido *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        clic(w->cxButton9);
        clic(w->cxCheckBox6);
        EXPECT_EQ(dialogos->texts(), QStringList{"NO EXISTEN EVENTOS EN ESTE RANGO DE TIEMPO"});
    });
}

// Follows the replay from start to finish: controls locked while it runs, the interval set by each
// step, the end reached by itself and the controls given back. Then it uses the step button with
// no replay running.
TEST_F(MapaRecorrido, SimulacionA10XHastaElFinYElBotonDePaso)
{
    historia();
    ScriptedFileDialogsScope archivos;
    QTemporaryDir dir;
    abrir(kCamion2, [&](TFor_recorrido *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        SqlQuery *h = Dat_reportes_recorrido->Q_historico;
        // The slowest speed used here leaves time for the checks below: with the first tick a
        // second away, the replay does not move on while the locked controls are read.
        w->cxComboBox2->setCurrentText("1X");
        clic(w->cxButton3);
        ASSERT_TRUE(w->simulacion_activa());
        EXPECT_EQ(w->cxButton3->text(), "DETENER SIMULACION");
        EXPECT_TRUE(w->cxLabel4->isVisible());
        EXPECT_FALSE(w->cxButton9->isEnabled());
        EXPECT_FALSE(w->B_crear_ruta->isEnabled());
        for (QWidget *t : {w->tab_registro, w->tab_recorrido, w->tab_cercas, w->tab_horas, w->tab_puntos,
                           w->tab_evaluacion})
            EXPECT_FALSE(habilitada(w, t));
        // The first tick comes after the interval the timer had; each step sets the speed's.
        EXPECT_EQ(w->Timer1->interval(), 1000);
        clic(w->SpeedButton1);
        // The manual step has put the 1X interval in place of the initial 1000 ms, and the label
        // shows the first row of the history.
        EXPECT_EQ(w->Timer1->interval(), 4000);
        EXPECT_EQ(w->cxLabel4->text(), "02/01/2020 08:00:00\n0 Kms/h");
        // The KML export while the replay runs reads the rows without moving the cursor.
        const int fila = h->recNo();
        archivos->answer(dir.filePath("durante.kml"));
        clic(w->cxButton30);
        EXPECT_EQ(h->recNo(), fila);
        EXPECT_TRUE(QFile::exists(dir.filePath("durante.kml")));

        w->cxComboBox2->setCurrentText("10X");
        // The limit has to cover the old interval too. At worst the pending 1X tick takes 4000 ms,
        // and up to eight more at 200 ms add 1600 ms, about 5.6 seconds in all.
        ASSERT_TRUE(esperar([&] { return !w->simulacion_activa(); }, 8000));
        EXPECT_EQ(w->Timer1->interval(), 200);
        EXPECT_EQ(w->cxButton3->text(), "INICIAR SIMULACION");
        EXPECT_FALSE(w->cxLabel4->isVisible());
        EXPECT_TRUE(w->cxButton9->isEnabled());
        for (QWidget *t : {w->tab_registro, w->tab_recorrido, w->tab_cercas, w->tab_horas, w->tab_puntos,
                           w->tab_evaluacion})
            EXPECT_TRUE(habilitada(w, t));
        // Every new position was one step: A, B, C, D, E, and E once more where the history ends.
        ASSERT_TRUE(w->recorrido);
        EXPECT_EQ(w->recorrido->pointCount(), 6);
        MapShapeGroup *g = w->map->shapes();
        // The replay moves a single marker along instead of adding one for each position, so one
        // is left at the end, standing on E.
        ASSERT_EQ(g->markerCount(), 1);
        EXPECT_EQ(g->marker(0)->position(), (GeoPoint{-12.058, -77.032}));
        // The text starts with a blank where a drawn route has its number, since this marker is
        // not part of a numbered series.
        EXPECT_EQ(g->marker(0)->propertyText("titulo"), " FECHA: 02/01/2020 09:00:00 VELOCIDAD: 0 Kms/H");
        EXPECT_TRUE(g->labels().visible);

        // The step button without a replay continues from the cursor (the last row after a route
        // drawing), keeping the map.
        clic(w->cxButton9);
        ASSERT_EQ(g->markerCount(), 5);
        clic(w->SpeedButton1);
        // The step adds a sixth marker at E to the five of the drawing, while the drawn line keeps
        // its six points.
        EXPECT_EQ(g->markerCount(), 6);
        EXPECT_EQ(g->marker(5)->position(), (GeoPoint{-12.058, -77.032}));
        ASSERT_TRUE(w->line);
        EXPECT_EQ(w->line->pointCount(), 6);
        EXPECT_FALSE(w->simulacion_activa());

        // A route drawing during a replay is not reachable; stopping gives the controls back.
        clic(w->cxButton3);
        // The same button starts and stops the replay, so the second click here is the stop.
        EXPECT_TRUE(w->simulacion_activa());
        clic(w->cxButton3);
        EXPECT_FALSE(w->simulacion_activa());
        EXPECT_TRUE(w->cxButton9->isEnabled());
    });
}

// Exports the same rows as KML and GPX and reads both with Python's XML parser, so malformed
// output fails even where a text comparison might miss it. Cancelling and an unwritable path are
// covered on the way.
TEST_F(MapaRecorrido, ExportaKmlLeidoPorUnLectorXml)
{
    historia();
    // Two more rows make eleven. (0, 0) must be exported like the rest, and the tiny values check
    // that coordinates are written as plain decimals: -0.00005, not -5e-05.
    admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO) VALUES "
                                  "(:i, '2020-01-02 10:00:00', 0, 0, 0, '000000000000'), "
                                  "(:i, '2020-01-02 10:01:00', -0.00005, 0.00001, 0, '000000000000')"),
                   {{"i", kCamion2}});
    ScriptedFileDialogsScope archivos;
    QTemporaryDir dir;
    const QString ruta = dir.filePath("ruta");
    abrir(kCamion2, [&](TFor_recorrido *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        archivos->answer(ruta + ".kml");
        clic(w->cxButton30);
        ASSERT_EQ(archivos->requests().size(), 1);
        EXPECT_EQ(archivos->requests().first().defaultSuffix, "kml");
        archivos->cancel();
        clic(w->cxButton30);
        // Neither the successful export nor the cancelled one shows a message, so the single text
        // expected further down can only come from the failed write.
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
        // A file that cannot be written is reported.
        archivos->answer(dir.filePath("no/existe/ruta.kml"));
        clic(w->cxButton30);
        ASSERT_EQ(dialogos->texts().size(), 1);
        // Only the start of the message is compared, up to and including the path.
        EXPECT_TRUE(dialogos->texts().first().startsWith("NO SE PUEDE ESCRIBIR EL ARCHIVO " + dir.filePath("no/existe/ruta.kml")))
            << dialogos->texts().first().toStdString();
        // The GPX export has no control; the operation writes the same rows.
        w->exportarRutaaGpx(ruta + ".gpx");
    });
    // The snippet also parses the time of the first point; a malformed one raises an exception
    // whose traceback breaks the comparison. The Z is replaced because older Python versions do
    // not accept it in fromisoformat.
    const QString gpx = python(QStringLiteral(R"(
import sys, datetime, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = {'g': 'http://www.topografix.com/GPX/1/1'}
w = root.findall('g:wpt', ns)
t = w[0].find('g:time', ns).text
datetime.datetime.fromisoformat(t.replace('Z', '+00:00'))
print(root.tag, root.get('version'), len(w), w[0].get('lat'), w[0].get('lon'), w[-1].get('lat'), w[-1].get('lon'))
)"),
                                ruta + ".gpx");
    // Eleven points, so repeated positions are not merged in the export. The coordinates are
    // compared as text, which is what catches exponents or padded zeros.
    EXPECT_EQ(gpx, "{http://www.topografix.com/GPX/1/1}gpx 1.1 11 -12.05 -77.04 -0.00005 0.00001");
    // Decoding the raw bytes first fails on anything that is not UTF-8. The file is read in binary
    // so that the line ends can be counted as they were written.
    const QString salida = python(QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
raw = open(sys.argv[1], 'rb').read()
raw.decode('utf-8')
ns = {'k': 'http://www.opengis.net/kml/2.2'}
root = ET.fromstring(raw)
coords = root.find('.//k:coordinates', ns).text.split()
print(len(coords), coords[0], coords[-2], coords[-1])
print(root.find('k:Document/k:description', ns).text)
print(raw.count(b'\r\n'), raw.count(b'\n'), raw[:5].decode())
)"),
                                  ruta + ".kml");
    // KML puts longitude before latitude, the reverse of the order used in the tables. Equal
    // counts of CRLF and LF, 39 each, mean that no line ends in a bare LF, and <?xml as the first
    // five bytes means there is no byte order mark.
    EXPECT_EQ(salida, QString::fromUtf8("11 -77.04,-12.05,0 0,0,0 0.00001,-0.00005,0\n"
                                        "Ruta recorrida por el vehiculo desde jueves 02 de enero del 2020 00:00:00 "
                                        "hasta: jueves 02 de enero del 2020 23:59:59\n"
                                        "39 39 <?xml"));
}

// Goes through CREAR RUTA three times: with nothing drawn, with the fence editor closed without
// saving, and with the route saved. The row is then read from the database, not from the editor.
TEST_F(MapaRecorrido, CrearRutaEntregaLaRutaAlEditorDeCercas)
{
    historia();
    // The new fence's name is built from the clock, so a fixed time makes it predictable: 3
    // January 2020 at 10:11:12 gives RUTA_20200103_101112.
    Clock::setFixed(QDateTime(QDate(2020, 1, 3), QTime(10, 11, 12)));
    abrir(kCamion2, [&](TFor_recorrido *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_mapa);
        clic(w->B_crear_ruta);
        EXPECT_EQ(dialogos->texts(), QStringList{"NO HAY RUTAS DIBUJADAS"});
        dialogos->clear();
        clic(w->cxButton9);

        // Closed without saving: the row is dropped.
        auto paso = cuandoModal(QStringLiteral("For_cercas"), [&](QWidget *c) {
            auto *f = static_cast<TFor_cercas *>(c);
            // The editor opens with the new row already being inserted, not yet posted, which is
            // why closing it can still drop it.
            EXPECT_EQ(f->Q_cercas->state(), DataSetState::Insert);
            EXPECT_TRUE(f->editando);
            c->close();
        });
        clic(w->B_crear_ruta);
        EXPECT_TRUE(*paso);
        ASSERT_TRUE(For_cercas);
        // Back in Browse state, the dataset holds no half-finished insert that the next CREAR RUTA
        // would run into.
        EXPECT_EQ(For_cercas->Q_cercas->state(), DataSetState::Browse);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM cercas WHERE descripcion LIKE 'RUTA_2020%'"), 0);

        // Saved with the editor's own navigator.
        paso = cuandoModal(QStringLiteral("For_cercas"), [&](QWidget *c) {
            auto *f = static_cast<TFor_cercas *>(c);
            ASSERT_TRUE(f->truta);
            EXPECT_EQ(f->truta->pointCount(), 6);
            EXPECT_TRUE(f->truta->isEditable());
            // The post button is found by its object name inside the navigator, so the save takes
            // the same path as a user's click.
            auto *guardar = f->nav_cercas->findChild<QWidget *>("nav_post");
            ASSERT_TRUE(guardar);
            clic(guardar);
            EXPECT_EQ(f->Q_cercas->state(), DataSetState::Browse);
            c->close();
        });
        clic(w->B_crear_ruta);
        EXPECT_TRUE(*paso);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
    });
    QSqlQuery q = admin->run(QStringLiteral("SELECT descripcion, color, visible, tipo, tolerancia, usuario, cerca FROM "
                                            "cercas WHERE descripcion LIKE 'RUTA_2020%'"),
                             {}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "RUTA_20200103_101112");
    EXPECT_EQ(q.value(1).toLongLong(), 0x800000);
    EXPECT_EQ(q.value(2).toInt(), 0);
    // Type 1 is a route; the fence report test stores its route with 1 and its polygon with 0.
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 20);
    EXPECT_EQ(q.value(5).toInt(), kUsuarioDemo);
    // The column holds the points as an encoded string. Decoding it must give back A, B, C, D, E
    // and E, the six points of the drawn line.
    const QList<TLatLon> puntos = TRastreo::DecodificarPuntos(QString::fromLatin1(q.value(6).toByteArray()));
    ASSERT_EQ(puntos.size(), 6);
    EXPECT_DOUBLE_EQ(puntos.first().Lat, -12.05);
    EXPECT_DOUBLE_EQ(puntos.last().Lon, -77.032);
    // A second row would mean that the cancelled attempt had been stored after all.
    EXPECT_FALSE(q.next());
}

// Runs the address batch twice over ten rows that mix repeated, cached and (0, 0) positions, and
// counts the requests that reach the fake geocoder.
TEST_F(MapaRecorrido, DireccionesEnLoteConCacheCeroYRepetidas)
{
    historia();
    admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO) VALUES "
                                  "(:i, '2020-01-02 10:00:00', 0, 0, 0, '000000000000')"),
                   {{"i", kCamion2}});
    // C's address is put in the cache under the key the program builds itself, with a text the
    // fake geocoder would not produce, so its origin shows in the result.
    Rastreo->GeoCache_Set(TRastreo::GeoKey(-12.054, -77.036), QStringLiteral("YA CONOCIDA"));
    abrir(kCamion2, [&](TFor_recorrido *w) {
        SqlQuery *h = Dat_reportes_recorrido->Q_historico;
        // A row in the middle is chosen so that a batch that moved the cursor and left it at the
        // start or the end would be noticed.
        h->setRecNo(4);
        clic(w->cxButton25);
        // The batch goes on after the click returns. The disabled button marks that it is running,
        // and the wait below ends when the button is enabled again.
        EXPECT_FALSE(w->cxButton25->isEnabled());
        ASSERT_TRUE(esperar([&] { return w->cxButton25->isEnabled(); }));
        EXPECT_FALSE(w->ProgressBar1->isVisible());
        EXPECT_EQ(h->recNo(), 4);
        // A, B, D and E asked once each; C was cached; (0, 0) is never asked.
        EXPECT_EQ(geocoder.count("/nominatim/reverse"), 4);
        // Seven rows asked for (the repeated ones once a row), done in full.
        EXPECT_EQ(w->ProgressBar1->maximum(), 7);
        EXPECT_EQ(w->ProgressBar1->value(), 7);
        QStringList direcciones;
        // Values are read by row index, which leaves the cursor where it is.
        for (int i = 0; i < h->recordCount(); ++i)
            direcciones << h->valueAt(i, h->field("GEOCODE")).toString();
        EXPECT_EQ(direcciones, QStringList({"CALLE -12.05 -77.04", "CALLE -12.05 -77.04", "CALLE -12.05 -77.04",
                                            "CALLE -12.052 -77.038", "YA CONOCIDA", "YA CONOCIDA",
                                            "CALLE -12.056 -77.034", "CALLE -12.058 -77.032",
                                            "CALLE -12.058 -77.032", ""}));
        // Again: everything is cached, nothing is asked.
        clic(w->cxButton25);
        // With nothing to request, the batch may be over before the click returns, so both an
        // already enabled button and a short wait are accepted.
        EXPECT_TRUE(w->cxButton25->isEnabled() || esperar([&] { return w->cxButton25->isEnabled(); }));
        EXPECT_EQ(geocoder.count("/nominatim/reverse"), 4);
    });
}

// Builds one geofence, one route and one polygon whose entries and exits can be worked out by hand
// from the history, then checks the stay report, the speeding report and the double-click on a
// stay.
TEST_F(MapaRecorrido, ReportesDeCercasYExcesoDeVelocidad)
{
    historia();
    // The report sees only the test's own fences and geofences.
    admin->execute(QStringLiteral("DELETE FROM dispositivo_cerca WHERE id = :i"), {{"i", kCamion2}});
    admin->execute(QStringLiteral("DELETE FROM geocercas WHERE usuario = :u"), {{"u", kUsuarioDemo}});
    // A circular geofence around A (500 m), a route from B to D along the history's own points
    // (limit 50), and a polygon around D and E (limit 20).
    admin->execute(QStringLiteral("INSERT INTO geocercas (usuario, descripcion, c_lat, c_lon, radio) VALUES "
                                  "(:u, 'PRUEBA BASE', -12.05, -77.04, 0.5)"),
                   {{"u", kUsuarioDemo}});
    // The route repeats C just as the history does, so the encoded line holds two equal points in
    // a row.
    const QString via = TRastreo::CodificarPolilinea({{-12.052, -77.038}, {-12.054, -77.036}, {-12.054, -77.036},
                                                      {-12.056, -77.034}});
    // The corners run from -12.0555 to -12.0585 and from -77.0345 to -77.0315. D and E fall
    // inside; C, at -12.054, stays outside.
    const QString cuadro =
        TRastreo::CodificarPolilinea({{-12.0555, -77.0345}, {-12.0555, -77.0315}, {-12.0585, -77.0315},
                                      {-12.0585, -77.0345}});
    admin->execute(QStringLiteral("INSERT INTO cercas (usuario, descripcion, cerca, tipo, tolerancia, max_velocidad) "
                                  "VALUES (:u, 'PRUEBA VIA', :c, 1, 20, 50)"),
                   {{"u", kUsuarioDemo}, {"c", via.toLatin1()}});
    // LAST_INSERT_ID belongs to the connection, so it is read through the same admin connection,
    // before the next insert replaces it.
    const qint64 cv = admin->scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
    admin->execute(QStringLiteral("INSERT INTO cercas (usuario, descripcion, cerca, tipo, tolerancia, max_velocidad) "
                                  "VALUES (:u, 'PRUEBA CUADRO', :c, 0, 20, 20)"),
                   {{"u", kUsuarioDemo}, {"c", cuadro.toLatin1()}});
    const qint64 cc = admin->scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
    // Fences apply through their link to the device, while the geofence above is tied to the user
    // and needs no row here.
    admin->execute(QStringLiteral("INSERT INTO dispositivo_cerca (id, cerca) VALUES (:i, :a), (:i, :b)"),
                   {{"i", kCamion2}, {"a", cv}, {"b", cc}});
    // The geofences were changed behind the program's back through the admin connection, so its
    // dataset has to be reloaded before the report uses it.
    Dat_base->Q_geocercas->refresh();
    Settings::setOverride(QStringLiteral("geocodificacion/cruce_usuario"), QStringLiteral("cuenta-prueba"));

    // Crossings answer late: while the report waits on them, what would replace or walk the
    // history is disabled, and the report cannot start again from inside itself.
    geocoder1.route(QStringLiteral("/findNearestIntersectionOSM"), [](const FakeHttpCall &) {
        return FakeHttpServer::reply(200, QByteArray("<geonames><intersection><street1>AV. JAVIER PRADO</street1>"
                                                     "<street2>AV. LA MOLINA</street2></intersection></geonames>"),
                                     150);
    });
    abrir(kCamion2, [&](TFor_recorrido *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_cercas);
        QStringList mientras;
        // The first crossing takes 150 ms to answer, so a timer at 60 ms fires while the report is
        // waiting for it. The click on the report button at the end must have no effect, because
        // Qt ignores click() on a disabled button.
        QTimer::singleShot(60, w, [&] {
            for (QWidget *b : std::initializer_list<QWidget *>{w->B_consultar_registro, w->cxButton3, w->SpeedButton1,
                                                                w->cxButton9, w->bt_reporte_geocercas})
                mientras << b->objectName() + (b->isEnabled() ? "=on" : "=off");
            w->bt_reporte_geocercas->click();
        });
        clic(w->bt_reporte_geocercas);
        // The click above returned only when the report was done, so the list was filled while it
        // ran. An empty list would mean that the report did not process events while waiting.
        EXPECT_EQ(mientras, QStringList({"B_consultar_registro=off", "cxButton3=off", "SpeedButton1=off", "cxButton9=off",
                                         "bt_reporte_geocercas=off"}));
        EXPECT_TRUE(w->cxButton3->isEnabled());
        EXPECT_TRUE(w->bt_reporte_geocercas->isEnabled());
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();
        MemTable *t = w->VT_geocercas;
        QStringList filas;
        // DESCRIPCION comes from the sandbox's device, so only whether it is filled is compared.
        for (t->first(); !t->eof(); t->next())
            filas << QStringList{t->field("GEOCERCA").asString(), t->field("FECHA").asString(),
                                 t->field("FECHA_SALE").asString(), t->field("TOTAL").asString(),
                                 t->field("CODIGO").asString(), t->field("IGNICION").asString(),
                                 t->field("KM_RECORRIDO").asString(), t->field("ODO_FINAL").asString(),
                                 t->field("DESCRIPCION").asString().isEmpty() ? "-" : "dispositivo"}
                             .join(" | ");
        // B is about 310 m from A, still inside the 500 m, and C about 620 m, so the first stay
        // ends at 08:22 with 10.5 - 10 = 0.5 km. The route runs from B at 08:21 to E at 08:30, 11
        // - 10.25 = 0.75 km. The polygon is entered at D and not left, so exit, total and final
        // odometer stay empty; this open row is the one that carries the fence's code.
        EXPECT_EQ(filas, QStringList({
                             "PRUEBA BASE | 02/01/2020 08:00:00 | 02/01/2020 08:22:00 | 00:22:00 | 0 | ENCENDIDO | "
                             "0.5 | 10.5 | dispositivo",
                             "PRUEBA VIA | 02/01/2020 08:21:00 | 02/01/2020 08:30:00 | 00:09:00 | 0 | APAGADO | 0.75 "
                             "| 11 | dispositivo",
                             "PRUEBA CUADRO | 02/01/2020 08:24:00 |  |  | " + QString::number(cc) +
                                 " | ENCENDIDO | 0 |  | dispositivo",
                         }));
        t->first();
        // The two streets of the crossing are joined with Y.
        EXPECT_EQ(t->field("DIRECCION").asString(), "AV. JAVIER PRADO Y AV. LA MOLINA");
        // Each position's crossing asked once, with the account of the setting.
        const QList<FakeHttpCall> cruces = geocoder1.calls("/findNearestIntersectionOSM");
        // Entries at A, B and D, exits at C and E.
        EXPECT_EQ(cruces.size(), 5);
        for (const FakeHttpCall &c : cruces)
            EXPECT_EQ(c.query.queryItemValue("username"), "cuenta-prueba");
        EXPECT_EQ(w->tv_geocercas->rowCount(), 3);
        EXPECT_TRUE(w->B_consultar_registro->isEnabled());

        w->cxPageControl2->setCurrentIndex(1);
        clic(w->bt_reporte_exceso);
        MemTable *x = w->MT_exceso_velocidad;
        QStringList excesos;
        for (x->first(); !x->eof(); x->next())
            excesos << x->field("FECHA").asString() + " " + x->field("CERCA").asString() + " " +
                           x->field("LIMITE_CERCA").asString() + " " + x->field("VELOCIDAD").asString();
        // Only two rows are over a limit: C with 62 against the route's 50, and D with 30 against
        // the polygon's 20. D also lies on the route, but 30 is within its 50, and B's 35 is below
        // it too.
        EXPECT_EQ(excesos, QStringList({"02/01/2020 08:22:00 PRUEBA VIA 50 62", "02/01/2020 08:24:00 PRUEBA CUADRO 20 30"}));
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(" | ").toStdString();

        // Double-click: a closed stay shows its entry position, an open one the device's live one.
        w->cxPageControl2->setCurrentIndex(0);
        // The live position comes from the sandbox, so it is read here and formatted with the
        // program's own function; the comparison is between texts.
        const QString vivo_lat = ReglasRecorrido::texto_coordenada(Dat_base->VT_dispositivos->field("U_LAT").asFloat());
        const QString vivo_lon = ReglasRecorrido::texto_coordenada(Dat_base->VT_dispositivos->field("U_LON").asFloat());
        const struct {
            int fila;
            QString lat, lon;
        } casos[] = {{0, "-12.05", "-77.04"}, {2, vivo_lat, vivo_lon}};
        // Row 0 is the closed stay at PRUEBA BASE, which shows its entry point A. Row 2 is the
        // polygon stay that is still open.
        for (const auto &c : casos) {
            QStringList vista;
            // Registered before the double-click for the same reason as in abrir: the position
            // window is modal, and its strings must be copied before it closes.
            const auto corrio = cuandoModal(QStringLiteral("For_posicion"), [&](QWidget *v) {
                auto *p = static_cast<TFor_posicion *>(v);
                vista << p->latitud << p->longitud;
                v->close();
            });
            doble_clic(w->tv_geocercas, c.fila);
            EXPECT_TRUE(*corrio) << c.fila;
            EXPECT_EQ(vista, QStringList({c.lat, c.lon})) << c.fila;
        }
    });
}
