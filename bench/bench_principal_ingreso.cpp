// Sign-in of a user with 5 000 devices in the real main window: from pressing INGRESAR to the
// map showing every marker, beside the time of the set-up's own SQL (the user query, the
// catalogues and the device query run alone). Needs the sandbox (ZRZ_SANDBOX_ENV); without it the
// benchmark is skipped.
#include "base/EnvFile.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "SesionPrincipal.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Dialogs.h"
#include "ui/Speech.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Also the marker count the map must reach. The rows go in by batches of 500, so it has to stay a
// multiple of 500.
constexpr int kDispositivos = 5000;
// Sign-in time over its SQL time, one a repetition.
std::vector<double> g_ratios;

QMap<QString, QString> sandbox() { return EnvFile::sandbox(); }

// No user is present, so each dialog gets its default answer and the sign-in never waits on one.
struct Respuestas : Dialogs::Provider {
    Dialogs::Answer show(const Dialogs::Request &r) override { return r.defaultAnswer; }
};
// Swallows spoken messages, so that the timing does not depend on a speech engine.
struct Mudo : SpeechSink {
    void say(const QString &) override {}
};

// A user of its own with kDispositivos devices, made once per run.
struct Flota {
    QString error;
    QString login;
    qint64 codigo = 0;
    QMap<QString, QString> env = sandbox();
    std::unique_ptr<Connection> db;

    Flota()
    {
        if (!env.contains(QStringLiteral("DB_PORT"))) {
            error = QStringLiteral("sandbox not running (ZRZ_SANDBOX_ENV)");
            return;
        }
        db = std::make_unique<Connection>(QStringLiteral("bench_ingreso"));
        db->setSettings(sesion::sandbox());
        // Also serves as the description of the distributor and the device type made for this run.
        login = QStringLiteral("bench%1").arg(QCoreApplication::applicationPid());
        db->execute(QStringLiteral("insert into distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO) values (:d, 1, '1')"),
                    {{QStringLiteral("d"), login}});
        const qint64 dist = db->scalar(QStringLiteral("select max(CODIGO) from distribuidores")).toLongLong();
        db->execute(QStringLiteral("insert into tipos_dispositivos (DESCRIPCION) values (:d)"), {{QStringLiteral("d"), login}});
        const qint64 tipo = db->scalar(QStringLiteral("select max(CODIGO) from tipos_dispositivos")).toLongLong();
        db->execute(QStringLiteral("insert into usuarios (USUARIO, CLAVE, DESCRIPCION, DISTRIBUIDOR, ACTIVO, VADAVOVARUDU) "
                                   "values (:u, 'Bench#2025', 'bench', :d, 1, 1)"),
                    {{QStringLiteral("u"), login}, {QStringLiteral("d"), dist}});
        codigo = db->scalar(QStringLiteral("select CODIGO from usuarios where USUARIO = :u"), {{QStringLiteral("u"), login}})
                     .toLongLong();
        for (int g = 0; g < 10; ++g)
            db->execute(QStringLiteral("insert into grupos (usuario, grupo, color) values (:u, :g, 0)"),
                        {{QStringLiteral("u"), codigo}, {QStringLiteral("g"), QStringLiteral("GRUPO %1").arg(g)}});
        // Rows in batches of 500 through one statement each.
        for (int base = 0; base < kDispositivos; base += 500) {
            // Numbers are written into the text, while the strings of each row are bound under
            // names ending in its index, such as :id42; :u and :t are bound once and shared by the
            // whole batch.
            QString sql = QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ULAT, ULON, UVEL, "
                                         "UFECHA, UESTADO, UDIRECCION, TIPO_DISPOSITIVO, TIPO_PLAN, ACTIVO, "
                                         "ACTIVO_RENOVACION) values ");
            SqlParams p{{QStringLiteral("u"), codigo}, {QStringLiteral("t"), tipo}};
            for (int i = base; i < base + 500; ++i) {
                if (i > base)
                    sql += QLatin1Char(',');
                // Lays the fleet out as 100 latitudes by 50 longitudes, so no two devices share a
                // position. Device 257 is at -12.114, -77.004 with speed 77; i / 100 is an integer
                // division.
                sql += QStringLiteral("(:u, :id%1, :d%1, :p%1, %2, %3, %4, now(), '000010000000', '45', :t, 1, 1, 1)")
                           .arg(i)
                           .arg(-12.0 - (i % 100) * 0.002)
                           .arg(-77.0 - (i / 100) * 0.002)
                           .arg(i % 90);
                // For user 57, device 42 gets the ID "B5700042".
                p.append({QStringLiteral("id%1").arg(i), QStringLiteral("B%1%2").arg(codigo).arg(i, 5, 10, QLatin1Char('0'))});
                p.append({QStringLiteral("d%1").arg(i), QStringLiteral("unidad %1").arg(i)});
                p.append({QStringLiteral("p%1").arg(i), QStringLiteral("P-%1").arg(i)});
            }
            db->execute(sql, p);
        }
    }
};

