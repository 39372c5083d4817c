/*
 * Tests how `TRastreo` turns positions into addresses, with four fake servers in place of the
 * crossing service, two geocoders and the public service. A single lookup goes down a chain: a
 * service that gives no address passes the question on, and "Sin referencia" is the end of the
 * chain. Good addresses are kept in a bounded cache under a key made from the coordinates, and
 * batch lookups fill that cache from several requests at once. Batch callbacks arrive through the
 * main thread's event queue, so a test must process events before it can see them.
 */
#include "FakeHttpServer.h"
#include "base/Settings.h"
#include "dRastreo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace {

// Wraps the text in a reverse geocoding reply. The text goes in as it is, so a test can pass
// entities that are already escaped, or nothing at all for a result without an address.
QByteArray nominatim(const QByteArray &direccion)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<reversegeocode timestamp=\"Mon, 01 Jan 24 00:00:00 +0000\" "
           "querystring=\"format=xml&amp;lat=1\"><result place_id=\"7\" osm_type=\"way\" lat=\"-12\" lon=\"-77\">"
           + direccion + "</result></reversegeocode>";
}

// A good answer with status 200. The delay holds the reply back, so that several lookups overlap.
HttpServerResponse direccion(const QByteArray &texto, int delayMs = 0)
{
    return FakeHttpServer::reply(200, nominatim(texto), delayMs);
}

// Runs the main thread's events until `hecho` holds or `ms` pass.
bool esperar(const std::function<bool()> &hecho, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time, so one that already holds succeeds at once. With a
    // condition that is always false this becomes a plain wait that still processes events, which
    // the tests use to catch callbacks that come too late or too often.
    while (!hecho()) {
        if (t.elapsed() > ms)
            return false;
        // Without this the queued callbacks would never run, and the condition could not change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Gives each service its own server, so the request counts tell which services a lookup asked and
// which it left alone.
class Geo : public ::testing::Test {
protected:
    FakeHttpServer cruce, g1, g2, publico;
    // A pointer, not a plain member, so that a test can destroy the object halfway and watch what
    // happens to its running lookups.
    std::unique_ptr<TRastreo> r = std::make_unique<TRastreo>();

    void SetUp() override
    {
        Settings::setOverride("geocodificacion/cruce_url", cruce.baseUrl());
        Settings::setOverride("geocodificacion/geocoder1_url", g1.baseUrl());
        // The trailing slash is deliberate: the requests must still reach `/nominatim/reverse`
        // without a doubled slash.
        Settings::setOverride("geocodificacion/geocoder2_url", g2.baseUrl() + "/");
        Settings::setOverride("geocodificacion/nominatim_url", publico.baseUrl());
        Settings::setOverride("geocodificacion/timeout_ms", 2000);
        // Removes the pause between requests to the public service, which only one test needs.
        Settings::setOverride("geocodificacion/nominatim_intervalo_ms", 0);
        // Unless a test says otherwise, every service answers with nothing.
        for (FakeHttpServer *s : {&g1, &g2, &publico})
            s->route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion(""); });
        // The public service is asked at a shorter path than the two geocoders.
        publico.route("/reverse", [](const FakeHttpCall &) { return direccion(""); });
    }
    void TearDown() override
    {
        // Goes before the settings are cleared: the destructor waits for running lookups, which so
        // keep their addresses and time-outs to the end.
        r.reset();
        Settings::clearOverrides();
    }
    int pedidos() { return cruce.count() + g1.count() + g2.count() + publico.count(); }
};

} // namespace

