// Which window a device type opens, the captions of the fuel unit and the end of a picked day.
#include "ReglasObd.h"

#include <gtest/gtest.h>

using ReglasObd::VentanaObd;

TEST(ReglasObd, TipoDeDispositivo)
{
    // The values 13 and 29 lie just outside the two that open a window, and 22 lies between them,
    // so a range test in place of exact matches would fail here.
    const struct {
        int tipo;
        VentanaObd ventana;
    } casos[] = {
        {14, VentanaObd::Reportes}, {28, VentanaObd::Totemtek}, {22, VentanaObd::NoCompatible},
        {0, VentanaObd::NoCompatible}, {13, VentanaObd::NoCompatible}, {29, VentanaObd::NoCompatible},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ReglasObd::ventana_para_tipo(c.tipo), c.ventana) << "tipo " << c.tipo;
}

TEST(ReglasObd, TitulosPorUnidad)
{
    // Unit 0 gives the litre captions and unit 1 the gallon ones; consumption and efficiency have
    // to switch together.
    EXPECT_EQ(ReglasObd::titulo_consumo(0), QStringLiteral("CONSUMO LTS"));
    EXPECT_EQ(ReglasObd::titulo_rendimiento(0), QStringLiteral("KMS/LT"));
    EXPECT_EQ(ReglasObd::titulo_consumo(1), QStringLiteral("CONSUMO GLS"));
    EXPECT_EQ(ReglasObd::titulo_rendimiento(1), QStringLiteral("KMS/GL"));
}

TEST(ReglasObd, UnDiaElegidoCubreHastaSuUltimoSegundo)
{
    EXPECT_EQ(ReglasObd::inicio_dia(QDate(2024, 2, 29)), QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0)));
    // The end is the last whole second, with no milliseconds; 29 February checks it on a leap day.
    EXPECT_EQ(ReglasObd::fin_dia(QDate(2024, 2, 29)), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
}
