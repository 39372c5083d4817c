// Dataset layer benchmarks: 1 000 000 rows of one device opened into a SqlQuery and walked,
// against iterating the same result with a bare QSqlQuery (needs the sandbox: ZRZ_SANDBOX_ENV);
// walking, locating by key and posting on memory tables of 5 000 and 50 000 rows.
#include "base/EnvFile.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int kRows = 1000000;
const char *kSql = "select CODIGO, ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, RUMBO, ESTADO, SENSOR1, SENSOR2, "
                   "VOLT_EQUIPO, VOLT_BAT from historial where ID_DISPOSITIVO = %1 order by FECHA";

QMap<QString, QString> sandboxEnv() { return EnvFile::sandbox(); }

// The benchmark's own database with 1 000 000 history rows of device BENCH1, made once.
Connection *history()
{
    static Connection *conn = [] () -> Connection * {
        const auto env = sandboxEnv();
        if (!env.contains(QStringLiteral("DB_PORT")))
            return nullptr;
        Connection::Settings s;
        s.host = env.value("DB_HOST");
        s.port = env.value("DB_PORT").toInt();
        s.user = env.value("DB_USER");
        s.password = env.value("DB_PASSWORD");
        s.caFile = env.value("DB_CA");
        auto *c = new Connection;
        c->setSettings(s);
        c->execute("CREATE DATABASE IF NOT EXISTS zrz_test_bench");
        s.database = "zrz_test_bench";
        c->setSettings(s);
        c->execute("CREATE TABLE IF NOT EXISTS historial (CODIGO BIGINT AUTO_INCREMENT PRIMARY KEY, "
                   "ID_DISPOSITIVO VARCHAR(40) NOT NULL, FECHA DATETIME NOT NULL, LAT DOUBLE, LON DOUBLE, "
                   "VELOCIDAD DOUBLE, RUMBO INT, ESTADO VARCHAR(12), SENSOR1 DOUBLE, SENSOR2 DOUBLE, "
                   "VOLT_EQUIPO DOUBLE, VOLT_BAT DOUBLE, KEY historial_disp_fecha (ID_DISPOSITIVO, FECHA)) ENGINE=InnoDB");
        if (c->scalar("select count(*) from historial where ID_DISPOSITIVO = 'BENCH1'").toInt() != kRows) {
            c->execute("delete from historial");
            c->execute("insert into historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, RUMBO, ESTADO, SENSOR1, "
                       "SENSOR2, VOLT_EQUIPO, VOLT_BAT) select 'BENCH1', '2024-01-01' + interval seq second, "
                       "-0.18 + seq / 1e7, -78.48 - seq / 1e7, seq % 120, seq % 360, "
                       "if(seq % 2, '000010000000', '000000000000'), seq % 7, seq % 11, 12.5, 4.1 "
                       "from seq_1_to_1000000");
        }
        return c;
    }();
    return conn;
}

size_t heapInUse() { return mallinfo2().uordblks; }

double g_bareSeconds = 0;

void BM_BareQSqlQuery(benchmark::State &state)
{
    Connection *c = history();
    if (!c) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    c->open();
    double total = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t before = heapInUse();
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(kSql).arg("?"));
        q.addBindValue(QStringLiteral("BENCH1"));
        q.exec();
        bytes = heapInUse() - before;
        const int cols = q.record().count();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("unexpected row count");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    g_bareSeconds = total / double(state.iterations());
    state.counters["rows"] = kRows;
    state.counters["result_bytes_per_row"] = double(bytes) / kRows;
}

