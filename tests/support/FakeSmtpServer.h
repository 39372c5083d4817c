#pragma once
// An SMTP server on loopback for tests, TLS from the first byte with a certificate made for the
// run (caFile() verifies it), on a thread of its own. It asks for a login, records every
// message, and answers each recipient and each message as the test scripts it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <mutex>

class QTcpServer;

struct FakeSmtpMessage {
    QString from;
    QStringList to;
    QByteArray data; // as received, dot-stuffing undone
};

class FakeSmtpServer {
public:
    // Reply line for a recipient, e.g. "250 OK" or "550 5.1.1 has bounced".
    using Reply = std::function<QByteArray(const QString &address)>;

    FakeSmtpServer(QString user = QStringLiteral("remitente"), QString password = QStringLiteral("secreta"));
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer &) = delete;
    FakeSmtpServer &operator=(const FakeSmtpServer &) = delete;

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString caFile() const;
    // Replies to RCPT TO and to the end of a message's data, by recipient.
    void onRecipient(Reply reply);
    void onData(Reply reply);

    QList<FakeSmtpMessage> messages() const;
    int connections() const;
    int logins() const;       // successful logins
    int failedLogins() const;
    // The TLS version of each connection that finished its handshake.
    QList<int> tlsVersions() const; // QSsl::SslProtocol values

private:
    struct Session;
    void handleLine(Session &s, const QByteArray &line);

    QTemporaryDir m_dir;
    QString m_user;
    QString m_password;
    QThread m_thread;
    QObject *m_context = nullptr;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;

    mutable std::mutex m_lock;
    Reply m_rcpt;
    Reply m_data;
    QList<FakeSmtpMessage> m_messages;
    int m_connections = 0;
    int m_logins = 0;
    int m_failedLogins = 0;
    QList<int> m_tls;
};
