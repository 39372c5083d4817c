/*
 * Loads map tiles for several owners at once and moves each wanted tile through the stages of
 * m_pending. want() records the wishes, dispatch() sends them to the disk cache or the network,
 * and finishTile() or failTile() removes the entry and emits the result. File access and decoding
 * run on the pool, but the tables are changed only in the service's own thread, to which the jobs
 * post their results. Sources with sessions first need a token from startSession(), and their
 * tiles wait in the queue until it arrives.
 */
#include "TileService.h"

#include "base/Clock.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {
constexpr int kTimeoutMs = 15000;
constexpr qint64 kRetryMs = 30000;
// Cost limit of the memory cache in kilobytes. A 256 x 256 tile at 4 bytes per pixel costs 256, so
// 384 such tiles fit.
constexpr int kMemoryKb = 96 * 1024;
// Becomes null when the application object deletes the service, so existing() can't return a
// dangling pointer.
QPointer<TileService> g_service;

// Returns a null image for bytes that are no picture. After a disk read that sends the tile on to
// the network; after a download it makes the tile fail. The conversion is done here, on the pool
// thread, so that painting needs none.
QImage decode(const QByteArray &bytes)
{
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return img;
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int imageKb(const QImage &img)
{
    // At least 1, so that no entry is free of cost and escapes the cache limit.
    return std::max<int>(1, int(img.sizeInBytes() / 1024));
}
} // namespace

TileService &TileService::shared()
{
    if (!g_service)
        g_service = new TileService(QCoreApplication::instance());
    return *g_service;
}

TileService *TileService::existing()
{
    return g_service.data();
}

// Built on cacheId(), so sources whose ids reduce to the same text share their tiles.
QString TileService::tileKey(const TileSource &source, int z, int x, int y)
{
    return source.cacheId() + QLatin1Char('/') + QString::number(z) + QLatin1Char('/') + QString::number(x)
           + QLatin1Char('/') + QString::number(y);
}

TileService::TileService(QObject *parent) : QObject(parent), m_memory(kMemoryKb)
{
    m_pool.setMaxThreadCount(2);
    m_clock.start();
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    m_folder = QDir(dir).filePath(QStringLiteral("Cache"));
}

TileService::~TileService()
{
    // The jobs use the service through `self`, so they must end before its members go.
    m_pool.waitForDone();
}

void TileService::setCacheFolder(const QString &path)
{
    // An empty path switches the disk cache off for reading and writing. Jobs already started keep
    // the path they were given.
    m_folder = path;
}

QString TileService::cacheFolder() const
{
    return m_folder;
}

void TileService::setMaxConcurrentRequests(int count)
{
    // With a cap of 0 dispatch() would never start a request. Lowering the cap leaves running
    // requests alone.
    m_cap = std::max(1, count);
    scheduleDispatch();
}

void TileService::setOffline(bool offline)
{
    // Going offline lets running requests finish. Queued tiles are dropped by the next dispatch()
    // without a signal, so after going online again they need a new want().
    m_offline = offline;
    scheduleDispatch();
}

QImage TileService::cached(const QString &key) const
{
    const QImage *img = m_memory.object(key);
    return img ? *img : QImage();
}

void TileService::want(const QObject *owner, const QList<Request> &tiles)
{
    QSet<QString> keys;
    keys.reserve(tiles.size());
    const qint64 now = m_clock.elapsed();
    // The first tile gets the highest sequence number: the newest wish is served first.
    m_seq += quint64(tiles.size()) + 1;
    quint64 seq = m_seq;
    for (const Request &r : tiles) {
        --seq;
        const QString key = tileKey(r.source, r.z, r.x, r.y);
        // No signal is emitted for a tile already in memory; the owner gets it through cached().
        if (m_memory.contains(key))
            continue;
        auto failed = m_failedUntil.constFind(key);
        if (failed != m_failedUntil.constEnd()) {
            // A recent failure is still in force, so the tile is left out without a new attempt.
            // Once the time is over the note is erased and the tile is queued as usual.
            if (*failed > now)
                continue;
            m_failedUntil.erase(failed);
        }
        keys.insert(key);
        // A tile already on its way, for whichever owner, is joined instead of being loaded twice;
        // its new sequence number moves it forward in the queue.
        auto it = m_pending.find(key);
        if (it == m_pending.end()) {
            Pending p;
            p.request = r;
            it = m_pending.insert(key, p);
        }
        it->owners.insert(owner);
        it->seq = seq;
    }
    const QSet<QString> old = m_wanted.value(owner);
    for (const QString &key : old) {
        if (keys.contains(key))
            continue;
        auto it = m_pending.find(key);
        if (it == m_pending.end())
            continue;
        it->owners.remove(owner);
        // Only entries that haven't started are dropped. A read, download or decoding under way
        // continues, and its picture still goes into the memory cache.
        if (it->owners.isEmpty() && (it->stage == Stage::Queued || it->stage == Stage::NetQueued))
            m_pending.erase(it);
    }
    // Removing the empty set keeps pointers of released owners out of the table.
    if (keys.isEmpty())
        m_wanted.remove(owner);
    else
        m_wanted.insert(owner, keys);
    scheduleDispatch();
}

