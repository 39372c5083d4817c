/*
 * Checks the map helpers that can be called without a window: server list, zoom limits, marker and
 * area texts, point colours and the address search. The first three tests compare plain return
 * values. The search test runs a local HTTP server and points a setting at it before the first
 * search, then reads both the returned outcome and the point filled by reference. The override is
 * cleared at the end, so later tests do not see it.
 */
#include "MapaPrincipal.h"
#include "base/Settings.h"
#include "net/HttpServer.h"

#include <gtest/gtest.h>

TEST(MapaPrincipal, ServersAndZoomLimits)
{
    const auto s = MapaPrincipal::servidores();
    ASSERT_EQ(s.size(), 9);
    EXPECT_EQ(s.first().name, "OpenStreetMap");
    EXPECT_EQ(s.at(8).name, "Here");
    EXPECT_TRUE(MapaPrincipal::con_trafico(4));
    EXPECT_FALSE(MapaPrincipal::con_trafico(1));
    EXPECT_EQ(MapaPrincipal::zoom_maximo(0), 19);
    EXPECT_EQ(MapaPrincipal::zoom_maximo(5), 18);
    struct Case { int zoom, max, want; };
    // The zoom is held between 2 and the server's maximum: 19 with a maximum of 18 gives 18, and 0
    // or 1 gives 2.
    for (const Case c : {Case{19, 19, 19}, Case{19, 18, 18}, Case{1, 19, 2}, Case{0, 18, 2}, Case{12, 18, 12}})
        EXPECT_EQ(MapaPrincipal::zoom_permitido(c.zoom, c.max), c.want) << c.zoom << "/" << c.max;
}

TEST(MapaPrincipal, MarkerLabelHasSixLines)
{
    const QString e = MapaPrincipal::etiqueta("CAMION 1 - ABC123", QDateTime(QDate(2025, 3, 9), QTime(7, 5, 3)),
                                              "NORTE", "JUAN PEREZ", "000010000000", 42.5);
    EXPECT_EQ(e, "CAMION 1 - ABC123$$REPORTE: 09/03/2025  07:05:03$$GRUPO: NORTE$$CONDUCTOR: JUAN PEREZ"
                 "$$ESTADO MOTOR: ENCENDIDO$$VELOCIDAD: 42.5 Kms/H");
    // Both status texts have a 1 in fifth place, yet the one of only five characters reads as
    // engine off.
    EXPECT_TRUE(MapaPrincipal::etiqueta("X", {}, "", "", "00001", 0).contains("ESTADO MOTOR: APAGADO"));
    EXPECT_EQ(e.split("$$").size(), 6);
}

TEST(MapaPrincipal, PointColoursAndAreaText)
{
    // The first colour wins if it has a value, then the second, then a fixed default.
    EXPECT_EQ(MapaPrincipal::color_punto(QVariant(0x00FF00), QVariant(255)), 0x00FF00u);
    EXPECT_EQ(MapaPrincipal::color_punto(QVariant(), QVariant(255)), 255u);
    EXPECT_EQ(MapaPrincipal::color_punto(QVariant(), QVariant()), 0x835300u);
    EXPECT_EQ(MapaPrincipal::texto_area(12.346), "12.35  km²");
    // 0.125 is exact in binary, so this is a true tie, and it goes to the even digit: 0.12, not
    // 0.13.
    EXPECT_EQ(MapaPrincipal::texto_area(0.125), "0.12  km²");
}

TEST(MapaPrincipal, AddressSearchThroughTheService)
{
    // Declared before the server, whose handler writes to it by reference, so it outlives the
    // server.
    QByteArray query;
    HttpServer server([&](const HttpServerRequest &r) {
        query = r.target;
        HttpServerResponse resp;
        resp.body = r.target.contains("nada") ? "[]" : R"([{"lat":"-12.0464","lon":"-77.0428","display_name":"Lima"}])";
        return resp;
    });
    ASSERT_TRUE(server.listen());
    Settings::setOverride("mapas/busqueda_url", server.baseUrl() + "/search");
    GeoPoint p;
    EXPECT_EQ(MapaPrincipal::buscar_direccion("Av. Arequipa 100, Lima", p), MapaPrincipal::Busqueda::Encontrada);
    EXPECT_NEAR(p.lat, -12.0464, 1e-9);
    EXPECT_NEAR(p.lon, -77.0428, 1e-9);
    EXPECT_TRUE(query.contains("q=Av.%20Arequipa%20100,%20Lima") || query.contains("q=Av.%20Arequipa%20100%2C%20Lima"))
        << query.toStdString();
    EXPECT_EQ(MapaPrincipal::buscar_direccion("nada", p), MapaPrincipal::Busqueda::NoEncontrada);
    // No server is expected on this port, which tells a failed connection apart from an empty
    // answer.
    Settings::setOverride("mapas/busqueda_url", "http://127.0.0.1:9/search");
    EXPECT_EQ(MapaPrincipal::buscar_direccion("Lima", p), MapaPrincipal::Busqueda::SinServicio);
    EXPECT_FALSE(MapaPrincipal::leer_respuesta_busqueda(R"([{"lat":"x","lon":"1"}])", p));
    Settings::clearOverrides();
}
