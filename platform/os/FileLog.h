#pragma once
// Rotating text log: one file per tag in one folder, named "{tag}.{number}.log" (00 is the file
// being written, 01 the one before it). Lines are queued and written by a thread of its own.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class FileLog {
public:
    explicit FileLog(QString folder, qint64 maxBytes = 5000 * 1024);
    ~FileLog();
    FileLog(const FileLog &) = delete;
    FileLog &operator=(const FileLog &) = delete;

    // Queues one line at information (or error) level; the time and thread are taken now.
    void info(const QString &message, const QString &tag);
    void error(const QString &message, const QString &tag);
    // Blocks until every queued line is on disk.
    void flush();

    const QString &folder() const { return m_folder; }
    static QString fileName(const QString &tag, int number);
    // "{timestamp}[TID {threadid}][{loglevel}] {message} [{tag}]"
    static QString formatLine(const QDateTime &when, quint64 threadId, const QString &level,
                              const QString &message, const QString &tag);

private:
    struct Item {
        QString tag;
        QString line;
    };
    void queue(const QString &level, const QString &message, const QString &tag);
    void run();
    void writeItem(const Item &item);

    QString m_folder;
    qint64 m_maxBytes;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_queue;
    bool m_stop = false;
    bool m_busy = false;
    QStringList m_opened; // tags whose file got a start marker in this run
    std::thread m_thread;
};
