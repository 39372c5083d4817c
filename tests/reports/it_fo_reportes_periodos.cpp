// The period and last-position tabs of the consolidated reports window against the sandbox,
// opened from the main window's button with a signed-in account of its own: the period report
// from CONSULTAR (daily and monthly grids, the link, the exports read back, the refused range, no
// second run meanwhile), the last positions with their batch addresses (one cached, a failing
// geocoder, everything cached) and the map of the last positions.
#include "SesionPrincipal.h"
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "Fo_mapaups.h"
#include "Fo_reportes.h"
#include "Lanzadores_reportes.h"
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Clock.h"
#include "dataset/MemTable.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

using namespace sesion;

namespace {

// ON and OFF differ in a single character, the fifth of twelve. The period report reads that
// position as the ignition: the first ON row of the day gives P_ENCENDIDO and the last OFF row
// gives U_APAGADO.
const QString ON = QStringLiteral("000010000000");
const QString OFF = QStringLiteral("000000000000");
// The last day of March and the first of April, so that a range of two days also spans two months
// and the monthly grid has to split it.
const QDate kDia(2025, 3, 31);
const QDate kSiguiente(2025, 4, 1);

QDateTime en(const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// The first sheet of a workbook as rows of texts.
QList<QStringList> leer_xlsx(const QString &archivo)
{
    // Prints the rows of the active sheet as one JSON array, the heading row included. Dates and
    // times go out in ISO form because JSON has no type for them, and default=str turns any other
    // unknown type into text instead of raising an error.
    const char *script = R"PY(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[(c.value.isoformat() if isinstance(c.value, (datetime.datetime, datetime.date, datetime.time))
                    else c.value) for c in row] for row in ws.iter_rows()], default=str))
)PY";
    QProcess p;
    // Whichever interpreter is taken needs openpyxl. Without it the script ends with an error and
    // the exit code check below shows the Python message.
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), archivo});
    p.waitForFinished(60000);
    // This check does not stop the helper. After a failed script the output is no JSON, the list
    // comes back empty and the caller's assertion on the row count ends the scenario.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> filas;
    for (const QJsonValue &fila : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList textos;
        // Numbers become text without trailing zeros, so 2.0 reads "2". An empty cell arrives as a
        // JSON null and becomes an empty string, which keeps the columns aligned.
        for (const QJsonValue &v : fila.toArray())
            textos << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
        filas << textos;
    }
    return filas;
}

// Finds the cell of the view that shows a given source row and field. It walks the view's model
// and maps each cell back through sourceIndex, because the position on screen need not match the
// row in the table. The result is an invalid index when no cell shows that row and field.
QModelIndex indice(GridView *g, int fila, const QString &campo)
{
    QAbstractItemModel *m = g->tableView()->model();
    const int columna = g->sourceColumn(campo);
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const QModelIndex s = g->sourceIndex(i);
            if (s.isValid() && s.row() == fila && s.column() == columna)
                return i;
        }
    return {};
}

// Works with real mouse events on the viewport, so the grid's own handling of the double click is
// under test. A failed assertion here leaves just this helper; the calling test goes on.
void doble_clic(GridView *g, int fila, const QString &campo)
{
    const QModelIndex i = indice(g, fila, campo);
    ASSERT_TRUE(i.isValid()) << campo.toStdString();
    // Scrolling has to come before visualRect. The rectangle is in viewport coordinates, and for a
    // cell outside the visible area its centre would lie where no click can reach it.
    g->tableView()->scrollTo(i);
    const QPoint centro = g->tableView()->visualRect(i).center();
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(g->tableView()->viewport(), Qt::LeftButton, {}, centro);
}

