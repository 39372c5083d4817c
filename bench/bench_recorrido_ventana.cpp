// The trip window's CONSULTAR over a month of one device at 10-second positions (259 200 rows),
// followed by its trip report, until the history grid, the speed and fuel charts, the distance
// and fuel labels and the trip table are filled, against fetching the same rows with a plain
// query. A database of its own in the sandbox (ZRZ_SANDBOX_ENV) with the service schema; the
// geocoders are off, so every address answers at once.
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido.h"
#include "Fo_recorrido.h"
#include "HistorialSintetico.h"
#include "SesionPrincipal.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "chart/ChartView.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <cstdio>

namespace {

constexpr int kFilas = 30 * 24 * 360; // a month at one position every 10 seconds
const QString kDispositivo = QStringLiteral("BENCHVENT01");
const QString kBase = QStringLiteral("zrz_test_bench_ventana");
const QDateTime kDesde(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kHasta(QDate(2024, 3, 31), QTime(23, 59, 59));
std::unique_ptr<sesion::Programa> g_programa;

// The program's modules on the benchmark's database, made once.
bool preparar()
{
    static const bool listo = [] {
        g_programa = sesion::programaSobreBase(kBase, sesion::Iconos | sesion::ReportesRecorrido);
        if (!g_programa)
            return false;
        sesion::historialDeCiclos(*Dat_conexion->DI_zavuzuzir, kDispositivo, kDesde, kFilas, 0);
        return true;
    }();
    return listo;
}

void esperar_graficos(TFor_recorrido &w)
{
    while (w.ch_velocidad->sourcePointCount() != kFilas || w.ch_combustible->sourcePointCount() != kFilas)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

QString g_linea;

double segundos(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ConsultarVentana(benchmark::State &state)
{
    if (!preparar()) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    SqlQuery plano(Dat_conexion->DI_zavuzuzir, QStringLiteral("plano"));
    plano.setSql(Dat_reportes_recorrido->Q_historico->sql());
    TFor_recorrido w;
    w.resize(1041, 595);
    double lectura = 0;
    double ventana = 0;
    int filas = 0;
    int tramos = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        plano.close();
        plano.param(QStringLiteral("id_dispositivo")).setValue(kDispositivo);
        plano.param(QStringLiteral("fec_ini")).setValue(kDesde);
        plano.param(QStringLiteral("fec_fin")).setValue(kHasta);
        plano.open();
        const auto t1 = std::chrono::steady_clock::now();
        filas = plano.recordCount();
        plano.close();

        w.inicializar(kDispositivo, QStringLiteral("1"), 25, 0, 100, 0, 0);
        w.show();
        QCoreApplication::processEvents();
        w.cxDateEdit1->setDateTime(kDesde);
        w.cxDateEdit2->setDateTime(kHasta);
        const auto t2 = std::chrono::steady_clock::now();
        w.B_consultar_registro->click();
        w.cxButton1->click();
        esperar_graficos(w);
        const auto t3 = std::chrono::steady_clock::now();
        tramos = Dat_reportes_recorrido->MT_rep_recorrido->recordCount();
        lectura += segundos(t0, t1);
        ventana += segundos(t2, t3);
        w.close();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = filas;
    state.counters["grid_rows"] = w.tv_historico->rowCount();
    state.counters["trip_rows"] = tramos;
    state.counters["fetch_s"] = lectura / n;
    state.counters["window_s"] = ventana / n;
    g_linea = QString::asprintf("CONSULTAR + trip report over %d rows: %.2f s against a fetch of %.2f s: ratio %.2f "
                                "(target <= 1.3)",
                                filas, ventana / n, lectura / n, ventana / lectura);
}
BENCHMARK(BM_ConsultarVentana)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_programa)
        g_programa->terminar();
    g_programa.reset();
    if (!g_linea.isEmpty())
        std::printf("%s\n", qPrintable(g_linea));
    return 0;
}
