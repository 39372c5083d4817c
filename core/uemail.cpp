/*
 * Sends mail by two separate routes: one HTTP request to a relay for the whole address list, or
 * SMTP with one message per address. Only the SMTP route sorts refusals and updates the bounce
 * counts and the rejected addresses, which share one mutex and one key form. obtener_rechazados
 * reports those addresses, but neither route consults them before sending. Both tables live in
 * memory and go with the object. Failures are passed to TesviCore, when it exists, instead of
 * being thrown to the caller.
 */
#include "uemail.h"

#include "dTesviCore.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "net/HttpClient.h"
#include "net/SmtpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

TEmail *Email = nullptr;

namespace {

// Both tables are read and written through this key, so the same address in other letter case or
// with blanks around it shares one entry.
QString clave(const QString &direccion) { return direccion.trimmed().toLower(); }

// Without a TesviCore object the message is dropped. The Exception is built only to carry the text
// and is not thrown.
void reportar(const QString &contexto, const QString &mensaje)
{
    if (TesviCore)
        TesviCore->registrar_error_debug(contexto, Exception(mensaje));
}

QByteArray miembro(const char *nombre, const QJsonValue &valor)
{
    // The JSON writer escapes the value; an array of one keeps the members in our order.
    QByteArray v = QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact);
    // Takes off the array's brackets: ["x"] leaves "x" with its quotes, and [true] leaves true.
    v = v.mid(1, v.size() - 2);
    // The name goes in unescaped, so it must be a plain literal.
    return '"' + QByteArray(nombre) + "\":" + v;
}

} // namespace

TEmail::TEmail() = default;

TEmail::~TEmail() = default;

QByteArray TEmail::cuerpo_relay(const QString &direcciones, const QString &asunto, const QString &mensaje, bool es_html)
{
    // Joined by hand because a QJsonObject would sort its keys and put asunto before direcciones.
    return '{' + miembro("direcciones", direcciones) + ',' + miembro("asunto", asunto) + ','
           + miembro("mensaje", mensaje) + ',' + miembro("es_html", es_html) + '}';
}

bool TEmail::enviar_mail_ws(const QString &direcciones, const QString &asunto, const QString &mensaje, bool es_html)
{
    const QString contexto = QStringLiteral("TEmail.enviar_mail_ws:");
    QString raiz = Settings::text(QStringLiteral("email/relay_url")).trimmed();
    // Trailing slashes go first, because the path added below begins with one.
    while (raiz.endsWith(QLatin1Char('/')))
        raiz.chop(1);
    if (raiz.isEmpty()) {
        reportar(contexto, QStringLiteral("sin dirección del servicio de correo"));
        return false;
    }
    const QString token = Settings::text(QStringLiteral("email/relay_token"));
    HttpRequest req;
    req.method = "POST";
    // The token is encoded on its own and the whole is then parsed as already encoded, so a '&' or
    // '+' in it arrives as part of the value and does not split the query.
    req.url = QUrl::fromEncoded((raiz + QStringLiteral("/v1/email?token=")).toUtf8() + QUrl::toPercentEncoding(token),
                                QUrl::StrictMode);
    req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    req.body = cuerpo_relay(direcciones, asunto, mensaje, es_html);
    // A setting of 0 or less is raised to 1 ms.
    req.timeoutMs = std::max(1, Settings::integer(QStringLiteral("email/timeout_ms"), 5000));
    const HttpResponse r = Http::send(req);
    if (r.status == 200 && !r.timedOut)
        return true;
    if (r.status != 0 && !r.timedOut) {
        reportar(contexto, QStringLiteral("HTTP ") + QString::number(r.status));
    } else {
        QString motivo = r.errorString;
        // The request URL carries the token, so it is masked in the error text before that is
        // logged. The emptiness test is needed because replacing an empty string would insert the
        // asterisks around every character.
        if (!token.isEmpty())
            motivo.replace(token, QStringLiteral("***"));
        reportar(contexto, motivo);
    }
    return false;
}

// Walks the text once with a single index. For example, a, "b c" d, gives four items: a, b c, d
// and an empty one for the final comma.
QStringList TEmail::separar_direcciones(const QString &direcciones)
{
    QStringList out;
    const QString &s = direcciones;
    const qsizetype n = s.size();
    auto blanco = [&](qsizetype i) { return i < n && s.at(i).unicode() >= 1 && s.at(i).unicode() <= ' '; };
    qsizetype i = 0;
    while (blanco(i))
        ++i;
    while (i < n) {
        QString item;
        if (s.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                // Inside quotes a doubled quote stands for one, and a single quote ends the item.
                // If the closing quote is absent, the item runs to the end of the text.
                if (s.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s.at(i++);
            }
        } else {
            // Stops at once on a comma, so "a,,b" yields an empty item in the middle; enviar_mail
            // skips such items.
            const qsizetype inicio = i;
            while (i < n && s.at(i).unicode() > ' ' && s.at(i) != QLatin1Char(','))
                ++i;
            item = s.mid(inicio, i - inicio);
        }
        out << item;
        while (blanco(i))
            ++i;
        if (i < n && s.at(i) == QLatin1Char(',')) {
            // After a final comma the outer loop ends, so the empty item that follows it has to be
            // added here.
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (blanco(i));
        }
    }
    return out;
}

