#pragma once
// A loopback HTTP server for tests, on a thread of its own (so the test thread may block in a
// call): handlers by path, answers that can be delayed, stalled or dropped, every request
// recorded with its arrival time, and the number of requests waiting for their answer.
// Handlers run on the server's thread.
#include "net/HttpServer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QThread>
#include <QUrlQuery>
#include <functional>
#include <mutex>

struct FakeHttpCall {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray target; // raw path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 atMs = 0; // since the server started
    QByteArray header(const QByteArray &name) const;
};

class FakeHttpServer {
public:
    using Handler = std::function<HttpServerResponse(const FakeHttpCall &)>;

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    // Answers requests for `path` (any method); other paths get 404.
    void route(const QString &path, Handler handler);
    QString baseUrl() const { return m_baseUrl; }

    QList<FakeHttpCall> calls(const QString &path = {}) const;
    int count(const QString &path = {}) const;
    // Requests received and not yet answered (a stalled one counts until its answer time).
    int inFlight() const;
    int maxInFlight() const;
    void reset();
    // Waits (without an event loop of the caller) until `n` requests for `path` arrived.
    bool waitForCalls(int n, int timeoutMs, const QString &path = {}) const;

    static HttpServerResponse reply(int status, const QByteArray &body, int delayMs = 0,
                                    const QByteArray &contentType = "text/xml; charset=UTF-8");
    // Never answers in a test's time; the connection stays open until the client gives up.
    static HttpServerResponse stall();
    // Closes the connection without an answer (QNetworkAccessManager then sends a GET once more
    // on a new connection).
    static HttpServerResponse drop();
    // An address on loopback where nothing listens.
    static QString closedUrl();

private:
    HttpServerResponse handle(const HttpServerRequest &request);

    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    HttpServer *m_http = nullptr; // lives on m_thread
    QString m_baseUrl;
    QElapsedTimer m_clock;

    mutable std::mutex m_lock;
    QHash<QString, Handler> m_routes;
    QList<FakeHttpCall> m_calls;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    int m_generation = 0;
};
