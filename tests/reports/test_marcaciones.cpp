// The clock-in window's texts and the rules a planned visit passes before it is saved.
#include "Marcaciones.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

TEST(Marcaciones, TextosDelRangoYDelMarcador)
{
    // Both ends belong to the same day. The last argument of QTime is milliseconds, so the end
    // compares equal only at 23:59:59.099.
    const auto r = Marcaciones::rango_dia(QDate(2026, 12, 19));
    EXPECT_EQ(r.first, QDateTime(QDate(2026, 12, 19), QTime(0, 0)));
    EXPECT_EQ(r.second, QDateTime(QDate(2026, 12, 19), QTime(23, 59, 59, 99)));
    // The prefix is the caller's and goes in unchanged. Day and month names are lower-case
    // Spanish, and the time is padded to two digits, 7:05:09 becoming 07:05:09.
    EXPECT_EQ(Marcaciones::texto_rango(QStringLiteral("HASTA: "), QDateTime(QDate(2026, 12, 19), QTime(7, 5, 9))),
              QStringLiteral("HASTA: sábado 19 de diciembre del 2026 07:05:09"));
    // Day comes before month, and the time of day is left out of the marker's title.
    EXPECT_EQ(Marcaciones::titulo_marcador(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), QStringLiteral("3520")),
              QStringLiteral("Fecha : 02/01/2026 Celular : 3520"));
    EXPECT_EQ(Marcaciones::titulo(QStringLiteral("CELULAR 1")), QStringLiteral("Marcaciones remotas de: CELULAR 1"));
}

TEST(Marcaciones, DescripcionDelPuntoEnMayusculasYDeSesentaCaracteres)
{
    // The cases cover upper-casing of letters outside ASCII (ñ, ú), a cut from 100 to 60
    // characters, a text of exactly 60 that stays whole, and an empty text.
    struct Caso {
        QString entrada;
        QString salida;
    } casos[] = {
        {QStringLiteral("salida - cliente ñandú"), QStringLiteral("SALIDA - CLIENTE ÑANDÚ")},
        {QString(100, QLatin1Char('a')), QString(60, QLatin1Char('A'))},
        {QString(60, QLatin1Char('b')), QString(60, QLatin1Char('B'))},
        {QString(), QString()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Marcaciones::descripcion_punto(c.entrada), c.salida);
}

TEST(Marcaciones, ReglasDeLaVisita)
{
    // Equal hours pass, as does an end one second later; only an earlier end is refused. A null
    // point and point 0 both count as not selected. The last case breaks both rules and expects
    // the hour message, which fixes the order of the checks.
    struct Caso {
        QVariant h1, h2, punto;
        const char *mensaje; // empty: accepted
    } casos[] = {
        {QTime(10, 0), QTime(9, 0), 7, "HORA FINAL NO PUEDE SER MAYOR A HORA INICIAL"},
        {QTime(10, 0), QTime(10, 0), 7, ""},
        {QTime(10, 0), QTime(10, 0, 1), 7, ""},
        {QTime(10, 0), QTime(11, 0), QVariant(), "SELECCIONE UN PUNTO"},
        {QTime(10, 0), QTime(11, 0), 0, "SELECCIONE UN PUNTO"},
        {QTime(10, 0), QTime(9, 0), 0, "HORA FINAL NO PUEDE SER MAYOR A HORA INICIAL"},
    };
    for (const Caso &c : casos) {
        // Stays empty when nothing is thrown, which is how an accepted visit matches the "" of its
        // case. Any exception other than UserError leaves the loop and fails the test.
        QString mensaje;
        try {
            Marcaciones::validar_visita(c.h1, c.h2, c.punto);
        } catch (const UserError &e) {
            mensaje = e.message();
        }
        EXPECT_EQ(mensaje, QString::fromLatin1(c.mensaje)) << c.h1.toString().toStdString();
    }
    // The hours proposed for a new visit are a minute apart, so they already meet the rule on
    // hours.
    EXPECT_EQ(Marcaciones::hora1_nueva(), QTime(1, 0));
    EXPECT_EQ(Marcaciones::hora2_nueva(), QTime(1, 1));
}

} // namespace
