// Status text, row colour, rating, percentage, battery and version rules of the main data module.
#include "Da_base_reglas.h"

#include <gtest/gtest.h>

using namespace ReglasBase;

namespace {
// Status text with the given 1-based positions set to '1'.
QString estado(std::initializer_list<int> unos, int largo = 12)
{
    // Positions run from 1 to largo and are stored at index p - 1, so estado({5}) is 000010000000.
    // A position beyond largo would write outside the text.
    QString s(largo, QLatin1Char('0'));
    for (int p : unos)
        s[p - 1] = QLatin1Char('1');
    return s;
}
} // namespace

TEST(ReglasBase, ColorDeLaFilaDeUnDispositivo)
{
    // One device row and its expected colour. The fields espera, sinGps and the coordinates are
    // weighed before the status text.
    struct Caso {
        const char *nombre;
        bool espera;
        bool sinGps;
        double lat, lon;
        QString estado;
        int tipo;
        int color;
    };
    // An expired wait beats everything, then comes a missing GPS or a position with both
    // coordinates zero; one zero coordinate is not enough. A text that is not exactly 12
    // characters long gives 0. Position 2 goes before 3, 3 before 9, and 7 before 5. Position 9 is
    // red for type 2 and blue for type 5. Position 11 counts for type 12 but not for type 5, where
    // the search goes on: with 11 and 7 set the result is yellow.
    const Caso casos[] = {
        {"todo en cero", false, false, -2.9, -79.0, estado({}), 5, 0},
        {"solo encendido", false, false, -2.9, -79.0, estado({5}), 5, COLOR_LIMA},
        {"2 gana a 5", false, false, -2.9, -79.0, estado({2, 5}), 5, COLOR_AMARILLO},
        {"3 crema", false, false, -2.9, -79.0, estado({3, 5}), 5, COLOR_CREMA},
        {"2 antes que 3", false, false, -2.9, -79.0, estado({2, 3}), 5, COLOR_AMARILLO},
        {"9 tipo 2 rojo", false, false, -2.9, -79.0, estado({9}), 2, COLOR_ROJO},
        {"9 tipo 5 azul", false, false, -2.9, -79.0, estado({9}), 5, COLOR_AZUL},
        {"3 antes que 9", false, false, -2.9, -79.0, estado({3, 9}), 2, COLOR_CREMA},
        {"10 rojo", false, false, -2.9, -79.0, estado({10, 5}), 5, COLOR_ROJO},
        {"11 tipo 12 rojo", false, false, -2.9, -79.0, estado({11}), 12, COLOR_ROJO},
        {"11 tipo 5 no cuenta", false, false, -2.9, -79.0, estado({11}), 5, 0},
        {"11 tipo 5 sigue a 7", false, false, -2.9, -79.0, estado({11, 7}), 5, COLOR_AMARILLO},
        {"11 tipo 5 sigue a 5", false, false, -2.9, -79.0, estado({11, 5}), 5, COLOR_LIMA},
        {"11 tipo 5 sigue a 12", false, false, -2.9, -79.0, estado({11, 12}), 5, COLOR_ROJO},
        {"12 rojo", false, false, -2.9, -79.0, estado({12}), 5, COLOR_ROJO},
        {"7 antes que 5", false, false, -2.9, -79.0, estado({7, 5}), 5, COLOR_AMARILLO},
        {"posiciones no leidas", false, false, -2.9, -79.0, estado({1, 4, 6, 8}), 5, 0},
        {"11 caracteres", false, false, -2.9, -79.0, estado({5}, 11), 5, 0},
        {"13 caracteres", false, false, -2.9, -79.0, estado({5}, 13), 5, 0},
        {"vacio", false, false, -2.9, -79.0, QString(), 5, 0},
        {"sin gps", false, true, -2.9, -79.0, estado({5}), 5, COLOR_CELESTE},
        {"posicion cero", false, false, 0, 0, estado({5}), 5, COLOR_CELESTE},
        {"solo latitud cero", false, false, 0, -79.0, estado({5}), 5, COLOR_LIMA},
        {"espera agotada gana", true, true, 0, 0, estado({2}), 5, COLOR_NARANJA},
    };
    for (const auto &c : casos)
        EXPECT_EQ(color_registro(c.espera, c.sinGps, c.lat, c.lon, c.estado, c.tipo), c.color) << c.nombre;
    // The search text is not rebuilt on a post made with the wait expired, so that post changes
    // the colour alone.
    EXPECT_FALSE(actualiza_filtro(true));
    EXPECT_TRUE(actualiza_filtro(false));
}

