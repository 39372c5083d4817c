/*
 * Runs an MQTT v5 client on a thread of its own and turns what happens there into signals on the
 * owner's thread. connectToBroker copies the settings into a Shared and starts networkThread,
 * which calls session once per connection attempt until a stop is requested. The library callbacks
 * run inside session's loop and post their events to Shared, and drain emits them from the owner's
 * event loop. Settings must be in place before connectToBroker, because a running thread keeps the
 * copies it started with.
 */
#include "MqttClient.h"

#include <QMetaObject>
#include <QPointer>

#include <mosquitto.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

// State common to the owner and the network thread. Both hold it by shared_ptr, so it outlives the
// owner when the thread has to be detached.
struct MqttClient::Shared {
    // Settings, fixed for the life of the network thread.
    std::string host;
    int port = 1883;
    std::string user;
    std::string password;
    int keepAlive = 30;
    int reconnectMs = 1000;
    std::function<QString()> idProvider;
    std::string topic;

    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    // stop, finished, stopDeadline and owner are read and written under lock once the thread runs.
    bool stop = false;
    bool finished = false;
    Clock::time_point stopDeadline;
    MqttClient *owner = nullptr; // cleared once the owner stops listening
    // Atomic because isConnected() reads it without taking the lock.
    std::atomic<bool> connected{false};

    // Network thread only.
    QString clientId;
    // Last text reported, kept so that retries failing the same way emit one error; a successful
    // connection clears it.
    QString lastError;
    // Filled by onConnect and reported by session once the loop fails.
    QString refusal;
    int disconnectReason = 0;

    bool stopRequested()
    {
        std::lock_guard<std::mutex> g(lock);
        return stop;
    }
    // Waits up to `ms`; true when a stop was requested.
    bool waitForStop(int ms)
    {
        std::unique_lock<std::mutex> g(lock);
        // The predicate covers a stop requested before the wait began as well as spurious
        // wake-ups.
        return wake.wait_for(g, std::chrono::milliseconds(ms), [this] { return stop; });
    }
    // Events for the owner's thread wait in one queue, in arrival order; one queued call takes
    // every event waiting, so a burst of messages costs the network thread a lock and a push a
    // message, not a queued call each.
    std::vector<std::function<void(MqttClient *)>> inbox;  // guarded by lock
    bool drainPosted = false;                              // guarded by lock
    // A member rather than a local of drain, so that a nested drain continues the same sequence.
    std::deque<std::function<void(MqttClient *)>> ready;   // owner's thread only
    // Weak, since a shared_ptr to itself would keep the object alive for good.
    std::weak_ptr<Shared> self;

    template <class F>
    void post(F &&f)
    {
        std::lock_guard<std::mutex> g(lock);
        // disconnectFromBroker clears owner under this same lock, so nothing is queued for it
        // afterwards.
        if (!owner)
            return;
        inbox.emplace_back(std::forward<F>(f));
        if (drainPosted)
            return;
        drainPosted = true;
        MqttClient *o = owner;
        // keep holds the Shared until the queued call runs, even if the owner has let go of it by
        // then. Qt discards the call if the owner is destroyed first.
        QMetaObject::invokeMethod(o, [o, keep = self.lock()] {
            if (keep)
                keep->drain(o);
        }, Qt::QueuedConnection);
    }
    // On the owner's thread. A handler that lets events run (and so comes back here) takes the
    // next events in order from the same queue.
    void drain(MqttClient *o)
    {
        {
            std::lock_guard<std::mutex> g(lock);
            for (auto &f : inbox)
                ready.push_back(std::move(f));
            inbox.clear();
            // Reset under the same lock that empties the inbox: an event posted later then queues
            // a new call instead of being stranded.
            drainPosted = false;
        }
        while (!ready.empty()) {
            // Taken off the queue before it is called, because the handler may re-enter drain and
            // change the queue.
            auto f = std::move(ready.front());
            ready.pop_front();
            f(o);
        }
    }
    void report(const QString &text)
    {
        if (text == lastError)
            return;
        lastError = text;
        post([text](MqttClient *o) { Q_EMIT o->errorOccurred(text); });
    }
};

