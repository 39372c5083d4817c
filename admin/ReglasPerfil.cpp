/*
 * Checks a password change against fixed rules and supplies the Spanish messages and picture size
 * limits that go with it. verificar_cambio_clave ties the message functions together: the text it
 * returns is the refusal, and an empty string means accepted. Nothing here stores data or shows a
 * window.
 */
#include "ReglasPerfil.h"

#include "dTesviCore.h"

namespace ReglasPerfil {

QString clave_incorrecta() { return QStringLiteral("Clave incorrecta"); }

QString politica_clave()
{
    return QStringLiteral("La clave debe tener al menos 8 caracteres, una letra mayúscula, un número y un carácter "
                          "especial (por ejemplo, !@#$%^&*)");
}

QString clave_no_coincide() { return QStringLiteral("Clave no coincide, ingrese nuevamente"); }

QString clave_larga() { return QStringLiteral("LA CLAVE NO PUEDE TENER MAS DE %1 CARACTERES").arg(kLargoClave); }

QString clave_registrada() { return QStringLiteral("Nueva clave registrada con éxito"); }

QString verificar_cambio_clave(const QString &anterior, const QString &nueva, const QString &repetida,
                               const QString &almacenada)
{
    // Only the typed side is trimmed, so `almacenada` must come without outer spaces to match.
    if (anterior.trimmed() != almacenada)
        return clave_incorrecta();
    if (!TTesviCore::ValidarClave(nueva))
        return politica_clave();
    if (nueva.trimmed() != repetida.trimmed())
        return clave_no_coincide();
    // Measured untrimmed, since the password is stored as typed: 19 characters and two trailing
    // spaces make 21 and are refused.
    if (nueva.size() > kLargoClave)
        return clave_larga();
    return {};
}

QString aviso_tamano()
{
    return QStringLiteral("La imagen no cumple con el tamaño sugerido alto 70 pixeles ancho 240 pixeles, podria "
                          "causar problemas de visualización");
}

QString error_jpeg()
{
    return QStringLiteral("Asegúrese de que la imagen seleccionada es de  tipo JPEG con formato correcto. \r\r");
}

// Both limits are inclusive: 724 by 500 passes, 725 by 10 does not.
bool logo_excede(const QSize &tamano) { return tamano.width() > 724 || tamano.height() > 500; }

bool icono_valido(const QSize &tamano) { return tamano.width() == 32 && tamano.height() == 32; }

bool centra_mapa(bool visualizar, bool modo_visualizar) { return visualizar && modo_visualizar; }

} // namespace ReglasPerfil
