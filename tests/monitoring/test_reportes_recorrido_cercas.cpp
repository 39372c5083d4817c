// The fence scans of the trip window over small histories: the route corridor on both sides of
// its tolerance and on the route itself, routes built from the history's own points, entries and
// exits with a re-entry and a stay still open, one crossing lookup a position, and the speeding
// threshold inside polygons and routes.
#include "Da_reportes_recorrido_cercas.h"
#include "dRastreo.h"

#include <gtest/gtest.h>

using namespace Recorrido;

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct RastreoScope {
    RastreoScope()
    {
        if (!Rastreo)
            Rastreo = new TRastreo;
    }
};

const QDateTime t0(QDate(2025, 3, 10), QTime(8, 0));
// Projection units (metres at the equator) per degree of latitude near 0.
constexpr double kUnidadesPorGrado = 20037508.342789244 / 180;

QString ruta(const QList<TLatLon> &puntos) { return TRastreo::CodificarPolilinea(puntos); }

struct F {
    int minuto;
    double lat;
    double lon;
    double vel = 20;
    const char *estado = "000010000000";
    double odo = 0;
};

std::vector<FilaHistorial> historia(const std::vector<F> &fs)
{
    std::vector<FilaHistorial> v;
    for (const F &f : fs)
        v.push_back(fila(t0.addSecs(f.minuto * 60), f.lat, f.lon, f.vel, QString::fromLatin1(f.estado), f.odo));
    return v;
}

CercaPrueba circular(const char *nombre, int codigo, double lat, double lon, double radio)
{
    CercaPrueba c;
    c.nombre = QString::fromLatin1(nombre);
    c.id = codigo + kDesplazamientoGeocerca;
    c.lat = lat;
    c.lon = lon;
    c.radio = radio;
    return c;
}

CercaPrueba corredor(const char *nombre, int codigo, const QString &camino, int tolerancia)
{
    CercaPrueba c;
    c.nombre = QString::fromLatin1(nombre);
    c.id = codigo;
    c.tipo_cerca = true;
    c.ruta = true;
    c.poligono = camino;
    c.tolerancia = tolerancia;
    return c;
}

} // namespace