namespace {

using Shared = MqttClient::Shared;

void ensureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString systemError(int err)
{
    char buf[256] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char *text = strerror_r(err, buf, sizeof buf);
    return QString::fromLocal8Bit(text ? text : buf);
}

// Socket failures that the error log drops carry the texts it knows.
QString errorText(int rc, int err)
{
    // err counts only for MOSQ_ERR_ERRNO; the other codes speak for themselves.
    switch (rc) {
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("Connection Closed Gracefully.");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("Connection timed out");
    case MOSQ_ERR_ERRNO:
        if (err == ECONNRESET || err == EPIPE)
            return QStringLiteral("Connection reset by peer.");
        if (err == ETIMEDOUT)
            return QStringLiteral("Connection timed out");
        if (err == ENOTCONN)
            return QStringLiteral("Socket is not connected");
        return systemError(err);
    default:
        return QString::fromUtf8(mosquitto_strerror(rc));
    }
}

void onConnect(mosquitto *m, void *obj, int rc, int, const mosquitto_property *)
{
    auto *s = static_cast<Shared *>(obj);
    if (rc != 0) {
        s->refusal = QStringLiteral("Connection refused: ") + QString::fromUtf8(mosquitto_reason_string(rc));
        return;
    }
    s->connected = true;
    // Lets a failure already reported before this connection be reported again after it.
    s->lastError.clear();
    // Posted before subscribing, so the owner sees connected ahead of subscribed or a subscription
    // error.
    s->post([id = s->clientId](MqttClient *o) { Q_EMIT o->connected(id); });
    if (!s->topic.empty()) {
        const int src = mosquitto_subscribe_v5(m, nullptr, s->topic.c_str(), 0, 0, nullptr);
        if (src != MOSQ_ERR_SUCCESS)
            s->report(QStringLiteral("Subscribe failed: ") + QString::fromUtf8(mosquitto_strerror(src)));
    }
}

void onSubscribe(mosquitto *, void *obj, int, int count, const int *granted, const mosquitto_property *)
{
    auto *s = static_cast<Shared *>(obj);
    // Codes from 0x80 up are refusals. The count is tested first, so granted[0] is not read from
    // an empty list.
    if (count < 1 || granted[0] >= 0x80) {
        s->report(QStringLiteral("Subscription refused: ") +
                  QString::fromUtf8(mosquitto_reason_string(count < 1 ? 0x80 : granted[0])));
        return;
    }
    s->post([topic = QString::fromStdString(s->topic)](MqttClient *o) { Q_EMIT o->subscribed(topic); });
}

void onMessage(mosquitto *, void *obj, const mosquitto_message *msg, const mosquitto_property *)
{
    auto *s = static_cast<Shared *>(obj);
    QString topic = QString::fromUtf8(msg->topic ? msg->topic : "");
    // Copied here because the library owns the message only for the duration of the callback.
    QByteArray payload(static_cast<const char *>(msg->payload), msg->payload ? msg->payloadlen : 0);
    s->post([topic = std::move(topic), payload = std::move(payload)](MqttClient *o) {
        Q_EMIT o->messageReceived(topic, payload);
    });
}

void onDisconnect(mosquitto *, void *obj, int rc, const mosquitto_property *)
{
    static_cast<Shared *>(obj)->disconnectReason = rc;
}

// One connection attempt and, when it succeeds, the life of that connection.
void session(mosquitto *m, Shared *s)
{
    QString id;
    // The provider runs on the network thread. If it throws, the id is empty, the library gets a
    // null id, and the connected signal carries an empty one.
    if (s->idProvider) {
        try {
            id = s->idProvider();
        } catch (...) {
            id.clear();
        }
    }
    const QByteArray idBytes = id.toUtf8();
    s->clientId = id;
    s->refusal.clear();
    s->disconnectReason = 0;
    // Clean start on every connect; the id is new each time.
    if (mosquitto_reinitialise(m, idBytes.isEmpty() ? nullptr : idBytes.constData(), true, s) != MOSQ_ERR_SUCCESS) {
        s->report(QStringLiteral("Invalid client id"));
        return;
    }
    // Reinitialising resets the client, so options, callbacks and credentials are set again for
    // each attempt.
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m, onConnect);
    mosquitto_subscribe_v5_callback_set(m, onSubscribe);
    mosquitto_message_v5_callback_set(m, onMessage);
    mosquitto_disconnect_v5_callback_set(m, onDisconnect);
    if (!s->user.empty())
        mosquitto_username_pw_set(m, s->user.c_str(), s->password.c_str());