TEST_F(Geo, GeocoderQueryAndEscapedResult)
{
    g1.route("/nominatim/reverse", [](const FakeHttpCall &) {
        // The text mixes raw UTF-8 bytes with named, decimal and hexadecimal entities. `&#211;`
        // must give Ó, and `&eacute;` and `&#xE9;` must both give é.
        return direccion("Jir\xc3\xb3n Uni\xc3\xb3n 5 &amp; Av. Grau, &#211;valo &lt;Lima&gt; &eacute;&#xE9;");
    });
    EXPECT_EQ(r->buscar_direccion_osm("-12.0464", "-77.0428"), QStringLiteral("Jirón Unión 5 & Av. Grau, Óvalo <Lima> éé"));
    ASSERT_EQ(g1.count(), 1);
    const FakeHttpCall c = g1.calls().first();
    EXPECT_EQ(c.method, "GET");
    // The coordinates are sent as the texts that were passed in, with a decimal point.
    EXPECT_EQ(c.target, "/nominatim/reverse?format=xml&lat=-12.0464&lon=-77.0428&zoom=16&addressdetails=0");
    // An address from the first geocoder ends the chain.
    EXPECT_EQ(g2.count() + publico.count(), 0);
}

TEST_F(Geo, NoPositionIsNeverAsked)
{
    EXPECT_EQ(r->buscar_cruce_osm("0", "0", "cuenta"), QStringLiteral("Sin geolocalización"));
    EXPECT_EQ(r->buscar_direccion_osm("0", "0"), QStringLiteral("Sin geolocalización"));
    EXPECT_EQ(r->buscar_direccion_osm2("0", "0"), QStringLiteral("Sin geolocalización"));
    EXPECT_EQ(r->buscar_direccion_osm_nominatim("0", "0"), QStringLiteral("Sin geolocalización"));
    EXPECT_EQ(r->geocodificar(0, 0), QStringLiteral("Sin geolocalización"));
    // The check for a missing position comes before any request, in the methods that take texts
    // and in the one that takes numbers.
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(r->GeoCache_Size(), 0);
    // Only both texts "0" count as no position.
    EXPECT_EQ(r->buscar_direccion_osm("0", "-77.1"), QStringLiteral("Sin referencia"));
    EXPECT_EQ(g1.count(), 1);
    EXPECT_EQ(r->buscar_direccion_osm2("0.0", "0"), QStringLiteral("Sin referencia"));
    // Geocoder 2 was asked twice: once when the first geocoder had nothing to give, and once
    // directly. The text "0.0" is not "0", so it counts as a position.
    EXPECT_EQ(g2.count(), 2);
}

// Each kind of failure is placed first on geocoder 1, then on geocoder 2 as well, and at last on
// the public service too, to see how far the question travels.
TEST_F(Geo, EveryKindOfMissingAnswerFallsThroughTheChain)
{
    // Shorter than the fixture's 2000 ms, because the stalled rows wait for this time-out on each
    // request.
    Settings::setOverride("geocodificacion/timeout_ms", 400);
    // `sinRespuesta`: the request itself fails (no reply); geocoder 2 then ends with "Sin referencia"
    // without asking the public service.
    struct Case { const char *nombre; std::function<HttpServerResponse()> respuesta; bool sinRespuesta; };
    const Case casos[] = {
        {"status 500 with an address", [] { return FakeHttpServer::reply(500, nominatim("Calle Falsa")); }, false},
        {"status 404", [] { return FakeHttpServer::reply(404, "not found"); }, false},
        {"empty result", [] { return direccion(""); }, false},
        {"blank result", [] { return direccion("  \n "); }, false},
        {"error reply", [] { return FakeHttpServer::reply(200, "<reversegeocode><error>Unable to geocode</error></reversegeocode>"); }, false},
        {"result not closed", [] { return FakeHttpServer::reply(200, "<reversegeocode><result>Calle"); }, false},
        {"connection dropped", [] { return FakeHttpServer::drop(); }, true},
        {"stalled past the time-out", [] { return FakeHttpServer::stall(); }, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The handlers take a copy of the reply function, so they do not depend on the loop's row
        // once it has ended.
        auto fallo = c.respuesta;
        g1.route("/nominatim/reverse", [fallo](const FakeHttpCall &) { return fallo(); });
        g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion("Segundo 2"); });
        EXPECT_EQ(r->buscar_direccion_osm("-12.1", "-77.1"), QStringLiteral("Segundo 2"));

        g2.route("/nominatim/reverse", [fallo](const FakeHttpCall &) { return fallo(); });
        publico.route("/reverse", [](const FakeHttpCall &) { return direccion("Publico 3"); });
        // The servers keep counting across rows, so only the difference tells whether this lookup
        // asked the public service.
        const int antes = publico.count();
        EXPECT_EQ(r->buscar_direccion_osm("-12.1", "-77.1"),
                  c.sinRespuesta ? QStringLiteral("Sin referencia") : QStringLiteral("Publico 3"));
        EXPECT_EQ(publico.count() - antes, c.sinRespuesta ? 0 : 1);
        // For these rows geocoder 2 already ended the chain, so a failing public service would not
        // be reached.
        if (c.sinRespuesta)
            continue;
        publico.route("/reverse", [fallo](const FakeHttpCall &) { return fallo(); });
        // With nothing left to ask, a reply without an address gives the fixed text, never the
        // error or part of the reply.
        EXPECT_EQ(r->buscar_direccion_osm("-12.1", "-77.1"), QStringLiteral("Sin referencia"));
    }
}

