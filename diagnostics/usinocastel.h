#pragma once
// The OBD decoder: engine parameter values reported by OBD trackers as readable lines, and the
// frames of the 213G tracker with the replies it expects.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Tsinocastel {
public:
    Tsinocastel();

    // Decodes the value bytes of `cadena` (hexadecimal text) for the codes of `PIDs`, in place:
    // entry i becomes the line of the code that stood at i, or keeps the code when not decoded.
    // With `snatshop`, `cadena` starts with its own count byte and code list, which are appended
    // to `PIDs` first. Never throws; a failure is logged as "PIDS" and ends the decoding.
    void datos_PIDS(QString cadena, QStringList &PIDs, bool snatshop);

    // One received 213G frame: returns the reply frame (empty when the type has none) and writes
    // the record, one value per line, into `cadena_resp`. A frame too short for its header throws
    // to the caller; every later failure is logged and leaves reply and record empty.
    QByteArray obd2_213G(const QByteArray &datos, QString &cadena_resp);
    // The variant with the longer parameter record; it handles fewer types and never throws.
    QByteArray obd2_213G_ZEB(const QByteArray &datos, QString &cadena_resp);
    // The frame asking device `id` for the parameter `comando` (four hex digits), as hex text;
    // empty (and logged) for an identifier over 20 characters or a malformed code.
    QString generar_consulta_comando(const QString &id, const QString &comando);

    // Values taken from decoded lines; "0" when absent.
    QString obtener_04(const QStringList &PIDs);
    QString obtener_05(const QStringList &PIDs);
    QString obtener_0F(const QStringList &PIDs);
    QString obtener_10(const QStringList &PIDs);
    QString obtener_11(const QStringList &PIDs);
    QString obtener_14_A(const QStringList &PIDs);
    QString obtener_14_B(const QStringList &PIDs);
    QString obtener_33(const QStringList &PIDs);
    QString obtener_0B(const QStringList &PIDs);
    QString obtener_43(const QStringList &PIDs);
    QString obtener_44(const QStringList &PIDs);
    QString obtener_gas(const QStringList &PIDs);
    QString obtener_odometro(const QStringList &PIDs);
    QString obtener_RPM(const QStringList &PIDs);
    QString obtener_temp(const QStringList &PIDs);
    QString obtener_vel(const QStringList &PIDs);

    // Epoch of the device time stamps.
    QDateTime fecha_base;

private:
    struct TCabecera;
    struct TGps;
    struct TStat;
    class TTrama;
    struct TExtraccion;
    using THandler = void (Tsinocastel::*)(const TCabecera &, TTrama &, QByteArray &, QString &);

    QByteArray despachar(const QByteArray &datos, QString &cadena_resp, bool zeb);
    bool datos_gps(TTrama &trama, TGps &gps);
    void leer_gps(TTrama &trama, TGps &gps);
    bool datos_stat(const QByteArray &bloque, TStat &stat);
    void leer_stat(TTrama &trama, TStat &stat);
    QStringList leer_4002(TTrama &trama);
    QString nombre_alarma(const QString &tipo);
    QString obtener(const QStringList &PIDs, const TExtraccion &e);
    QString registro_posicion(const QString &evento, const TCabecera &c, const TGps &g, const TStat *s,
                              const QString &clase);
    void procesar(const char *log, const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena, THandler h);

    void procesar_1001(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_1002(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_1003(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4001(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4002(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4002_ZEB(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4004(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4005(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4006(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4007(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
    void procesar_4009(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena);
};

extern Tsinocastel *sinocastel;
