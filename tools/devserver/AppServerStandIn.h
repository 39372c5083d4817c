#pragma once
// Stand-in of the application server for the tests and the local sandbox: answers get_server
// from a lookup, records the command, SMS and odometer calls, and can be told to fail, stall or
// answer with an error.
#include "net/HttpServer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AppServerStandIn : public QObject {
    Q_OBJECT
public:
    enum class Mode { Normal, HttpError, Stall, ErrorReply, Drop };
    struct Call {
        QString metodo;
        QStringList argumentos;
    };

    explicit AppServerStandIn(QObject *parent = nullptr);
    bool listen(quint16 port = 0);
    quint16 port() const;

    // Credentials the server accepts (basic authentication).
    QString apiUser = QStringLiteral("dsquernavis_api");
    QString apiPassword;
    // Database host for a login; empty when the credentials are unknown.
    std::function<QString(const QString &usuario, const QString &clave)> resolver;
    Mode mode = Mode::Normal;
    int stallMs = 30000;
    QString errorText = QStringLiteral("Error interno del servidor");
    // Replies of the relayed calls.
    QString respuestaComando = QStringLiteral("COMANDO ENVIADO CORRECTAMENTE");
    QString respuestaSms = QStringLiteral("MENSAJE ENVIADO");

    QList<Call> llamadas() const { return m_calls; }
    void limpiar() { m_calls.clear(); }

Q_SIGNALS:
    void llamada(const QString &metodo);

private:
    HttpServerResponse handle(const HttpServerRequest &req);

    std::unique_ptr<HttpServer> m_server;
    QList<Call> m_calls;
};