TEST_F(Geo, UnreachableServicesNeverGiveAnErrorMessage)
{
    // An address where nothing answers, so the connection itself fails.
    const QString cerrado = FakeHttpServer::closedUrl();
    Settings::setOverride("geocodificacion/geocoder1_url", cerrado);
    g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion("Dos"); });
    // A first geocoder that cannot be reached still hands over to the second. When the second
    // cannot be reached either, the fixed text comes back.
    EXPECT_EQ(r->buscar_direccion_osm("-12.1", "-77.1"), QStringLiteral("Dos"));
    Settings::setOverride("geocodificacion/geocoder2_url", cerrado);
    Settings::setOverride("geocodificacion/nominatim_url", cerrado);
    EXPECT_EQ(r->buscar_direccion_osm("-12.1", "-77.1"), QStringLiteral("Sin referencia"));
    EXPECT_EQ(r->buscar_direccion_osm2("-12.1", "-77.1"), QStringLiteral("Sin referencia"));
    EXPECT_EQ(r->buscar_cruce_osm("-12.1", "-77.1", "x"), QStringLiteral("Sin referencia"));
    // Not configured at all.
    for (const char *k : {"geocodificacion/cruce_url", "geocodificacion/geocoder1_url", "geocodificacion/geocoder2_url",
                          "geocodificacion/nominatim_url"})
        Settings::setOverride(k, "");
    // An empty setting must give the same text as a service that is down.
    EXPECT_EQ(r->buscar_cruce_osm("-12.1", "-77.1", "x"), QStringLiteral("Sin referencia"));
}