// Runs `paso` once the modal window `ventana` gives is shown; gives up after 10 s.
void cuando_visible(const std::function<QWidget *()> &ventana, const std::function<void()> &paso)
{
    // Call this before the click that opens the window: a modal window blocks that click, and the
    // timer then fires inside the window's own event loop. The timer has no parent and deletes
    // itself in both branches below.
    auto *t = new QTimer;
    // Shared and captured by value, because the callback goes on running after this function has
    // returned.
    auto inicio = std::make_shared<QElapsedTimer>();
    inicio->start();
    QObject::connect(t, &QTimer::timeout, [t, ventana, paso, inicio] {
        QWidget *w = ventana();
        // The pointer alone proves nothing, since a window closed earlier can still exist hidden.
        // The second map opening in MapOfTheLastPositions depends on the visibility test.
        if (w && w->isVisible()) {
            // Stopped before the step runs. The step may process events, and another tick would
            // then run it a second time. The deletion is deferred because the callback being
            // executed, with its copy of the step, belongs to this timer's connection.
            t->stop();
            t->deleteLater();
            paso();
        } else if (inicio->elapsed() > 10000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "the window did not show";
            // Closing whatever modal window is open lets the blocked click return, so the test
            // ends with a failure instead of hanging.
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        }
    });
    t->start(20);
}

