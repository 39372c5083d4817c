#pragma once
// What the signed-in user's small windows do, without their widgets: the password change, the
// logo upload, the group icons, the search window's double click and the visibility marks of
// the live device rows. All of it works on the shared datasets of Dat_base.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class DataSet;

namespace Perfil {

// "CAMBIAR CLAVE": refuses (UserError with the rule's message) or stores the new password, as
// typed, in CLAVE of Dat_base->Q_usuario.
void cambiar_clave(const QString &anterior, const QString &nueva, const QString &repetida);

// A logo file read as JPEG: its bytes as stored and its picture.
struct Logo {
    QByteArray bytes;
    QImage imagen;
};
// Throws when the file is not a readable JPEG image.
Logo leer_logo(const QString &ruta);
// Stores the logo of the signed-in user (Dat_base->Q_logo); a failure leaves the stored one.
void guardar_logo(const QByteArray &bytes);
// "SUBIR IMAGEN" after the picture dialog: the size warning when it applies, then the logo is
// stored; any failure shows the JPEG error box. The picture stored, null when nothing was.
QImage subir_logo(const QString &ruta);

// The icon of the group `codigo` (Dat_base->Q_iconogr), null when it has none.
QImage icono_grupo(qint64 codigo);
// A group icon file: the PNG bytes to store, or UserError (the size warning for any size other
// than 32 by 32, or a file that is not a PNG picture).
QByteArray leer_icono(const QString &ruta);
// Writes the icon of the group `codigo` (empty bytes clear it). The group's row is found by its
// code (the icon rows are read again for a group added meanwhile); false, nothing written, when
// it is not there.
bool guardar_icono(qint64 codigo, const QByteArray &png);

// A double click of the search window on the device row `fila` of Dat_base->VT_dispositivos, or
// on an alert of the device `id`: the main map is centred on a shown device in "VISUALIZAR" mode
// and the device becomes the one followed. True when the map moved.
bool centrar_en_fila(int fila);
bool centrar_en_dispositivo(const QString &id);

// Sets VISUALIZAR of the Dat_base->VT_registro rows with these CODIGO values, keeping each
// row's waiting-time mark.
void marcar_visibles(const QList<int> &codigos, bool visible);

} // namespace Perfil