void TileService::release(const QObject *owner)
{
    want(owner, {});
}

void TileService::clearMemory()
{
    m_memory.clear();
}

void TileService::clearFailures()
{
    m_failedUntil.clear();
    for (auto &s : m_sessions)
        s.failedUntil = 0;
}

QString TileService::tilePath(const Request &r) const
{
    // cacheId() holds no percent sign, so the chained arg() calls can't mistake part of it for a
    // place marker.
    return QDir(m_folder).filePath(QStringLiteral("%1/%2/%3/%4.tile")
                                       .arg(r.source.cacheId())
                                       .arg(r.z)
                                       .arg(r.x)
                                       .arg(r.y));
}

void TileService::scheduleDispatch()
{
    if (m_dispatchQueued)
        return;
    // Many calls within one turn of the event loop lead to a single dispatch(). The delay also
    // keeps want() from emitting tileFailed while its caller is still running.
    m_dispatchQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_dispatchQueued = false;
        dispatch();
    });
}

bool TileService::sessionValid(const Session &s) const
{
    // A token counts as expired 60 seconds early, so that it doesn't run out during a request; an
    // expiry of 0 means no limit. With an expiry of 1000 it is valid at 939 and no longer at 940.
    return !s.token.isEmpty() && (s.expiresAt == 0 || s.expiresAt > Clock::now().toSecsSinceEpoch() + 60);
}

void TileService::dispatch()
{
    QList<QString> doomed;
    // Disk reads don't count towards m_cap; only network requests do.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->stage != Stage::Queued)
            continue;
        if (it->request.source.diskCache && !m_folder.isEmpty())
            startDisk(it.key(), *it);
        else
            it->stage = Stage::NetQueued;
    }
    if (m_offline) {
        // Entries still in the Disk stage stay. If the read finds nothing they come back as
        // NetQueued and are dropped here then.
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->stage == Stage::NetQueued)
                it = m_pending.erase(it);
            else
                ++it;
        }
        return;
    }
    const qint64 now = m_clock.elapsed();
    // Sources without a valid token are passed over for the rest of this run; otherwise the same
    // tile would be picked again forever.
    QSet<QString> waitingForSession;
    // Each round starts a request, fails a tile or sets a source aside, so the loop ends even when
    // no slot fills up.
    while (m_active < m_cap) {
        auto best = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->stage != Stage::NetQueued || waitingForSession.contains(it->request.source.cacheId()))
                continue;
            if (best == m_pending.end() || it->seq > best->seq)
                best = it;
        }
        if (best == m_pending.end())
            break;
        const TileSource &src = best->request.source;
        QString key;
        if (!src.keySetting.isEmpty()) {
            key = Settings::text(src.keySetting);
            if (key.isEmpty()) {
                failTile(best.key());
                continue;
            }
        }
        QString token;
        if (src.needsSession()) {
            Session &s = m_sessions[src.cacheId()];
            if (!sessionValid(s)) {
                if (s.failedUntil > now) {
                    failTile(best.key());
                    continue;
                }
                // One session request serves all tiles of the source. It takes a slot of its own,
                // and its end schedules the next dispatch().
                if (!s.requesting)
                    startSession(src);
                waitingForSession.insert(src.cacheId());
                continue;
            }
            token = s.token;
        }
        startNetwork(best.key(), *best, token);
    }
}

void TileService::startDisk(const QString &key, Pending &p)
{
    p.stage = Stage::Disk;
    const QString path = tilePath(p.request);
    QPointer<TileService> self(this);
    m_pool.start([self, key, path] {
        QImage img;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            img = decode(f.readAll());
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, key, img] {
            if (!self)
                return;
            auto it = self->m_pending.find(key);
            if (!img.isNull()) {
                self->finishTile(key, img);
                return;
            }
            if (it == self->m_pending.end())
                return;
            // Nobody waits for the tile any more, so the network is not asked.
            if (it->owners.isEmpty()) {
                self->m_pending.erase(it);
                return;
            }
            it->stage = Stage::NetQueued;
            self->scheduleDispatch();
        }, Qt::QueuedConnection);
    });
}

