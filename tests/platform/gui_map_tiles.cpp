// Tiles from a loopback tile server: they arrive, land in the disk cache and come back from it
// without a request; many maps share one loader; the cap, failures, offline mode and sessions.
#include "FakeTileServer.h"
#include "MapTestSupport.h"
#include "base/Settings.h"
#include "map/MapView.h"
#include "map/TileService.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace MapTest;

namespace {
struct Tiles : ::testing::Test {
    QTemporaryDir cache;
    FakeTileServer server;
    // The service is shared by the whole process, while the cache folder and the server are new
    // for each test. Whatever a test changes in the service carries over unless it is reset.
    TileService &service = TileService::shared();

    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        MapView::setTileCacheFolder(cache.path());
        // Tiles in memory, remembered failures, offline mode and the cap may all remain from the
        // test before, and each would change the number of requests counted here.
        service.clearMemory();
        service.clearFailures();
        service.setOffline(false);
        service.setMaxConcurrentRequests(6);
    }
    void TearDown() override
    {
        // Overrides are global too, so a key set by one test must not reach the next.
        Settings::clearOverrides();
        service.setOffline(false);
    }
    std::unique_ptr<MapView> makeMap(const TileSource &source, QSize size = {300, 300})
    {
        auto map = std::make_unique<MapView>();
        map->resize(size);
        map->setTileSource(source);
        map->setCenter(43.232951, 0.078082, 14);
        // The map must be visible to paint, and painting is what asks for tiles.
        map->show();
        return map;
    }
    // Tiles the map's view covers.
    static int tilesInView(const MapView &map)
    {
        const QPointF o = map.viewport().origin();
        const QSize s = map.viewport().size();
        // The last covered pixel is origin + width - 1. With the origin at 0 and a width of 256
        // that is 255, so one column; without the -1 a second column would be counted.
        const int x0 = int(std::floor(o.x() / 256)), x1 = int(std::floor((o.x() + s.width() - 1) / 256));
        const int y0 = int(std::floor(o.y() / 256)), y1 = int(std::floor((o.y() + s.height() - 1) / 256));
        return (x1 - x0 + 1) * (y1 - y0 + 1);
    }
    static bool painted(MapView &map, const QColor &c)
    {
        const QImage img = map.grab().toImage();
        const QPoint probes[] = {{2, 2}, {img.width() / 2 + 3, img.height() / 2 + 3}, {img.width() - 3, img.height() - 3}};
        for (const QPoint &p : probes)
            if (img.pixelColor(p) != c)
                return false;
        return true;
    }
    bool settle(int ms = 5000)
    {
        // Returns false when requests are still pending after the time limit, so callers assert on
        // it.
        return waitUntil([&] { return service.pendingCount() == 0; }, ms);
    }
    QStringList cachedFiles() const
    {
        QStringList out;
        QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(cache.path().size());
        return out;
    }
};
} // namespace

TEST_F(Tiles, ArriveThenComeBackFromTheDiskCache)
{
    server.setColor(QColor(200, 40, 40));
    const TileSource src = server.source(QStringLiteral("fake_disk"));
    auto first = makeMap(src);
    ASSERT_TRUE(waitUntil([&] { return painted(*first, QColor(200, 40, 40)); }));
    // painted() probes just three points, so other tiles may still be on their way. Wait for them
    // before counting requests and files.
    ASSERT_TRUE(settle());
    const int requests = server.tileRequests();
    EXPECT_EQ(requests, tilesInView(*first));
    // Every tile is one file of the source's folder, named by zoom, column and row.
    const QStringList files = cachedFiles();
    EXPECT_EQ(files.size(), requests);
    for (const QString &f : files)
        EXPECT_TRUE(f.startsWith(QStringLiteral("/fake_disk/14/"))) << f.toStdString();
    // The column follows from the longitude: (180 + 0.078082) / 360 * 2^14 = 8195.55, so 8195.
    EXPECT_TRUE(server.tilePaths().contains(QStringLiteral("/tiles/14/8195/6005.png")));
    EXPECT_TRUE(files.contains(QStringLiteral("/fake_disk/14/8195/6005.tile")));

    // A second map, with the memory cache emptied, reads the same tiles from disk.
    first.reset();
    service.clearMemory();
    auto second = makeMap(src);
    ASSERT_TRUE(waitUntil([&] { return painted(*second, QColor(200, 40, 40)); }));
    EXPECT_EQ(server.tileRequests(), requests);
}

