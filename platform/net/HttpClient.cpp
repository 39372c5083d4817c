/*
 * Sends one HTTP request through Qt's network classes and holds the caller in a local event loop
 * until the reply finishes or a timer aborts it. The get and post helpers fill in an HttpRequest
 * and hand it to send, which does the work. Concurrent calls from different threads share no
 * network manager.
 */
#include "HttpClient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace {
// One manager per thread: a manager belongs to the thread that made it.
QNetworkAccessManager &manager()
{
    thread_local std::unique_ptr<QNetworkAccessManager> nam;
    if (!nam)
        nam = std::make_unique<QNetworkAccessManager>();
    return *nam;
}
} // namespace

HttpResponse Http::send(const HttpRequest &r)
{
    HttpResponse out;
    QNetworkRequest req(r.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &h : r.headers)
        req.setRawHeader(h.first, h.second);
    if (!r.user.isEmpty())
        req.setRawHeader("Authorization", "Basic " + (r.user + QLatin1Char(':') + r.password).toUtf8().toBase64());
    // The extra certificates are added to the system ones for this request alone, so public
    // servers still verify.
    if (!r.caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        auto certs = ssl.caCertificates();
        certs += QSslCertificate::fromPath(r.caFile);
        ssl.setCaCertificates(certs);
        req.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = manager().sendCustomRequest(req, r.method, r.body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before the abort, because abort() emits finished at once and ends the loop.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A zero or negative time-out becomes 1 ms, so the wait stays bounded.
    timer.start(std::max(1, r.timeoutMs));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    out.timedOut = timedOut;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    // An HTTP error such as 404 also sets reply->error(), but its status is not 0, so errorString
    // stays empty and the caller judges by status.
    if (timedOut)
        out.errorString = QStringLiteral("Tiempo de espera agotado");
    else if (reply->error() != QNetworkReply::NoError && out.status == 0)
        out.errorString = reply->errorString();
    reply->deleteLater();
    return out;
}

HttpResponse Http::get(const QUrl &url, int timeoutMs)
{
    HttpRequest r;
    r.url = url;
    r.timeoutMs = timeoutMs;
    return send(r);
}

HttpResponse Http::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs)
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.timeoutMs = timeoutMs;
    return send(r);
}
