/*
 * Calls the methods of a DataSnap REST server. A table declares each method's verb and parameters;
 * a client copies an entry on first use, turns the caller's inputs into a URL path or a JSON body,
 * sends it and returns the "result" array, from which the typed methods take their value. Failures
 * leave as EServerMethodError, whose flag is true only when no HTTP status came back. The client's
 * commands are created on demand without a lock, so one client must not be used from several
 * threads at once.
 */
#include "ClientClassesUnit1.h"

#include "base/Settings.h"
#include "dTesviCore.h"
#include "net/HttpClient.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using P = TDSRestParameter;

// Sent with the request and not expected back. The order of these entries in a declaration is the
// order of the values in the request.
P in(const char *n, const char *t) { return {QString::fromLatin1(n), P::Input, QString::fromLatin1(t)}; }
// Comes back only; ejecutar_comando skips it when it matches the caller's values to parameters.
P out(const char *n, const char *t) { return {QString::fromLatin1(n), P::Output, QString::fromLatin1(t)}; }
// Sent like an input and also returned, as odometro does with its reading.
P var(const char *n, const char *t) { return {QString::fromLatin1(n), P::InputOutput, QString::fromLatin1(t)}; }
// The function's own result, under a fixed name and last in the declarations that have one.
P result(const char *t) { return {QStringLiteral("ReturnParameter"), P::ReturnValue, QString::fromLatin1(t)}; }

// One row of the method table, from which build() makes one or two commands.
struct Decl {
    const char *metodo;
    // "GET" puts the inputs in the path, "POST" in a JSON body. In the table, POST belongs to the
    // methods that take a data set, object or array as input.
    const char *tipo;
    // True for the methods that give back a TJSONArray, as result or as output parameter. It adds
    // a second command that asks for a cached answer.
    bool conCache;
    QList<P> params;
};

