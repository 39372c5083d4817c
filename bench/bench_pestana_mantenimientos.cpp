// The main window's maintenance tab refreshed over 10 000 due orders and 10 000 expiring
// documents: the button's whole refresh (both queries, the two lists filled and painted, the
// caption) beside the time of the two queries alone, and the time the lists take to fill once
// the rows are read. Needs the sandbox (ZRZ_SANDBOX_ENV); without it the benchmark is skipped.
#include "base/EnvFile.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Fo_mantenimientos.h"
#include "Fo_principal.h"
#include "Lanzadores_mantenimiento.h"
#include "SesionPrincipal.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The fill loop writes whole batches of 500, so keep this a multiple of 500: 10 200 would insert
// 10 500 rows. The printed lines in main spell out 10000 by hand and must change with it.
constexpr int kFilas = 10000;
// Orders and documents go round the devices by i % 100, so each device gets 100 of each.
constexpr int kDispositivos = 100;

// Answers every dialog at once with its default, because no one is there to close one and a
// waiting dialog would stall the clicks.
struct Respuestas : Dialogs::Provider {
    Dialogs::Answer show(const Dialogs::Request &r) override { return r.defaultAnswer; }
};

// A user of its own with kFilas due orders and kFilas documents about to expire, made once.
struct Registro {
    // When this is not empty nothing has been inserted and db is null, so the benchmark tests it
    // before using any other field.
    QString error;
    // Stays 0 until the user row has been read back; the destructor takes 0 to mean there is
    // nothing to delete.
    qint64 codigo = 0;
    qint64 distribuidor = 0;
    QMap<QString, QString> env = EnvFile::sandbox();
    std::unique_ptr<Connection> db;