class VentanaPeriodos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        // The reply carries the requested latitude: a query for -12.3 gives "CALLE -12.3". A test
        // can therefore tell which position an address was fetched for. The flag is read on each
        // call, so a scenario can turn the failure on and off while the window stays open.
        geocoder.route(QStringLiteral("/nominatim/reverse"), [this](const FakeHttpCall &c) {
            if (fallar)
                return FakeHttpServer::reply(500, "error");
            return FakeHttpServer::reply(
                200, QStringLiteral("<reversegeocode><result place_id=\"1\">CALLE %1</result></reversegeocode>")
                         .arg(c.query.queryItemValue(QStringLiteral("lat")))
                         .toUtf8(),
                300);
        });
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 3000);
        Settings::setOverride(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://mapa.test"));
        // An address left over from another test would be answered from the cache, and the request
        // counts of the address test would no longer hold.
        Rastreo->GeoCache_Clear();
        if (!Devexpress)
            Devexpress = new TDevexpress;
        // Start from an empty registry, then register the reports launchers; abrir() finds the
        // window through them by the name of the main window's button.
        Launcher::clear();
        registrar_lanzadores_reportes();
        // The date stays the real one, because the tests compare with QDate::currentDate(), while
        // the time is fixed at noon. The last-position range is expected to end exactly there.
        Clock::setFixed(QDateTime(QDate::currentDate(), QTime(12, 0)));
    }

    void TearDown() override
    {
        // Without the sandbox SetUp stopped before m.iniciar(), so there is no session to undo.
        if (!TestEnv::available())
            return;
        Clock::reset();
        // The windows go before the data modules deleted below, because their grids show tables
        // that belong to those modules.
        Launcher::freeWindows();
        Launcher::clear();
        delete Dat_rep_diario;
        Dat_rep_diario = nullptr;
        delete Dat_reportes_recorrido;
        Dat_reportes_recorrido = nullptr;
        cuenta.borrar(m);
        // The type was inserted on its own by ingresar() and is removed on its own. It is still 0
        // when ingresar() did not get that far, and then there is nothing to delete.
        if (tipo)
            m.admin->execute(QStringLiteral("DELETE FROM tipos_dispositivos WHERE CODIGO = :t"), {{QStringLiteral("t"), tipo}});
        // Last, since the deletions above still use the session and its admin connection.
        m.terminar();
    }

    // Creates the account with its type and group, signs in, and opens the catalogues under that
    // account. The two report modules are made here rather than in SetUp, after the sign-in, and
    // TearDown deletes them.
    void ingresar()
    {
        cuenta.crear(m);
        // The device list reads each device with its type.
        tipo = m.insertar(QStringLiteral("INSERT INTO tipos_dispositivos (DESCRIPCION) VALUES ('IT PERIODOS')"));
        grupo = m.insertar(QStringLiteral("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'NORTE', 0)"),
                           {{QStringLiteral("u"), cuenta.codigo}});
        // The assertion leaves just this function. After a failed sign-in the report modules stay
        // uncreated while the test body carries on.
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Dat_base->cod_usuario = int(cuenta.codigo);
        Dat_base->cod_distribuidor = int(cuenta.distribuidor);
        Dat_base->abrir_catalogos();
        Dat_reportes_recorrido = new TDat_reportes_recorrido;
        Dat_rep_diario = new TDat_rep_diario;
    }

    // Inserts a device of the signed-in account and returns its ID, built from the account code
    // and the suffix: code 57 with "A" gives "V57A". Two devices of one test therefore need
    // different suffixes. Call it after ingresar(), which sets the group and type used here.
    QString dispositivo(const char *sufijo, const QString &descripcion, const QString &placa, double rendimiento = 25)
    {
        const QString id = QStringLiteral("V%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo));
        // The plate is stored in ID_MAIL. The period report joins it with the description, as in
        // "ABC-123 CAMION A", and the last-position grid shows it as a column of its own.
        m.admin->execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, "
                                        "RENDIMIENTO_GALON, GRUPO, UVEL, UESTADO, TIPO_DISPOSITIVO) "
                                        "VALUES (:u, :id, :d, :p, 'ANA ROJAS', :r, :g, 12, :e, :t)"),
                         {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), id},
                          {QStringLiteral("d"), descripcion}, {QStringLiteral("p"), placa},
                          {QStringLiteral("r"), rendimiento}, {QStringLiteral("g"), grupo}, {QStringLiteral("e"), ON},
                          {QStringLiteral("t"), tipo}});
        return id;
    }

    // Adds one history row. `rec` is a running total, not the distance since the row before: the
    // last-position tab subtracts the first total of the range from the last one. Tests that don't
    // look at that distance leave it at 0.
    void trama(const QString &id, const QDateTime &f, const QString &estado, double vel, double lat, double lon,
               double rec = 0)
    {
        m.admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, "
                                        "RECORRIDO) VALUES (:id, :f, :la, :lo, :v, :e, :r)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("la"), lat},
                          {QStringLiteral("lo"), lon}, {QStringLiteral("v"), vel}, {QStringLiteral("e"), estado},
                          {QStringLiteral("r"), rec}});
    }

    // Two drives of truck A inside 08:00-12:00 on the 31st; a single row on the 1st.
    void jornada(const QString &a)
    {
        // The drives last from 08:10 to 09:00 and from 10:00 to 11:30, 50 and 90 minutes. Each
        // moves 0.009 degrees of latitude, about 1 km. No running total is given, so the
        // kilometres expected of the period report match the coordinates.
        trama(a, en(kDia, 8, 10), ON, 20, -12.0, -77.0);
        trama(a, en(kDia, 9, 0), OFF, 0, -12.009, -77.0);
        trama(a, en(kDia, 10, 0), ON, 64.5, -12.009, -77.0);
        trama(a, en(kDia, 11, 30), OFF, 0, -12.018, -77.0);
        // One row makes no drive. The report is expected to show the same "SIN SEÑAL GSM/GPRS" for
        // this day as for a device without any history.
        trama(a, en(kSiguiente, 9, 0), ON, 10, -12.0, -77.0);
    }

    // Opens the reports window through its launcher and runs the scenario inside it.
    void abrir(const std::function<void(TFor_reportes *)> &escenario)
    {
        bool corrio = false;
        // Queued before the launcher is called, because that call does not return until the window
        // closes. The zero timer fires once the window's event loop runs. Capturing the locals by
        // reference works because this function is still waiting in Launcher::run at that moment.
        QTimer::singleShot(0, [&] {
            corrio = true;
            escenario(For_reportes);
            // Runs even when an assertion fails in the scenario, since ASSERT returns from the
            // scenario's lambda alone. Without the close the launcher call would not return.
            For_reportes->close();
        });
        ASSERT_TRUE(Launcher::run(QStringLiteral("B_reportes_consolidados")));
        // Guards against a false pass: had the window not run its loop, none of the scenario's
        // checks would have been made.
        EXPECT_TRUE(corrio);
    }

    // Gives the text as the grid formats it, such as "2.00", rather than the stored value. The
    // field must be a column of the grid, because the column pointer is dereferenced unchecked.
    static QString celda(GridView *g, int fila, const char *campo)
    {
        return g->cellText(fila, *g->column(QString::fromLatin1(campo)));
    }

    // Sets the range by days and by hours. The hours are 08:00 to 12:00, which takes in all the
    // rows of jornada().
    void periodo(TFor_reportes *w, const QDate &desde, const QDate &hasta)
    {
        w->cxPageControl1->setCurrentWidget(w->tab_periodos);
        w->d_inicio->setDate(desde);
        w->d_fin->setDate(hasta);
        w->h_inicio->setTime(QTime(8, 0));
        w->h_fin->setTime(QTime(12, 0));
    }

    Programa m;
    Cuenta cuenta;
    qint64 grupo = 0;
    qint64 tipo = 0;
    FakeHttpServer geocoder;
    // Atomic because the test writes it while the fake server's handler reads it, possibly on
    // another thread.
    std::atomic<bool> fallar{false};
    // Records the messages instead of showing them, so an unexpected one makes a check fail rather
    // than block the run.
    ScriptedDialogsScope dialogos;
    // Supplies the file name for an export. The answer has to be set before the click that asks
    // for it.
    ScriptedFileDialogsScope archivos;
    RecordingDesktopScope escritorio;
    // Receives the exported workbooks and is removed along with the fixture.
    QTemporaryDir carpeta;
};

} // namespace

