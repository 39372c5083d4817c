// The period and last-position reports of the daily-report module against the sandbox MariaDB,
// in a database of its own: the walk over hand-made histories inside an hour window (rows
// stored out of time order, rows outside the window, a row without a fix), the month totals
// across a month boundary, the refused range, a failing day and a lost link; the last position
// of a device with rows in the period, one with rows only before it and one with none, and the
// positions the address batch asks for.
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Covers the report by periods, which walks the frames of each device and day inside an hour
// window and adds the days up by month, and the query for each device's last position. The fixture
// creates one database for the suite and separates the tests by user number, since their rows stay
// in it until the suite ends. For the period tests flota stores the frames and returns the device
// list that the report is given, while the last-position test stores device rows and passes only
// the user. Results are read from the module's in-memory tables, and failures are provoked through
// the query's afterOpen hook. PrintTo makes QString values readable in googletest's messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The two states differ only in the fifth character, which carries the ignition.
const QString ON = QStringLiteral("000010000000");
const QString OFF = QStringLiteral("000000000000");
const QDate kDia(2025, 3, 31);
// The two days lie on either side of a month end, so a two-day report must produce two month
// totals for each device.
const QDate kSiguiente(2025, 4, 1);

QDateTime en(const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// Keeps only the progress, since these tests do not look at the status texts. visible must be
// false again after a run, including one that ends with an exception.
class Avisos : public AvisosReporteDiario {
public:
    int maximo = -1;
    QList<int> posiciones;
    bool visible = false;
    void estado(const QString &) override {}
    void ocultar_estado() override {}
    void progreso_inicio(int m) override
    {
        maximo = m;
        visible = true;
    }
    void progreso(int p) override { posiciones << p; }
    void ocultar_progreso() override { visible = false; }
    void procesar_eventos() override { QCoreApplication::processEvents(); }
};

// The folder is static because TesviCore is created once and keeps writing its log there. A folder
// owned by the fixture would be deleted along with the first test.
QTemporaryDir &carpeta_core()
{
    static QTemporaryDir d;
    return d;
}

class RepPeriodo : public ::testing::Test {
protected:
    static QString &prefijo()
    {
        static QString p = TestDatabase::prefix(QStringLiteral("repperiodo"));
        return p;
    }

    // Creates the database once for all tests and only where a sandbox is available.
    // TearDownTestSuite checks the same condition before dropping it.
    static void SetUpTestSuite()
    {
        if (!TestEnv::available())
            return;
        const QString error = TestDatabase::create(prefijo(), false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (TestEnv::available())
            TestDatabase::drop(prefijo());
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta_core().path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        // The address cache belongs to an object that outlives the test. An entry left over from
        // before would shorten the list that posiciones_sin_direccion returns.
        Rastreo->GeoCache_Clear();
        Settings::clearOverrides();
        Settings::setOverride(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://mapa.test"));
        static int siguiente = 0;
        // Process id and a static counter make the number differ from test to test. With process
        // id 12345 the first test gets 920000 + 345 * 50 + 1 = 937251. A process has 50 numbers
        // before it reaches the next block.
        usuario = 920000 + (QCoreApplication::applicationPid() % 1000) * 50 + ++siguiente;
        db.setSettings(TestDatabase::settings(prefijo()));
        recorrido = std::make_unique<TDat_reportes_recorrido>(nullptr, &db);
        Dat_reportes_recorrido = recorrido.get();
        modulo = std::make_unique<TDat_rep_diario>(nullptr, &db);
    }

    // The modules go before the connection they were given, and the global pointer is cleared so
    // that it does not refer to a destroyed object.
    void TearDown() override
    {
        modulo.reset();
        recorrido.reset();
        Dat_reportes_recorrido = nullptr;
        Settings::clearOverrides();
    }

    QString id(const char *sufijo) const { return QStringLiteral("P%1%2").arg(usuario).arg(QLatin1String(sufijo)); }

    // uvel and uestado fill the device's own last-state columns, which are separate from the speed
    // and state of its frames. LastPositionOfEachDevice relies on that difference.
    void dispositivo(const QString &id, const QString &descripcion, const QString &placa, int activo = 1,
                     double uvel = 0, const QString &uestado = QString())
    {
        db.execute(QStringLiteral(
                       "INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, RENDIMIENTO_GALON, "
                       "ACTIVO, ACTIVO_RENOVACION, GRUPO, UVEL, UESTADO, UDIRECCION) "
                       "VALUES (:u, :id, :d, :p, 'ANA', 25, :a, 1, 0, :v, :e, '90')"),
                   {{"u", usuario}, {"id", id}, {"d", descripcion}, {"p", placa}, {"a", activo}, {"v", uvel},
                    {"e", uestado}});
    }

    // The state comes before the speed here, and the distance counter is last and defaults to 0.
    // The period report does not need the counter, because its kilometres come from the positions.
    void trama(const QString &id, const QDateTime &fecha, const QString &estado, double vel, double lat, double lon,
               double rec = 0)
    {
        db.execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO) "
                                  "VALUES (:id, :f, :lat, :lon, :v, :e, :r)"),
                   {{"id", id}, {"f", fecha}, {"lat", lat}, {"lon", lon}, {"v", vel}, {"e", estado}, {"r", rec}});
    }

    void alerta(const QString &id, const QDateTime &fecha, const QString &texto)
    {
        db.execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, TIPO) VALUES (:id, :a, :f, 2)"),
                   {{"id", id}, {"a", texto}, {"f", fecha}});
    }

    // Truck A drives twice inside 08:00-12:00 on the 31st (rows stored out of order, two of them
    // outside the window, one without a fix) and sends one row on the 1st. Van B, without a plate
    // or a yield, is still running at the end of the window on the 31st and sends nothing on
    // the 1st after a power cut.
    QList<DispositivoPeriodo> flota()
    {
        const QString a = id("A");
        const QString b = id("B");
        // The latest switch-off position is stored first, so a walk in storage order would begin
        // with it. Start, end, distance and ignition time come out right only when the rows are
        // sorted by time.
        trama(a, en(kDia, 11, 30), OFF, 0, -12.018, -77.0);
        trama(a, en(kDia, 8, 10), ON, 20, -12.0, -77.0);
        // The speeds of 99 here and 120 at 12:00:01 are both above the 64.5 inside the window, so
        // VEL_MAXIMO would reveal either row if it slipped in.
        trama(a, en(kDia, 7, 30), ON, 99, -11.5, -77.0);
        trama(a, en(kDia, 9, 0), OFF, 0, -12.009, -77.0);
        // Taking 0,0 as a real position would add thousands of kilometres. The distance must run
        // from the 08:10 position straight to the 09:00 one.
        trama(a, en(kDia, 8, 40), ON, 35, 0, 0);
        trama(a, en(kDia, 10, 0), ON, 64.5, -12.009, -77.0);
        trama(a, en(kDia, 12, 0, 1), ON, 120, -13.0, -77.0);
        // A second frame with the ignition off. It must neither count as another stop nor move the
        // switch-off time from 11:30 to 11:45.
        trama(a, en(kDia, 11, 45), OFF, 0, -12.018, -77.0);
        trama(a, en(kSiguiente, 9, 0), ON, 10, -12.0, -77.0);
        trama(b, en(kDia, 8, 0), OFF, 0, -12.2, -77.1);
        trama(b, en(kDia, 9, 0), ON, 30, -12.2, -77.1);
        trama(b, en(kDia, 10, 0), ON, 40, -12.2, -77.1);
        alerta(b, en(kDia, 9, 30), QStringLiteral("CORTE DE ENERGIA EXTERNA"));
        // The fields are id, plate, description, driver, group name and yield. No device rows are
        // stored, so the names in the report can only come from this list.
        return {{a, QStringLiteral("ABC-123"), QStringLiteral("CAMION A"), QStringLiteral("ANA"), QStringLiteral("NORTE"), 25},
                {b, QString(), QStringLiteral("FURGON B"), QStringLiteral("LUIS"), QStringLiteral("SUR"), 0}};
    }

    // The default window ends 900 milliseconds after 12:00:00. A frame at 12:00:00 would be inside
    // it, and the one at 12:00:01 is outside.
    ParametrosReportePeriodo parametros(const QDate &desde, const QDate &hasta, const QTime &hi = QTime(8, 0),
                                        const QTime &hf = QTime(12, 0, 0, 900)) const
    {
        return {desde, hasta, hi, hf};
    }

    static QVariant celda(MemTable *t, int fila, const char *campo)
    {
        return t->valueAt(fila, t->field(QString::fromLatin1(campo)));
    }
    QVariant dia(int fila, const char *campo) const { return celda(modulo->mt_repd_periodo, fila, campo); }
    QVariant mes(int fila, const char *campo) const { return celda(modulo->mt_repd_resumen_mes, fila, campo); }

    // The log is written out before the file is read, otherwise a recent entry might not be in it
    // yet. The file name holds the current year and month. If the file cannot be opened the result
    // is empty, and a search for a message then fails.
    QString log_de_errores() const
    {
        TesviCore->vaciar_log();
        QFile f(QDir(carpeta_core().path())
                    .filePath(QStringLiteral("Logs/error_%1.00.log").arg(Clock::now().toString(QStringLiteral("yyyy_MM")))));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    // Declared before the modules that use it, so it is destroyed after them.
    Connection db;
    std::unique_ptr<TDat_reportes_recorrido> recorrido;
    std::unique_ptr<TDat_rep_diario> modulo;
    Avisos avisos;
    int usuario = 0;
};

} // namespace