TEST(CorredorRuta, CuentaLaDistanciaCeroYCortaEnLaTolerancia)
{
    RastreoScope r;
    // One segment along the equator, about 111 units long.
    const QString tramo = ruta({{0, 0}, {0, 0.001}});
    const struct {
        const char *caso;
        double lat, lon;
        bool dentro;
    } casos[] = {
        {"on the route", 0, 0.0005, true},
        {"on its first point", 0, 0, true},
        {"19.5 units away", 19.5 / kUnidadesPorGrado, 0.0005, true},
        {"20.5 units away (truncated to the tolerance)", 20.5 / kUnidadesPorGrado, 0.0005, false},
        {"20.5 units the other side", -20.5 / kUnidadesPorGrado, 0.0005, false},
        {"past the end", 0, 0.0012, false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(dentro_corredor(tramo, c.lat, c.lon, 20), c.dentro) << c.caso;
}

TEST(CorredorRuta, RutaDeUnSoloLugarYRutaSinTramos)
{
    RastreoScope r;
    // A route drawn from a parked vehicle's positions: every point the same.
    const QString quieto = ruta({{-2.9, -78.98}, {-2.9, -78.98}, {-2.9, -78.98}});
    EXPECT_TRUE(dentro_corredor(quieto, -2.9, -78.98, 20));
    EXPECT_FALSE(dentro_corredor(quieto, -2.9 + 30 / kUnidadesPorGrado, -78.98, 20));
    // A single point is no corridor.
    EXPECT_FALSE(dentro_corredor(ruta({{-2.9, -78.98}}), -2.9, -78.98, 20));
}

TEST(EntradasSalidas, ReingresoYEstanciaAbiertaConUnCrucePorPosicion)
{
    RastreoScope r;
    // A geofence of 1 km around (0, 0): inside, out, inside, out, inside to the end.
    const double fuera = 0.05; // about 5.5 km north
    const auto filas = historia({
        {0, 0, 0, 10, "000010000000", 100},
        {5, 0.001, 0, 10, "000010000000", 101},
        {10, fuera, 0, 10, "000000000000", 107.5},
        {15, 0.001, 0, 10, "000010000000", 113},
        {20, fuera, 0, 10, "000010000000", 119},
        {25, 0.001, 0, 10, "000000000000", 125},
    });
    std::vector<CercaPrueba> cercas{circular("BASE", 7, 0, 0, 1)};
    QStringList pedidos;
    const Cruce cruce = cruce_memorizado([&](double lat, double lon) {
        pedidos << QStringLiteral("%1,%2").arg(lat).arg(lon);
        return QStringLiteral("CRUCE %1").arg(lat);
    });
    std::vector<Estancia> e;
    entradas_salidas(filas, cercas, 2.5, cruce, e);

    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].fecha, milisegundos(t0));
    EXPECT_EQ(e[0].geocerca, QStringLiteral("BASE"));
    EXPECT_TRUE(e[0].cerrada);
    EXPECT_EQ(e[0].codigo, 0);
    EXPECT_EQ(e[0].fecha_sale, milisegundos(t0.addSecs(600)));
    EXPECT_EQ(e[0].segundos, 600);
    EXPECT_EQ(e[0].ignicion, QStringLiteral("APAGADO")); // replaced at exit
    EXPECT_EQ(e[0].odo_inicial, 100);
    EXPECT_EQ(e[0].odo_final, 107.5);
    EXPECT_DOUBLE_EQ(e[0].km, 7.5);
    EXPECT_DOUBLE_EQ(e[0].consumo, 3);
    EXPECT_EQ(e[0].ulat, fuera);
    EXPECT_EQ(e[0].direccion, QStringLiteral("CRUCE 0.05"));

    EXPECT_TRUE(e[1].cerrada);
    EXPECT_EQ(e[1].fecha, milisegundos(t0.addSecs(900)));
    EXPECT_EQ(e[1].fecha_sale, milisegundos(t0.addSecs(1200)));
    EXPECT_DOUBLE_EQ(e[1].km, 6);

    EXPECT_FALSE(e[2].cerrada);
    EXPECT_EQ(e[2].codigo, 7 + kDesplazamientoGeocerca);
    EXPECT_EQ(e[2].fecha_sale, -1);
    EXPECT_EQ(e[2].ignicion, QStringLiteral("APAGADO"));
    EXPECT_EQ(e[2].km, 0);
    // The entry's address is the entry position's.
    EXPECT_EQ(e[2].direccion, QStringLiteral("CRUCE 0.001"));
    EXPECT_TRUE(cercas[0].estado);
    // Entries at (0, 0) and (0.001, 0), exits at (0.05, 0): one lookup each.
    EXPECT_EQ(pedidos.size(), 3) << pedidos.join(QLatin1Char(' ')).toStdString();
}

TEST(EntradasSalidas, SinRendimientoElConsumoEsCero)
{
    RastreoScope r;
    const auto filas = historia({{0, 0, 0, 10, "000010000000", 5}, {1, 1, 0, 10, "000010000000", 9}});
    std::vector<CercaPrueba> cercas{circular("A", 1, 0, 0, 1)};
    std::vector<Estancia> e;
    entradas_salidas(filas, cercas, 0, {}, e);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(e[0].km, 4);
    EXPECT_EQ(e[0].consumo, 0);
    EXPECT_EQ(e[0].ignicion, QStringLiteral("ENCENDIDO"));
}

