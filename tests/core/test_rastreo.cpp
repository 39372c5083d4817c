/*
 * Pins down the results of TRastreo: polyline text, fences, distances, compass names, and the hex,
 * bit and frame helpers. Fences and routes are passed as encoded text, so the geometry tests also
 * rely on CodificarPolilinea, which is first checked against a known example. Many expected values
 * fix edge behaviour such as truncation, wrapping, or "0" for an empty field, and a change to
 * TRastreo has to keep them.
 */
#include "base/Errors.h"
#include "base/Settings.h"
#include "dRastreo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>

struct TRastreoAcceso {
    using XY = TRastreo::TPuntoXY;
    static QString decodificar(const QString &t) { return TRastreo::DecodificarPolilinea(t); }
    static XY mercator(double lon, double lat) { return TRastreo::LonLatAMercator(lon, lat); }
    static double puntoSegmento(XY p, XY a, XY b) { return TRastreo::DistanciaPuntoSegmento(p, a, b); }
    // Inverse of the projection, to place test points at chosen projected coordinates.
    static TLatLon desdeMercator(double x, double y)
    {
        // An x of k corresponds to 180 degrees of longitude.
        const double k = 20037508.342789244;
        const double lon = x * 180 / k;
        // At y = 0 the arctangent is pi/4, giving 90 - 90 = 0 degrees. A positive y gives a
        // southern latitude, because this projection runs opposite to the usual one.
        const double lat = 90 - 360 / std::numbers::pi * std::atan(std::exp(y * std::numbers::pi / k));
        return {lat, lon};
    }
};

