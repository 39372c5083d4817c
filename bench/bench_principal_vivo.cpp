// Live frames in the real main window with a fleet of 5 000 devices: the user-interface thread's
// cost of one frame (p50 and p99), and the sustained rate at which the window takes a burst of
// frames from the sandbox broker. Needs the sandbox with the demo data (scripts/sandbox/start
// --demo, ZRZ_SANDBOX_ENV); without it the benchmarks are skipped.
#include "base/EnvFile.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "SesionPrincipal.h"
#include "base/Convert.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "net/MqttClient.h"
#include "ui/Dialogs.h"
#include "ui/Sound.h"
#include "ui/Speech.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStackedWidget>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kDispositivos = 5000;

// Window intake over mosquitto_sub's of the same burst, one a repetition; frames lost with the
// grid attached; the broker's own word on dropped messages.
std::vector<double> g_ratios;
long long g_perdidasConRejilla = -1;
long long g_perdidasSub = -1;  // mosquitto_sub's on the same 2000-frame bursts
bool g_brokerDescarta = false;

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Count of "Outgoing messages are being dropped" notices in the sandbox broker's log.
int avisos_de_descarte(const QMap<QString, QString> &env)
{
    QFile log(env.value(QStringLiteral("SANDBOX_DIR")) + QStringLiteral("/mosquitto/mosquitto.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count("being dropped"));
}

// The broker's own count of the messages it dropped, from its $SYS tree, watched for the whole
// run. The broker publishes the count (retained, expiring after 60 s) only when it changes, at
// every sys_interval (the sandbox's broker: 1 s); its uptime comes at every interval, so two
// uptimes after the last burst mean every change of the run has been published.
class VigiaSys {
public:
    explicit VigiaSys(const QMap<QString, QString> &env)
    {
        m_m = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(m_m, env.value(QStringLiteral("MQTT_USER")).toUtf8().constData(),
                                  env.value(QStringLiteral("MQTT_PASSWORD")).toUtf8().constData());
        mosquitto_connect_callback_set(m_m, [](mosquitto *m, void *, int rc) {
            if (rc == 0) {
                mosquitto_subscribe(m, nullptr, "$SYS/broker/publish/messages/dropped", 0);
                mosquitto_subscribe(m, nullptr, "$SYS/broker/uptime", 0);
            }
        });
        mosquitto_message_callback_set(m_m, [](mosquitto *, void *obj, const mosquitto_message *msg) {
            auto *v = static_cast<VigiaSys *>(obj);
            const QByteArray valor(static_cast<const char *>(msg->payload), msg->payloadlen);
            std::lock_guard<std::mutex> g(v->m_lock);
            if (qstrcmp(msg->topic, "$SYS/broker/uptime") == 0) {
                ++v->m_uptimes;
            } else {
                if (v->m_primera < 0 && v->m_uptimes == 0 && msg->retain)
                    v->m_primera = valor.toLongLong();  // the figure before the run
                v->m_ultima = valor.toLongLong();
            }
        });
        m_ok = mosquitto_connect(m_m, env.value(QStringLiteral("MQTT_HOST")).toUtf8().constData(),
                                 env.value(QStringLiteral("MQTT_PORT")).toInt(), 30)
                   == MOSQ_ERR_SUCCESS
               && mosquitto_loop_start(m_m) == MOSQ_ERR_SUCCESS;
        // Subscribed and the retained figures in once the first uptime comes.
        m_ok = m_ok && esperar_uptimes(1, 12000);
    }
    ~VigiaSys()
    {
        mosquitto_disconnect(m_m);
        mosquitto_loop_stop(m_m, !m_ok);
        mosquitto_destroy(m_m);
    }
    // Waits for `n` more uptimes within `ms`.
    bool esperar_uptimes(int n, int ms)
    {
        int desde;
        {
            std::lock_guard<std::mutex> g(m_lock);
            desde = m_uptimes;
        }
        QElapsedTimer e;
        e.start();
        while (e.elapsed() < ms) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                if (m_uptimes >= desde + n)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The broker's words on the run once its figures are current: what it dropped, or why the
    // figure is missing.
    QByteArray informe()
    {
        if (!m_ok)
            return "the broker's $SYS figures could not be read";
        if (!esperar_uptimes(2, 25000))
            return "the broker published no $SYS update after the run";
        std::lock_guard<std::mutex> g(m_lock);
        if (m_ultima < 0 || m_ultima == m_primera)
            return "the broker's own count of dropped messages ($SYS) did not change in the run: it dropped 0";
        if (m_primera < 0)
            return "the broker's own count of dropped messages ($SYS) rose in the run to " + QByteArray::number(m_ultima)
                   + " (no figure before it)";
        return "the broker's own count ($SYS) says it dropped " + QByteArray::number(m_ultima - m_primera)
               + " messages in the run";
    }

private:
    mosquitto *m_m = nullptr;
    bool m_ok = false;
    std::mutex m_lock;
    int m_uptimes = 0;
    long long m_primera = -1;
    long long m_ultima = -1;
};

// A publisher whose CONNACK has been read. A socket closed with a reply still unread in it is
// reset rather than closed, and the broker then throws away whatever of the burst it had not yet
// read: the frames would be lost before any subscriber.
mosquitto *publicador_conectado(const QMap<QString, QString> &env)
{
    static bool aceptado = false;
    mosquitto *m = mosquitto_new(nullptr, true, &aceptado);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(m, env.value(QStringLiteral("MQTT_USER")).toUtf8().constData(),
                              env.value(QStringLiteral("MQTT_PASSWORD")).toUtf8().constData());
    mosquitto_connect_callback_set(m, [](mosquitto *, void *obj, int rc) { *static_cast<bool *>(obj) = rc == 0; });
    aceptado = false;
    if (mosquitto_connect(m, env.value(QStringLiteral("MQTT_HOST")).toUtf8().constData(),
                          env.value(QStringLiteral("MQTT_PORT")).toInt(), 30)
        != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(m);
        return nullptr;
    }
    QElapsedTimer espera;
    espera.start();
    while (!aceptado && espera.elapsed() < 5000)
        if (mosquitto_loop(m, 50, 1) != MOSQ_ERR_SUCCESS)
            break;
    if (!aceptado) {
        mosquitto_destroy(m);
        return nullptr;
    }
    return m;
}

void publicar(mosquitto *m, const QByteArray &topico, const std::vector<QByteArray> &cargas)
{
    for (const QByteArray &p : cargas) {
        mosquitto_publish(m, nullptr, topico.constData(), int(p.size()), p.constData(), 0, false);
        while (mosquitto_want_write(m))
            mosquitto_loop(m, 0, 1);
    }
    mosquitto_disconnect(m);
    mosquitto_loop(m, 0, 1);
}

// mosquitto_sub draining the same burst on a topic of its own: seconds from the first publish to
// its last line (same rule as the window: the burst ends 1 s after the last frame seen), and the
// frames it printed. The credentials go through its options file, not its command line.
double drenar_con_mosquitto_sub(const QMap<QString, QString> &env, const QByteArray &topico,
                                const std::vector<QByteArray> &cargas, long long &recibidas)
{
    recibidas = -1;
    QTemporaryDir conf;
    {
        QFile f(conf.filePath(QStringLiteral("mosquitto_sub")));
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        QTextStream o(&f);
        o << "-h " << env.value(QStringLiteral("MQTT_HOST")) << "\n-p " << env.value(QStringLiteral("MQTT_PORT"))
          << "\n-u " << env.value(QStringLiteral("MQTT_USER")) << "\n-P " << env.value(QStringLiteral("MQTT_PASSWORD"))
          << "\n";
    }
    QProcess sub;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("XDG_CONFIG_HOME"), conf.path());
    sub.setProcessEnvironment(pe);
    sub.start(QStringLiteral("mosquitto_sub"),
              {QStringLiteral("-V"), QStringLiteral("mqttv5"), QStringLiteral("-q"), QStringLiteral("0"),
               QStringLiteral("-t"), QString::fromUtf8(topico), QStringLiteral("-C"),
               QString::number(cargas.size() + 1)});
    if (!sub.waitForStarted(5000))
        return 0;
    // Subscribed once a probe comes back.
    mosquitto *m = publicador_conectado(env);
    if (!m) {
        sub.kill();
        sub.waitForFinished(2000);
        return 0;
    }
    QByteArray salida;
    QElapsedTimer espera;
    espera.start();
    while (!salida.contains("sonda\n") && espera.elapsed() < 5000) {
        mosquitto_publish(m, nullptr, topico.constData(), 5, "sonda", 0, false);
        while (mosquitto_want_write(m))
            mosquitto_loop(m, 0, 1);
        if (sub.waitForReadyRead(100))
            salida += sub.readAllStandardOutput();
    }
    salida.clear();
    QElapsedTimer reloj;
    reloj.start();
    std::thread hilo([&] { publicar(m, topico, cargas); });
    qint64 ultima = 0;
    long long lineas = 0;
    while (reloj.elapsed() - ultima < 1000) {
        const bool fin = sub.state() == QProcess::NotRunning || sub.waitForFinished(0);
        if (sub.waitForReadyRead(20) || fin) {
            const QByteArray trozo = sub.readAllStandardOutput();
            if (!trozo.isEmpty()) {
                lineas += trozo.count('\n');
                ultima = reloj.elapsed();
            }
        }
        if (fin && sub.bytesAvailable() == 0)
            break;
    }
    hilo.join();
    mosquitto_destroy(m);
    if (sub.state() != QProcess::NotRunning) {
        sub.kill();
        sub.waitForFinished(2000);
    }
    lineas += sub.readAllStandardOutput().count('\n');
    recibidas = lineas;
    return double(ultima) / 1000.0;
}

QMap<QString, QString> sandbox() { return EnvFile::sandbox(); }

class Respuestas : public Dialogs::Provider {
public:
    Dialogs::Answer show(const Dialogs::Request &r) override { return r.defaultAnswer; }
};
class Mudo : public SpeechSink {
public:
    void say(const QString &) override {}
};
class Silencio : public SoundSink {
public:
    bool play(const QString &, QString *) override { return true; }
    void beep() override {}
};

// The signed-in window with the fleet grown to kDispositivos rows and markers; null with the
// reason when the sandbox or its demo data is missing.
struct Ventana {
    sesion::Programa programa;
    TFor_principal *w = nullptr;
    QString error;
    QMap<QString, QString> env = sandbox();

    Ventana()
    {
        if (!env.contains(QStringLiteral("DB_PORT"))) {
            error = QStringLiteral("sandbox not running (ZRZ_SANDBOX_ENV)");
            return;
        }
        Dialogs::setProvider(std::make_shared<Respuestas>());
        Speech::setSink(std::make_shared<Mudo>());
        Sound::setSink(std::make_shared<Silencio>());
        programa.modulos = sesion::Iconos | sesion::Ventana;
        programa.logins.insert(sesion::kLoginDemo + QLatin1Char('\n') + sesion::kClaveDemo, QStringLiteral("127.0.0.1"));
        programa.iniciar(true);
        sesion::brokerSandbox();
        Settings::setOverride(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://127.0.0.1:9/"));
        w = For_principal;
        if (!programa.ingresarComo(sesion::kLoginDemo, sesion::kClaveDemo)) {
            error = QStringLiteral("demo sign-in failed (start the sandbox with --demo)");
            return;
        }
        crecer();
    }

    // Copies of the first device until the fleet has kDispositivos rows, then the markers again.
    void crecer()
    {
        MemTable &r = *Dat_base->VT_registro;
        r.first();
        QVariantList modelo;
        for (Field *f : r.fields())
            modelo << f->value();
        r.disableControls();
        Dat_base->VT_dispositivos->disableControls();
        for (int i = r.recordCount(); i < kDispositivos; ++i) {
            r.append();
            for (int c = 0; c < r.fieldCount(); ++c)
                r.fields()[c]->setValue(modelo[c]);
            r.field(QStringLiteral("ID")).setValue(QStringLiteral("BENCH%1").arg(i, 5, 10, QLatin1Char('0')));
            r.post();
        }
        Dat_base->VT_dispositivos->enableControls();
        r.enableControls();
        w->crear_capa_dispositivos();
    }

    ~Ventana()
    {
        programa.terminar();
        delete Rastreo;
        Rastreo = nullptr;
        delete TesviCore;
        TesviCore = nullptr;
    }

    QStringList ids() const
    {
        QStringList out;
        DataSet &r = *Dat_base->VT_registro;
        for (r.first(); !r.eof(); r.next())
            out << r.field(QStringLiteral("ID")).asString();
        return out;
    }
};

std::unique_ptr<Ventana> g_ventana;

Ventana &ventana()
{
    if (!g_ventana)
        g_ventana = std::make_unique<Ventana>();
    return *g_ventana;
}

QStringList trama(const QString &id, const QDateTime &t, int i)
{
    return {QStringLiteral("POSICION"), id, QStringLiteral("35"), QString::number(-12.05 + (i % 100) * 1e-4, 'f', 6),
            QString::number(-76.95 - (i % 77) * 1e-4, 'f', 6), QString::number(i % 90), QString::number(i % 360),
            t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), i % 50 == 0 ? QStringLiteral("2") : QStringLiteral("0"),
            QStringLiteral("12.6"), QStringLiteral("4.1"), QStringLiteral("0"), QStringLiteral("000010000000"),
            QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("0")};
}

// The handler's cost on the user-interface thread for one position frame of a device of the fleet;
// with argument 0 the device grid is detached, to tell the handler's own part from the grid's.
void BM_TramaEnVentana(benchmark::State &state)
{
    Ventana &v = ventana();
    if (!v.w || !v.error.isEmpty()) {
        state.SkipWithError(v.error.toStdString().c_str());
        return;
    }
    const QStringList ids = v.ids();
    const bool conRejilla = state.range(0) != 0;
    if (!conRejilla)
        v.w->gr_dispositivos->setModel(nullptr);
    QDateTime t = QDateTime::currentDateTime().addDays(conRejilla ? 1 : 3);
    std::vector<double> us;
    us.reserve(size_t(state.max_iterations));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList valores = trama(ids[i % ids.size()], t, i);
        t = t.addSecs(1);
        ++i;
        state.ResumeTiming();
        QElapsedTimer e;
        e.start();
        v.w->gprs(valores);
        us.push_back(double(e.nsecsElapsed()) / 1000.0);
    }
    if (!conRejilla)
        v.w->gr_dispositivos->setModel(v.w->modelo_dispositivos);
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    state.counters["devices"] = double(ids.size());
}
BENCHMARK(BM_TramaEnVentana)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TramaEnVentana)->Arg(0)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Frames a second the window takes from the broker for a burst of frames over the fleet (second
// argument); with first argument 0 the device grid is detached.
void BM_RafagaDesdeElBroker(benchmark::State &state)
{
    const bool conRejilla = state.range(0) != 0;
    const int kRafaga = int(state.range(1));
    Ventana &v = ventana();
    if (!v.w || !v.error.isEmpty()) {
        state.SkipWithError(v.error.toStdString().c_str());
        return;
    }
    QElapsedTimer espera;
    espera.start();
    while (!v.w->mqtt->isConnected() && espera.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!v.w->mqtt->isConnected()) {
        state.SkipWithError("no broker connection");
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    const QStringList ids = v.ids();
    if (!conRejilla)
        v.w->gr_dispositivos->setModel(nullptr);
    const QByteArray topico = QByteArrayLiteral("127.0.0.1/usr/4558");
    double segundos = 0;
    long long total = 0;
    QDateTime t = QDateTime::currentDateTime().addDays(2);
    for (auto _ : state) {
        std::vector<QByteArray> cargas;
        cargas.reserve(kRafaga);
        for (int i = 0; i < kRafaga; ++i) {
            cargas.push_back(trama(ids[i % ids.size()], t, i).join(QLatin1Char(',')).toUtf8());
            if (i % ids.size() == ids.size() - 1)
                t = t.addSecs(1);
        }
        t = t.addSecs(1);
        mosquitto *m = publicador_conectado(v.env);
        if (!m) {
            state.SkipWithError("publisher cannot connect");
            return;
        }
        const int avisosAntes = avisos_de_descarte(v.env);
        const int antes = v.w->tramas_atendidas;
        QElapsedTimer reloj;
        reloj.start();
        std::thread publicador([&] { publicar(m, topico, cargas); });
        qint64 ultima = 0;
        int vistas = antes;
        while (v.w->tramas_atendidas - antes < kRafaga && reloj.elapsed() - ultima < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (v.w->tramas_atendidas != vistas) {
                vistas = v.w->tramas_atendidas;
                ultima = reloj.elapsed();
            }
        }
        publicador.join();
        mosquitto_destroy(m);
        segundos += double(ultima) / 1000.0;
        const int atendidas = v.w->tramas_atendidas - antes;
        total += atendidas;
        state.SetIterationTime(double(ultima) / 1000.0);
        // The broker's log tells when it dropped what a subscriber could not take.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (avisos_de_descarte(v.env) > avisosAntes)
            g_brokerDescarta = true;
        if (ultima > 0) {
            state.PauseTiming();
            long long recibidas = 0;
            const double sub = drenar_con_mosquitto_sub(v.env, topico + "/mosquitto_sub", cargas, recibidas);
            if (!conRejilla && sub > 0 && recibidas > 0)
                g_ratios.push_back((double(atendidas) / (double(ultima) / 1000.0)) / (double(recibidas) / sub));
            if (conRejilla && recibidas >= 0)
                g_perdidasSub = std::max(0LL, g_perdidasSub) + std::max(0LL, kRafaga - recibidas);
            state.counters["sub_frames_per_s"] = sub > 0 ? double(recibidas) / sub : 0;
            state.ResumeTiming();
        }
    }
    if (conRejilla)
        g_perdidasConRejilla = state.iterations() * kRafaga - total;
    if (!conRejilla)
        v.w->gr_dispositivos->setModel(v.w->modelo_dispositivos);
    state.counters["frames_per_s"] = segundos > 0 ? double(total) / segundos : 0;
    state.counters["lost"] = double(state.iterations() * kRafaga - total);
}
BENCHMARK(BM_RafagaDesdeElBroker)
    ->Args({1, 2000})
    ->Args({0, 50000})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mosquitto_lib_init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const QMap<QString, QString> env = EnvFile::sandbox();
    std::unique_ptr<VigiaSys> vigia;
    if (env.contains(QStringLiteral("MQTT_PORT")))
        vigia = std::make_unique<VigiaSys>(env);
    benchmark::RunSpecifiedBenchmarks();
    QByteArray figura = vigia ? QByteArray("; ") + vigia->informe() : QByteArray();
    if (g_brokerDescarta)
        figura += "; its log says outgoing messages were dropped";
    vigia.reset();
    benchmark::Shutdown();
    g_ventana.reset();
    mosquitto_lib_cleanup();
    if (!g_ratios.empty() && g_perdidasConRejilla >= 0)
        std::printf("live burst: 2000 frames with the grid attached, %lld lost (target 0; mosquitto_sub lost %lld of the "
                    "same bursts); 50000 frames, window intake %.2fx mosquitto_sub (median of %zu; target >= 0.9x)%s\n",
                    g_perdidasConRejilla, g_perdidasSub, mediana(g_ratios), g_ratios.size(), figura.constData());
    else
        std::printf("live burst: not measured, sandbox with demo data not running (targets 0 lost, >= 0.9x mosquitto_sub)\n");
    return 0;
}
