// Rules of the maintenance register: what is left of an order, when it is due, the kilometre
// estimate, document states, colours, counter lines and the alert texts of the main window.
#include "ReglasMantenimiento.h"
#include "grid/GridTypes.h"
#include "ui/RegisterStatus.h"

#include <gtest/gtest.h>

using namespace ReglasMantenimiento;

namespace {
// The fixed present of these tests. The rules take the current time as an argument, so the results
// do not depend on when the tests run. An hour in the afternoon keeps two ways of counting apart:
// tomorrow at 00:00 is the next calendar day but just 9 hours away.
const QDateTime kAhora(QDate(2025, 3, 10), QTime(15, 0));
// A moment relative to kAhora; negative seconds lie in the past.
QDateTime en(qint64 segundos) { return kAhora.addSecs(segundos); }
constexpr qint64 kDia = 86400;
} // namespace

// Days are whole spans of 86400 s with the rest cut off, not calendar days, and they do not go
// below 0. Fifteen days and one hour give 15, while one second short of a day gives 0. A missing
// deadline also gives 0, which urgencia treats as overdue.
TEST(ReglasMantenimiento, DiasRestantesDeUnaOrden)
{
    const struct {
        const char *caso;
        QDateTime fin;
        int dias;
    } casos[] = {
        {"sin fecha limite: vencida", QDateTime(), 0},
        {"la fecha limite es ahora", kAhora, 0},
        {"fecha limite pasada", en(-kDia), 0},
        {"un segundo antes del dia completo", en(kDia - 1), 0},
        {"un dia completo", en(kDia), 1},
        {"quince dias y una hora", en(15 * kDia + 3600), 15},
        {"dieciseis dias", en(16 * kDia), 16},
    };
    for (const auto &c : casos)
        EXPECT_EQ(dias_restantes(kAhora, c.fin), c.dias) << c.caso;
}

// What is left is the rule minus what has been used, with 0 as the floor once it is reached or
// passed.
TEST(ReglasMantenimiento, KilometrosYHorasRestantes)
{
    EXPECT_EQ(kms_restantes(1000, 400), 600);
    // 599.3 km are left and the fraction is cut, so 599.
    EXPECT_EQ(kms_restantes(1000, 400.7), 599);
    EXPECT_EQ(kms_restantes(1000, 1000), 0);
    EXPECT_EQ(kms_restantes(1000, 1250), 0);
    // Without a kilometre rule there is nothing left either.
    EXPECT_EQ(kms_restantes(0, 0), 0);

    // The total is the starting hours plus the rule, 100 + 50 = 150, and the remainder is the rule
    // minus the accumulated hours, 50 - 20 = 30. Missing starting hours count as 0. Without a
    // rule, or with a rule of 0, both results are 0 even if there are starting hours.
    const struct {
        const char *caso;
        QVariant inicio, evento;
        double acumulado;
        double total, restantes;
    } horasCasos[] = {
        {"sin regla de horas", QVariant(100.0), QVariant(), 20, 0, 0},
        {"regla de horas 0", QVariant(100.0), QVariant(0.0), 20, 0, 0},
        {"faltan horas", QVariant(100.0), QVariant(50.0), 20, 150, 30},
        {"horas alcanzadas", QVariant(100.0), QVariant(50.0), 50, 150, 0},
        {"horas pasadas", QVariant(100.0), QVariant(50.0), 75.5, 150, 0},
        {"sin horas iniciales", QVariant(), QVariant(50.0), 12.5, 50, 37.5},
    };
    for (const auto &c : horasCasos) {
        const Horas h = horas(c.inicio, c.evento, c.acumulado);
        EXPECT_DOUBLE_EQ(h.total, c.total) << c.caso;
        EXPECT_DOUBLE_EQ(h.restantes, c.restantes) << c.caso;
    }
}

