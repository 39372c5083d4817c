// The MQTT client against real mosquitto brokers: the sandbox broker, and a broker of the test's
// own that it can stop and start again on the same port.
#include "TestEnv.h"
#include "LiveFrame.h"
#include "net/MqttClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <mosquitto.h>

#include <atomic>
#include <pwd.h>
#include <unistd.h>
#include <functional>

namespace {

// Waits, running the event loop, until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before the time, so one that already holds returns at once, and one
    // met in the last round still counts. Running the events is what lets the client's signals
    // reach this thread. A condition that is never true turns this into a plain wait that still
    // handles events.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A blocking publisher, as the service's broker clients are.
class Publisher {
public:
    Publisher(const QString &host, int port, const QString &user, const QString &password)
    {
        // The library must be initialised before any other call to it.
        mosquitto_lib_init();
        // A null id leaves the choice of one to the library or the broker, and is accepted only
        // together with a clean session.
        m_m = mosquitto_new(nullptr, true, nullptr);
        // The protocol version has to be set before connecting.
        mosquitto_int_option(m_m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(m_m, user.toUtf8().constData(), password.toUtf8().constData());
        // Success means that the connection is open and the login request was sent. The broker's
        // answer comes later on the loop thread, so ok() does not prove that the login was
        // accepted.
        m_ok = mosquitto_connect(m_m, host.toUtf8().constData(), port, 30) == MOSQ_ERR_SUCCESS &&
               mosquitto_loop_start(m_m) == MOSQ_ERR_SUCCESS;
    }
    ~Publisher()
    {
        // The order matters: without force, loop_stop waits for the network thread, which ends
        // only after a disconnect, and the handle may be destroyed only when that thread is gone.
        mosquitto_disconnect(m_m);
        mosquitto_loop_stop(m_m, false);
        mosquitto_destroy(m_m);
    }
    bool ok() const { return m_ok; }
    bool publish(const QString &topic, const QByteArray &payload)
    {
        // QoS 0 without retain: success means the library took the message, not that it arrived,
        // and the broker keeps no copy for later subscribers. The size is passed along, so any
        // bytes can be sent.
        return mosquitto_publish(m_m, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                 payload.constData(), 0, false) == MOSQ_ERR_SUCCESS;
    }

private:
    mosquitto *m_m = nullptr;
    bool m_ok = false;
};

int freePort()
{
    QTcpServer s;
    // Port 0 lets the system choose. The socket closes on return, so the port is free for a
    // broker, or stays a port where nobody listens.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool portAnswers(int port)
{
    QTcpSocket s;
    // A plain TCP connection is enough to see that the broker listens; no MQTT is spoken. The
    // socket closes on return.
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(200);
}

// A mosquitto of the test's own, with a password file, on a fixed port; ended by its pid.
class OwnBroker {
public:
    // This only chooses the port and writes the files; start() runs the broker. A test can
    // therefore begin with the broker away and restart it later on the same port.
    OwnBroker() : m_port(freePort())
    {
        const QString passwd = m_dir.filePath(QStringLiteral("passwd"));
        // execute() waits for the tool to finish, so the password file is complete before any
        // start.
        QProcess::execute(QStringLiteral("mosquitto_passwd"),
                          {QStringLiteral("-c"), QStringLiteral("-b"), passwd, user(), password()});
        // The file closes at the end of the constructor, so its text is on disk before start()
        // reads it. Without persistence a restarted broker knows no earlier subscription. Started
        // as root, mosquitto switches to the account in its user line; naming the current account
        // keeps the files in the temporary folder readable.
        QFile conf(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\n"
                                  "persistence false\nuser %3\n")
                       .arg(m_port)
                       .arg(passwd)
                       .arg(QString::fromLocal8Bit(getpwuid(getuid())->pw_name))
                       .toUtf8());
    }
    ~OwnBroker() { stop(); }
    bool start()
    {
        m_proc.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_proc.waitForStarted(3000))
            return false;
        // A started process is not listening yet, so success also needs an answer on the port
        // within five seconds.
        return waitFor([&] { return portAnswers(m_port); }, 5000);
    }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        // The kill gives the broker no time to say goodbye over MQTT; the system closes its
        // sockets, and that is what a client notices. Waiting for the end leaves the process
        // object ready for the next start().
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    int port() const { return m_port; }
    static QString user() { return QStringLiteral("vyq"); }
    static QString password() { return QStringLiteral("s3cr3t-pw"); }

private:
    // Declared before the process, so the folder is removed after the process object is gone.
    QTemporaryDir m_dir;
    int m_port;
    QProcess m_proc;
};

// Collects what a client emits. The lists have no lock and count on the signals arriving on the
// test's own thread, inside waitFor().
struct Recorder {
    QStringList ids;
    QStringList errors;
    QList<QByteArray> payloads;
    QList<QThread *> threads;
    std::atomic<int> subscribed{0};
    std::atomic<int> connects{0};