// Made on first use and kept, so the slow inserts stay out of the timed loop.
Flota &flota()
{
    static Flota f;
    return f;
}

// Every iteration starts and ends a whole program, so each sign-in begins from a new window. The
// SQL is timed first, then the sign-in, and only the latter is reported.
void BM_IngresoCon5000Dispositivos(benchmark::State &state)
{
    Flota &f = flota();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    Dialogs::setProvider(std::make_shared<Respuestas>());
    Speech::setSink(std::make_shared<Mudo>());
    const QString host = f.env.value(QStringLiteral("DB_HOST"));
    sesion::Programa programa;
    programa.modulos = sesion::Iconos | sesion::Ventana;
    // The key is user and password joined by a line feed, the value the database host. The
    // password must match both the one inserted in Flota and the one typed into the window below.
    programa.logins.insert(f.login + QStringLiteral("\nBench#2025"), host);
    double totalSql = 0, totalIngreso = 0;
    for (auto _ : state) {
        programa.iniciar(true);
        // A loopback address keeps this lookup from leaving the machine, where network delays
        // would blur the timing.
        Settings::setOverride(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://127.0.0.1:9/"));
        // Done before either clock starts, so that waiting for the icons is not charged to the
        // sign-in.
        Dat_iconos->esperar_iconos();
        // Read again in each iteration, as the previous window belonged to a program that has been
        // ended.
        TFor_principal *w = For_principal;

        // The set-up's own SQL, run alone on the same connection.
        QElapsedTimer t;
        Dat_conexion->DI_zavuzuzir->setServer(host);
        t.start();
        {
            // Works on the program's own query objects, so the baseline runs exactly their SQL.
            SqlQuery &u = *Dat_base->Q_usuario;
            u.close();
            u.param(QStringLiteral("usuario")).setValue(f.login);
            u.param(QStringLiteral("clave")).setValue(QStringLiteral("Bench#2025"));
            u.open();
            Dat_base->abrir_catalogos();
            SqlQuery &q = *Dat_base->Q_dispositivos;
            q.close();
            q.param(QStringLiteral("usuario")).setValue(f.codigo);
            q.open();
            // Both queries are left closed, so the sign-in has to run them again instead of
            // finding them open.
            q.close();
            u.close();
        }
        const double sql = t.nsecsElapsed() / 1e9;

        w->TE_user->setText(f.login);
        w->TE_pass->setText(QStringLiteral("Bench#2025"));
        // Restarted after the fields are filled, so the span begins at the press of the button.
        t.restart();
        w->B_ingresar->click();
        // Checked straight after click() returns, with no event loop in between: the page change
        // and all the markers must be done by then. 4 999 markers would count as a failure.
        const bool listo = w->PC_principal->currentWidget() == w->Tab_principal
                           && w->map->shapes()->markerCount() == kDispositivos;
        const double ingreso = t.nsecsElapsed() / 1e9;
        if (!listo)
            state.SkipWithError("sign-in did not show the fleet");
        totalSql += sql;
        totalIngreso += ingreso;
        // One ratio per iteration, for the median in main; an SQL time of 0 is left out to avoid
        // dividing by it.
        if (sql > 0)
            g_ratios.push_back(ingreso / sql);
        state.SetIterationTime(ingreso);

        // Must come before the next iniciar, which builds the program's objects anew.
        programa.terminar();
    }
    state.counters["sql_s"] = totalSql / double(state.iterations());
    state.counters["ingreso_s"] = totalIngreso / double(state.iterations());
    // Total over total, so it can differ from the median that main prints.
    state.counters["ingreso_sobre_sql"] = totalSql > 0 ? totalIngreso / totalSql : 0;
}
BENCHMARK(BM_IngresoCon5000Dispositivos)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A TZ already set is respected. It is written before QApplication exists, because changing
    // the environment is not thread-safe once other threads read it.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (TesviCore)
        TesviCore->detener_tareas(2000);
    if (!g_ratios.empty()) {
        // Sorted for the median: with 1.2, 1.3, 1.4, 1.6 and 3.0, index 5 / 2 = 2 gives 1.4, and
        // the one slow run does not shift it.
        std::sort(g_ratios.begin(), g_ratios.end());
        std::printf("sign-in, %d devices: %.2fx SQL (median of %zu; target <= 1.5x)\n", kDispositivos,
                    g_ratios[g_ratios.size() / 2], g_ratios.size());
    } else {
        std::printf("sign-in, %d devices: not measured, sandbox not running (target <= 1.5x)\n", kDispositivos);
    }
    return 0;
}
