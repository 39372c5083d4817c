#pragma once
// The rules of the vehicle data and notification windows as plain functions: the odometer and
// hour-meter values shown and stored, the device commands that set the odometer, the driver
// photo's size, and the checks of subscriptions, schedule rules and contacts.
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace ReglasVehiculo {

// --- odometer and hour meter ------------------------------------------------------------------
// Largest odometer the editor takes, in km: its metres must fit the 32-bit column.
constexpr int ODOMETRO_MAX_KM = 2147483;
// Largest hour meter the editor takes, in hours: its seconds must fit as well.
constexpr int HOROMETRO_MAX_HORAS = 2147483;
// The device type whose odometer comes from the OBD data (the editor is off for it).
constexpr int TIPO_OBD = 14;

bool odometro_editable(int tipo);
// Kilometres of an odometer in metres, a half going to the even neighbour.
int odometro_km(double metros);
// Metres sent for the kilometres of the editor.
int odometro_metros(int km);
// Hours shown: the engine hours when above 0, else the engine seconds in hours, rounded (a half
// to the even neighbour).
int horometro(double horas_totales, double tiempo_trabajo);
// Engine seconds stored for the hours of the editor.
qint64 segundos_trabajo(int horas);

// The message of a refused odometer change.
QString error_odometro();

// --- "Enviar a Dispositivo" -------------------------------------------------------------------
enum class EnvioOdometro { Cola, Sms, NoSoportado };
EnvioOdometro envio_odometro(int tipo);
// The device command password of types 26, 35 and 36 (settings comandos/clave_tipo26,
// comandos/clave_tipo35, comandos/clave_tipo36).
QString clave_comando(int tipo);
// The queued configuration command with the odometer of the editor (km).
QString comando_odometro(const QString &clave, int km);
// The SMS text of type 45.
QString sms_odometro(int km);

// --- driver photo -----------------------------------------------------------------------------
// Taller than 728 and wider than 525 pixels: the photo is taken with a warning.
bool foto_excede(const QSize &tamano);
QString aviso_foto();
QString error_foto();

// --- notification subscriptions ---------------------------------------------------------------
// The schedule's day names, Monday first.
const QStringList &dias_semana();
// Why a subscription cannot be saved (empty when it can): WhatsApp on a kind that is not sent by
// WhatsApp, then a kind not chosen (null or 0).
QString verificar_suscripcion(bool act_whatsapp, bool tipo_whatsapp, const QVariant &alerta);
// Why a phone contact cannot be saved (empty when it can).
QString verificar_contacto_sms(const QString &contacto, const QString &celular);
// Why an e-mail contact cannot be saved (empty when it can).
QString verificar_contacto_mail(const QString &email);
QString un_solo_telefono();
// Values of a new schedule rule.
inline const char *kDiaInicial = "LUNES";
inline QTime hora_inicio_inicial() { return QTime(8, 0, 0); }
inline QTime hora_fin_inicial() { return QTime(20, 0, 0); }

} // namespace ReglasVehiculo