// The distance arrives in kilometres and is shown in metres: 0.05 becomes 50m and 0.0123 becomes
// 12.3m. If it is absent or not a number the prefix is left out. A missing first street leaves its
// place empty, so the text begins with a blank before the Y.
TEST_F(Geo, StreetCrossingText)
{
    struct Case { const char *nombre; QByteArray respuesta; QString texto; };
    const Case casos[] = {
        {"two streets and a distance",
         "<geonames><intersection><street1>A</street1><street2>B</street2><lat>-12</lat><distance>0.05</distance>"
         "</intersection></geonames>",
         "50m de A Y B"},
        {"no street1", "<geonames><intersection><street2>B</street2></intersection></geonames>", " Y B"},
        {"escaped names", "<street1>Jr. Ica &amp; Lampa</street1><street2>Av. Abancay</street2><distance>0.0123</distance>",
         "12.3m de Jr. Ica & Lampa Y Av. Abancay"},
        {"unreadable distance", "<street1>A</street1><street2>B</street2><distance>cerca</distance>", "A Y B"},
        // Nothing is taken from an element that is not closed: the text is empty and the
        // geocoders (answering nothing here) are asked.
        {"street1 not closed", "<street1>A", "Sin referencia"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QByteArray body = c.respuesta;
        cruce.route("/findNearestIntersectionOSM", [body](const FakeHttpCall &) { return FakeHttpServer::reply(200, body); });
        EXPECT_EQ(r->buscar_cruce_osm("-12.05", "-77.03", "cuenta"), c.texto);
    }
    // The first recorded call belongs to the first row; the other rows sent the same query.
    const FakeHttpCall c = cruce.calls().first();
    EXPECT_EQ(c.target, "/findNearestIntersectionOSM?lat=-12.05&lng=-77.03&username=cuenta");
    // The account name is a query value, never part of the query's structure.
    r->buscar_cruce_osm("-12.05", "-77.03", "a b&c=d");
    // Only if the blank, the `&` and the `=` were encoded does the value decode to the same text;
    // otherwise `c` would be a parameter of its own.
    EXPECT_EQ(cruce.calls().last().query.queryItemValue("username", QUrl::FullyDecoded), "a b&c=d");
}

TEST_F(Geo, CrossingWithoutStreetsFallsBackToTheGeocoders)
{
    g1.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion("Uno"); });
    // A well formed reply that names no street must be treated like an empty one.
    const QByteArray sinCalles = "<geonames><status message=\"no intersection\"/></geonames>";
    const std::function<HttpServerResponse()> respuestas[] = {
        [] { return FakeHttpServer::reply(200, ""); },
        [sinCalles] { return FakeHttpServer::reply(200, sinCalles); },
        [] { return FakeHttpServer::reply(503, "<street1>A</street1>"); },
    };
    // Serves as the row number in the failure message and, once raised, as the number of calls
    // geocoder 1 should have: one more for each row.
    int n = 0;
    for (const auto &resp : respuestas) {
        cruce.route("/findNearestIntersectionOSM", [resp](const FakeHttpCall &) { return resp(); });
        // In the third row the body does name a street, but its status is 503, so the body is not
        // used.
        EXPECT_EQ(r->buscar_cruce_osm("-12.05", "-77.03", "cuenta"), QStringLiteral("Uno")) << n;
        EXPECT_EQ(g1.count(), ++n);
    }
    // A request that gets no reply at all ends with no text and asks nobody else.
    cruce.route("/findNearestIntersectionOSM", [](const FakeHttpCall &) { return FakeHttpServer::drop(); });
    // The result is empty, not "Sin referencia", and geocoder 1 keeps its earlier count.
    EXPECT_EQ(r->buscar_cruce_osm("-12.05", "-77.03", "cuenta"), QString());
    EXPECT_EQ(g1.count(), n);
}

TEST_F(Geo, PublicServiceGetsAUserAgentAndOneRequestASecond)
{
    Settings::setOverride("geocodificacion/nominatim_intervalo_ms", 1000);
    publico.route("/reverse", [](const FakeHttpCall &) { return direccion("Publica"); });
    EXPECT_EQ(r->buscar_direccion_osm_nominatim("-12.1", "-77.1"), QStringLiteral("Publica"));
    // The second request comes through another method, after geocoder 2 gave no address. The pause
    // therefore holds for the public service as a whole and not for each method.
    EXPECT_EQ(r->buscar_direccion_osm2("-12.2", "-77.2"), QStringLiteral("Publica"));
    const QList<FakeHttpCall> c = publico.calls("/reverse");
    ASSERT_EQ(c.size(), 2);
    // 50 ms under the configured second, to allow for coarse timers.
    EXPECT_GE(c[1].atMs - c[0].atMs, 950);
    EXPECT_FALSE(c[0].header("User-Agent").isEmpty());
    EXPECT_TRUE(c[0].header("User-Agent").startsWith("zaruruzeza/"));
    EXPECT_EQ(c[1].target, "/reverse?format=xml&lat=-12.2&lon=-77.2&zoom=16&addressdetails=0");

    // A turn further away than a request's time-out is not waited for.
    Settings::setOverride("geocodificacion/nominatim_intervalo_ms", 30000);
    Settings::setOverride("geocodificacion/timeout_ms", 300);
    QElapsedTimer t;
    t.start();
    // The next turn is almost 30 seconds away, far beyond the time-out of 300 ms, so the lookup
    // gives up without sending anything. The elapsed time and the unchanged request count confirm
    // it.
    EXPECT_EQ(r->buscar_direccion_osm_nominatim("-12.3", "-77.3"), QStringLiteral("Sin referencia"));
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(publico.count("/reverse"), 2);
}