// Expands the table into full commands. Its result is kept by metodos_declarados, so this work is
// done once.
QList<TDSRestCommand> build()
{
    // Values are matched to parameters by position and not by name, so reordering a row changes
    // what the server receives without any error here. The method names go into the request path
    // exactly as written, so a spelling cannot be altered on this side alone.
    const QList<Decl> decls = {
        {"Q_alertasCalcFields", "POST", false, {in("DataSet", "TDataSet")}},
        {"Q_rutaV2CalcFields", "POST", false, {in("DataSet", "TDataSet")}},
        {"C_server1Error", "POST", false, {in("Sender", "TJSONObject"), in("E", "TJSONObject"), var("Fail", "Boolean")}},
        {"EchoString", "GET", false, {in("Value", "string"), result("string")}},
        {"getServer_id", "GET", false, {in("id", "string"), result("string")}},
        {"get_server", "GET", false, {in("usuario", "string"), in("clave", "string"), result("string")}},
        {"horaServer", "GET", false, {}},
        {"get_userv1", "POST", true, {in("usuario", "string"), in("clave", "string"), var("server", "string"),
                                       var("imagen", "TJSONArray"), result("TJSONArray")}},
        {"get_dispositivos_v2", "GET", true, {in("cod_user", "Integer"), in("server", "string"), result("TJSONArray")}},
        {"get_dispositivos_v3", "GET", true, {in("cod_user", "Integer"), in("server", "string"), result("TJSONArray")}},
        {"get_temperaturas", "GET", true, {in("cod_user", "Integer"), in("server", "string"), result("TJSONArray")}},
        {"get_alertasv2", "GET", true, {in("server", "string"), in("id", "string"), in("inicio", "TDateTime"),
                                         in("fin", "TDateTime"), result("TJSONArray")}},
        {"get_historicosv1", "GET", true, {in("server", "string"), in("id", "string"), in("inicio", "TDateTime"),
                                            in("fin", "TDateTime"), result("TJSONArray")}},
        {"get_historicosv2", "GET", true, {in("server", "string"), in("id", "string"), in("inicio", "TDateTime"),
                                            in("fin", "TDateTime"), result("TJSONArray")}},
        {"get_historicos_temperaturav2", "GET", true, {in("server", "string"), in("id", "string"),
                                                        in("finicio", "TDateTime"), in("ffin", "TDateTime"),
                                                        result("TJSONArray")}},
        {"get_ipremoto", "GET", false, {result("string")}},
        {"session_id", "GET", false, {result("string")}},
        {"get_notificaciones", "GET", true, {in("usuario", "Integer"), in("server", "string"), result("TJSONArray")}},
        {"enviar_comando_sms", "GET", false, {in("server", "string"), in("distribuidor", "Integer"),
                                               in("nro_corto", "Integer"), in("usuario", "string"),
                                               in("celular", "string"), in("comando", "string"), result("string")}},
        {"enviar_comando", "GET", false, {in("server", "string"), in("distribuidor", "Integer"),
                                           in("nro_corto", "Integer"), in("id", "string"), in("usuario", "string"),
                                           in("celular", "string"), in("comando", "string"), result("string")}},
        {"marcarLeido", "GET", false, {in("codigo", "Integer"), in("server", "string"), result("Boolean")}},
        {"registro_conexion", "GET", false, {in("server", "string"), in("usuario", "string"), in("ip_local", "string"),
                                              in("maquina", "string"), in("version", "string"),
                                              in("cod_user", "Integer"), in("cod_dis", "Integer")}},
        {"usuarioactivo", "GET", false, {in("server", "string"), in("usuario", "string"), in("clave", "string"),
                                          result("Boolean")}},
        {"obtenerRutas", "GET", true, {in("server", "string"), in("id", "string"), in("inicio", "TDateTime"),
                                        in("fin", "TDateTime"), result("TJSONArray")}},
        {"registro_token_push2", "GET", false, {in("server", "string"), in("SO", "string"), in("token", "string"),
                                                 in("cod_user", "Integer"), in("debug", "Boolean")}},
        {"eliminar_token_push", "GET", false, {in("server", "string"), in("token", "string"), in("cod_user", "Integer")}},
        {"switch_notificacion", "GET", false, {in("server", "string"), in("id", "string"), in("alerta", "string"),
                                                in("cod_user", "Integer"), in("act", "Boolean")}},
        {"switchs_notificacion4", "GET", false, {in("server", "string"), in("id", "string"), in("cod_user", "Integer"),
                                                  out("s1", "Boolean"), out("s2", "Boolean"), out("s3", "Boolean"),
                                                  out("s4", "Boolean"), out("s5", "Boolean"), out("s6", "Boolean"),
                                                  out("s7", "Boolean"), out("s8", "Boolean")}},
        {"switchs_notificacion_temperatura", "GET", false, {in("server", "string"), in("id", "string"),
                                                             in("cod_user", "Integer"), out("s1", "Boolean"),
                                                             out("s2", "Boolean"), out("s3", "Boolean")}},
        {"get_mantenimientos", "GET", true, {in("server", "string"), in("id", "string"), in("usuario", "Integer"),
                                              out("ds_Mantenimientos", "TJSONArray"),
                                              out("ds_mantenimientoEventos", "TJSONArray"), result("Boolean")}},
        {"insertar_eventoMantenimiento", "GET", false, {in("evento", "string"), in("server", "string"),
                                                         in("usuario", "Integer")}},
        {"insertar_mantenimiento", "GET", false, {in("server", "string"), in("id", "string"), in("evento", "Integer"),
                                                   in("km_evento", "Integer"), in("fecha_fin", "TDateTime"),
                                                   in("observacion", "string"), in("usuario", "Integer")}},
        {"odometro", "GET", false, {in("opcion", "Integer"), in("server", "string"), in("id", "string"),
                                     in("usuario", "Integer"), var("odometro", "Integer")}},
        {"eliminarMantenimientos", "GET", false, {in("opcion", "Integer"), in("server", "string"),
                                                   in("codigo", "Integer"), out("error", "Integer")}},
        {"eventoRelizado", "GET", false, {in("server", "string"), in("codigo", "Integer")}},
        {"callcenter", "GET", false, {in("server", "string"), in("id", "string"), result("string")}},
    };
    QList<TDSRestCommand> out;
    for (const Decl &d : decls) {
        // A row with conCache gives the plain command first and then the cached one:
        // get_temperaturas yields two commands, horaServer one.
        for (int variante = 0; variante < (d.conCache ? 2 : 1); ++variante) {
            TDSRestCommand c;
            c.metodo = QString::fromLatin1(d.metodo);
            c.RequestType = QString::fromLatin1(d.tipo);
            // A POST method has its name in double quotes, the same form the request path uses as
            // %22.
            c.Text = c.RequestType == QLatin1String("POST")
                         ? QStringLiteral("TServerMethods1.\"%1\"").arg(c.metodo)
                         : QStringLiteral("TServerMethods1.%1").arg(c.metodo);
            c.parametros = d.params;
            c.cache = variante == 1;
            out << c;
        }
    }
    return out;
}