    void attach(MqttClient &c)
    {
        QObject::connect(&c, &MqttClient::connected, [this](const QString &id) {
            ids << id;
            ++connects;
        });
        QObject::connect(&c, &MqttClient::subscribed, [this](const QString &) { ++subscribed; });
        QObject::connect(&c, &MqttClient::errorOccurred, [this](const QString &e) { errors << e; });
        // A lambda connected without a context object runs directly on the thread that emits the
        // signal. The recorded thread is therefore the client's emitting thread, and the first
        // test can check that it is the owner's.
        QObject::connect(&c, &MqttClient::messageReceived, [this](const QString &, const QByteArray &p) {
            payloads << p;
            threads << QThread::currentThread();
        });
    }
};

void sandboxClient(MqttClient &c, const QString &topic)
{
    // Nothing connects here, so a caller can still replace a setting, as the wrong-password test
    // does, before connectToBroker().
    c.setBroker(TestEnv::value(QStringLiteral("MQTT_HOST")), TestEnv::port(QStringLiteral("MQTT_PORT")));
    c.setCredentials(TestEnv::value(QStringLiteral("MQTT_USER")), TestEnv::value(QStringLiteral("MQTT_PASSWORD")));
    c.setTopic(topic);
}

Publisher sandboxPublisher()
{
    // The returned object is built directly in the caller's variable, so no second Publisher ever
    // shares the handle that its destructor frees.
    return Publisher(TestEnv::value(QStringLiteral("MQTT_HOST")), TestEnv::port(QStringLiteral("MQTT_PORT")),
                     TestEnv::value(QStringLiteral("MQTT_USER")), TestEnv::value(QStringLiteral("MQTT_PASSWORD")));
}

} // namespace

TEST(MqttClient, SubscribesAndDeliversInOrderOnTheOwningThread)
{
    ZRZ_REQUIRE_SANDBOX();
    // The process id keeps runs that share the broker from receiving each other's messages.
    const QString topic = QStringLiteral("127.0.0.1/usr/%1").arg(QCoreApplication::applicationPid());
    MqttClient client;
    sandboxClient(client, topic);
    int idCalls = 0;
    client.setClientIdProvider([&] { return QStringLiteral("zaruruzeza_vyq%1").arg(++idCalls); });
    Recorder rec;
    rec.attach(client);
    client.connectToBroker();
    // Messages published before the subscription would be lost, because they are neither retained
    // nor queued for this client.
    ASSERT_TRUE(waitFor([&] { return rec.subscribed > 0; }, 5000)) << rec.errors.join('\n').toStdString();
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(rec.ids, QStringList{QStringLiteral("zaruruzeza_vyq1")});

    Publisher pub = sandboxPublisher();
    ASSERT_TRUE(pub.ok());
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(pub.publish(topic, QByteArray::number(i)));
    // This topic is one level below ours, and a subscription without wildcards does not match it.
    pub.publish(topic + QStringLiteral("/other"), "not ours");
    ASSERT_TRUE(waitFor([&] { return rec.payloads.size() >= n; }, 10000)) << rec.payloads.size();
    for (int i = 0; i < n; ++i) {
        // Each payload is its own index, so a lost, repeated or swapped message shows at the first
        // wrong place: without message 5, index 5 would hold "6".
        ASSERT_EQ(rec.payloads.at(i), QByteArray::number(i));
        ASSERT_EQ(rec.threads.at(i), QThread::currentThread());
    }
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join('\n').toStdString();

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(client.disconnectFromBroker(10000));
    // The argument is the longest wait allowed; a healthy disconnect has to take far less.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(client.isRunning());
    // Nothing arrives once disconnected.
    const int before = int(rec.payloads.size());
    pub.publish(topic, "late");
    // This always waits the full 300 ms and keeps handling events, so a late message would be
    // recorded and counted.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(rec.payloads.size(), before);
}

