// The consolidated reports over the sandbox database (ZRZ_SANDBOX_ENV), in a database of the
// benchmark's own: the daily report of 50 devices over 31 days with a warm address cache against
// running its SQL statements alone, and the fleet trips of 50 devices over one day against
// fetching their history rows. Every tenth-or-so device day has no frames, so the no-position
// reasons are part of the work.
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "RecorridosFlota.h"
#include "base/EnvFile.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

// Each of the two benchmarks times two passes with its own steady clock: first the report, then
// the plain database work it is compared with. conexion() fills the test data once and hands the
// same connection to both. preparar() has to run before cache_caliente(), because the address
// cache is reached through the global Rastreo, and one untimed report run comes before each
// measuring loop. The averages go into the counters and into the globals below, from which main()
// prints the two ratios.
constexpr int kUsuario = 777;
constexpr int kDispositivos = 50;
constexpr int kDias = 31;
// The last frame of a day, number 299, falls 598 minutes after 08:00, at 17:58.
constexpr int kTramas = 300; // one every 2 minutes from 08:00
const QDate kInicio(2024, 3, 1);
const QString kBase = QStringLiteral("zrz_test_bench_reportes");

// Mean seconds per iteration. Zero stands for "not measured", which main() tests before it
// divides.
double g_reporte = 0, g_sql = 0, g_flota = 0, g_lectura = 0;

// Has to give the same text as CONCAT('BREP', LPAD(...)) in the SQL below: device 7 is BREP07 in
// both. Two digits are the limit, since LPAD would cut 100 to '10' while this gives BREP100.
QString id(int k) { return QStringLiteral("BREP%1").arg(k, 2, 10, QLatin1Char('0')); }
// Device 1 (k = 1) has no frames on d = 4, 15 and 26, as 7 + 4 = 11. Over 50 devices and 31 days
// this leaves out 141 of 1550 device days. The WHERE of the historial insert repeats the same
// formula, so both have to change together.
bool sin_tramas(int k, int d) { return (k * 7 + d) % 11 == 0; }

