// Rules of the trip window, the single-trip map, the position windows, the tank gauge and their
// launchers, without widgets.
#include "ReglasRecorrido.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

using namespace ReglasRecorrido;

// Lets GoogleTest print a failed QString comparison as quoted text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(ReglasRecorrido, CaptionYSensoresPorTipo)
{
    EXPECT_EQ(titulo_recorrido("CAMION 1"), "RUTA DE DISPOSITIVO: CAMION 1");
    const struct {
        int tipo;
        const char *s1, *s2;
    } casos[] = {{48, "HUMEDAD", "TEMPERATURA"}, {0, "GAS", "TEMP"}, {47, "GAS", "TEMP"}, {14, "GAS", "TEMP"}};
    for (const auto &c : casos) {
        const CaptionesSensor s = captiones_sensor(c.tipo);
        EXPECT_EQ(s.sensor1, c.s1) << c.tipo;
        EXPECT_EQ(s.sensor2, c.s2) << c.tipo;
    }
}

TEST(ReglasRecorrido, ClienteMarcado)
{
    const struct {
        const char *descripcion;
        const char *marcador;
        bool marcado;
    } casos[] = {
        {"TRANSPORTES ACME SAC", "ACME", true},
        {"transportes acme sac", "ACME", true},
        {"transportes acme sac", "acme", true},
        {"TRANSPORTES ACME SAC", "", false},
        {"TRANSPORTES ACME SAC", "   ", false},
        {"", "", false},
        {"LOGISTICA NORTE", "ACME", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(cliente_marcado(QString::fromUtf8(c.descripcion), QString::fromUtf8(c.marcador)), c.marcado)
            << c.descripcion << " / " << c.marcador;
    // The start moves back one day and keeps its time of day; crossing from March to February
    // shows that this is calendar arithmetic.
    EXPECT_EQ(desde_cliente_marcado(QDateTime(QDate(2025, 3, 1), QTime(8, 30, 15))),
              QDateTime(QDate(2025, 2, 28), QTime(8, 30, 15)));
}

TEST(ReglasRecorrido, EtiquetasDelPeriodoYTotales)
{
    // Day names and months are in lower-case Spanish, the day has two digits, and the time is
    // written even at midnight. The accents are why these expected texts go through fromUtf8.
    EXPECT_EQ(texto_periodo("DESDE: ", QDateTime(QDate(2025, 6, 3), QTime(0, 0))),
              QString::fromUtf8("DESDE: martes 03 de junio del 2025 00:00:00"));
    EXPECT_EQ(texto_periodo("HASTA: ", QDateTime(QDate(2024, 9, 18), QTime(23, 59, 59))),
              QString::fromUtf8("HASTA: miércoles 18 de septiembre del 2024 23:59:59"));
    EXPECT_EQ(texto_periodo("DESDE: ", QDateTime(QDate(2023, 1, 7), QTime(9, 5, 1))),
              QString::fromUtf8("DESDE: sábado 07 de enero del 2023 09:05:01"));
    // Totals are written without trailing zeros, so 12.5 stays "12.5" and 0 has no decimals.
    EXPECT_EQ(texto_distancia(12.5), "Distancia: 12.5 Kms");
    EXPECT_EQ(texto_distancia(0), "Distancia: 0 Kms");
    EXPECT_EQ(texto_distancia(103.07), "Distancia: 103.07 Kms");
    EXPECT_EQ(texto_consumo(1.25), "Consumo: 1.25 Gals");
    EXPECT_EQ(texto_consumo(3), "Consumo: 3 Gals");
    EXPECT_EQ(desde_inicial(QDate(2025, 6, 3)), QDateTime(QDate(2025, 6, 3), QTime(0, 0)));
    EXPECT_EQ(hasta_inicial(QDate(2025, 6, 3)), QDateTime(QDate(2025, 6, 3), QTime(23, 59, 59)));
}

namespace {

// A time on one fixed day, so the cases below can be read as plain hours.
QDateTime t(int h, int m, int s = 0) { return QDateTime(QDate(2025, 6, 3), QTime(h, m, s)); }

// Gives the history row behind each drawn point, and checks on the way that n numbers the points
// 0, 1, 2 without gaps even where rows were passed over.
std::vector<int> filas_de(const std::vector<PuntoRuta> &p)
{
    std::vector<int> v;
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].n, int(i));
        v.push_back(p[i].fila);
    }
    return v;
}

} // namespace

