#pragma once
// The rules of the maintenance register as plain functions: what is left of an order, when it
// is due, the kilometre estimate, the state of a document, row colours, counter lines and the
// alert texts the main window lists.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace ReglasMantenimiento {

// Largest document image, in bytes.
constexpr qint64 LIMITE_IMAGEN = 5000000;
// Alert days of a document without a kind, or whose kind has none.
constexpr int DIAS_ALERTA_DEFECTO = 30;

// Whole days from `desde` to `hasta`: the difference in milliseconds divided by 86 400 000, the
// remainder dropped (negative when `hasta` is earlier).
qint64 dias_completos(const QDateTime &desde, const QDateTime &hasta);

// --- orders -------------------------------------------------------------------------------------
// 0 from the deadline on (a missing deadline counts as a past one), else the whole days left.
int dias_restantes(const QDateTime &ahora, const QDateTime &fecha_fin);
// 0 once the kilometres run reach the event's, else the kilometres left, fraction cut off.
int kms_restantes(double km_evento, double acumulador_km);
struct Horas {
    double total = 0;
    double restantes = 0;
};
// Engine hours at which the order falls due and the hours left; both 0 without an hour rule
// (`horas_evento` null or not above 0). A null `horas_inicio` reads as 0.
Horas horas(const QVariant &horas_inicio, const QVariant &horas_evento, double acumulador_horas);
// Estimated days to reach `km_evento` at the daily average of `kms` (the last week's daily rows):
// the sum divided by one less than the number of rows; 0 when not asked, without a kilometre
// rule, with fewer than 2 rows, a sum not above 0 or an average below 1 km.
double prom_km(bool calculo_km, double km_evento, const QList<double> &kms);
// Odometer in kilometres of a device's odometer in metres, a half going to the even neighbour.
int km_desde_odometro(double odometro_metros);

// Due by date, by kilometres (with a kilometre rule) or by hours (with an hour rule).
bool vencido(int dias_restantes, double km_evento, int kms_restantes, double horas_evento, double horas_restantes);

enum class Urgencia { Vencido, PorVencer, AlDia };
// The urgency of a pending order from its cells; null cells read as -1 (days left), -1
// (kilometres left), 0 (event kilometres), -1 (hours left) and 0 (event hours).
Urgencia urgencia(const QVariant &dias, const QVariant &kms, const QVariant &km_evento, const QVariant &horas_rest,
                  const QVariant &horas_evento);

// A finished order done after its deadline (both dates set).
bool realizado_tarde(const QDateTime &fecha_mantenimiento, const QDateTime &fecha_fin);

// --- documents ----------------------------------------------------------------------------------
// "" without an expiry, "VENCIDO" after it, else "VIGENTE" while more whole days are left than the
// alert days (30 when null), "POR VENCER" otherwise.
QString estado_doc(const QDateTime &ahora, const QDateTime &fecha_expiracion, const QVariant &dias_alerta);
// A picture of this many bytes can be stored as a document (more than 0, at most LIMITE_IMAGEN).
bool tamano_imagen_valido(qint64 bytes);

// --- colours (0x00BBGGRR; 0 leaves the cell as it is) -------------------------------------------
int color_urgencia(Urgencia u);
int color_historial(const QDateTime &fecha_mantenimiento, const QDateTime &fecha_fin);
// Maintenance kinds: grey for the service's global kinds, else none.
int color_evento(const QVariant &distribuidor);
// Document kinds: grey for an inactive kind (null counts as inactive), else green.
int color_tipo_documento(const QVariant &activo);
// Documents by state: red, yellow, green; none for an empty or unknown state.
int color_documento(const QString &estado);

// --- counters lines -----------------------------------------------------------------------------
QString linea_registro(int pendientes, int vencidos, int por_vencer, int al_dia);
QString linea_historial(int registros, int a_tiempo, int tarde);
QString linea_eventos(int eventos, int propios, int globales);
QString linea_documentos(int documentos, double costo_total);
QString linea_docs(int docs, int vigentes, int por_vencer, int vencidos);
QString linea_tipos(int tipos, int activos, int inactivos);
// An amount in the program's money format.
QString moneda(double valor);

// --- texts of the main window's maintenance lists -----------------------------------------------
// The kind, the device and plate, the kilometre and hour rules in use, and the deadline, one part
// per line, cut to 150 characters.
QString texto_alerta_mantenimiento(const QString &evento, const QString &dispositivo, const QString &placa,
                                   double km_evento, double acumulador_km, const QVariant &horas_evento,
                                   double acumulador_horas, const QDateTime &fecha_fin);
// "DOCUMENTO VENCIDO: ..." / "DOCUMENTO POR VENCER: ..." with the whole days since or until the
// expiry (a positive number either way); empty without an expiry date; cut to 250 characters.
QString texto_alerta_documento(const QDateTime &ahora, const QDateTime &fecha_expiracion, const QString &tipo_nombre,
                               const QString &nombre_dispositivo, const QString &titulo);

} // namespace ReglasMantenimiento