Connection *conexion()
{
    // The lambda runs on the first call alone; later calls get the same pointer, a null one
    // included, so the second benchmark reuses the data without checking it again.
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
        auto *db = new Connection(QStringLiteral("bench_reportes"));
        // The first settings name no database, since it may not exist yet. Once it has been
        // created, the settings are given again with its name, because the statements that follow
        // use unqualified table names.
        db->setSettings(s);
        db->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4").arg(kBase));
        s.database = kBase;
        db->setSettings(s);
        // LIKE copies columns and indexes but no rows, so the inserts below work on the real table
        // layout. Both %1 markers are replaced by the one arg() call.
        for (const char *t : {"dispositivos", "historial", "kilometraje", "alertas", "p_interes"})
            db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 LIKE derozezed.%1").arg(QLatin1String(t)));
        // The row count a complete history must have: 1409 device days with frames times 300 is
        // 422700.
        const int esperadas = [] {
            int n = 0;
            for (int k = 1; k <= kDispositivos; ++k)
                for (int d = 0; d < kDias; ++d)
                    n += sin_tramas(k, d) ? 0 : kTramas;
            return n;
        }();
        // Filling is skipped when the count matches. A change to the generated values that keeps
        // the number of rows is therefore not picked up until the database is dropped or emptied.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM historial")).toInt() == esperadas)
            return db;
        for (const char *t : {"dispositivos", "historial", "kilometraje", "alertas", "p_interes"})
            db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // seq_1_to_N is a virtual table of MariaDB's Sequence engine, which gives one row per
        // number without a loop of inserts. The rows belong to kUsuario, the same user the report
        // is asked for.
        db->execute(QStringLiteral(
            "INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, RENDIMIENTO_GALON, HORAGALON, "
            "ODOMETRO, RECORRIDO, GRUPO) SELECT :u, CONCAT('BREP', LPAD(seq, 2, '0')), CONCAT('CAMION ', seq), "
            "CONCAT('BEN-', seq), 'CONDUCTOR', 25, 1.2, 900000 + seq * 1000, 100, 0 FROM seq_1_to_%1")
                        .arg(kDispositivos),
                    {{"u", kUsuario}});
        // Per device and day: 20 frames at 40 km/h, then 10 parked (20 minutes), over and over,
        // on 20 points of a line of the device's own.
        const int total = kDispositivos * kDias * kTramas;
        // One running number is split into device, day and frame: seq 19815 gives k = 19815 DIV
        // 9300 + 1 = 3, d = 66 % 31 = 4 and j = 15, so BREP03 on 5 March at 08:30, moving at 40.
        // The blank after each modulo sign matters, as QString::arg() would take "%20" for a
        // placeholder.
        db->execute(QStringLiteral(
            "INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO) "
            "SELECT CONCAT('BREP', LPAD(k, 2, '0')), :ini + INTERVAL d DAY + INTERVAL 480 + j * 2 MINUTE, "
            "-12 + (j % 20) * 0.001, -77 + k * 0.001, IF(j % 30 < 20, 40, 0), "
            "IF(j % 30 < 20, '000010000000', '000000000000'), d * 50 + j * 0.1 "
            "FROM (SELECT seq DIV (%1 * %2) + 1 AS k, (seq DIV %2) % %1 AS d, seq % %2 AS j FROM seq_0_to_%3) s "
            "WHERE (k * 7 + d) % 11 <> 0")
                        .arg(kDias)
                        .arg(kTramas)
                        .arg(total - 1),
                    {{"ini", kInicio}});
        // Unlike the history, this has a row for the days without frames too: seq 33 is device 33
        // DIV 31 + 1 = 2 on day 33 % 31 = 2.
        db->execute(QStringLiteral("INSERT INTO kilometraje (ID, FECHA, KMS) SELECT CONCAT('BREP', LPAD(seq DIV %1 + 1, 2, "
                                   "'0')), :ini + INTERVAL seq % %1 DAY, 29.9 FROM seq_0_to_%2")
                        .arg(kDias)
                        .arg(kDispositivos * kDias - 1),
                    {{"ini", kInicio}});
        // The alert goes on the day before a day without frames, at 17:00, inside that day's
        // frames and 58 minutes before its last one. Empty days of a device are 11 apart, so the
        // day before has frames. Day 0 is left out, because its day before lies outside the
        // generated history.
        for (int k = 1; k <= kDispositivos; ++k)
            for (int d = 1; d < kDias; ++d)
                if (sin_tramas(k, d))
                    db->execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, TIPO) VALUES "
                                               "(:i, 'CORTE DE ENERGIA EXTERNA', :f, 2)"),
                                {{"i", id(k)}, {"f", QDateTime(kInicio.addDays(d - 1), QTime(17, 0))}});
        // The first six points fall on positions of the devices: point 3 is at -11.991, -76.994,
        // which is device 6 with j % 20 = 9.
        db->execute(QStringLiteral("INSERT INTO p_interes (usuario, descripcion, lat, lon) SELECT :u, "
                                   "CONCAT('PUNTO ', seq), -12 + seq * 0.003, -77 + seq * 0.002 FROM seq_1_to_20"),
                    {{"u", kUsuario}});
        return db;
    }();
    return c;
}

// Every position of the history has its address in the cache.
void cache_caliente(Connection *db)
{
    // DISTINCT brings the history down to 1000 positions, 20 latitudes for each of 50 longitudes.
    // Rastreo must exist by now.
    SqlQuery q(db);
    q.setSql(QStringLiteral("SELECT DISTINCT LAT, LON FROM historial"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        Rastreo->GeoCache_Set(TRastreo::GeoKey(q.field(QStringLiteral("LAT")).asFloat(), q.field(QStringLiteral("LON")).asFloat()),
                              QStringLiteral("AV. BENCH 100"));
}

// Drops the messages and progress of the report but still runs the event loop when asked, so the
// cost of those calls stays in the measured time.
class SinAvisos : public AvisosReporteDiario {
public:
    void estado(const QString &) override {}
    void ocultar_estado() override {}
    void progreso_inicio(int) override {}
    void progreso(int) override {}
    void ocultar_progreso() override {}
    void procesar_eventos() override { QCoreApplication::processEvents(); }
};

void preparar()
{
    // Created once and kept, so both benchmarks share one instance and its address cache.
    if (!Rastreo)
        Rastreo = new TRastreo;
    Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), QString());
    Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), QString());
    Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
}