TEST(GeoKey, FiveDecimalsWithAPoint)
{
    // German writes a decimal comma. If the key followed the default locale, the same position
    // would get another key on another machine.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TRastreo::GeoKey(-12.0464, -77.0428), "-12.04640|-77.04280");
    EXPECT_EQ(TRastreo::GeoKey(0, 0), "0.00000|0.00000");
    // The tiny negative latitude rounds to zero and must lose its minus sign, or the same place
    // would have two keys, "0.00000" and "-0.00000".
    EXPECT_EQ(TRastreo::GeoKey(-0.000001, 1.234567), "0.00000|1.23457");
    EXPECT_EQ(TRastreo::GeoKey(89.999999, -179.999996), "90.00000|-180.00000");
    // The default locale holds for the whole process, so it is set to C before other tests run.
    QLocale::setDefault(QLocale::c());
}

// Entries leave in the order in which they were first stored; reading one or storing it again does
// not make it younger.
TEST(GeoCache, HoldsAtMostFiftyThousandOldestOut)
{
    TRastreo r;
    auto k = [](int i) { return QStringLiteral("k%1").arg(i); };
    // One entry above the limit, so that exactly the first one, k0, has to go.
    for (int i = 0; i < 50001; ++i)
        r.GeoCache_Set(k(i), QStringLiteral("dir %1").arg(i));
    EXPECT_EQ(r.GeoCache_Size(), 50000);
    QString v;
    EXPECT_FALSE(r.GeoCache_Get(k(0), v));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(r.GeoCache_Get(k(1), v));
    EXPECT_EQ(v, "dir 1");
    EXPECT_TRUE(r.GeoCache_Get(k(50000), v));

    // Storing k1 again replaces its address but not its age: it is still the next to go.
    r.GeoCache_Set(k(1), "nueva");
    EXPECT_EQ(r.GeoCache_Size(), 50000);
    EXPECT_TRUE(r.GeoCache_Get(k(1), v));
    EXPECT_EQ(v, "nueva");
    // A new key in a full cache pushes out one entry. It is k1, although it was just read and
    // rewritten, and k2 remains.
    r.GeoCache_Set(k(60000), "otra");
    EXPECT_FALSE(r.GeoCache_Get(k(1), v));
    EXPECT_TRUE(r.GeoCache_Get(k(2), v));
    EXPECT_EQ(r.GeoCache_Size(), 50000);
}

// The texts that stand for a failed lookup, and the empty text, are not stored. Otherwise one
// failure would be repeated from the cache instead of being asked again.
TEST(GeoCache, KeepsOnlyValidAddressesAndCounts)
{
    TRastreo r;
    r.GeoCache_Set("a", "Sin referencia");
    r.GeoCache_Set("b", "");
    r.GeoCache_Set("c", QStringLiteral("Sin geolocalización"));
    EXPECT_EQ(r.GeoCache_Size(), 0);
    r.GeoCache_Set("d", "Av. Brasil 100");
    r.GeoCache_Set("d", "Sin referencia"); // a failure does not replace a good address
    // Starts with a value so that the next check can show that a miss empties the output.
    QString v = "previo";
    EXPECT_FALSE(r.GeoCache_Get("a", v));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(r.GeoCache_Get("d", v));
    EXPECT_EQ(v, "Av. Brasil 100");
    // One read of a stored key and one of a refused key so far; storing does not touch these
    // counters.
    EXPECT_EQ(r.GeoCache_Hits(), 1);
    EXPECT_EQ(r.GeoCache_Misses(), 1);
    r.GeoCache_Clear();
    EXPECT_EQ(r.GeoCache_Size(), 0);
    EXPECT_FALSE(r.GeoCache_Get("d", v));
    // Clearing removes the addresses but not the counters: the hit stays, and the read after it
    // adds a second miss.
    EXPECT_EQ(r.GeoCache_Hits(), 1);
    EXPECT_EQ(r.GeoCache_Misses(), 2);
}