// Divides the kilometres left by an average taken from the list. For three rows of 100 the average
// is 300 / 2 = 150, and 3000 / 150 = 20. A false first argument, no kilometres left or no usable
// average give 0.
TEST(ReglasMantenimiento, TiempoAproximadoPorElPromedioDeLaSemana)
{
    // The sum is divided by one less than the rows.
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {100, 100, 100}), 20.0);
    // The average is cut but the result is not: 1000 / 150 stays 6.67.
    EXPECT_DOUBLE_EQ(prom_km(true, 1000, {100, 100, 100}), 1000.0 / 150.0);
    // One row would make the divisor 0, and an empty list would make it negative. Both have to be
    // caught before dividing.
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {100}), 0);
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {}), 0);
    EXPECT_DOUBLE_EQ(prom_km(false, 3000, {100, 100, 100}), 0);
    EXPECT_DOUBLE_EQ(prom_km(true, 0, {100, 100, 100}), 0);
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {0, 0, 0}), 0);
    // The average is cut to whole kilometres: below 1 gives nothing.
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {0.5, 0.3}), 0);
    // 1.9 / 1 is cut to 1, so the estimate is 3000 / 1.
    EXPECT_DOUBLE_EQ(prom_km(true, 3000, {1.2, 0.7}), 3000.0);
}

// Metres to the nearest kilometre, with an exact half going to the even one: 12.5 becomes 12 and
// 13.5 becomes 14. One metre to either side of the half decides it normally.
TEST(ReglasMantenimiento, OdometroInicialEnKilometros)
{
    EXPECT_EQ(km_desde_odometro(12500), 12);
    EXPECT_EQ(km_desde_odometro(13500), 14);
    EXPECT_EQ(km_desde_odometro(12501), 13);
    EXPECT_EQ(km_desde_odometro(12499), 12);
    EXPECT_EQ(km_desde_odometro(0), 0);
}

// Any one of date, kilometres and hours can make an order overdue. Kilometres and hours count when
// their rule is above 0 and nothing is left, so a remainder of 0 without a rule means nothing. If
// none is overdue, 1 to 15 days is close to due and 16 is up to date. Empty days neither make an
// order overdue nor hide kilometres that have been reached.
TEST(ReglasMantenimiento, UrgenciaYColorDeUnaOrdenPendiente)
{
    const QVariant nulo;
    const struct {
        const char *caso;
        QVariant dias, kms, km_evento, horas_rest, horas_evento;
        Urgencia urgencia;
        int color;
    } casos[] = {
        {"15 dias", 15, 300, 1000, 0.0, 0.0, Urgencia::PorVencer, 0xC0FFFF},
        {"16 dias", 16, 300, 1000, 0.0, 0.0, Urgencia::AlDia, 0xC0FFC0},
        {"1 dia", 1, 300, 1000, 0.0, 0.0, Urgencia::PorVencer, 0xC0FFFF},
        {"fecha pasada", 0, 300, 1000, 0.0, 0.0, Urgencia::Vencido, 0xC0C0FF},
        {"40 dias con los km alcanzados", 40, 0, 1000, 0.0, 0.0, Urgencia::Vencido, 0xC0C0FF},
        {"40 dias sin regla de km", 40, 0, 0, 0.0, 0.0, Urgencia::AlDia, 0xC0FFC0},
        {"40 dias con las horas alcanzadas", 40, 300, 1000, 0.0, 10.0, Urgencia::Vencido, 0xC0C0FF},
        {"40 dias con horas por cumplir", 40, 300, 1000, 2.5, 10.0, Urgencia::AlDia, 0xC0FFC0},
        {"celdas vacias", nulo, nulo, nulo, nulo, nulo, Urgencia::AlDia, 0xC0FFC0},
        {"dias vacios con km alcanzados", nulo, 0, 500, nulo, nulo, Urgencia::Vencido, 0xC0C0FF},
    };
    for (const auto &c : casos) {
        const Urgencia u = urgencia(c.dias, c.kms, c.km_evento, c.horas_rest, c.horas_evento);
        EXPECT_EQ(u, c.urgencia) << c.caso;
        // The colours are written as blue, green, red: 0xC0C0FF is a light red, 0xC0FFFF a light
        // yellow and 0xC0FFC0 a light green.
        EXPECT_EQ(color_urgencia(u), c.color) << c.caso;
    }
    EXPECT_TRUE(vencido(0, 0, 0, 0, 0));
    EXPECT_FALSE(vencido(40, 0, 0, 0, 0));
    // Mind the argument order, which differs from urgencia: here the rule comes before what is
    // left. This is a rule of 1000 km with 0 remaining; in urgencia's order it would read as 1000
    // km left without a rule.
    EXPECT_TRUE(vencido(40, 1000, 0, 0, 0));
    EXPECT_TRUE(vencido(40, 0, 0, 8, 0));
}

