#pragma once
// Blocking HTTP calls with a bounded time-out. The call waits in a local event loop, so it can run
// on the UI thread (which stays responsive to timers and repaints) or on a pool thread.
// URLs may carry secrets: this helper never logs them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 5000;
    // Basic authentication when `user` is not empty.
    QString user;
    QString password;
    // Extra CA certificate file trusted for this request (a private server's CA); empty: system CAs.
    QString caFile;
};

struct HttpResponse {
    int status = 0;          // HTTP status; 0 when no reply arrived
    QByteArray body;
    bool timedOut = false;
    QString errorString;     // transport error, empty when a reply arrived
    bool ok() const { return status >= 200 && status < 300 && errorString.isEmpty(); }
};

namespace Http {
HttpResponse send(const HttpRequest &request);
HttpResponse get(const QUrl &url, int timeoutMs = 5000);
HttpResponse post(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs = 5000);
} // namespace Http
