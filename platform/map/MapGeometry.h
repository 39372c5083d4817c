#pragma once
// Encoded polylines (precision 1e5) and the measures of map shapes: length, area, containment.
#include "GeoTypes.h"

#include <QString>

namespace MapGeometry {
// Encoded Polyline Algorithm Format, precision 1e5; halves round to the even neighbour.
QString encodePolyline(const QList<GeoPoint> &points);
// Decodes until the text ends; a value cut off at the end is dropped with its point.
QList<GeoPoint> decodePolyline(const QString &text);

// Great-circle distance in km (haversine, radius 6371 km).
double distanceKm(const GeoPoint &a, const GeoPoint &b);
// Initial bearing from a to b in degrees, 0 = north, clockwise, in [0, 360).
double bearing(const GeoPoint &a, const GeoPoint &b);
// Sum of the distances between consecutive points; `closed` adds the edge back to the first.
double lengthKm(const QList<GeoPoint> &points, bool closed = false);
// Area of the polygon on the sphere (radius 6371 km) in km²; fewer than 3 vertices give 0.
double areaKm2(const QList<GeoPoint> &points);
// Ray casting with longitude as x and latitude as y, half-open in latitude; the closing edge is
// implied.
bool contains(const QList<GeoPoint> &polygon, const GeoPoint &p);
} // namespace MapGeometry
