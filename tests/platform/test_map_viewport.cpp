/*
 * Checks the map view's conversions between coordinates and widget pixels, and the operations that
 * move or zoom it. The state under test is a centre, a zoom level, the zoom limits and the widget
 * size; each conversion depends on them. The world is a square Web Mercator map, 256 pixels wide
 * at zoom 0 and doubling with each level. Several tests take a point before a change and look for
 * it afterwards, so the order of those calls matters.
 */
#include "map/MapViewport.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Slippy-map tile under a point: the standard numbering of OpenStreetMap tiles.
QPoint tileOf(const MapViewport &v, const GeoPoint &p)
{
    // toPixel counts from the widget's corner; adding the origin gives pixels from the world's
    // north-west corner. London at zoom 10 is at 511.64 tiles from the west, which floor turns
    // into tile 511.
    const QPointF world = v.toPixel(p) + v.origin();
    return QPoint(int(std::floor(world.x() / 256)), int(std::floor(world.y() / 256)));
}
} // namespace

TEST(MapViewport, PointsFallOnTheirStandardTiles)
{
    struct Case { const char *name; GeoPoint p; int z; QPoint tile; };
    // The origin at zoom 1 is exactly where four tiles meet and belongs to the south-east one.
    const Case cases[] = {
        {"London", {51.5074, -0.1278}, 10, {511, 340}},
        {"New York", {40.7128, -74.0060}, 12, {1205, 1540}},
        {"Sydney", {-33.8688, 151.2093}, 8, {235, 153}},
        {"main map start", {43.232951, 0.078082}, 14, {8195, 6005}},
        {"origin", {0, 0}, 1, {1, 1}},
    };
    for (const auto &c : cases) {
        // The view is centred away from the tested points, which shows that the tile does not
        // depend on where the map is looking.
        MapViewport v({10, 10}, c.z, QSize(640, 480));
        EXPECT_EQ(tileOf(v, c.p), c.tile) << c.name;
    }
}

TEST(MapViewport, PixelsAndCoordinatesRoundTrip)
{
    struct Case { GeoPoint center; int zoom; QSize size; QPointF pixel; };
    // The last case crosses the 180th meridian: its pixel is 488 to the right of the centre, about
    // 10.7 degrees beyond 179.9, and must still come back to the same place.
    const Case cases[] = {
        {{0, 0}, 0, {256, 256}, {128, 128}},
        {{43.232951, 0.078082}, 14, {800, 600}, {0, 0}},
        {{43.232951, 0.078082}, 14, {800, 600}, {799.5, 12.25}},
        {{-12.05, -77.04}, 19, {300, 300}, {150, 150}},
        {{60, 179.9}, 6, {1024, 768}, {1000, 700}},
    };
    for (const auto &c : cases) {
        MapViewport v(c.center, c.zoom, c.size);
        const GeoPoint g = v.toGeo(c.pixel);
        const QPointF back = v.toPixel(g);
        EXPECT_NEAR(back.x(), c.pixel.x(), 1e-6);
        EXPECT_NEAR(back.y(), c.pixel.y(), 1e-6);
    }
    // The centre is at the middle of the widget; the world's corners at zoom 0 fill 256 pixels.
    MapViewport v({0, 0}, 0, QSize(256, 256));
    EXPECT_NEAR(v.toPixel({0, 0}).x(), 128, 1e-9);
    // MaxLatitude is the latitude at which the projected world becomes square, so it falls on the
    // top edge, pixel 0.
    EXPECT_NEAR(v.toPixel({MapViewport::MaxLatitude, -180}).x(), 0, 1e-6);
    EXPECT_NEAR(v.toPixel({MapViewport::MaxLatitude, -180}).y(), 0, 1e-6);
    EXPECT_NEAR(v.toPixel({-MapViewport::MaxLatitude, 180}).y(), 256, 1e-6);
}

TEST(MapViewport, ZoomStaysWithinLimits)
{
    struct Case { int lo, hi, set, want; };
    // A requested zoom is moved to the nearest limit. A lower limit under 0 counts as 0, as the
    // last case shows.
    const Case cases[] = {
        {2, 19, 20, 19}, {2, 18, 19, 18}, {2, 18, 1, 2}, {2, 18, 14, 14}, {0, 22, 30, 22}, {-3, 40, -1, 0},
    };
    for (const auto &c : cases) {
        MapViewport v({0, 0}, 10, QSize(100, 100));
        v.setZoomLimits(c.lo, c.hi);
        v.setZoom(c.set);
        EXPECT_EQ(v.zoom(), c.want) << c.lo << ".." << c.hi << " set " << c.set;
    }
    // Narrowing the limits moves a zoom that falls outside them.
    MapViewport v({0, 0}, 19, QSize(100, 100));
    v.setZoomLimits(2, 18);
    EXPECT_EQ(v.zoom(), 18);
    // With the limits the wrong way round the lower one wins, and both become 5.
    v.setZoomLimits(5, 3);
    EXPECT_EQ(v.minZoom(), 5);
    EXPECT_EQ(v.maxZoom(), 5);
}

