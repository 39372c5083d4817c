#pragma once
// MQTT 5 subscriber over libmosquitto: plain TCP, user and password, QoS 0, clean start, a new
// client id before every connect, the topic subscribed after every connect, and a reconnect at a
// fixed interval while the broker is away. The network loop runs on a thread of its own; every
// event reaches the thread that owns this object through queued signals, in arrival order.
// Nothing is ever published. The password is never logged or put in an error text.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(QObject *parent = nullptr);
    // Disconnects with the default time-out when still running.
    ~MqttClient() override;

    // Settings, read at connectToBroker(); changes apply to the next connectToBroker().
    void setBroker(const QString &host, int port);
    void setCredentials(const QString &user, const QString &password);
    void setKeepAlive(int seconds);            // default 30
    void setReconnectInterval(int ms);         // default 1000; every attempt, without limit
    // Called on the network thread before every connect (so it must be thread-safe); an empty
    // result or no provider lets libmosquitto pick a random id.
    void setClientIdProvider(std::function<QString()> provider);
    // Subscribed at QoS 0 after every connect; empty: nothing is subscribed.
    void setTopic(const QString &topic);

    // Starts the network thread, which connects and keeps reconnecting; returns at once.
    // Does nothing when already started.
    void connectToBroker();
    // Sends DISCONNECT and stops the network thread, waiting at most `timeoutMs`. True when the
    // thread ended in time; otherwise it is left to end on its own and sends no more events.
    bool disconnectFromBroker(int timeoutMs = 10000);

    bool isRunning() const;
    // True between a successful CONNACK and the loss of the connection.
    bool isConnected() const;

Q_SIGNALS:
    // CONNACK accepted; `clientId` is the id this connection used.
    void connected(const QString &clientId);
    // The broker granted the subscription to `topic`.
    void subscribed(const QString &topic);
    // A connection that had been accepted ended (lost or closed).
    void disconnected();
    // One received message, its payload as sent.
    void messageReceived(const QString &topic, const QByteArray &payload);
    // A transport or protocol failure. Repeated identical texts between two successful
    // connects are reported once.
    void errorOccurred(const QString &text);

public:
    struct Shared;

private:
    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 1883;
    QString m_user;
    QString m_password;
    int m_keepAlive = 30;
    int m_reconnectMs = 1000;
    std::function<QString()> m_idProvider;
    QString m_topic;
    std::shared_ptr<Shared> m_shared;
};