// Late means strictly after the deadline, so finishing at the very moment is on time. History uses
// two colours: late is the yellow that pending orders use for close to due, and not the red.
TEST(ReglasMantenimiento, HistorialATiempoOTarde)
{
    const QDateTime fin(QDate(2025, 3, 1), QTime(12, 0));
    EXPECT_TRUE(realizado_tarde(QDateTime(QDate(2025, 3, 2), QTime(0, 0)), fin));
    EXPECT_FALSE(realizado_tarde(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), fin));
    EXPECT_FALSE(realizado_tarde(fin, fin));
    // A finished order without a deadline is on time.
    EXPECT_FALSE(realizado_tarde(QDateTime(QDate(2025, 3, 2), QTime(0, 0)), QDateTime()));
    EXPECT_EQ(color_historial(QDateTime(QDate(2025, 3, 2), QTime(0, 0)), fin), 0xC0FFFF);
    // Without a date of completion there is nothing to compare, and the row gets the on-time
    // colour.
    EXPECT_EQ(color_historial(QDateTime(), fin), 0xC0FFC0);
}

// Expiry is compared to the second, and a document counts as expired once that moment has passed.
// Before that, the whole days left are compared with the alert days: 30 days and one minute count
// as 30, which is within an alert of 30, and 31 is outside. Empty alert days work as 30. Without
// an expiry the state is an empty text.
TEST(ReglasMantenimiento, EstadoDeUnDocumento)
{
    // Midnight at the start of the same day, to show that a document dated today is already
    // expired one second later and does not last until the evening.
    const QDateTime hoy0(kAhora.date(), QTime(0, 0));
    const struct {
        const char *caso;
        QDateTime ahora, expiracion;
        QVariant dias_alerta;
        const char *estado;
    } casos[] = {
        {"sin expiracion", kAhora, QDateTime(), 30, ""},
        {"expira hoy a las 00:00, pasada la medianoche", hoy0.addSecs(1), hoy0, 30, "VENCIDO"},
        {"expira hoy a las 00:00, visto a las 15:00", kAhora, hoy0, 30, "VENCIDO"},
        {"30 dias completos con 30 de alerta", kAhora, en(30 * kDia + 60), 30, "POR VENCER"},
        {"31 dias completos con 30 de alerta", kAhora, en(31 * kDia), 30, "VIGENTE"},
        {"31 dias sin dias de alerta", kAhora, en(31 * kDia), QVariant(), "VIGENTE"},
        {"30 dias sin dias de alerta", kAhora, en(30 * kDia), QVariant(), "POR VENCER"},
        {"5 dias con 3 de alerta", kAhora, en(5 * kDia), 3, "VIGENTE"},
        {"expira en este instante", kAhora, kAhora, 0, "POR VENCER"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(estado_doc(c.ahora, c.expiracion, c.dias_alerta), QString::fromLatin1(c.estado)) << c.caso;
}

// The limit is 5000000 bytes inclusive, counted in decimal megabytes. An empty picture is refused
// as well.
TEST(ReglasMantenimiento, TamanoDeLaImagenDeUnDocumento)
{
    EXPECT_TRUE(tamano_imagen_valido(5000000));
    EXPECT_TRUE(tamano_imagen_valido(1));
    EXPECT_FALSE(tamano_imagen_valido(5000001));
    EXPECT_FALSE(tamano_imagen_valido(0));
}

// An empty cell does not behave alike in the three functions: for events and documents it gives 0,
// while for document types it gives the same grey as false.
TEST(ReglasMantenimiento, ColoresDeCatalogosYDocumentos)
{
    EXPECT_EQ(color_evento(-1), 0xD0D0D0);
    EXPECT_EQ(color_evento(7), 0);
    EXPECT_EQ(color_evento(QVariant()), 0);
    EXPECT_EQ(color_tipo_documento(true), 0xC0FFC0);
    EXPECT_EQ(color_tipo_documento(false), 0xD0D0D0);
    EXPECT_EQ(color_tipo_documento(QVariant()), 0xD0D0D0);
    EXPECT_EQ(color_documento(QStringLiteral("VENCIDO")), 0xC0C0FF);
    EXPECT_EQ(color_documento(QStringLiteral("POR VENCER")), 0xC0FFFF);
    EXPECT_EQ(color_documento(QStringLiteral("VIGENTE")), 0xC0FFC0);
    EXPECT_EQ(color_documento(QString()), 0);
}

// Selection subtracts 60 from each channel and holds the result between 0 and 255. Without the
// clamp a red of 30 would become -30, which is no valid channel value.
TEST(ReglasMantenimiento, CeldaSeleccionadaMasOscura)
{
    EXPECT_EQ(RegisterColors::clampByte(-5), 0);
    EXPECT_EQ(RegisterColors::clampByte(300), 255);
    EXPECT_EQ(RegisterColors::clampByte(17), 17);
    // The red of the register (0xC0C0FF as blue, green, red) 60 lower in each channel.
    EXPECT_EQ(RegisterColors::selectedColor(colorFromBgr(0xC0C0FF)), QColor(195, 132, 132));
    EXPECT_EQ(RegisterColors::selectedColor(QColor(30, 100, 255)), QColor(0, 40, 195));

    GridCell cell;
    GridCellStyle style;
    style.background = colorFromBgr(0xC0C0FF);
    // Neither focused nor selected, so the style must come out untouched. The next call relies on
    // that, since it darkens the same style from its original colour.
    RegisterColors::paintSelection(cell, style, Qt::white);
    EXPECT_EQ(style.background, QColor(255, 192, 192));
    EXPECT_FALSE(style.bold);
    cell.focused = true;
    // The white passed as the drawn colour is ignored, because the style has a background of its
    // own.
    RegisterColors::paintSelection(cell, style, Qt::white);
    EXPECT_EQ(style.background, QColor(195, 132, 132));
    EXPECT_EQ(style.foreground, QColor(Qt::black));
    EXPECT_TRUE(style.bold);
    // A cell without a colour of its own darkens the colour it is drawn in.
    GridCellStyle sinColor;
    cell.focused = false;
    // Selected without focus is enough to darken the cell: 50, 120, 200 less 60 is 0, 60, 140.
    cell.selected = true;
    RegisterColors::paintSelection(cell, sinColor, QColor(50, 120, 200));
    EXPECT_EQ(sinColor.background, QColor(0, 60, 140));
}

// The figures within a line differ from one another, so two counters printed in each other's place
// would show up.
TEST(ReglasMantenimiento, LineasDeContadores)
{
    EXPECT_EQ(linea_registro(0, 0, 0, 0), "Pendientes: 0     Vencidos: 0     Por vencer: 0     Al dia: 0");
    EXPECT_EQ(linea_registro(9, 2, 3, 4), "Pendientes: 9     Vencidos: 2     Por vencer: 3     Al dia: 4");
    EXPECT_EQ(linea_historial(5, 4, 1), "Registros en rango: 5     A tiempo: 4     Tarde: 1");
    EXPECT_EQ(linea_eventos(6, 2, 4), "Eventos: 6     Propios: 2     Globales: 4");
    EXPECT_EQ(linea_documentos(3, 1234.5), "Documentos: 3     Costo total: $ 1234.50");
    EXPECT_EQ(linea_docs(7, 4, 2, 1), "Docs: 7     Vigentes: 4     Por vencer: 2     Vencidos: 1");
    EXPECT_EQ(linea_tipos(3, 2, 1), "Tipos: 3     Activos: 2     Inactivos: 1");
    EXPECT_EQ(moneda(0), "$ 0.00");
    // The minus sign goes before the currency sign.
    EXPECT_EQ(moneda(-12.5), "-$ 12.50");
    // 0.125 is exact in binary, so this is a true half, and it ends on the even digit.
    EXPECT_EQ(moneda(0.125), "$ 0.12");
}

// The kilometre and hour lines appear when their rule is above 0; an empty rule and a rule of 0
// both leave them out. The name, the vehicle line and the deadline line remain even with nothing
// to put in them, which explains the lone space and the label without a date.
TEST(ReglasMantenimiento, TextoDeUnMantenimientoVencido)
{
    const QDateTime fin(QDate(2025, 3, 1), QTime(18, 0));
    // The current kilometres are cut, 5123.9 to 5123, whereas hours are rounded to two decimals,
    // 251.456 to 251.46.
    EXPECT_EQ(texto_alerta_mantenimiento("CAMBIO DE ACEITE", "CAMION NORTE", "ABC-101", 5000, 5123.9, QVariant(), 0, fin),
              "CAMBIO DE ACEITE\r\nCAMION NORTE ABC-101\r\nKMs EVENTO: 5000\r\nKMs ACTUAL: 5123\r\n"
              "FECHA LIMITE: 01/03/2025");
    EXPECT_EQ(texto_alerta_mantenimiento("FILTROS", "GRUA", "", 0, 12, 250.0, 251.456, fin),
              "FILTROS\r\nGRUA \r\nHRS EVENTO: 250.00\r\nHRS ACTUAL: 251.46\r\nFECHA LIMITE: 01/03/2025");
    EXPECT_EQ(texto_alerta_mantenimiento("REVISION", "", "", 0, 0, 0.0, 0, QDateTime()),
              "REVISION\r\n \r\nFECHA LIMITE: ");
    const QString largo = texto_alerta_mantenimiento(QString(140, QLatin1Char('E')), "CAMION", "ABC-101", 100, 10,
                                                     QVariant(), 0, fin);
    // The text is limited to 150 characters: 140 of the name, 2 for the line break and the 8 of
    // CAMION A.
    EXPECT_EQ(largo.size(), 150);
    EXPECT_TRUE(largo.startsWith(QString(140, QLatin1Char('E')) + "\r\nCAMION A"));
}

// Days are whole spans of 24 hours in both directions, while the date in brackets is the calendar
// date. From 7 March 09:00 to 10 March 15:00 there are 3 days and 6 hours, so 3. Without an expiry
// there is no alert text at all.
TEST(ReglasMantenimiento, TextoDeUnDocumentoPorVencerOVencido)
{
    // Expiring tomorrow at 00:00, looked at today at 15:00: 0 whole days.
    const QDateTime manana(kAhora.date().addDays(1), QTime(0, 0));
    EXPECT_EQ(texto_alerta_documento(kAhora, manana, "SOAT", "CAMION NORTE ABC-101", "POLIZA 1"),
              "DOCUMENTO POR VENCER: SOAT\r\nCAMION NORTE ABC-101\r\nPOLIZA 1\r\nVENCE EN 0 DIAS (11/03/2025)");
    // Expired: the days since the expiry, as a positive number.
    const QDateTime antes(QDate(2025, 3, 7), QTime(9, 0));
    EXPECT_EQ(texto_alerta_documento(kAhora, antes, "", "MOTO ", "LICENCIA"),
              "DOCUMENTO VENCIDO: \r\nMOTO \r\nLICENCIA\r\nVENCIO HACE 3 DIAS (07/03/2025)");
    EXPECT_EQ(texto_alerta_documento(kAhora, QDateTime(), "SOAT", "X", "Y"), "");
}