    // Cleared so that an older errno is not taken for the cause of this failure.
    errno = 0;
    int rc = mosquitto_connect_async(m, s->host.c_str(), s->port, s->keepAlive);
    if (rc != MOSQ_ERR_SUCCESS) {
        s->report(errorText(rc, errno));
        return;
    }
    bool disconnectSent = false;
    Clock::time_point deadline;
    for (;;) {
        // On a stop, DISCONNECT is sent once and the loop goes on turning so it can leave, until
        // the connection ends or the deadline passes.
        if (!disconnectSent && s->stopRequested()) {
            {
                std::lock_guard<std::mutex> g(s->lock);
                deadline = s->stopDeadline;
            }
            disconnectSent = true;
            if (mosquitto_disconnect(m) != MOSQ_ERR_SUCCESS)
                break;
        }
        if (disconnectSent && Clock::now() >= deadline)
            break;
        errno = 0;
        // The 100 ms wait also bounds how long an idle connection takes to notice a stop.
        rc = mosquitto_loop(m, 100, 1);
        // Saved at once, since the calls below may overwrite errno.
        const int err = errno;
        // The loop reads one message a wake-up: what the socket already holds is read at once. A
        // failure here is left to the next turn of the loop, which reports it as usual.
        int waiting = 0;
        while (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m) >= 0 && ioctl(mosquitto_socket(m), FIONREAD, &waiting) == 0
               && waiting > 0 && !s->stopRequested()) {
            if (mosquitto_loop_read(m, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            // The end of a requested disconnect is not an error. Otherwise the most specific cause
            // wins: the broker's refusal, then its disconnect reason, then the socket error.
            if (!disconnectSent) {
                if (!s->refusal.isEmpty())
                    s->report(s->refusal);
                else if (s->disconnectReason >= 0x80)
                    s->report(QStringLiteral("Disconnected by the broker: ") +
                              QString::fromUtf8(mosquitto_reason_string(s->disconnectReason)));
                else
                    s->report(errorText(rc, err));
            }
            break;
        }
    }
    // Only an attempt that had connected emits disconnected; a refused one gives just the error.
    if (s->connected.exchange(false))
        s->post([](MqttClient *o) { Q_EMIT o->disconnected(); });
}

void networkThread(std::shared_ptr<Shared> s)
{
    mosquitto *m = mosquitto_new(nullptr, true, s.get());
    if (!m) {
        s->report(QStringLiteral("Cannot create the MQTT client"));
    } else {
        bool first = true;
        while (!s->stopRequested()) {
            // The first attempt starts at once; later ones wait reconnectMs, which a stop cuts
            // short.
            if (!first && s->waitForStop(s->reconnectMs))
                break;
            first = false;
            session(m, s.get());
        }
        mosquitto_destroy(m);
    }
    // finished is set after the client is destroyed, so a caller that sees it knows the library
    // work is over.
    std::lock_guard<std::mutex> g(s->lock);
    s->finished = true;
    s->wake.notify_all();
}

} // namespace

MqttClient::MqttClient(QObject *parent) : QObject(parent) {}

MqttClient::~MqttClient()
{
    disconnectFromBroker();
}

void MqttClient::setBroker(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

void MqttClient::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void MqttClient::setKeepAlive(int seconds) { m_keepAlive = seconds; }

void MqttClient::setReconnectInterval(int ms) { m_reconnectMs = ms; }

void MqttClient::setClientIdProvider(std::function<QString()> provider) { m_idProvider = std::move(provider); }

void MqttClient::setTopic(const QString &topic) { m_topic = topic; }

void MqttClient::connectToBroker()
{
    // Does nothing while a thread is running; new settings need a disconnect first.
    if (m_shared)
        return;
    ensureLibrary();
    auto s = std::make_shared<Shared>();
    s->host = m_host.toStdString();
    s->port = m_port;
    s->user = m_user.toStdString();
    s->password = m_password.toStdString();
    s->keepAlive = m_keepAlive;
    s->reconnectMs = m_reconnectMs;
    s->idProvider = m_idProvider;
    s->topic = m_topic.toStdString();
    s->owner = this;
    s->self = s;
    m_shared = s;
    // Started last, because the thread reads the settings without a lock. It gets its own
    // shared_ptr.
    s->thread = std::thread(networkThread, s);
}

// Blocks the caller for up to timeoutMs and returns whether the thread ended in that time; true as
// well when none was running.
bool MqttClient::disconnectFromBroker(int timeoutMs)
{
    if (!m_shared)
        return true;
    // Leaves m_shared null, so isRunning() turns false and a new connection can be started even if
    // the old thread lingers.
    std::shared_ptr<Shared> s = std::move(m_shared);
    const auto timeout = std::chrono::milliseconds(std::max(0, timeoutMs));
    bool done = false;
    {
        std::unique_lock<std::mutex> g(s->lock);
        // Set under one lock with the deadline, so session finds a valid deadline once it sees the
        // stop. With 1000 ms, the thread gives up at 900 and has 100 left to clean up.
        s->stop = true;
        // The thread gives up on the DISCONNECT a little before the caller stops waiting.
        s->stopDeadline = Clock::now() + timeout * 9 / 10;
        s->wake.notify_all();
        done = s->wake.wait_for(g, timeout, [&] { return s->finished; });
        // Cleared even after a time-out, so a thread still running can't post to an owner that may
        // be gone.
        s->owner = nullptr;
    }
    if (done)
        s->thread.join();
    else
        s->thread.detach();
    return done;
}

bool MqttClient::isRunning() const { return m_shared != nullptr; }

bool MqttClient::isConnected() const { return m_shared && m_shared->connected; }