TEST(MqttClient, WrongPasswordFailsCleanlyAndKeepsTrying)
{
    ZRZ_REQUIRE_SANDBOX();
    MqttClient client;
    sandboxClient(client, QStringLiteral("x/usr/1"));
    const QString badPassword = QStringLiteral("wrong-password-1234");
    // Replaces the valid credentials set just above, before the first connection.
    client.setCredentials(TestEnv::value(QStringLiteral("MQTT_USER")), badPassword);
    std::atomic<int> attempts{0};
    client.setClientIdProvider([&] { return QStringLiteral("zaruruzeza_vyq%1").arg(++attempts); });
    Recorder rec;
    rec.attach(client);
    client.connectToBroker();
    // The provider is asked for an id on each attempt, so the third request means that two
    // attempts are over.
    ASSERT_TRUE(waitFor([&] { return attempts >= 3; }, 5000));
    // Gives reports still on their way time to arrive before they are counted.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(rec.connects, 0);
    EXPECT_FALSE(client.isConnected());
    // One report for the repeated refusal, without the password.
    ASSERT_EQ(rec.errors.size(), 1) << rec.errors.join('\n').toStdString();
    // mosquitto answers "Not authorized" (0x87) for a bad password.
    EXPECT_TRUE(rec.errors.first().startsWith(QStringLiteral("Connection refused: ")) &&
                (rec.errors.first().contains(QStringLiteral("authorized")) ||
                 rec.errors.first().contains(QStringLiteral("user name or password"))))
        << rec.errors.first().toStdString();
    EXPECT_FALSE(rec.errors.first().contains(badPassword));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(client.disconnectFromBroker(10000));
    // The client is between attempts or in the middle of one, and the disconnect must not wait for
    // another round.
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(MqttClient, ReconnectsAndSubscribesAgainAfterABrokerRestart)
{
    OwnBroker broker;
    MqttClient client;
    client.setBroker(QStringLiteral("127.0.0.1"), broker.port());
    client.setCredentials(OwnBroker::user(), OwnBroker::password());
    const QString topic = QStringLiteral("127.0.0.1/usr/7");
    client.setTopic(topic);
    std::atomic<int> idCalls{0};
    client.setClientIdProvider([&] { return QStringLiteral("zaruruzeza_vyq%1").arg(++idCalls); });
    Recorder rec;
    rec.attach(client);

    // The broker is away at first: the client keeps trying every second.
    client.connectToBroker();
    // The second id is requested only after the first attempt failed, so by now there is an error
    // to report. Repeated failures of the same kind must still give a single report.
    ASSERT_TRUE(waitFor([&] { return idCalls >= 2; }, 3000));
    EXPECT_EQ(rec.connects, 0);
    ASSERT_EQ(rec.errors.size(), 1) << rec.errors.join('\n').toStdString();
    EXPECT_TRUE(rec.errors.first().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << rec.errors.first().toStdString();

    ASSERT_TRUE(broker.start());
    QElapsedTimer t;
    t.start();
    // With a try every second, two seconds are enough for the next attempt to find the broker.
    ASSERT_TRUE(waitFor([&] { return rec.subscribed >= 1; }, 2000)) << rec.errors.join('\n').toStdString();

    int lost = 0;
    // Connected only after the first subscription, so the failed attempts made before the broker
    // started are not counted.
    QObject::connect(&client, &MqttClient::disconnected, [&] { ++lost; });
    broker.stop();
    ASSERT_TRUE(waitFor([&] { return lost >= 1; }, 3000));
    EXPECT_FALSE(client.isConnected());
    waitFor([] { return false; }, 1500); // a few failed attempts while it is away
    ASSERT_TRUE(broker.start());
    t.restart();
    // The counter runs over the whole test, so 2 means a second subscription, made after the
    // restart without any call from the test.
    ASSERT_TRUE(waitFor([&] { return rec.subscribed >= 2; }, 2000)) << rec.errors.join('\n').toStdString();
    EXPECT_LE(t.elapsed(), 2000);

    // A new id on every connect, and the new subscription delivers.
    ASSERT_EQ(rec.ids.size(), 2);
    EXPECT_NE(rec.ids.at(0), rec.ids.at(1));
    // Built only now, because a publisher from before the restart would have lost its connection.
    Publisher pub(QStringLiteral("127.0.0.1"), broker.port(), OwnBroker::user(), OwnBroker::password());
    ASSERT_TRUE(pub.ok());
    pub.publish(topic, "after restart");
    // Nothing was published earlier in this test, so the first payload is the one just sent.
    ASSERT_TRUE(waitFor([&] { return !rec.payloads.isEmpty(); }, 3000));
    EXPECT_EQ(rec.payloads.last(), QByteArray("after restart"));
    // The broker's close was reported in the text the error log drops.
    EXPECT_TRUE(rec.errors.contains(QStringLiteral("Connection Closed Gracefully."))) << rec.errors.join('\n').toStdString();
    for (const QString &e : rec.errors)
        EXPECT_FALSE(e.contains(OwnBroker::password()));
    EXPECT_TRUE(client.disconnectFromBroker(10000));
}

TEST(MqttClient, DisconnectIsBoundedWhileTheBrokerIsAway)
{
    MqttClient client;
    client.setBroker(QStringLiteral("127.0.0.1"), freePort());
    client.connectToBroker();
    // Lets the first attempt fail, so the disconnect falls into the pause before the next one.
    waitFor([] { return false; }, 300);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(client.disconnectFromBroker(10000));
    // After 300 ms about 700 ms of the one-second pause are left, so staying under 500 ms needs a
    // disconnect that cuts the pause short.
    EXPECT_LT(t.elapsed(), 500);
}

TEST(MqttClient, NonUtf8PayloadsReachTheParserAndAreRefused)
{
    ZRZ_REQUIRE_SANDBOX();
    const QString topic = QStringLiteral("127.0.0.1/usr/utf8-%1").arg(QCoreApplication::applicationPid());
    MqttClient client;
    sandboxClient(client, topic);
    Recorder rec;
    rec.attach(client);
    client.connectToBroker();
    ASSERT_TRUE(waitFor([&] { return rec.subscribed > 0; }, 5000)) << rec.errors.join('\n').toStdString();

    const QByteArray good = "POSICION,864507031245871,1,-12.05,-76.95,30,90,05/03/2024 14:05:09,0,13.6,4.1,0,"
                            "000010000000,0,0,0";
    QByteArray latin1 = good;
    // Byte D1 is Ñ in Latin-1. In UTF-8 it opens a two-byte sequence, and the A after it cannot
    // continue one. The literal is split because A is also a hex digit and would become part of
    // the escape.
    latin1.replace("POSICION", "SE\xd1" "AL");
    QByteArray cut = good;
    // E2 82 begins a three-byte sequence, such as the euro sign E2 82 AC, so this payload is valid
    // up to its last character, which is cut off.
    cut.append("\xe2\x82");
    Publisher pub = sandboxPublisher();
    ASSERT_TRUE(pub.ok());
    // The good payload goes between the two bad ones, so it also shows that a refused one does not
    // disturb the next.
    for (const QByteArray &p : {latin1, good, cut})
        ASSERT_TRUE(pub.publish(topic, p));
    ASSERT_TRUE(waitFor([&] { return rec.payloads.size() >= 3; }, 5000));
    // The bytes arrive as sent; only the parser decides.
    EXPECT_EQ(rec.payloads.at(0), latin1);
    EXPECT_EQ(rec.payloads.at(2), cut);
    const LiveFrame::Parsed a = LiveFrame::parsePayload(rec.payloads.at(0));
    const LiveFrame::Parsed b = LiveFrame::parsePayload(rec.payloads.at(1));
    const LiveFrame::Parsed c = LiveFrame::parsePayload(rec.payloads.at(2));
    EXPECT_EQ(a.outcome, LiveFrame::Outcome::Invalid);
    // The reason must name the encoding; a refusal over some field would not prove that the bytes
    // were checked.
    EXPECT_TRUE(a.reason.contains(QStringLiteral("UTF-8"))) << a.reason.toStdString();
    EXPECT_TRUE(b.hasFrame()) << b.reason.toStdString();
    EXPECT_EQ(c.outcome, LiveFrame::Outcome::Invalid);
    EXPECT_TRUE(client.disconnectFromBroker(10000));
}

TEST(MqttClient, SimulatorFramesArriveAndParse)
{
    ZRZ_REQUIRE_SANDBOX();
    const QString simulator = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/simulator/simulator");
    // The simulator is a separate program, so its absence skips the test instead of failing it.
    if (!QFile::exists(simulator))
        GTEST_SKIP() << "simulator not built";
    const QString user = QStringLiteral("sim%1").arg(QCoreApplication::applicationPid());
    MqttClient client;
    // The topic ends in the same user that the simulator receives below, together with the same
    // topic host; if they differed, nothing would arrive.
    sandboxClient(client, QStringLiteral("127.0.0.1/usr/") + user);
    Recorder rec;
    rec.attach(client);
    client.connectToBroker();
    ASSERT_TRUE(waitFor([&] { return rec.subscribed > 0; }, 5000));

    QProcess sim;
    sim.start(simulator, {QStringLiteral("--env"), qEnvironmentVariable("ZRZ_SANDBOX_ENV"), QStringLiteral("--ids"),
                          QStringLiteral("SIM-1,SIM-2,SIM-3"), QStringLiteral("--user"), user,
                          QStringLiteral("--topic-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--rate"),
                          QStringLiteral("2000"), QStringLiteral("--count"), QStringLiteral("3000"),
                          QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--quiet")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // Waiting through waitFor() keeps handling events, so messages are taken in while the
    // simulator is still sending.
    ASSERT_TRUE(waitFor([&] { return sim.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    // The last messages can still be on their way when the process ends, so the full count gets a
    // wait of its own.
    ASSERT_TRUE(waitFor([&] { return rec.payloads.size() >= 3000; }, 10000)) << rec.payloads.size();
    QSet<QString> ids;
    for (const QByteArray &p : std::as_const(rec.payloads)) {
        const LiveFrame::Parsed f = LiveFrame::parsePayload(p);
        ASSERT_TRUE(f.hasFrame()) << p.toStdString() << ": " << f.reason.toStdString();
        EXPECT_EQ(f.frame.status.size(), 12);
        // Any event other than POSICION must carry an alert flag different from "0"; a plain
        // position may have either value.
        EXPECT_TRUE(f.frame.eventName == QLatin1String("POSICION") || f.frame.alertFlag != QLatin1String("0"))
            << p.toStdString();
        ids.insert(f.frame.id);
    }
    // Comparing whole sets shows both that each of the three ids sent something and that no other
    // id appeared.
    EXPECT_EQ(ids, (QSet<QString>{QStringLiteral("SIM-1"), QStringLiteral("SIM-2"), QStringLiteral("SIM-3")}));
    EXPECT_TRUE(client.disconnectFromBroker(10000));
}