TEST_F(RepPeriodo, WalkOfEachDeviceAndDayAndTheMonths)
{
    const QList<DispositivoPeriodo> f = flota();
    modulo->reporte_por_periodos(f, parametros(kDia, kSiguiente), avisos);

    MemTable *t = modulo->mt_repd_periodo;
    ASSERT_EQ(t->recordCount(), 4);
    EXPECT_FALSE(t->controlsDisabled());
    EXPECT_EQ(avisos.maximo, 2);
    EXPECT_EQ(avisos.posiciones, (QList<int>{1, 2}));
    EXPECT_FALSE(avisos.visible);

    // A on the 31st: the rows in time order; 07:30 and 12:00:01 are outside the window and the
    // row without a fix adds no distance.
    EXPECT_EQ(dia(0, "ID").toString(), f[0].id);
    EXPECT_EQ(dia(0, "DESC").toString(), QStringLiteral("ABC-123 CAMION A"));
    EXPECT_EQ(dia(0, "FECHA").toDate(), kDia);
    EXPECT_EQ(dia(0, "P_ENCENDIDO").toTime(), QTime(8, 10));
    EXPECT_EQ(dia(0, "U_APAGADO").toTime(), QTime(11, 30));
    // From -12.0 to -12.009 and on to -12.018 are two steps of 0.009 degrees of latitude, about 1
    // km each.
    EXPECT_DOUBLE_EQ(dia(0, "KM").toDouble(), 2.0);
    // The stops are the two changes from on to off, at 09:00 and 11:30.
    EXPECT_EQ(dia(0, "N_PARADAS").toInt(), 2);
    // 08:10 to 09:00 is 50 minutes and 10:00 to 11:30 is 90, together 140 minutes. The frame at
    // 08:40 does not start a new interval because the ignition was already on.
    EXPECT_EQ(dia(0, "TIMEPO_ECENDIDO").toString(), QStringLiteral("02:20:00"));
    EXPECT_DOUBLE_EQ(dia(0, "VEL_MAXIMO").toDouble(), 64.5);
    // 2.0 km divided by the yield of 25.
    EXPECT_DOUBLE_EQ(dia(0, "CONSUMO").toDouble(), 0.08);
    EXPECT_DOUBLE_EQ(dia(0, "LAT_INI").toDouble(), -12.0);
    EXPECT_DOUBLE_EQ(dia(0, "LAT_FIN").toDouble(), -12.018);
    EXPECT_DOUBLE_EQ(dia(0, "LON_FIN").toDouble(), -77.0);
    EXPECT_EQ(dia(0, "REF_INI").toString(), QString());
    EXPECT_EQ(dia(0, "REF_FIN").toString(), QString());
    EXPECT_EQ(dia(0, "CONDUCTOR").toString(), QStringLiteral("ANA"));
    EXPECT_EQ(dia(0, "NGRUPO").toString(), QStringLiteral("NORTE"));
    EXPECT_EQ(dia(0, "URLMAPA").toString(), QStringLiteral("https://mapa.test/?mlat=-12.018&mlon=-77#map=19/-12.018/-77"));

    // A on the 1st: a single row counts as a day without positions.
    EXPECT_EQ(dia(1, "FECHA").toDate(), kSiguiente);
    // The start reference gives the reason for the silence instead of a place. The top speed and
    // the switch-on time are still taken from the single frame.
    EXPECT_EQ(dia(1, "REF_INI").toString(), QStringLiteral("SIN SEÑAL GSM/GPRS"));
    EXPECT_DOUBLE_EQ(dia(1, "KM").toDouble(), 0);
    EXPECT_DOUBLE_EQ(dia(1, "VEL_MAXIMO").toDouble(), 10);
    EXPECT_EQ(dia(1, "P_ENCENDIDO").toTime(), QTime(9, 0));

    // B: still running when the window closes; no yield, no fuel; no plate.
    EXPECT_EQ(dia(2, "DESC").toString(), QStringLiteral(" FURGON B"));
    EXPECT_EQ(dia(2, "P_ENCENDIDO").toTime(), QTime(9, 0));
    EXPECT_EQ(dia(2, "U_APAGADO").toTime(), QTime(0, 0));
    EXPECT_EQ(dia(2, "N_PARADAS").toInt(), 0);
    // Ignition time is added when the ignition goes off. An interval still open at the end of the
    // window adds nothing, although the vehicle was on from 09:00.
    EXPECT_EQ(dia(2, "TIMEPO_ECENDIDO").toString(), QStringLiteral("00:00:00"));
    EXPECT_DOUBLE_EQ(dia(2, "CONSUMO").toDouble(), 0);
    EXPECT_EQ(dia(2, "URLMAPA").toString(), QString()) << "no switch-off, no end position";
    // The last report was at 10:00 on the 31st and the alert came 30 minutes before it, so the
    // power cut explains the next day.
    EXPECT_EQ(dia(3, "REF_INI").toString(), QStringLiteral("CORTE DE ENERGIA EXTERNA"));

    // The months, in the order they were started.
    MemTable *m = modulo->mt_repd_resumen_mes;
    ASSERT_EQ(m->recordCount(), 4);
    EXPECT_EQ(mes(0, "ID").toString(), f[0].id);
    EXPECT_EQ(mes(0, "ANIOMES").toString(), QStringLiteral("202503"));
    EXPECT_EQ(mes(0, "DESC").toString(), QStringLiteral("ABC-123 CAMION A"));
    EXPECT_EQ(mes(0, "NGRUPO").toString(), QStringLiteral("NORTE"));
    EXPECT_DOUBLE_EQ(mes(0, "KM_TOTAL").toDouble(), 2.0);
    EXPECT_EQ(mes(0, "PARADAS_TOTAL").toInt(), 2);
    // The same 140 minutes in seconds, 140 * 60. The total is held both as a number and as text.
    EXPECT_EQ(mes(0, "TIEMPO_ENC_SEG").toLongLong(), 8400);
    EXPECT_EQ(mes(0, "TIEMPO_ENC_HHMMSS").toString(), QStringLiteral("02:20:00"));
    EXPECT_DOUBLE_EQ(mes(0, "CONSUMO_TOTAL").toDouble(), 0.08);
    EXPECT_DOUBLE_EQ(mes(0, "VEL_MAX").toDouble(), 64.5);
    EXPECT_EQ(mes(1, "ANIOMES").toString(), QStringLiteral("202504"));
    EXPECT_DOUBLE_EQ(mes(1, "VEL_MAX").toDouble(), 10);
    EXPECT_EQ(mes(2, "ID").toString(), f[1].id);
    EXPECT_EQ(mes(2, "ANIOMES").toString(), QStringLiteral("202503"));
    EXPECT_DOUBLE_EQ(mes(2, "CONSUMO_TOTAL").toDouble(), 0);
    EXPECT_EQ(mes(3, "ANIOMES").toString(), QStringLiteral("202504"));
}

