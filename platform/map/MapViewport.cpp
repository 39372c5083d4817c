/*
 * Converts between coordinates and widget pixels by way of the Web-Mercator unit square: project()
 * and unproject() handle the square, and worldSize() scales it to pixels at the current zoom.
 * Subtracting origin() then makes those pixels relative to the widget. Panning, zooming and
 * fitting store their results through setCenter() and setZoom(), which keep the centre and the
 * zoom within range.
 */
#include "MapViewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kEarthRadiusM = 6378137.0;

// Brings a longitude into -180 (included) to 180 (excluded). 190 becomes fmod(370, 360) - 180 =
// -170; for -190 the remainder is -10, so 360 is added first and the result is 170.
double wrapLon(double lon)
{
    if (lon >= -180.0 && lon < 180.0)
        return lon;
    double w = std::fmod(lon + 180.0, 360.0);
    if (w < 0)
        w += 360.0;
    return w - 180.0;
}
} // namespace

MapViewport::MapViewport(GeoPoint center, int zoom, QSize size) : m_size(size)
{
    setCenter(center);
    setZoom(zoom);
}

void MapViewport::setCenter(GeoPoint center)
{
    // clamp() lets a NaN through, so a non-finite centre is ignored and the previous one stays.
    if (!std::isfinite(center.lat) || !std::isfinite(center.lon))
        return;
    m_center.lat = std::clamp(center.lat, -MaxLatitude, MaxLatitude);
    m_center.lon = wrapLon(center.lon);
}

void MapViewport::setZoom(int zoom)
{
    m_zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
}

void MapViewport::setZoomLimits(int minZoom, int maxZoom)
{
    m_minZoom = std::clamp(minZoom, int(LowestZoom), int(HighestZoom));
    // Clamped against the new lower limit, so reversed limits such as (10, 5) become 10 and 10.
    m_maxZoom = std::clamp(maxZoom, m_minZoom, int(HighestZoom));
    setZoom(m_zoom);
}

QPointF MapViewport::project(const GeoPoint &p)
{
    // A point is often projected twice in a row (a route's line and its marker): the last
    // latitude's result is kept.
    thread_local double lastLat = std::numeric_limits<double>::quiet_NaN();
    thread_local double lastY = 0;
    const double x = (p.lon + 180.0) / 360.0;
    if (p.lat == lastLat)
        return {x, lastY};
    const double lat = std::clamp(p.lat, -MaxLatitude, MaxLatitude) * M_PI / 180.0;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0;
    lastLat = p.lat;
    lastY = y;
    return {x, y};
}

GeoPoint MapViewport::unproject(const QPointF &unit)
{
    const double lon = unit.x() * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * unit.y());
    const double lat = std::atan(std::sinh(n)) * 180.0 / M_PI;
    return {lat, lon};
}

double MapViewport::worldSize() const
{
    return double(TileSize) * std::ldexp(1.0, m_zoom);
}

QPointF MapViewport::origin() const
{
    const QPointF c = project(m_center) * worldSize();
    return c - QPointF(m_size.width() / 2.0, m_size.height() / 2.0);
}

QPointF MapViewport::toPixel(const GeoPoint &p) const
{
    return project(p) * worldSize() - origin();
}

GeoPoint MapViewport::toGeo(const QPointF &pixel) const
{
    return unproject((pixel + origin()) / worldSize());
}

void MapViewport::panBy(const QPointF &delta)
{
    const QPointF c = project(m_center) * worldSize() - delta;
    const double ws = worldSize();
    // y is held inside the square so that a drag stops at the map's edge; x may leave it, since
    // setCenter() wraps the longitude.
    setCenter(unproject(QPointF(c.x() / ws, std::clamp(c.y() / ws, 0.0, 1.0))));
}

void MapViewport::zoomAround(const QPointF &pixel, int zoom)
{
    // Read before the zoom changes, because toGeo() depends on the current zoom.
    const GeoPoint fixed = toGeo(pixel);
    setZoom(zoom);
    // Put `fixed` back under `pixel`.
    const QPointF now = toPixel(fixed);
    panBy(pixel - now);
}

void MapViewport::fitBounds(const GeoBounds &bounds, int padding)
{
    if (!bounds.valid)
        return;
    const QPointF nw = project({bounds.north, bounds.west});
    const QPointF se = project({bounds.south, bounds.east});
    setCenter(unproject((nw + se) / 2.0));
    const double w = std::max(1, m_size.width() - 2 * padding);
    const double h = std::max(1, m_size.height() - 2 * padding);
    const double spanX = std::fabs(se.x() - nw.x());
    const double spanY = std::fabs(se.y() - nw.y());
    // Tries zooms from the top down. With 800 x 600 pixels, no padding and spans of 0.1 and 0.05,
    // zoom 5 needs 819.2 pixels across and zoom 4 needs 409.6, so 4 is taken. The lower limit is
    // used even when the box doesn't fit there.
    int z = m_maxZoom;
    while (z > m_minZoom) {
        const double ws = double(TileSize) * std::ldexp(1.0, z);
        if (spanX * ws <= w && spanY * ws <= h)
            break;
        --z;
    }
    setZoom(z);
}

GeoBounds MapViewport::visibleBounds() const
{
    GeoBounds b;
    b.extend(toGeo(QPointF(0, 0)));
    b.extend(toGeo(QPointF(m_size.width(), m_size.height())));
    return b;
}

double MapViewport::metresPerPixel(double lat) const
{
    return std::cos(std::clamp(lat, -MaxLatitude, MaxLatitude) * M_PI / 180.0) * 2.0 * M_PI * kEarthRadiusM
           / worldSize();
}
