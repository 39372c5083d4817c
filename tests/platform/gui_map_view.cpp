// Offscreen rendering of the map widget: shapes land on the right pixels, groups and labels show
// and hide, the reticle, hover colours, printing, and the tile-server table and zoom limits.
#include "MapTestSupport.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MapTest;

namespace {
struct Render : ::testing::Test {
    MapView map;
    QImage empty;

    void SetUp() override
    {
        map.resize(300, 300);
        map.setTileSource(TileSources::none());
        map.setCenter(0, 0, 15);
        empty = map.renderImage();
    }
    QPointF at(double lat, double lon) const { return map.toPixel({lat, lon}); }
    static QColor pixel(const QImage &img, const QPointF &p) { return img.pixelColor(p.toPoint()); }
    QColor pixel(const QPointF &p) const { return pixel(map.renderImage(), p); }
    bool same(const QImage &img, const QPointF &p) const { return pixel(img, p) == pixel(empty, p); }
};

// True when `rect` holds a pixel of `color`.
bool holds(const QImage &img, const QRect &rect, const std::function<bool(QColor)> &match)
{
    for (int y = std::max(0, rect.top()); y <= std::min(img.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(img.width() - 1, rect.right()); ++x)
            if (match(img.pixelColor(x, y)))
                return true;
    return false;
}
} // namespace

TEST_F(Render, ShapesLandOnTheirPixels)
{
    // 0x00BBGGRR colours: 0x0000FF is red, 0x00FF00 green, 0xFF0000 blue, 0x00FFFF yellow.
    MapMarker *m = map.shapes()->addMarker(0.001, -0.001);
    m->setColor(0x0000FF);
    MapPolygon *p = map.shapes()->addPolygon({{-0.002, 0.0005}, {-0.002, 0.002}, {-0.0005, 0.002}, {-0.0005, 0.0005}});
    p->setFillColor(0x00FF00);
    p->setFillOpacity(100);
    MapStar *s = map.group(QStringLiteral("poi"))->addStar(0.0015, 0.0015, 20, 20);
    s->setColor(0xFF0000);
    MapEllipse *e = map.group(QStringLiteral("circular"))->addEllipse(-0.0015, -0.0015, 200, 200);
    e->setColor(0x0000FF);
    e->setFillOpacity(100);
    MapPolyline *l = map.shapes()->addPolyline({{0.0025, -0.002}, {0.0025, 0.002}});
    l->setColor(0x00FFFF);
    l->setWidth(5);

    const QImage img = map.renderImage();
    const QPointF pin = at(0.001, -0.001);
    EXPECT_EQ(pixel(img, pin + QPointF(-6, -21)), QColor(255, 0, 0)); // the pin's head stands above
    EXPECT_TRUE(same(img, pin + QPointF(0, 12)));
    EXPECT_EQ(pixel(img, at(-0.00125, 0.00125)), QColor(0, 255, 0));
    EXPECT_TRUE(same(img, at(-0.00125, 0.0026)));
    EXPECT_EQ(pixel(img, at(0.0015, 0.0015)), QColor(0, 0, 255));
    const QPointF c = at(-0.0015, -0.0015);
    const double r = 100 / map.viewport().metresPerPixel(-0.0015);
    EXPECT_EQ(pixel(img, c), QColor(255, 0, 0));
    EXPECT_EQ(pixel(img, c + QPointF(0.7 * r, 0)), QColor(255, 0, 0));
    EXPECT_TRUE(same(img, c + QPointF(1.5 * r, 0)));
    EXPECT_EQ(pixel(img, at(0.0025, 0)), QColor(255, 255, 0));
    EXPECT_TRUE(same(img, at(0.0025, 0) + QPointF(0, 8)));

    // The widget paints what renderImage gives.
    map.show();
    ASSERT_TRUE(waitUntil([&] { return map.renderedFrames() > 0; }));
    const QImage shown = map.grab().toImage();
    EXPECT_EQ(pixel(shown, at(-0.00125, 0.00125)), QColor(0, 255, 0));
    EXPECT_EQ(pixel(shown, pin + QPointF(-6, -21)), QColor(255, 0, 0));
}

TEST_F(Render, GroupsAndLabelsShowAndHide)
{
    MapMarker *m = map.shapes()->addMarker(0, 0);
    m->setPropertyText(QStringLiteral("titulo"), QStringLiteral("ABC-123"));
    const QRect below = QRectF(at(0, 0) + QPointF(-30, 4), QSizeF(60, 30)).toRect();
    auto white = [](QColor c) { return c == Qt::white; };
    auto dark = [](QColor c) { return c.lightness() < 60; };
    EXPECT_FALSE(holds(map.renderImage(), below, white));

    MarkerLabels labels = map.shapes()->labels();
    labels.visible = true;
    map.shapes()->setLabels(labels);
    QImage img = map.renderImage();
    EXPECT_TRUE(holds(img, below, white));
    EXPECT_TRUE(holds(img, below, dark));

    // Margin moves the label further down.
    labels.margin = 30;
    map.shapes()->setLabels(labels);
    img = map.renderImage();
    EXPECT_TRUE(holds(img, QRectF(at(0, 0) + QPointF(-30, 31), QSizeF(60, 16)).toRect(), white));
    EXPECT_FALSE(holds(img, QRectF(at(0, 0) + QPointF(-30, 16), QSizeF(60, 12)).toRect(), white));

    // The label text follows the property.
    labels.margin = 0;
    map.shapes()->setLabels(labels);
    m->setPropertyText(QStringLiteral("titulo"), QString());
    EXPECT_FALSE(holds(map.renderImage(), below, white));
    m->setPropertyText(QStringLiteral("titulo"), QStringLiteral("XYZ"));
    EXPECT_TRUE(holds(map.renderImage(), below, white));

    labels.minZoom = 16;
    map.shapes()->setLabels(labels);
    EXPECT_FALSE(holds(map.renderImage(), below, white));
    map.setZoom(16);
    EXPECT_TRUE(holds(map.renderImage(), QRectF(map.toPixel({0, 0}) + QPointF(-30, 4), QSizeF(60, 30)).toRect(), white));
    map.setZoom(15);

    map.shapes()->setLabelsVisible(false);
    EXPECT_FALSE(holds(map.renderImage(), below, white));

    const QPointF head = at(0, 0) + QPointF(-6, -21);
    EXPECT_FALSE(same(map.renderImage(), head));
    map.shapes()->setMarkersVisible(false);
    EXPECT_TRUE(same(map.renderImage(), head));
    map.shapes()->setMarkersVisible(true);
    map.shapes()->setVisible(false);
    EXPECT_TRUE(same(map.renderImage(), head));
    map.shapes()->setVisible(true);
    EXPECT_FALSE(same(map.renderImage(), head));
}

TEST_F(Render, IconFilesAndTheirAngle)
{
    QTemporaryDir dir;
    // An icon with a red top half and a blue bottom half.
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            icon.setPixelColor(x, y, Qt::red);
    const QString path = dir.filePath(QStringLiteral("I_25.png"));
    ASSERT_TRUE(icon.save(path));
    MapMarker *m = map.shapes()->addMarker(0, 0);
    m->setIconFile(path);
    const QPointF c = at(0, 0);
    QImage img = map.renderImage();
    EXPECT_EQ(pixel(img, c + QPointF(0, -6)), QColor(Qt::red));
    EXPECT_EQ(pixel(img, c + QPointF(0, 6)), QColor(Qt::blue));
    m->setAngle(180);
    img = map.renderImage();
    EXPECT_EQ(pixel(img, c + QPointF(0, -6)), QColor(Qt::blue));
    EXPECT_EQ(pixel(img, c + QPointF(0, 6)), QColor(Qt::red));
    // A missing file falls back to the built-in pin.
    m->setIconFile(dir.filePath(QStringLiteral("missing.png")));
    m->setColor(0x00FF00);
    EXPECT_EQ(pixel(c + QPointF(-6, -21)), QColor(0, 255, 0));
}

TEST_F(Render, OfflineMapShowsABackgroundWithAGraticule)
{
    QHash<QRgb, int> colours;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ++colours[empty.pixel(x, y)];
    ASSERT_GE(colours.size(), 2);
    const int most = *std::max_element(colours.begin(), colours.end());
    EXPECT_GT(most, empty.width() * empty.height() * 8 / 10);
    // A graticule line crosses the whole map.
    bool line = false;
    for (int x = 0; x < empty.width() && !line; ++x) {
        bool column = true;
        for (int y = 0; y < empty.height() && column; ++y)
            column = empty.pixel(x, y) == empty.pixel(x, 0) && colours[empty.pixel(x, 0)] != most;
        line = column;
    }
    EXPECT_TRUE(line);
}

TEST_F(Render, ReticleAndHoverColour)
{
    map.setReticleVisible(true);
    map.setReticleColor(0);
    EXPECT_EQ(pixel(QPointF(155, 150)), QColor(Qt::black));
    map.setReticleVisible(false);

    MapPolyline *l = map.shapes()->addPolyline({{0.001, -0.002}, {0.001, 0.002}});
    l->setColor(0x0000FF);
    l->setHoverColor(0x00FF00);
    l->setWidth(5);
    QList<MapShape *> hovered;
    QObject::connect(&map, &MapView::shapeHovered, [&](MapShape *s) { hovered.append(s); });
    const QPointF on = at(0.001, 0);
    EXPECT_EQ(pixel(on), QColor(255, 0, 0));
    hover(&map, on);
    EXPECT_EQ(pixel(on), QColor(0, 255, 0));
    hover(&map, on + QPointF(0, 40));
    EXPECT_EQ(pixel(on), QColor(255, 0, 0));
    EXPECT_EQ(hovered, (QList<MapShape *>{l, nullptr}));
}

TEST_F(Render, PrintsToAPdfWithItsTitle)
{
    map.shapes()->addMarker(0, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mapa.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(QStringLiteral("Ubicacion vehiculos"));
        pdf.setCreator(QStringLiteral("ZaruruzezA"));
        map.printTo(&pdf, QStringLiteral("Ubicacion vehiculos"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QProcess p;
    p.start(pdftotext, {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_TRUE(p.readAllStandardOutput().contains("Ubicacion vehiculos"));
}

TEST(MapTileSources, MainMapTable)
{
    const QList<TileSource> rows = TileSources::mainMap();
    QStringList names;
    for (const auto &r : rows)
        names << r.name;
    EXPECT_EQ(names, (QStringList{"OpenStreetMap", "Google Maps", "Google Satelital", "Google Híbrido", "Google Tráfico",
                                  "ArcGis", "Opw", "Topomap", "Here"}));
    EXPECT_EQ(rows[0].maxZoom, 19);
    EXPECT_TRUE(rows[0].keySetting.isEmpty());
    EXPECT_EQ(rows[8].keySetting, QStringLiteral("mapas/here_key"));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(rows[i].keySetting, QStringLiteral("mapas/google_key")) << i;
        EXPECT_TRUE(rows[i].needsSession()) << i;
    }
    // Satellite with the five style rules that switch labels, roads and transit off.
    const QJsonObject body = QJsonDocument::fromJson(rows[2].sessionBody()).object();
    EXPECT_EQ(body.value(QStringLiteral("mapType")).toString(), QStringLiteral("satellite"));
    const QJsonArray styles = body.value(QStringLiteral("styles")).toArray();
    ASSERT_EQ(styles.size(), 5);
    const char *features[] = {"all", "road", "road", "administrative", "transit"};
    const char *elements[] = {"labels", "geometry", "labels", "labels", nullptr};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject rule = styles[i].toObject();
        EXPECT_EQ(rule.value(QStringLiteral("featureType")).toString(), QLatin1String(features[i]));
        EXPECT_EQ(rule.contains(QStringLiteral("elementType")), elements[i] != nullptr);
        if (elements[i]) {
            EXPECT_EQ(rule.value(QStringLiteral("elementType")).toString(), QLatin1String(elements[i]));
        }
        EXPECT_EQ(rule.value(QStringLiteral("stylers")).toArray().at(0).toObject().value(QStringLiteral("visibility")).toString(),
                  QStringLiteral("off"));
    }
    EXPECT_FALSE(QJsonDocument::fromJson(rows[3].sessionBody()).object().contains(QStringLiteral("styles")));
    EXPECT_EQ(QJsonDocument::fromJson(rows[1].sessionBody()).object().value(QStringLiteral("mapType")).toString(),
              QStringLiteral("roadmap"));
    // The traffic row asks for the traffic layer and keeps its tiles out of the disk cache.
    EXPECT_TRUE(rows[4].traffic);
    EXPECT_FALSE(rows[4].diskCache);
    EXPECT_TRUE(rows[4].sessionBody().contains("layerTraffic"));
    EXPECT_NE(rows[4].cacheId(), rows[1].cacheId());
    EXPECT_EQ(rows[4].withTraffic(false).cacheId(), rows[1].cacheId());
}

TEST(MapTileSources, ZoomLimitsFollowTheServer)
{
    MapView map;
    QList<int> zooms;
    QObject::connect(&map, &MapView::zoomChanged, [&](int z) { zooms.append(z); });
    map.setTileSource(TileSources::openStreetMap());
    map.setZoom(19);
    EXPECT_EQ(map.zoom(), 19);
    map.setTileSource(TileSources::mainMap()[7]); // OpenTopoMap stops at 17
    EXPECT_EQ(map.zoom(), 17);
    EXPECT_EQ(map.maxZoom(), 17);
    map.setZoomLimits(2, 18);
    map.setTileSource(TileSources::openStreetMap());
    EXPECT_EQ(map.maxZoom(), 18);
    map.setZoom(1);
    EXPECT_EQ(map.zoom(), 2);
    EXPECT_EQ(zooms, (QList<int>{19, 17, 2}));

    // A map made from a template takes its server, zoom and limits.
    MapView copy;
    copy.setCenter(-12.05, -77.04);
    copy.copySettingsFrom(map);
    EXPECT_EQ(copy.tileSource().id, map.tileSource().id);
    EXPECT_EQ(copy.zoom(), 2);
    EXPECT_EQ(copy.maxZoom(), 18);
    EXPECT_NEAR(copy.center().lat, -12.05, 1e-9);

    // Traffic is a layer of the Google servers only.
    map.setTrafficLayer(true);
    EXPECT_FALSE(map.trafficLayer());
    map.setTileSource(TileSources::mainMap()[1]);
    map.setTrafficLayer(true);
    EXPECT_TRUE(map.trafficLayer());
    map.setTrafficLayer(false);
    map.setTileSource(TileSources::mainMap()[4]);
    EXPECT_TRUE(map.trafficLayer());
}

// Labels drawn over other labels and over marker pictures: whatever part of them stays
// uncovered still shows, and a picture or label wholly covered leaves the frame as it would be
// without it.
TEST_F(Render, OverlappingLabelsShowTheirUncoveredParts)
{
    MarkerLabels labels = map.shapes()->labels();
    labels.visible = true;
    map.shapes()->setLabels(labels);
    const double step = 360.0 / map.viewport().worldSize();  // degrees a pixel near the equator
    auto add = [&](double dx, double dy, quint32 colour, const QString &text) {
        MapMarker *m = map.shapes()->addMarker(-dy * step, dx * step);
        m->setColor(colour);
        m->setPropertyText(QStringLiteral("titulo"), text);
        return m;
    };
    // A first label, and a second drawn 8 px right and 5 px lower over most of it.
    add(0, 0, 0x0000FF, QStringLiteral("AAAAAAA"));
    const QImage one = map.renderImage();
    MapMarker *second = add(8, 5, 0x0000FF, QStringLiteral("BBBBBBB"));
    const QImage two = map.renderImage();
    const QPointF p = at(0, 0);
    // The first label's left strip and top rows are not under the second one.
    int left = -1;
    for (int x = int(p.x()) - 60; x < int(p.x()); ++x)
        if (one.pixelColor(x, int(p.y()) + 12) == Qt::white) {
            left = x;
            break;
        }
    ASSERT_GE(left, 0);
    EXPECT_EQ(two.pixelColor(left + 2, int(p.y()) + 12), Qt::white);
    EXPECT_EQ(two.pixelColor(left + 2, int(p.y()) + 12), one.pixelColor(left + 2, int(p.y()) + 12));
    // Wide labels in rows 16 px apart make one band drawn after every picture.
    map.shapes()->clearMarkers();
    for (int row = 0; row < 4; ++row)
        add(0, -60 + row * 16, 0x00FF00, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    const QImage band = map.renderImage();
    // A picture inside the band is not seen: the frame is the one without it.
    add(0, -20, 0x0000FF, QString());
    EXPECT_EQ(map.renderImage(), band);
    // One reaching below the band shows its lower part there, and only there.
    MapMarker *low = add(0, 20, 0x0000FF, QString());
    const QImage poking = map.renderImage();
    const int x = int(p.x());
    int bottom = int(p.y());
    while (bottom < band.height() - 1 && band.pixelColor(x, bottom + 1) != empty.pixelColor(x, bottom + 1))
        ++bottom;  // last row of the band
    // Above the band's soft lower edge the frame is the band's.
    bool sameOver = true;
    for (int y = 0; y < bottom; ++y)
        for (int c = 0; c < band.width(); ++c)
            sameOver = sameOver && poking.pixelColor(c, y) == band.pixelColor(c, y);
    EXPECT_TRUE(sameOver);
    bool redBelow = false;
    for (int y = bottom + 1; y < band.height(); ++y) {
        const QColor c = poking.pixelColor(x, y);
        redBelow = redBelow || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
    }
    EXPECT_TRUE(redBelow);
    map.shapes()->remove(low);
    EXPECT_EQ(map.renderImage(), band);
}
