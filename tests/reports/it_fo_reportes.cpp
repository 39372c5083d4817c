// The consolidated reports window against the sandbox, opened from the launcher table as the
// main window opens it, with a signed-in account of its own: which tabs the user sees, the daily
// report run from CONSULTAR (status, grid, link, export read back, print request, a failure in
// the middle, no second run and no closing meanwhile), the fleet trips over three devices, and
// the tabs over the main data module's report queries.
#include "SesionPrincipal.h"
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "Fo_detalle_posicion.h"
#include "Fo_recorrido.h"
#include "Fo_reportes.h"
#include "Lanzadores_reportes.h"
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridPrinter.h"
#include "grid/GridView.h"
#include "print/PrintPreview.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"
#include "chart/ChartView.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace sesion;


namespace {

// Engine-on status given to each position frame, so the length of a day depends only on the frame
// times.
const QString kEncendido = QStringLiteral("000010000000");
const QDate kDia(2025, 3, 10);

QDateTime en(const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m)); }

// Reads the exported workbook with a library independent of the exporter. Dates become ISO text so
// that they fit in JSON, and pictures are counted as entries of the workbook's media folder, since
// an xlsx file is a zip archive.
const char *kLeerXlsx = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [[(c.value.isoformat() if isinstance(c.value, (datetime.datetime, datetime.date)) else c.value)
         for c in row] for row in ws.iter_rows()]
import zipfile
media = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/media/')]
print(json.dumps({'rows': rows, 'images': len(media)}, default=str))
)PY";

// The spreadsheet as rows of texts.
struct Libro {
    // One list per sheet row, headings and group rows included; an empty cell keeps its place as
    // an empty text.
    QList<QStringList> filas;
    int imagenes = 0;
};

// With -c the file name arrives as sys.argv[1]. If the script fails, the output parses to an empty
// object and the book has no rows, so callers assert the row count before indexing.
Libro leer_xlsx(const QString &archivo)
{
    QProcess p;
    // The system interpreter is preferred, with the one on the PATH as the fallback.
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kLeerXlsx), archivo});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Libro l;
    for (const QJsonValue &fila : o.value(QStringLiteral("rows")).toArray()) {
        QStringList textos;
        // Numbers pass through QString::number, so 20.80 in the grid would read as 20.8 here.
        for (const QJsonValue &v : fila.toArray())
            textos << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
        l.filas << textos;
    }
    l.imagenes = o.value(QStringLiteral("images")).toInt();
    return l;
}

// A small JPEG for the driver's photo. What the tests look for is its presence in the exported
// sheet and in the printed page.
QByteArray foto()
{
    QImage img(24, 32, QImage::Format_RGB32);
    img.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return bytes;
}

// The view index of a data cell, among the group rows of the grid's table view.
QModelIndex indice(GridView *g, int fila, const QString &campo)
{
    QAbstractItemModel *m = g->tableView()->model();
    const int columna = g->sourceColumn(campo);
    // Depth-first search. The lambda is held in a std::function because it calls itself by name.
    std::function<QModelIndex(const QModelIndex &)> buscar = [&](const QModelIndex &padre) -> QModelIndex {
        for (int r = 0; r < m->rowCount(padre); ++r) {
            for (int c = 0; c < m->columnCount(padre); ++c) {
                const QModelIndex i = m->index(r, c, padre);
                // Group rows have no source cell and give an invalid index, so they are passed
                // over and only their children are searched.
                const QModelIndex s = g->sourceIndex(i);
                if (s.isValid() && s.row() == fila && s.column() == columna)
                    return i;
            }
            // Children hang from column 0 of their parent, as is usual in Qt tree models.
            const QModelIndex hijo = buscar(m->index(r, 0, padre));
            if (hijo.isValid())
                return hijo;
        }
        return {};
    };
    return buscar({});
}

void doble_clic(GridView *g, int fila, const QString &campo)
{
    // Scrolls first, since the clicks go to the cell's place inside the viewport. The single click
    // focuses the row before the double click acts on it.
    const QModelIndex i = indice(g, fila, campo);
    ASSERT_TRUE(i.isValid()) << campo.toStdString();
    g->tableView()->scrollTo(i);
    const QPoint centro = g->tableView()->visualRect(i).center();
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(g->tableView()->viewport(), Qt::LeftButton, {}, centro);
}

// Runs `paso` once the window `ventana` gives is shown (a modal one opened by the code under test);
// after 10 s without it the active modal window is closed so the test does not hang.
void cuando_visible(const std::function<QWidget *()> &ventana, const std::function<void()> &paso)
{
    // On the heap because the function returns before the timer fires; it deletes itself once it
    // has finished. Callers pass lambdas that refer to their own locals, so they must stay in
    // scope until the window has shown or the wait has ended.
    auto *t = new QTimer;
    auto inicio = std::make_shared<QElapsedTimer>();
    inicio->start();
    QObject::connect(t, &QTimer::timeout, [t, ventana, paso, inicio] {
        QWidget *w = ventana();
        if (w && w->isVisible()) {
            // Stopped before `paso` runs: the step may let events through, and a live timer would
            // start it a second time.
            t->stop();
            t->deleteLater();
            paso();
        } else if (inicio->elapsed() > 10000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "the window did not show";
            // The code under test is blocked inside this window; closing it lets the test go on to
            // report the failure.
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        }
    });
    t->start(20);
}

