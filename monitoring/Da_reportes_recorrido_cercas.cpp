/*
 * Walks a device's history rows in order and turns each fence's changes between outside and inside
 * into stays, and its rows above a speed limit into excess records. Both scans first build one
 * PruebaCerca per fence and then question it row after row, so fences and tests are paired by
 * index. The entry-exit scan carries state between calls: the fences' estado and the unclosed
 * stays in the caller's vector let a later call go on with further rows. Circular tests need the
 * global Rastreo object.
 */
#include "Da_reportes_recorrido_cercas.h"

#include "base/Errors.h"

#include <map>
#include <utility>

namespace Recorrido {

namespace {

double distancia_km(double la1, double lo1, double la2, double lo2)
{
    if (!Rastreo)
        throw Exception(QStringLiteral("Recorrido: no hay instancia de TRastreo"));
    return Rastreo->distancia_wgs84(la1, lo1, la2, lo2);
}

} // namespace

// ruta counts only together with tipo_cerca, so a circular geofence flagged as a route is still
// tested by its radius.
PruebaCerca::PruebaCerca(const CercaPrueba &c)
    : m_circular(!c.tipo_cerca), m_ruta(c.tipo_cerca && c.ruta), m_lat(c.lat), m_lon(c.lon), m_radio(c.radio),
      m_tolerancia(c.tolerancia)
{
    if (m_ruta)
        m_corredor = TRastreo::PrepararCorredor(c.poligono);
    else if (!m_circular)
        m_vertices = TRastreo::DecodificarPuntos(c.poligono);
}

bool PruebaCerca::dentro(double lat, double lon) const
{
    // A position exactly on the radius is inside, while one exactly at a route's tolerance is
    // outside.
    if (m_circular)
        return distancia_km(lat, lon, m_lat, m_lon) <= m_radio;
    if (m_ruta)
        return TRastreo::DistanciaCorredor(m_corredor, lat, lon) < m_tolerancia;
    return TRastreo::ContienePuntoEn(m_vertices, lat, lon);
}

bool dentro_corredor(const QString &ruta, double lat, double lon, int tolerancia)
{
    return TRastreo::DistanciaCorredor(TRastreo::PrepararCorredor(ruta), lat, lon) < tolerancia;
}

Cruce cruce_memorizado(Cruce base)
{
    // The map sits behind a shared pointer because copying a std::function copies its target;
    // copies of the returned function thus share one memory. Keys are exact coordinates, and a
    // null base stores empty text.
    auto memoria = std::make_shared<std::map<std::pair<double, double>, QString>>();
    return [base = std::move(base), memoria](double lat, double lon) {
        const auto clave = std::make_pair(lat, lon);
        auto it = memoria->find(clave);
        if (it == memoria->end())
            it = memoria->emplace(clave, base ? base(lat, lon) : QString()).first;
        return it->second;
    };
}

QString texto_ignicion(const FilaHistorial &f)
{
    return f.estado12 && f.encendido() ? QStringLiteral("ENCENDIDO") : QStringLiteral("APAGADO");
}

void entradas_salidas(const std::vector<FilaHistorial> &filas, std::vector<CercaPrueba> &cercas, double rendimiento,
                      const Cruce &cruce, std::vector<Estancia> &estancias)
{
    std::vector<PruebaCerca> pruebas;
    pruebas.reserve(cercas.size());
    for (const CercaPrueba &c : cercas)
        pruebas.emplace_back(c);
    // The open stay of each fence, by its index in `estancias`.
    std::vector<size_t> abierta(cercas.size(), size_t(-1));
    // Picks up stays left open by an earlier call, the last match winning. A fence marked inside
    // without such a stay keeps size_t(-1), which fails the bound check at exit, so only its
    // estado is cleared.
    for (size_t k = 0; k < cercas.size(); ++k)
        if (cercas[k].estado)
            for (size_t e = 0; e < estancias.size(); ++e)
                if (!estancias[e].cerrada && estancias[e].codigo == cercas[k].id)
                    abierta[k] = e;

    for (const FilaHistorial &f : filas) {
        const QString ignicion = texto_ignicion(f);
        for (size_t k = 0; k < cercas.size(); ++k) {
            CercaPrueba &c = cercas[k];
            const bool dentro = pruebas[k].dentro(f.lat, f.lon);
            if (dentro && !c.estado) {
                Estancia e;
                e.fecha = f.fecha;
                e.geocerca = c.nombre;
                e.codigo = c.id;
                e.lat = e.ulat = f.lat;
                e.lon = e.ulon = f.lon;
                e.direccion = cruce ? cruce(f.lat, f.lon) : QString();
                e.ignicion = ignicion;
                e.odo_inicial = f.recorrido;
                e.km = 0;
                // An index stays valid when push_back reallocates the vector; a reference to the
                // stay would not.
                abierta[k] = estancias.size();
                estancias.push_back(std::move(e));
                c.estado = true;
            } else if (!dentro && c.estado) {
                if (abierta[k] < estancias.size()) {
                    Estancia &e = estancias[abierta[k]];
                    e.codigo = 0;
                    e.cerrada = true;
                    e.fecha_sale = f.fecha;
                    e.segundos = segundos_entre(e.fecha, e.fecha_sale);
                    e.ignicion = ignicion;
                    e.ulat = f.lat;
                    e.ulon = f.lon;
                    e.direccion = cruce ? cruce(f.lat, f.lon) : QString();
                    e.odo_final = f.recorrido;
                    // An odometer of 100 at entry and 112 at exit gives 12 km, and with a yield of
                    // 8 a consumption of 1.5.
                    e.km = e.odo_final - e.odo_inicial;
                    e.consumo = rendimiento == 0 ? 0 : e.km / rendimiento;
                }
                abierta[k] = size_t(-1);
                c.estado = false;
            }
        }
    }
}

void excesos_velocidad(const std::vector<FilaHistorial> &filas, const std::vector<CercaVelocidad> &cercas,
                       std::vector<Exceso> &excesos)
{
    std::vector<const CercaVelocidad *> con_limite;
    std::vector<PruebaCerca> pruebas;
    for (const CercaVelocidad &c : cercas) {
        if (c.max_velocidad <= 0)
            continue;
        CercaPrueba p;
        p.tipo_cerca = true;
        p.ruta = c.ruta;
        p.poligono = c.cerca;
        p.tolerancia = c.tolerancia;
        // con_limite and pruebas grow together, so k means the same fence in both. The pointers
        // hold because cercas does not change during the scan.
        con_limite.push_back(&c);
        pruebas.emplace_back(p);
    }
    if (con_limite.empty())
        return;
    for (const FilaHistorial &f : filas) {
        if (!(f.velocidad > 5))
            continue;
        for (size_t k = 0; k < con_limite.size(); ++k) {
            const CercaVelocidad &c = *con_limite[k];
            // The speed comparison comes first, so geometry is tested only for rows over the
            // limit. A row inside two overlapping fences gives one record for each limit it
            // exceeds.
            if (f.velocidad > c.max_velocidad && pruebas[k].dentro(f.lat, f.lon))
                excesos.push_back({f.fecha, c.descripcion, c.max_velocidad, f.velocidad});
        }
    }
}

} // namespace Recorrido
