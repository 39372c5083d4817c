/*
 * Answers map tile and session requests with generated data and keeps their paths, queries and
 * bodies for the test to examine. handle() branches on the path: a session request gets a fixed
 * token, a tile request is recorded and then answered with the configured status or image, and
 * other paths get 404. The two source builders point their URLs at these same paths.
 */
#include "FakeTileServer.h"

#include <QBuffer>
#include <QImage>
#include <QTimer>

FakeTileServer::FakeTileServer(QObject *parent)
    : QObject(parent), m_http([this](const HttpServerRequest &r) { return handle(r); })
{
    m_http.listen();
}

TileSource FakeTileServer::source(const QString &id, int maxZoom) const
{
    TileSource s;
    s.id = id;
    s.name = id;
    s.urlTemplate = baseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png");
    s.maxZoom = maxZoom;
    return s;
}

TileSource FakeTileServer::sessionSource(const QString &id, const QString &keySetting) const
{
    TileSource s = source(id);
    s.urlTemplate = baseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png?session={session}&key={key}");
    s.sessionUrl = baseUrl() + QStringLiteral("/session?key={key}");
    s.keySetting = keySetting;
    s.mapStyle = QStringLiteral("satellite");
    return s;
}

// m_inFlight is left as it is, because timers of delayed requests will still lower it. The
// configured colour, status and delay are kept too.
void FakeTileServer::reset()
{
    m_tilePaths.clear();
    m_tileQueries.clear();
    m_sessionBodies.clear();
    m_maxInFlight = 0;
}

HttpServerResponse FakeTileServer::handle(const HttpServerRequest &request)
{
    HttpServerResponse resp;
    resp.delayMs = m_delayMs;
    const QString path = request.path();
    const int q = request.target.indexOf('?');
    const QString query = q >= 0 ? QString::fromLatin1(request.target.mid(q + 1)) : QString();
    if (path == QLatin1String("/session")) {
        m_sessionBodies.append(request.body);
        resp.body = R"({"session":"tok123","expiry":"4102444800","tileWidth":256,"tileHeight":256})";
        return resp;
    }
    if (!path.startsWith(QLatin1String("/tiles/"))) {
        resp.status = 404;
        return resp;
    }
    m_tilePaths.append(path);
    m_tileQueries.append(query);
    // A delayed tile counts as in flight until its timer fires, so three requests arriving within
    // one delay raise the maximum to 3. Without a delay no overlap is measured and the maximum is
    // just at least 1.
    if (m_delayMs > 0) {
        m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
        QTimer::singleShot(m_delayMs, this, [this] { --m_inFlight; });
    } else {
        m_maxInFlight = std::max(m_maxInFlight, 1);
    }
    resp.status = m_status;
    // The request has already been recorded, so failed tiles count in tileRequests().
    if (m_status != 200) {
        resp.contentType = "text/plain";
        resp.body = "no";
        return resp;
    }
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(m_color);
    QBuffer buf(&resp.body);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    resp.contentType = "image/png";
    return resp;
}
