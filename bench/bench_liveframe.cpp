// Live frames: parse rate of the frame parser, and the sustained rate at which MqttClient takes a
// stream of frames from the sandbox broker (with mosquitto_sub on the same stream for reference).
// The broker benchmarks need ZRZ_SANDBOX_ENV (scripts/sandbox/start); without it they are skipped.
#include "base/EnvFile.h"
#include "LiveFrame.h"
#include "net/MqttClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <benchmark/benchmark.h>

#include <mosquitto.h>

#include <atomic>
#include <thread>

namespace {

// Samples of different shapes: two plain frames, one whose event text itself contains a comma and
// so adds a field, and one with a quoted name, a date without a time and two surplus values at the
// end.
const QByteArray kFrames[] = {
    "POSICION,864507031245871,1,-12.046374,-77.042793,45.5,123.9,05/03/2024 14:05:09,0,13.6,4.1,0,000010000000,1.5,2.5,0",
    "SE APAGO MOTOR,864507031245889,5,-12.048005,-76.952004,0.0,0,05/03/2024 14:05:10,2,12.3,4.1,0,000000000000,0,0,0",
    "EVENTO GEOCERCA,ENTRADA A GEOCERCA BASE,864507031246010,20,-12.04,-76.95,12,270,05/03/2024 14:05:11,2,13.6,4.1,0,"
    "000010000000,0,0,0",
    "\"PERDIDA DE SE?AL\",864507031246028,7,0,0,0,0,05/03/2024,1,12.9,4.0,0,000010000000,0,0,0,extra,values",
};

void BM_ParsePositionFrame(benchmark::State &state)
{
    // DoNotOptimize keeps the compiler from dropping a parse whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize(LiveFrame::parsePayload(kFrames[0]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePositionFrame);

void BM_ParseMixedFrames(benchmark::State &state)
{
    // Walks the samples in turn, so the rate is an average over the four shapes and not the cost
    // of one of them.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(LiveFrame::parsePayload(kFrames[i++ % std::size(kFrames)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseMixedFrames);

void BM_SplitOnly(benchmark::State &state)
{
    // Lives outside the loop, so the passes share one list and its construction is not part of the
    // timing.
    QStringList values;
    for (auto _ : state) {
        LiveFrame::splitPayload(kFrames[0], values);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitOnly);

QMap<QString, QString> sandbox() { return EnvFile::sandbox(); }

// Publishes `count` position frames on `topic` as fast as the broker takes them, on its own thread.
class Burst {
public:
    // Connects straight away on the calling thread, so the connection is set up before start() and
    // stays out of the measured time.
    Burst(const QMap<QString, QString> &env, QByteArray topic, int count) : m_topic(std::move(topic)), m_count(count)
    {
        mosquitto_lib_init();
        // With no client id the library makes one up, which is allowed only because the session is
        // a clean one.
        m_m = mosquitto_new(nullptr, true, nullptr);
        // The protocol version and the credentials go into the connect request, so they must be
        // set before mosquitto_connect.
        mosquitto_int_option(m_m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(m_m, env.value(QStringLiteral("MQTT_USER")).toUtf8().constData(),
                                  env.value(QStringLiteral("MQTT_PASSWORD")).toUtf8().constData());
        // Success means that the connection opened and the request was sent. The broker's answer
        // is read later, by the mosquitto_loop calls of the publishing thread.
        m_ok = mosquitto_connect(m_m, env.value(QStringLiteral("MQTT_HOST")).toUtf8().constData(),
                                 env.value(QStringLiteral("MQTT_PORT")).toInt(), 30) == MOSQ_ERR_SUCCESS;
    }
    ~Burst()
    {
        // The thread uses `m_m`, so it must end before the client is destroyed. A Burst that was
        // never started has no thread to join.
        if (m_thread.joinable())
            m_thread.join();
        mosquitto_destroy(m_m);
    }
    bool ok() const { return m_ok; }
    // Call it once per object: assigning over a std::thread that is still joinable ends the
    // program.
    void start()
    {
        m_thread = std::thread([this] {
            for (int i = 0; i < m_count; ++i) {
                // Alternates the first two samples, the plain frames.
                const QByteArray &p = kFrames[i % 2];
                // QoS 0 and not retained: nothing is sent again, and the broker keeps no last
                // frame for later subscribers.
                mosquitto_publish(m_m, nullptr, m_topic.constData(), int(p.size()), p.constData(), 0, false);
                // Write as we go; the loop also reads the broker's answers.
                while (mosquitto_want_write(m_m))
                    mosquitto_loop(m_m, 0, 1);
            }
            // The extra loop call gives the client a turn on the network after the disconnect
            // request.
            mosquitto_disconnect(m_m);
            mosquitto_loop(m_m, 0, 1);
        });
    }

private:
    mosquitto *m_m = nullptr;
    QByteArray m_topic;
    int m_count;
    bool m_ok = false;
    std::thread m_thread;
};

constexpr int kBurst = 50000;

// Frames received and parsed on the owning thread, per second, for a burst of kBurst frames.
void BM_BrokerSustainedRate(benchmark::State &state)
{
    const auto env = sandbox();
    if (!env.contains(QStringLiteral("MQTT_PORT"))) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    // The process id keeps two runs on the same broker from receiving each other's frames.
    const QByteArray topic = "bench/usr/" + QByteArray::number(QCoreApplication::applicationPid());
    MqttClient client;
    client.setBroker(env.value(QStringLiteral("MQTT_HOST")), env.value(QStringLiteral("MQTT_PORT")).toInt());
    client.setCredentials(env.value(QStringLiteral("MQTT_USER")), env.value(QStringLiteral("MQTT_PASSWORD")));
    client.setTopic(QString::fromUtf8(topic));
    bool subscribed = false;
    long long received = 0;
    long long frames = 0;
    QObject::connect(&client, &MqttClient::subscribed, [&] { subscribed = true; });
    QObject::connect(&client, &MqttClient::messageReceived, [&](const QString &, const QByteArray &payload) {
        ++received;
        // hasFrame() adds 1 for each payload that gave a frame, so `parsed` can be compared with
        // the number received.
        frames += LiveFrame::parsePayload(payload).hasFrame();
    });
    client.connectToBroker();
    QElapsedTimer wait;
    wait.start();
    // The subscribed signal can arrive only while events are processed. Publishing before it would
    // lose frames, as QoS 0 messages are not kept for a subscriber that is not there yet.
    while (!subscribed && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!subscribed) {
        state.SkipWithError("no subscription");
        return;
    }
    long long total = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Reset for each burst, because the loop below compares it with the size of a single
        // burst.
        received = 0;
        Burst burst(env, topic, kBurst);
        // Returning here is fine for the thread: it has not been started, so the destructor only
        // frees the client.
        if (!burst.ok()) {
            state.SkipWithError("publisher cannot connect");
            return;
        }
        QElapsedTimer t;
        t.start();
        burst.start();
        // Time of the newest arrival, measured from the start of the burst. It serves both as the
        // idle clock and as the result.
        qint64 lastArrival = 0;
        long long seen = 0;
        // Until every frame is in, or nothing more arrived for a second (QoS 0 may drop).
        while (received < kBurst && t.elapsed() - lastArrival < 1000) {
            // The message handler runs inside this call, on this same thread, so `received` needs
            // no lock.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (received != seen) {
                seen = received;
                lastArrival = t.elapsed();
            }
        }
        // Uses the last arrival and not the loop's end. If the final frame comes at 800 ms and
        // some were dropped, the loop runs on to about 1800 ms, yet 800 is what counts.
        seconds += double(lastArrival) / 1000.0;
        total += received;
        state.SetIterationTime(double(lastArrival) / 1000.0);
    }
    state.counters["frames_per_s"] = seconds > 0 ? double(total) / seconds : 0;
    // Frames expected over all the passes less those that arrived: 3 x 50000 = 150000 expected and
    // 149900 received give 100.
    state.counters["lost"] = double(state.iterations() * kBurst - total);
    state.counters["parsed"] = double(frames);
    client.disconnectFromBroker(10000);
}
// With manual time the report uses the values given to SetIterationTime, which leaves out the
// connection and the idle wait.
BENCHMARK(BM_BrokerSustainedRate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// mosquitto_sub draining the same kind of burst, for comparison.
void BM_MosquittoSubDrainRate(benchmark::State &state)
{
    const auto env = sandbox();
    if (!env.contains(QStringLiteral("MQTT_PORT"))) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    const QByteArray topic = "bench/usr/sub" + QByteArray::number(QCoreApplication::applicationPid());
    double seconds = 0;
    for (auto _ : state) {
        // The connection options go in mosquitto_sub's own options file, so that the password
        // is not on its command line.
        QTemporaryDir config;
        QFile options(config.filePath(QStringLiteral("mosquitto_sub")));
        if (!options.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the mosquitto_sub options");
            return;
        }
        options.write(QStringLiteral("-h %1\n-p %2\n-u %3\n-P %4\n")
                          .arg(env.value(QStringLiteral("MQTT_HOST")), env.value(QStringLiteral("MQTT_PORT")),
                               env.value(QStringLiteral("MQTT_USER")), env.value(QStringLiteral("MQTT_PASSWORD")))
                          .toUtf8());
        // Closing flushes the buffered text, so the options are on disk before the process reads
        // them.
        options.close();
        QProcess sub;
        // Discarding the output keeps 50000 printed frames from filling a pipe that nobody reads.
        sub.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
        // mosquitto_sub looks for its options file, named after itself, in the directory this
        // variable gives.
        penv.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        sub.setProcessEnvironment(penv);
        // -C ends the program after kBurst messages and -W after 30 seconds, so it stops even when
        // frames are lost.
        sub.start(QStringLiteral("mosquitto_sub"),
                  {QStringLiteral("-V"), QStringLiteral("mqttv5"), QStringLiteral("-t"), QString::fromUtf8(topic),
                   QStringLiteral("-C"), QString::number(kBurst), QStringLiteral("-W"), QStringLiteral("30")});
        if (!sub.waitForStarted(5000)) {
            state.SkipWithError("mosquitto_sub does not start");
            return;
        }
        QThread::msleep(300); // let it subscribe
        Burst burst(env, topic, kBurst);
        if (!burst.ok()) {
            state.SkipWithError("publisher cannot connect");
            return;
        }
        // The clock starts after the subscription pause and the publisher's connection, so neither
        // is counted.
        QElapsedTimer t;
        t.start();
        burst.start();
        // The limit is longer than the 30 seconds of -W, which leaves the program time to stop by
        // itself. The measured time includes its exit.
        sub.waitForFinished(35000);
        const double s = double(t.elapsed()) / 1000.0;
        seconds += s;
        state.SetIterationTime(s);
    }
    // Counts the frames of each full burst, since the subscriber's own output is discarded.
    state.counters["frames_per_s"] = seconds > 0 ? double(state.iterations() * kBurst) / seconds : 0;
}
BENCHMARK(BM_MosquittoSubDrainRate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The event processing, timers and process handling of the benchmarks need this object to
    // exist first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the options it knows; a leftover argument, such as a mistyped one,
    // stops the program before it measures anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
