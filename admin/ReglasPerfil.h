#pragma once
// The rules of the signed-in user's small windows without widgets: the password change, the
// logo and group icon sizes, and when a double click of the search window moves the main map.
#include <QSize>
#include <QString>

namespace ReglasPerfil {

// The service keeps at most this many characters of a password.
constexpr int kLargoClave = 20;

QString clave_incorrecta();    // "Clave incorrecta"
QString politica_clave();      // the password policy message
QString clave_no_coincide();   // "Clave no coincide, ingrese nuevamente"
QString clave_larga();         // more than kLargoClave characters
QString clave_registrada();    // "Nueva clave registrada con éxito"

// The message that refuses a password change, in this order: the old password (trimmed) is not
// the stored one; the new one, as typed, fails the policy; the new one and its repetition, both
// trimmed, differ; the new one does not fit the column. Empty when it can be stored as typed.
QString verificar_cambio_clave(const QString &anterior, const QString &nueva, const QString &repetida,
                               const QString &almacenada);

// The warning of a picture of another size than suggested (logo and group icon).
QString aviso_tamano();
// The error box of a logo that could not be stored.
QString error_jpeg();
// A logo wider than 724 or taller than 500 pixels is stored with a warning.
bool logo_excede(const QSize &tamano);
// Only a group icon of exactly 32 by 32 pixels is stored.
bool icono_valido(const QSize &tamano);

// A double click of the search window centres the main map only on a shown device while the main
// window is in "VISUALIZAR" mode.
bool centra_mapa(bool visualizar, bool modo_visualizar);
// The zoom of that centring.
constexpr int kZoomFiltro = 17;

} // namespace ReglasPerfil