// Focuses a row of the grid with a click, opens the grid's menu on it and picks `accion`.
void elegir(GridView *g, int fila, const QString &campo, QAction *accion)
{
    const QModelIndex i = indice(g, fila, campo);
    ASSERT_TRUE(i.isValid());
    QTreeView *v = g->tableView();
    v->scrollTo(i);
    const QPoint centro = v->visualRect(i).center();
    // The action works on the focused row, so the row is clicked before the menu opens.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, centro);
    // A synthetic right click would not by itself produce the menu request, so the event is built
    // here with both its local and its global position.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, centro, v->viewport()->mapToGlobal(centro));
    QApplication::sendEvent(v->viewport(), &ev);
    // The grid's menu is the action's parent, which gives access to it without a search through
    // the open windows.
    auto *menu = qobject_cast<QMenu *>(accion->parent());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // If the action opens a modal window, this click returns only once that window closes;
    // whatever drives the window must be prepared beforehand with cuando_visible.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(accion).center());
}

class VentanaReportes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        // Any coordinates get the same address, so the GEOCODE column has a known text and no
        // request leaves the machine for it.
        geocoder.route(QStringLiteral("/nominatim/reverse"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, "<reversegeocode><result place_id=\"1\">AV. PRUEBA 100</result></reversegeocode>");
        });
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        // The report builds the links of its URL column on this base.
        Settings::setOverride(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://mapa.test"));
        // Otherwise an address kept from an earlier test could appear in place of the fake
        // server's answer.
        Rastreo->GeoCache_Clear();
        // Made once and kept for the following tests; TearDown does not delete it.
        if (!Devexpress)
            Devexpress = new TDevexpress;
        Launcher::clear();
        registrar_lanzadores_reportes();
        // The window takes "now" when it is made: midday, so today's rows below are all before it.
        Clock::setFixed(QDateTime(QDate::currentDate(), QTime(12, 0)));
        // Takes the place of the preview window. Each print leaves the grid's name and its
        // fit-to-width flag, in the order of the clicks.
        GridPrinter::setPreviewHandler([this](const GridView &g, const GridPrintOptions &o) {
            impresiones << qMakePair(g.objectName(), o.fitToWidth);
        });
    }

    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        // The handler refers to this fixture, which is about to be destroyed.
        GridPrinter::setPreviewHandler({});
        Clock::reset();
        // Windows first, then the data modules they work with, and the account last. A module that
        // was not made is null, and deleting null does nothing.
        Launcher::freeWindows();
        Launcher::clear();
        delete Dat_rep_diario;
        Dat_rep_diario = nullptr;
        delete Dat_reportes_recorrido;
        Dat_reportes_recorrido = nullptr;
        // Found through the account's devices, so it must run before the account is removed.
        m.admin->execute(QStringLiteral("DELETE FROM kilometraje WHERE ID IN (SELECT ID FROM dispositivos WHERE USUARIO = :u)"),
                         {{QStringLiteral("u"), cuenta.codigo}});
        m.admin->execute(QStringLiteral("DELETE FROM datos_conductor WHERE USUARIO = :u"), {{QStringLiteral("u"), cuenta.codigo}});
        cuenta.borrar(m);
        m.terminar();
    }

    // An account (with the padlock flag, and a login with `sufijo`), signed in as the main
    // window signs in, with the report modules made after the main data module.
    void ingresar(bool candados = false, const QString &sufijo = {})
    {
        cuenta.crear(m, QStringLiteral("5050"), candados);
        if (!sufijo.isEmpty()) {
            // The login table is keyed by user name and password joined with a newline. The old
            // key is removed while the name is still the old one, and the new key goes in after
            // the change, so the sign-in below finds the renamed user.
            m.logins.remove(cuenta.usuario + QLatin1Char('\n') + cuenta.clave);
            cuenta.usuario += sufijo;
            m.admin->execute(QStringLiteral("UPDATE usuarios SET USUARIO = :n WHERE CODIGO = :c"),
                             {{QStringLiteral("n"), cuenta.usuario}, {QStringLiteral("c"), cuenta.codigo}});
            m.logins.insert(cuenta.usuario + QLatin1Char('\n') + cuenta.clave, QStringLiteral("127.0.0.1"));
        }
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Dat_base->cod_usuario = int(cuenta.codigo);
        Dat_base->cod_distribuidor = int(cuenta.distribuidor);
        Dat_base->abrir_catalogos();
        Dat_reportes_recorrido = new TDat_reportes_recorrido;
        Dat_rep_diario = new TDat_rep_diario;
    }

    // Returns the identifier: account code 57 with suffix A gives V57A. The yield of 25 and the
    // odometer figures are the basis of the consumption and odometer values expected in the daily
    // report.
    QString dispositivo(const char *sufijo, const QString &descripcion, const QString &placa)
    {
        const QString id = QStringLiteral("V%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo));
        m.admin->execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, "
                                        "RENDIMIENTO_GALON, ODOMETRO, RECORRIDO, GRUPO) "
                                        "VALUES (:u, :id, :d, :p, 'ANA ROJAS', 25, 150000, 20, 0)"),
                         {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), id},
                          {QStringLiteral("d"), descripcion}, {QStringLiteral("p"), placa}});
        return id;
    }

    // Mind the order of the four numbers: speed, distance, latitude, longitude. They are all
    // doubles, so a swap compiles without complaint.
    void trama(const QString &id, const QDateTime &f, double vel, double rec, double lat, double lon)
    {
        m.admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, "
                                        "RECORRIDO) VALUES (:id, :f, :la, :lo, :v, :e, :r)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("la"), lat},
                          {QStringLiteral("lo"), lon}, {QStringLiteral("v"), vel}, {QStringLiteral("e"), kEncendido},
                          {QStringLiteral("r"), rec}});
    }

    // The day's total is stored apart from the frames; a test that wants both has to keep them in
    // agreement.
    void kms(const QString &id, const QDate &d, double k)
    {
        m.admin->execute(QStringLiteral("INSERT INTO kilometraje (ID, FECHA, KMS) VALUES (:id, :f, :k)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), d}, {QStringLiteral("k"), k}});
    }

    // A day of a truck that drives out and back: a stop of 20 minutes in the middle.
    void jornada(const QString &id, const QDate &d)
    {
        // Six frames from 07:00 to 08:30, which gives 01:30:00 of engine time. The distance stands
        // at 20.0 from 07:30 to 07:50, the one stop, and only the frame at 95 is expected to count
        // as speeding. From 10.2 to 31.0 makes 20.8, the total stored at the end.
        trama(id, en(d, 7, 0), 0, 10.2, -12.05, -77.04);
        trama(id, en(d, 7, 10), 40, 14.0, -12.06, -77.03);
        trama(id, en(d, 7, 30), 0, 20.0, -12.10, -77.00);
        trama(id, en(d, 7, 50), 0, 20.0, -12.10, -77.00);
        trama(id, en(d, 8, 10), 95, 27.0, -12.07, -77.02);
        trama(id, en(d, 8, 30), 30, 31.0, -12.05, -77.04);
        kms(id, d, 20.8);
    }

    // Opens the window from the launcher table and runs `escenario` inside its modal loop.
    void abrir(const std::function<void(TFor_reportes *)> &escenario)
    {
        bool corrio = false;
        // Queued first because Launcher::run does not return until the window closes. A failed
        // ASSERT inside `escenario` leaves just that lambda, so the close below still runs.
        QTimer::singleShot(0, [&] {
            corrio = true;
            escenario(For_reportes);
            For_reportes->close();
        });
        ASSERT_TRUE(Launcher::run(QStringLiteral("B_reportes_consolidados")));
        EXPECT_TRUE(corrio);
    }

    // Asks for the tab's own flag, not whether its page is on screen, so a tab behind the current
    // one still counts as visible. A page that is not in the widget gives false.
    static bool visible(QTabWidget *t, QWidget *pagina) { return t->isTabVisible(t->indexOf(pagina)); }

    Programa m;
    Cuenta cuenta;
    FakeHttpServer geocoder;
    ScriptedDialogsScope dialogos;
    ScriptedFileDialogsScope archivos;
    RecordingDesktopScope escritorio;
    QTemporaryDir carpeta;
    QList<QPair<QString, bool>> impresiones;
};

} // namespace