TEST(ReglasRecorrido, PuntosDeUnViaje)
{
    const std::vector<FilaRuta> filas = {
        {t(8, 0), -12.00, -77.00, 0, {}},  // 0 before the span
        {t(8, 10), -12.00, -77.00, 0, {}}, // 1 inside, repeats row 0: passed over
        {t(8, 20), -12.01, -77.00, 30, {}}, // 2
        {t(8, 30), -12.01, -77.00, 0, {}}, // 3 repeats 2
        {t(8, 40), -12.02, -77.01, 40, {}}, // 4
        {t(8, 50), -12.01, -77.00, 20, {}}, // 5 back at 2's position, not right after it: drawn
        {t(9, 0), -12.03, -77.02, 10, {}},  // 6 the end of the span
        {t(9, 10), -12.04, -77.03, 10, {}}, // 7 after the span
    };
    // Both ends of the span are inclusive. A row is dropped when its position equals that of the
    // row just before it in the history, even if that row lies outside the span: this is why the
    // trip starting at 08:10 begins with row 2. A span without an end gives no points.
    const struct {
        const char *caso;
        QDateTime desde, hasta;
        std::vector<int> filas;
    } casos[] = {
        {"trip", t(8, 10), t(9, 0), {2, 4, 5, 6}},
        {"one position", t(8, 40), t(8, 40), {4}},
        {"start and end equal, no row at that time", t(8, 45), t(8, 45), {}},
        {"every row", t(7, 0), t(10, 0), {0, 2, 4, 5, 6, 7}},
        {"header row without an end", t(8, 0), QDateTime(), {}},
        {"span after the history", t(11, 0), t(12, 0), {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(filas_de(puntos_viaje(filas, c.desde, c.hasta)), c.filas) << c.caso;
    EXPECT_TRUE(puntos_viaje({}, t(0, 0), t(23, 0)).empty());
}

TEST(ReglasRecorrido, TextosDeLosMarcadores)
{
    // The texts use HTML breaks and begin with the point's number; a speed of 0 has no decimals.
    EXPECT_EQ(texto_marcador_viaje(0, t(8, 5, 9), 45.5), "0<BR>FECHA: 03/06/2025 08:05:09<BR>VELOCIDAD: 45.5 Kms/H");
    EXPECT_EQ(texto_marcador_viaje(12, t(14, 0), 0), "12<BR>FECHA: 03/06/2025 14:00:00<BR>VELOCIDAD: 0 Kms/H");
    // Each "$$" becomes one line break, so four signs in a row give an empty line between B and C.
    EXPECT_EQ(texto_clic_marcador("A$$B$$$$C"), "A\nB\n\nC");
    EXPECT_EQ(texto_clic_marcador("sin saltos"), "sin saltos");
}

TEST(ReglasRecorrido, LanzadorDePosicion)
{
    EXPECT_EQ(alerta_posicion(t(7, 4, 3), "CAMION 1"), "03/06/2025 07:04:03\nCAMION 1");
    EXPECT_EQ(alerta_posicion(t(0, 0), "CAMION 1"), "03/06/2025 00:00:00\nCAMION 1");
    // The log starts twelve hours before the given time, so 10:00 leads to 22:00 of the day
    // before.
    EXPECT_EQ(inicio_registro_posicion(t(10, 0)), QDateTime(QDate(2025, 6, 2), QTime(22, 0)));
    // Coordinates keep the decimals they have and gain none: -77 stays "-77".
    EXPECT_EQ(texto_coordenada(-12.046374), "-12.046374");
    EXPECT_EQ(texto_coordenada(-77), "-77");
}

TEST(ReglasRecorrido, CoordenadasDeTexto)
{
    EXPECT_DOUBLE_EQ(coordenada("-12.046374"), -12.046374);
    EXPECT_DOUBLE_EQ(coordenada(" 4.6645 "), 4.6645);
    // Text that is no number raises an error instead of turning into 0, which would be a real
    // position. A decimal comma is refused too.
    for (const char *malo : {"", "abc", "-12,04", "1.2.3"}) {
        try {
            coordenada(QString::fromLatin1(malo));
            // ADD_FAILURE records the failure and lets the loop go on to the remaining texts.
            ADD_FAILURE() << "parsed " << malo;
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), "EConvertError") << malo;
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(malo))) << e.message().toStdString();
        }
    }
}

