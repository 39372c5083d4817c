#pragma once
// The view of a Web-Mercator map as a value: centre, whole-number zoom within limits, size in
// pixels, and the arithmetic between latitude/longitude and widget pixels.
#include "GeoTypes.h"

#include <QPointF>
#include <QSize>

class MapViewport {
public:
    static constexpr int TileSize = 256;
    static constexpr double MaxLatitude = 85.0511287798066;
    static constexpr int LowestZoom = 0;
    static constexpr int HighestZoom = 22;

    MapViewport() = default;
    MapViewport(GeoPoint center, int zoom, QSize size);

    GeoPoint center() const { return m_center; }
    void setCenter(GeoPoint center);
    int zoom() const { return m_zoom; }
    // Clamped to the zoom limits.
    void setZoom(int zoom);
    int minZoom() const { return m_minZoom; }
    int maxZoom() const { return m_maxZoom; }
    // Limits within LowestZoom..HighestZoom; the zoom is clamped into them.
    void setZoomLimits(int minZoom, int maxZoom);
    QSize size() const { return m_size; }
    void setSize(QSize size) { m_size = size; }

    // Position in the unit square of the projection (x east, y south), and back.
    static QPointF project(const GeoPoint &p);
    static GeoPoint unproject(const QPointF &unit);

    double worldSize() const;
    // World pixel (at the current zoom) of the widget's top-left corner.
    QPointF origin() const;
    QPointF toPixel(const GeoPoint &p) const;
    GeoPoint toGeo(const QPointF &pixel) const;

    // Moves the content by `delta` pixels (a drag), so the centre moves the other way.
    void panBy(const QPointF &delta);
    // Changes the zoom keeping the point under `pixel` where it is.
    void zoomAround(const QPointF &pixel, int zoom);
    // Centres on the box and takes the largest zoom at which it fits inside the size less
    // `padding` pixels on each side; an empty box changes nothing, a single point takes maxZoom.
    void fitBounds(const GeoBounds &bounds, int padding = 0);
    GeoBounds visibleBounds() const;
    // Ground metres per pixel at a latitude.
    double metresPerPixel(double lat) const;

private:
    GeoPoint m_center{0, 0};
    int m_zoom = 2;
    int m_minZoom = LowestZoom;
    int m_maxZoom = HighestZoom;
    QSize m_size{256, 256};
};