namespace {

// Text and points are two forms of the same data, so change them together. The text also serves
// later as a triangular fence.
const QString kEjemplo = QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
const QList<TLatLon> kEjemploPuntos = {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};

// The side from the last vertex back to the first is implied, not stored.
QString cuadrado()
{
    return TRastreo::CodificarPolilinea({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
}

// Turns a thrown Exception into "class: message" so that both can be compared at once. If nothing
// is thrown, the fixed text makes the comparison fail readably; other exception types pass
// through.
template <typename F>
QString mensajeDe(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.className() + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("(sin error)");
}

class RastreoTest : public ::testing::Test {
protected:
    TRastreo r;
};

} // namespace

TEST(Polilinea, PublishedExampleDecodesAndEncodes)
{
    EXPECT_EQ(TRastreoAcceso::decodificar(kEjemplo),
              QStringLiteral("38.5;-120.2\r\n40.7;-120.95\r\n43.252;-126.453\r\n"));
    EXPECT_EQ(TRastreo::CodificarPolilinea(kEjemploPuntos), kEjemplo);
    EXPECT_EQ(TRastreoAcceso::decodificar(QString()), QString());
}

TEST(Polilinea, TextCutInsideAValueDecodesOnlyWholePoints)
{
    const QList<TLatLon> todos = TRastreo::DecodificarPuntos(kEjemplo);
    ASSERT_EQ(todos.size(), 3);
    // Point ends in the example: after "_p~iF~ps|U" (10), "_ulLnnqC" (18), "_mqNvxq`@" (27).
    for (int largo = 0; largo <= kEjemplo.size(); ++largo) {
        const QList<TLatLon> p = TRastreo::DecodificarPuntos(kEjemplo.left(largo));
        // A point needs both its values: a cut at 5 leaves a whole latitude but no longitude, so
        // no point, and a cut at 17 still gives only the first point.
        const int esperados = largo >= 27 ? 3 : largo >= 18 ? 2 : largo >= 10 ? 1 : 0;
        ASSERT_EQ(p.size(), esperados) << "largo " << largo;
        for (int i = 0; i < esperados; ++i) {
            EXPECT_EQ(p[i].Lat, todos[i].Lat);
            EXPECT_EQ(p[i].Lon, todos[i].Lon);
        }
    }
    // Continuation characters only, and a lone trailing character.
    EXPECT_TRUE(TRastreo::DecodificarPuntos(QStringLiteral("~~~~~~~~~~~~~~~~~~~~~~~~")).isEmpty());
    // Each "?" encodes a zero difference: two make the point 0;0, and the third has no longitude
    // to go with it.
    EXPECT_EQ(TRastreoAcceso::decodificar(QStringLiteral("???")), QStringLiteral("0;0\r\n"));
}

TEST(Polilinea, EncoderRoundTripsRandomPolygons)
{
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), lon(-179.9, 179.9), paso(-0.5, 0.5);
    std::uniform_int_distribution<int> largo(1, 60);
    for (int caso = 0; caso < 300; ++caso) {
        QList<TLatLon> pts;
        TLatLon p{lat(gen), lon(gen)};
        const int n = largo(gen);
        for (int i = 0; i < n; ++i) {
            // The vertex is stored before the next is chosen. When i is 3 the next one jumps far
            // away; when i is 5 nothing changes, so vertex 6 repeats vertex 5.
            pts.append(p);
            // Mostly nearby vertices as fences have, sometimes a far jump or a repeated vertex.
            if (i % 7 == 3)
                p = {lat(gen), lon(gen)};
            else if (i % 11 != 5)
                p = {std::clamp(p.Lat + paso(gen), -90.0, 90.0), std::clamp(p.Lon + paso(gen), -180.0, 180.0)};
        }
        if (caso % 2)
            pts.append(pts.first()); // closed by a repeated first vertex
        const QString texto = TRastreo::CodificarPolilinea(pts);
        const QList<TLatLon> vuelta = TRastreo::DecodificarPuntos(texto);
        ASSERT_EQ(vuelta.size(), pts.size());
        for (qsizetype i = 0; i < pts.size(); ++i) {
            // Exact equality is intended: the encoder rounds to whole units of 0.00001 degrees
            // with halves to even, as nearbyint does by default, and rounding errors must not
            // build up along the differences.
            EXPECT_EQ(vuelta[i].Lat, std::nearbyint(pts[i].Lat * 1e5) / 1e5);
            EXPECT_EQ(vuelta[i].Lon, std::nearbyint(pts[i].Lon * 1e5) / 1e5);
        }
        // An unchanged fence decoded and encoded again gives the same text.
        ASSERT_EQ(TRastreo::CodificarPolilinea(vuelta), texto);
    }
}

TEST(Polilinea, EncoderRoundsHalvesToEven)
{
    // 0.000005 degrees is half a unit; it goes to 0, 0.000015 to 2 units.
    const QList<TLatLon> p = TRastreo::DecodificarPuntos(TRastreo::CodificarPolilinea({{0.000015, -0.000025}}));
    ASSERT_EQ(p.size(), 1);
    EXPECT_DOUBLE_EQ(p[0].Lat, 0.00002);
    // Here -2.5 units goes to the even neighbour, -2.
    EXPECT_DOUBLE_EQ(p[0].Lon, -0.00002);
}

TEST_F(RastreoTest, SquareFenceFollowsTheHalfOpenRule)
{
    // Points on the south and west edges count as inside, those on the north and east edges as
    // outside. A point on the border between two such squares side by side therefore belongs to
    // one of them only.
    struct Case { double lat, lon; bool dentro; };
    const Case casos[] = {
        {5, 5, true},     {5, 10, false}, // on the east edge: not strictly less
        {0, 5, true},     {10, 5, false}, // half-open at the south and north edges
        {5, 0, true},     {5, -0.001, false}, {-1, 5, false}, {5, 11, false},
        {9.99999, 9.99999, true},
    };
    const QString q = cuadrado();
    for (const auto &c : casos)
        EXPECT_EQ(r.ContienePunto(c.lat, c.lon, q), c.dentro) << c.lat << "," << c.lon;
    // A repeated closing vertex changes nothing; no vertices, nothing inside.
    const QString cerrado = TRastreo::CodificarPolilinea({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    for (const auto &c : casos)
        EXPECT_EQ(r.ContienePunto(c.lat, c.lon, cerrado), c.dentro) << c.lat << "," << c.lon;
    EXPECT_FALSE(r.ContienePunto(0, 0, QString()));
    // Three characters hold just the first vertex and half of the next, and a single vertex
    // encloses nothing.
    EXPECT_FALSE(r.ContienePunto(5, 5, q.left(3)));
}

TEST_F(RastreoTest, ConcavePolygonAndPublishedTriangle)
{
    // A "U" open to the north: the notch is outside.
    const QString u = TRastreo::CodificarPolilinea({{0, 0}, {10, 0}, {10, 3}, {2, 3}, {2, 7}, {10, 7}, {10, 10}, {0, 10}});
    // The arms cover longitudes 0 to 3 and 7 to 10, joined by a base below latitude 2. So (5, 1)
    // is in an arm, (5, 5) in the notch and (1, 5) in the base.
    EXPECT_TRUE(r.ContienePunto(5, 1, u));
    EXPECT_FALSE(r.ContienePunto(5, 5, u));
    EXPECT_TRUE(r.ContienePunto(1, 5, u));
    // At latitude 41 the triangle spans longitudes of about -123.5 to -121.6, which takes in -122.
    EXPECT_TRUE(r.ContienePunto(41, -122, kEjemplo));
    EXPECT_FALSE(r.ContienePunto(39, -126, kEjemplo));
}

TEST_F(RastreoTest, DistanceToRouteIsTheSmallestPositiveSegmentDistance)
{
    using A = TRastreoAcceso;
    // Route A(0,0) -> B(0, 0.01) -> C(0.01, 0.01) as (lat, lon); B is at x = xb, y = 0 projected.
    const double xb = A::mercator(0.01, 0).X;
    const double yc = A::mercator(0.01, 0.01).Y; // negative: the projection is mirrored in y
    ASSERT_LT(yc, -1000);
    const QList<TLatLon> ruta = {{0, 0}, {0, 0.01}, {0.01, 0.01}};
    // 15.5 units from AB and 120.5 from BC.
    const TLatLon p = A::desdeMercator(xb - 120.5, -15.5);
    // The smaller distance, 15.5, is cut to 15, not rounded to 16. The reversed route below must
    // give the same.
    EXPECT_EQ(r.distanciaPolilyneP(TRastreo::CodificarPolilinea(ruta), p.Lat, p.Lon), 15);
    EXPECT_EQ(r.distanciaPolilyneP(TRastreo::CodificarPolilinea({ruta[2], ruta[1], ruta[0]}), p.Lat, p.Lon), 15);
    // Beyond the end of the route the nearer end point counts.
    const TLatLon q = A::desdeMercator(-300.7, 400.2);
    // The point lies west of A and on the side away from C, so A is nearest: about 500.6, cut to
    // 500.
    EXPECT_EQ(r.distanciaPolilyneP(TRastreo::CodificarPolilinea(ruta), q.Lat, q.Lon),
              std::trunc(std::hypot(300.7, 400.2)));
}

TEST_F(RastreoTest, DistanceToRouteOddResults)
{
    // With fewer than two vertices there is no segment to measure, and the result is 1e17 instead
    // of an exception.
    EXPECT_EQ(r.distanciaPolilyneP(TRastreo::CodificarPolilinea({{1, 1}}), 0, 0), 1e17);
    EXPECT_EQ(r.distanciaPolilyneP(QString(), 0, 0), 1e17);
    // A point on the route, or a route of one repeated point, has no distance above 0.
    const QString ruta = TRastreo::CodificarPolilinea({{0, 0}, {0, 0.01}});
    EXPECT_THROW(r.distanciaPolilyneP(ruta, 0, 0.005), Exception);
    EXPECT_THROW(r.distanciaPolilyneP(TRastreo::CodificarPolilinea({{1, 1}, {1, 1}}), 0, 0), Exception);
}

TEST(PuntoSegmento, DegenerateEndsAndTruncation)
{
    using A = TRastreoAcceso;
    // A segment of zero length is reported as -1, which cannot be mistaken for a distance.
    EXPECT_EQ(A::puntoSegmento({5, 5}, {1, 1}, {1, 1}), -1);
    EXPECT_EQ(A::puntoSegmento({5, 7.9}, {0, 0}, {10, 0}), 7);
    // The nearest point is A itself, giving a 3-4-5 triangle instead of the height 4 above the
    // line.
    EXPECT_EQ(A::puntoSegmento({-3, 4}, {0, 0}, {10, 0}), 5);   // before A
    EXPECT_EQ(A::puntoSegmento({13, -4}, {0, 0}, {10, 0}), 5);  // past B
    EXPECT_EQ(A::puntoSegmento({0, 2.5}, {0, 0}, {10, 0}), 2);  // t = 0 takes the ends
}

TEST_F(RastreoTest, GreatCircleDistances)
{
    // Length of one degree of arc on a sphere of radius 6371, about 111.19.
    const double grado = 6371 * std::numbers::pi / 180;
    EXPECT_NEAR(r.distancia_wgs84(0, 0, 0, 1), grado, 1e-9);
    EXPECT_NEAR(r.distancia_wgs84(-12.0464, -77.0428, -12.0464, -77.0428), 0, 1e-12);
    EXPECT_NEAR(r.distancia_wgs84(0, 0, 0, 180), 6371 * std::numbers::pi, 1e-6);
    // These points are exact opposites on the globe, where rounding can push the argument of an
    // inverse sine or cosine just past 1 and yield NaN.
    EXPECT_FALSE(std::isnan(r.distancia_wgs84(10, 20, -10, -160)));
    EXPECT_NEAR(r.HaversineDist(-12.0464, -77.0428, -16.409, -71.5375), r.distancia_wgs84(-12.0464, -77.0428, -16.409, -71.5375), 1e-9);
    EXPECT_NEAR(r.distancia_wgs84(-12.0464, -77.0428, -16.409, -71.5375), 766.29, 0.01);
}

TEST(RumboCardinal, Table)
{
    // Angles fall into eight sectors of 45 degrees, and ties go to the even sector: 22.5 / 45 =
    // 0.5 goes to 0 (N), 67.5 / 45 = 1.5 to 2 (E). Whole turns drop out: -675 / 45 = -15, which is
    // sector 1 (NE). Infinity and NaN give N.
    struct Case { double g; const char *want; };
    const Case casos[] = {
        {0, "N"},   {22.5, "N"},   {67.5, "E"},   {337.5, "N"}, {-90, "O"},   {720, "N"},
        {112.5, "E"}, {45, "NE"},  {157.5, "S"},  {202.5, "S"}, {225, "SO"},  {315, "NO"},
        {359.9, "N"}, {-0.1, "N"}, {-675, "NE"},
        {std::numeric_limits<double>::infinity(), "N"}, {std::nan(""), "N"}
    };
    for (const auto &c : casos)
        EXPECT_EQ(TRastreo::RumboCardinal(c.g).toStdString(), c.want) << c.g;
}

TEST_F(RastreoTest, StreetViewLink)
{
    EXPECT_EQ(r.StreetViewMap(-12.0464, -77.0428),
              "https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=-12.0464%2c-77.0428"
              "&heading=-180&pitch=0&fov=90");
    // The override replaces only the start of the link. EXPECT, unlike ASSERT, lets a failed check
    // go on to clearOverrides, so later tests do not inherit the setting.
    Settings::setOverride("servicios/mapa_web", "http://127.0.0.1:9");
    EXPECT_EQ(r.StreetViewMap(1.5, 2),
              "http://127.0.0.1:9/maps/@?api=1&map_action=pano&viewpoint=1.5%2c2&heading=-180&pitch=0&fov=90");
    Settings::clearOverrides();
}

TEST_F(RastreoTest, HexToStringAndHexToBinStr)
{
    // The last digit has no partner and is dropped.
    EXPECT_EQ(r.HexToString("41420"), "AB");
    // Each byte becomes the character with that code, with no UTF-8 decoding: ff gives U+00FF.
    EXPECT_EQ(r.HexToString("00ff7a"), QString(QChar(0)) + QChar(0xff) + QChar('z'));
    EXPECT_EQ(mensajeDe([&] { r.HexToString("414G"); }), "EConvertError: '$4G' is not a valid integer value");
    // The sign must be refused although "-1" would parse as a number.
    EXPECT_EQ(mensajeDe([&] { r.HexToString("-1"); }), "EConvertError: '$-1' is not a valid integer value");
    EXPECT_EQ(r.HexToBinStr("1F"), "00011111");
    EXPECT_EQ(r.HexToBinStr("a0"), "10100000");
    EXPECT_EQ(r.HexToBinStr(""), "");
    EXPECT_EQ(mensajeDe([&] { r.HexToBinStr("G1"); }),
              QStringLiteral("EConvertError: Carácter hexadecimal inválido: \"G\" en posición 1"));
    // Positions count from 1, and the space is reported before the "z" because checking goes left
    // to right.
    EXPECT_EQ(mensajeDe([&] { r.HexToBinStr("1F z"); }),
              QStringLiteral("EConvertError: Carácter hexadecimal inválido: \" \" en posición 3"));
}

TEST_F(RastreoTest, HexToBinValidatesNothing)
{
    // Unlike HexToString, bad digits raise nothing. "G" counts as 16, so "0G" gives 0x10; for
    // "zz", 35 mod 16 = 3 gives 0x30, and 0x30 or 0x23 is 0x33. An unpaired last character is
    // dropped.
    struct Case { const char *hex; QByteArray want; };
    const Case casos[] = {
        {"0a0A", QByteArray("\x0a\x0a", 2)}, {"", {}}, {"F", {}}, {"FFx", QByteArray("\xff", 1)},
        {"0G", QByteArray("\x10", 1)}, {"00AB0f", QByteArray("\x00\xab\x0f", 3)},
        {"zz", QByteArray("\x33", 1)}, // 'z' is worth 35: (35 mod 16) * 16 or 35
    };
    for (const auto &c : casos) {
        EXPECT_EQ(r.HexToBin(c.hex), c.want) << c.hex;
        EXPECT_EQ(r.HexToBytes(c.hex), c.want) << c.hex;
    }
    EXPECT_EQ(r.BinToHex(QByteArray("\x00\xab\x0f", 3)), "00AB0F");
    EXPECT_EQ(r.BinToHex({}), "");
    const QString hex = QStringLiteral("7878110103586400712345670800000123450d0a");
    EXPECT_EQ(r.BinToHex(r.HexToBin(hex)), hex.toUpper());
}

TEST_F(RastreoTest, BitHelpers)
{
    EXPECT_EQ(r.BinToInt("101"), 5);
    // Anything other than "1" counts as a zero but still takes up a place.
    EXPECT_EQ(r.BinToInt("1x1"), 5);
    EXPECT_EQ(r.BinToInt(""), 0);
    EXPECT_EQ(r.BinToInt("1" + QString(31, '0')), std::numeric_limits<int>::min());
    EXPECT_EQ(r.BinToInt(QString(32, '1')), -1);
    // The lower 32 ones make -1, and the extra one adds 1.
    EXPECT_EQ(r.BinToInt(QString(33, '1')), 0);               // bit 32 adds 2^0 again and wraps
    EXPECT_EQ(r.BinToInt("1" + QString(32, '0')), 1);
    EXPECT_EQ(r.IntToBin(5, 8), "00000101");
    // A negative number gives all zeros, not its two's complement bits.
    EXPECT_EQ(r.IntToBin(-1, 8), "00000000");
    EXPECT_EQ(r.IntToBin(255, 8), "11111111");
    // Only the lowest 8 bits are kept: 259 - 256 = 3.
    EXPECT_EQ(r.IntToBin(256 + 3, 8), "00000011");
    EXPECT_EQ(r.IntToBin(1, 0), "");
    EXPECT_EQ(r.IntToBin(std::numeric_limits<int>::max(), 40), QString(9, '0') + QString(31, '1'));
    // The bits are reinterpreted as a single-precision float; the number is not converted.
    EXPECT_EQ(r.IntToFloat(0x3F800000), 1.0f);
    EXPECT_FLOAT_EQ(r.IntToFloat(0x1C0490FDBLL), -3.14159265f); // low 32 bits only
    EXPECT_EQ(r.ReverseBits(1, 8), 128);
    EXPECT_EQ(r.ReverseBits(0b1011, 4), 0b1101);
    // Bits above the count are dropped, not carried along.
    EXPECT_EQ(r.ReverseBits(0xff, 4), 0xf);
    EXPECT_EQ(r.ReverseBits(7, 0), 0);
    EXPECT_EQ(r.ReverseBits(7, -3), 0);
    EXPECT_EQ(r.ReverseBits(1, 0x100000004LL), 8); // only the low 32 bits of the count
    EXPECT_EQ(r.ReverseBits(1, 64), std::numeric_limits<qint64>::min());
}

TEST_F(RastreoTest, ExtractionHelpers)
{
    // Finds a zero byte aligned on digit pairs and gives its position from 1, or 0 if there is
    // none. "A00B" splits into A0 and 0B, so its two zeros do not count; in "0A00" the second pair
    // starts at 3.
    EXPECT_EQ(r.fin_hex("A00B"), 0);
    EXPECT_EQ(r.fin_hex("0A00"), 3);
    EXPECT_EQ(r.fin_hex("00"), 1);
    EXPECT_EQ(r.fin_hex("0A0"), 0);

    QString c = "ABCDEF";
    // The piece taken is removed from the caller's string, so successive calls walk through it.
    // Asking for too much returns what is left, and an empty piece comes back as "0".
    EXPECT_EQ(r.extraer_dato_str(c, 2), "AB");
    EXPECT_EQ(c, "CDEF");
    EXPECT_EQ(r.extraer_dato_str(c, 10), "CDEF");
    EXPECT_EQ(c, "");
    EXPECT_EQ(r.extraer_dato_str(c, 2), "0");
    c = "XY";
    EXPECT_EQ(r.extraer_dato_str(c, 0), "0");
    EXPECT_EQ(c, "XY");

    struct Case { const char *sep, *cadena, *dato, *resto; };
    // If the separator is empty or absent, ";" is tried instead; "a;b|c" with "|" therefore
    // ignores the ";". Just one character is removed at the cut, so "a::b" leaves ":b". An empty
    // field reads as "0", and text with neither separator is taken whole.
    const Case casos[] = {
        {",", "a,b,c", "a", "b,c"}, {",", "a;b", "a", "b"}, {",", "ab", "ab", ""}, {",", ",b", "0", "b"},
        {"::", "a::b", "a", ":b"},  {"", "x;y", "x", "y"},  {",", "", "0", ""},    {"|", "a;b|c", "a;b", "c"},
    };
    for (const auto &k : casos) {
        QString cad = k.cadena;
        EXPECT_EQ(r.extraer_dato(k.sep, cad), k.dato) << k.sep << " " << k.cadena;
        EXPECT_EQ(cad, k.resto) << k.sep << " " << k.cadena;
    }
}

TEST_F(RastreoTest, SplitsFramesByTheirHeaders)
{
    struct Case { const char *entrada; QStringList tramas; };
    // A frame runs from 7878 or 7979 to the next such header or the end of the text, and anything
    // before the first header is dropped.
    const Case casos[] = {
        {"xx7878aa7979bb7878cc", {"7878aa7979bb", "7878cc"}},
        {"7979aa7979bb", {"7979aa", "7979bb"}},
        {"7878", {"7878"}},
        {"787", {}},
        {"0d0a78780102", {"78780102"}},
    };
    for (const auto &k : casos) {
        // The entry already present shows that frames are appended and the list is not cleared.
        QStringList out{"previa"};
        r.SplitStringByPattern(k.entrada, out);
        EXPECT_EQ(out, QStringList{"previa"} + k.tramas) << k.entrada;
    }
}

TEST_F(RastreoTest, ExtractsFramesWithPatterns)
{
    // Marks match in either case, and the frames keep the case of the input.
    EXPECT_EQ(r.ExtraerTramasHEX("78", "0D0A", "7801020d0axx787803040D0A"), (QStringList{"7801020d0a", "787803040D0A"}));
    // Without an end mark, a frame runs up to the next start mark or the end.
    EXPECT_EQ(r.ExtraerTramasHEX("AA", "", "aa01AA02"), (QStringList{"aa01", "AA02"}));
    // Without a start mark, a frame begins at the start of the text, and the tail after the last
    // end mark is dropped.
    EXPECT_EQ(r.ExtraerTramasHEX("", "0d0a", "01020D0A0304"), (QStringList{"01020D0A"}));
    EXPECT_TRUE(r.ExtraerTramasHEX("", "", "7878").isEmpty());
    EXPECT_EQ(r.ExtraerTramasTXT("<", ">", "<a\nb>x<c>"), (QStringList{"<a\nb>", "<c>"}));
    // The text variant is case-sensitive, so "a1" does not begin a frame.
    EXPECT_EQ(r.ExtraerTramasTXT("A", "", "a1A2"), (QStringList{"A2"}));
    // Marks are used as regular expressions, so an unclosed parenthesis is an error.
    EXPECT_THROW(r.ExtraerTramasTXT("(", "", "x"), Exception);
}
