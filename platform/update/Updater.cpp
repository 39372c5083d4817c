/*
 * Finds, downloads and swaps in a newer executable. The expected order is metadataUrl, check,
 * download, install: check yields an UpdateInfo whose address and digest download uses, and
 * install takes the resulting file without checking the digest again. Both network steps go
 * through run and block their caller in a local event loop until the reply finishes. Failures in
 * check, download and install are thrown as EWebUpdate exceptions.
 */
#include "Updater.h"

#include "base/Errors.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace {

QList<int> parts(const QString &v)
{
    QList<int> out;
    for (const QString &p : v.trimmed().split(QLatin1Char('.')))
        out << p.toInt();
    return out;
}

// Runs a request in a local event loop with a time-out that restarts on every byte received.
QNetworkReply *run(QNetworkAccessManager &nam, const QUrl &url, int timeoutMs, QEventLoop &loop, QTimer &timer)
{
    QNetworkRequest req(url);
    // Redirects are followed, but not from HTTPS down to plain HTTP.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    QNetworkReply *reply = nam.get(req);
    timer.setSingleShot(true);
    timer.setInterval(timeoutMs);
    // The abort makes the reply finish with an error, which also ends the caller's loop.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start();
    return reply;
}

} // namespace

bool Updater::isNewer(const QString &candidate, const QString &current)
{
    const QList<int> a = parts(candidate), b = parts(current);
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

UpdateInfo Updater::parseMetadata(const QByteArray &text, const QString &currentVersion)
{
    UpdateInfo info;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int eq = line.indexOf('=');
        // Skips comments, blank lines, and lines with no "=" or no key before it.
        if (eq <= 0 || line.startsWith('#'))
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "version")
            info.version = QString::fromUtf8(value);
        else if (key == "file")
            info.file = QUrl(QString::fromUtf8(value));
        else if (key == "sha256")
            info.sha256 = QByteArray::fromHex(value);
    }
    static const QRegularExpression versionForm(QStringLiteral("^\\d+(\\.\\d+)*$"));
    // All three values must be usable before an update is offered: a purely numeric dotted
    // version, an absolute address, and a digest of 32 bytes, decoded from 64 hex digits.
    const bool complete = versionForm.match(info.version).hasMatch() && info.file.isValid()
                          && !info.file.isRelative() && info.sha256.size() == 32;
    info.available = complete && isNewer(info.version, currentVersion);
    return info;
}

QUrl Updater::metadataUrl(const QString &host, const QString &scheme)
{
    QUrl u;
    u.setScheme(scheme);
    u.setAuthority(host);
    u.setPath(QStringLiteral("/zaruruzeza/metadata.inf"));
    return u;
}

UpdateInfo Updater::check(const QUrl &metadata, const QString &currentVersion, int timeoutMs)
{
    if (!metadata.isValid() || metadata.host().isEmpty())
        throw Exception(QStringLiteral("Servidor de actualizaciones no configurado"), QStringLiteral("EWebUpdate"));
    QNetworkAccessManager nam;
    QEventLoop loop;
    QTimer timer;
    QNetworkReply *reply = run(nam, metadata, timeoutMs, loop, timer);
    // User input is held back while waiting, so the user cannot trigger other actions in the
    // middle of the check.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Deletion waits for an event loop, so the reply can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw Exception(QStringLiteral("No se puedo establecer la conexión con el servidor de actualizaciones o ")
                            + reply->errorString(),
                        QStringLiteral("EWebUpdate"));
    return parseMetadata(reply->readAll(), currentVersion);
}

void Updater::download(const UpdateInfo &info, const QString &destination,
                       const std::function<bool(qint64, qint64)> &progress, int timeoutMs)
{
    // Data goes to a .part file, so an existing destination stays untouched until the new content
    // has passed the checks.
    const QString partial = destination + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("No se puede escribir %1").arg(partial), QStringLiteral("EWebUpdate"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QNetworkAccessManager nam;
    QEventLoop loop;
    QTimer timer;
    QNetworkReply *reply = run(nam, info.file, timeoutMs, loop, timer);
    bool cancelled = false;
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        const QByteArray chunk = reply->readAll();
        // Hashing each chunk as it arrives avoids reading the file again at the end.
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size())
            writeFailed = true;
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 got, qint64 total) {
        if (progress && !progress(got, total)) {
            cancelled = true;
            // Aborting finishes the reply, which ends the loop; the flag tells a cancellation from
            // a network error.
            reply->abort();
        }
    });
    loop.exec();
    // Takes in bytes that no readyRead signal has delivered.
    const QByteArray rest = reply->readAll();
    hash.addData(rest);
    out.write(rest);
    out.close();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Removes the partial file before throwing, so a failed download leaves no .part behind.
    auto failWith = [&](const QString &why) {
        QFile::remove(partial);
        throw Exception(why, QStringLiteral("EWebUpdate"));
    };
    // Tested first because an aborted reply also carries an error, which would otherwise be
    // reported as a failed download.
    if (cancelled)
        failWith(QStringLiteral("Descarga cancelada"));
    if (writeFailed)
        failWith(QStringLiteral("No se puede escribir %1").arg(partial));
    if (reply->error() != QNetworkReply::NoError || status != 200)
        failWith(QStringLiteral("Failed to download updates"));
    if (hash.result() != info.sha256)
        failWith(QStringLiteral("La descarga no coincide con su firma SHA-256"));
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(destination);
    if (!QFile::rename(partial, destination))
        failWith(QStringLiteral("No se puede escribir %1").arg(destination));
}

void Updater::install(const QString &downloaded, const QString &executable)
{
    const QString old = executable + QStringLiteral(".old");
    // A leftover from an earlier update would make the rename below fail.
    QFile::remove(old);
    if (QFileInfo::exists(executable) && !QFile::rename(executable, old))
        throw Exception(QStringLiteral("No se puede reemplazar %1").arg(executable), QStringLiteral("EWebUpdate"));
    if (!QFile::rename(downloaded, executable)) {
        // Puts the previous executable back when the new one cannot take its place.
        QFile::rename(old, executable);
        throw Exception(QStringLiteral("No se puede reemplazar %1").arg(executable), QStringLiteral("EWebUpdate"));
    }
    // A freshly downloaded file normally lacks execute permission on Unix systems; the existing
    // permissions are kept and these added.
    QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner | QFileDevice::ReadOwner
                                          | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}