// 8 threads with 9000 keys each make 72000 keys, above the limit of 50000, so entries are also
// being pushed out while other threads read and write.
TEST(GeoCache, ManyThreadsAtOnce)
{
    TRastreo r;
    std::vector<std::thread> hilos;
    for (int t = 0; t < 8; ++t)
        hilos.emplace_back([&r, t] {
            QString v;
            for (int i = 0; i < 20000; ++i) {
                r.GeoCache_Set(QStringLiteral("%1-%2").arg(t).arg(i % 9000), QStringLiteral("x"));
                // Reads the keys of the next thread, with thread 7 reading those of thread 0, so
                // that reads and writes meet on the same entries.
                r.GeoCache_Get(QStringLiteral("%1-%2").arg((t + 1) % 8).arg(i % 9000), v);
            }
        });
    // The totals are read only after the threads have ended, when they can no longer change.
    for (auto &h : hilos)
        h.join();
    EXPECT_EQ(r.GeoCache_Size(), 50000);
    // Each read counts once, as a hit or as a miss, which makes 160000. How they divide depends on
    // timing, but a lost update would break the sum.
    EXPECT_EQ(r.GeoCache_Hits() + r.GeoCache_Misses(), 8 * 20000);
}

TEST_F(Geo, GeocodificarAsksGeocoder2AndCachesOnlyAddresses)
{
    // Only this latitude has an address, so a single handler covers both the stored and the failed
    // case.
    g2.route("/nominatim/reverse", [](const FakeHttpCall &c) {
        return direccion(c.query.queryItemValue("lat") == "-12.0464" ? "Plaza Mayor" : "");
    });
    EXPECT_EQ(r->geocodificar(-12.0464, -77.0428), "Plaza Mayor");
    EXPECT_EQ(r->geocodificar(-12.0464, -77.0428), "Plaza Mayor");
    // The second call was answered from the cache.
    EXPECT_EQ(g2.count(), 1);
    EXPECT_EQ(g1.count(), 0);
    EXPECT_EQ(g2.calls().first().target, "/nominatim/reverse?format=xml&lat=-12.0464&lon=-77.0428&zoom=16&addressdetails=0");
    QString v;
    EXPECT_TRUE(r->GeoCache_Get(TRastreo::GeoKey(-12.0464, -77.0428), v));

    EXPECT_EQ(r->geocodificar(-13, -78), "Sin referencia");
    r->insertar_geocode_reportes(-13, -78);
    // One request for the known position and two for the one without an address, the second of
    // them through `insertar_geocode_reportes`.
    EXPECT_EQ(g2.count(), 3); // not cached, asked again
    EXPECT_EQ(r->GeoCache_Size(), 1);
}