TEST_F(RepPeriodo, EndHourBeforeStartHourGivesEmptyWindows)
{
    const QList<DispositivoPeriodo> f = flota();
    // The window does not wrap past midnight. With 12:00 to 08:00 no frame fits, yet each device
    // and day still gets its row, with a reason in the start reference.
    modulo->reporte_por_periodos(f, parametros(kDia, kSiguiente, QTime(12, 0), QTime(8, 0)), avisos);
    MemTable *t = modulo->mt_repd_periodo;
    ASSERT_EQ(t->recordCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(dia(i, "REF_INI").toString().isEmpty());
        EXPECT_DOUBLE_EQ(dia(i, "KM").toDouble(), 0);
        EXPECT_EQ(dia(i, "N_PARADAS").toInt(), 0);
        EXPECT_EQ(dia(i, "P_ENCENDIDO").toTime(), QTime(0, 0));
    }
}

TEST_F(RepPeriodo, RangesOfMoreThanAMonthAreRefused)
{
    const QList<DispositivoPeriodo> f = flota();
    modulo->reporte_por_periodos(f, parametros(kDia, kDia), avisos);
    // Leaves one month total for each device, so that the next step can show whether a refused
    // range touches them.
    ASSERT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 2);

    try {
        // 1 March to 3 April is 33 days apart, the first distance that is refused.
        modulo->reporte_por_periodos(f, parametros(QDate(2025, 3, 1), QDate(2025, 4, 3)), avisos);
        FAIL() << "a range of 33 days was accepted";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SOLO PUEDE SACAR REPORTE DE UN MES"));
    }
    // The day table has been emptied by the time the range is refused, while the month table still
    // holds the earlier run.
    EXPECT_EQ(modulo->mt_repd_periodo->recordCount(), 0);
    EXPECT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 2) << "the months stay as they were";

    // The end before the start builds nothing and empties both tables.
    modulo->reporte_por_periodos(f, parametros(kSiguiente, kDia), avisos);
    EXPECT_EQ(modulo->mt_repd_periodo->recordCount(), 0);
    EXPECT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 0);

    // 32 days apart is accepted.
    modulo->reporte_por_periodos(f, parametros(QDate(2025, 3, 1), QDate(2025, 4, 2)), avisos);
    // Both ends count, so 32 days apart means 33 calendar days, and 33 * 2 devices gives 66 rows.
    EXPECT_EQ(modulo->mt_repd_periodo->recordCount(), 66);
}

