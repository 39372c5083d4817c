#pragma once
// The rules behind the multimap, the follow links, the map tool windows and the device photo,
// waiting-time and command-log windows, without widgets.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class DataSet;
class MemTable;

namespace ReglasMapas {

// --- multimap ---------------------------------------------------------------------------------
// Side of every small map, in pixels.
constexpr int kLadoMapa = 300;
// Maps per row of a scroll box this wide: ⌊ancho / 300⌋, at least one.
int mapas_por_fila(int ancho);
// Rows needed for `dispositivos` maps, `por_fila` a row (rounded up).
int filas_mapas(int dispositivos, int por_fila);
// The number of maps of each row, top row first.
QList<int> reparto_mapas(int dispositivos, int ancho);
// A device's last course as stored (a text) read as a number; 0 when empty or not a number.
double rumbo_guardado(const QString &udireccion);
// Marker angle of that course: truncated to whole degrees.
int angulo_rumbo(const QString &udireccion);
// Object names of a device's panel and map (the device ID as is: object names take any text).
QString nombre_panel(const QString &id);
QString nombre_mapa(const QString &id);
QString nombre_fila(int fila);

// --- follow links -----------------------------------------------------------------------------
// Seconds from 1970-01-01 00:00:00 to the valid-until date and time read as written (the time
// zone of the machine plays no part), rounded to the nearest second (a half to even), plus 18 000.
qint64 exp_link(const QDateTime &valido_hasta);
// {"cod":<codigo>,"sx":"<sx>","exp":<exp>}
QByteArray json_link(qint64 codigo, const QString &sx, qint64 exp);
// URL-safe Base64 of the JSON text without "=".
QString token_link(qint64 codigo, const QString &sx, qint64 exp);
// The group link text: every ID followed by CR LF, then the user's code, the two date-times in
// the fixed format and "v2", separated by ",".
QString texto_grupal(const QStringList &ids, qint64 codigo_usuario, const QDateTime &desde, const QDateTime &hasta);
// Standard Base64 of the UTF-8 text (with "="), with "+", "/" and "=" percent-encoded.
QString codificar_grupal(const QString &texto);
// Base addresses from the settings: "https://<host>/seguimiento/" and
// "https://<host>:8124/?vyq="; empty when the host is not set.
QString base_link();
QString base_grupal();
// Message refusing a mail of the group links (empty when it may go).
QString revisar_correo(const QString &correos, const QString &links);

// --- map tools --------------------------------------------------------------------------------
// "0.00 km".
QString texto_regla(double km);
// Fills `destino` (PLACA, ID, DESCRIPCION, GRUPO, lat, lng) with the rows of `origen` (ID_MAIL,
// ID, DESCRIPCION, GRUPO, ULAT, ULON) strictly closer than `distancia` km to the point.
void buscar_cercanos(double lat, double lng, double distancia, DataSet &origen, MemTable &destino);

// --- device photo, waiting time, command log --------------------------------------------------
constexpr qint64 kFotoMaxima = 500000;
// 1 to 500 000 bytes.
bool tamano_foto_valido(qint64 bytes);
QString mensaje_tamano_foto();
// Largest waiting time the database column holds.
constexpr int kEsperaMaxima = 32767;
// Device type whose INTERVALO holds the clock-in seconds.
constexpr int kTipoMarcaciones = 22;
// Message refusing a waiting time (empty when it may be stored).
QString revisar_espera(int minutos, int tipo_dispositivo);
// The command log's default range: today from 00:00 to 23:59:59.099.
QDateTime inicio_registro(const QDate &hoy);
QDateTime fin_registro(const QDate &hoy);

} // namespace ReglasMapas
