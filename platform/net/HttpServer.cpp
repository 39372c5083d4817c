/*
 * Accepts TCP connections, collects each request until it is complete, passes it to the single
 * handler and writes back one response before closing. Bytes that arrive too early wait in a
 * property of their own socket, so connections don't mix. Everything runs from Qt signals on the
 * server object's thread, so a slow handler holds up the other connections.
 */
#include "HttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {
const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
constexpr int kMaxRequest = 8 * 1024 * 1024;
} // namespace

QByteArray HttpServerRequest::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated; an absent one gives an empty array.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString HttpServerRequest::path() const
{
    // The query is cut before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives "/a?b".
    QByteArray p = target;
    const int q = p.indexOf('?');
    if (q >= 0)
        p.truncate(q);
    return QUrl::fromPercentEncoding(p);
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port) { return m_server->listen(address, port); }

quint16 HttpServer::port() const { return m_server->serverPort(); }

QString HttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void HttpServer::onConnection()
{
    // Takes every connection waiting, since several may be pending by the time this runs.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void HttpServer::onReadable(QTcpSocket *socket)
{
    // readyRead can deliver any slice of a request, so parsing restarts from the stored bytes plus
    // the new ones.
    QByteArray buffer = socket->property("zrz_buffer").toByteArray() + socket->readAll();
    // The limit covers headers and body together.
    if (buffer.size() > kMaxRequest) {
        socket->abort();
        return;
    }
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("zrz_buffer", buffer);
        return;
    }
    HttpServerRequest req;
    // Splitting on the line feed leaves a carriage return at the end of each line, which trimmed()
    // removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() < 2) {
        socket->abort();
        return;
    }
    req.method = first[0];
    req.target = first[1];
    qsizetype length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // Skips lines with no colon or with nothing before it.
        if (colon <= 0)
            continue;
        req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (length < 0 || length > kMaxRequest) {
        socket->abort();
        return;
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd 50 and a length of 10, the body needs
    // 64 bytes in the buffer; at 60 only 6 have come, so it waits.
    if (buffer.size() - (headerEnd + 4) < length) {
        socket->setProperty("zrz_buffer", buffer);
        return;
    }
    req.body = buffer.mid(headerEnd + 4, length);
    socket->setProperty("zrz_buffer", QByteArray());

    const HttpServerResponse resp = m_handler ? m_handler(req) : HttpServerResponse{404, "text/plain", "no handler"};
    Q_EMIT requestHandled(req.method, req.path());
    // The socket may be gone by the time a delayed answer runs.
    QPointer<QTcpSocket> guard(socket);
    auto answer = [guard, resp] {
        if (!guard)
            return;
        if (resp.drop) {
            guard->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reason(resp.status) + "\r\n";
        out += "Content-Type: " + resp.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += resp.body;
        guard->write(out);
        guard->disconnectFromHost();
    };
    if (resp.delayMs > 0)
        QTimer::singleShot(resp.delayMs, socket, answer);
    else
        answer();
}
