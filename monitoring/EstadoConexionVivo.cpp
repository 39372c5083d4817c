/*
 * Turns the MQTT client's connect, disconnect and error signals into a red status line and paired
 * log entries. `m_caido` is the state they share: the first failure of an outage sets it and is
 * logged, later ones just renew the text, and the next connection clears it and logs the return.
 */
#include "EstadoConexionVivo.h"

#include "dTesviCore.h"
#include "net/MqttClient.h"

#include <QLabel>
#include <QStatusBar>

EstadoConexionVivo::EstadoConexionVivo(MqttClient *cliente, QStatusBar *barra, QObject *parent)
    : QObject(parent), m_cliente(cliente), m_barra(barra)
{
    m_linea = new QLabel(m_barra);
    m_linea->setObjectName(QStringLiteral("L_estado_vivo"));
    m_linea->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_barra->addWidget(m_linea, 1);
    m_barra->setVisible(false);
    connect(cliente, &MqttClient::connected, this, &EstadoConexionVivo::restablecida);
    connect(cliente, &MqttClient::disconnected, this, [this] { caida(QStringLiteral("desconectado")); });
    connect(cliente, &MqttClient::errorOccurred, this, [this](const QString &texto) {
        // An error reported while the connection still stands is no outage, so it leaves the line
        // and the log alone.
        if (!m_cliente->isConnected())
            caida(texto);
    });
}

QString EstadoConexionVivo::textoCaida()
{
    return QStringLiteral("SIN CONEXIÓN CON EL SERVIDOR DE POSICIONES EN VIVO: REINTENTANDO. LOS VEHÍCULOS NO SE "
                          "ACTUALIZAN EN EL MAPA.");
}

void EstadoConexionVivo::caida(const QString &motivo)
{
    m_linea->setText(textoCaida());
    m_barra->setVisible(true);
    if (m_caido)
        return;
    m_caido = true;
    if (TesviCore)
        TesviCore->registrar_log(QStringLiteral("mqtt: conexión perdida con ") + m_servidor + QStringLiteral(": ") + motivo,
                                 QStringLiteral("error"), TTesviCore::NivelLog::Error);
}

void EstadoConexionVivo::restablecida()
{
    m_linea->clear();
    m_barra->setVisible(false);
    // A connection with no outage before it, such as a first attempt that succeeds, logs nothing.
    if (!m_caido)
        return;
    m_caido = false;
    if (TesviCore)
        TesviCore->registrar_log(QStringLiteral("mqtt: conexión restablecida con ") + m_servidor,
                                 QStringLiteral("error"));
}