TEST(ReglasBase, EncendidoYMovimiento)
{
    // Reads position 5 but asks for at least 6 characters, so 00001 is false although its fifth
    // character is 1. The history rule below is stricter: it rejects 13 characters as well as 6.
    EXPECT_TRUE(estado_acc("000010"));
    EXPECT_FALSE(estado_acc("00001"));  // needs 6 characters
    EXPECT_TRUE(estado_acc(estado({5})));
    EXPECT_FALSE(estado_acc(estado({4})));
    EXPECT_TRUE(encendido_historial(estado({5})));
    EXPECT_FALSE(encendido_historial("000010"));  // history needs all 12
    EXPECT_FALSE(encendido_historial(estado({5}, 13)));

    struct Caso { bool acc; double vel; const char *texto; };
    // Ignition off wins over speed, so 50 still gives APAGADO. Both limits are strict: below 10 is
    // IDLE, above 10 is MOVIMIENTO, and exactly 10 gives an empty text.
    const Caso casos[] = {
        {false, 50, "APAGADO"}, {true, 0, "IDLE"}, {true, 9.99, "IDLE"},
        {true, 10, ""}, {true, 10.01, "MOVIMIENTO"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(estado_mov(c.acc, c.vel), QString::fromLatin1(c.texto)) << c.vel;
}

TEST(ReglasBase, TextosDeCalificacionTipoYEstado)
{
    // The values sit on both sides of each limit: up to 9 is BUENO, 10 to 49 is REGULAR, and 50 or
    // more is MALO.
    const std::pair<qint64, const char *> calif[] = {
        {0, "BUENO"}, {9, "BUENO"}, {10, "REGULAR"}, {49, "REGULAR"}, {50, "MALO"}, {1000, "MALO"}};
    for (const auto &[n, t] : calif)
        EXPECT_EQ(calificacion_infracciones(n), QString::fromLatin1(t)) << n;

    // Codes outside 1 to 3 give an empty text, not an error.
    const std::pair<int, const char *> tipos[] = {{0, ""}, {1, "ALERTA"}, {2, "EVENTO"}, {3, "INFRACCION"}, {4, ""}};
    for (const auto &[n, t] : tipos)
        EXPECT_EQ(nombre_tipo_alerta(n), QString::fromLatin1(t)) << n;

    // Anything above zero counts as occupied, even 0.1; zero and negative values are free.
    EXPECT_EQ(asig_estado(0), "LIBRE");
    EXPECT_EQ(asig_estado(0.1), "OCUPADO");
    EXPECT_EQ(asig_estado(-1), "LIBRE");
    EXPECT_EQ(estado_punto(true), "ACTIVO");
    EXPECT_EQ(estado_punto(false), "INACTIVO");
}

TEST(ReglasBase, PorcentajeDeSensor)
{
    struct Caso { double valor, lleno, vacio, porc; };
    // The reading's absolute value times 100 is divided by the distance between full and empty,
    // and rounded to two decimals. When empty is above full the result is taken from 100: for 30
    // with full 10 and empty 50, 30 * 100 / 40 = 75, so 25. Equal full and empty readings give 0,
    // which avoids a division by zero.
    const Caso casos[] = {
        {0, 100, 0, 0},           // zero reading
        {50, 100, 0, 50},         // empty below full
        {-50, 100, 0, 50},        // absolute value
        {25, 80, 20, 41.67},      // 25*100/60 = 41.666.. rounded
        {30, 0, 120, 75},         // empty above full: 100 - 25
        {10, 0, 30, 66.67},       // 100 - 33.33 (quotient rounded first)
        {40, 60, 60, 0},          // equal readings
        {55, 100, 10, 61.11},     // the reading is not offset by the empty value
        {30, 10, 50, 25},         // inverted sensor: 100 - 30*100/40
    };
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(porcentaje_sensor(c.valor, c.lleno, c.vacio), c.porc)
            << c.valor << " " << c.lleno << " " << c.vacio;
}

TEST(ReglasBase, VersionYBateria)
{
    // A type without a known version gives an empty text.
    const std::pair<int, const char *> versiones[] = {
        {33, "3.1.4"}, {14, "5.1.4"}, {18, "2.1.3"}, {12, "4.1.4"}, {2, ""}, {0, ""}};
    for (const auto &[t, v] : versiones)
        EXPECT_EQ(version_sw(t), QString::fromLatin1(v)) << t;

    // Upper limits are inclusive: 25 is still MALO and 50 still MEDIO. A negative value gives an
    // empty text, while 0 is a real reading.
    const std::pair<double, const char *> baterias[] = {
        {-0.01, ""}, {0, "MALO"}, {25, "MALO"}, {25.01, "MEDIO"}, {50, "MEDIO"}, {50.01, "BUENO"}, {100, "BUENO"}};
    for (const auto &[v, t] : baterias)
        EXPECT_EQ(estado_bateria(v), QString::fromLatin1(t)) << v;
}

TEST(ReglasBase, ConsumoOdometroYPlazos)
{
    // A zero or negative divisor gives 0, so callers need no check before dividing.
    EXPECT_DOUBLE_EQ(consumo(100, 0), 0);
    EXPECT_DOUBLE_EQ(consumo(100, -3), 0);
    EXPECT_DOUBLE_EQ(consumo(100, 3), 33.33);
    // 0.125 is exact in binary, so this is a true tie; rounding half up would give 0.13.
    EXPECT_DOUBLE_EQ(consumo(0.125, 1), 0.12);  // half to even

    EXPECT_DOUBLE_EQ(odometro_ajustado(1000, 50, 10), 950);
    // The result keeps three decimals, one more than consumo.
    EXPECT_DOUBLE_EQ(odometro_ajustado(1234.5678, 0, 0), 1234.568);
    // With a first value of 0 the result is 12.5 and not -12.5.
    EXPECT_DOUBLE_EQ(odometro_ajustado(0, 12.5, 3), 12.5);

    const QDateTime base(QDate(2024, 3, 1), QTime(8, 0));
    // Counts full periods of 24 hours, not calendar dates: one second short of a day is still 0,
    // even though the date has changed.
    EXPECT_EQ(dias_entre(base, base.addSecs(86399)), 0);
    EXPECT_EQ(dias_entre(base, base.addDays(1)), 1);
    EXPECT_EQ(dias_entre(base.addDays(5).addSecs(3600), base), 5);  // never negative
    // An invalid date gives 0.
    EXPECT_EQ(dias_entre(QDateTime(), base), 0);

    EXPECT_EQ(km_faltantes(5000, 1234.9), 3765);
    // The result stays negative once the distance is exceeded. 1000 - 1500.5 is -500.5 and gives
    // -500, where rounding down would give -501.
    EXPECT_EQ(km_faltantes(1000, 1500.5), -500);
}

TEST(ReglasBase, EtiquetaDelServidorDeBaseDeDatos)
{
    // The tag may stand anywhere in the host name, as in db-s4.example. A host without one,
    // including an empty name or a numeric address, gives an empty text.
    const struct {
        const char *host;
        const char *etiqueta;
    } casos[] = {
        {"s1.zaruruzeza.net", "s1"},
        {"db-s4.example", "s4"},
        // The first tag in the order s1..s4, not the first in the text.
        {"s3-copia-s2.example", "s2"},
        {"bd.example.com", ""},
        {"", ""},
        // The tag is matched as written.
        {"S1.EXAMPLE", ""},
        {"10.0.0.5", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(etiqueta_servidor(QString::fromLatin1(c.host)), QString::fromLatin1(c.etiqueta)) << c.host;
}