TEST_F(VentanaReportes, PadlockAndScoreTabsFollowTheUser)
{
    // An ordinary account: no padlock flag and no special login ending, so both restricted tabs
    // must be hidden.
    ingresar(false);
    abrir([](TFor_reportes *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Reportes Consolidados"));
        EXPECT_EQ(w->cxPageControl1->currentWidget(), w->tab_diario);
        EXPECT_FALSE(visible(w->cxPageControl1, w->cxTabSheet2));
        EXPECT_FALSE(visible(w->pc_infracciones, w->tab_inf_puntajes));
        EXPECT_TRUE(visible(w->cxPageControl1, w->tab_flota));
        // Leaves another tab open when the window closes, which is what the second opening checks
        // against.
        w->cxPageControl1->setCurrentWidget(w->tab_rfid);
    });
    // Shown again: DIARIO comes first whatever tab was left open.
    abrir([](TFor_reportes *w) { EXPECT_EQ(w->cxPageControl1->currentWidget(), w->tab_diario); });
}

TEST_F(VentanaReportes, PadlockUserAndStaffLogin)
{
    // Both conditions at once: the padlock flag and the login ending, added by ingresar before
    // signing in.
    ingresar(true, QStringLiteral(".DeRoZeZeD"));
    abrir([](TFor_reportes *w) {
        EXPECT_TRUE(visible(w->cxPageControl1, w->cxTabSheet2));
        EXPECT_TRUE(visible(w->pc_infracciones, w->tab_inf_puntajes));
        EXPECT_TRUE(w->ac_recorrido_candado->isEnabled());
    });
}

