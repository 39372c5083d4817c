// The ruler window: clicks on its map draw one green line, "MEDIR DISTANCIA" tells its length,
// and showing the window again starts a new line.
#include "Fo_regla.h"
#include "MapTestSupport.h"
#include "ScriptedDialogs.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace MapTest;

// Has to stay outside the unnamed namespace below: googletest looks it up in the namespace of
// QString, the global one.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Regla : public ::testing::Test {
protected:
    ScriptedDialogsScope dialogos;
    TFor_distancia w;

    void SetUp() override
    {
        w.map->setTileSource(TileSources::none());
        // On the equator at zoom 10 a pixel is 360 / 2^18 degrees of longitude.
        w.inicializar(0, 0);
        w.map->setZoom(10);
        w.resize(760, 560);
        w.show();
        // The click positions are worked out from the map's size, which is settled only once the
        // window is laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    // Computed at each call in widget pixels, so it follows a change of size; at this point lies
    // the position given to inicializar.
    QPointF centro() const { return QPointF(w.map->width() / 2.0, w.map->height() / 2.0); }
    void medir() { QTest::mouseClick(w.bt_medir, Qt::LeftButton); }
};

} // namespace

TEST_F(Regla, LineaVerdeYSuLongitud)
{
    EXPECT_EQ(w.windowTitle(), "REGLA");
    EXPECT_NEAR(w.map->center().lat, 0, 1e-9);
    // Measuring before any click is allowed and gives zero.
    medir();
    EXPECT_EQ(dialogos->lastText(), "0.00 km");

    const QPointF c = centro();
    // Left, middle and right on one parallel: two stretches of 100 pixels, so the sum is also the
    // straight distance.
    click(w.map, c - QPointF(100, 0));
    click(w.map, c);
    click(w.map, c + QPointF(100, 0));
    const auto &lineas = w.map->shapes()->polylines();
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas.first()->pointCount(), 3);
    EXPECT_EQ(lineas.first()->color(), 0x008000u);
    EXPECT_EQ(lineas.first()->hoverColor(), 0x008000u);
    // 200 pixels: 0.2746582° of longitude on the equator, 30.5406 km.
    medir();
    EXPECT_EQ(dialogos->lastText(), "30.54 km");
    // The picture is saved only when the variable names a folder; a normal run writes nothing.
    if (!qEnvironmentVariableIsEmpty("ZRZ_CAPTURAS"))
        w.grab().save(qEnvironmentVariable("ZRZ_CAPTURAS") + QStringLiteral("/regla.png"));
}

TEST_F(Regla, MostrarDeNuevoEmpiezaOtraLinea)
{
    const QPointF c = centro();
    click(w.map, c);
    click(w.map, c + QPointF(0, 50));
    ASSERT_EQ(w.map->shapes()->polylines().size(), 1);
    w.hide();
    // The old line of two points has to be gone by the time the window shows again, and the centre
    // has to be the new one.
    w.inicializar(0, 0.5);
    w.show();
    EXPECT_TRUE(w.map->shapes()->polylines().isEmpty());
    EXPECT_NEAR(w.map->center().lon, 0.5, 1e-9);
    click(w.map, centro());
    ASSERT_EQ(w.map->shapes()->polylines().size(), 1);
    // One point only: the click did not extend the earlier line, and a line without a second point
    // measures 0.00 km.
    EXPECT_EQ(w.map->shapes()->polylines().first()->pointCount(), 1);
    medir();
    EXPECT_EQ(dialogos->lastText(), "0.00 km");
}
