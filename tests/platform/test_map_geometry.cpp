/*
 * Checks the map's geometry: lines packed into encoded polyline text and back, lengths, areas,
 * containment and bearings. Points are latitude first, then longitude, in degrees; lengths are in
 * kilometres on a sphere of radius 6371. Encoding rounds to five decimals, so the tests compare
 * either exact text or values within half a step. Expected lengths and areas are worked out from
 * the sphere's formulas, with tolerances that leave room for its curvature.
 */
#include "map/MapGeometry.h"

#include <gtest/gtest.h>

#include <random>

TEST(MapGeometry, EncodesThePublishedExample)
{
    // The first point is stored whole and later ones as differences: the second adds 2.2 and -0.75
    // degrees to the first.
    const QList<GeoPoint> pts{{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
    EXPECT_EQ(MapGeometry::encodePolyline(pts).toStdString(), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    const QList<GeoPoint> back = MapGeometry::decodePolyline(QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(back[i].lat, pts[i].lat);
        EXPECT_DOUBLE_EQ(back[i].lon, pts[i].lon);
    }
    EXPECT_TRUE(MapGeometry::encodePolyline({}).isEmpty());
}

TEST(MapGeometry, HalvesRoundToTheEvenNeighbour)
{
    struct Case { GeoPoint p; const char *want; };
    // Each coordinate times 100,000 is rounded, doubled, inverted if negative, and offset by 63.
    // So 2 becomes 4 and then character 67, "C", while -2 becomes -4, inverted to 3, and then "B".
    // Zero is "?".
    const Case cases[] = {
        {{0.000005, 0.000015}, "?C"},    // 0.5 -> 0, 1.5 -> 2
        {{0.000025, -0.000025}, "CB"},   // 2.5 -> 2, -2.5 -> -2
        {{1.000005, 0.500005}, "_ibE_t`B"}, // 100000.5 -> 100000, 50000.5 -> 50000
        {{-0.000005, 0.000045}, "?G"},   // -0.5 -> 0, 4.5 -> 4
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapGeometry::encodePolyline({c.p}).toStdString(), c.want) << c.p.lat << "," << c.p.lon;
}

TEST(MapGeometry, MalformedTextDecodesWhatIsWhole)
{
    struct Case { const char *name; const char *text; int points; };
    // A character whose value minus 63 has the 32 bit set promises another one, so text ending in
    // "_" or "s" stops inside a value. A latitude without its longitude is dropped, and the points
    // before it stay. Characters below the alphabet each count as a whole value, so four of them
    // give two points.
    const Case cases[] = {
        {"empty", "", 0},
        {"one character left", "_p~iF~ps|U_", 1},
        {"cut inside the second value", "_p~iF~ps", 0},
        {"cut inside a later point", "_p~iF~ps|U_ulLnn", 1},
        {"endless continuation", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 0},
        {"characters below the alphabet", "  !!", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapGeometry::decodePolyline(QString::fromLatin1(c.text)).size(), c.points) << c.name;
}

TEST(MapGeometry, RoundTripKeepsFiveDecimals)
{
    // The fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
    QList<GeoPoint> pts;
    for (int i = 0; i < 500; ++i)
        pts.append({lat(gen), lon(gen)});
    const QList<GeoPoint> back = MapGeometry::decodePolyline(MapGeometry::encodePolyline(pts));
    ASSERT_EQ(back.size(), pts.size());
    for (qsizetype i = 0; i < pts.size(); ++i) {
        // Half of the 0.00001 step is the largest rounding error, plus a little for floating
        // point. The same bound holds for the 500th point, so errors must not add up along the
        // differences.
        EXPECT_NEAR(back[i].lat, pts[i].lat, 0.5e-5 + 1e-12);
        EXPECT_NEAR(back[i].lon, pts[i].lon, 0.5e-5 + 1e-12);
    }
    // Decoded values re-encode to the same text.
    EXPECT_EQ(MapGeometry::encodePolyline(back), MapGeometry::encodePolyline(pts));
}

TEST(MapGeometry, LengthsAndAreas)
{
    // One degree of a great circle, about 111.19 km.
    const double degreeKm = 6371.0 * M_PI / 180.0;
    EXPECT_NEAR(MapGeometry::lengthKm({{0, 0}, {0, 1}}), degreeKm, 1e-9);
    EXPECT_NEAR(MapGeometry::lengthKm({{0, 0}, {0, 1}, {1, 1}}), 2 * degreeKm, 0.02);
    const QList<GeoPoint> square{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The flag adds the side from the last point back to the first. The side at latitude 1 is
    // about 0.017 km shorter than the one on the equator, which the tolerance allows for.
    EXPECT_NEAR(MapGeometry::lengthKm(square, true), 4 * degreeKm, 0.05);
    EXPECT_EQ(MapGeometry::lengthKm({{5, 5}}), 0);

    // A one-degree square at the equator: R² · Δλ · (sin φ2 − sin φ1).
    const double want = 6371.0 * 6371.0 * (M_PI / 180) * std::sin(M_PI / 180);
    EXPECT_NEAR(MapGeometry::areaKm2(square), want, want * 1e-9);
    // The order of the corners, clockwise or not, must not change the area or its sign.
    QList<GeoPoint> reversed(square.rbegin(), square.rend());
    EXPECT_NEAR(MapGeometry::areaKm2(reversed), want, want * 1e-9);
    EXPECT_NEAR(MapGeometry::areaKm2({{0, 0}, {0, 1}, {1, 0}}), want / 2, want * 0.01);
    // Fewer than three points enclose nothing.
    EXPECT_EQ(MapGeometry::areaKm2({{0, 0}, {0, 1}}), 0);
    // A small square of about 1 km a side far from the equator.
    const double d = 1.0 / degreeKm;
    // A degree of longitude shrinks with the cosine of the latitude, so the width in degrees is
    // divided by it to stay near 1 km.
    const double c = std::cos(45 * M_PI / 180);
    EXPECT_NEAR(MapGeometry::areaKm2({{45, 0}, {45, d / c}, {45 + d, d / c}, {45 + d, 0}}), 1.0, 0.01);
}

TEST(MapGeometry, ContainmentFollowsTheHalfOpenRule)
{
    const QList<GeoPoint> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case { GeoPoint p; bool inside; };
    // A point on the southern edge is inside, but one on the northern or eastern edge is outside.
    // Two areas that share such an edge therefore do not both claim the point.
    const Case cases[] = {
        {{5, 5}, true}, {{5, 10}, false}, {{0, 5}, true}, {{10, 5}, false}, {{-1, 5}, false}, {{5, -0.001}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapGeometry::contains(square, c.p), c.inside) << c.p.lat << "," << c.p.lon;
    // Repeating the first corner at the end adds a side of no length and must change nothing.
    QList<GeoPoint> closed = square;
    closed.append(square.first());
    EXPECT_TRUE(MapGeometry::contains(closed, {5, 5}));
    EXPECT_FALSE(MapGeometry::contains({}, {0, 0}));
}

TEST(MapGeometry, Bearings)
{
    struct Case { GeoPoint to; double want; };
    // Bearings run clockwise from north in degrees, so west is 270 and not -90.
    const Case cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, 1}, 45}};
    for (const auto &c : cases)
        EXPECT_NEAR(MapGeometry::bearing({0, 0}, c.to), c.want, 0.01) << c.want;
}