TEST_F(VentanaPeriodos, BothTabsShowWithTheirDefaults)
{
    ingresar();
    abrir([](TFor_reportes *w) {
        QTabWidget *p = w->cxPageControl1;
        EXPECT_TRUE(p->isTabVisible(p->indexOf(w->tab_periodos)));
        EXPECT_TRUE(p->isTabVisible(p->indexOf(w->tab_ultima_posicion)));
        EXPECT_EQ(p->tabText(p->indexOf(w->tab_periodos)), QStringLiteral("RECORRIDO POR PERIODOS"));
        EXPECT_EQ(p->tabText(p->indexOf(w->tab_ultima_posicion)), QStringLiteral("ULTIMA POSICION"));
        EXPECT_EQ(w->pc_periodos->tabText(0), QStringLiteral("DIARIO"));
        EXPECT_EQ(w->pc_periodos->tabText(1), QStringLiteral("MENSUAL"));
        EXPECT_EQ(w->d_inicio->date(), QDate::currentDate());
        EXPECT_EQ(w->d_fin->date(), QDate::currentDate());
        EXPECT_EQ(w->h_inicio->time(), QTime(8, 0));
        EXPECT_EQ(w->h_fin->time(), QTime(12, 0));
        // From midnight to the fixed noon of the same day.
        EXPECT_EQ(w->Dt_inicioUPOS->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_EQ(w->Dt_finUPOS->dateTime(), QDateTime(QDate::currentDate(), QTime(12, 0)));
        // Changed just before closing, so the second opening can show that the value is not
        // carried over.
        w->h_inicio->setTime(QTime(6, 0));
    });
    // Every show starts over.
    abrir([](TFor_reportes *w) { EXPECT_EQ(w->h_inicio->time(), QTime(8, 0)); });
}

TEST_F(VentanaPeriodos, PeriodReportFromConsultar)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION A"), QStringLiteral("ABC-123"));
    // B has no history and a yield of 0, so the run has to get through a device with nothing to
    // measure and no yield to divide by.
    dispositivo("B", QStringLiteral("FURGON B"), QStringLiteral("XYZ-9"), 0);
    jornada(a);
    abrir([&](TFor_reportes *w) {
        periodo(w, kDia, kSiguiente);
        // The click returns when the report is finished, which is why the grids can be read
        // straight away.
        QTest::mouseClick(w->bt_periodo_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
        EXPECT_FALSE(w->pb_periodo->isVisible());
        EXPECT_TRUE(w->bt_periodo_consultar->isEnabled());

        GridView *g = w->Gr_repHorario;
        // Two devices by two days. Days without a usable drive get a row as well.
        ASSERT_EQ(g->rowCount(), 4);
        // Devices in description order, each day of the range.
        EXPECT_EQ(celda(g, 0, "DESC"), QStringLiteral("ABC-123 CAMION A"));
        EXPECT_EQ(celda(g, 0, "FECHA"), QStringLiteral("31/03/2025"));
        EXPECT_EQ(celda(g, 0, "P_ENCENDIDO"), QStringLiteral("08:10:00"));
        EXPECT_EQ(celda(g, 0, "U_APAGADO"), QStringLiteral("11:30:00"));
        // From -12.0 to -12.009 and on to -12.018 is 0.018 degrees of latitude, close to 2.00 km.
        EXPECT_EQ(celda(g, 0, "KM"), QStringLiteral("2.00"));
        // 50 minutes of the first drive plus 90 of the second are 140 minutes. The pause from
        // 09:00 to 10:00 does not count.
        EXPECT_EQ(celda(g, 0, "TIMEPO_ECENDIDO"), QStringLiteral("02:20:00"));
        EXPECT_EQ(celda(g, 0, "N_PARADAS"), QStringLiteral("2"));
        EXPECT_EQ(celda(g, 0, "VEL_MAXIMO"), QStringLiteral("64.5"));
        EXPECT_EQ(celda(g, 0, "NGRUPO"), QStringLiteral("NORTE"));
        EXPECT_EQ(celda(g, 0, "CONDUCTOR"), QStringLiteral("ANA ROJAS"));
        EXPECT_EQ(celda(g, 1, "FECHA"), QStringLiteral("01/04/2025"));
        EXPECT_EQ(celda(g, 1, "REF_INI"), QStringLiteral("SIN SEÑAL GSM/GPRS"));
        EXPECT_EQ(celda(g, 2, "DESC"), QStringLiteral("XYZ-9 FURGON B"));
        EXPECT_EQ(celda(g, 2, "REF_INI"), QStringLiteral("SIN SEÑAL GSM/GPRS"));

        // The monthly grid: one row per device and month.
        GridView *mes = w->gr_resumenMes;
        // Also four, but for another reason: the two days fall in March and April, so each of the
        // two devices has two months of one day.
        ASSERT_EQ(mes->rowCount(), 4);
        EXPECT_EQ(celda(mes, 0, "DESC"), QStringLiteral("ABC-123 CAMION A"));
        EXPECT_EQ(celda(mes, 0, "KM_TOTAL"), QStringLiteral("2.00"));
        // The same 02:20:00 in seconds: 2 x 3600 + 20 x 60 = 8400.
        EXPECT_EQ(celda(mes, 0, "TIEMPO_ENC_SEG"), QStringLiteral("8400"));
        EXPECT_EQ(celda(mes, 0, "TIEMPO_ENC_HHMMSS"), QStringLiteral("02:20:00"));
        EXPECT_EQ(celda(mes, 0, "PARADAS_TOTAL"), QStringLiteral("2"));
        // Row 1 is truck A in April, whose single history row covers no distance.
        EXPECT_EQ(celda(mes, 1, "KM_TOTAL"), QStringLiteral("0.00"));

        // The link of the end position opens in the browser; other cells open nothing.
        doble_clic(g, 0, QStringLiteral("DESC"));
        EXPECT_TRUE(escritorio->urls.isEmpty());
        doble_clic(g, 0, QStringLiteral("URLMAPA"));
        ASSERT_EQ(escritorio->urls.size(), 1);
        // The point is that of the 11:30 row, the end of the second drive. The longitude is
        // written as -77, without decimals, and both coordinates appear twice: as the marker and
        // as the centre of the map.
        EXPECT_EQ(escritorio->urls[0].toString(),
                  QStringLiteral("https://mapa.test/?mlat=-12.018&mlon=-77#map=19/-12.018/-77"));

        const QString diario = carpeta.filePath(QStringLiteral("periodos.xlsx"));
        archivos->answer(diario);
        QTest::mouseClick(w->bt_periodo_exportar, Qt::LeftButton);
        const QList<QStringList> filas = leer_xlsx(diario);
        // The heading row plus the four rows of the grid.
        ASSERT_EQ(filas.size(), 5);
        EXPECT_EQ(filas[0].mid(0, 3), (QStringList{QStringLiteral("DESCRIPCION"), QStringLiteral("FECHA"),
                                                   QStringLiteral("P ENCENDIDO")}));
        EXPECT_EQ(filas[1][0], QStringLiteral("ABC-123 CAMION A"));

        w->pc_periodos->setCurrentWidget(w->tab_per_mensual);
        const QString mensual = carpeta.filePath(QStringLiteral("mensual.xlsx"));
        archivos->answer(mensual);
        QTest::mouseClick(w->bt_mes_exportar, Qt::LeftButton);
        const QList<QStringList> meses = leer_xlsx(mensual);
        ASSERT_EQ(meses.size(), 5);
        // The monthly export starts with the ID, which the daily one does not, so the first data
        // row below is recognised by the device's ID instead of its description.
        EXPECT_EQ(meses[0].mid(0, 2), (QStringList{QStringLiteral("ID"), QStringLiteral("DESC")}));
        EXPECT_EQ(meses[1][0], a);

        // Pictures are saved just when the variable names a folder. No check depends on them.
        if (!qEnvironmentVariableIsEmpty("ZRZ_SHOTS")) {
            w->pc_periodos->setCurrentWidget(w->tab_per_diario);
            w->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/reportes_periodos.png"));
            w->pc_periodos->setCurrentWidget(w->tab_per_mensual);
            w->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/reportes_mensual.png"));
        }
    });
}

TEST_F(VentanaPeriodos, AMonthAtMostAndNoSecondRun)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION A"), QStringLiteral("ABC-123"));
    dispositivo("B", QStringLiteral("FURGON B"), QStringLiteral("XYZ-9"));
    jornada(a);
    abrir([&](TFor_reportes *w) {
        // A valid report first, so both grids hold rows when the refused range comes. One day for
        // two devices gives two rows in each.
        periodo(w, kDia, kDia);
        QTest::mouseClick(w->bt_periodo_consultar, Qt::LeftButton);
        ASSERT_EQ(w->Gr_repHorario->rowCount(), 2);
        ASSERT_EQ(w->gr_resumenMes->rowCount(), 2);

        // From 1 March to 3 April is 34 days counting both ends, more than any month has.
        periodo(w, QDate(2025, 3, 1), QDate(2025, 4, 3));
        QTest::mouseClick(w->bt_periodo_consultar, Qt::LeftButton);
        EXPECT_EQ(dialogos->lastText(), QStringLiteral("SOLO PUEDE SACAR REPORTE DE UN MES"));
        // The daily grid is emptied even though the request is refused, so the old rows can't be
        // taken for the new range.
        EXPECT_EQ(w->Gr_repHorario->rowCount(), 0);
        EXPECT_EQ(w->gr_resumenMes->rowCount(), 2) << "the monthly grid keeps the last report";
        EXPECT_TRUE(w->bt_periodo_consultar->isEnabled());

        // While the walk runs (it lets window messages through) no CONSULTAR can start another.
        periodo(w, kDia, kSiguiente);
        bool probado = false;
        // Queued before the outer click and therefore run inside it, when the walk first processes
        // events. The click made in here lands on a disabled button and must have no effect.
        QTimer::singleShot(0, w, [&] {
            probado = true;
            EXPECT_TRUE(w->pb_periodo->isVisible());
            EXPECT_FALSE(w->bt_periodo_consultar->isEnabled());
            EXPECT_FALSE(w->bt_upos_consultar->isEnabled());
            QTest::mouseClick(w->bt_periodo_consultar, Qt::LeftButton);
        });
        QTest::mouseClick(w->bt_periodo_consultar, Qt::LeftButton);
        // False would mean that the walk processed no events, and then the checks on the disabled
        // buttons would not have run at all.
        EXPECT_TRUE(probado);
        EXPECT_EQ(w->Gr_repHorario->rowCount(), 4) << "one run only";
        EXPECT_TRUE(w->bt_periodo_consultar->isEnabled());
    });
}