TEST(MapViewport, DragAndZoomAroundAPoint)
{
    MapViewport v({0, 0}, 2, QSize(400, 400));
    v.panBy(QPointF(100, 0)); // content to the right: the centre goes west
    // At zoom 2 the world is 1024 pixels wide, so 100 pixels are 35.15625 degrees of longitude.
    EXPECT_NEAR(v.center().lon, -100.0 * 360 / 1024, 1e-9);
    EXPECT_NEAR(v.center().lat, 0, 1e-9);

    MapViewport w({43.232951, 0.078082}, 14, QSize(800, 600));
    const QPointF at(120, 470);
    // The place under the pixel has to be read before zooming. Two levels closer make the map four
    // times larger, so the centre must move to keep that place where it was.
    const GeoPoint under = w.toGeo(at);
    w.zoomAround(at, 16);
    EXPECT_EQ(w.zoom(), 16);
    EXPECT_NEAR(w.toPixel(under).x(), at.x(), 1e-6);
    EXPECT_NEAR(w.toPixel(under).y(), at.y(), 1e-6);

    // Dragging far north stops at the edge of the projection.
    MapViewport n({80, 0}, 3, QSize(400, 400));
    n.panBy(QPointF(0, 100000));
    EXPECT_NEAR(n.center().lat, MapViewport::MaxLatitude, 1e-9);
}

TEST(MapViewport, FitBoundsTakesTheLargestZoomThatHoldsTheBox)
{
    // The padding is taken from each side of the widget, so 16 leaves 568 by 368 of the 600 by 400
    // pixels.
    struct Case { const char *name; GeoBounds box; int padding; int lo, hi; };
    const Case cases[] = {
        {"fence of a km", {43.23, 0.07, 43.24, 0.085, true}, 16, 0, 19},
        {"city", {-12.2, -77.2, -11.9, -76.8, true}, 0, 0, 19},
        {"continent", {-35, -80, 12, -35, true}, 16, 2, 18},
        {"whole world", {-80, -180, 80, 180, true}, 0, 2, 18},
    };
    for (const auto &c : cases) {
        MapViewport v({0, 0}, 5, QSize(600, 400));
        v.setZoomLimits(c.lo, c.hi);
        v.fitBounds(c.box, c.padding);
        const QRectF inner(c.padding, c.padding, 600 - 2 * c.padding, 400 - 2 * c.padding);
        const QPointF nw = v.toPixel({c.box.north, c.box.west});
        const QPointF se = v.toPixel({c.box.south, c.box.east});
        // At the lowest zoom the box may be larger than the widget, so the fit is not required
        // there: the whole world at zoom 2 is 1024 pixels wide against 600.
        if (v.zoom() > c.lo) {
            EXPECT_GE(nw.x(), inner.left() - 1e-6) << c.name;
            EXPECT_GE(nw.y(), inner.top() - 1e-6) << c.name;
            EXPECT_LE(se.x(), inner.right() + 1e-6) << c.name;
            EXPECT_LE(se.y(), inner.bottom() + 1e-6) << c.name;
        }
        // One level closer has to overflow in width or height, or the chosen zoom was not the
        // largest. At the upper limit there is no closer level to compare. The copy leaves v as it
        // was for the check below.
        if (v.zoom() < c.hi) {
            MapViewport closer = v;
            closer.setZoom(v.zoom() + 1);
            const QPointF a = closer.toPixel({c.box.north, c.box.west});
            const QPointF b = closer.toPixel({c.box.south, c.box.east});
            EXPECT_TRUE(b.x() - a.x() > inner.width() || b.y() - a.y() > inner.height()) << c.name;
        }
        EXPECT_NEAR(v.toPixel(v.center()).x(), 300, 1e-6) << c.name;
    }
    MapViewport v({1, 2}, 7, QSize(600, 400));
    v.setZoomLimits(2, 18);
    // An empty box leaves both the zoom and the centre unchanged.
    v.fitBounds(GeoBounds{});
    EXPECT_EQ(v.zoom(), 7);
    EXPECT_NEAR(v.center().lat, 1, 1e-12);
    // A single point has no size and fits at any zoom, so the upper limit decides.
    v.fitBounds(GeoBounds::of({{-12.05, -77.04}}));
    EXPECT_EQ(v.zoom(), 18);
    EXPECT_NEAR(v.center().lat, -12.05, 1e-9);
    EXPECT_NEAR(v.center().lon, -77.04, 1e-9);
}

TEST(MapViewport, GroundScale)
{
    MapViewport v({0, 0}, 0, QSize(256, 256));
    // The equator's length, about 40,075,017 metres, over 256 pixels.
    EXPECT_NEAR(v.metresPerPixel(0), 156543.03, 0.01);
    v.setZoom(14);
    // The argument is a latitude. Fourteen levels divide the scale by 2^14 = 16384, and the cosine
    // of 60 degrees halves it again, to about 4.78 metres.
    EXPECT_NEAR(v.metresPerPixel(60), 156543.03 / 16384 / 2, 0.001);
    const GeoBounds b = v.visibleBounds();
    EXPECT_TRUE(b.contains(v.center()));
}
