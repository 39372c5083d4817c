// The period report over the sandbox database (ZRZ_SANDBOX_ENV), in a database of the
// benchmark's own: 50 devices over 31 days inside the hour window 08:00-18:00 (300 positions a
// device and day, ignition on and off in turns) against running its history statement for every
// device and day alone.
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "base/EnvFile.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

// The report and its bare history statement are timed one after the other in each iteration, with
// the same devices, dates and hours. conexion() prepares the data on its first call,
// BM_ReportePeriodos() sets up the global objects the report needs and runs it once untimed, and
// solo_sql() borrows the SQL text from the same module. The averages reach main() through two
// globals, where their quotient is printed.
constexpr int kUsuario = 778;
constexpr int kDispositivos = 50;
constexpr int kDias = 31;
constexpr int kTramas = 300; // one every 2 minutes from 08:00
const QDate kInicio(2024, 3, 1);
const QString kBase = QStringLiteral("zrz_test_bench_periodos");

// Mean seconds per iteration; they stay at zero when the benchmark was skipped, and main() then
// prints no ratio.
double g_reporte = 0, g_sql = 0;

// Gives BPER01 to BPER50, the same ids that LPAD builds in the inserts. Past 99 the two would
// differ, because LPAD cuts to two characters.
QString id(int k) { return QStringLiteral("BPER%1").arg(k, 2, 10, QLatin1Char('0')); }

Connection *conexion()
{
    // Evaluated once per process. Without DB_PORT in the sandbox settings the result is a null
    // pointer, which is kept as well.
    static Connection *c = []() -> Connection * {
        const auto env = EnvFile::sandbox();
        if (!env.contains(QStringLiteral("DB_PORT")))
            return nullptr;
        Connection::Settings s;
        s.host = env.value(QStringLiteral("DB_HOST"));
        s.port = env.value(QStringLiteral("DB_PORT")).toInt();
        s.user = env.value(QStringLiteral("DB_USER"));
        s.password = env.value(QStringLiteral("DB_PASSWORD"));
        s.caFile = env.value(QStringLiteral("DB_CA"));
        auto *db = new Connection(QStringLiteral("bench_periodos"));
        // Connects without a database name first, so that CREATE DATABASE can run before the name
        // is used.
        db->setSettings(s);
        db->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4").arg(kBase));
        s.database = kBase;
        db->setSettings(s);
        for (const char *t : {"dispositivos", "historial", "alertas", "p_interes"})
            db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 LIKE derozezed.%1").arg(QLatin1String(t)));
        const int total = kDispositivos * kDias * kTramas;
        // All device days have frames here, so a complete history is 50 * 31 * 300 = 465000 rows.
        // With that count the tables are reused as they are, and a change of the generated values
        // alone needs them emptied first.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM historial")).toInt() == total)
            return db;
        for (const char *t : {"dispositivos", "historial", "alertas", "p_interes"})
            db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The Sequence engine of MariaDB supplies the numbers 1 to 50, one device for each.
        db->execute(QStringLiteral(
                        "INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, RENDIMIENTO_GALON) "
                        "SELECT :u, CONCAT('BPER', LPAD(seq, 2, '0')), CONCAT('CAMION ', seq), CONCAT('BEN-', seq), "
                        "'CONDUCTOR', 25 FROM seq_1_to_%1")
                        .arg(kDispositivos),
                    {{"u", kUsuario}});
        // Per device and day: 20 positions driving with the ignition on, then 10 parked with it
        // off, over and over, on 20 points of a line of the device's own.
        db->execute(QStringLiteral(
                        "INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO) "
                        "SELECT CONCAT('BPER', LPAD(k, 2, '0')), :ini + INTERVAL d DAY + INTERVAL 480 + j * 2 MINUTE, "
                        "-12 + (j % 20) * 0.001, -77 + k * 0.001, IF(j % 30 < 20, 40, 0), "
                        "IF(j % 30 < 20, '000010000000', '000000000000'), d * 50 + j * 0.1 "
                        "FROM (SELECT seq DIV (%1 * %2) + 1 AS k, (seq DIV %2) % %1 AS d, seq % %2 AS j "
                        "FROM seq_0_to_%3) s")
                        .arg(kDias)
                        .arg(kTramas)
                        .arg(total - 1),
                    {{"ini", kInicio}});
        // These belong to kUsuario, the user that Q_p_interes is given in the benchmark.
        db->execute(QStringLiteral("INSERT INTO p_interes (usuario, descripcion, lat, lon) SELECT :u, "
                                   "CONCAT('PUNTO ', seq), -12 + seq * 0.003, -77 + seq * 0.002 FROM seq_1_to_20"),
                    {{"u", kUsuario}});
        return db;
    }();
    return c;
}

