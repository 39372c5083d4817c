// Rules of the consolidated reports: the figures of a daily row, the web-map link, calendar
// days, the no-position reasons, the tabs a user sees and the arguments of the pop-ups.
#include "Da_rep_diario_reglas.h"
#include "Fo_reportes_reglas.h"
#include "base/Settings.h"

#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace ReporteDiario;

TEST(ReporteDiarioReglas, FiguresOfADay)
{
    // The inputs run from `kms` to `vel_max`, the expected figures from `recorrido` to the end.
    struct Caso {
        const char *nombre;
        double kms, rendimiento, horagalon, base, odo_ini;
        long long total_e;
        double vel_max;
        double recorrido, consumo, consumohora, max_vel;
        long long odometro, odometrof;
        const char *total_texto;
    };
    // The starting odometer is cut to a whole number before the distance is added, as 100.9 + 12.5
    // counts from 100. In the first case 200.25 + 100.4 = 300.65 shows as 300. Fuel by hours is
    // 3970 / 3600 * 1.5 = 1.654, shown as 1.65. Yields below zero give no fuel, like zero, so
    // there is no division by them. Hours don't wrap at 24: 90061 s is 25:01:01.
    const Caso casos[] = {
        // 12.125 is a half at the second decimal: to the even 12.12; the end 112.12 -> 112.
        {"half to even", 12.125, 0, 0, 200.25, 100.4, 0, 0, 12.12, 0, 0, 0, 300, 312, "00:00:00"},
        // 12.5 + 100 = 112.5 -> 112 (even), 13.5 + 100 = 113.5 -> 114 (even).
        {"odometer end 112.5", 12.5, 0, 0, 0, 100.9, 0, 0, 12.5, 0, 0, 0, 100, 112, "00:00:00"},
        {"odometer end 113.5", 13.5, 0, 0, 0, 100.2, 0, 0, 13.5, 0, 0, 0, 100, 114, "00:00:00"},
        // The unrounded distance is divided: 7.125 / 0.5 = 14.25, not 7.12 / 0.5.
        {"fuel by distance", 7.125, 0.5, 0, 0, 33.7, 0, 0, 7.12, 14.25, 0, 0, 33, 40, "00:00:00"},
        {"negative yield", 10, -3, -2, 0, 0, 3600, 0, 10, 0, 0, 0, 0, 10, "01:00:00"},
        {"fuel by hours", 0, 0, 1.5, 0, 0, 3970, 0, 0, 0, 1.65, 0, 0, 0, "01:06:10"},
        {"speed 2 decimals", 0, 0, 0, 0.99, 0, 90061, 88.345, 0, 0, 0, 88.34, 0, 0, "25:01:01"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new aggregate for each case, so no figure carries over from the one before.
        AgregadoDia a;
        a.odo_ini = c.odo_ini;
        a.total_e_seg = c.total_e;
        a.vel_max = c.vel_max;
        a.num_tramas = 1;
        const CifrasDia r = cifras_dia(a, c.kms, c.rendimiento, c.horagalon, c.base);
        EXPECT_DOUBLE_EQ(r.recorrido, c.recorrido);
        EXPECT_DOUBLE_EQ(r.consumo, c.consumo);
        EXPECT_DOUBLE_EQ(r.consumohora, c.consumohora);
        EXPECT_DOUBLE_EQ(r.max_vel, c.max_vel);
        EXPECT_EQ(r.odometro, c.odometro);
        EXPECT_EQ(r.odometrof, c.odometrof);
        EXPECT_EQ(r.total_e, QString::fromLatin1(c.total_texto));
    }
}

TEST(ReporteDiarioReglas, BaseOdometer)
{
    // The first argument is divided by 1000 before the subtraction: 250.5 - 50.25 = 200.25.
    EXPECT_DOUBLE_EQ(odometro_base(250500, 50.25), 200.25);
    // 1000 / 1000 - 5 would be -4; a base below zero becomes 0.
    EXPECT_DOUBLE_EQ(odometro_base(1000, 5), 0) << "below the accumulated distance";
    EXPECT_DOUBLE_EQ(odometro_base(0, 0), 0);
}

TEST(ReporteDiarioReglas, WebMapLink)
{
    EXPECT_EQ(url_mapa(QStringLiteral("https://m.test"), -12.0464, -77.0428),
              QStringLiteral("https://m.test/?mlat=-12.0464&mlon=-77.0428#map=19/-12.0464/-77.0428"));
    // One coordinate at 0 is a valid place and still gives a link; only the pair 0,0 below gives
    // an empty text.
    EXPECT_EQ(url_mapa(QStringLiteral("https://m.test"), 0, -77.5),
              QStringLiteral("https://m.test/?mlat=0&mlon=-77.5#map=19/0/-77.5"));
    EXPECT_EQ(url_mapa(QStringLiteral("https://m.test"), 0, 0), QString());
    // The call without a server address reads this setting each time, so the override takes effect
    // at once.
    Settings::setOverride(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://otro.test"));
    EXPECT_EQ(url_mapa(1.5, 2), QStringLiteral("https://otro.test/?mlat=1.5&mlon=2#map=19/1.5/2"));
    // Overrides are shared by the whole process. Left in place, this one would make the default
    // check below fail and reach later tests as well.
    Settings::clearOverrides();
    EXPECT_TRUE(url_mapa(1.5, 2).startsWith(QLatin1String("https://www.openstreetmap.org/?mlat=1.5")));
}

TEST(ReporteDiarioReglas, CalendarDays)
{
    // Both ends are included, and the list runs on over the turn of the year.
    EXPECT_EQ(dias(QDate(2023, 12, 30), QDate(2024, 1, 2)),
              (QList<QDate>{QDate(2023, 12, 30), QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 1, 2)}));
    EXPECT_EQ(dias(QDate(2024, 3, 5), QDate(2024, 3, 5)), QList<QDate>{QDate(2024, 3, 5)});
    // A reversed range gives an empty list; the two dates aren't swapped.
    EXPECT_TRUE(dias(QDate(2024, 3, 6), QDate(2024, 3, 5)).isEmpty());
    // An invalid start has to give an empty list too, as there is no day to count from.
    EXPECT_TRUE(dias(QDate(), QDate(2024, 3, 5)).isEmpty());
}

TEST(ReporteDiarioReglas, ReasonAfterTheLastReport)
{
    // No alert after the last report is put down to the mobile network. An alert that isn't about
    // GPS is returned word for word.
    EXPECT_EQ(razon_por_alerta(QString()), QStringLiteral("SIN SEÑAL GSM/GPRS"));
    EXPECT_EQ(razon_por_alerta(QStringLiteral("CORTE DE ENERGIA EXTERNA")), QStringLiteral("CORTE DE ENERGIA EXTERNA"));
    // Both spellings of the GPS alert, with and without "SIN", lead to the same reason.
    EXPECT_EQ(razon_por_alerta(QStringLiteral("SIN SEÑAL GPS")), QStringLiteral("FUERA DE COBERTURA GPS - SIN SEÑAL"));
    EXPECT_EQ(razon_por_alerta(QStringLiteral("SEÑAL GPS")), QStringLiteral("FUERA DE COBERTURA GPS - SIN SEÑAL"));
}

TEST(ReportesReglas, TabsAUserSees)
{
    // The permission arrives as a variant, so a boolean and a number both work, and a null one
    // hides the tab.
    EXPECT_TRUE(ReportesReglas::ver_candados(true));
    EXPECT_TRUE(ReportesReglas::ver_candados(1));
    EXPECT_FALSE(ReportesReglas::ver_candados(false));
    EXPECT_FALSE(ReportesReglas::ver_candados(0));
    EXPECT_FALSE(ReportesReglas::ver_candados(QVariant()));

    // The word may stand anywhere in the user name and in any case, but it must be complete: one
    // letter less is refused.
    EXPECT_TRUE(ReportesReglas::ver_tabla_puntajes(QStringLiteral("soporte.derozezed")));
    EXPECT_TRUE(ReportesReglas::ver_tabla_puntajes(QStringLiteral("DeRoZeZeD")));
    EXPECT_FALSE(ReportesReglas::ver_tabla_puntajes(QStringLiteral("demo")));
    EXPECT_FALSE(ReportesReglas::ver_tabla_puntajes(QStringLiteral("derozeze")));
    EXPECT_FALSE(ReportesReglas::ver_tabla_puntajes(QString()));
}

TEST(ReportesReglas, PositionDetailArguments)
{
    // The coordinates become text with all their decimals, so -77.0427934 isn't shortened to six
    // places.
    const auto a = ReportesReglas::argumentos_posicion(QStringLiteral("864507031245871"), -12.046374, -77.0427934,
                                                       QStringLiteral("/x/iconos/apagado.png"));
    EXPECT_EQ(a.id, QStringLiteral("864507031245871"));
    EXPECT_EQ(a.latitud, QStringLiteral("-12.046374"));
    EXPECT_EQ(a.longitud, QStringLiteral("-77.0427934"));
    EXPECT_EQ(a.icono, QStringLiteral("/x/iconos/apagado.png"));
    EXPECT_EQ(a.alerta, QString());
    // 0.1 + 0.2 is 0.30000000000000004 as a double; a seventeenth digit would show that error in
    // the text.
    const auto b = ReportesReglas::argumentos_posicion(QStringLiteral("X"), 0.1 + 0.2, -77, QString());
    EXPECT_EQ(b.latitud, QStringLiteral("0.3")) << "15 significant digits";
    EXPECT_EQ(b.longitud, QStringLiteral("-77"));
}

TEST(ReportesReglas, PadlockTripArguments)
{
    ReportesReglas::FilaCandado fila;
    fila.dispositivo = QStringLiteral("CANDADO 07");
    fila.id_dispositivo = QStringLiteral("359857080123456");
    fila.fecha_inicio = QDateTime(QDate(2025, 3, 1), QTime(6, 30));
    fila.fecha_fin = QDateTime(QDate(2025, 3, 2), QTime(14, 0));
    // The order is minimum then maximum of the first sensor, then the same for the second, as the
    // checks on s1min to s2 show.
    ReportesReglas::Sensores s{1.5, 9.5, 0.5, 4.5};

    // A finished trip has a closed range: it ends at the row's end date and uses stops of 10
    // minutes.
    fila.estado = QStringLiteral("TERMINADO");
    auto a = ReportesReglas::argumentos_recorrido(fila, s);
    EXPECT_EQ(a.caption, QStringLiteral("RUTA DE DISPOSITIVO: CANDADO 07"));
    EXPECT_EQ(a.v_id, QStringLiteral("359857080123456")) << "the row's own device";
    EXPECT_EQ(a.v_plan, QString());
    EXPECT_EQ(a.v_rendimiento, 0);
    EXPECT_EQ(a.s1min, 1.5);
    EXPECT_EQ(a.s1, 9.5);
    EXPECT_EQ(a.s2min, 0.5);
    EXPECT_EQ(a.s2, 4.5);
    EXPECT_EQ(a.desde, fila.fecha_inicio);
    EXPECT_TRUE(a.con_fin);
    EXPECT_EQ(a.hasta, fila.fecha_fin);
    EXPECT_EQ(a.minutos_parada, 10);

    // The state must match exactly, so lower-case "terminado" and an empty state count as trips
    // still under way.
    for (const char *estado : {"ACTIVO", "terminado", ""}) {
        SCOPED_TRACE(estado);
        fila.estado = QString::fromLatin1(estado);
        a = ReportesReglas::argumentos_recorrido(fila, s);
        EXPECT_EQ(a.desde, fila.fecha_inicio);
        EXPECT_FALSE(a.con_fin);
        // The row still holds an end date here, yet it must not be passed on while the trip is
        // open.
        EXPECT_FALSE(a.hasta.isValid());
        EXPECT_EQ(a.minutos_parada, 0);
    }
}