TEST_F(VentanaReportes, DailyReportFromConsultar)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    const QString b = dispositivo("B", QStringLiteral("CAMION 02"), QStringLiteral("BXT-517"));
    jornada(a, kDia);
    // The second truck has a distance row of zero and no frames, which makes it the case without a
    // signal.
    kms(b, kDia, 0);
    abrir([&](TFor_reportes *w) {
        w->ed_diario_ffin->setDate(kDia);
        w->ed_diario_fini->setDate(kDia);
        // The report runs inside this click, so the checks that follow see it finished, with its
        // progress hidden and the button usable again.
        QTest::mouseClick(w->bt_diario_consultar, Qt::LeftButton);

        EXPECT_FALSE(w->lb_diario_estado->isVisible());
        EXPECT_FALSE(w->pb_diario->isVisible());
        EXPECT_TRUE(w->bt_diario_consultar->isEnabled());
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
        GridView *g = w->grd_diario;
        ASSERT_EQ(g->rowCount(), 2);
        // Both devices fall on one date, hence one group over two rows.
        ASSERT_EQ(g->groupModel()->rowCount(), 1);
        EXPECT_EQ(g->groupModel()->index(0, 0).data().toString(), QStringLiteral("FECHA : 10/03/2025"));
        const auto celda = [g](int fila, const char *campo) {
            return g->cellText(fila, *g->column(QString::fromLatin1(campo)));
        };
        EXPECT_EQ(celda(0, "DISPOSITIVO"), QStringLiteral("CAMION 01"));
        EXPECT_EQ(celda(0, "PLACA"), QStringLiteral("BXT-482"));
        EXPECT_EQ(celda(0, "ENCENDIDO"), QStringLiteral("07:00"));
        EXPECT_EQ(celda(0, "APAGADO"), QStringLiteral("08:30"));
        EXPECT_EQ(celda(0, "TOTAL_E"), QStringLiteral("01:30:00"));
        EXPECT_EQ(celda(0, "PARADAS"), QStringLiteral("1"));
        EXPECT_EQ(celda(0, "EXCEXOSVELOCIDAD"), QStringLiteral("1"));
        EXPECT_EQ(celda(0, "RECORRIDO"), QStringLiteral("20.80"));
        // 20.8 km at 25 km per gallon is 0.832, shown with two decimals.
        EXPECT_EQ(celda(0, "CONSUMO"), QStringLiteral("0.83"));
        // The figures fit an odometer of 150 km less the 20 already counted: adding the first
        // frame's 10.2 gives 140.2, shown as 140, and adding the last frame's 31.0 gives 161.
        EXPECT_EQ(celda(0, "ODOMETRO"), QStringLiteral("140"));
        EXPECT_EQ(celda(0, "ODOMETROF"), QStringLiteral("161"));
        EXPECT_EQ(celda(0, "NUM_TRAMAS"), QStringLiteral("6"));
        EXPECT_EQ(celda(0, "GEOCODE"), QStringLiteral("AV. PRUEBA 100"));
        // Without frames there is no position, so the address holds the notice and the link is
        // empty.
        EXPECT_EQ(celda(1, "DIRECCION"), QStringLiteral("SIN SEÑAL GSM/GPRS"));
        EXPECT_EQ(celda(1, "URL"), QString());
        // The pie below the grid: one slice per device.
        QCoreApplication::processEvents();
        // The truck that covered 0 km keeps its label.
        EXPECT_EQ(w->ch_diario->labels(), (QStringList{QStringLiteral("CAMION 01"), QStringLiteral("CAMION 02")}));

        // The link of the last position opens in the browser; other cells open nothing.
        doble_clic(g, 0, QStringLiteral("PLACA"));
        // Checked before the real link, so that the count of one below comes from the URL cell
        // alone.
        EXPECT_TRUE(escritorio->urls.isEmpty());
        doble_clic(g, 0, QStringLiteral("URL"));
        ASSERT_EQ(escritorio->urls.size(), 1);
        // The point is the day's last frame, 08:30, and appears twice in the link: as the marker
        // and as the centre of the map.
        EXPECT_EQ(escritorio->urls[0].toString(),
                  QStringLiteral("https://mapa.test/?mlat=-12.05&mlon=-77.04#map=19/-12.05/-77.04"));

        const QString archivo = carpeta.filePath(QStringLiteral("diario.xlsx"));
        // The file dialog opens inside the click, so its answer has to be waiting.
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_diario_exportar, Qt::LeftButton);
        const Libro l = leer_xlsx(archivo);
        // Heading, date group and two trucks make four rows; asserting it protects the indexing
        // below.
        ASSERT_GE(l.filas.size(), 4);
        EXPECT_EQ(l.filas[0].mid(0, 6), (QStringList{QStringLiteral("NRO"), QStringLiteral("GRUPO"),
                                                     QStringLiteral("DISPOSITIVO"), QStringLiteral("ULTIMA POSICION"),
                                                     QStringLiteral("URL"), QStringLiteral("REFERENCIA")}));
        // Joined because the group text may sit in any column of its row.
        EXPECT_TRUE(l.filas[1].join(QString()).contains(QStringLiteral("10/03/2025")));
        EXPECT_EQ(l.filas[2][2], QStringLiteral("CAMION 01"));
        EXPECT_EQ(l.filas[3][2], QStringLiteral("CAMION 02"));

        QTest::mouseClick(w->bt_diario_imprimir, Qt::LeftButton);
        ASSERT_EQ(impresiones.size(), 1);
        EXPECT_EQ(impresiones[0].first, QStringLiteral("grd_diario"));
        EXPECT_TRUE(impresiones[0].second) << "fitted to the page width";

        // A picture of the window is saved only when the environment names a folder for it.
        if (!qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
            w->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/reportes_diario.png"));
    });
}

TEST_F(VentanaReportes, AFailureInTheMiddleShowsMessageAndClass)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    jornada(a, kDia);
    jornada(a, kDia.addDays(1));
    // Counts the openings of the query. With one device and two days, the first opening completes
    // a day and the second fails, so there is one finished row to keep.
    int aperturas = 0;
    abrir([&](TFor_reportes *w) {
        Dat_rep_diario->Q_reporte_diario_agg->afterOpen = [&](DataSet &) {
            if (++aperturas == 2)
                throw Exception(QStringLiteral("SE PERDIO LA CONEXION"), QStringLiteral("EDatabaseError"));
        };
        w->ed_diario_ffin->setDate(kDia);
        w->ed_diario_fini->setDate(kDia.addDays(1));
        QTest::mouseClick(w->bt_diario_consultar, Qt::LeftButton);
        // One message for the failure, made of its text and its class.
        EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("SE PERDIO LA CONEXION : EDatabaseError")});
        EXPECT_EQ(w->grd_diario->rowCount(), 1) << "the first day stays";
        EXPECT_FALSE(w->lb_diario_estado->isVisible());
        EXPECT_FALSE(w->pb_diario->isVisible());
        EXPECT_TRUE(w->bt_diario_consultar->isEnabled());
    });
    // The hook refers to the local counter, and the module outlives this function until TearDown.
    Dat_rep_diario->Q_reporte_diario_agg->afterOpen = nullptr;
}

