/*
 * Turns lists of points into compact text and back, grows bounding boxes, and measures shapes on a
 * sphere of radius 6371 km. The encoder and decoder work on steps between neighbouring points, so
 * a point can be read only after the ones before it. The measures take degrees and convert to
 * radians inside, and the length builds on the distance. The functions keep no state between
 * calls.
 */
#include "MapGeometry.h"

#include "base/Numbers.h"

#include <cmath>

namespace {
constexpr double kEarthKm = 6371.0;
constexpr double kRad = M_PI / 180.0;

// The sign moves to the lowest bit (-1 becomes 1, 1 becomes 2), then five bits go out per
// character, lowest first, with 0x20 marking that more follow. For 100: u = 200, giving 8 | 32 +
// 63 = 103 'g', then 6 + 63 = 69 'E'.
void encodeValue(long long v, QString &out)
{
    unsigned long long u = v < 0 ? ~(static_cast<unsigned long long>(v) << 1)
                                 : static_cast<unsigned long long>(v) << 1;
    while (u >= 0x20) {
        out.append(QChar(char16_t((0x20 | (u & 0x1F)) + 63)));
        u >>= 5;
    }
    out.append(QChar(char16_t(u + 63)));
}

// Reads one value at `pos`; false when the text ends inside it.
bool decodeValue(const QString &text, qsizetype &pos, long long &value)
{
    unsigned long long result = 0;
    int shift = 0;
    while (pos < text.size()) {
        const int b = text.at(pos++).unicode() - 63;
        // Thirteen groups (shifts 0 to 60) are the limit; a fourteenth would shift by 65, more
        // than the 64 bits hold.
        if (shift > 60)
            return false;
        result |= static_cast<unsigned long long>(b & 0x1F) << shift;
        shift += 5;
        if (b < 0x20) {
            // Undoes the sign step of encodeValue: 200 gives 100, and 1 gives ~0 = -1.
            value = (result & 1) ? ~static_cast<long long>(result >> 1) : static_cast<long long>(result >> 1);
            return true;
        }
    }
    return false;
}
} // namespace

GeoBounds GeoBounds::of(const QList<GeoPoint> &points)
{
    GeoBounds b;
    for (const auto &p : points)
        b.extend(p);
    return b;
}

void GeoBounds::extend(const GeoPoint &p)
{
    // The first point sets all four sides; taking min and max against the initial zeros would pull
    // 0,0 into the box.
    if (!valid) {
        south = north = p.lat;
        west = east = p.lon;
        valid = true;
        return;
    }
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
    west = std::min(west, p.lon);
    east = std::max(east, p.lon);
}

bool GeoBounds::contains(const GeoPoint &p) const
{
    return valid && p.lat >= south && p.lat <= north && p.lon >= west && p.lon <= east;
}

QString MapGeometry::encodePolyline(const QList<GeoPoint> &points)
{
    QString out;
    out.reserve(points.size() * 8);
    long long lastLat = 0;
    long long lastLon = 0;
    for (const auto &p : points) {
        const long long lat = Numbers::roundInt(p.lat * 100000.0);
        const long long lon = Numbers::roundInt(p.lon * 100000.0);
        // Steps are taken between rounded values, not raw degrees, so rounding errors do not add
        // up along the line.
        encodeValue(lat - lastLat, out);
        encodeValue(lon - lastLon, out);
        lastLat = lat;
        lastLon = lon;
    }
    return out;
}

QList<GeoPoint> MapGeometry::decodePolyline(const QString &text)
{
    QList<GeoPoint> points;
    qsizetype pos = 0;
    long long lat = 0;
    long long lon = 0;
    while (pos < text.size()) {
        long long dLat = 0;
        long long dLon = 0;
        // Latitude comes before longitude, as encodePolyline writes them; the points decoded so
        // far are kept.
        if (!decodeValue(text, pos, dLat) || !decodeValue(text, pos, dLon))
            break;
        lat += dLat;
        lon += dLon;
        points.append({double(lat) / 100000.0, double(lon) / 100000.0});
    }
    return points;
}

double MapGeometry::distanceKm(const GeoPoint &a, const GeoPoint &b)
{
    const double dLat = (b.lat - a.lat) * kRad;
    const double dLon = (b.lon - a.lon) * kRad;
    const double s = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // s is the haversine of the central angle; one degree of latitude along a meridian gives about
    // 111.19 km.
    return 2 * std::atan2(std::sqrt(s), std::sqrt(1 - s)) * kEarthKm;
}

double MapGeometry::bearing(const GeoPoint &a, const GeoPoint &b)
{
    const double phi1 = a.lat * kRad;
    const double phi2 = b.lat * kRad;
    const double dLon = (b.lon - a.lon) * kRad;
    const double y = std::sin(dLon) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLon);
    double deg = std::atan2(y, x) / kRad;
    // atan2 gives -180 to 180; adding 360 and taking the remainder turns due west from -90 into
    // 270.
    deg = std::fmod(deg + 360.0, 360.0);
    return deg >= 360.0 ? 0.0 : deg;
}

double MapGeometry::lengthKm(const QList<GeoPoint> &points, bool closed)
{
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += distanceKm(points[i - 1], points[i]);
    // With two points the closing edge would count the same segment twice.
    if (closed && points.size() > 2)
        total += distanceKm(points.last(), points.first());
    return total;
}

double MapGeometry::areaKm2(const QList<GeoPoint> &points)
{
    const qsizetype n = points.size();
    if (n < 3)
        return 0;
    // Sum over the edges of (lon2 - lon1) * (2 + sin lat1 + sin lat2), the spherical polygon area
    // up to the factor R² / 2.
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const GeoPoint &p1 = points[i];
        const GeoPoint &p2 = points[(i + 1) % n];
        double dLon = (p2.lon - p1.lon) * kRad;
        // Takes the short way across the 180th meridian: 179 to -179 is a step of -358 degrees,
        // which becomes +2.
        if (dLon > M_PI)
            dLon -= 2 * M_PI;
        else if (dLon < -M_PI)
            dLon += 2 * M_PI;
        sum += dLon * (2 + std::sin(p1.lat * kRad) + std::sin(p2.lat * kRad));
    }
    // The sign of the sum depends on the winding direction, so it is dropped.
    return std::fabs(sum * kEarthKm * kEarthKm / 2.0);
}

bool MapGeometry::contains(const QList<GeoPoint> &polygon, const GeoPoint &p)
{
    bool inside = false;
    const qsizetype n = polygon.size();
    // j trails i and starts at the last vertex, which brings in the closing edge; an empty polygon
    // skips the loop and contains nothing.
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const GeoPoint &a = polygon[i];
        const GeoPoint &b = polygon[j];
        // The upper end is left out, so a vertex level with p is not counted twice where the
        // outline passes through it. Horizontal edges fail the test too, which keeps the division
        // below away from zero.
        const bool straddles = (a.lat <= p.lat && p.lat < b.lat) || (b.lat <= p.lat && p.lat < a.lat);
        if (straddles && p.lon < a.lon + (p.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
            inside = !inside;
    }
    return inside;
}