TEST_F(VentanaPeriodos, LastPositionsWithTheirAddresses)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION A"), QStringLiteral("ABC-123"));
    const QString b = dispositivo("B", QStringLiteral("FURGON B"), QStringLiteral("XYZ-9"));
    dispositivo("C", QStringLiteral("NUEVO C"), QStringLiteral("MMM-5"));
    const QDate hoy = QDate::currentDate();
    // The running totals 100 and 112.75 lie inside today's range, and their difference is the
    // 12.75 expected in recorrido_total.
    trama(a, en(hoy, 9, 0), ON, 40, -12.1, -77.1, 100);
    trama(a, en(hoy, 10, 0), ON, 40, -12.2, -77.2, 112.75);
    // Three days old, so outside the default range. B still has a last position to find an address
    // for, but its distance in the range is 0.00.
    trama(b, en(hoy.addDays(-3), 18, 0), OFF, 0, -12.3, -77.3, 50);
    // A's position is known already.
    Rastreo->GeoCache_Set(TRastreo::GeoKey(-12.2, -77.2), QStringLiteral("AV. CONOCIDA 1"));

    abrir([&](TFor_reportes *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_ultima_posicion);
        EXPECT_TRUE(w->pb_upos->isVisible()) << "empty until the first batch ends";
        QTest::mouseClick(w->bt_upos_consultar, Qt::LeftButton);
        GridView *g = w->Gr_dispupos;
        // C is listed without any history. The rows are ordered by plate: ABC-123, MMM-5, XYZ-9.
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(celda(g, 0, "ID_MAIL"), QStringLiteral("ABC-123"));
        EXPECT_EQ(celda(g, 0, "fecha_mayor"), en(hoy, 10, 0).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        EXPECT_EQ(celda(g, 0, "recorrido_total"), QStringLiteral("12.75"));
        EXPECT_EQ(celda(g, 0, "GRUPO"), QStringLiteral("NORTE"));
        // The query already fills in addresses held in the cache. B's is unknown and stays empty
        // until the address batch has run.
        EXPECT_EQ(celda(g, 0, "DIRECCION"), QStringLiteral("AV. CONOCIDA 1"));
        EXPECT_EQ(celda(g, 1, "ID_MAIL"), QStringLiteral("MMM-5"));
        EXPECT_EQ(celda(g, 1, "fecha_mayor"), QString()) << "never reported";
        EXPECT_EQ(celda(g, 1, "LAT"), QStringLiteral("0"));
        EXPECT_EQ(celda(g, 2, "ID_MAIL"), QStringLiteral("XYZ-9"));
        EXPECT_EQ(celda(g, 2, "recorrido_total"), QStringLiteral("0.00"));
        EXPECT_EQ(celda(g, 2, "DIRECCION"), QString());

        // The geocoder fails: nothing is stored, the button comes back.
        fallar = true;
        // The batch goes on after the click returns: both buttons are off at once, and the test
        // has to wait for its end.
        QTest::mouseClick(w->cxButton30, Qt::LeftButton);
        EXPECT_FALSE(w->cxButton30->isEnabled());
        EXPECT_FALSE(w->bt_upos_consultar->isEnabled());
        ASSERT_TRUE(esperar([w] { return w->cxButton30->isEnabled(); }, 20000));
        EXPECT_FALSE(w->pb_upos->isVisible());
        EXPECT_TRUE(w->bt_upos_consultar->isEnabled());
        EXPECT_EQ(celda(g, 2, "DIRECCION"), QString());
        // A is in the cache, and C's 0,0 is no reported position, so a request for either would be
        // a mistake.
        for (const FakeHttpCall &c : geocoder.calls())
            EXPECT_EQ(c.query.queryItemValue(QStringLiteral("lat")), QStringLiteral("-12.3")) << "only B is asked for";

        // Again, with the geocoder back: only the missing position is asked for.
        fallar = false;
        // Forgets the recorded calls so the count below covers this run alone. The route stays in
        // place and still answers.
        geocoder.reset();
        QTest::mouseClick(w->cxButton30, Qt::LeftButton);
        EXPECT_FALSE(w->cxButton30->isEnabled());
        ASSERT_TRUE(esperar([w] { return w->cxButton30->isEnabled(); }, 20000));
        EXPECT_EQ(celda(g, 2, "DIRECCION"), QStringLiteral("CALLE -12.3"));
        EXPECT_EQ(celda(g, 0, "DIRECCION"), QStringLiteral("AV. CONOCIDA 1"));
        EXPECT_GE(geocoder.count(), 1);
        EXPECT_FALSE(w->pb_upos->isVisible());

        // Everything cached: done at once, without a request.
        geocoder.reset();
        QTest::mouseClick(w->cxButton30, Qt::LeftButton);
        // Checked without waiting, unlike the runs before: with nothing to fetch, the batch must
        // be over when the click returns. C's missing position does not count as pending.
        EXPECT_TRUE(w->cxButton30->isEnabled());
        EXPECT_FALSE(w->pb_upos->isVisible());
        EXPECT_EQ(geocoder.count(), 0);

        const QString archivo = carpeta.filePath(QStringLiteral("upos.xlsx"));
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_upos_exportar, Qt::LeftButton);
        const QList<QStringList> filas = leer_xlsx(archivo);
        ASSERT_EQ(filas.size(), 4);
        EXPECT_EQ(filas[0].mid(0, 3),
                  (QStringList{QStringLiteral("FECHA"), QStringLiteral("PLACA"), QStringLiteral("DESCRIPCION")}));
        // Row 0 holds the headings, so row 3 is the third device, B. The export contains the
        // address just fetched.
        EXPECT_TRUE(filas[3].contains(QStringLiteral("CALLE -12.3")));

        if (!qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
            w->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/reportes_ultima_posicion.png"));
    });
}