TEST_F(Tiles, DozensOfSmallMapsShareOneLoad)
{
    const TileSource src = server.source(QStringLiteral("fake_shared"));
    server.setColor(QColor(10, 160, 90));
    std::vector<std::unique_ptr<MapView>> maps;
    for (int i = 0; i < 24; ++i)
        maps.push_back(makeMap(src));
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(maps.begin(), maps.end(), [](auto &m) { return painted(*m, QColor(10, 160, 90)); });
    }));
    // All 24 maps show the same view of the same source, so together they may cost no more
    // requests than one of them.
    EXPECT_EQ(server.tileRequests(), tilesInView(*maps.front()));
}

TEST_F(Tiles, RequestsInFlightStayUnderTheGlobalCap)
{
    service.setMaxConcurrentRequests(2);
    // The delay makes requests overlap; with instant answers the cap might never be put to the
    // test.
    server.setDelayMs(60);
    auto a = makeMap(server.source(QStringLiteral("fake_cap")), QSize(900, 700));
    // A second source shares no tiles with the first, so the requests add up, but both have to fit
    // under the same cap.
    auto b = makeMap(server.source(QStringLiteral("fake_cap2")), QSize(600, 500));
    ASSERT_TRUE(waitUntil([&] { return painted(*a, QColor(40, 120, 200)) && painted(*b, QColor(40, 120, 200)); }, 15000));
    EXPECT_EQ(server.tileRequests(), tilesInView(*a) + tilesInView(*b));
    EXPECT_LE(server.maxInFlight(), 2);
    EXPECT_GE(server.maxInFlight(), 1);
}

TEST_F(Tiles, StaleWishesAreDroppedBeforeTheyStart)
{
    // One slow request at a time keeps most of the first view queued when the map jumps away.
    service.setMaxConcurrentRequests(1);
    server.setDelayMs(40);
    auto map = makeMap(server.source(QStringLiteral("fake_stale")), QSize(800, 600));
    ASSERT_TRUE(waitUntil([&] { return server.tileRequests() >= 1; }));
    // Jump far away: the old view's queued tiles are not fetched any more.
    map->setCenter(-12.05, -77.04, 14);
    ASSERT_TRUE(waitUntil([&] { return painted(*map, QColor(40, 120, 200)); }, 15000));
    ASSERT_TRUE(settle(15000));
    EXPECT_LT(server.tileRequests(), 2 * tilesInView(*map));
    int oldArea = 0;
    // The old view spans columns 8193 to 8197, which all begin with 819, while the new one lies
    // near column 4685. The prefix therefore tells the two areas apart.
    for (const QString &p : server.tilePaths())
        oldArea += p.startsWith(QStringLiteral("/tiles/14/819")) ? 1 : 0;
    // This leaves room for the request under way and one more that may start before the jump takes
    // effect.
    EXPECT_LE(oldArea, 2);
}

TEST_F(Tiles, FailedTilesLeaveTheGraticuleAndAreNotAskedAgainAtOnce)
{
    server.setStatus(500);
    auto map = makeMap(server.source(QStringLiteral("fake_fail")));
    ASSERT_TRUE(waitUntil([&] { return server.tileRequests() == tilesInView(*map); }));
    ASSERT_TRUE(settle());
    // Each repaint wants the missing tiles again, so without a memory of failures the request
    // count would grow here.
    for (int i = 0; i < 5; ++i) {
        map->update();
        spin(20);
    }
    EXPECT_EQ(server.tileRequests(), tilesInView(*map));
    MapView offline;
    offline.resize(300, 300);
    offline.setTileSource(TileSources::none());
    offline.setCenter(43.232951, 0.078082, 14);
    // A map without tiles at the same place gives the expected background, so the test need not
    // know its colours.
    EXPECT_EQ(map->grab().toImage().pixelColor(150, 150), offline.renderImage().pixelColor(150, 150));
}

