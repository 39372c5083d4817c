// Shapes, groups, hit-testing, clicks, vertex editing, tools and marker moves of the map widget.
#include "MapTestSupport.h"
#include "map/MapShapes.h"
#include "map/MapTool.h"
#include "map/MapView.h"

#include <gtest/gtest.h>

using namespace MapTest;

namespace {
// A map of 400 x 400 pixels on a 0.01 degree square near (0, 0), without tiles.
struct Map : ::testing::Test {
    MapView map;
    // One press and release can raise both counters: a click that hits a shape emits shapeClicked
    // and mapClicked alike, so tests check the two separately.
    int clicks = 0;
    GeoPoint clicked;
    QList<MapShape *> shapeClicks;

    void SetUp() override
    {
        map.resize(400, 400);
        map.setTileSource(TileSources::none());
        // At zoom 15 the world is 256 * 2^15 = 8388608 pixels wide, so 0.01 degree is about 233
        // pixels. Centred on (200, 200), the square keeps a margin of about 83 pixels on every
        // side, which leaves room for drags that end outside it.
        map.setCenter(0.005, 0.005, 15);
        QObject::connect(&map, &MapView::mapClicked, [this](double lat, double lon) {
            ++clicks;
            clicked = {lat, lon};
        });
        QObject::connect(&map, &MapView::shapeClicked, [this](MapShape *s) { shapeClicks.append(s); });
    }
    QPointF at(double lat, double lon) const { return map.toPixel({lat, lon}); }
};
} // namespace

