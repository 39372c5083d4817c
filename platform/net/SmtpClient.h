#pragma once
// SMTP over implicit TLS (TLS 1.2) through libcurl. The connection is kept between messages until
// disconnect(). A refused message carries the server's reply; nothing here logs or returns the
// password.
#include <QDateTime>
#include <QString>

struct SmtpOptions {
    QString host;
    int port = 465;
    QString user;
    QString password;
    QString caFile; // extra CA certificate file; empty: the system's
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 10000; // no byte for this long ends the call
};

struct SmtpMessage {
    QString from;
    QString to;
    QString subject;
    QString body;
    bool html = false;
    QDateTime date; // empty: now
};

struct SmtpResult {
    bool ok = false;
    bool connectFailed = false; // failed before the server was asked to take the message
    int replyCode = 0;          // the server's refusal code (4xx, 5xx), 0 when it refused nothing
    QString replyText;          // that refusal's text, without the code
    QString error;              // what went wrong
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpOptions options);
    ~SmtpClient();
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    bool connected() const { return m_connected; }
    SmtpResult send(const SmtpMessage &message);
    void disconnect();

    // The message as sent: headers and a base64 body, UTF-8.
    static QByteArray compose(const SmtpMessage &message);

private:
    SmtpOptions m_options;
    void *m_curl = nullptr;
    bool m_connected = false;
};
