#pragma once
// The process-wide tile loader that every map shares: one network manager with a global cap on
// requests in flight, one disk cache folder and one memory cache of decoded tiles.
#include "TileSource.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>

class QNetworkAccessManager;
class QNetworkReply;

class TileService : public QObject {
    Q_OBJECT
public:
    struct Request {
        TileSource source;
        int z = 0;
        int x = 0;
        int y = 0;
    };

    // Created on first use, owned by the application object.
    static TileService &shared();
    static TileService *existing();
    static QString tileKey(const TileSource &source, int z, int x, int y);

    ~TileService() override;

    // Folder of the disk cache (one subfolder per source); by default `Cache` beside the
    // executable.
    void setCacheFolder(const QString &path);
    QString cacheFolder() const;
    void setMaxConcurrentRequests(int count);
    int maxConcurrentRequests() const { return m_cap; }
    // Offline: tiles come from memory and disk only.
    void setOffline(bool offline);
    bool isOffline() const { return m_offline; }

    // The tile when it is in memory, else a null image.
    QImage cached(const QString &key) const;
    // Replaces the tiles `owner` waits for, the most wanted first. Tiles not in memory are read
    // from the disk cache or fetched; waits nobody holds any more are dropped before they start.
    void want(const QObject *owner, const QList<Request> &tiles);
    void release(const QObject *owner);
    void clearMemory();
    // Forgets failed tiles so that they are asked for again.
    void clearFailures();

    // Network requests (tiles and sessions) started since creation.
    int networkRequestCount() const { return m_requestCount; }
    int pendingCount() const { return int(m_pending.size()); }

Q_SIGNALS:
    // The tile is now in memory.
    void tileReady(const QString &key);
    // The tile could not be had; it is not asked for again for a while.
    void tileFailed(const QString &key);

private:
    enum class Stage { Queued, Disk, NetQueued, Net, Decode };
    struct Pending {
        Request request;
        Stage stage = Stage::Queued;
        quint64 seq = 0;
        QSet<const QObject *> owners;
    };
    struct Session {
        QString token;
        qint64 expiresAt = 0;  // seconds since the epoch
        bool requesting = false;
        qint64 failedUntil = 0; // ms of m_clock
    };

    explicit TileService(QObject *parent);
    QString tilePath(const Request &r) const;
    void scheduleDispatch();
    void dispatch();
    void startDisk(const QString &key, Pending &p);
    void startNetwork(const QString &key, Pending &p, const QString &session);
    void startSession(const TileSource &source);
    void finishTile(QString key, const QImage &image);
    // By value: callers pass keys that live in the entries these remove.
    void failTile(QString key);
    bool sessionValid(const Session &s) const;
    QNetworkAccessManager *network();

    QHash<QString, Pending> m_pending;
    QHash<const QObject *, QSet<QString>> m_wanted;
    QCache<QString, QImage> m_memory;
    QHash<QString, qint64> m_failedUntil;
    QHash<QString, Session> m_sessions;
    QNetworkAccessManager *m_net = nullptr;
    QThreadPool m_pool;
    QElapsedTimer m_clock;
    QString m_folder;
    quint64 m_seq = 0;
    int m_active = 0;
    int m_cap = 6;
    int m_requestCount = 0;
    bool m_offline = false;
    bool m_dispatchQueued = false;
};