TEST_F(VentanaReportes, NoSecondRunAndNoClosingWhileARunGoes)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    jornada(a, kDia);
    abrir([&](TFor_reportes *w) {
        w->ed_diario_ffin->setDate(kDia);
        w->ed_diario_fini->setDate(kDia);
        bool probado = false;
        // Runs while the report lets window messages through.
        QTimer::singleShot(0, w, [&] {
            // Set from inside the run. If the report did not let events through, this would still
            // be false right after the click.
            probado = true;
            EXPECT_TRUE(w->lb_diario_estado->isVisible());
            EXPECT_FALSE(w->bt_diario_consultar->isEnabled());
            // The fleet report is blocked as well, so no other run can start in the middle of this
            // one.
            EXPECT_FALSE(w->bt_flota_consultar->isEnabled());
            // A disabled button ignores the click. Were a second run to start here, the one-row
            // check below is meant to reveal it.
            QTest::mouseClick(w->bt_diario_consultar, Qt::LeftButton);
            w->close();
            EXPECT_TRUE(w->isVisible());
            // Escape is a separate way to close a dialog, so it is tried besides close().
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(w->isVisible());
        });
        QTest::mouseClick(w->bt_diario_consultar, Qt::LeftButton);
        EXPECT_TRUE(probado);
        // The refused close is not remembered: the window stays open when the run ends, until
        // `abrir` closes it.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->grd_diario->rowCount(), 1) << "one run only";
        EXPECT_TRUE(w->bt_diario_consultar->isEnabled());
    });
    EXPECT_FALSE(For_reportes->isVisible()) << "closes once the run ended";
}

TEST_F(VentanaReportes, FleetTripsOverThreeDevices)
{
    ingresar();
    const QString ids[] = {dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482")),
                           dispositivo("B", QStringLiteral("CAMION 02"), QStringLiteral("BXT-517")),
                           dispositivo("C", QStringLiteral("CAMION 03"), QStringLiteral("BXT-530"))};
    const QString nombres[] = {QStringLiteral("CAMION 01"), QStringLiteral("CAMION 02"), QStringLiteral("CAMION 03")};
    for (int i = 0; i < 3; ++i) {
        jornada(ids[i], kDia);
        // The list of devices the main window holds in memory; being in the database alone would
        // not put a truck in it.
        Dat_base->VT_registro->appendRecord({ids[i], nombres[i]});
    }
    // The main window had the second device focused.
    Dat_base->VT_dispositivos->setRecNo(2);
    abrir([&](TFor_reportes *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_flota);
        w->ed_flota_desde->setDateTime(en(kDia, 0, 0));
        // The last second of the day, so the whole of it is covered.
        w->ed_flota_hasta->setDateTime(QDateTime(kDia, QTime(23, 59, 59)));
        QTest::mouseClick(w->bt_flota_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();

        MemTable *t = Dat_reportes_recorrido->MT_rep_recorrido;
        QStringList cabeceras;
        int paradas = 0;
        // Walks the result as the report left it. A row without an icon is a device's header and
        // carries the name in INICIO; a stop is marked by ESTACIONADO in that same field.
        for (t->first(); !t->eof(); t->next()) {
            if (t->field(QStringLiteral("ICONO")).isNull())
                cabeceras << t->field(QStringLiteral("INICIO")).asString();
            else if (t->field(QStringLiteral("INICIO")).asString() == QLatin1String("ESTACIONADO"))
                ++paradas;
        }
        // The headers follow the order of the list, not the order of focus.
        EXPECT_EQ(cabeceras, (QStringList{nombres[0], nombres[1], nombres[2]}));
        EXPECT_EQ(paradas, 3) << "one 20-minute stop per device";
        // The header rows carry no device label: they share a group of their own.
        QStringList grupos_grid;
        for (int i = 0; i < w->grd_flota->groupModel()->rowCount(); ++i)
            grupos_grid << w->grd_flota->groupModel()->index(i, 0).data().toString();
        EXPECT_EQ(grupos_grid, (QStringList{QStringLiteral("DISPOSITIVO : "), QStringLiteral("DISPOSITIVO : CAMION 01"),
                                            QStringLiteral("DISPOSITIVO : CAMION 02"),
                                            QStringLiteral("DISPOSITIVO : CAMION 03")}));
        // The list stands on its last device, with its controls back.
        EXPECT_EQ(Dat_base->VT_dispositivos->recNo(), 3);
        EXPECT_EQ(Dat_base->VT_dispositivos->field(QStringLiteral("ID")).asString(), ids[2]);
        // Controls still disabled would leave the main window's list frozen after the report.
        EXPECT_FALSE(Dat_base->VT_dispositivos->controlsDisabled());
        EXPECT_FALSE(w->pb_flota->isVisible());
        EXPECT_TRUE(w->bt_flota_consultar->isEnabled());

        // Its IMPRIMIR writes the grid to a spreadsheet.
        const QString archivo = carpeta.filePath(QStringLiteral("flota.xlsx"));
        // Prepared before the click, which asks for the file name.
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_flota_imprimir, Qt::LeftButton);
        const Libro l = leer_xlsx(archivo);
        ASSERT_FALSE(l.filas.isEmpty());
        EXPECT_EQ(l.filas[0].mid(0, 3),
                  (QStringList{QStringLiteral("FECHA"), QStringLiteral("FECHA FIN"), QStringLiteral("INICIO")}));
        QStringList grupos;
        // The prefix includes CAMION, which leaves out the group of header rows, whose label is
        // empty.
        for (const QStringList &f : l.filas)
            if (f.join(QString()).startsWith(QLatin1String("DISPOSITIVO : CAMION")))
                grupos << f.join(QString());
        EXPECT_EQ(grupos.size(), 3);
        EXPECT_TRUE(impresiones.isEmpty()) << "no print preview";
    });
}