// Text form of a value for one path segment, chosen by the declared type and not by the type the
// variant holds. Types not named here use the variant's own text.
QString enTexto(const QVariant &v, const QString &tipo)
{
    if (tipo == QLatin1String("Boolean"))
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A value that is not a number becomes 0, as toLongLong() gives no error.
    if (tipo == QLatin1String("Integer"))
        return QString::number(v.toLongLong());
    // The date is written as it stands, with milliseconds and no zone; nothing is converted to
    // UTC. An invalid date gives an empty text.
    if (tipo == QLatin1String("TDateTime"))
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return v.toString();
}

// Body counterpart of enTexto: Booleans and integers stay JSON values instead of strings, so the
// server gets true and not "true".
QJsonValue enJson(const QVariant &v, const QString &tipo)
{
    if (tipo == QLatin1String("Boolean"))
        return v.toBool();
    if (tipo == QLatin1String("Integer"))
        return v.toLongLong();
    // Objects and arrays are passed through whole. Both tests are needed: the declared type must
    // ask for JSON and the variant must be able to supply it. Anything else, dates included, falls
    // back to the text form.
    if (v.canConvert<QJsonValue>() && (tipo.startsWith(QLatin1String("TJSON")) || tipo == QLatin1String("TDataSet")))
        return v.toJsonValue();
    return enTexto(v, tipo);
}

} // namespace

// Reads the settings at the moment of the call; a client built from the result keeps those values
// even if the settings change later. Without settings it uses https, port 443 and a time-out of
// 5000 ms.
TDSRestConnection TDSRestConnection::fromSettings()
{
    TDSRestConnection c;
    c.Protocol = Settings::text(QStringLiteral("appserver/scheme"), QStringLiteral("https"));
    c.Host = Settings::text(QStringLiteral("appserver/host"));
    c.Port = Settings::integer(QStringLiteral("appserver/port"), 443);
    c.UserName = Settings::text(QStringLiteral("appserver/user"), QStringLiteral("dsquernavis_api"));
    c.Password = Settings::text(QStringLiteral("appserver/password"));
    c.caFile = Settings::text(QStringLiteral("appserver/ca"));
    c.timeoutMs = Settings::integer(QStringLiteral("appserver/timeout_ms"), 5000);
    return c;
}

TServerMethods1Client::TServerMethods1Client(TDSRestConnection connection) : m_conexion(std::move(connection)) {}

TServerMethods1Client::~TServerMethods1Client() { m_comandos.clear(); }

const QList<TDSRestCommand> &TServerMethods1Client::metodos_declarados()
{
    // Built on the first call and shared by all clients until the program ends. It is constant, so
    // anything that varies per client, such as the execution count, belongs in the client's own
    // copy.
    static const QList<TDSRestCommand> all = build();
    return all;
}

// Only looks up and creates nothing, so it gives nullptr until comando_para has made that command
// in this client. The cached variant has its own key, for example get_temperaturas_Cache.
const TDSRestCommand *TServerMethods1Client::comando(const QString &metodo, bool cache) const
{
    auto it = m_comandos.constFind(metodo + (cache ? QStringLiteral("_Cache") : QString()));
    return it == m_comandos.constEnd() ? nullptr : it->get();
}

