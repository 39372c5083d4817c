#pragma once
// What the main window shows and logs about its live-feed connection: while the broker cannot be
// reached the status line says so, and each outage writes one error line when it starts and one
// information line when the feed is back (a broker that stays down does not fill the log).
#include <QObject>
#include <QString>

class MqttClient;
class QStatusBar;
class QLabel;

class EstadoConexionVivo : public QObject {
    Q_OBJECT
public:
    // The status line is a label on `barra`, which is shown only while the feed is down.
    EstadoConexionVivo(MqttClient *cliente, QStatusBar *barra, QObject *parent = nullptr);

    // "host:port" of the broker, for the log lines.
    void setServidor(const QString &servidor) { m_servidor = servidor; }
    bool caido() const { return m_caido; }

    static QString textoCaida();

private:
    void caida(const QString &motivo);
    void restablecida();

    MqttClient *m_cliente;
    QStatusBar *m_barra;
    QLabel *m_linea;
    QString m_servidor;
    bool m_caido = false;
};
