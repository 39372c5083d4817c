/*
 * Builds the default range, the texts and the checks of the clock-in windows purely from the
 * arguments, keeping no state. A refused visit leaves by exception, so code after the check runs
 * only for an accepted one.
 */
#include "Marcaciones.h"

#include "base/Errors.h"
#include "grid/GridFormat.h"

namespace Marcaciones {

QPair<QDateTime, QDateTime> rango_dia(const QDate &dia)
{
    return {QDateTime(dia, QTime(0, 0)), QDateTime(dia, QTime(23, 59, 59, 99))};
}

QString titulo(const QString &descripcion) { return QStringLiteral("Marcaciones remotas de: ") + descripcion; }

QString texto_rango(const QString &prefijo, const QDateTime &fecha)
{
    return prefijo + GridFormat::dateTime(fecha, QStringLiteral("dddd dd \"de\" mmmm \"del\" yyyy hh:nn:ss"));
}

QString titulo_marcador(const QDateTime &fecha, const QString &celular)
{
    return QStringLiteral("Fecha : ") + GridFormat::standardText(fecha) + QStringLiteral(" Celular : ") + celular;
}

// Upper case comes before the cut because it can lengthen a text ("ß" becomes "SS").
QString descripcion_punto(const QString &descripcion) { return descripcion.toUpper().left(kDescripcionPunto); }

void validar_visita(const QVariant &hora1, const QVariant &hora2, const QVariant &punto)
{
    const QTime h1 = hora1.toTime();
    const QTime h2 = hora2.toTime();
    // Compared only when both hours are valid; equal hours pass.
    if (h1.isValid() && h2.isValid() && h1 > h2)
        throw UserError(QStringLiteral("HORA FINAL NO PUEDE SER MAYOR A HORA INICIAL"));
    // A null or non-numeric point converts to 0 and is refused too.
    if (punto.toLongLong() == 0)
        throw UserError(QStringLiteral("SELECCIONE UN PUNTO"));
}

QTime hora1_nueva() { return QTime(1, 0); }
QTime hora2_nueva() { return QTime(1, 1); }

} // namespace Marcaciones
