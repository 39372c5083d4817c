// The password change rules in their order and the picture sizes of logos and group icons.
#include "ReglasPerfil.h"

#include <gtest/gtest.h>

using namespace ReglasPerfil;

// Rows that break two rules at once fix which message wins. With "otra", "corta" and "x" the old
// password's message comes back, and with "Abcd1!x" and "otra cosa" the policy message comes
// before the mismatch.
TEST(ReglasPerfil, CambioDeClave)
{
    // The stored password has no outer blanks, so the rows with blanks around "Demo2025!" pass
    // only if the typed old password is trimmed first. The comparison stays case sensitive:
    // "demo2025!" is refused.
    const QString guardada = QStringLiteral("Demo2025!");
    // An empty `mensaje` means the change is accepted. "Abcd1!x" has 7 characters and fails on
    // length alone. The two long rows have 21 and 20 characters, so they sit on both sides of the
    // upper limit.
    const struct {
        const char *caso;
        QString anterior, nueva, repetida;
        QString mensaje;
    } casos[] = {
        {"todo correcto", "Demo2025!", "Nueva2025#", "Nueva2025#", ""},
        {"la anterior con un blanco al final vale", "Demo2025! ", "Nueva2025#", "Nueva2025#", ""},
        {"la anterior con blancos a ambos lados vale", "  Demo2025!  ", "Nueva2025#", "Nueva2025#", ""},
        {"anterior distinta", "demo2025!", "Nueva2025#", "Nueva2025#", "Clave incorrecta"},
        {"anterior vacía", "", "Nueva2025#", "Nueva2025#", "Clave incorrecta"},
        {"anterior mala antes que la política", "otra", "corta", "x", "Clave incorrecta"},
        {"siete caracteres, antes de comparar la repetición", "Demo2025!", "Abcd1!x", "otra cosa",
         "La clave debe tener al menos 8 caracteres, una letra mayúscula, un número y un carácter especial "
         "(por ejemplo, !@#$%^&*)"},
        {"sin mayúscula", "Demo2025!", "abcdef1!", "abcdef1!",
         "La clave debe tener al menos 8 caracteres, una letra mayúscula, un número y un carácter especial "
         "(por ejemplo, !@#$%^&*)"},
        {"la nueva se valida tal cual: un blanco no es un carácter de la política", "Demo2025!", "Nueva2025# ",
         "Nueva2025#",
         "La clave debe tener al menos 8 caracteres, una letra mayúscula, un número y un carácter especial "
         "(por ejemplo, !@#$%^&*)"},
        {"la repetición se compara recortada", "Demo2025!", "Nueva2025#", " Nueva2025# ", ""},
        {"repetición distinta", "Demo2025!", "Nueva2025#", "Nueva2025$", "Clave no coincide, ingrese nuevamente"},
        {"más de 20 caracteres", "Demo2025!", "Abcdefghij1234567890!", "Abcdefghij1234567890!",
         "LA CLAVE NO PUEDE TENER MAS DE 20 CARACTERES"},
        {"20 caracteres caben", "Demo2025!", "Abcdefghij123456789!", "Abcdefghij123456789!", ""},
    };
    // Both sides become std::string so that gtest prints readable text, and the case name tells
    // which row failed.
    for (const auto &c : casos)
        EXPECT_EQ(verificar_cambio_clave(c.anterior, c.nueva, c.repetida, guardada).toStdString(),
                  c.mensaje.toStdString())
            << c.caso;
}

// Logos have an upper limit, while icons must have one exact size.
TEST(ReglasPerfil, TamanosDeImagen)
{
    // One side over its limit is enough, whatever the other measures. 724 by 500 still fits, so
    // both limits are inclusive.
    EXPECT_TRUE(logo_excede(QSize(725, 100)));
    EXPECT_TRUE(logo_excede(QSize(100, 501)));
    EXPECT_FALSE(logo_excede(QSize(724, 500)));
    EXPECT_FALSE(logo_excede(QSize(240, 70)));
    // One pixel more on either side is refused, and so is a smaller square such as 16 by 16.
    EXPECT_TRUE(icono_valido(QSize(32, 32)));
    EXPECT_FALSE(icono_valido(QSize(32, 33)));
    EXPECT_FALSE(icono_valido(QSize(33, 32)));
    EXPECT_FALSE(icono_valido(QSize(16, 16)));
}