// 25 lookups of 150 ms each are enough to fill the ten places more than once, so the limit shows
// in the server's highest number of open requests.
TEST_F(Geo, BatchKeepsTenLookupsInFlightAndCompletesOnce)
{
    // Atomic, because the server's handler may run outside the test's thread.
    std::atomic<int> n{0};
    g2.route("/nominatim/reverse", [&n](const FakeHttpCall &c) {
        ++n;
        return direccion("Dir " + c.query.queryItemValue("lat").toUtf8(), 150);
    });
    QList<TGeoPos> lote;
    for (int i = 0; i < 25; ++i) {
        // Each position differs in the third decimal, so the 25 keys are distinct; position 7 is
        // -12.007.
        const double lat = -12 - i * 0.001;
        lote.append({lat, -77.0, TRastreo::GeoKey(lat, -77.0)});
    }
    QList<int> progreso;
    int completos = 0;
    bool enHiloPrincipal = true;
    QElapsedTimer t;
    t.start();
    r->geocodificar_lote(
        lote,
        [&](int k) {
            progreso << k;
            enHiloPrincipal = enHiloPrincipal && QThread::currentThread() == qApp->thread();
        },
        [&] {
            ++completos;
            enHiloPrincipal = enHiloPrincipal && QThread::currentThread() == qApp->thread();
        });
    // Far less than one reply's delay, so the call cannot have waited for a lookup.
    EXPECT_LT(t.elapsed(), 100); // returns at once
    // Waits for the last progress call as well as for completion, without assuming which of them
    // arrives first.
    ASSERT_TRUE(esperar([&] { return completos == 1 && progreso.size() == 25; }));
    // Goes on processing events for a while, so that a second completion would be noticed.
    esperar([] { return false; }, 300);
    EXPECT_EQ(completos, 1);
    // The callbacks must run in the main thread, whichever thread did the lookup.
    EXPECT_TRUE(enHiloPrincipal);
    EXPECT_EQ(g2.maxInFlight(), 10);
    EXPECT_EQ(n.load(), 25);
    // Each progress value from 1 to 25 came once. The order is left open, which is why the highest
    // value is searched for instead of reading the last one.
    EXPECT_EQ(std::set<int>(progreso.begin(), progreso.end()).size(), 25u);
    EXPECT_EQ(*std::max_element(progreso.begin(), progreso.end()), 25);
    EXPECT_EQ(r->GeoCache_Size(), 25);
    QString v;
    EXPECT_TRUE(r->GeoCache_Get(lote[7].Key, v));
    // The address holds the latitude that was asked, so it shows that the result was stored under
    // its own key.
    EXPECT_EQ(v, "Dir -12.007");
}

TEST_F(Geo, BatchLooksUpEachKeyOnceAndSkipsCachedOnes)
{
    g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion("Repetida", 50); });
    const TGeoPos a{-12.1, -77.1, TRastreo::GeoKey(-12.1, -77.1)};
    const TGeoPos b{-12.2, -77.2, TRastreo::GeoKey(-12.2, -77.2)};
    const TGeoPos c{-12.3, -77.3, TRastreo::GeoKey(-12.3, -77.3)};
    // Stored beforehand, so the batch must neither ask for this position nor replace its address.
    r->GeoCache_Set(c.Key, "Ya conocida");
    QList<int> progreso;
    int completos = 0;
    // Seven positions with three keys: a three times, b twice and c twice. Only a and b are asked.
    // Progress is called three times, and its highest value is 7 because repeated positions count
    // too.
    r->geocodificar_lote({a, a, b, a, c, b, c}, [&](int k) { progreso << k; }, [&] { ++completos; });
    ASSERT_TRUE(esperar([&] { return completos == 1 && !progreso.isEmpty() && *std::max_element(progreso.begin(), progreso.end()) == 7; }));
    EXPECT_EQ(g2.count(), 2);
    EXPECT_EQ(progreso.size(), 3);
    QString v;
    EXPECT_TRUE(r->GeoCache_Get(c.Key, v));
    EXPECT_EQ(v, "Ya conocida");
}

TEST_F(Geo, EmptyBatchCompletesThroughTheQueue)
{
    int completos = 0;
    r->geocodificar_lote({}, [](int) { ADD_FAILURE() << "no progress expected"; }, [&] { ++completos; });
    // Completion must not run inside the call itself, even with nothing to look up, so the caller
    // can finish its own work first.
    EXPECT_EQ(completos, 0);
    ASSERT_TRUE(esperar([&] { return completos == 1; }, 2000));
    esperar([] { return false; }, 100);
    EXPECT_EQ(completos, 1);
    r->geocodificar_lote({}, nullptr, nullptr); // no callbacks given: nothing to call
    esperar([] { return false; }, 50);
}