TEST_F(RepPeriodo, AFailingDayIsLoggedAndSkipped)
{
    const QList<DispositivoPeriodo> f = flota();
    int aperturas = 0;
    // The query is opened once for each device and day, in the order A on the 31st, A on the 1st,
    // B on the 31st, B on the 1st. The second opening is therefore A's day in April. The hook
    // refers to a local counter, so the query must not be opened after the test body ends.
    modulo->Q_rep_periodo->afterOpen = [&](DataSet &) {
        if (++aperturas == 2)
            throw Exception(QStringLiteral("FALLO DE UN DIA"), QStringLiteral("EPrueba"));
    };
    modulo->reporte_por_periodos(f, parametros(kDia, kSiguiente), avisos);

    MemTable *t = modulo->mt_repd_periodo;
    ASSERT_EQ(t->recordCount(), 3);
    EXPECT_EQ(dia(0, "FECHA").toDate(), kDia);
    EXPECT_EQ(dia(1, "ID").toString(), f[1].id);
    EXPECT_EQ(dia(2, "FECHA").toDate(), kSiguiente);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    // A's April total is absent because its only day failed. A's March and both months of B
    // remain.
    EXPECT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 3);
    EXPECT_TRUE(log_de_errores().contains(QStringLiteral("Reporte consolidado por horas EPrueba: FALLO DE UN DIA")));
}

