#pragma once
// Rules of the OBD windows without widgets: which window a device type opens, the captions that
// follow the fuel unit, and the end of a day picked in a date-only editor.
#include <QDateTime>
#include <QString>

namespace ReglasObd {

enum class VentanaObd { NoCompatible, Reportes, Totemtek };

// Type 14: the OBD reports; type 28: the second OBD type's log; any other is not compatible.
VentanaObd ventana_para_tipo(int tipo);

// Unit index 0 is litres, any other US gallons.
QString titulo_consumo(int unidad);
QString titulo_rendimiento(int unidad);

// The day of `fecha` at 00:00:00 and at 23:59:59, so a picked end date covers its whole day.
QDateTime inicio_dia(const QDate &fecha);
QDateTime fin_dia(const QDate &fecha);

} // namespace ReglasObd
