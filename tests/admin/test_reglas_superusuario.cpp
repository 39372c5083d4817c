// Account states of created users by their expiry on a fixed day, the counters line, and the
// values a shared device's copy takes from a master row with empty columns.
#include "ReglasSuperusuario.h"

#include <gtest/gtest.h>

using namespace ReglasSuperusuario;

namespace {
// A fixed day keeps the expected states the same whenever the tests run; `estado_cuenta` receives
// it as an argument.
const QDate kHoy(2025, 6, 15);
// Builds a moment relative to the fixed day: `en(-1, 23, 59)` is 14 June 2025 at 23:59, and
// `en(31)` is 16 July at 00:00.
QDateTime en(int dias, int h = 0, int m = 0) { return QDateTime(kHoy.addDays(dias), QTime(h, m)); }
} // namespace

TEST(ReglasSuperusuario, EstadoPorCaducidad)
{
    // The rows sit on the edges of the states. Only the date counts, so an account that expires
    // today is still `PorCaducar` at 00:00, and 30 days and 12 hours is still 30 days. Inactive
    // wins over expired, and a null expiry never expires.
    const struct {
        const char *caso;
        QVariant activo;
        QVariant caducidad;
        EstadoCuenta estado;
        int color;
    } casos[] = {
        {"caduca hoy a las 00:00", true, en(0), EstadoCuenta::PorCaducar, 0xC0FFFF},
        {"caduca hoy al final del día", true, en(0, 23, 59), EstadoCuenta::PorCaducar, 0xC0FFFF},
        {"caducó ayer al final del día", true, en(-1, 23, 59), EstadoCuenta::Caducado, 0xC0C0FF},
        {"caduca mañana", true, en(1), EstadoCuenta::PorCaducar, 0xC0FFFF},
        {"en 30 días", true, en(30), EstadoCuenta::PorCaducar, 0xC0FFFF},
        {"en 30 días y medio", true, en(30, 12), EstadoCuenta::PorCaducar, 0xC0FFFF},
        {"en 31 días", true, en(31), EstadoCuenta::AlDia, 0xC0FFC0},
        {"sin caducidad", true, QVariant(), EstadoCuenta::AlDia, 0xC0FFC0},
        {"ACTIVO nulo cuenta como activo", QVariant(), en(-5), EstadoCuenta::Caducado, 0xC0C0FF},
        {"inactivo y caducado", false, en(-5), EstadoCuenta::Inactivo, 0xD0D0D0},
        {"inactivo sin caducidad", false, QVariant(), EstadoCuenta::Inactivo, 0xD0D0D0},
    };
    for (const auto &c : casos) {
        // A null `activo` must not be read as false: that row expects `Caducado`, which an
        // inactive account would not give.
        const EstadoCuenta e = estado_cuenta(c.activo, c.caducidad, kHoy);
        // The enum values are compared as int so that gtest can print them on a failure.
        EXPECT_EQ(int(e), int(c.estado)) << c.caso;
        EXPECT_EQ(color_cuenta(e), c.color) << c.caso;
    }
}

// The difference is counted between calendar dates, which keeps the 30 day limit independent of
// the hour.
TEST(ReglasSuperusuario, DiasEnterosSinResto)
{
    // 30 days and 23:59 hours give 30, neither rounded up nor dependent on the time of day.
    EXPECT_EQ(dias_entre(en(0), en(30, 23, 59)), 30);
    EXPECT_EQ(dias_entre(en(0), en(31)), 31);
    EXPECT_EQ(dias_entre(en(0), en(0, 23, 59)), 0);
}

TEST(ReglasSuperusuario, LineaDeContadores)
{
    Contadores c;
    EXPECT_EQ(texto_contadores(c), "Usuarios: 0     Activos: 0     Por caducar: 0     Caducados: 0     Inactivos: 0");
    // An active account counts in Activos as well as in its own state. Here 1 up to date, 2 about
    // to expire and 1 expired make 4 active, and the 2 inactive ones bring the total to 6.
    for (EstadoCuenta e : {EstadoCuenta::AlDia, EstadoCuenta::PorCaducar, EstadoCuenta::PorCaducar,
                           EstadoCuenta::Caducado, EstadoCuenta::Inactivo, EstadoCuenta::Inactivo})
        contar(c, e);
    EXPECT_EQ(texto_contadores(c), "Usuarios: 6     Activos: 4     Por caducar: 2     Caducados: 1     Inactivos: 2");
}

// A null column becomes the neutral value of its type, except for dates, which stay null. A column
// that has a value passes through unchanged.
TEST(ReglasSuperusuario, ValoresDeLaCopia)
{
    const QVariant texto = valor_copia(QVariant(), FieldType::String);
    // An empty and a null QString compare equal, so this line alone would not notice a null; the
    // next one does.
    EXPECT_EQ(texto.toString(), "");
    EXPECT_FALSE(texto.toString().isNull()) << "an empty text, not NULL";
    EXPECT_EQ(valor_copia(QVariant(), FieldType::Integer), QVariant(0));
    EXPECT_EQ(valor_copia(QVariant(), FieldType::Float).toDouble(), 0.0);
    EXPECT_EQ(valor_copia(QVariant(), FieldType::Boolean), QVariant(false));
    EXPECT_TRUE(valor_copia(QVariant(), FieldType::Date).isNull()) << "the server refuses the zero date";
    EXPECT_TRUE(valor_copia(QVariant(), FieldType::DateTime).isNull());
    EXPECT_EQ(valor_copia(QVariant(43711300), FieldType::Integer), QVariant(43711300));
    // The leading zeros must survive, so a text made of digits may not pass through a number.
    EXPECT_EQ(valor_copia(QStringLiteral("000010000000"), FieldType::String), QVariant("000010000000"));
}
