/*
 * Checks how a gauge maps its value to a needle angle, limits the needle but not the value, and
 * paints itself.
 */
#include "ui/CircularGauge.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(CircularGauge, NeedleFollowsValueWithinTheScale)
{
    CircularGauge g;
    g.setRange(0, 200);
    QSignalSpy spy(&g, &CircularGauge::valueChanged);
    g.setValue(0);
    EXPECT_DOUBLE_EQ(g.needleAngle(), 225);
    g.setValue(100);
    // The scale sweeps 270 degrees downwards: halfway is 225 - 135 = 90.
    EXPECT_DOUBLE_EQ(g.needleAngle(), 90);
    g.setValue(200);
    EXPECT_DOUBLE_EQ(g.needleAngle(), -45);
    g.setValue(350); // parks at the end
    EXPECT_DOUBLE_EQ(g.needleAngle(), -45);
    EXPECT_DOUBLE_EQ(g.value(), 350);
    // Four calls give three signals, as setting 0 changed nothing.
    EXPECT_EQ(spy.count(), 3);
    g.resize(140, 140);
    QImage img(g.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    g.render(&img);
    EXPECT_NE(img.pixelColor(70, 70), QColor(Qt::white)); // the hub is drawn
}
