/*
 * Works out daily-report figures from plain values, without touching a dataset. Distances,
 * consumption and odometer readings come from the day aggregate and the device's yields, and the
 * remaining functions give map links, calendar days and no-position texts. Apart from the map's
 * base address, read from the settings, results depend only on the arguments.
 */
#include "Da_rep_diario_reglas.h"

#include "base/Numbers.h"
#include "base/Settings.h"
#include "dTesviCore.h"

#include <cmath>

namespace ReporteDiario {

CifrasDia cifras_dia(const AgregadoDia &a, double kms, double rendimiento_galon, double horagalon,
                     double base_odometro)
{
    CifrasDia c;
    c.recorrido = Numbers::roundTo(kms, 2);
    c.consumo = rendimiento_galon > 0 ? Numbers::roundTo(kms / rendimiento_galon, 2) : 0;
    c.consumohora = horagalon > 0 ? Numbers::roundTo(horagalon * double(a.total_e_seg) / 3600.0, 2) : 0;
    c.max_vel = Numbers::roundTo(a.vel_max, 2);
    c.total_e = TTesviCore::Ahoras(a.total_e_seg);
    // Start and base are truncated to whole km, and the end is rounded from start plus distance.
    // With odo_ini 250.7, 12.35 km and base 1000.4, the readings are 1250 and 1262.
    const auto inicio = static_cast<long long>(std::trunc(a.odo_ini));
    const long long fin = Numbers::roundInt(c.recorrido + double(inicio));
    const auto base = static_cast<long long>(std::trunc(base_odometro));
    c.odometro = base + inicio;
    c.odometrof = base + fin;
    return c;
}

double odometro_base(double odometro_metros, double recorrido_km)
{
    // For example 120000 m less 45.5 km gives 74.5.
    const double base = odometro_metros / 1000.0 - recorrido_km;
    return base < 0 ? 0 : base;
}

QString url_mapa(const QString &base, double lat, double lon)
{
    if (lat == 0 && lon == 0)
        return {};
    const QString la = Numbers::general(lat);
    const QString lo = Numbers::general(lon);
    return base + QStringLiteral("/?mlat=") + la + QStringLiteral("&mlon=") + lo + QStringLiteral("#map=19/") + la
           + QLatin1Char('/') + lo;
}

QString url_mapa(double lat, double lon)
{
    return url_mapa(Settings::text(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://www.openstreetmap.org")),
                    lat, lon);
}

QList<QDate> dias(const QDate &desde, const QDate &hasta)
{
    QList<QDate> out;
    if (!desde.isValid() || !hasta.isValid())
        return out;
    for (QDate d = desde; d <= hasta; d = d.addDays(1))
        out.append(d);
    return out;
}

QString sin_senal_gsm() { return QStringLiteral("SIN SEÑAL GSM/GPRS"); }

QString razon_por_alerta(const QString &alerta)
{
    if (alerta.isEmpty())
        return sin_senal_gsm();
    // This alert is its own reason, and any other non-empty one counts as lost GPS coverage.
    if (alerta == QLatin1String("CORTE DE ENERGIA EXTERNA"))
        return alerta;
    return QStringLiteral("FUERA DE COBERTURA GPS - SIN SEÑAL");
}

} // namespace ReporteDiario