// Returns this client's own command, copying it from the declarations the first time. The
// reference stays valid when more commands are added, because the map holds shared pointers and
// not the objects themselves.
TDSRestCommand &TServerMethods1Client::comando_para(const QString &metodo, bool cache)
{
    const QString key = metodo + (cache ? QStringLiteral("_Cache") : QString());
    auto it = m_comandos.find(key);
    if (it != m_comandos.end())
        return **it;
    // Name and variant must both match, so asking for a cached horaServer ends in the exception
    // below even though the plain method exists.
    for (const TDSRestCommand &d : metodos_declarados()) {
        if (d.metodo == metodo && d.cache == cache) {
            auto c = std::make_shared<TDSRestCommand>(d);
            m_comandos.insert(key, c);
            return *c;
        }
    }
    // The flag is false: this is a wrong call, not a lost connection.
    throw EServerMethodError(QStringLiteral("Método desconocido: %1").arg(key), false);
}

// The entradas list holds just the in and var values, in declared order; out parameters and the
// result take no place in it.
QJsonArray TServerMethods1Client::ejecutar(const QString &metodo, const QVariantList &entradas, bool cache)
{
    return ejecutar_comando(comando_para(metodo, cache), entradas);
}

// Builds the request, sends it once and checks the answer. It returns the raw result array or
// throws, so callers never have to test for a failed call.
QJsonArray TServerMethods1Client::ejecutar_comando(TDSRestCommand &cmd, const QVariantList &entradas)
{
    // Inputs in declared order: in and var parameters.
    QList<QPair<TDSRestParameter, QVariant>> valores;
    // The index moves on only for parameters that are sent. For switchs_notificacion4 that is
    // server, id and cod_user, and s1 to s8 are passed over. If the list is too short, value()
    // supplies an empty variant, which becomes 0, false or an empty text by type; surplus values
    // are ignored.
    int i = 0;
    for (const TDSRestParameter &p : cmd.parametros) {
        if (p.direccion == P::Input || p.direccion == P::InputOutput)
            valores.append({p, entradas.value(i++)});
    }
    QUrl url;
    url.setScheme(m_conexion.Protocol);
    url.setHost(m_conexion.Host);
    url.setPort(m_conexion.Port);
    HttpRequest req;
    req.timeoutMs = m_conexion.timeoutMs;
    req.user = m_conexion.UserName;
    req.password = m_conexion.Password;
    req.caFile = m_conexion.caFile;
    req.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    // The only difference on the wire between the two variants of a command.
    if (cmd.cache)
        req.headers.append(qMakePair(QByteArray("Pragma"), QByteArray("dssession=cached")));
    if (cmd.RequestType == QLatin1String("GET")) {
        req.method = "GET";
        // Each value becomes one path segment. Encoding turns "a/b" into a%2Fb, which keeps it a
        // single segment. An empty value still adds its slash, so those after it keep their
        // position.
        QString encoded = QStringLiteral("/datasnap/rest/TServerMethods1/") + cmd.metodo;
        for (const auto &v : valores)
            encoded += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(enTexto(v.second, v.first.tipo)));
        // Strict mode takes the path as already encoded. The default mode would encode the percent
        // signs again and send %252F for a slash.
        url.setPath(encoded, QUrl::StrictMode);
    } else {
        req.method = "POST";
        url.setPath(QStringLiteral("/datasnap/rest/TServerMethods1/%22") + cmd.metodo + QStringLiteral("%22"),
                    QUrl::StrictMode);
        // For get_userv1 the array holds usuario, clave, server and imagen in that order, since
        // its var parameters are sent as well.
        QJsonArray body;
        for (const auto &v : valores)
            body.append(enJson(v.second, v.first.tipo));
        req.body = QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), body}}).toJson(QJsonDocument::Compact);
        req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    req.url = url;
    // Raised before sending, so failed attempts count too.
    ++cmd.ejecuciones;
    const HttpResponse resp = Http::send(req);
    // Status 0 means that no HTTP answer came. Only this case is logged here; answers that carry
    // an error are reported through the exception alone.
    if (resp.status == 0 && TesviCore) {
        // The method's name only: its parameters may hold a user's password.
        TesviCore->registrar_log(QStringLiteral("Servidor de aplicaciones %1:%2, %3: ")
                                         .arg(m_conexion.Host)
                                         .arg(m_conexion.Port)
                                         .arg(cmd.metodo)
                                     + (resp.timedOut ? QStringLiteral("tiempo de espera agotado (%1 ms)").arg(req.timeoutMs)
                                                      : QStringLiteral("sin conexión")),
                                 QStringLiteral("error"), TTesviCore::NivelLog::Error);
    }
    // The true flag lets a caller tell this from a refusal by the server. After a time-out the
    // method may still have run there, which matters before repeating a call that inserts or sends
    // something.
    if (resp.status == 0)
        throw EServerMethodError(resp.timedOut ? QStringLiteral("Tiempo de espera agotado con el servidor de aplicaciones")
                                               : QStringLiteral("Sin conexión con el servidor de aplicaciones: ")
                                                     + resp.errorString,
                                 true);
    // The order of the checks picks the most useful message. A 500 whose body has an "error"
    // member throws that text; a 502 with an HTML page parses to an empty object and throws "HTTP
    // 502"; a 200 with such a page reaches the last test. That is why the parse error is not
    // examined at once.
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body, &perr);
    const QJsonObject obj = doc.object();
    if (obj.contains(QStringLiteral("error")))
        throw EServerMethodError(obj.value(QStringLiteral("error")).toString(), false);
    if (resp.status < 200 || resp.status >= 300)
        throw EServerMethodError(QStringLiteral("HTTP %1 del servidor de aplicaciones").arg(resp.status), false);
    // A valid JSON document without a "result" array is refused too, so what is returned is really
    // an array, though possibly an empty one.
    if (perr.error != QJsonParseError::NoError || !obj.value(QStringLiteral("result")).isArray())
        throw EServerMethodError(QStringLiteral("Respuesta no válida del servidor de aplicaciones"), false);
    return obj.value(QStringLiteral("result")).toArray();
}