QNetworkAccessManager *TileService::network()
{
    if (!m_net) {
        m_net = new QNetworkAccessManager(this);
        m_net->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return m_net;
}

void TileService::startNetwork(const QString &key, Pending &p, const QString &session)
{
    p.stage = Stage::Net;
    const TileSource &src = p.request.source;
    const QString apiKey = src.keySetting.isEmpty() ? QString() : Settings::text(src.keySetting);
    QNetworkRequest req(QUrl(src.tileUrl(p.request.z, p.request.x, p.request.y, apiKey, session)));
    req.setTransferTimeout(kTimeoutMs);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quernavis/1.0 (zaruruzeza)"));
    ++m_active;
    ++m_requestCount;
    QNetworkReply *reply = network()->get(req);
    const bool toDisk = src.diskCache && !m_folder.isEmpty();
    const QString path = tilePath(p.request);
    const QString sessionId = src.needsSession() ? src.cacheId() : QString();
    // The key and path are captured by value because the Pending entry may be gone or moved by the
    // time the reply ends.
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, toDisk, path, sessionId] {
        reply->deleteLater();
        --m_active;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The status is checked as well, since a reply such as 204 is no network error but brings
        // no tile.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            // The server refused the token, so it is forgotten and the next tile of this source
            // asks for a new one.
            if (!sessionId.isEmpty() && (status == 401 || status == 403))
                m_sessions.remove(sessionId);
            failTile(key);
            scheduleDispatch();
            return;
        }
        auto it = m_pending.find(key);
        if (it != m_pending.end())
            it->stage = Stage::Decode;
        const QByteArray bytes = reply->readAll();
        QPointer<TileService> self(this);
        m_pool.start([self, key, bytes, toDisk, path] {
            const QImage img = decode(bytes);
            // Only bytes that decode are stored, and as received. QSaveFile puts the file in place
            // at commit(), so a reader never meets half a tile.
            if (!img.isNull() && toDisk) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                QSaveFile f(path);
                if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
                    f.commit();
            }
            if (!self)
                return;
            QMetaObject::invokeMethod(self.data(), [self, key, img] {
                if (!self)
                    return;
                if (img.isNull())
                    self->failTile(key);
                else
                    self->finishTile(key, img);
            }, Qt::QueuedConnection);
        });
        scheduleDispatch();
    });
}

void TileService::startSession(const TileSource &source)
{
    const QString id = source.cacheId();
    Session &s = m_sessions[id];
    s.requesting = true;
    const QString apiKey = source.keySetting.isEmpty() ? QString() : Settings::text(source.keySetting);
    QNetworkRequest req{QUrl(source.sessionRequestUrl(apiKey))};
    req.setTransferTimeout(kTimeoutMs);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    ++m_active;
    ++m_requestCount;
    QNetworkReply *reply = network()->post(req, source.sessionBody());
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        reply->deleteLater();
        --m_active;
        // Looked up again by id, because the table may have changed since the request began.
        Session &s = m_sessions[id];
        s.requesting = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        const QString token = o.value(QStringLiteral("session")).toString();
        if (reply->error() != QNetworkReply::NoError || status != 200 || token.isEmpty()) {
            s.failedUntil = m_clock.elapsed() + kRetryMs;
        } else {
            s.token = token;
            // Through QVariant the expiry may be a number or text; a missing one gives 0, which
            // sessionValid() takes as no limit.
            s.expiresAt = o.value(QStringLiteral("expiry")).toVariant().toLongLong();
        }
        scheduleDispatch();
    });
}

void TileService::finishTile(QString key, const QImage &image)
{
    m_pending.remove(key);
    // The cache owns the new image. It is inserted before the signal so that a slot can fetch it
    // with cached().
    m_memory.insert(key, new QImage(image), imageKb(image));
    Q_EMIT tileReady(key);
}

void TileService::failTile(QString key)
{
    m_pending.remove(key);
    // Noted before the signal, so a slot that calls want() at once doesn't start the tile again.
    m_failedUntil.insert(key, m_clock.elapsed() + kRetryMs);
    Q_EMIT tileFailed(key);
}