TEST_F(VentanaReportes, ReportTabsOverTheMainDataModule)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    // Midnight of the real current day: the window works from today, so these rows cannot use the
    // fixed date.
    const QDateTime hoy = QDateTime(QDate::currentDate(), QTime(0, 0));
    const auto alerta = [&](const QDateTime &f, const char *texto, int tipo, double vel) {
        m.admin->execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, TIPO) "
                                        "VALUES (:id, :a, :f, -12.05, -77.04, :v, :t)"),
                         {{QStringLiteral("id"), a}, {QStringLiteral("a"), QString::fromUtf8(texto)},
                          {QStringLiteral("f"), f}, {QStringLiteral("v"), vel}, {QStringLiteral("t"), tipo}});
    };
    // One minute to each side of midnight, to pin down where today begins.
    alerta(hoy.addSecs(60), "SOS", 1, 0);
    alerta(hoy.addSecs(-60), "SOS AYER", 1, 0);
    alerta(hoy.addSecs(120), "EXCESO DE VELOCIDAD", 3, 96);
    alerta(hoy.addSecs(180), "EXCESO DE VELOCIDAD", 3, 180);
    // 12.25 and 7.5 add up to the 19.75 expected in the group total.
    kms(a, kDia, 12.25);
    kms(a, kDia.addDays(1), 7.5);
    m.admin->execute(QStringLiteral("INSERT INTO datos_conductor (ID, USUARIO, TIPO_SANGRE, FOTO) VALUES (:id, :u, 'O+', :f)"),
                     {{QStringLiteral("id"), a}, {QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("f"), foto()}});

    abrir([&](TFor_reportes *w) {
        // ALERTAS: from today 00:00 to now.
        QTest::mouseClick(w->bt_alertas_consultar, Qt::LeftButton);
        // One of the four alerts fits: the SOS at 00:01. The other SOS is from 23:59 yesterday,
        // and the two speed alerts belong to the infractions tab.
        ASSERT_EQ(w->grd_alertas->rowCount(), 1);
        EXPECT_EQ(w->grd_alertas->cellText(0, *w->grd_alertas->column(QStringLiteral("ALERTA"))), QStringLiteral("SOS"));
        EXPECT_EQ(w->grd_alertas->cellText(0, *w->grd_alertas->column(QStringLiteral("ID_MAIL"))), QStringLiteral("BXT-482"));

        // INFRACCIONES: the record leaves out 175 km/h and more, the statistics count both.
        QTest::mouseClick(w->bt_infracciones_consultar, Qt::LeftButton);
        // The alert at 96 stays and the one at 180 is over the limit, so one row here against a
        // count of 2 in the statistics.
        EXPECT_EQ(w->grd_rinfracciones->rowCount(), 1);
        ASSERT_EQ(w->grd_infracciones->rowCount(), 1);
        EXPECT_EQ(w->grd_infracciones->cellText(0, *w->grd_infracciones->column(QStringLiteral("INFRACCIONES"))),
                  QStringLiteral("2"));
        QTest::mouseClick(w->bt_infracciones_imprimir, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->ch_infracciones->labels(), QStringList{QStringLiteral("CAMION 01")});
        EXPECT_EQ(w->ch_infracciones->markTexts(), QStringList{QStringLiteral("2")});

        // The score table through its navigator: edit, type, post.
        w->cxPageControl1->setCurrentWidget(w->tab_infracciones);
        w->pc_infracciones->setCurrentWidget(w->tab_inf_puntajes);
        QApplication::processEvents();
        EXPECT_FALSE(w->nv_calificacion->isButtonVisible(Navigator::Delete));
        EXPECT_FALSE(w->nv_calificacion->isButtonVisible(Navigator::Append));
        GridView *puntajes = w->grd_calificacion;
        // Row 1 is the second record, counting from 0; its INFRACCION is checked at the end to
        // make sure the score went to the right one.
        const QModelIndex celda = indice(puntajes, 1, QStringLiteral("PUNTAJE"));
        ASSERT_TRUE(celda.isValid());
        QApplication::setActiveWindow(w);
        // Keyboard focus needs an active window, and activation arrives later from the window
        // system.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(puntajes->tableView()->viewport(), Qt::LeftButton, {},
                          puntajes->tableView()->visualRect(celda).center());
        QApplication::processEvents();
        // The cell is focused before pressing Edit, so the number typed afterwards goes to
        // PUNTAJE.
        QTest::mouseClick(w->nv_calificacion->button(Navigator::Edit), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(Dat_base->MT_calificacion->state(), DataSetState::Edit);
        // (A click gives a person's focus to the grid; a synthetic click does not.)
        puntajes->tableView()->setFocus();
        // Without a widget the keys go to whichever one has the focus, as real typing would.
        QTest::keyClicks(nullptr, QStringLiteral("0.45"));
        QApplication::processEvents();
        // Post has to take in the text still being typed in the cell as well as the record; 0.45
        // in the table proves it.
        QTest::mouseClick(w->nv_calificacion->button(Navigator::Post), Qt::LeftButton);
        MemTable *tabla = Dat_base->MT_calificacion;
        EXPECT_EQ(tabla->state(), DataSetState::Browse);
        EXPECT_DOUBLE_EQ(tabla->valueAt(1, tabla->field(QStringLiteral("PUNTAJE"))).toDouble(), 0.45);
        EXPECT_EQ(tabla->valueAt(1, tabla->field(QStringLiteral("INFRACCION"))).toString(),
                  QStringLiteral("EXCESO DE ACELERACION"));

        // KILOMETRAJE: grouped by device, "KMS TOTAL" with two decimals.
        w->ed_kms_desde->setDate(kDia);
        w->ed_kms_hasta->setDate(kDia.addDays(1));
        QTest::mouseClick(w->bt_kms_consultar, Qt::LeftButton);
        // Two days of a single device make one group.
        ASSERT_EQ(w->grd_kms->groupModel()->rowCount(), 1);
        EXPECT_TRUE(w->grd_kms->groupModel()->index(0, 0).data().toString().endsWith(QStringLiteral("KMS TOTAL 19.75)")))
            << w->grd_kms->groupModel()->index(0, 0).data().toString().toStdString();
        // The grouping column is still part of the grid.
        EXPECT_FALSE(w->grd_kms->column(QStringLiteral("NDISPOSITIVO")) == nullptr);
        QTest::mouseClick(w->bt_kms_imprimir, Qt::LeftButton);

        // VEHICULOS: the driver with the photo, exported with it.
        QTest::mouseClick(w->bt_vehiculos_consultar, Qt::LeftButton);
        ASSERT_EQ(w->grd_vehiculos->rowCount(), 1);
        const QString archivo = carpeta.filePath(QStringLiteral("vehiculos.xlsx"));
        // Queued for the dialog that the export opens.
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_vehiculos_exportar, Qt::LeftButton);
        const Libro l = leer_xlsx(archivo);
        // A heading and one driver, needed before rows 0 and 1 are read.
        ASSERT_GE(l.filas.size(), 2);
        EXPECT_EQ(l.filas[0].first(), QStringLiteral("CONDUCTOR"));
        EXPECT_EQ(l.filas[0].last(), QStringLiteral("FOTO"));
        EXPECT_EQ(l.filas[1].first(), QStringLiteral("ANA ROJAS"));
        EXPECT_EQ(l.filas[1][1], QStringLiteral("O+"));
        EXPECT_EQ(l.imagenes, 1) << "the photo goes with the row";

        // Its IMPRIMIR prints the whole tab: the buttons above and the grid in full.
        QList<PrintPreview::Request> vistas;
        // This print goes through the general preview and not the grid's printer. The handler
        // refers to the local list, so it is removed right after the click.
        PrintPreview::setHandler([&](const PrintPreview::Request &r) { vistas << r; });
        QTest::mouseClick(w->bt_vehiculos_imprimir, Qt::LeftButton);
        PrintPreview::setHandler({});
        ASSERT_EQ(vistas.size(), 1);
        // An A4 page lying on its side, with margins of half an inch, 12.7 mm.
        EXPECT_EQ(vistas[0].setup.orientation, QPageLayout::Landscape);
        EXPECT_EQ(vistas[0].setup.paper, PaperSize::A4);
        EXPECT_DOUBLE_EQ(vistas[0].setup.marginsMm.left(), 12.7);
        const QString pdf = carpeta.filePath(QStringLiteral("vehiculos.pdf"));
        {
            // The block ends the printer's life, which completes the file before it is read.
            QPrinter impresora(QPrinter::HighResolution);
            impresora.setOutputFormat(QPrinter::PdfFormat);
            impresora.setOutputFileName(pdf);
            vistas[0].setup.apply(impresora);
            vistas[0].render(impresora);
        }
        QProcess texto;
        texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        texto.waitForFinished(30000);
        const QString paginas = QString::fromUtf8(texto.readAllStandardOutput());
        EXPECT_TRUE(paginas.contains(QStringLiteral("ANA ROJAS"))) << paginas.toStdString();
        QProcess imagenes;
        // The listing starts with two heading lines and then has one per picture, so three line
        // ends mean at least one picture.
        imagenes.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        imagenes.waitForFinished(30000);
        EXPECT_GE(QString::fromUtf8(imagenes.readAllStandardOutput()).count(QLatin1Char('\n')), 3)
            << "the photo among the pictures";

        // In the order of the clicks. VEHICULOS is not in the list, because it printed the tab and
        // not the grid.
        EXPECT_EQ(impresiones, (QList<QPair<QString, bool>>{{QStringLiteral("grd_rinfracciones"), true},
                                                            {QStringLiteral("grd_kms"), true}}));
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
    });
}