    Registro()
    {
        if (!env.contains(QStringLiteral("DB_PORT"))) {
            error = QStringLiteral("sandbox not running (ZRZ_SANDBOX_ENV)");
            return;
        }
        db = std::make_unique<Connection>(QStringLiteral("bench_mantenimientos"));
        db->setSettings(sesion::sandbox());
        // The process id keeps the login apart from that of another run going on at the same time,
        // since the user is looked up by it below.
        const QString login = QStringLiteral("benchmt%1").arg(QCoreApplication::applicationPid());
        db->execute(QStringLiteral("insert into distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO) values (:d, 1, '1')"),
                    {{QStringLiteral("d"), login}});
        // MySQL keeps last_insert_id() per connection, so inserts by other clients do not disturb
        // it, but it has to be read before the next insert on this one.
        distribuidor = db->scalar(QStringLiteral("select last_insert_id()")).toLongLong();
        db->execute(QStringLiteral("insert into usuarios (USUARIO, CLAVE, DESCRIPCION, DISTRIBUIDOR, ACTIVO, VADAVOVARUDU) "
                                   "values (:u, 'Bench#2025', 'bench', :d, 1, 1)"),
                    {{QStringLiteral("u"), login}, {QStringLiteral("d"), distribuidor}});
        codigo = db->scalar(QStringLiteral("select CODIGO from usuarios where USUARIO = :u"), {{QStringLiteral("u"), login}})
                     .toLongLong();
        db->execute(QStringLiteral("insert into mantenimiento_eventos (distribuidor, usuario, evento) values (:d, :u, 'BENCH')"),
                    {{QStringLiteral("d"), distribuidor}, {QStringLiteral("u"), codigo}});
        const qint64 evento = db->scalar(QStringLiteral("select last_insert_id()")).toLongLong();
        for (int i = 0; i < kDispositivos; ++i)
            db->execute(QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, TIPO_DISPOSITIVO) "
                                       "values (:u, :i, :d, :p, 1)"),
                        {{QStringLiteral("u"), codigo}, {QStringLiteral("i"), id(i)},
                         {QStringLiteral("d"), QStringLiteral("UNIDAD %1").arg(i)}, {QStringLiteral("p"), QStringLiteral("P-%1").arg(i)}});
        // Each pass sends 500 orders and 500 documents as one statement each: 40 statements in all
        // instead of 20 000.
        for (int base = 0; base < kFilas; base += 500) {
            QString ordenes = QStringLiteral("insert into mantenimientos (distribuidor, usuario, id, evento, km_inicio, "
                                             "fecha_actual, km_evento, acumulador_km, realizado, fecha_fin) values ");
            QString docs = QStringLiteral("insert into documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, "
                                          "FECHA_EXPIRACION, usuario, distribuidor) values ");
            // Shared by both statements; only the orders use :e, the single event they all point
            // to.
            const SqlParams p{{QStringLiteral("u"), codigo}, {QStringLiteral("d"), distribuidor}, {QStringLiteral("e"), evento}};
            for (int i = base; i < base + 500; ++i) {
                const QString sep = i > base ? QStringLiteral(",") : QString();
                // Every third order carries kilometres. Row 3 gets km_evento 5000, acumulador_km
                // 5200 and an end 4 hours ago; row 4 gets 0 and 0 and an end 5 hours ago. All have
                // fecha_fin in the past, by 1 to 500 hours.
                ordenes += sep + QStringLiteral("(:d, :u, '%1', :e, 1000, curdate() - interval %2 day, %3, %4, 0, "
                                                "now() - interval %5 hour)")
                                     .arg(id(i % kDispositivos))
                                     .arg(i % 300)
                                     .arg(i % 3 ? 0 : 5000)
                                     .arg(i % 3 ? 0 : 5200)
                                     .arg(i % 500 + 1);
                // Expiry runs from 10 days ago (i = 0) to 29 days ahead (i = 39) and then repeats,
                // so the list mixes expired documents with ones still valid.
                docs += sep + QStringLiteral("('%1', 'DOCUMENTO %2', now() + interval %3 day, :u, :d)")
                                  .arg(id(i % kDispositivos))
                                  .arg(i)
                                  .arg(i % 40 - 10);
            }
            db->execute(ordenes, p);
            db->execute(docs, p);
        }
    }
    // The only instance is a function's static, so this runs when the process exits, after every
    // benchmark has finished with the rows.
    ~Registro()
    {
        if (!db || codigo == 0)
            return;
        // Every delete is keyed on this run's own user, so rows of other users stay; the user goes
        // last, after the rows that carry its code.
        const SqlParams p{{QStringLiteral("u"), codigo}};
        db->execute(QStringLiteral("delete from mantenimientos where usuario = :u"), p);
        db->execute(QStringLiteral("delete from documentos_dispositivo where usuario = :u"), p);
        db->execute(QStringLiteral("delete from mantenimiento_eventos where usuario = :u"), p);
        db->execute(QStringLiteral("delete from dispositivos where USUARIO = :u"), p);
        db->execute(QStringLiteral("delete from usuarios where CODIGO = :u"), p);
    }
    // For user 57, device 7 is "BM57-007". Devices, orders and documents all build their id here,
    // which is what makes them match.
    QString id(int i) const { return QStringLiteral("BM%1-%2").arg(codigo).arg(i, 3, 10, QLatin1Char('0')); }
};

// Built on the first call, so the inserts happen when the benchmark runs and not while the program
// is loading.
Registro &registro()
{
    static Registro r;
    return r;
}

// Kept outside the benchmark because main prints it after the run; 0 means it was not measured.
double g_razon = 0;
// The slowest fill of the run, not the mean.
double g_llenado_ms = 0;

