#pragma once
// Live frames from the broker, without a window: the payload split into values, the geofence-event
// frames, the 16 typed values, and the rules of the frame handler that need no dataset (older
// frames, kept position without a fix, waiting time, marker label, memo lines, spoken texts).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace LiveFrame {

// Values a frame needs; later ones are dropped.
constexpr int kValueCount = 16;
// Longest geofence-event text kept.
constexpr int kGeofenceTextMax = 150;

// Decodes the payload as UTF-8 and splits it (splitValues). False, with the reason, when the
// payload is not valid UTF-8; `values` is then left empty.
bool splitPayload(const QByteArray &payload, QStringList &values, QString *reason = nullptr);

// Splits at every comma; blanks do not split and stay in the values. A value that begins with a
// double quote runs to the closing quote ("" inside stands for one quote) and may hold commas;
// text between a closing quote and the next comma is a value of its own. A trailing comma gives
// a last empty value; an empty text gives no values.
QStringList splitValues(const QString &text);

// One frame's values, read.
struct Frame {
    QString eventName;          // 0: "POSICION" or the alarm or event name, "SE?AL" as "SEÑAL"
    QString id;                 // 1: matched exactly against VT_registro.ID
    QString eventCode;          // 2
    double lat = 0;             // 3
    double lon = 0;             // 4
    double speed = 0;           // 5: km/h
    int course = 0;             // 6: degrees, truncated (U_DIR)
    QDateTime time;             // 7: the report's local time, or now for a short text
    QString alertFlag;          // 8: "1" alert, "0" nothing, anything else an event
    double supplyVoltage = 0;   // 9: U_VD
    double batteryVoltage = 0;  // 10: U_VB
    QString status;             // 12: the status text, as received (U_ESTADO)
    double sensor1 = 0;         // 13
    double sensor2 = 0;         // 14
    bool sleeping = false;      // event code "91" or "1002" (DORMIDO)
};

// What an "EVENTO GEOCERCA" frame adds to the geofence-event list.
struct GeofenceEvent {
    QString text;    // VT_geocercas.EVENTO: the values after the marker, each followed by "\n"
    QString speech;  // spoken when the voice switch is on
};

enum class Outcome {
    Frame,    // `frame` holds the values
    Ignored,  // fewer than 16 values
    Invalid,  // a value that does not read
};

struct Parsed {
    Outcome outcome = Outcome::Ignored;
    // Set for a geofence-event frame, also when no frame follows it.
    std::optional<GeofenceEvent> geofence;
    Frame frame;
    // Why there is no frame, for the log.
    QString reason;
    bool hasFrame() const { return outcome == Outcome::Frame; }
};

// Reads a frame already split into values; "now" and "today" come from Clock. Never throws.
Parsed parse(const QStringList &values);
// splitPayload, then parse; a payload that is not UTF-8 is Invalid.
Parsed parsePayload(const QByteArray &payload);

// Frames strictly older than the stored time are dropped; an equal time is handled. An unset
// stored time counts as the zero date (30/12/1899).
bool isOlder(const QDateTime &storedTime, const QDateTime &frameTime);

// Position and speed to store and use in every later step.
struct Position {
    double lat = 0;
    double lon = 0;
    double speed = 0;
    bool noFix = false;  // GPS: the stored position and speed were kept
};
// A latitude or longitude of exactly 0 keeps the stored position and speed.
Position position(const Frame &frame, double storedLat, double storedLon, double storedSpeed);

// Waiting time of a stopped device.
struct Waiting {
    int minutes = 0;         // TESPERA
    bool exhausted = false;  // Dat_base.espera_agotada
};
// `minutes` is the stored TESPERA, `interval` the row's INTERVALO, `speed` the speed after the
// no-fix rule. Below 10 km/h the whole minutes between the stored and the frame's time are added.
Waiting waiting(int minutes, int interval, double speed, const QDateTime &storedTime, const QDateTime &frameTime);

// "05 de marzo del 2024", with Spanish month names whatever the machine's locale.
QString spokenDate(const QDate &date);
// spokenDate, then " a las 14 horas con 05minutos".
QString spokenTime(const QDateTime &time);
// The geofence-event notice: "FECHA " + spokenDate(today) + "DISPOSITIVO " + code + " " + id.
QString geofenceSpeech(const QDate &today, const QString &eventCode, const QString &id);

// Follow-mode notice for the followed device.
enum class FollowNotice {
    None,
    Event,   // an event other than "POSICION": name and device
    Moving,  // "POSICION" above 0 km/h: needs the street crossing
    Parked,  // "POSICION" at 0 km/h after moving: needs the street crossing
};
FollowNotice followNotice(const QString &eventName, double speed, double previousSpeed);
// The text spoken for `notice`; `crossing` is the street-crossing text (Moving, Parked).
QString followSpeech(FollowNotice notice, const QString &eventName, const QString &deviceName, double speed,
                     const QDateTime &time, const QString &crossing = {});

// Last-event line: the frame's time as "hh:nn:ss", a blank and the device name.
QString lastEventLine(const QDateTime &time, const QString &deviceName);
// The engine is on when the status text has exactly 12 characters and its 5th is '1'.
bool engineOn(const QString &status);

} // namespace LiveFrame
