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

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The database part compares SqlQuery with QSqlQuery in two ways: one pass of each for elapsed
// time and memory, then pairs of passes for processor time. Its benchmarks share the connection
// and rows of history() and leave their results in globals that main() turns into the closing
// line. The memory table part needs no server; each benchmark there builds its own table with
// devices() before its loop. The order of registration at the end matters, since the second
// database benchmark uses the time of the first.
constexpr int kRows = 1000000;
// The %1 takes "?" for QSqlQuery and ":id" for SqlQuery, so both run the same statement apart from
// the way the id is bound. Twelve columns by a million rows make 12 million values a pass.
const char *kSql = "select CODIGO, ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, RUMBO, ESTADO, SENSOR1, SENSOR2, "
                   "VOLT_EQUIPO, VOLT_BAT from historial where ID_DISPOSITIVO = %1 order by FECHA";

QMap<QString, QString> sandboxEnv() { return EnvFile::sandbox(); }

// The benchmark's own database with 1 000 000 history rows of device BENCH1, made once.
Connection *history()
{
    // Runs on the first call alone, so the benchmarks share one connection, or one null pointer
    // when there is no sandbox.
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
        // Set first without a database, which may not exist yet, and again with its name once it
        // does.
        c->setSettings(s);
        c->execute("CREATE DATABASE IF NOT EXISTS zrz_test_bench");
        s.database = "zrz_test_bench";
        c->setSettings(s);
        // The key on device and date suits the query: it finds the rows of one device already in
        // the order that "order by FECHA" asks for.
        c->execute("CREATE TABLE IF NOT EXISTS historial (CODIGO BIGINT AUTO_INCREMENT PRIMARY KEY, "
                   "ID_DISPOSITIVO VARCHAR(40) NOT NULL, FECHA DATETIME NOT NULL, LAT DOUBLE, LON DOUBLE, "
                   "VELOCIDAD DOUBLE, RUMBO INT, ESTADO VARCHAR(12), SENSOR1 DOUBLE, SENSOR2 DOUBLE, "
                   "VOLT_EQUIPO DOUBLE, VOLT_BAT DOUBLE, KEY historial_disp_fecha (ID_DISPOSITIVO, FECHA)) ENGINE=InnoDB");
        // A count other than kRows, as after a changed constant, empties and refills the table.
        if (c->scalar("select count(*) from historial where ID_DISPOSITIVO = 'BENCH1'").toInt() != kRows) {
            c->execute("delete from historial");
            // The number in seq_1_to_1000000 is written out and must equal kRows, or the table
            // would be refilled in each run and the walks would report an unexpected row count.
            // One row per second puts the last one at 2024-01-12 13:46:40.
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

// Heap in use, large blocks the allocator maps on their own included.
size_t heapInUse()
{
    // mallinfo2() counts in size_t, so a large result does not overflow the totals as it could
    // with the int fields of mallinfo().
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Filled by the first two benchmarks; zero means that they did not run.
double g_bareSeconds = 0;
double g_mineSeconds = 0;
double g_bareBytes = 0;
double g_mineBytes = 0;

// This thread's processor time: the machine is shared, and the dataset work runs on one thread.
double threadSeconds()
{
    // Time spent waiting for the server is not counted, as the thread uses no processor while it
    // is blocked.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// One dataset / bare ratio for each iteration of BM_OpenWalkAgainstBare. It lives outside the
// function so that main() can take the median again.
std::vector<double> g_pairRatios;

// One pass of the bare query: every value of every row read once.
int bareWalk(Connection *c)
{
    // The connection must be open already, as QSqlQuery works directly on the QSqlDatabase; the
    // callers see to it with c->open().
    QSqlQuery q(c->database());
    // Has to be set before the query is executed. The walk goes forward once, so no way back to
    // earlier rows is needed.
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kSql).arg("?"));
    q.addBindValue(QStringLiteral("BENCH1"));
    q.exec();
    const int cols = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

// One pass of the dataset: opened, then every value of every row read once.
int datasetWalk(Connection *c)
{
    SqlQuery q(c);
    q.setSql(QString::fromLatin1(kSql).arg(":id"));
    q.param("id").setValue(QStringLiteral("BENCH1"));
    q.open();
    // The field pointers are taken once after opening. Each follows the current record, so the
    // loop needs no lookup by name.
    const QList<Field *> fields = q.fields();
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        for (Field *f : fields)
            benchmark::DoNotOptimize(f->value());
        ++rows;
    }
    return rows;
}

// Takes its own copy, so sorting leaves the caller's order alone. Of an even number of values it
// gives the upper middle one: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Repeats the steps of bareWalk() in place, because the heap has to be read between exec() and the
// first row.
void BM_BareQSqlQuery(benchmark::State &state)
{
    Connection *c = history();
    if (!c) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    c->open();
    std::vector<double> times;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t before = heapInUse();
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(kSql).arg("?"));
        q.addBindValue(QStringLiteral("BENCH1"));
        q.exec();
        // What the query holds after execution and before any row is read; divided by kRows it
        // gives the bytes per row.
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
        // Taken while the query still exists, so freeing the result is not part of the time.
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    g_bareSeconds = median(times);
    g_bareBytes = double(bytes) / kRows;
    state.counters["rows"] = kRows;
    state.counters["result_bytes_per_row"] = double(bytes) / kRows;
}

// The heap is read at the same point as for the bare query, right after opening, so the two byte
// counts can be compared.
void BM_SqlQueryOpenWalk(benchmark::State &state)
{
    Connection *c = history();
    if (!c) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    std::vector<double> times;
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
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double mine = median(times);
    g_mineSeconds = mine;
    g_mineBytes = double(bytes) / kRows;
    state.counters["rows"] = kRows;
    state.counters["bytes_per_row"] = double(bytes) / kRows;
    // Needs the time left by BM_BareQSqlQuery; when a filter leaves that one out, the counter is
    // not set.
    if (g_bareSeconds > 0)
        state.counters["vs_bare"] = mine / g_bareSeconds;
}

// The two passes back to back, in alternating order, timed by this thread's processor time (the
// server's share is the same for both): the median of their ratios.
void BM_OpenWalkAgainstBare(benchmark::State &state)
{
    Connection *c = history();
    if (!c) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    c->open();
    bareWalk(c); // warms the server's caches
    int k = 0;
    for (auto _ : state) {
        double bare = 0, mine = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Even rounds begin with the bare walk, odd rounds with the dataset: for k = 1 and
            // turn 0 it is true == false, so the dataset goes first. An advantage of running
            // second thus does not always fall to the same side.
            const bool bareTurn = (turn == 0) == (k % 2 == 0);
            const double t0 = threadSeconds();
            const int rows = bareTurn ? bareWalk(c) : datasetWalk(c);
            (bareTurn ? bare : mine) = threadSeconds() - t0;
            if (rows != kRows)
                state.SkipWithError("unexpected row count");
        }
        ++k;
        // Skips a round whose bare time was too small for the clock, which would mean dividing by
        // zero.
        if (bare > 0)
            g_pairRatios.push_back(mine / bare);
    }
    state.counters["vs_bare"] = median(g_pairRatios);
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
    // Controls stay disabled during the filling, so appending does not notify them for each
    // record. The values follow the order of the fields above.
    mt->disableControls();
    // CODIGO runs from 1 to the number of rows, equal to the record number; the key search and the
    // append below depend on that.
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
    // Looked up once outside the loop, so the walk measures moving and reading, not finding fields
    // by name.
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
    // A fixed seed gives the same sequence of keys in each run, which keeps results comparable.
    QRandomGenerator rng(7);
    for (auto _ : state) {
        // bounded(n) gives 0 to n - 1, so the key is between 1 and n and is present in the table.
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
        // Record numbers start at 1, hence the + 1. The jump is inside the measured time, along
        // with the edit and the post.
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
    // Starts at the highest CODIGO in the table, so the first appended record gets n + 1 and no
    // key is repeated. The table grows by one row per iteration.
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
        // With 5000 rows the insert happens at record 2500, leaving about half the table behind
        // it.
        mt->setRecNo(n / 2);
        mt->insert();
        // Zero is outside the keys 1 to n, so it does not repeat an existing one.
        codigo.setValue(0);
        mt->post();
        mt->remove();
    }
}

} // namespace

