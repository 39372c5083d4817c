/*
 * Checks a fence row before it is posted, turns its geometry into bytes and back, and decides
 * whether a device can be linked to it. antes_de_grabar reports a failure by throwing, while
 * revisar_enlace returns the message and uses an empty text for acceptance.
 */
#include "ReglasCercas.h"

#include "base/Errors.h"
#include "dataset/DataSet.h"

namespace {

// Blanks and control characters off both ends.
QString recortar(const QString &s)
{
    // Works on code units up to 0x20, so a name made only of spaces and tabs comes back empty.
    qsizetype i = 0, j = s.size();
    while (i < j && s.at(i).unicode() <= 0x20)
        ++i;
    while (j > i && s.at(j - 1).unicode() <= 0x20)
        --j;
    return s.mid(i, j - i);
}

} // namespace

void ReglasCercas::antes_de_grabar(DataSet &q, bool hayForma, const QString &codificada)
{
    const bool ruta = q.field(QStringLiteral("tipo")).asBoolean();
    if (!hayForma)
        throw UserError(ruta ? kDibujeRuta : kDibujePoligono);
    // Stored before the name and colour checks, so when one of those throws the row already
    // carries the new geometry.
    q.field(QStringLiteral("cerca")).setValue(bytes_cerca(codificada));
    if (recortar(q.field(QStringLiteral("descripcion")).asString()).isEmpty())
        throw UserError(kNombre);
    if (q.field(QStringLiteral("color")).asLargeInt() == 0)
        throw UserError(kColor);
    const Field &cerca = q.field(QStringLiteral("cerca"));
    if (cerca.isNull() || cerca.asBytes().isEmpty())
        throw UserError(kDibujePoligono);
}

QByteArray ReglasCercas::bytes_cerca(const QString &codificada) { return codificada.toLatin1(); }

QString ReglasCercas::texto_cerca(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

QStringList ReglasCercas::opciones_notificacion()
{
    return {QStringLiteral("ENTRADA Y SALIDA"), QStringLiteral("ENTRADA"), QStringLiteral("SALIDA")};
}

void ReglasCercas::notificacion(const QString &opcion, bool &entra, bool &sale)
{
    // The positions in opciones_notificacion carry the meaning: 0 sets both flags, 1 entry, 2
    // exit. An unknown text gives -1 and clears both.
    const int i = int(opciones_notificacion().indexOf(opcion));
    entra = i == 0 || i == 1;
    sale = i == 0 || i == 2;
}

QString ReglasCercas::revisar_enlace(const QVariant &cerca, const QString &id)
{
    bool ok = false;
    const qint64 codigo = cerca.toLongLong(&ok);
    if (!ok || codigo <= 0)
        return QStringLiteral("GRABE LA CERCA ANTES DE ASIGNARLE DISPOSITIVOS");
    // Code 32767 still passes and 32768 is refused.
    if (codigo > kCercaEnlaceMax)
        return QStringLiteral("LA CERCA %1 NO PUEDE TENER DISPOSITIVOS ASIGNADOS: SU CODIGO SUPERA %2")
            .arg(codigo)
            .arg(kCercaEnlaceMax);
    if (id.size() > kIdMax)
        return QStringLiteral("EL DISPOSITIVO %1 NO PUEDE ASIGNARSE: SU IDENTIFICADOR SUPERA LOS %2 CARACTERES")
            .arg(id)
            .arg(kIdMax);
    return {};
}