TEST_F(RepPeriodo, ALostLinkStopsTheReport)
{
    const QList<DispositivoPeriodo> f = flota();
    modulo->reporte_por_periodos(f, parametros(kDia, kDia), avisos);
    ASSERT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 2);
    int aperturas = 0;
    modulo->Q_rep_periodo->afterOpen = [&](DataSet &) {
        // The same hook as in the test of a failing day, but with a DatabaseError for a lost
        // connection. This one must reach the caller instead of being logged and skipped.
        if (++aperturas == 2)
            throw DatabaseError(QStringLiteral("Se perdió la conexión con la base de datos"), 2013, true);
    };
    EXPECT_THROW(modulo->reporte_por_periodos(f, parametros(kDia, kSiguiente), avisos), DatabaseError);
    // The row finished before the loss is kept. The month totals are emptied, including the two
    // left by the first run.
    EXPECT_EQ(modulo->mt_repd_periodo->recordCount(), 1);
    EXPECT_FALSE(modulo->mt_repd_periodo->controlsDisabled());
    EXPECT_EQ(modulo->mt_repd_periodo->state(), DataSetState::Browse);
    EXPECT_EQ(modulo->mt_repd_resumen_mes->recordCount(), 0) << "no month totals that look complete";
    EXPECT_FALSE(avisos.visible);
}