// A retry follows only when the request got no reply. It is made once, and a reply without an
// address is final.
TEST_F(Geo, FailedLookupIsRetriedOnceAfter600ms)
{
    Settings::setOverride("geocodificacion/timeout_ms", 300);
    std::atomic<int> vez{0};
    g2.route("/nominatim/reverse", [&vez](const FakeHttpCall &) {
        // The first request stalls until the time-out, and the retry receives the address.
        return ++vez == 1 ? FakeHttpServer::stall() : direccion("Segunda vez");
    });
    publico.route("/reverse", [](const FakeHttpCall &) { return FakeHttpServer::stall(); });
    const TGeoPos p{-12.5, -77.5, TRastreo::GeoKey(-12.5, -77.5)};
    const TGeoPos q{-12.6, -77.6, TRastreo::GeoKey(-12.6, -77.6)};
    int completos = 0;
    r->geocodificar_lote({p}, nullptr, [&] { ++completos; });
    ASSERT_TRUE(esperar([&] { return completos == 1; }));
    const QList<FakeHttpCall> c = g2.calls();
    // This check comes first because `c[1]` is read just below.
    ASSERT_EQ(c.size(), 2);
    // 300 and 600 ms make 900; the limit of 850 leaves 50 ms for timers that fire early.
    EXPECT_GE(c[1].atMs - c[0].atMs, 850); // a time-out of 300 ms (coarse timers), then 600 ms
    QString v;
    EXPECT_TRUE(r->GeoCache_Get(p.Key, v));
    EXPECT_EQ(v, "Segunda vez");

    // Twice failed: no address is kept, the batch still completes.
    g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return FakeHttpServer::stall(); });
    r->geocodificar_lote({q}, nullptr, [&] { ++completos; });
    ASSERT_TRUE(esperar([&] { return completos == 2; }));
    // Two requests from the first batch and two from this one: the try and its single retry.
    EXPECT_EQ(g2.count(), 4);
    EXPECT_FALSE(r->GeoCache_Get(q.Key, v));

    // A service that answers without an address is not asked again.
    g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion(""); });
    publico.route("/reverse", [](const FakeHttpCall &) { return direccion(""); });
    r->geocodificar_lote({q}, nullptr, [&] { ++completos; });
    ASSERT_TRUE(esperar([&] { return completos == 3; }));
    // Just one more than before, so the empty answer caused no retry.
    EXPECT_EQ(g2.count(), 5);
}

// The fourth argument ties a batch to an owner. Once that object is destroyed, the callbacks must
// stay silent and the lookups not yet started are dropped.
TEST_F(Geo, BatchOfAGoneOwnerNeverCallsBack)
{
    g2.route("/nominatim/reverse", [](const FakeHttpCall &) { return direccion("Tarde", 200); });
    QList<TGeoPos> lote;
    for (int i = 0; i < 40; ++i) {
        const double lat = -11 - i * 0.01;
        lote.append({lat, -76.0, TRastreo::GeoKey(lat, -76.0)});
    }
    // Created with new so that the test chooses the moment of its end, while the batch is running.
    auto *ventana = new QObject;
    std::atomic<int> llamadas{0};
    r->geocodificar_lote(lote, [&](int) { ++llamadas; }, [&] { ++llamadas; }, ventana);
    // Makes sure that ten lookups are under way before the owner goes; without it the owner might
    // vanish before the batch had really begun.
    ASSERT_TRUE(g2.waitForCalls(10, 5000));
    delete ventana;
    // Longer than the 200 ms of a reply, so the running lookups finish and have time to post
    // callbacks that must not arrive.
    esperar([] { return false; }, 700);
    r.reset(); // waits for the lookups still running
    // Delivers whatever was still queued when the object was destroyed.
    esperar([] { return false; }, 200);
    EXPECT_EQ(llamadas.load(), 0);
    // The batch has 40 positions with distinct keys, so fewer requests mean that the rest were
    // given up.
    EXPECT_LT(g2.count(), 40);

    // The same with the owner alive calls back.
    r = std::make_unique<TRastreo>();
    QObject viva;
    int completos = 0;
    r->geocodificar_lote(lote.mid(0, 3), nullptr, [&] { ++completos; }, &viva);
    EXPECT_TRUE(esperar([&] { return completos == 1; }));
}