// The statements the report runs, with its own SQL texts and parameters, rows fetched.
void solo_sql(TDat_rep_diario &m, Connection *db)
{
    // Takes the SQL text from the module's query but opens it in a query of its own, so the
    // module's cursor and parameters stay as the report left them. The rows are walked to the end
    // to make the fetching count. An empty result gives an invalid QVariant.
    const auto abrir = [db](SqlQuery *modelo, const QList<QPair<QString, QVariant>> &params) {
        SqlQuery q(db);
        q.setSql(modelo->sql());
        for (const auto &p : params)
            q.param(p.first).setValue(p.second);
        // Some statements have this extra parameter; its value is taken over from the module's
        // query, which is why the report has to run before this function.
        if (Param *l = modelo->findParam(QStringLiteral("alertas")))
            q.param(QStringLiteral("alertas")).setValue(l->value());
        q.open();
        for (q.first(); !q.eof(); q.next())
            benchmark::DoNotOptimize(q.field(q.fields().first()->name()).value());
        return q.isEmpty() ? QVariant() : q.field(q.fields().first()->name()).value();
    };
    // Both ends are included, so 31 days from 1 March end on the 31st.
    const QDate fin = kInicio.addDays(kDias - 1);
    abrir(m.Q_listado, {{"usuario", kUsuario}});
    abrir(m.Q_kms, {{"usuario", kUsuario}, {"fec_ini", kInicio}, {"fec_fin", fin}});
    for (int d = 0; d < kDias; ++d) {
        const QDate dia = kInicio.addDays(d);
        abrir(m.Q_reporte_diario_agg, {{"usuario", kUsuario},
                                       {"fec_ini", QDateTime(dia, QTime(0, 0))},
                                       {"fec_fin", QDateTime(dia, QTime(23, 59, 59))},
                                       {"umbral", 80.0},
                                       {"minutos", 15}});
        for (int k = 1; k <= kDispositivos; ++k) {
            // The device data is read once per device, 50 times rather than 1550.
            if (d == 0)
                abrir(m.Q_infodispositivo, {{"id", id(k)}});
            // The statements below are for days without frames. Together with the ones above that
            // makes 2 + 31 + 50 + 2 * 141 = 365 openings, Q_evento not counted.
            if (!sin_tramas(k, d))
                continue;
            const QVariant ultimo = abrir(m.Q_upos_valida, {{"id", id(k)}, {"fecha", QDateTime(dia, QTime(0, 0))}});
            // Looks at the twelve hours (720 minutes) that end at the returned time. Devices 11,
            // 22, 33 and 44 have no frames on day 0 and no history before it, so there may be no
            // time to start from.
            if (ultimo.isValid())
                abrir(m.Q_evento, {{"id", id(k)}, {"fec_ini", ultimo.toDateTime().addSecs(-720 * 60)}, {"fec_fin", ultimo}});
            abrir(m.Q_upos_pos, {{"id", id(k)}, {"fecha", QDateTime(dia, QTime(23, 59, 59))}});
        }
    }
}

