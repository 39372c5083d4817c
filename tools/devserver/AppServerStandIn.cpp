/*
 * Plays the application server on the loopback address. A request has its credentials checked and
 * its path split into a method and arguments; the call is then recorded and announced, and only
 * after that does the mode choose between a normal answer and a simulated failure. Settings are
 * read anew for each request, so a test can change them between calls.
 */
#include "AppServerStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
QByteArray result(const QJsonArray &values)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), values}}).toJson(QJsonDocument::Compact);
}
QByteArray error(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
}
} // namespace

AppServerStandIn::AppServerStandIn(QObject *parent)
    : QObject(parent), m_server(std::make_unique<HttpServer>([this](const HttpServerRequest &r) { return handle(r); }))
{
}

bool AppServerStandIn::listen(quint16 port) { return m_server->listen(QHostAddress::LocalHost, port); }

quint16 AppServerStandIn::port() const { return m_server->port(); }

HttpServerResponse AppServerStandIn::handle(const HttpServerRequest &req)
{
    HttpServerResponse resp;
    // Checked before recording, so refused requests do not show up in llamadas().
    const QByteArray expected = "Basic " + (apiUser + QLatin1Char(':') + apiPassword).toUtf8().toBase64();
    if (req.header("Authorization") != expected) {
        resp.status = 401;
        resp.body = error(QStringLiteral("Acceso no autorizado"));
        return resp;
    }
    // /datasnap/rest/TServerMethods1/<method>/<arg>/<arg>...
    QByteArray target = req.target;
    const int q = target.indexOf('?');
    if (q >= 0)
        target.truncate(q);
    const QList<QByteArray> segments = target.split('/');
    // The leading slash makes segment 0 empty, so the method is segment 4 and the arguments start
    // at 5; a call without arguments has exactly 5 segments.
    if (segments.size() < 5 || segments[1] != "datasnap" || segments[2] != "rest" || segments[3] != "TServerMethods1") {
        resp.status = 404;
        resp.body = error(QStringLiteral("Ruta desconocida"));
        return resp;
    }
    Call call;
    // Decoding after the split keeps an encoded slash inside its argument.
    call.metodo = QUrl::fromPercentEncoding(segments[4]);
    for (int i = 5; i < segments.size(); ++i)
        call.argumentos << QUrl::fromPercentEncoding(segments[i]);
    m_calls << call;
    Q_EMIT llamada(call.metodo);

    switch (mode) {
    case Mode::HttpError:
        resp.status = 500;
        resp.contentType = "text/plain";
        resp.body = "Internal Server Error";
        return resp;
    // Leaves the switch instead of returning, so the delayed response still carries the normal
    // answer.
    case Mode::Stall:
        resp.delayMs = stallMs;
        break;
    case Mode::ErrorReply:
        resp.body = error(errorText);
        return resp;
    case Mode::Drop:
        resp.drop = true;
        return resp;
    case Mode::Normal:
        break;
    }
    const QStringList &a = call.argumentos;
    if (call.metodo == QLatin1String("get_server")) {
        const QString host = resolver ? resolver(a.value(0), a.value(1)) : QString();
        resp.body = result({host});
    } else if (call.metodo == QLatin1String("enviar_comando")) {
        resp.body = result({respuestaComando});
    } else if (call.metodo == QLatin1String("enviar_comando_sms")) {
        resp.body = result({respuestaSms});
    } else if (call.metodo == QLatin1String("odometro")) {
        // Echoes the fifth argument as a number; a missing or non-numeric one gives 0.
        resp.body = result({a.value(4).toInt()});
    } else {
        resp.body = error(QStringLiteral("Método no disponible: ") + call.metodo);
    }
    return resp;
}