TEST_F(VentanaReportes, EventPositionDetailAndFollowingTheDevice)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    const QString b = dispositivo("B", QStringLiteral("CAMION 02"), QStringLiteral("BXT-517"));
    Dat_base->VT_registro->appendRecord({a, QStringLiteral("CAMION 01")});
    Dat_base->VT_registro->appendRecord({b, QStringLiteral("CAMION 02")});
    // The first device is focused and the alert belongs to the second, so the list has to move for
    // the last check to pass.
    Dat_base->VT_dispositivos->first();
    m.admin->execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, TIPO) "
                                    "VALUES (:id, 'ENCENDIDO', :f, -12.0464, -77.0428, 35, 2)"),
                     {{QStringLiteral("id"), b}, {QStringLiteral("f"), QDateTime(QDate::currentDate(), QTime(8, 15))}});
    bool visto = false;
    abrir([&](TFor_reportes *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_eventos);
        QTest::mouseClick(w->bt_eventos_consultar, Qt::LeftButton);
        ASSERT_EQ(w->grd_eventos->rowCount(), 1);
        QApplication::processEvents();
        // Prepared before the menu is used: picking the action opens a modal window and does not
        // return until it closes.
        cuando_visible([] { return For_detalle_posicion; }, [&] {
            visto = true;
            TFor_detalle_posicion *d = For_detalle_posicion;
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->latitud, QStringLiteral("-12.0464"));
            EXPECT_EQ(d->longitud, QStringLiteral("-77.0428"));
            EXPECT_EQ(d->alerta, QString());
            // This button closes the detail window and the reports window behind it, which lets
            // `elegir` return.
            QTest::mouseClick(d->bt_ir_dispositivo, Qt::LeftButton);
        });
        elegir(w->grd_eventos, 0, QStringLiteral("ALERTA"), w->ac_detalle_posicion);
        // Without this, a window that did not open could be taken for one that closed.
        EXPECT_TRUE(visto);
        // Following the device: the main list stands on it and the reports window gave way.
        EXPECT_EQ(Dat_base->VT_dispositivos->field(QStringLiteral("ID")).asString(), b);
        EXPECT_FALSE(w->isVisible());
    });
}