void BM_ReporteDiario(benchmark::State &state)
{
    Connection *db = conexion();
    if (!db) {
        // SkipWithError() marks the run as failed but does not leave the function; the return
        // keeps the null connection from being used.
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    preparar();
    cache_caliente(db);
    TDat_reportes_recorrido recorrido(nullptr, db);
    // The user has to be set before iniciar_p_interes() loads the points.
    recorrido.Q_p_interes->param(QStringLiteral("usuario")).setValue(kUsuario);
    recorrido.iniciar_p_interes();
    // The global points at a local object, so it is cleared at the end of the function, before
    // that object is destroyed.
    Dat_reportes_recorrido = &recorrido;
    TDat_rep_diario modulo(nullptr, db);
    ParametrosReporteDiario p;
    p.usuario = kUsuario;
    p.desde = kInicio;
    p.hasta = kInicio.addDays(kDias - 1);
    SinAvisos avisos;
    int total = 0;
    modulo.generar_reporte_diario(p, avisos, total); // warms the server's caches
    double reporte = 0, sql = 0;
    for (auto _ : state) {
        // Emptied before the clock starts, so the clearing is not charged to the report.
        modulo.MT_refs->emptyTable(); // a first run's reasons, each looked up
        const auto t0 = std::chrono::steady_clock::now();
        modulo.generar_reporte_diario(p, avisos, total);
        const auto t1 = std::chrono::steady_clock::now();
        solo_sql(modulo, db);
        const auto t2 = std::chrono::steady_clock::now();
        reporte += std::chrono::duration<double>(t1 - t0).count();
        sql += std::chrono::duration<double>(t2 - t1).count();
    }
    // The library's own time covers both passes of an iteration; the separate averages come from
    // the sums taken here.
    const double n = double(state.iterations());
    state.counters["rows"] = modulo.VT_reporte_diario->recordCount();
    state.counters["report_s"] = reporte / n;
    state.counters["sql_s"] = sql / n;
    g_reporte = reporte / n;
    g_sql = sql / n;
    Dat_reportes_recorrido = nullptr;
}
BENCHMARK(BM_ReporteDiario)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecorridosFlota(benchmark::State &state)
{
    Connection *db = conexion();
    if (!db) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    preparar();
    cache_caliente(db);
    TDat_reportes_recorrido recorrido(nullptr, db);
    recorrido.Q_p_interes->param(QStringLiteral("usuario")).setValue(kUsuario);
    recorrido.iniciar_p_interes();
    // Records are appended by position, so the values below follow this field order: id first,
    // then description.
    MemTable lista(QStringLiteral("VT_dispositivos"));
    lista.addField(QStringLiteral("ID"), FieldType::String, 20);
    lista.addField(QStringLiteral("DISPOSITIVO"), FieldType::String, 60);
    lista.open();
    for (int k = 1; k <= kDispositivos; ++k)
        lista.appendRecord({id(k), QStringLiteral("CAMION %1").arg(k)});
    RecorridosFlota::Parametros p;
    // Day 4 is 5 March. Devices 1, 12, 23, 34 and 45 have no frames then, so 45 * 300 = 13500
    // history rows are involved.
    p.desde = QDateTime(kInicio.addDays(4), QTime(0, 0));
    p.hasta = QDateTime(kInicio.addDays(4), QTime(23, 59, 59));
    RecorridosFlota::generar(lista, recorrido, p); // warms the server's caches
    double flota = 0, lectura = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        RecorridosFlota::generar(lista, recorrido, p, [](int, int) { QCoreApplication::processEvents(); });
        const auto t1 = std::chrono::steady_clock::now();
        // Uses the same module and the same limits as the report, including the five devices that
        // return no rows.
        for (int k = 1; k <= kDispositivos; ++k)
            recorrido.consultar_historico(id(k), p.desde, p.hasta);
        const auto t2 = std::chrono::steady_clock::now();
        flota += std::chrono::duration<double>(t1 - t0).count();
        lectura += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["trip_rows"] = recorrido.MT_rep_recorrido->recordCount();
    state.counters["fleet_s"] = flota / n;
    state.counters["fetch_s"] = lectura / n;
    g_flota = flota / n;
    g_lectura = lectura / n;
}
BENCHMARK(BM_RecorridosFlota)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // As the program does: the time zone is read once, not at every date conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both benchmarks must have run, so a filter that selects one of them leads to the line
    // without ratios.
    if (g_sql > 0 && g_lectura > 0)
        std::printf("reports: daily report 50 devices x 31 days / its SQL alone %.2fx (target <= 1.3x); fleet trips "
                    "50 devices x 1 day / fetching their rows %.2fx (target <= 1.25x)\n",
                    g_reporte / g_sql, g_flota / g_lectura);
    else
        std::printf("reports: not measured, sandbox not running (targets <= 1.3x and <= 1.25x)\n");
    return 0;
}
