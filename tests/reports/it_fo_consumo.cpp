// The fuel consumption window against the sandbox, opened from its menu entry beside the main
// window: the defaults of a show, CONSULTAR for the focused device (litres since the first
// reading, a reading without a history row of its time, the totals, the level chart), another
// device focused between two presses, a period without readings, the .xls export read back.
#include "SesionPrincipal.h"
#include "Fo_consumoCombustible.h"
#include "Lanzadores_kpi.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Clock.h"
#include "chart/ChartView.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace sesion;

namespace {

// The day of all the readings in the tests but one; SetUp() fixes the clock at its noon, which
// becomes the end of the default period.
const QDate kDia(2025, 3, 10);
QDateTime a_las(int h, int m) { return QDateTime(kDia, QTime(h, m)); }

// Returns the first sheet as rows of text, headings included. When the script fails, the
// expectation reports its error output and the list is empty, so callers check the size before
// they index.
QList<QStringList> leer_xls(const QString &archivo)
{
    const char *script = R"PY(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[str(s.cell(r, c).value) for c in range(s.ncols)] for r in range(s.nrows)]))
)PY";
    QProcess p;
    // The system's interpreter is preferred; otherwise python3 is looked up in the PATH.
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), archivo});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> filas;
    for (const QJsonValue &f : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList textos;
        for (const QJsonValue &v : f.toArray())
            textos << v.toString();
        filas << textos;
    }
    return filas;
}

// Each test gets a new account with two vehicles, the first one focused. The window is not modal,
// so the tests drive it directly, with no timer.
class VentanaConsumo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        if (!Devexpress)
            Devexpress = new TDevexpress;
        Launcher::clear();
        registrar_lanzadores_kpi();
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        // Must come before the window opens, which takes its end date from this time.
        Clock::setFixed(QDateTime(kDia, QTime(12, 0)));
        a = dispositivo("A", QStringLiteral("CAMION OBD"));
        b = dispositivo("B", QStringLiteral("FURGON OBD"));
        // The order matters: first() below focuses vehicle `a`, and a later setRecNo(2) focuses
        // `b`.
        Dat_base->VT_registro->appendRecord({a, QStringLiteral("CAMION OBD")});
        Dat_base->VT_registro->appendRecord({b, QStringLiteral("FURGON OBD")});
        Dat_base->VT_dispositivos->first();
    }

    void TearDown() override
    {
        // Also reached when SetUp() was skipped, and then there is no session to clean.
        if (!TestEnv::available())
            return;
        Clock::reset();
        Launcher::freeWindows();
        Launcher::clear();
        // Needs the IDs and the open connection, so it goes before the account is deleted and the
        // session ended.
        m.admin->execute(QStringLiteral("DELETE FROM consumo_combustible WHERE ID_DISPOSITIVO IN (:a, :b)"),
                         {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}});
        cuenta.borrar(m);
        m.terminar();
    }

    QString dispositivo(const char *sufijo, const QString &descripcion)
    {
        // For account code 120 and suffix "A" the ID is "C120A", which keeps the two vehicles and
        // other accounts apart.
        const QString id = QStringLiteral("C%1%2").arg(cuenta.codigo).arg(QLatin1String(sufijo));
        m.admin->execute(
            QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL) VALUES (:u, :id, :d, 'OBD-1')"),
            {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), id}, {QStringLiteral("d"), descripcion}});
        return id;
    }

    // One history row. The temperature is stored in SENSOR2 and comes back in the grid as TEMP;
    // RECORRIDO is a running distance, of which the window shows the difference.
    void trama(const QString &id, const QDateTime &f, double vel, double temp, double rec)
    {
        m.admin->execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, VELOCIDAD, SENSOR2, RECORRIDO) "
                                        "VALUES (:id, :f, :v, :t, :r)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("v"), vel},
                          {QStringLiteral("t"), temp}, {QStringLiteral("r"), rec}});
    }

    // One fuel reading. `c` is a running total of litres, not the use since the previous reading.
    // The litres left are stored as half the percentage, so a level of 40 is stored as 20.
    void lectura(const QString &id, const QDateTime &f, double c, double nivel, int rpm)
    {
        m.admin->execute(QStringLiteral("INSERT INTO consumo_combustible (ID_DISPOSITIVO, FECHA, C_COMBUSTIBLE, "
                                        "P_COMBUSTIBLE, NIVEL_COMBUSTIBLE, RPM, NIVEL_LITROS) "
                                        "VALUES (:id, :f, :c, 9.5, :n, :r, :l)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("f"), f}, {QStringLiteral("c"), c},
                          {QStringLiteral("n"), nivel}, {QStringLiteral("r"), rpm}, {QStringLiteral("l"), nivel / 2}});
    }

    // The text as the grid shows it, after formatting, for a row counted from 0. The column is
    // dereferenced unchecked, so `campo` has to be a field of that grid.
    static QString celda(GridView *g, int fila, const char *campo)
    {
        return g->cellText(fila, *g->column(QString::fromLatin1(campo)));
    }

    // Returns while the window is still open. The expectation is not fatal, because the function
    // returns a value, so callers check the pointer themselves.
    TFor_consumoCombustible *abrir()
    {
        EXPECT_TRUE(Launcher::run(QStringLiteral("DatosOBD1")));
        return For_consumoCombustible;
    }

    Programa m;
    Cuenta cuenta;
    QString a, b;
    ScriptedDialogsScope dialogos;
    ScriptedFileDialogsScope archivos;
    QTemporaryDir carpeta;
};

} // namespace

