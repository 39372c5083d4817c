/*
 * Stands in for the speech output and collects the texts under a lock, so that a test can read
 * them while another thread speaks.
 */
#pragma once
// A speech sink for tests: keeps what would have been spoken.
#include "ui/Speech.h"

#include <QStringList>
#include <mutex>

class RecordingSpeech : public SpeechSink {
public:
    void say(const QString &text) override
    {
        std::lock_guard guard(m_lock);
        m_said << text;
    }
    QStringList said() const
    {
        std::lock_guard guard(m_lock);
        return m_said;
    }

    // Makes a new sink with an empty list and sets it as the current one; the test keeps the
    // pointer to read `said()`.
    static std::shared_ptr<RecordingSpeech> install()
    {
        auto p = std::make_shared<RecordingSpeech>();
        Speech::setSink(p);
        return p;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_said;
};
