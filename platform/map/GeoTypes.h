#pragma once
// Geographic point and box in degrees (WGS84), the units every map operation takes.
#include <QList>
#include <QMetaType>

struct GeoPoint {
    double lat = 0;
    double lon = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// A latitude-longitude box; empty until a point is added.
struct GeoBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool valid = false;

    static GeoBounds of(const QList<GeoPoint> &points);
    void extend(const GeoPoint &p);
    GeoPoint center() const { return {(south + north) / 2, (west + east) / 2}; }
    bool contains(const GeoPoint &p) const;
};

Q_DECLARE_METATYPE(GeoPoint)