TEST_F(RepPeriodo, LastPositionOfEachDevice)
{
    const QString p1 = id("1");
    const QString p2 = id("2");
    const QString p3 = id("3");
    // The second device is stored first, so the expected order of the rows cannot come from the
    // order of insertion.
    dispositivo(p2, QStringLiteral("SOLO ANTES"), QStringLiteral("BBB-2"));
    dispositivo(p1, QStringLiteral("EN EL PERIODO"), QStringLiteral("AAA-1"), 1, 47.5, ON);
    dispositivo(p3, QStringLiteral("SIN HISTORIA"), QStringLiteral("CCC-3"));
    dispositivo(id("4"), QStringLiteral("INACTIVO"), QStringLiteral("AAA-0"), 0);
    const QDateTime desde = en(kDia, 8, 0);
    const QDateTime hasta = en(kDia, 12, 0);
    // Lies before the period, so its counter of 90 must not enter the distance, which would then
    // be 14.5.
    trama(p1, en(kDia, 7, 0), OFF, 0, -12.0, -77.0, 90);
    trama(p1, en(kDia, 10, 0), ON, 0, -12.1, -77.1, 100);
    trama(p1, en(kDia, 11, 0), ON, 0, -12.2, -77.2, 104.5);
    trama(p1, en(kDia, 11, 0), ON, 0, -12.3, -77.3, 103); // same time, stored later: this one
    trama(p2, en(kDia, 5, 0), OFF, 0, -12.4, -77.4, 50);
    trama(p2, en(kDia, 6, 0), OFF, 0, -12.5, -77.5, 51);
    trama(p3, en(kDia, 12, 30), OFF, 0, -12.6, -77.6, 9); // after the period: not seen

    modulo->consultar_ultima_posicion(usuario, desde, hasta);
    MemTable *t = modulo->MT_dispupos;
    ASSERT_EQ(t->recordCount(), 3);
    const auto c = [t](int fila, const char *campo) { return celda(t, fila, campo); };
    EXPECT_EQ(c(0, "ID_MAIL").toString(), QStringLiteral("AAA-1"));
    EXPECT_EQ(c(0, "DESCRIPCION").toString(), QStringLiteral("EN EL PERIODO"));
    EXPECT_EQ(c(0, "fecha_mayor").toDateTime(), en(kDia, 11, 0));
    EXPECT_DOUBLE_EQ(c(0, "LAT").toDouble(), -12.3);
    EXPECT_DOUBLE_EQ(c(0, "LON").toDouble(), -77.3);
    // The highest counter minus the lowest inside the period, 104.5 - 100. Last minus first would
    // give 103 - 100 = 3.
    EXPECT_DOUBLE_EQ(c(0, "recorrido_total").toDouble(), 4.5);
    // The speed comes from the device row, since the frames of this device were all stored with 0.
    EXPECT_DOUBLE_EQ(c(0, "VELOCIDAD").toDouble(), 47.5);
    EXPECT_EQ(c(0, "ESTADO").toString(), ON);
    EXPECT_EQ(c(0, "UDIRECCION").toString(), QStringLiteral("90"));
    // The key of the address cache is made of latitude and longitude with five decimals each, so
    // -12.3 becomes -12.30000. GeoCache_Set below has to use the same form to be found.
    EXPECT_EQ(c(0, "LLAVE").toString(), QStringLiteral("-12.30000|-77.30000"));

    EXPECT_EQ(c(1, "ID_MAIL").toString(), QStringLiteral("BBB-2"));
    // With no frame in the period the newest earlier one gives the position, 06:00 rather than
    // 05:00. The distance stays 0, because both counters lie before the period.
    EXPECT_EQ(c(1, "fecha_mayor").toDateTime(), en(kDia, 6, 0));
    EXPECT_DOUBLE_EQ(c(1, "LAT").toDouble(), -12.5);
    EXPECT_DOUBLE_EQ(c(1, "recorrido_total").toDouble(), 0);

    EXPECT_EQ(c(2, "ID_MAIL").toString(), QStringLiteral("CCC-3"));
    // The only frame comes after the period, so the date is null and the position 0,0, and the
    // address batch leaves this device out.
    EXPECT_TRUE(c(2, "fecha_mayor").isNull());
    EXPECT_DOUBLE_EQ(c(2, "LAT").toDouble(), 0);
    EXPECT_DOUBLE_EQ(c(2, "LON").toDouble(), 0);
    EXPECT_DOUBLE_EQ(c(2, "recorrido_total").toDouble(), 0);

    // The query's own link of the position.
    SqlQuery *q = modulo->Q_dispositivosUpos;
    EXPECT_EQ(q->valueAt(0, q->field(QStringLiteral("URLMAPA"))).toString(),
              QStringLiteral("https://mapa.test/?mlat=-12.3&mlon=-77.3#map=19/-12.3/-77.3"));

    // The batch asks for every position with a fix the cache lacks, none for 0,0.
    QList<TGeoPos> lista = modulo->posiciones_sin_direccion();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].Key, QStringLiteral("-12.30000|-77.30000"));
    EXPECT_DOUBLE_EQ(lista[1].Lat, -12.5);
    EXPECT_DOUBLE_EQ(lista[1].Lon, -77.5);
    Rastreo->GeoCache_Set(QStringLiteral("-12.30000|-77.30000"), QStringLiteral("JR. UNO 1"));
    lista = modulo->posiciones_sin_direccion();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Key, QStringLiteral("-12.50000|-77.50000"));
    // The address shows once the table reads the cache again.
    t->refresh();
    EXPECT_EQ(c(0, "DIRECCION").toString(), QStringLiteral("JR. UNO 1"));
    EXPECT_EQ(c(1, "DIRECCION").toString(), QString());
}
