#pragma once
// A small HTTP/1.1 server on loopback for the development stand-ins and the tests: one handler
// answers every request; an answer can be delayed (a stalled server) or dropped.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct HttpServerRequest {
    QByteArray method;
    QByteArray target; // raw path and query, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
    QString path() const; // decoded path without the query
};

struct HttpServerResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    int delayMs = 0;      // wait before answering
    bool drop = false;    // close the connection without an answer
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpServerResponse(const HttpServerRequest &)>;
    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;
    // Listens on `port` (0: a free one); returns false when it cannot.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // http://127.0.0.1:<port>

Q_SIGNALS:
    void requestHandled(const QByteArray &method, const QString &path);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    Handler m_handler;
    QTcpServer *m_server = nullptr;
};
