#pragma once
// The rules of the remote clock-in window and its planned visits, without widgets.
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>

namespace Marcaciones {

// Highest clock-in interval the device row holds (a 16-bit signed column); the lowest is 30 s.
constexpr int kIntervaloMin = 30;
constexpr int kIntervaloMax = 32767;
// Characters a point of interest's description holds.
constexpr int kDescripcionPunto = 60;

// The default clock-in range of a day: 00:00 to 23:59:59.099.
QPair<QDateTime, QDateTime> rango_dia(const QDate &dia);
// "Marcaciones remotas de: " and the device's name.
QString titulo(const QString &descripcion);
// One label of the consulted range: `prefijo` ("DESDE: ", "HASTA: ") and the moment as
// `dddd dd "de" mmmm "del" yyyy hh:nn:ss` (Spanish names).
QString texto_rango(const QString &prefijo, const QDateTime &fecha);
// The clock-in marker's title: "Fecha : <date-time> Celular : <phone>".
QString titulo_marcador(const QDateTime &fecha, const QString &celular);
// The name of a point of interest made from a clock-in: upper case, cut to what the column holds.
QString descripcion_punto(const QString &descripcion);
// The rules of a planned visit before it is saved (a UserError with the message when it is
// refused): the end not before the start, and a point chosen.
void validar_visita(const QVariant &hora1, const QVariant &hora2, const QVariant &punto);
// The window of a new visit: 01:00 to 01:01.
QTime hora1_nueva();
QTime hora2_nueva();

} // namespace Marcaciones