// The last argument is unnamed and has no effect. An empty result array gives an empty string,
// since at(0) out of range is an undefined value.
QString TServerMethods1Client::get_server(const QString &usuario, const QString &clave, const QString &)
{
    return ejecutar(QStringLiteral("get_server"), {usuario, clave}).at(0).toString();
}

QString TServerMethods1Client::enviar_comando(const QString &server, int distribuidor, int nro_corto, const QString &id,
                                              const QString &usuario, const QString &celular, const QString &comando,
                                              const QString &)
{
    // Seven inputs in the order of the declaration; item 0 is the method's only output, its result
    // text.
    return ejecutar(QStringLiteral("enviar_comando"), {server, distribuidor, nro_corto, id, usuario, celular, comando})
        .at(0)
        .toString();
}

QString TServerMethods1Client::enviar_comando_sms(const QString &server, int distribuidor, int nro_corto,
                                                  const QString &usuario, const QString &celular,
                                                  const QString &comando, const QString &)
{
    // Same as enviar_comando but without id. As values go by position, adding one here would shift
    // usuario, celular and comando.
    return ejecutar(QStringLiteral("enviar_comando_sms"), {server, distribuidor, nro_corto, usuario, celular, comando})
        .at(0)
        .toString();
}

void TServerMethods1Client::odometro(int opcion, const QString &server, const QString &id, int usuario, int &odometro,
                                     const QString &)
{
    // The current reading goes out as the fifth input, and the server's reply for the same var
    // parameter comes back as item 0.
    const QJsonArray r = ejecutar(QStringLiteral("odometro"), {opcion, server, id, usuario, odometro});
    // Starting from 1200, a reply of [1250] sets 1250, while an empty array or an item that is not
    // a number leaves 1200. If the call throws, the argument is unchanged as well.
    if (!r.isEmpty())
        odometro = r.at(0).toInt(odometro);
}