TEST_F(Map, GroupsKeepMarkersByIndex)
{
    EXPECT_EQ(map.group(QStringLiteral("poi")), map.group(QStringLiteral("poi")));
    EXPECT_EQ(map.findGroup(QStringLiteral("nada")), nullptr);
    EXPECT_TRUE(map.shapes()->name().isEmpty());

    MapShapeGroup *g = map.shapes();
    // QPointer turns null when its object is destroyed, so the test can tell a deleted marker from
    // one that has merely left the list.
    QPointer<MapMarker> a = g->addMarker(0.001, 0.001);
    QPointer<MapMarker> b = g->addMarker(0.002, 0.002);
    QPointer<MapMarker> c = g->addMarker(0.003, 0.003);
    EXPECT_EQ(g->marker(1), b.data());
    // With three markers the valid indexes are 0 to 2. One past the end and a negative index both
    // give null.
    EXPECT_EQ(g->marker(3), nullptr);
    EXPECT_EQ(g->marker(-1), nullptr);
    g->remove(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(g->markerCount(), 2);
    // Removing a closes the gap: b moves from index 1 to 0, so an index is only good until the
    // next removal.
    EXPECT_EQ(g->marker(0), b.data());
    delete b.data(); // a shape deleted from outside leaves its list too
    EXPECT_EQ(g->markerCount(), 1);
    EXPECT_EQ(g->marker(0), c.data());
    // Another group's shape is not removed by this group.
    MapStar *s = map.group(QStringLiteral("poi"))->addStar(0.004, 0.004);
    g->remove(s);
    EXPECT_EQ(map.group(QStringLiteral("poi"))->stars().size(), 1);

    g->addPolyline({{0, 0}, {0.001, 0.001}});
    map.clearShapes();
    EXPECT_TRUE(c.isNull());
    // The group objects outlive clearShapes, which deletes their shapes only; g was taken before
    // the clear and is still used here.
    EXPECT_EQ(g->shapeCount(), 0);
    EXPECT_EQ(map.group(QStringLiteral("poi"))->shapeCount(), 0);
}

TEST_F(Map, VisibilitySwitchesPerGroupAndKind)
{
    MapShapeGroup *g = map.shapes();
    MapMarker *m = g->addMarker(0.005, 0.005);
    MapPolyline *l = g->addPolyline({{0.001, 0.001}, {0.002, 0.002}});
    MapPolygon *p = g->addPolygon({{0, 0}, {0, 0.001}, {0.001, 0}});
    MapStar *s = map.group(QStringLiteral("poi"))->addStar(0.003, 0.003);
    // A shape is shown only while its own flag, the switch for its kind and the visibility of its
    // group are all on. The steps below turn off one of these at a time.
    EXPECT_TRUE(m->isShown() && l->isShown() && p->isShown() && s->isShown());
    g->setMarkersVisible(false);
    EXPECT_FALSE(m->isShown());
    EXPECT_TRUE(l->isShown());
    g->setPolylinesVisible(false);
    g->setPolygonsVisible(false);
    EXPECT_FALSE(l->isShown());
    EXPECT_FALSE(p->isShown());
    map.group(QStringLiteral("poi"))->setVisible(false);
    EXPECT_FALSE(s->isShown());
    // The kind switch goes back on first, so that the marker's own flag is the only thing left
    // that can hide it.
    g->setMarkersVisible(true);
    m->setVisible(false);
    EXPECT_FALSE(m->isShown());
}

TEST_F(Map, PathsAreBuiltFromAndReadBackAsEncodedText)
{
    const QString square = QStringLiteral("???o}@o}@??n}@");
    MapPolygon *p = map.shapes()->addPolygon(square);
    ASSERT_EQ(p->pointCount(), 4);
    // Reading the text back must give the same characters, so a path can be stored and loaded
    // again without drifting.
    EXPECT_EQ(p->encoded(), square);
    EXPECT_DOUBLE_EQ(p->points()[2].lat, 0.01);
    // A 0.01 degree square at the equator: about 1.112 km a side.
    EXPECT_NEAR(p->areaKm2(), 1.2364, 0.001);
    // Four points make three segments, and the fourth side is the closing one from the last point
    // back to the first, which a polygon's length includes. Each side is 0.01 degree, about
    // 1.11195 km.
    EXPECT_NEAR(p->lengthKm(), 4 * 1.11195, 0.001);
    EXPECT_TRUE(p->contains({0.005, 0.005}));
    EXPECT_FALSE(p->contains({0.005, 0.011}));

    MapPolyline *l = map.shapes()->addPolyline(QString());
    EXPECT_EQ(l->pointCount(), 0);
    l->appendPoint(0, 0);
    l->appendPoint(0, 0.01);
    EXPECT_NEAR(l->lengthKm(), 1.11195, 0.0001);
    EXPECT_EQ(l->encoded(), QStringLiteral("???o}@"));
    // setEncoded replaces the path instead of extending it: the two appended points are gone and
    // the count is 3, not 5.
    l->setEncoded(QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
    EXPECT_EQ(l->pointCount(), 3);
}

TEST_F(Map, HitTestingFindsTheTopmostShape)
{
    MapShapeGroup *g = map.shapes();
    // Both markers cover the same pixels, so only the stacking order decides which is found.
    // Without any reordering the one added last wins.
    MapMarker *a = g->addMarker(0.005, 0.005);
    MapMarker *b = g->addMarker(0.005, 0.005);
    const QPointF centre = at(0.005, 0.005);
    EXPECT_EQ(map.shapeAt(centre), b);
    a->bringToFront();
    EXPECT_EQ(map.shapeAt(centre), a);
    // Sending b back while a is already in front must not change the answer. Hidden shapes are
    // then skipped one by one, until nothing is left to hit.
    b->sendToBack();
    EXPECT_EQ(map.shapeAt(centre), a);
    a->setVisible(false);
    EXPECT_EQ(map.shapeAt(centre), b);
    b->setVisible(false);
    EXPECT_EQ(map.shapeAt(centre), nullptr);

    MapMarker *far = g->addMarker(0.008, 0.002);
    EXPECT_EQ(map.shapeAt(at(0.008, 0.002)), far);
    EXPECT_EQ(map.shapeAt(at(0.008, 0.002) + QPointF(40, 0)), nullptr);

    // A star is drawn over a polygon unless it is sent behind the other shapes.
    MapStar *star = map.group(QStringLiteral("poi"))->addStar(0.002, 0.008, 12, 12);
    // The polygon is added after the star and is about 47 pixels wide around it, yet the star is
    // still found. Between these kinds the order of adding does not decide.
    MapPolygon *fence = g->addPolygon({{0.001, 0.007}, {0.001, 0.009}, {0.003, 0.009}, {0.003, 0.007}});
    EXPECT_EQ(map.shapeAt(at(0.002, 0.008)), star);
    star->sendToBack();
    EXPECT_EQ(map.shapeAt(at(0.002, 0.008)), fence);
    fence->setVisible(false);
    EXPECT_EQ(map.shapeAt(at(0.002, 0.008)), star);

    // An ellipse 500 m wide: its radius in pixels follows the ground scale.
    MapEllipse *e = map.group(QStringLiteral("circular"))->addEllipse(0.008, 0.008, 500, 500);
    // The ellipse takes its full width, so the radius is 250 m. Near the equator a pixel is about
    // 4.8 m at this zoom, which makes r about 52 pixels: the probes at 0.8 r fall inside and the
    // one at 1.2 r outside.
    const double r = 250 / map.viewport().metresPerPixel(0.008);
    EXPECT_EQ(map.shapeAt(at(0.008, 0.008) + QPointF(0.8 * r, 0)), e);
    EXPECT_EQ(map.shapeAt(at(0.008, 0.008) + QPointF(0, -0.8 * r)), e);
    EXPECT_EQ(map.shapeAt(at(0.008, 0.008) + QPointF(1.2 * r, 0)), nullptr);

    MapPolyline *line = g->addPolyline({{0.0005, 0.001}, {0.0005, 0.006}});
    line->setWidth(3);
    const QPointF onLine = (at(0.0005, 0.001) + at(0.0005, 0.006)) / 2;
    EXPECT_EQ(map.shapeAt(onLine), line);
    EXPECT_EQ(map.shapeAt(onLine + QPointF(0, 4)), line);
    EXPECT_EQ(map.shapeAt(onLine + QPointF(0, 12)), nullptr);
    map.shapes()->setPolylinesVisible(false);
    EXPECT_EQ(map.shapeAt(onLine), nullptr);
}

TEST_F(Map, ClickReportsItsLatitudeAndLongitude)
{
    click(&map, QPointF(200, 200));
    ASSERT_EQ(clicks, 1);
    EXPECT_NEAR(clicked.lat, 0.005, 1e-9);
    EXPECT_NEAR(clicked.lon, 0.005, 1e-9);
    // One tile (256 pixels) to the east at zoom 15 is 360 / 2^15 degrees of longitude.
    click(&map, QPointF(456, 200));
    EXPECT_NEAR(clicked.lon, 0.005 + 360.0 / 32768, 1e-9);
    EXPECT_NEAR(clicked.lat, 0.005, 1e-9);
    // The expected point is taken before the click, with the same conversion that callers use, so
    // a click has to report what toGeo gives for that pixel.
    const GeoPoint want = map.toGeo(QPointF(37, 311));
    click(&map, QPointF(37, 311));
    EXPECT_DOUBLE_EQ(clicked.lat, want.lat);
    EXPECT_DOUBLE_EQ(clicked.lon, want.lon);
    EXPECT_TRUE(shapeClicks.isEmpty());

    MapMarker *m = map.shapes()->addMarker(0.002, 0.003);
    m->setPropertyText(QStringLiteral("etiqueta"), QStringLiteral("ABC-123$$REPORTE: hoy"));
    click(&map, at(0.002, 0.003));
    ASSERT_EQ(shapeClicks.size(), 1);
    EXPECT_EQ(shapeClicks[0], m);
    EXPECT_EQ(shapeClicks[0]->propertyText(QStringLiteral("etiqueta")), QStringLiteral("ABC-123$$REPORTE: hoy"));
    // Three clicks on the bare map and one on the marker: a hit on a shape does not hold back
    // mapClicked.
    EXPECT_EQ(clicks, 4);
}

TEST_F(Map, PanningIsNotAClick)
{
    const GeoPoint before = map.center();
    // The old centre starts at pixel (200, 200) and the drag moves it by (100, 50), hence (300,
    // 250) below.
    drag(&map, QPointF(200, 200), QPointF(300, 250));
    EXPECT_EQ(clicks, 0);
    // The point that was under the mouse stays under it.
    EXPECT_NEAR(map.toPixel(before).x(), 300, 1e-6);
    EXPECT_NEAR(map.toPixel(before).y(), 250, 1e-6);

    map.setDraggable(false);
    const GeoPoint fixed = map.center();
    // With dragging off the centre must stay put, but the long mouse travel still keeps the
    // release from counting as a click.
    drag(&map, QPointF(200, 200), QPointF(100, 100));
    EXPECT_EQ(map.center(), fixed);
    EXPECT_EQ(clicks, 0);

    // A small tremor under the drag distance is still a click.
    press(&map, QPointF(200, 200));
    moveHeld(&map, QPointF(201, 201));
    release(&map, QPointF(201, 201));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Map, WheelAndDoubleClickZoom)
{
    QList<int> zooms;
    QObject::connect(&map, &MapView::zoomChanged, [&](int z) { zooms.append(z); });
    // The zoom is anchored at the mouse, not at the centre: the point taken here must be at the
    // same pixel after the step.
    const GeoPoint under = map.toGeo(QPointF(100, 300));
    wheel(&map, QPointF(100, 300), 120);
    EXPECT_EQ(map.zoom(), 16);
    EXPECT_NEAR(map.toPixel(under).x(), 100, 1e-6);
    EXPECT_NEAR(map.toPixel(under).y(), 300, 1e-6);
    // A wheel step is 120 units. Half a step is kept and changes nothing until the second 60
    // completes it.
    wheel(&map, QPointF(100, 300), 60);
    EXPECT_EQ(map.zoom(), 16);
    wheel(&map, QPointF(100, 300), 60);
    EXPECT_EQ(map.zoom(), 17);
    wheel(&map, QPointF(100, 300), -240);
    EXPECT_EQ(map.zoom(), 15);
    // Two steps in one event jump from 17 to 15 with a single signal, so 16 does not appear a
    // second time.
    EXPECT_EQ(zooms, (QList<int>{16, 17, 15}));

    doubleClick(&map, QPointF(250, 150));
    EXPECT_EQ(map.zoom(), 16);
    EXPECT_EQ(clicks, 1); // the first press and release; the second release is swallowed

    map.setZoomLimits(2, 16);
    // The zoom already stands at the new upper limit of 16, so the wheel step must have no effect.
    wheel(&map, QPointF(100, 300), 120);
    EXPECT_EQ(map.zoom(), 16);
    map.setWheelZoom(false);
    wheel(&map, QPointF(100, 300), -120);
    EXPECT_EQ(map.zoom(), 16);
}

TEST_F(Map, EditedPolygonReadsBackAsEncodedText)
{
    const QList<GeoPoint> square{{0, 0}, {0, 0.01}, {0.01, 0.01}, {0.01, 0}};
    MapPolygon *p = map.shapes()->addPolygon(square);
    int edits = 0;
    // Only changes made by the user's drags are counted here. The setPoints call further down adds
    // nothing, as the count of 2 after the second drag shows.
    QObject::connect(&map, &MapView::shapeEdited, [&](MapShape *s) {
        EXPECT_EQ(s, p);
        ++edits;
    });
    p->setEditable(true);
    // The third vertex moves by 0.002 degree north and 0.003 east, about 47 and 70 pixels, and
    // stays inside the view. The other three vertices must keep their places.
    drag(&map, at(0.01, 0.01), at(0.012, 0.013));
    EXPECT_EQ(p->encoded(), QStringLiteral("???o}@_jAwQnKfpA"));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(clicks, 0);

    // A handle between two vertices adds one.
    p->setPoints(square);
    // The press lands halfway along the side from the first vertex to the second, so the new
    // vertex has to be inserted between those two and not appended at the end.
    drag(&map, at(0, 0.005), at(-0.002, 0.005));
    EXPECT_EQ(p->encoded(), QStringLiteral("??nKg^oKg^o}@??n}@"));
    EXPECT_EQ(edits, 2);

    // Pressing a handle without moving changes nothing and is not a map click.
    const QString before = p->encoded();
    click(&map, at(0.01, 0.01));
    EXPECT_EQ(p->encoded(), before);
    EXPECT_EQ(clicks, 0);

    // Not editable: the same drag pans the map.
    p->setEditable(false);
    const GeoPoint centre = map.center();
    // Both pixel positions are worked out before the drag starts, so the panning cannot shift its
    // own end point.
    drag(&map, at(0.01, 0.01), at(0.012, 0.013));
    EXPECT_EQ(p->encoded(), before);
    EXPECT_FALSE(map.center() == centre);
}

TEST_F(Map, OneToolAtATime)
{
    // The tools are locals handed over by address: a map uses its tool but does not own it.
    DrawShapeTool fence(DrawShapeTool::Kind::Polygon);
    DrawShapeTool ruler(DrawShapeTool::Kind::Polyline);
    ruler.setGroupName(QStringLiteral("regla"));
    QStringList log;
    QObject::connect(&fence, &MapTool::activated, [&] { log << QStringLiteral("fence on"); });
    QObject::connect(&fence, &MapTool::deactivated, [&] { log << QStringLiteral("fence off"); });
    QObject::connect(&ruler, &MapTool::activated, [&] { log << QStringLiteral("ruler on"); });
    QObject::connect(&ruler, &MapTool::deactivated, [&] { log << QStringLiteral("ruler off"); });
    int started = 0;
    QObject::connect(&fence, &DrawShapeTool::shapeStarted, [&] { ++started; });

    map.setTool(&fence);
    const QList<QPointF> pixels{{100, 100}, {300, 100}, {200, 300}};
    for (const QPointF &px : pixels)
        click(&map, px);
    ASSERT_NE(fence.shape(), nullptr);
    // The first click starts the shape and the later ones extend it, so three clicks give one
    // shapeStarted. The tool takes all of them, and mapClicked stays silent.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(clicks, 0);
    ASSERT_EQ(fence.shape()->pointCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fence.shape()->points()[i], map.toGeo(pixels[i]));
    EXPECT_TRUE(fence.shape()->isEditable());
    EXPECT_EQ(map.shapes()->polygons().size(), 1);

    // Panning with a tool active adds no vertex.
    drag(&map, QPointF(50, 350), QPointF(80, 380));
    EXPECT_EQ(fence.shape()->pointCount(), 3);

    map.setTool(&ruler);
    click(&map, QPointF(10, 10));
    click(&map, QPointF(20, 10));
    ASSERT_NE(ruler.shape(), nullptr);
    EXPECT_EQ(map.group(QStringLiteral("regla"))->polylines().size(), 1);
    EXPECT_EQ(ruler.shape()->pointCount(), 2);
    // Switching tools leaves the finished polygon with its tool, and clicks meant for the ruler do
    // not reach it.
    EXPECT_EQ(fence.shape()->pointCount(), 3);

    map.setTool(nullptr);
    click(&map, QPointF(380, 20));
    EXPECT_EQ(clicks, 1);
    // The order matters: the old tool is told that it is off before the new one is told that it is
    // on. Setting null switches the last one off without a successor.
    EXPECT_EQ(log, (QStringList{"fence on", "fence off", "ruler on", "ruler off"}));

    // A tool taken by another map leaves the first one.
    MapView other;
    map.setTool(&fence);
    other.setTool(&fence);
    EXPECT_EQ(map.tool(), nullptr);
    EXPECT_EQ(other.tool(), &fence);
    EXPECT_EQ(fence.map(), &other);
}

TEST_F(Map, MarkersMoveWithAndWithoutAnimation)
{
    map.setMoveDuration(40);
    MapMarker *m = map.shapes()->addMarker(0, 0);
    m->moveWithHeading({0, 0.001});
    EXPECT_NEAR(m->angle(), 90, 0.01);
    // position() gives the target as soon as a move starts, while displayPosition() follows the
    // animation. Code that needs the place on the screen has to use the second.
    EXPECT_EQ(m->position(), (GeoPoint{0, 0.001}));
    EXPECT_TRUE(m->isMoving());
    ASSERT_TRUE(waitUntil([&] { return !m->isMoving(); }));
    EXPECT_NEAR(m->displayPosition().lon, 0.001, 1e-12);

    m->moveWithHeading({0.001, 0.001});
    // Headings run clockwise from north: the move east above gave 90, and this one north gives 0.
    // A value close to 360 would not pass.
    EXPECT_NEAR(m->angle(), 0, 0.01);
    m->setPosition(0.004, 0.004); // at once, the move stops
    EXPECT_FALSE(m->isMoving());
    EXPECT_EQ(m->displayPosition(), (GeoPoint{0.004, 0.004}));

    // Waiting for the running move: the marker passes the first target before the second.
    m->setWaitAnimation(true);
    m->moveTo({0.004, 0.005});
    m->moveTo({0.004, 0.006});
    // With two moves queued, position() already gives the last target, although the marker is
    // still on its way to the first.
    EXPECT_EQ(m->position(), (GeoPoint{0.004, 0.006}));
    bool reachedFirst = false;
    ASSERT_TRUE(waitUntil([&] {
        // The tolerance is far smaller than a step of the animation, so the first move has to
        // finish on its target; a path that merely runs across it between two frames would hardly
        // be seen.
        if (std::fabs(m->displayPosition().lon - 0.005) < 1e-9)
            reachedFirst = true;
        EXPECT_LE(m->displayPosition().lon, 0.006 + 1e-12);
        return !m->isMoving();
    }));
    EXPECT_TRUE(reachedFirst);
    EXPECT_NEAR(m->displayPosition().lon, 0.006, 1e-12);

    // Without waiting, a new move starts from where the marker is drawn.
    m->setWaitAnimation(false);
    m->moveTo({0.004, 0.008});
    // This replaces the move that has just begun. The marker must turn round and end at 0.002,
    // without visiting 0.008 first.
    m->moveTo({0.004, 0.002});
    ASSERT_TRUE(waitUntil([&] { return !m->isMoving(); }));
    EXPECT_NEAR(m->displayPosition().lon, 0.002, 1e-12);
}

TEST_F(Map, BatchHoldsRepaintsUntilItsEnd)
{
    map.show();
    ASSERT_TRUE(waitUntil([&] { return map.renderedFrames() > 0; }));
    // Repaints left over from showing the window run out here; otherwise they would be counted as
    // frames of the batch.
    spin(30);
    const int frames = map.renderedFrames();
    map.beginUpdate();
    map.shapes()->beginUpdate();
    for (int i = 0; i < 200; ++i)
        map.shapes()->addMarker(0.001 * (i % 10), 0.001 * (i / 10));
    map.setCenter(0.004, 0.004);
    // The group's batch ends inside the map's batch, so nothing may be painted yet. The wait that
    // follows gives a wrong repaint time to show up.
    map.shapes()->endUpdate();
    spin(50);
    EXPECT_EQ(map.renderedFrames(), frames);
    map.endUpdate();
    ASSERT_TRUE(waitUntil([&] { return map.renderedFrames() > frames; }));
    spin(50);
    // The 200 markers and the move of the centre together cost exactly one frame.
    EXPECT_EQ(map.renderedFrames(), frames + 1);
    map.endUpdate(); // an unmatched end does nothing
}

// Markers added as plain values: read without objects, clicked like the others, drawn in the
// order they were added among those with objects, and giving the frame markers with objects
// give, however densely they stack.
TEST_F(Map, PlainMarkersReadClickAndDrawLikeTheOthers)
{
    MapShapeGroup *g = map.shapes();
    g->setPropertySource([](qint64 tag, const QString &key) {
        return key == QLatin1String("titulo") ? QStringLiteral("N%1").arg(tag) : QString();
    });
    MarkerValues a;
    a.position = {0.002, 0.003};
    a.tag = 7;
    a.hint = QStringLiteral("PISTA");
    a.properties.insert(QStringLiteral("id"), QStringLiteral("X1"));
    // For plain values addMarker returns the index in the group, not an object. The calls below
    // read the marker through that index.
    EXPECT_EQ(g->addMarker(a), 0);
    MarkerValues b;
    b.position = {0.008, 0.008};
    EXPECT_EQ(g->addMarker(b), 1);
    EXPECT_EQ(g->markerCount(), 2);
    EXPECT_EQ(g->markerPosition(1), (GeoPoint{0.008, 0.008}));
    EXPECT_EQ(g->markerProperty(0, QStringLiteral("titulo")), QStringLiteral("N7"));
    // The source returns nothing for this key, so the text comes from the marker's own properties.
    EXPECT_EQ(g->markerProperty(0, QStringLiteral("id")), QStringLiteral("X1"));
    // The source would answer any tag with an N text for this key, so an empty result means that
    // it is not asked for a marker left without a tag.
    EXPECT_EQ(g->markerProperty(1, QStringLiteral("titulo")), QString());

    // The pin stands above its point, so the click goes 10 pixels higher, into the picture.
    click(&map, at(0.002, 0.003) + QPointF(0, -10));
    ASSERT_EQ(shapeClicks.size(), 1);
    auto *m = qobject_cast<MapMarker *>(shapeClicks[0]);
    ASSERT_NE(m, nullptr);
    // The object handed to the click handler is the same one that the group returns for index 0,
    // so a change made through either reaches the same marker.
    EXPECT_EQ(m, g->marker(0));
    EXPECT_EQ(m->propertyText(QStringLiteral("titulo")), QStringLiteral("N7"));
    EXPECT_EQ(m->propertyText(QStringLiteral("id")), QStringLiteral("X1"));
    EXPECT_EQ(m->hint(), QStringLiteral("PISTA"));
    EXPECT_EQ(m->position(), (GeoPoint{0.002, 0.003}));
    EXPECT_EQ(g->markers().size(), 2);
    map.clearShapes();
    EXPECT_EQ(g->markerCount(), 0);

    // Dots (built-in icon 1) at one spot: red plain, blue with an object, then green plain.
    auto valores = [](double lat, double lon, quint32 colour) {
        MarkerValues s;
        s.position = {lat, lon};
        s.iconIndex = 1;
        s.color = colour;
        return s;
    };
    const QPointF c = at(0.005, 0.005);
    // Colours are 0x00BBGGRR, so 0x0000FF comes out as red. Rendering after each addition shows
    // that the newest dot is on top, whichever way it was added.
    g->addMarker(valores(0.005, 0.005, 0x0000FF));
    EXPECT_EQ(map.renderImage().pixelColor(c.toPoint()), QColor(255, 0, 0));
    MapMarker *blue = g->addMarker(0.005, 0.005);
    blue->setIconIndex(1);
    blue->setColor(0xFF0000);
    EXPECT_EQ(map.renderImage().pixelColor(c.toPoint()), QColor(0, 0, 255));
    g->addMarker(valores(0.005, 0.005, 0x00FF00));
    EXPECT_EQ(map.renderImage().pixelColor(c.toPoint()), QColor(0, 255, 0));
    map.clearShapes();

    // Three columns of pins a pixel or two apart, turned dots between them: the same frame as
    // with objects.
    const double step = 360.0 / map.viewport().worldSize();
    std::vector<MarkerValues> lista;
    for (int i = 0; i < 240; ++i) {
        // The remainder gives the row and the quotient the column: marker 81 is in row 1 of column
        // 1, 1.3 pixels down and 1.7 to the right. Odd markers are red, even ones yellow.
        MarkerValues s = valores(0.005 - (i % 80) * 1.3 * step, 0.005 + (i / 80) * 1.7 * step, i % 2 ? 0x0000FF : 0x00FFFF);
        s.iconIndex = i % 7 == 0 ? 2 : 0;
        // The angle passes 360 and reaches 3107 for the last marker, so both ways of adding must
        // treat full turns alike.
        s.angle = i * 13;
        lista.push_back(s);
    }
    for (const MarkerValues &s : lista) {
        MapMarker *o = g->addMarker(s.position.lat, s.position.lon);
        o->setIconIndex(s.iconIndex);
        o->setColor(s.color);
        o->setAngle(s.angle);
    }
    const QImage withObjects = map.renderImage();
    // The objects have to go before the plain markers are added, or both sets would be in the
    // second frame.
    map.clearShapes();
    for (const MarkerValues &s : lista)
        g->addMarker(s);
    EXPECT_EQ(map.renderImage(), withObjects);
}
