// The trip window's CONSULTAR over a month of one device at 10-second positions (259 200 rows),
// followed by its trip report, until the history grid, the speed and fuel charts, the distance
// and fuel labels and the trip table are filled, against fetching the same rows with a plain
// query. A database of its own in the sandbox (ZRZ_SANDBOX_ENV) with the service schema; the
// geocoders are off, so every address answers at once.
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_reportes_recorrido.h"
#include "Da_zaruruzeza.h"
#include "Fo_recorrido.h"
#include "base/EnvFile.h"
#include "base/Settings.h"
#include "chart/ChartView.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kFilas = 30 * 24 * 360; // a month at one position every 10 seconds
const QString kDispositivo = QStringLiteral("BENCHVENT01");
const QString kBase = QStringLiteral("zrz_test_bench_ventana");
const QDateTime kDesde(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kHasta(QDate(2024, 3, 31), QTime(23, 59, 59));

QString archivo_repo(const QString &relativo)
{
    QDir raiz = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    raiz.cdUp();
    return raiz.filePath(relativo);
}

// The service schema into the benchmark's database, as root through the server's socket.
bool crear_esquema(const QMap<QString, QString> &env)
{
    QFile f(archivo_repo(QStringLiteral("db/schema.sql")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString sql = QString::fromUtf8(f.readAll());
    sql.replace(QRegularExpression(QStringLiteral("^(CREATE DATABASE IF NOT EXISTS|USE) (derozezed|dazeziziza|denuncias)\\b"),
                                   QRegularExpression::MultilineOption),
                QStringLiteral("\\1 ") + kBase + QStringLiteral("_\\2"));
    QString cliente = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (cliente.isEmpty())
        cliente = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    QProcess p;
    p.start(cliente, {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                      QStringLiteral("--socket=") + env.value(QStringLiteral("DB_ROOT_SOCKET"))});
    if (!p.waitForStarted(5000))
        return false;
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// The program's modules on the benchmark's database, made once.
bool preparar()
{
    static const bool listo = [] {
        const auto env = EnvFile::sandbox();
        if (!env.contains(QStringLiteral("DB_PORT")) || !crear_esquema(env))
            return false;
        static QTemporaryDir carpeta;
        Settings::setOverride(QStringLiteral("db/host"), env.value(QStringLiteral("DB_HOST")));
        Settings::setOverride(QStringLiteral("db/port"), env.value(QStringLiteral("DB_PORT")).toInt());
        Settings::setOverride(QStringLiteral("db/name"), kBase + QStringLiteral("_derozezed"));
        Settings::setOverride(QStringLiteral("db/user"), env.value(QStringLiteral("DB_USER")));
        Settings::setOverride(QStringLiteral("db/password"), env.value(QStringLiteral("DB_PASSWORD")));
        Settings::setOverride(QStringLiteral("db/ca"), env.value(QStringLiteral("DB_CA")));
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        TesviCore = new TTesviCore(nullptr, carpeta.path());
        Rastreo = new TRastreo;
        Devexpress = new TDevexpress;
        Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, carpeta.path());
        Dat_iconos = new TDat_iconos(nullptr, carpeta.path());
        Dat_conexion = new TDat_conexion(nullptr, carpeta.path());
        Dat_base = new TDat_base;
        Dat_reportes_recorrido = new TDat_reportes_recorrido(nullptr, Dat_conexion->DI_zavuzuzir);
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
    if (!g_linea.isEmpty())
        std::printf("%s\n", qPrintable(g_linea));
    return 0;
}
