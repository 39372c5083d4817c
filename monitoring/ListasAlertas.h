#pragma once
// Rules of the main window's alert and event lists that need no window: the fixed alert
// colours, the row texts, and the alert sound files of the `sound` folder.
#include <QDateTime>
#include <QString>

namespace ListasAlertas {

// Longest text of a list row.
constexpr int kTextoMax = 100;
// Rows the event list keeps after a live addition.
constexpr int kEventosMax = 10;

// Colour (0x00BBGGRR) of an alert by its exact name; white for any other name.
int color_alerta(const QString &alerta);

// Row texts; dates as "dd/mm/yyyy hh:nn:ss" without the time at midnight.
QString texto_alerta_inicial(const QString &alerta, const QString &descripcion, const QDateTime &fecha);
QString texto_evento_inicial(const QDateTime &fecha, const QString &alerta, const QString &descripcion,
                             const QString &placa);
QString texto_alerta(const QString &alerta, const QString &dispositivo, const QDateTime &fecha);
QString texto_evento(const QDateTime &fecha, const QString &alerta, const QString &geocerca,
                     const QString &dispositivo);
// The tab caption of the alert list.
QString titulo_alertas(int filas);

// The folder `sound` beside the executable, or the one set for tests.
QString carpeta_sonidos();
void setCarpetaSonidos(const QString &carpeta);
// Copies the program's own WAV files that the folder lacks; files already there stay.
void instalar_sonidos(const QString &carpeta);
// The file of sound name `nombre` (folder + nombre + ".WAV"); empty for a name that is blank
// or would leave the folder.
QString archivo_sonido(const QString &carpeta, const QString &nombre);
// The fallback of alerts.
QString archivo_sos(const QString &carpeta);

} // namespace ListasAlertas