TEST_F(Tiles, OfflineServesTheDiskCacheOnly)
{
    const TileSource src = server.source(QStringLiteral("fake_offline"));
    auto online = makeMap(src);
    ASSERT_TRUE(waitUntil([&] { return painted(*online, QColor(40, 120, 200)); }));
    ASSERT_TRUE(settle());
    online.reset();
    const int requests = server.tileRequests();
    // With the memory emptied and the network off, the disk is the only place the tiles can come
    // from.
    service.clearMemory();
    service.setOffline(true);
    auto again = makeMap(src);
    ASSERT_TRUE(waitUntil([&] { return painted(*again, QColor(40, 120, 200)); }));
    // Elsewhere there is nothing cached: the map stays on its background, and asks nobody.
    again->setCenter(-12.05, -77.04, 14);
    spin(100);
    EXPECT_FALSE(painted(*again, QColor(40, 120, 200)));
    EXPECT_EQ(server.tileRequests(), requests);
    // Tiles that cannot be had offline must not stay pending, or anything waiting for the loader
    // would hang.
    EXPECT_TRUE(settle());
}

TEST_F(Tiles, SessionServersGetOneSessionAndKeepTheKeyOffTheDisk)
{
    Settings::setOverride(QStringLiteral("mapas/prueba_key"), QStringLiteral("SECRETKEY42"));
    TileSource src = server.sessionSource(QStringLiteral("fake_session"), QStringLiteral("mapas/prueba_key"));
    src.styles = TileSources::mainMap()[2].styles;
    src.roadOverlay = true;
    auto map = makeMap(src);
    ASSERT_TRUE(waitUntil([&] { return painted(*map, QColor(40, 120, 200)); }));
    // The session is opened once and its token serves every tile of the view.
    ASSERT_EQ(server.sessionRequests(), 1);
    const QJsonObject body = QJsonDocument::fromJson(server.sessionBodies().first()).object();
    EXPECT_EQ(body.value(QStringLiteral("mapType")).toString(), QStringLiteral("satellite"));
    EXPECT_EQ(body.value(QStringLiteral("layerTypes")).toArray(), QJsonArray{QStringLiteral("layerRoadmap")});
    EXPECT_EQ(body.value(QStringLiteral("styles")).toArray().size(), 5);
    ASSERT_FALSE(server.tileQueries().isEmpty());
    for (const QString &q : server.tileQueries()) {
        EXPECT_TRUE(q.contains(QStringLiteral("session=tok123"))) << q.toStdString();
        EXPECT_TRUE(q.contains(QStringLiteral("key=SECRETKEY42"))) << q.toStdString();
    }
    const QStringList files = cachedFiles();
    EXPECT_FALSE(files.isEmpty());
    // The key travels in the tile queries, so this makes sure that it does not end up in the
    // cache's file names.
    for (const QString &f : files)
        EXPECT_FALSE(f.contains(QStringLiteral("SECRET"))) << f.toStdString();

    // Traffic on: a new session with the traffic layer, tiles kept in memory only.
    ASSERT_TRUE(waitUntil([&] { return service.pendingCount() == 0; }));
    const int before = int(cachedFiles().size());
    map->setTrafficLayer(true);
    ASSERT_TRUE(waitUntil([&] { return server.sessionRequests() == 2 && service.pendingCount() == 0; }));
    EXPECT_TRUE(server.sessionBodies().last().contains("layerTraffic"));
    ASSERT_TRUE(waitUntil([&] { return painted(*map, QColor(40, 120, 200)); }));
    EXPECT_EQ(cachedFiles().size(), before);
}

TEST_F(Tiles, AServerWithoutItsKeyIsNotAsked)
{
    Settings::setOverride(QStringLiteral("mapas/prueba_key"), QString());
    auto map = makeMap(server.sessionSource(QStringLiteral("fake_nokey"), QStringLiteral("mapas/prueba_key")));
    // There is no event to wait for when nothing should happen, so the loader simply gets time to
    // make a wrong request.
    spin(200);
    EXPECT_EQ(server.sessionRequests(), 0);
    EXPECT_EQ(server.tileRequests(), 0);
    EXPECT_TRUE(settle());
}
