// Trip and stop splitting: the plain scan over 100 000 and 1 000 000 rows made in memory, and
// the data module's consulta_recorrido over 1 000 000 rows of one device read from the sandbox
// database (ZRZ_SANDBOX_ENV), against the time of fetching those rows. The geocoders are switched
// off there, so every address lookup answers at once ("Sin referencia", never cached): the
// lookups counted are the analysis's own.
#include "base/EnvFile.h"
#include "Da_reportes_recorrido.h"
#include "Da_reportes_recorrido_tramos.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

constexpr int kCiclo = 180;   // rows of one cycle: 90 driving, 90 parked, 10 s apart
// Must agree with the sequence table seq_1_to_1000000 in conexion(). If the two differ, the row
// count check there never matches and the table is emptied and filled again on each run.
constexpr int kFilasSandbox = 1000000;
const QString kDispositivo = QStringLiteral("BENCHTRIP1");

void rastreo()
{
    // Rastreo is a global shared with the code under test, so an existing instance is kept. Both
    // benchmarks call this before their loops; the sandbox one also reads the cache miss counter
    // through the pointer.
    if (!Rastreo)
        Rastreo = new TRastreo;
}

// Cycles of 15 minutes driving at 40 km/h and 15 minutes parked with the ignition off, back and
// forth, each stop a little east of the one before.
std::vector<Recorrido::FilaHistorial> historia(int filas)
{
    std::vector<Recorrido::FilaHistorial> v;
    v.reserve(size_t(filas));
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < filas; ++i) {
        const int ciclo = i / kCiclo;
        // Capped at 90, so the latitude stops changing for the parked half of the cycle. Row 45
        // has paso 45, while rows 90 to 179 all have paso 90.
        const int paso = std::min(i % kCiclo, kCiclo / 2);
        const bool conduce = i % kCiclo < kCiclo / 2;
        // Odd cycles run the latitude backwards, so a drive starts where the last one ended. Row
        // 100 (cycle 0, paso 90) is at -11.991; row 180 (cycle 1, paso 0) is also at -11.991, and
        // row 270 is back at -12.0. The insert in conexion() repeats this formula in SQL, so a
        // change here has to be made there too.
        const double lat = -12.0 + (ciclo % 2 ? kCiclo / 2 - paso : paso) * 0.0001;
        v.push_back(Recorrido::fila(t0.addSecs(qint64(i) * 10), lat, -77.0 + ciclo * 0.0001, conduce ? 40 : 0,
                                    conduce ? QStringLiteral("000010000000") : QStringLiteral("000000000000"),
                                    i * 0.011));
    }
    return v;
}

void BM_ConsultaRecorridoFilas(benchmark::State &state)
{
    rastreo();
    // Made before the loop, so the timing covers the scan and not the building of its input.
    const auto filas = historia(int(state.range(0)));
    size_t tramos = 0;
    for (auto _ : state) {
        // The result is local to the pass, so freeing it is part of the measured time.
        const Recorrido::ResultadoRecorrido r = Recorrido::consulta_recorrido(filas, 10, 30, 10, true);
        tramos = r.tramos.size();
        benchmark::DoNotOptimize(r.lugares.data());
    }
    // Reports rows per second, which lets the 100 000 and 1 000 000 row runs be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["tramos"] = double(tramos);
}
BENCHMARK(BM_ConsultaRecorridoFilas)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- the module over the sandbox database ------------------------------------------------------

QMap<QString, QString> sandbox_env() { return EnvFile::sandbox(); }

// The benchmark's own database with the same cycles as historia(), made once.
Connection *conexion()
{
    // The lambda runs on the first call only and its result is kept, null included: a sandbox
    // found missing stays missing for the rest of the process. The connection is never deleted, so
    // callers must not take ownership of it.
    static Connection *c = []() -> Connection * {
        const auto env = sandbox_env();
        if (!env.contains(QStringLiteral("DB_PORT")))
            return nullptr;
        Connection::Settings s;
        s.host = env.value(QStringLiteral("DB_HOST"));
        s.port = env.value(QStringLiteral("DB_PORT")).toInt();
        s.user = env.value(QStringLiteral("DB_USER"));
        s.password = env.value(QStringLiteral("DB_PASSWORD"));
        s.caFile = env.value(QStringLiteral("DB_CA"));
        // The first settings name no database, because zrz_test_bench_trip may not exist yet. It
        // is named after CREATE DATABASE has run, so that the unqualified table names below refer
        // to it.
        auto *db = new Connection(QStringLiteral("bench_recorrido"));
        db->setSettings(s);
        db->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS zrz_test_bench_trip CHARACTER SET utf8mb4"));
        s.database = QStringLiteral("zrz_test_bench_trip");
        db->setSettings(s);
        db->execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS historial (CODIGO BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
            "ID_DISPOSITIVO VARCHAR(20) NOT NULL, FECHA DATETIME NOT NULL, LAT DOUBLE NOT NULL DEFAULT 0, "
            "LON DOUBLE NOT NULL DEFAULT 0, VELOCIDAD DOUBLE NOT NULL DEFAULT 0, VOLT_EQUIPO DOUBLE NULL DEFAULT 0, "
            "SENSOR1 DOUBLE NULL DEFAULT 0, SENSOR2 DOUBLE NULL DEFAULT 0, ESTADO VARCHAR(12) NULL, "
            "VOLT_BAT DOUBLE NULL DEFAULT 0, DIRECCION DOUBLE NOT NULL DEFAULT 0, RECORRIDO DOUBLE NULL DEFAULT 0, "
            "KEY historial_dispositivo_fecha (ID_DISPOSITIVO, FECHA)) ENGINE=InnoDB"));
        db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dispositivos (CODIGO BIGINT NOT NULL AUTO_INCREMENT "
                                   "PRIMARY KEY, USUARIO BIGINT NOT NULL, ID VARCHAR(20) NOT NULL, CONDUCTOR "
                                   "VARCHAR(60) NULL, ID_MAIL VARCHAR(20) NULL) ENGINE=InnoDB"));
        // A table that already holds exactly the expected rows is reused, which saves the long
        // insert on later runs. Any other count, such as that of a partial load or an empty new
        // table, leads to a full rebuild.
        if (db->scalar(QStringLiteral("select count(*) from historial where ID_DISPOSITIVO = :i"), {{"i", kDispositivo}})
                .toInt() != kFilasSandbox) {
            // Both tables are emptied whole, not just for this device, so the rebuild leaves no
            // duplicate positions and a single row in dispositivos.
            db->execute(QStringLiteral("delete from historial"));
            db->execute(QStringLiteral("delete from dispositivos"));
            db->execute(QStringLiteral("insert into dispositivos (USUARIO, ID, CONDUCTOR, ID_MAIL) "
                                       "values (1, :i, 'CONDUCTOR', 'BEN-001')"),
                        {{"i", kDispositivo}});
            // seq runs 1..N; row i = seq - 1, as in historia().
            db->execute(QStringLiteral(
                            "insert into historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, DIRECCION, "
                            "RECORRIDO) select :i, '2024-01-01' + interval (seq - 1) * 10 second, "
                            "-12.0 + if(((seq - 1) div 180) % 2, 90 - least((seq - 1) % 180, 90), "
                            "least((seq - 1) % 180, 90)) * 0.0001, -77.0 + ((seq - 1) div 180) * 0.0001, "
                            "if((seq - 1) % 180 < 90, 40, 0), "
                            "if((seq - 1) % 180 < 90, '000010000000', '000000000000'), 0, (seq - 1) * 0.011 "
                            "from seq_1_to_1000000"),
                        {{"i", kDispositivo}});
        }
        return db;
    }();
    return c;
}

