// The trip window's CONSULTAR over a month of one device at 10-second positions (259 200 rows),
// followed by its trip report, until the history grid, the speed and fuel charts, the distance
// and fuel labels and the trip table are filled, against fetching the same rows with a plain
// query. A database of its own in the sandbox (ZRZ_SANDBOX_ENV) with the service schema; the
// geocoders are off, so every address answers at once.
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido.h"
#include "Fo_recorrido.h"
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
        // The service schema into the benchmark's database, kept between runs with its rows.
        if (!TestEnv::available() || !TestDatabase::create(kBase, false).isEmpty())
            return false;
        g_programa = std::make_unique<sesion::Programa>();
        g_programa->modulos = sesion::Iconos | sesion::ReportesRecorrido;
        g_programa->baseDatos = kBase + QStringLiteral("_derozezed");
        g_programa->iniciar(true);
        // The window's queries without the sign-in: the database straight at the sandbox's host.
        Dat_conexion->DI_zavuzuzir->setServer(TestEnv::value(QStringLiteral("DB_HOST")));
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Connection *db = Dat_conexion->DI_zavuzuzir;
        if (db->scalar(QStringLiteral("select count(*) from historial where ID_DISPOSITIVO = :i"), {{"i", kDispositivo}})
                .toInt() != kFilas) {
            db->execute(QStringLiteral("delete from historial where ID_DISPOSITIVO = :i"), {{"i", kDispositivo}});
            db->execute(QStringLiteral("delete from dispositivos where ID = :i"), {{"i", kDispositivo}});
            db->execute(QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR) values "
                                       "(1, :i, 'BENCH', 'BEN-001', 'CONDUCTOR')"),
                        {{"i", kDispositivo}});
            // Cycles of 15 minutes driving at 40 km/h and 15 minutes parked, each stop a little east.
            db->execute(QStringLiteral(
                            "insert into historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, SENSOR1, "
                            "DIRECCION, RECORRIDO) select :i, :d + interval (seq - 1) * 10 second, "
                            "-12.0 + if(((seq - 1) div 180) % 2, 90 - least((seq - 1) % 180, 90), "
                            "least((seq - 1) % 180, 90)) * 0.0001, -77.0 + ((seq - 1) div 180) * 0.0001, "
                            "if((seq - 1) % 180 < 90, 40, 0), "
                            "if((seq - 1) % 180 < 90, '000010000000', '000000000000'), 60 - (seq - 1) % 50, 0, "
                            "(seq - 1) * 0.011 from seq_1_to_259200"),
                        {{"i", kDispositivo}, {"d", kDesde}});
        }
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