TEST(EntradasSalidas, RutaHechaConLosPuntosDelPropioHistorial)
{
    RastreoScope r;
    // The vehicle drives its own route: it is inside from the first row to the last, and
    // nothing fails even where two consecutive points are the same.
    const auto filas = historia({
        {0, -2.9000, -78.9800},
        {1, -2.9000, -78.9800},
        {2, -2.9010, -78.9790},
        {3, -2.9020, -78.9780},
        {4, -2.9020, -78.9780},
    });
    QList<TLatLon> puntos;
    for (const FilaHistorial &f : filas)
        puntos.append({f.lat, f.lon});
    for (const QList<TLatLon> &camino : {puntos, puntos.mid(0, 2), QList<TLatLon>{puntos[0], puntos[2]}}) {
        std::vector<CercaPrueba> cercas{corredor("PROPIA", 3, ruta(camino), 20)};
        std::vector<Estancia> e;
        entradas_salidas(filas, cercas, 10, {}, e);
        // A two-point route ends at row 2; the vehicle leaves it after that.
        ASSERT_FALSE(e.empty()) << camino.size();
        EXPECT_EQ(e[0].fecha, milisegundos(t0));
    }
    std::vector<CercaPrueba> cercas{corredor("PROPIA", 3, ruta(puntos), 20)};
    std::vector<Estancia> e;
    entradas_salidas(filas, cercas, 10, {}, e);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].cerrada);
    EXPECT_EQ(e[0].codigo, 3);
}

TEST(EntradasSalidas, GeocercaYCercaDelMismoCodigoNoSeMezclan)
{
    RastreoScope r;
    const auto filas = historia({{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}});
    const QString cuadro = ruta({{-0.1, -0.1}, {-0.1, 0.1}, {0.1, 0.1}, {0.1, -0.1}});
    CercaPrueba poligono;
    poligono.nombre = QStringLiteral("CUADRO");
    poligono.id = 5;
    poligono.tipo_cerca = true;
    poligono.poligono = cuadro;
    std::vector<CercaPrueba> cercas{circular("CIRCULO", 5, 0, 0, 1), poligono};
    std::vector<Estancia> e;
    entradas_salidas(filas, cercas, 1, {}, e);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].geocerca, QStringLiteral("CIRCULO"));
    EXPECT_EQ(e[1].geocerca, QStringLiteral("CUADRO"));
    EXPECT_TRUE(e[0].cerrada);
    EXPECT_TRUE(e[1].cerrada);
    EXPECT_EQ(e[2].codigo, 5 + kDesplazamientoGeocerca);
    EXPECT_EQ(e[3].codigo, 5);
}

TEST(ExcesoVelocidad, UmbralEnPoligonoYEnRuta)
{
    RastreoScope r;
    const QString cuadro = ruta({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    const QString camino = ruta({{2, 2}, {2, 2.01}});
    const std::vector<CercaVelocidad> cercas{
        {QStringLiteral("CUADRO"), cuadro, false, 0, 50},
        {QStringLiteral("VIA"), camino, true, 20, 30},
        {QStringLiteral("SIN LIMITE"), cuadro, false, 0, 0},
    };
    const auto filas = historia({
        {0, 0.5, 0.5, 5},   // 5 km/h is never speeding
        {1, 0.5, 0.5, 50},  // at the limit
        {2, 0.5, 0.5, 51},  // over it, inside
        {3, 1.5, 0.5, 90},  // outside every fence
        {4, 2, 2.005, 40},  // on the route itself
        {5, 2, 2.005, 30},  // at the route's limit
    });
    std::vector<Exceso> x;
    excesos_velocidad(filas, cercas, x);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(x[0].fecha, milisegundos(t0.addSecs(120)));
    EXPECT_EQ(x[0].cerca, QStringLiteral("CUADRO"));
    EXPECT_EQ(x[0].limite, 50);
    EXPECT_EQ(x[0].velocidad, 51);
    EXPECT_EQ(x[1].cerca, QStringLiteral("VIA"));
    EXPECT_EQ(x[1].limite, 30);
    EXPECT_EQ(x[1].velocidad, 40);
}
