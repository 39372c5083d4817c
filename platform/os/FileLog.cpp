/*
 * Callers format each line on their own thread and put it in a queue; one worker, started by the
 * constructor, takes the lines out in order and writes them. m_lock guards the queue, m_stop and
 * m_busy, while m_opened is used only by the worker and needs no lock. m_wake tells the worker of
 * new lines or the stop, and m_idle tells flush() to check again.
 */
#include "FileLog.h"

#include "base/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")); }
} // namespace

FileLog::FileLog(QString folder, qint64 maxBytes)
    : m_folder(std::move(folder)), m_maxBytes(maxBytes)
{
    m_thread = std::thread([this] { run(); });
}

FileLog::~FileLog()
{
    {
        std::lock_guard guard(m_lock);
        // Set under the lock so the worker cannot miss it between its test and its sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QString FileLog::fileName(const QString &tag, int number)
{
    return QStringLiteral("%1.%2.log").arg(tag).arg(number, 2, 10, QLatin1Char('0'));
}

QString FileLog::formatLine(const QDateTime &when, quint64 threadId, const QString &level,
                            const QString &message, const QString &tag)
{
    // Message and tag go in with one arg() call, so a "%5" inside the message is not taken for a
    // placeholder.
    return QStringLiteral("%1[TID %2][%3] %4 [%5]")
        .arg(stamp(when))
        .arg(threadId, 8)
        .arg(level, -7)
        .arg(message, tag);
}

void FileLog::info(const QString &message, const QString &tag) { queue(QStringLiteral("INFO"), message, tag); }

void FileLog::error(const QString &message, const QString &tag) { queue(QStringLiteral("ERROR"), message, tag); }

void FileLog::queue(const QString &level, const QString &message, const QString &tag)
{
    const quint64 tid = static_cast<quint64>(::syscall(SYS_gettid));
    Item item{tag, formatLine(Clock::now(), tid, level, message, tag)};
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(item));
    }
    m_wake.notify_one();
}

void FileLog::flush()
{
    std::unique_lock guard(m_lock);
    // An empty queue is not enough: the last line may have been taken out but not yet written.
    m_idle.wait(guard, [this] { return m_queue.empty() && !m_busy; });
}

void FileLog::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
            // The stop counts only once the queue is empty, so lines queued before destruction are
            // still written.
            if (m_queue.empty()) {
                if (m_stop)
                    break;
                continue;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // Written without the lock, so callers can go on queueing during slow disk access.
        writeItem(item);
        {
            std::lock_guard guard(m_lock);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

void FileLog::writeItem(const Item &item)
{
    QDir dir(m_folder);
    const QString current = dir.filePath(fileName(item.tag, 0));
    QStringList markers;
    if (!m_opened.contains(item.tag)) {
        m_opened.append(item.tag);
        markers << QStringLiteral("#[START LOG %1]").arg(stamp(Clock::now()));
    }
    QFileInfo info(current);
    // The size is tested before writing, so a file can pass the limit by its last write.
    if (info.exists() && info.size() > m_maxBytes) {
        const QString previous = dir.filePath(fileName(item.tag, 1));
        // QFile::rename does not overwrite, so the older file has to go first.
        QFile::remove(previous);
        QFile::rename(current, previous);
        markers << QStringLiteral("#[ROTATE LOG %1]").arg(stamp(Clock::now()));
    }
    QFile f(current);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return; // a full or unwritable disk loses the line, never the caller
    for (const QString &m : markers)
        f.write(m.toUtf8() + '\n');
    f.write(item.line.toUtf8() + '\n');
}