TEST_F(VentanaReportes, PadlockTripOpensTheRowsOwnDevice)
{
    ingresar(true);
    const QString otro = dispositivo("A", QStringLiteral("CAMION 01"), QStringLiteral("BXT-482"));
    const QString candado = dispositivo("K", QStringLiteral("CANDADO 07"), QStringLiteral("CND-007"));
    MemTable *vivo = Dat_base->VT_registro;
    vivo->appendRecord({otro, QStringLiteral("CAMION 01")});
    // Filled in field by field because the two sensor limits are needed too; the trip report must
    // take them from this row, as 1.5 and 9.5.
    vivo->append();
    vivo->field(QStringLiteral("ID")).setValue(candado);
    vivo->field(QStringLiteral("DISPOSITIVO")).setValue(QStringLiteral("CANDADO 07"));
    vivo->field(QStringLiteral("V_SENSOR1_MIN")).setValue(1.5);
    vivo->field(QStringLiteral("V_SENSOR1")).setValue(9.5);
    vivo->post();
    // The main list has the other device focused.
    Dat_base->VT_dispositivos->first();
    // Returns the new client's key, which the two trips refer to.
    const qint64 cliente = m.insertar(QStringLiteral("INSERT INTO candados_clientes (usuario, cliente) VALUES (:u, 'NAVIERA SUR')"),
                                      {{QStringLiteral("u"), cuenta.codigo}});
    // Both times fall before the noon at which the clock is fixed, so the trip's stored end
    // differs from now.
    const QDateTime inicio(QDate::currentDate(), QTime(6, 30));
    const QDateTime fin(QDate::currentDate(), QTime(11, 0));
    // Two trips that differ only in their state. The active one also has an end stored, so the
    // test can show that it is not used.
    for (const char *estado : {"TERMINADO", "ACTIVO"})
        m.admin->execute(QStringLiteral("INSERT INTO candados_registro (usuario, dispositivo, id_dispositivo, fecha_inicio, "
                                        "fecha_fin, estado, cliente) VALUES (:u, 'CANDADO 07', :id, :i, :f, :e, :c)"),
                         {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), candado},
                          {QStringLiteral("i"), inicio}, {QStringLiteral("f"), fin},
                          {QStringLiteral("e"), QString::fromLatin1(estado)}, {QStringLiteral("c"), cliente}});
    abrir([&](TFor_reportes *w) {
        w->cxPageControl1->setCurrentWidget(w->cxTabSheet2);
        // Nothing to open before the report has rows.
        w->ac_recorrido_candado->trigger();
        // With no rows the action must return without making the trip window.
        EXPECT_TRUE(For_recorrido == nullptr);
        QTest::mouseClick(w->bt_candados_consultar, Qt::LeftButton);
        ASSERT_EQ(w->grd_candados->rowCount(), 2);
        QApplication::processEvents();
        SqlQuery *q = Dat_base->Q_rep_candados;
        for (int fila = 0; fila < 2; ++fila) {
            // The state is read from the row itself, so the test does not depend on the order in
            // which the query returns the two trips.
            const QString estado = q->valueAt(fila, q->field(QStringLiteral("estado"))).toString();
            // Names the state in any failure inside this round, since both rounds run the same
            // checks.
            SCOPED_TRACE(estado.toStdString());
            bool visto = false;
            // The trip window is modal, so its checks are set up before the menu opens it.
            cuando_visible([] { return For_recorrido; }, [&] {
                visto = true;
                TFor_recorrido *r = For_recorrido;
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->windowTitle(), QStringLiteral("RUTA DE DISPOSITIVO: CANDADO 07"));
                EXPECT_EQ(r->id, candado) << "the padlock's own tracker, not the focused device";
                EXPECT_EQ(Dat_reportes_recorrido->v_sensor1_min, 1.5);
                EXPECT_EQ(Dat_reportes_recorrido->v_sensor1, 9.5);
                EXPECT_EQ(r->cxDateEdit1->dateTime(), inicio);
                // A finished trip runs to its stored end, with 10 in the spin box. An active one
                // takes another end and keeps 15.
                if (estado == QLatin1String("TERMINADO")) {
                    EXPECT_EQ(r->cxDateEdit2->dateTime(), fin);
                    EXPECT_EQ(r->cxSpinEdit1->value(), 10);
                } else {
                    EXPECT_NE(r->cxDateEdit2->dateTime(), fin);
                    EXPECT_EQ(r->cxSpinEdit1->value(), 15);
                }
                // Lets the menu click in `elegir` return, and the loop go on to the next trip.
                r->close();
            });
            elegir(w->grd_candados, fila, QStringLiteral("dispositivo"), w->ac_recorrido_candado);
            EXPECT_TRUE(visto);
            // The window may outlive its closing. Setting 15 again keeps the 10 of a finished trip
            // from reaching the next round, where an active trip expects 15.
            if (For_recorrido)
                For_recorrido->cxSpinEdit1->setValue(15);
        }
    });
}