// The wording decides, not the class of the code: a 450 that mentions a blacklist counts, a 550
// without either word does not.
bool TEmail::es_rechazo_permanente(const SmtpResult &error)
{
    if (error.replyCode < 400)
        return false;
    const QString m = error.replyText.toLower();
    return m.contains(QLatin1String("blacklist")) || m.contains(QLatin1String("unsubscrib"));
}

bool TEmail::es_rebote(const SmtpResult &error)
{
    return error.replyCode >= 400 && error.replyText.toLower().contains(QLatin1String("has bounced"));
}

void TEmail::marcar_rechazado(const QString &direccion)
{
    std::lock_guard guard(FLock);
    // Marking an address again replaces its time, so it stays listed for longer.
    FRechazados.insert(clave(direccion), Clock::now());
}

// The first two bounces are only counted and return false; the third marks the address as rejected
// and returns true. The lock covers reading and writing the count together.
bool TEmail::registrar_rebote(const QString &direccion)
{
    std::lock_guard guard(FLock);
    const QString k = clave(direccion);
    const int cuenta = FRebotes.value(k, 0) + 1;
    FRebotes.insert(k, cuenta);
    if (cuenta > 2) {
        // Written directly, because marcar_rechazado would lock the same non-recursive mutex again
        // and hang.
        FRechazados.insert(k, Clock::now());
        return true;
    }
    return false;
}

// Called after a successful send, so only bounces with no success between them add up. An address
// already marked as rejected stays so.
void TEmail::limpiar_rebotes(const QString &direccion)
{
    std::lock_guard guard(FLock);
    FRebotes.remove(clave(direccion));
}

QString TEmail::obtener_rechazados(int horas)
{
    // The widening to 64 bits comes before the multiplication, so a large number of hours does not
    // overflow int. An entry exactly at the limit is included.
    const QDateTime desde = Clock::now().addSecs(-qint64(horas) * 60 * 60);
    QJsonArray lista;
    {
        // Held only for the scan. The hash has no fixed order, so the list has none either.
        std::lock_guard guard(FLock);
        for (auto it = FRechazados.constBegin(); it != FRechazados.constEnd(); ++it)
            if (it.value() >= desde)
                lista.append(it.key());
    }
    return QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact));
}

// Returns nothing and lets no std::exception out, so a caller learns of failures only through the
// logs. One client serves the whole list and its connection is reused while sends succeed.
void TEmail::enviar_mail(const QString &direcciones, const QString &asunto, const QString &mensaje, int pais, bool es_html)
{
    Q_UNUSED(pais);
    try {
        SmtpOptions o;
        o.host = Settings::text(QStringLiteral("smtp/host"));
        o.port = Settings::integer(QStringLiteral("smtp/port"), 465);
        o.user = Settings::text(QStringLiteral("smtp/usuario"));
        o.password = Settings::text(QStringLiteral("smtp/password"));
        o.caFile = Settings::text(QStringLiteral("smtp/ca"));
        o.connectTimeoutMs = Settings::integer(QStringLiteral("smtp/timeout_conexion_ms"), 5000);
        o.readTimeoutMs = Settings::integer(QStringLiteral("smtp/timeout_lectura_ms"), 10000);
        SmtpClient cliente(o);
        SmtpMessage m;
        m.from = Settings::text(QStringLiteral("smtp/remitente"));
        m.subject = asunto;
        m.body = mensaje;
        m.html = es_html;
        for (const QString &item : separar_direcciones(direcciones)) {
            const QString direccion = item.trimmed();
            if (direccion.isEmpty())
                continue;
            m.to = direccion;
            // The connection is made by the first message after a connect or a disconnect.
            const SmtpResult r = cliente.send(m);
            if (r.ok) {
                limpiar_rebotes(direccion);
                continue;
            }
            // The remaining addresses would meet the same server, so the run stops here and they
            // get no message.
            if (r.connectFailed) {
                reportar(QStringLiteral("TEmail.enviar_mail (conexion):"), r.error);
                cliente.disconnect();
                return;
            }
            // Rejection takes precedence: a reply that matches both tests marks the address at
            // once and adds no bounce.
            const bool permanente = es_rechazo_permanente(r);
            const bool rebote = !permanente && es_rebote(r);
            if (permanente)
                marcar_rechazado(direccion);
            else if (rebote)
                registrar_rebote(direccion);
            // Refusals tied to the address go to their own log file; anything else is reported as
            // an error.
            if (permanente || rebote) {
                if (TesviCore)
                    TesviCore->registrar_log(direccion + QStringLiteral(" | ") + r.replyText, QStringLiteral("bounced.txt"));
            } else {
                reportar(QStringLiteral("TEmail.enviar_mail [") + direccion + QStringLiteral("]:"),
                         r.replyText.isEmpty() ? r.error : r.replyText);
            }
            // After a refused message the session is closed, so the next address starts on a fresh
            // connection.
            cliente.disconnect();
        }
        if (cliente.connected())
            cliente.disconnect();
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error_debug(QStringLiteral("TEmail.enviar_mail:"), e);
    }
}