void BM_SqlQueryOpenWalk(benchmark::State &state)
{
    Connection *c = history();
    if (!c) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    double total = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t before = heapInUse();
        SqlQuery q(c);
        q.setSql(QString::fromLatin1(kSql).arg(":id"));
        q.param("id").setValue(QStringLiteral("BENCH1"));
        q.open();
        bytes = heapInUse() - before;
        const QList<Field *> fields = q.fields();
        int rows = 0;
        for (q.first(); !q.eof(); q.next()) {
            for (Field *f : fields)
                benchmark::DoNotOptimize(f->value());
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("unexpected row count");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double mine = total / double(state.iterations());
    state.counters["rows"] = kRows;
    state.counters["bytes_per_row"] = double(bytes) / kRows;
    if (g_bareSeconds > 0)
        state.counters["vs_bare"] = mine / g_bareSeconds;
}

// A memory table shaped like the live device rows.
std::unique_ptr<MemTable> devices(int rows)
{
    auto mt = std::make_unique<MemTable>("VT_registro");
    mt->addField("CODIGO", FieldType::Integer);
    mt->addField("ID", FieldType::String, 40);
    mt->addField("DISPOSITIVO", FieldType::String, 60);
    mt->addField("U_LAT", FieldType::Float);
    mt->addField("U_LON", FieldType::Float);
    mt->addField("U_VELOCIDAD", FieldType::Float);
    mt->addField("U_FECHA", FieldType::DateTime);
    mt->addField("U_ESTADO", FieldType::String, 12);
    mt->addField("ENCENDIDO", FieldType::Integer);
    mt->addField("FILTRO", FieldType::String, 150);
    mt->open();
    const QDateTime t(QDate(2024, 1, 1), QTime(8, 0));
    mt->disableControls();
    for (int i = 0; i < rows; ++i)
        mt->appendRecord({i + 1, QStringLiteral("ID%1").arg(i), QStringLiteral("Vehículo %1").arg(i), -0.18, -78.48,
                          double(i % 90), t.addSecs(i), QStringLiteral("000010000000"), 0,
                          QStringLiteral("Vehículo %1 Grupo").arg(i)});
    mt->enableControls();
    return mt;
}

void BM_MemTableWalk(benchmark::State &state)
{
    auto mt = devices(int(state.range(0)));
    Field &lat = mt->field("U_LAT");
    Field &vel = mt->field("U_VELOCIDAD");
    Field &id = mt->field("ID");
    for (auto _ : state) {
        double sum = 0;
        for (mt->first(); !mt->eof(); mt->next()) {
            sum += lat.asFloat() + vel.asFloat();
            benchmark::DoNotOptimize(id.value());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MemTableLocateByKey(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto mt = devices(n);
    QRandomGenerator rng(7);
    for (auto _ : state) {
        const int key = int(rng.bounded(n)) + 1;
        if (!mt->locate("CODIGO", key))
            state.SkipWithError("key not found");
    }
}

void BM_MemTableEditPost(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto mt = devices(n);
    Field &vel = mt->field("U_VELOCIDAD");
    Field &estado = mt->field("U_ESTADO");
    QRandomGenerator rng(7);
    for (auto _ : state) {
        mt->setRecNo(int(rng.bounded(n)) + 1);
        mt->edit();
        vel.setValue(double(rng.bounded(120)));
        estado.setValue(QStringLiteral("000010000001"));
        mt->post();
    }
}

void BM_MemTableAppendPost(benchmark::State &state)
{
    auto mt = devices(int(state.range(0)));
    Field &codigo = mt->field("CODIGO");
    Field &id = mt->field("ID");
    int next = int(state.range(0));
    for (auto _ : state) {
        mt->append();
        codigo.setValue(++next);
        id.setValue(QStringLiteral("N"));
        mt->post();
    }
}

// An insert in the middle and its removal, so the table keeps its size.
void BM_MemTableInsertMiddlePost(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto mt = devices(n);
    Field &codigo = mt->field("CODIGO");
    for (auto _ : state) {
        mt->setRecNo(n / 2);
        mt->insert();
        codigo.setValue(0);
        mt->post();
        mt->remove();
    }
}

} // namespace

BENCHMARK(BM_BareQSqlQuery)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqlQueryOpenWalk)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemTableWalk)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemTableLocateByKey)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemTableEditPost)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemTableAppendPost)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemTableInsertMiddlePost)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // As the program runs: with TZ set, local-time conversions do not re-read the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
