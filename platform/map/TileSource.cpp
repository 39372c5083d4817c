/*
 * Describes the map servers the program offers and turns those descriptions into request addresses
 * and session bodies. The helpers google() and plain() fill in a TileSource, and TileSources hands
 * out the finished values. For a session server, sessionRequestUrl() and sessionBody() form the
 * request for a token, which tileUrl() then puts into each tile address. The id matters beyond
 * display: cacheId() derives the cache name from it, so sources with different pictures need
 * different ids.
 */
#include "TileSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
const QString kGoogleTiles = QStringLiteral("https://tile.googleapis.com/v1/2dtiles/{z}/{x}/{y}?session={session}&key={key}");
const QString kGoogleSession = QStringLiteral("https://tile.googleapis.com/v1/createSession?key={key}");
// Names of settings, not keys; the loader reads the key itself from Settings under this name.
const QString kGoogleKey = QStringLiteral("mapas/google_key");
const QString kHereKey = QStringLiteral("mapas/here_key");

// Labels, roads, administrative labels and transit switched off over the imagery.
QString satelliteStyles()
{
    // Builds one rule that hides `feature`. With a null `element` the elementType is left out, so
    // the rule covers the whole feature, as for transit.
    auto rule = [](const char *feature, const char *element) {
        QJsonObject o;
        o.insert(QStringLiteral("featureType"), QString::fromLatin1(feature));
        if (element)
            o.insert(QStringLiteral("elementType"), QString::fromLatin1(element));
        QJsonObject off;
        off.insert(QStringLiteral("visibility"), QStringLiteral("off"));
        o.insert(QStringLiteral("stylers"), QJsonArray{off});
        return o;
    };
    const QJsonArray rules{rule("all", "labels"), rule("road", "geometry"), rule("road", "labels"),
                           rule("administrative", "labels"), rule("transit", nullptr)};
    // Kept as text in TileSource::styles; sessionBody() parses it back into an array.
    return QString::fromUtf8(QJsonDocument(rules).toJson(QJsonDocument::Compact));
}

TileSource google(const char *id, const char *name, const char *style, bool withStyles, bool traffic)
{
    TileSource s;
    s.id = QString::fromLatin1(id);
    s.name = QString::fromUtf8(name);
    s.urlTemplate = kGoogleTiles;
    s.sessionUrl = kGoogleSession;
    s.keySetting = kGoogleKey;
    s.minZoom = 0;
    s.maxZoom = 20;
    s.mapStyle = QString::fromLatin1(style);
    // Both satellite variants ask for the road layer. What sets them apart is withStyles, whose
    // rules hide the roads and labels of that layer again.
    s.roadOverlay = s.mapStyle == QLatin1String("satellite");
    if (withStyles)
        s.styles = satelliteStyles();
    return s.withTraffic(traffic);
}

// A server without a session. The settings key stays empty, and the disk cache and lowest zoom
// keep their defaults.
TileSource plain(const char *id, const char *name, const char *url, int maxZoom, QStringList subdomains = {})
{
    TileSource s;
    s.id = QString::fromLatin1(id);
    s.name = QString::fromUtf8(name);
    s.urlTemplate = QString::fromLatin1(url);
    s.maxZoom = maxZoom;
    s.subdomains = std::move(subdomains);
    return s;
}
} // namespace

TileSource TileSource::withTraffic(bool on) const
{
    // Returns an unchanged copy for servers without sessions, or when the layer already is as
    // asked, so the suffix is never added twice.
    if (!needsSession() || traffic == on)
        return *this;
    TileSource s = *this;
    s.traffic = on;
    s.diskCache = !on;
    // Traffic needs an id of its own, or its tiles and session would be mixed up with the plain
    // ones: google_roadmap becomes google_roadmap_trafico, and switching off cuts the suffix
    // again.
    const QString suffix = QStringLiteral("_trafico");
    if (on)
        s.id = id + suffix;
    else if (id.endsWith(suffix))
        s.id = id.chopped(suffix.size());
    return s;
}

QString TileSource::cacheId() const
{
    QString out;
    for (QChar c : id) {
        // isLetterOrNumber() accepts accented letters too, hence the limit to ASCII. "Google
        // Híbrido" becomes "googlehbrido"; dots and slashes are dropped, so the result is always a
        // single folder name.
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out.append(c.toLower());
        else if (c == QLatin1Char('_') || c == QLatin1Char('-'))
            out.append(c);
    }
    // Ids with nothing usable in them all share this one name.
    return out.isEmpty() ? QStringLiteral("tiles") : out;
}

QString TileSource::tileUrl(int z, int x, int y, const QString &key, const QString &session) const
{
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(z));
    url.replace(QLatin1String("{x}"), QString::number(x));
    url.replace(QLatin1String("{y}"), QString::number(y));
    if (!subdomains.isEmpty())
        url.replace(QLatin1String("{s}"), subdomains.at((x + y) % subdomains.size()));
    // Percent-encoding also covers braces, so a key can't bring in a {session} marker for the next
    // replacement.
    url.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    url.replace(QLatin1String("{session}"), QString::fromLatin1(QUrl::toPercentEncoding(session)));
    return url;
}

QString TileSource::sessionRequestUrl(const QString &key) const
{
    QString url = sessionUrl;
    url.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    return url;
}

QByteArray TileSource::sessionBody() const
{
    QJsonObject o;
    // Without a style the body asks for the road map.
    o.insert(QStringLiteral("mapType"), mapStyle.isEmpty() ? QStringLiteral("roadmap") : mapStyle);
    o.insert(QStringLiteral("language"), QStringLiteral("es"));
    o.insert(QStringLiteral("region"), QStringLiteral("ES"));
    QJsonArray layers;
    if (roadOverlay)
        layers.append(QStringLiteral("layerRoadmap"));
    if (traffic)
        layers.append(QStringLiteral("layerTraffic"));
    // layerTypes and styles are sent only when there is something to put in them.
    if (!layers.isEmpty())
        o.insert(QStringLiteral("layerTypes"), layers);
    if (!styles.isEmpty())
        o.insert(QStringLiteral("styles"), QJsonDocument::fromJson(styles.toUtf8()).array());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QList<TileSource> TileSources::mainMap()
{
    TileSource here = plain("here", "Here", "https://maps.hereapi.com/v3/base/mc/{z}/{x}/{y}/png8?apiKey={key}", 20);
    // Set afterwards because plain() takes no settings key.
    here.keySetting = kHereKey;
    return {
        openStreetMap(),
        google("google_roadmap", "Google Maps", "roadmap", false, false),
        google("google_satelital", "Google Satelital", "satellite", true, false),
        google("google_hibrido", "Google Híbrido", "satellite", false, false),
        google("google_roadmap", "Google Tráfico", "roadmap", false, true),
        plain("arcgis_topo", "ArcGis",
              "https://server.arcgisonline.com/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}", 19),
        plain("arcgis_imagery", "Opw",
              "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}", 19),
        plain("opentopomap", "Topomap", "https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png", 17,
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
        here,
    };
}

TileSource TileSources::openStreetMap()
{
    return plain("osm", "OpenStreetMap", "https://tile.openstreetmap.org/{z}/{x}/{y}.png", 19);
}

TileSource TileSources::openStreetMapFrance()
{
    return plain("osm_fr", "OpenStreetMap France", "https://{s}.tile.openstreetmap.fr/osmfr/{z}/{x}/{y}.png", 20,
                 {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
}

TileSource TileSources::none()
{
    // An empty urlTemplate is what isNull() tests for.
    return TileSource{};
}
