#pragma once
// A map tile server: an XYZ URL template with its zoom range, the settings key of its API key,
// and, for servers that hand out tiles per session (Google), the session request and styles.
#include <QList>
#include <QString>
#include <QStringList>

struct TileSource {
    QString id;             // cache folder name, letters, digits, '_' and '-'
    QString name;           // text of the map selector
    QString urlTemplate;    // {z} {x} {y}, {s} subdomain, {key}, {session}
    QStringList subdomains;
    int minZoom = 0;
    int maxZoom = 19;
    QString keySetting;     // Settings key of the API key; empty when the server needs none
    bool diskCache = true;
    // Session servers: POST to sessionUrl ({key}) with the style, then {session} in tiles.
    QString sessionUrl;
    QString mapStyle;       // "roadmap", "satellite"
    QString styles;         // JSON array of style rules, empty for none
    bool roadOverlay = false;
    bool traffic = false;

    bool isNull() const { return urlTemplate.isEmpty(); }
    bool needsSession() const { return !sessionUrl.isEmpty(); }
    // The same server with the traffic layer switched on or off (session servers only; traffic
    // tiles change by the minute and are kept in memory only).
    TileSource withTraffic(bool on) const;
    // Folder of this source inside the cache (the id, reduced to safe characters).
    QString cacheId() const;
    QString tileUrl(int z, int x, int y, const QString &key, const QString &session = {}) const;
    QString sessionRequestUrl(const QString &key) const;
    QByteArray sessionBody() const;
};

namespace TileSources {
// The tile servers of the main map's selector, in its order (the first is the start).
QList<TileSource> mainMap();
TileSource openStreetMap();
TileSource openStreetMapFrance();
// No server: the neutral background with its graticule only.
TileSource none();
} // namespace TileSources