TEST_F(VentanaPeriodos, MapOfTheLastPositions)
{
    ingresar();
    const QString a = dispositivo("A", QStringLiteral("CAMION A"), QStringLiteral("ABC-123"));
    const QString b = dispositivo("B", QStringLiteral("FURGON SIN PLACA"), QString());
    dispositivo("C", QStringLiteral("NUEVO C"), QStringLiteral("AAA-0"));
    const QDate hoy = QDate::currentDate();
    trama(a, en(hoy, 10, 0), ON, 40, -12.2, -77.2);
    trama(b, en(hoy, 9, 0), ON, 40, -12.05, -77.04);

    abrir([&](TFor_reportes *w) {
        w->cxPageControl1->setCurrentWidget(w->tab_ultima_posicion);
        QTest::mouseClick(w->bt_upos_consultar, Qt::LeftButton);
        ASSERT_EQ(w->Gr_dispupos->rowCount(), 3);

        bool visto = false;
        // Armed before the click on the map button, which blocks while the map is open.
        cuando_visible([] { return For_mapaups; }, [&] {
            visto = true;
            TFor_mapaups *mapa = For_mapaups;
            EXPECT_EQ(mapa->windowTitle(), QStringLiteral("ULTIMA POSICION"));
            EXPECT_EQ(mapa->size(), QSize(624, 441));
            MapShapeGroup *s = mapa->map->shapes();
            ASSERT_EQ(s->markerCount(), 3);
            // In the table's order: the plate-less device first, labelled with its description.
            EXPECT_EQ(s->marker(0)->propertyText(QStringLiteral("titulo")), QStringLiteral("FURGON SIN PLACA"));
            EXPECT_EQ(s->marker(0)->name(), QStringLiteral("FURGON SIN PLACA"));
            EXPECT_DOUBLE_EQ(s->marker(0)->position().lat, -12.05);
            // A device that never reported stands at 0,0.
            EXPECT_EQ(s->marker(1)->propertyText(QStringLiteral("titulo")), QStringLiteral("AAA-0"));
            EXPECT_DOUBLE_EQ(s->marker(1)->position().lat, 0);
            EXPECT_DOUBLE_EQ(s->marker(1)->position().lon, 0);
            EXPECT_EQ(s->marker(2)->propertyText(QStringLiteral("titulo")), QStringLiteral("ABC-123"));
            EXPECT_TRUE(s->labels().visible);
            EXPECT_EQ(s->labels().margin, 30);
            EXPECT_EQ(s->labels().property, QStringLiteral("titulo"));
            // Centred on the marker added last.
            EXPECT_NEAR(mapa->map->center().lat, -12.2, 1e-6);
            EXPECT_NEAR(mapa->map->center().lon, -77.2, 1e-6);
            EXPECT_EQ(mapa->map->zoom(), 14);
            if (!qEnvironmentVariableIsEmpty("ZRZ_SHOTS"))
                mapa->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/mapa_ultima_posicion.png"));
            mapa->close();
        });
        QTest::mouseClick(w->bt_upos_mapa, Qt::LeftButton);
        EXPECT_TRUE(visto);

        // With no rows the map opens without markers and stays where it was.
        Dat_rep_diario->MT_dispupos->emptyTable();
        // Reset, or the first opening would make the final check pass even if the second map did
        // not show.
        visto = false;
        cuando_visible([] { return For_mapaups; }, [&] {
            visto = true;
            EXPECT_EQ(For_mapaups->map->shapes()->markerCount(), 0);
            EXPECT_NEAR(For_mapaups->map->center().lat, -12.2, 1e-6);
            For_mapaups->close();
        });
        QTest::mouseClick(w->bt_upos_mapa, Qt::LeftButton);
        EXPECT_TRUE(visto);
    });
}
