#pragma once
// A sound sink for tests: keeps the files that would have been played and counts the beeps;
// files it is told to refuse fail with an error, as a broken file would.
#include "ui/Sound.h"

#include <QSet>
#include <QStringList>
#include <mutex>

class RecordingSound : public SoundSink {
public:
    bool play(const QString &file, QString *error) override
    {
        std::lock_guard guard(m_lock);
        if (m_refused.contains(file)) {
            if (error)
                *error = QStringLiteral("reproducción rechazada");
            return false;
        }
        m_played << file;
        return true;
    }
    void beep() override
    {
        std::lock_guard guard(m_lock);
        ++m_beeps;
    }

    QStringList played() const
    {
        std::lock_guard guard(m_lock);
        return m_played;
    }
    int beeps() const
    {
        std::lock_guard guard(m_lock);
        return m_beeps;
    }
    void refuse(const QString &file)
    {
        std::lock_guard guard(m_lock);
        m_refused.insert(file);
    }
    void clear()
    {
        std::lock_guard guard(m_lock);
        m_played.clear();
        m_beeps = 0;
    }

    static std::shared_ptr<RecordingSound> install()
    {
        auto p = std::make_shared<RecordingSound>();
        Sound::setSink(p);
        return p;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_played;
    int m_beeps = 0;
    QSet<QString> m_refused;
};