TEST(ReglasRecorrido, LineasDeLasVentanasDePosicion)
{
    EXPECT_EQ(direccion_posicion("Av. Arequipa 1200, Lima"), "REF1: Av. Arequipa 1200, Lima");
    EXPECT_EQ(direccion_detalle("Av. Arequipa y Jr. Ica", "Av. Arequipa 1200"),
              "REF1: Av. Arequipa y Jr. Ica\r\nREF2: Av. Arequipa 1200");
    const struct {
        const char *caso;
        QString alerta, direccion, referencia;
        QStringList lineas;
    } casos[] = {
        {"alert of two lines", "03/06/2025 07:04:03\nCAMION 1", "REF1: Av. Arequipa", " a 120 mts de BASE",
         {"03/06/2025 07:04:03", "CAMION 1", "REF1: Av. Arequipa", " a 120 mts de BASE"}},
        {"no point within 1 km", "BOTON SOS", "REF1: Sin referencia", "",
         {"BOTON SOS", "REF1: Sin referencia", ""}},
        {"empty alert", "", "REF1: Av. Arequipa", "", {"REF1: Av. Arequipa", ""}},
        {"detail address", "X", "REF1: A y B\r\nREF2: A 100", "", {"X", "REF1: A y B", "REF2: A 100", ""}},
        {"alert ending in a break", "X\n", "REF1: A", "", {"X", "REF1: A", ""}},
    };
    // The alert and the address are split at their line breaks, and an empty alert or a break at
    // its end adds no line. The reference is added last even when it is empty, so every case ends
    // with it.
    for (const auto &c : casos)
        EXPECT_EQ(lineas_posicion(c.alerta, c.direccion, c.referencia), c.lineas) << c.caso;
}

TEST(ReglasRecorrido, NivelYColorDelTanque)
{
    // The level is the share of the way from v0 (empty) to v1 (full), as a percentage without its
    // sign and rounded to two decimals. Reading 2 with v1 = 0 and v0 = 10 gives (2 - 10) / (0 -
    // 10) = 80. Equal ends give 0 instead of a division by zero, and a reading past full is not
    // limited: 12 of 10 gives 120.
    const struct {
        double lectura, v1, v0;
        double nivel;
    } niveles[] = {
        {5, 10, 0, 50},   {2, 0, 10, 80},  {-5, 10, 0, 50}, {7, 10, 10, 0},
        {0, 10, 0, 0},    {1, 3, 0, 33.33}, {12, 10, 0, 120}, {1, 0, 3, 66.67},
    };
    for (const auto &c : niveles)
        EXPECT_NEAR(nivel_tanque(c.lectura, c.v1, c.v0), c.nivel, 1e-9) << c.lectura << " " << c.v1 << " " << c.v0;

    // The level is rounded to a whole number before the band is chosen, with halves going to the
    // even one: 24.5 becomes 24 and stays in the first band, 49.5 becomes 50 and enters the third,
    // and 100.5 becomes 100 and still has a colour. The bands are 1-24, 25-49, 50-74 and 75-100;
    // outside them there is no colour.
    const struct {
        double nivel;
        std::optional<quint32> color;
    } colores[] = {
        {0, std::nullopt},  {0.4, std::nullopt}, {0.6, 0x0000FF}, {24, 0x0000FF},   {24.5, 0x0000FF},
        {25, 0x00FFFF},     {49, 0x00FFFF},      {49.5, 0x008080}, {74, 0x008080},  {75, 0x00FF00},
        {100, 0x00FF00},    {100.5, 0x00FF00},   {101, std::nullopt}, {-3, std::nullopt},
    };
    for (const auto &c : colores)
        EXPECT_EQ(color_tanque(c.nivel), c.color) << c.nivel;
}