TEST_F(VentanaConsumo, OpensBesideTheMainWindowWithItsDefaults)
{
    TFor_consumoCombustible *w = abrir();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible()) << "shown without blocking: the launcher has returned";
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("OBD VEHICULOS"));
    EXPECT_TRUE(w->cxPageControl1->isTabVisible(w->cxPageControl1->indexOf(w->tab_obd)));
    // The refill page exists in the page control but is hidden.
    EXPECT_FALSE(w->cxPageControl1->isTabVisible(w->cxPageControl1->indexOf(w->tab_recarga)));
    // From midnight to the fixed noon of the same day.
    EXPECT_EQ(w->dt_inicio->dateTime(), a_las(0, 0));
    EXPECT_EQ(w->dt_fin->dateTime(), a_las(12, 0));
    EXPECT_EQ(w->nb_consumo->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ce_km->text(), QStringLiteral("0"));
    QStringList titulos;
    for (const GridColumn &c : w->grd_consumo->columns())
        titulos << c.title();
    // Compares order and exact text; the blank before "TEMP C." belongs to the title.
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("FECHA"), QStringLiteral("NIVEL %"), QStringLiteral("NIVEL LTS"),
                                    QStringLiteral("CONSUMO LTS"), QStringLiteral("LTS/100 Km"), QStringLiteral("VEL."),
                                    QStringLiteral("RPM"), QStringLiteral(" TEMP C.")}));
    EXPECT_EQ(w->grd_consumo->column(QStringLiteral("NIVEL_COMBUSTIBLE"))->kind, GridColumnKind::ProgressBar);
    w->close();
}

