#pragma once
// The rules of the trip window, the single-trip map, the position windows, the tank gauge and
// their launchers, as plain functions that table tests reach without widgets.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ReglasRecorrido {

// --- trip window --------------------------------------------------------------------------------

// "RUTA DE DISPOSITIVO: " and the device name.
QString titulo_recorrido(const QString &dispositivo);
// Captions of the history grid's SENSOR1 and SENSOR2 columns for a device type.
struct CaptionesSensor {
    QString sensor1;
    QString sensor2;
};
CaptionesSensor captiones_sensor(int tipo_dispositivo);
// True when the user's description, upper-cased, contains the customer marker; an empty marker
// marks nobody.
bool cliente_marcado(const QString &descripcion_usuario, const QString &marcador);
// The start date a marked customer gets: the server's now minus 24 hours.
QDateTime desde_cliente_marcado(const QDateTime &ahora_servidor);

// A period label: the prefix ("DESDE: ", "HASTA: ") and the moment as
// "dddd dd de mmmm del yyyy hh:nn:ss" with Spanish day and month names.
QString texto_periodo(const QString &prefijo, const QDateTime &momento);
// "Distancia: 12.5 Kms" and "Consumo: 1.25 Gals" (shortest number form).
QString texto_distancia(double km);
QString texto_consumo(double galones);
// The default period of a new device: today 00:00 to today 23:59:59.
QDateTime desde_inicial(const QDate &hoy);
QDateTime hasta_inicial(const QDate &hoy);

// --- single-trip map ----------------------------------------------------------------------------

struct FilaRuta {
    QDateTime fecha;
    double lat = 0;
    double lon = 0;
    double velocidad = 0;
    QString estado;
};

// One point drawn on the single-trip map: its number (from 0) and the row it comes from.
struct PuntoRuta {
    int n = 0;
    int fila = 0;
};

// The rows a trip draws: those with fecha1 <= FECHA <= fecha2, in order; every row that repeats
// exactly the position of the row taken before it is passed over, whether that row was drawn or
// lay outside the span.
std::vector<PuntoRuta> puntos_viaje(const std::vector<FilaRuta> &filas, const QDateTime &fecha1,
                                    const QDateTime &fecha2);
// The marker text: "n<BR>FECHA: dd/mm/yyyy hh:nn:ss<BR>VELOCIDAD: v Kms/H".
QString texto_marcador_viaje(int n, const QDateTime &fecha, double velocidad);
// A marker's "titulo" as a message: every "$$" becomes a line break.
QString texto_clic_marcador(const QString &titulo);

// --- position windows and their launcher --------------------------------------------------------

// The alert text of the position launcher: the time as "dd/mm/yyyy hh:nn:ss", a line break and
// the device name.
QString alerta_posicion(const QDateTime &fecha, const QString &dispositivo);
// The start of the position launcher's window: now minus 12 hours.
QDateTime inicio_registro_posicion(const QDateTime &ahora);
// A coordinate text in the program's number format; throws the conversion error otherwise.
double coordenada(const QString &texto);
// A coordinate as the decimal text the position windows receive.
QString texto_coordenada(double valor);
// "REF1: " and the address.
QString direccion_posicion(const QString &direccion);
// "REF1: " crossing, CR LF, "REF2: " address.
QString direccion_detalle(const QString &cruce, const QString &direccion);
// The text box of a position window: the alert's lines, then the address lines, then the
// point-of-interest reference (an empty line when there is none).
QStringList lineas_posicion(const QString &alerta, const QString &direccion, const QString &referencia);

// --- tank gauge ---------------------------------------------------------------------------------

// The tank level (percent) of a raw reading between the calibration values: full `v1`, empty
// `v0`; a sensor whose value falls as the tank fills has v0 > v1. 0 for a zero reading or equal
// calibration values; the reading's sign is dropped.
double nivel_tanque(double lectura, double v1, double v0);
// The bar's colour (0x00BBGGRR) for a level rounded to a whole number: 1-24 red, 25-49 yellow,
// 50-74 olive, 75-100 lime; nothing outside 1-100 (the colour stays as it was).
std::optional<quint32> color_tanque(double nivel);

} // namespace ReglasRecorrido
