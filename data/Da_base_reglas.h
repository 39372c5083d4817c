#pragma once
// The rules behind the main data module's calculated fields and row colours, as plain functions.
#include <QDateTime>
#include <QString>

namespace ReglasBase {

// Row colours (0x00BBGGRR).
constexpr int COLOR_NINGUNO = 0;
constexpr int COLOR_NARANJA = 0x008CFF;  // waiting time run out
constexpr int COLOR_CELESTE = 0xF0CAA6;  // no fix or no position
constexpr int COLOR_AMARILLO = 0x00FFFF;
constexpr int COLOR_CREMA = 0xF0FBFF;
constexpr int COLOR_ROJO = 0x0000FF;
constexpr int COLOR_AZUL = 0xFF0000;
constexpr int COLOR_LIMA = 0x00FF00;

// Colour of a status text alone: 0 unless it is exactly 12 characters and one of its read
// positions is '1'. `tipo` is the device type code.
int color_estado(const QString &estado, int tipo);
// Colour of a live device row before its post.
int color_registro(bool espera_agotada, bool sin_gps, double lat, double lon, const QString &estado, int tipo);
// True when the colour rules reach the status text (the row's FILTRO is then rewritten).
bool actualiza_filtro(bool espera_agotada);

// Ignition of a device row: at least 6 characters and the 5th is '1'.
bool estado_acc(const QString &estado);
// Ignition of a history row: exactly 12 characters and the 5th is '1'.
bool encendido_historial(const QString &estado);
// "APAGADO", "IDLE" (< 10 km/h), "MOVIMIENTO" (> 10 km/h), empty at exactly 10.
QString estado_mov(bool acc, double velocidad);

// "BUENO" under 10 infractions, "REGULAR" under 50, otherwise "MALO".
QString calificacion_infracciones(qint64 infracciones);
// "ALERTA", "EVENTO", "INFRACCION" for alert kinds 1, 2, 3; empty otherwise.
QString nombre_tipo_alerta(int tipo);
// "OCUPADO" while moving, else "LIBRE".
QString asig_estado(double velocidad);
// "ACTIVO" / "INACTIVO".
QString estado_punto(bool visible);

// Fill percentage of an analogue sensor between its empty and full readings; 0 for a zero
// reading or equal readings.
double porcentaje_sensor(double valor, double lleno, double vacio);
// Firmware version text of a device type; empty for unknown types.
QString version_sw(int tipo_dispositivo);
// "MALO" 0..25, "MEDIO" above 25 up to 50, "BUENO" above 50, empty below 0.
QString estado_bateria(double voltaje);

// Fuel for a distance at a yield, 2 decimals; 0 without a yield.
double consumo(double kms, double rendimiento);
// Adjusted OBD odometer, 3 decimals.
double odometro_ajustado(double odometro2, double km_ajuste, double porc_ajuste);
// Whole days between two moments, never negative.
qint64 dias_entre(const QDateTime &desde, const QDateTime &hasta);
// Kilometres left to a maintenance, fraction cut off.
qint64 km_faltantes(double km_evento, double acumulador_km);

// Tag of the database server for follow links: "s1", "s2", "s3" or "s4", the first of them (in
// that order) found in the host name; empty when none is.
QString etiqueta_servidor(const QString &host);

} // namespace ReglasBase
