#pragma once
// A tile server on loopback for the map tests: answers /tiles/{z}/{x}/{y}.png with a plain PNG
// of one colour and /session with a session token, counts what it was asked, and can be made
// slow or failing.
#include "map/TileSource.h"
#include "net/HttpServer.h"

#include <QColor>
#include <QStringList>

class FakeTileServer : public QObject {
    Q_OBJECT
public:
    explicit FakeTileServer(QObject *parent = nullptr);

    QString baseUrl() const { return m_http.baseUrl(); }
    // A plain XYZ source served here, cached under `id`.
    TileSource source(const QString &id = QStringLiteral("fake"), int maxZoom = 19) const;
    // A session source (like Google's) served here; its key is read from `keySetting`.
    TileSource sessionSource(const QString &id, const QString &keySetting) const;

    void setColor(const QColor &color) { m_color = color; }
    void setStatus(int status) { m_status = status; }
    void setDelayMs(int ms) { m_delayMs = ms; }

    int tileRequests() const { return int(m_tilePaths.size()); }
    int sessionRequests() const { return int(m_sessionBodies.size()); }
    // Paths and query strings of the tile requests, in order.
    const QStringList &tilePaths() const { return m_tilePaths; }
    const QStringList &tileQueries() const { return m_tileQueries; }
    const QList<QByteArray> &sessionBodies() const { return m_sessionBodies; }
    // Most requests that were waiting for their answer at once.
    int maxInFlight() const { return m_maxInFlight; }
    void reset();

private:
    HttpServerResponse handle(const HttpServerRequest &request);

    HttpServer m_http;
    QColor m_color = QColor(40, 120, 200);
    int m_status = 200;
    int m_delayMs = 0;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    QStringList m_tilePaths;
    QStringList m_tileQueries;
    QList<QByteArray> m_sessionBodies;
};
