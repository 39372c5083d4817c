#pragma once
// The self-update check: metadata over HTTPS, a newer version, a download verified against the
// SHA-256 digest the metadata carries, and the executable replaced only after that check.
//
// Metadata file (one "key=value" per line): version=2.7.0.1, file=<URL of the new executable>,
// sha256=<64 hex digits>; other keys are ignored.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

struct UpdateInfo {
    bool available = false; // a newer version is published
    QString version;
    QUrl file;
    QByteArray sha256; // raw 32 bytes
};

namespace Updater {
// Parses the metadata text; an incomplete or malformed file gives no update.
UpdateInfo parseMetadata(const QByteArray &text, const QString &currentVersion);
// Numeric comparison of dotted versions: true when `candidate` is newer than `current`.
bool isNewer(const QString &candidate, const QString &current);
// Metadata address: https://<host>/zaruruzeza/metadata.inf (scheme overridable for tests).
QUrl metadataUrl(const QString &host, const QString &scheme = QStringLiteral("https"));
// GETs the metadata (bounded time-out); throws Exception when the server cannot be reached.
UpdateInfo check(const QUrl &metadata, const QString &currentVersion, int timeoutMs = 10000);
// Downloads `info.file` to `destination`; the file stays only when its digest matches.
// `progress(received, total)` is called on the calling thread; returning false cancels.
// Throws Exception with the reason on failure.
void download(const UpdateInfo &info, const QString &destination,
              const std::function<bool(qint64, qint64)> &progress = {}, int timeoutMs = 60000);
// Replaces `executable` with the verified `downloaded` file, keeping the old one as .old.
void install(const QString &downloaded, const QString &executable);
} // namespace Updater
