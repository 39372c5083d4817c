// The tank gauge as the user sees it: the bar's position and colour for a ready level, and the
// colour kept when the level falls outside the scale.
#include "Fo_gasolina.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(Gasolina, NivelListoEnLaBarra)
{
    TFor_gasolina w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Medidor de combustible");
    EXPECT_EQ(w.lb_titulo->text(), "ESTADO DE TANQUE DE COMBUSTIBLE");
    EXPECT_FALSE(w.PB_combustible->isTextVisible());

    const struct {
        double nivel;
        int barra; // hundredths of a percent
        quint32 color;
    } casos[] = {
        {62.5, 6250, 0x008080}, {80, 8000, 0x00FF00}, {12.34, 1234, 0x0000FF}, {33, 3300, 0x00FFFF},
        // outside 1-100 the colour stays as it was
        {0, 0, 0x00FFFF}, {130, 10000, 0x00FFFF},
    };
    for (const auto &c : casos) {
        w.inicializar_nivel(c.nivel);
        EXPECT_EQ(w.PB_combustible->value(), c.barra) << c.nivel;
        EXPECT_EQ(w.color_barra(), c.color) << c.nivel;
        EXPECT_DOUBLE_EQ(w.nivel(), c.nivel);
    }
    EXPECT_TRUE(w.PB_combustible->styleSheet().contains("#ffff00")) << w.PB_combustible->styleSheet().toStdString();
}
