/*
 * Serves HTTP from a thread with its own event loop and records requests under a lock, so the test
 * thread can read them while others are being handled. A request reaches handle(), which logs it,
 * picks a handler by exact path and returns that handler's response, while a timer keeps the
 * in-flight count raised for the response's delay. Construction and destruction hand their work to
 * the server thread and block until it is done.
 */
#include "FakeHttpServer.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

QByteArray FakeHttpCall::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

FakeHttpServer::FakeHttpServer()
{
    m_clock.start();
    m_thread.setObjectName(QStringLiteral("FakeHttpServer"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // The lambda runs on m_thread because m_context lives there, so the server and its sockets
    // belong to that thread. Blocking makes m_baseUrl ready when the constructor returns; it stays
    // empty if listening fails.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_http = new HttpServer([this](const HttpServerRequest &r) { return handle(r); });
            if (m_http->listen())
                m_baseUrl = m_http->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    // The server is deleted on its own thread while that loop still runs. Only then is the thread
    // stopped, and m_context goes last, when nothing can run on it any more.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_http;
            m_http = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void FakeHttpServer::route(const QString &path, Handler handler)
{
    std::lock_guard guard(m_lock);
    m_routes.insert(path, std::move(handler));
}

HttpServerResponse FakeHttpServer::handle(const HttpServerRequest &request)
{
    FakeHttpCall call;
    call.method = request.method;
    call.path = request.path();
    call.target = request.target;
    const int q = request.target.indexOf('?');
    if (q >= 0)
        call.query = QUrlQuery(QString::fromUtf8(request.target.mid(q + 1)));
    call.headers = request.headers;
    call.body = request.body;
    call.atMs = m_clock.elapsed();

    // The handler is copied under the lock and called after its release, so it may itself use
    // calls() or route() without blocking on m_lock.
    Handler handler;
    int generation = 0;
    {
        std::lock_guard guard(m_lock);
        m_calls.append(call);
        handler = m_routes.value(call.path);
        m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
        generation = m_generation;
    }
    HttpServerResponse resp = handler ? handler(call) : reply(404, "not found");
    // Counted as waiting until its answer goes out (or the connection is dropped).
    QTimer::singleShot(resp.drop ? 0 : std::max(0, resp.delayMs), m_http, [this, generation] {
        std::lock_guard guard(m_lock);
        if (generation == m_generation)
            --m_inFlight;
    });
    return resp;
}

QList<FakeHttpCall> FakeHttpServer::calls(const QString &path) const
{
    std::lock_guard guard(m_lock);
    if (path.isEmpty())
        return m_calls;
    QList<FakeHttpCall> out;
    for (const auto &c : m_calls)
        if (c.path == path)
            out.append(c);
    return out;
}

int FakeHttpServer::count(const QString &path) const { return int(calls(path).size()); }

int FakeHttpServer::inFlight() const
{
    std::lock_guard guard(m_lock);
    return m_inFlight;
}

int FakeHttpServer::maxInFlight() const
{
    std::lock_guard guard(m_lock);
    return m_maxInFlight;
}

// Routes are kept. Timers of earlier requests may still be pending, and the new generation makes
// them leave the counter alone: with one stalled request, the count goes from 1 to 0 here and
// would drop to -1 when its timer fired.
void FakeHttpServer::reset()
{
    std::lock_guard guard(m_lock);
    m_calls.clear();
    m_inFlight = 0;
    m_maxInFlight = 0;
    ++m_generation;
}

bool FakeHttpServer::waitForCalls(int n, int timeoutMs, const QString &path) const
{
    QElapsedTimer t;
    t.start();
    // Polls every 5 ms and accepts more than `n` calls. Calls recorded before the wait began count
    // too, unless reset() cleared them.
    while (count(path) < n) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

HttpServerResponse FakeHttpServer::reply(int status, const QByteArray &body, int delayMs, const QByteArray &contentType)
{
    HttpServerResponse r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    r.contentType = contentType;
    return r;
}

// The delay is 600000 ms, ten minutes, and the request stays in the in-flight count that long
// unless reset() is called.
HttpServerResponse FakeHttpServer::stall() { return reply(200, {}, 10 * 60 * 1000); }

HttpServerResponse FakeHttpServer::drop()
{
    HttpServerResponse r;
    r.drop = true;
    return r;
}

// The system picks a free port for the probe, and closing the probe leaves that port without a
// listener.
QString FakeHttpServer::closedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