// Runs before the next one, which divides by its time. A single iteration is enough, since one
// pass reads a million rows, and real time is used so that waiting for the server counts.
BENCHMARK(BM_BareQSqlQuery)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqlQueryOpenWalk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Five iterations give five ratios, whose median is the third in order.
BENCHMARK(BM_OpenWalkAgainstBare)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemTableWalk)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemTableLocateByKey)->Arg(5000)->Unit(benchmark::kMicrosecond);
// Ten times the rows in the second size shows whether the cost of one operation grows with the
// table.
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
    // Initialize() removes the options it knows; anything left over ends the program before the
    // long runs start.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The byte counts come from the first two benchmarks and the ratios from the third, so a
    // filter that leaves one of these parts out leads to the other line.
    if (g_bareBytes > 0 && !g_pairRatios.empty())
        std::printf("history dataset, %d rows: memory %.2fx the bare result (%.0f vs %.0f bytes a row; target <= 2x), "
                    "open-and-walk %.2fx bare (median of %zu pairs, processor time; target <= 1.2x)\n",
                    kRows, g_mineBytes / g_bareBytes, g_mineBytes, g_bareBytes, median(g_pairRatios), g_pairRatios.size());
    else
        std::printf("history dataset, %d rows: not measured, sandbox not running (targets <= 2x memory, <= 1.2x time)\n",
                    kRows);
    return 0;
}