TEST_F(VentanaConsumo, ConsultarForTheFocusedDevice)
{
    // The distance goes from 100 at 08:00 to 110.5 at 09:00. That last row has no fuel reading of
    // its time, yet it counts for the kilometres.
    trama(a, a_las(8, 0), 30, 80, 100);
    trama(a, a_las(8, 5), 45, 81.5, 101.5);
    trama(a, a_las(9, 0), 0, 84, 110.5);
    // Stored later but earlier in time: the history is read in time order.
    trama(a, a_las(8, 10), 0, 83, 103.256);
    // Stored out of time order on purpose: the base for the litres must be the 10.0 of 08:00, not
    // this first stored row.
    lectura(a, a_las(8, 10), 11.006, 40, 900);
    lectura(a, a_las(8, 0), 10.0, 50, 1500);
    lectura(a, a_las(8, 5), 10.03125, 47.5, 1200);
    // No history row has this time, so the reading must stay in the grid with speed and
    // temperature empty.
    lectura(a, a_las(8, 7), 10.5, 45, 1100);
    // Readings of the other vehicle within the same period; they must not appear until it is
    // focused.
    lectura(b, a_las(10, 0), 3.0, 90, 700);
    lectura(b, a_las(10, 30), 3.5, 85, 700);
    trama(b, a_las(10, 0), 20, 70, 5);

    TFor_consumoCombustible *w = abrir();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->btn_consultar, Qt::LeftButton);
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
    GridView *g = w->grd_consumo;
    ASSERT_EQ(g->rowCount(), 4);
    EXPECT_EQ(celda(g, 0, "FECHA"), QStringLiteral("10/03/2025 08:00:00"));
    // The first reading is its own base: 10.0 - 10.0.
    EXPECT_EQ(celda(g, 0, "COMSUMO"), QStringLiteral("0"));
    // 10.03125 - 10.0 = 0.03125, exactly halfway at four decimals, and it goes to the even digit:
    // 0.0312, not 0.0313.
    EXPECT_EQ(celda(g, 1, "COMSUMO"), QStringLiteral("0.0312"));
    EXPECT_EQ(celda(g, 1, "VELOCIDAD"), QStringLiteral("45"));
    EXPECT_EQ(celda(g, 1, "TEMP"), QStringLiteral("81.5"));
    EXPECT_EQ(celda(g, 1, "RPM"), QStringLiteral("1200"));
    EXPECT_EQ(celda(g, 2, "VELOCIDAD"), QString()) << "no history row at 08:07";
    EXPECT_EQ(celda(g, 2, "TEMP"), QString());
    // Measured from the first reading, not from the one before: 11.006 - 10.0 = 1.006.
    EXPECT_EQ(celda(g, 3, "COMSUMO"), QStringLiteral("1.006"));
    EXPECT_EQ(celda(g, 3, "NIVEL_LTS"), QStringLiteral("20"));
    // The total is the last difference, 1.006, with two decimals, not the sum of the column.
    EXPECT_EQ(w->nb_consumo->text(), QStringLiteral("1.01"));
    // 110.5 - 100 from the history.
    EXPECT_EQ(w->ce_km->text(), QStringLiteral("10.5"));
    w->ch_consumo->refresh();
    // One point for each reading, including the one without a history row.
    EXPECT_EQ(w->ch_consumo->sourcePointCount(), 4);

    const QString archivo = carpeta.filePath(QStringLiteral("consumo.xls"));
    // Given before the click, which asks for the file name while it runs.
    archivos->answer(archivo);
    QTest::mouseClick(w->btn_exportar, Qt::LeftButton);
    const QList<QStringList> filas = leer_xls(archivo);
    // The heading row and the four readings.
    ASSERT_EQ(filas.size(), 5);
    EXPECT_EQ(filas[0].mid(0, 4), (QStringList{QStringLiteral("FECHA"), QStringLiteral("NIVEL %"),
                                               QStringLiteral("NIVEL LTS"), QStringLiteral("CONSUMO LTS")}));

    if (!qEnvironmentVariableIsEmpty("ZRZ_SHOTS")) {
        QTest::qWait(200);
        w->grab().save(qEnvironmentVariable("ZRZ_SHOTS") + QStringLiteral("/consumo_combustible.png"));
    }

    // The main window focuses another device while this window stays open.
    Dat_base->VT_dispositivos->setRecNo(2);
    // The same open window must read the focused vehicle again at each press and replace the
    // earlier rows.
    QTest::mouseClick(w->btn_consultar, Qt::LeftButton);
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(celda(g, 0, "VELOCIDAD"), QStringLiteral("20"));
    // 3.5 - 3.0: the base is now the first reading of this vehicle.
    EXPECT_EQ(celda(g, 1, "COMSUMO"), QStringLiteral("0.5"));
    EXPECT_EQ(w->nb_consumo->text(), QStringLiteral("0.5"));
    // This vehicle has a single history row, so first and last distance are equal and the
    // difference is 0.
    EXPECT_EQ(w->ce_km->text(), QStringLiteral("0"));

    // Closing it closes the readings.
    w->close();
    // Q_consumo belongs to the shared data module and outlives the window, so it can still be
    // asked here.
    EXPECT_FALSE(Dat_base->Q_consumo->active());
}

TEST_F(VentanaConsumo, APeriodWithoutReadings)
{
    trama(a, a_las(7, 0), 10, 60, 20);
    trama(a, a_las(11, 0), 10, 60, 57.125);
    // At 09:00 of the day before, so earlier than the default start at midnight; the only reading
    // falls outside the period.
    lectura(a, QDateTime(kDia.addDays(-1), QTime(9, 0)), 1.0, 10, 800);
    TFor_consumoCombustible *w = abrir();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->btn_consultar, Qt::LeftButton);
    EXPECT_EQ(w->grd_consumo->rowCount(), 0);
    EXPECT_EQ(w->nb_consumo->text(), QStringLiteral("0"));
    // 57.125 - 20 = 37.125. The kilometres do not depend on the readings, so they appear beside an
    // empty grid and 0 litres.
    EXPECT_EQ(w->ce_km->text(), QStringLiteral("37.12")) << "from the history, half to even";
    w->close();
}