// Bytes in use according to glibc's allocator, not the size of the process, so blocks already
// freed but still held by the allocator do not count.
size_t heap() { return mallinfo2().uordblks; }

void BM_ConsultaRecorridoSandbox(benchmark::State &state)
{
    Connection *db = conexion();
    if (!db) {
        // Reports the benchmark as skipped with an error instead of failing the whole program, so
        // the in-memory benchmark still gives its results.
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    rastreo();
    // These overrides are held by Settings, not by this function, so they would outlive it;
    // clearOverrides() at the end removes them. The early return above comes before they are set
    // and has nothing to undo.
    Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), QString());
    Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
    TDat_reportes_recorrido modulo(nullptr, db);

    double lectura = 0;
    double analisis = 0;
    double bytes_lectura = 0;
    double bytes_analisis = 0;
    qint64 consultas = 0;
    int filas = 0;
    for (auto _ : state) {
        // Drops the rows and trips of the previous pass before the heap is read, otherwise the
        // second pass would start from a higher base and its difference would come out too small.
        // This cleaning is inside the library's own timing but outside fetch_s and analysis_s,
        // which use t0, t1 and t2.
        modulo.Q_historico->close();
        modulo.MT_rep_recorrido->emptyTable();
        malloc_trim(0);
        const size_t antes = heap();
        const auto t0 = std::chrono::steady_clock::now();
        // The range is much wider than the data: 1 000 000 rows at 10 seconds span about 116 days
        // from 1 January 2024, so all the rows are fetched.
        modulo.consultar_historico(kDispositivo, QDateTime(QDate(2020, 1, 1), QTime(0, 0)),
                                   QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        const auto t1 = std::chrono::steady_clock::now();
        const size_t leido = heap();
        // The miss counter is not reset between passes, so the value before the analysis is
        // subtracted from the value after it.
        const qint64 fallos = Rastreo->GeoCache_Misses();
        modulo.consulta_recorrido(QStringLiteral("EC"), QStringLiteral("BENCH"), 10, 30, 10, true, true);
        const auto t2 = std::chrono::steady_clock::now();
        consultas = Rastreo->GeoCache_Misses() - fallos;
        filas = modulo.Q_historico->recordCount();
        // Times add up over the passes and are divided by n below, while the byte, row and lookup
        // figures are overwritten and so describe the last pass.
        lectura += std::chrono::duration<double>(t1 - t0).count();
        analisis += std::chrono::duration<double>(t2 - t1).count();
        bytes_lectura = double(leido - antes);
        // What stays after the pass (the trip table) plus the rows the pass copies while it runs.
        bytes_analisis = double(heap() - leido) + double(sizeof(Recorrido::FilaHistorial)) * filas;
    }
    const double n = double(state.iterations());
    state.counters["rows"] = filas;
    state.counters["fetch_s"] = lectura / n;
    state.counters["analysis_s"] = analisis / n;
    // A ratio of two sums over the same passes, so the division by n cancels out.
    state.counters["analysis_over_fetch"] = analisis / lectura;
    state.counters["fetched_MB"] = bytes_lectura / 1e6;
    state.counters["analysis_MB"] = bytes_analisis / 1e6;
    state.counters["stops_and_trips"] = modulo.MT_rep_recorrido->recordCount() - 1;
    state.counters["geocoder_calls"] = double(consultas);
    Settings::clearOverrides();
}
// The passes are fixed at two, so the library does not call the function again and again to find a
// suitable count.
BENCHMARK(BM_ConsultaRecorridoSandbox)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // BENCHMARK_MAIN() is not used because the Qt application object has to exist before the
    // benchmarks run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