// Sets the window up once, then times three things in each iteration: the queries alone, the
// button's refresh, and the lists refilled without a query. Only the refresh is reported as the
// iteration's time.
void BM_ActualizarMantenimientos(benchmark::State &state)
{
    Registro &r = registro();
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toUtf8().constData());
        return;
    }
    Dialogs::setProvider(std::make_shared<Respuestas>());
    sesion::Programa programa;
    programa.modulos = sesion::Iconos | sesion::Ventana;
    programa.iniciar(true);
    // Signed in as the user without the sign-in: the database straight at the sandbox's host.
    Dat_conexion->DI_zavuzuzir->setServer(r.env.value(QStringLiteral("DB_HOST")));
    Dat_base->cod_usuario = int(r.codigo);
    Dat_base->cod_distribuidor = int(r.distribuidor);
    registrar_lanzadores_mantenimiento();
    // A fixed size keeps the painted area, and so the cost of painting, the same from run to run.
    For_principal->resize(1400, 900);
    For_principal->show();
    QWidget *pagina = For_principal->findChild<QWidget *>(QStringLiteral("tab_mantenimientos"));
    // The page has to be the current one in a shown window: Qt's repaint() does nothing on a
    // widget that is not visible, and the painting would drop out of the figures.
    For_principal->pc_lateral->setCurrentWidget(pagina);
    auto *boton = For_principal->findChild<QPushButton *>(QStringLiteral("bt_actualizar_mtto"));
    boton->click(); // connects and makes the window once
    QApplication::processEvents();

    // The two queries alone, on the same connection.
    const QString sqlMant = For_mantenimientos->Q_alertas_mantenimiento->sql();
    // Both texts come from the window's own queries, so the baseline follows any change made to
    // them. They can be read only after the first click, which makes that window.
    const QString sqlDocs = For_mantenimientos->Q_alertas_documentos->sql();
    // Uses fresh query objects with no list attached, so the time is that of the SQL and of
    // reading its rows. The sum returned is the number the tab's caption has to show.
    auto soloSql = [&] {
        SqlQuery m(Dat_conexion->DI_zavuzuzir);
        m.setSql(sqlMant);
        m.param(QStringLiteral("usuario")).setValue(r.codigo);
        m.param(QStringLiteral("distribuidor")).setValue(r.distribuidor);
        m.open();
        SqlQuery d(Dat_conexion->DI_zavuzuzir);
        d.setSql(sqlDocs);
        d.param(QStringLiteral("usuario")).setValue(r.codigo);
        d.open();
        return m.recordCount() + d.recordCount();
    };

    double totalSql = 0, totalTab = 0, peorLlenado = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int filas = soloSql();
        const double sql = t.nsecsElapsed() / 1e9;

        t.restart();
        boton->click();
        // click() runs the button's handler directly; this delivers whatever it queued, and
        // repaint() then paints at once instead of leaving it for later, so all of it falls inside
        // the timed span.
        QApplication::processEvents();
        pagina->repaint();
        const double tab = t.nsecsElapsed() / 1e9;
        const QString titulo = For_principal->pc_lateral->tabText(For_principal->pc_lateral->indexOf(pagina));
        if (titulo != QStringLiteral("MANTENIMIENTOS PENDIENTES (%1)").arg(filas))
            state.SkipWithError("the caption does not count the lists");
        // The lists alone filled again from the rows read (a reset of both models), laid out and
        // painted: what the window spends beyond the queries.
        t.restart();
        for (const char *lista : {"tv_mantenimientos", "tv_alertas_docs"}) {
            auto *g = For_principal->findChild<GridView *>(QString::fromLatin1(lista));
            auto *modelo = qobject_cast<DataSetModel *>(g->model());
            // A model without columns gets an empty list, as it has no first field to name.
            modelo->setColumns(modelo->columnCount() ? QStringList{modelo->fieldAt(0)->name()} : QStringList{});
        }
        QApplication::processEvents();
        pagina->repaint();
        const double llenado = t.nsecsElapsed() / 1e9;
        totalSql += sql;
        totalTab += tab;
        // The target is a single frame, so the worst fill counts; a mean would hide one slow
        // iteration.
        peorLlenado = std::max(peorLlenado, llenado);
        state.SetIterationTime(tab);
    }
    state.counters["sql_s"] = totalSql / double(state.iterations());
    state.counters["pestana_s"] = totalTab / double(state.iterations());
    // A ratio of totals: 2.0 s of SQL and 2.3 s of refresh give 1.15. It stays 0 when no SQL time
    // was taken.
    state.counters["pestana_sobre_sql"] = totalSql > 0 ? totalTab / totalSql : 0;
    g_razon = totalSql > 0 ? totalTab / totalSql : 0;
    g_llenado_ms = peorLlenado * 1000;

    programa.terminar();
}
// With manual time the reported figure is what SetIterationTime was given, so the baseline and the
// refill do not count in it.
BENCHMARK(BM_ActualizarMantenimientos)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Null when the benchmark was skipped before starting the program. The tasks are stopped while
    // the application object still exists.
    if (TesviCore)
        TesviCore->detener_tareas(2000);
    std::printf("maintenance tab refresh, 10000 orders and 10000 documents: both lists filled and painted from their rows %.1f ms "
                "(target <= 16.7 ms, one frame)\n",
                g_llenado_ms);
    if (g_razon > 0)
        std::printf("maintenance tab refresh / its SQL alone, 10000 orders and 10000 documents: %.2fx (target <= 1.2x)\n",
                    g_razon);
    else
        std::printf("maintenance tab refresh / its SQL alone: not measured (target <= 1.2x)\n");
    return 0;
}
