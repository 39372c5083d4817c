#pragma once
// The figures of one daily-report row from the day's aggregate and the device's listing row, the
// public web-map link, the calendar days of a range and the no-position reason. No datasets.
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace ReporteDiario {

// What the day aggregate says about one device; the defaults are a day without frames.
struct AgregadoDia {
    int num_tramas = 0;
    double vel_max = 0;
    int excesos = 0;
    int paradas = 0;
    long long total_e_seg = 0;
    double odo_ini = 0;
    QTime hora_e{0, 0};
    QTime hora_a{0, 0};
    double last_lat = 0;
    double last_lon = 0;

    bool sin_posiciones() const { return num_tramas == 0; }
};

struct CifrasDia {
    double recorrido = 0;    // km of the day, 2 decimals
    double consumo = 0;      // gallons by distance
    double consumohora = 0;  // gallons by engine hours
    double max_vel = 0;
    QString total_e;         // hh:mm:ss
    long long odometro = 0;  // km at the start of the day
    long long odometrof = 0; // km at the end of the day
};

// `kms`: the kilometre table's distance of the day; `base_odometro`: odometro_base of the device.
CifrasDia cifras_dia(const AgregadoDia &a, double kms, double rendimiento_galon, double horagalon,
                     double base_odometro);

// The device's odometer (metres) in km less its accumulated distance (km); 0 when negative.
double odometro_base(double odometro_metros, double recorrido_km);

// The public web map centred on a point; empty for 0,0 (no position to show).
QString url_mapa(const QString &base, double lat, double lon);
// The same with the base address of the setting reportes/mapa_web.
QString url_mapa(double lat, double lon);

// Every calendar day from `desde` to `hasta`, both included; empty when `hasta` comes first.
QList<QDate> dias(const QDate &desde, const QDate &hasta);

// Texts of the no-position reasons.
QString sin_senal_gsm();
// The reason after the device's last report: `alerta` is the newest power or GPS alert of the
// twelve hours before it (empty when none).
QString razon_por_alerta(const QString &alerta);

} // namespace ReporteDiario