// The display calls do nothing, while procesar_eventos() really runs the event loop and so counts
// in the report's time.
class SinAvisos : public AvisosReporteDiario {
public:
    void estado(const QString &) override {}
    void ocultar_estado() override {}
    void progreso_inicio(int) override {}
    void progreso(int) override {}
    void ocultar_progreso() override {}
    void procesar_eventos() override { QCoreApplication::processEvents(); }
};

// The history statement of the report for every device and day, rows fetched.
void solo_sql(TDat_rep_diario &m, Connection *db, const ParametrosReportePeriodo &p)
{
    // One query object serves all 1550 openings, so its construction and the setting of the SQL
    // text are paid once. The hours come from the report's own parameters, which keeps both passes
    // on the same rows.
    SqlQuery q(db);
    q.setSql(m.Q_rep_periodo->sql());
    for (int k = 1; k <= kDispositivos; ++k)
        for (int d = 0; d < kDias; ++d) {
            const QDate dia = kInicio.addDays(d);
            // Closed before the parameters change, so that the next open() fetches the rows of the
            // new device and day.
            q.close();
            q.param(QStringLiteral("id")).setValue(id(k));
            q.param(QStringLiteral("fec_ini")).setValue(QDateTime(dia, p.h_inicio));
            q.param(QStringLiteral("fec_fin")).setValue(QDateTime(dia, p.h_fin));
            q.open();
            // One field is enough here, since the loop is there to bring each row to the client.
            for (q.first(); !q.eof(); q.next())
                benchmark::DoNotOptimize(q.field(QStringLiteral("FECHA")).value());
        }
}

void BM_ReportePeriodos(benchmark::State &state)
{
    Connection *db = conexion();
    if (!db) {
        // The function goes on after SkipWithError(), hence the return before db is used.
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    // Static because TesviCore outlives this call and was given the folder's path; the folder is
    // removed when the process ends.
    static QTemporaryDir carpeta;
    if (!TesviCore)
        TesviCore = new TTesviCore(nullptr, carpeta.path());
    if (!Rastreo)
        Rastreo = new TRastreo;
    TDat_reportes_recorrido recorrido(nullptr, db);
    recorrido.Q_p_interes->param(QStringLiteral("usuario")).setValue(kUsuario);
    recorrido.iniciar_p_interes();
    // Points at a local object and is set back to null before the function returns, so nothing is
    // left pointing at a destroyed module.
    Dat_reportes_recorrido = &recorrido;
    TDat_rep_diario modulo(nullptr, db);
    QList<DispositivoPeriodo> dispositivos;
    // The report gets its devices from this list, and the ids have to match those in the history
    // or it would find no positions.
    for (int k = 1; k <= kDispositivos; ++k)
        dispositivos.append({id(k), QStringLiteral("BEN-%1").arg(k), QStringLiteral("CAMION %1").arg(k),
                             QStringLiteral("CONDUCTOR"), QStringLiteral("GRUPO"), 25});
    // The order is first day, last day, start hour, end hour. Both days are included: 1 to 31
    // March, 08:00 to 18:00.
    ParametrosReportePeriodo p{kInicio, kInicio.addDays(kDias - 1), QTime(8, 0), QTime(18, 0)};
    SinAvisos avisos;
    modulo.reporte_por_periodos(dispositivos, p, avisos); // warms the server's caches
    double reporte = 0, sql = 0;
    // Each pass has its own pair of clock readings, because the time the library reports for an
    // iteration is the sum of both.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        modulo.reporte_por_periodos(dispositivos, p, avisos);
        const auto t1 = std::chrono::steady_clock::now();
        solo_sql(modulo, db, p);
        const auto t2 = std::chrono::steady_clock::now();
        reporte += std::chrono::duration<double>(t1 - t0).count();
        sql += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = modulo.mt_repd_periodo->recordCount();
    state.counters["months"] = modulo.mt_repd_resumen_mes->recordCount();
    state.counters["report_s"] = reporte / n;
    state.counters["sql_s"] = sql / n;
    g_reporte = reporte / n;
    g_sql = sql / n;
    Dat_reportes_recorrido = nullptr;
}
BENCHMARK(BM_ReportePeriodos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // As the program does: the time zone is read once, not at every date conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    // The overrides are in place before any benchmark runs, so the report does not see the
    // configured values.
    Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), QString());
    Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sql > 0)
        std::printf("reports: period report 50 devices x 31 days / its SQL alone %.2fx (target <= 1.3x)\n",
                    g_reporte / g_sql);
    else
        std::printf("reports: period report not measured, sandbox not running (target <= 1.3x)\n");
    return 0;
}
