/*
 * Speaks notices on a separate thread through one shared sink, made on first use unless setSink
 * installed another. A call to say posts the text to the speaker object's event queue and the
 * engine does the rest there. At program end, shutdown drops the sink.
 */
#include "Speech.h"

#include <QCoreApplication>
#include <QTextToSpeech>
#include <QThread>
#include <mutex>

namespace {

// Lives on its own thread; notices wait in the thread's event queue.
class Speaker : public QObject {
public:
    void speak(const QString &text)
    {
        // Created on the first notice rather than in a constructor, so the engine belongs to the
        // speech thread.
        if (!m_tts) {
            m_tts = new QTextToSpeech(this);
            m_tts->setVolume(1.0);
            m_tts->setRate(0.1);
        }
        if (m_tts->state() == QTextToSpeech::Error)
            return;
        m_tts->say(text);
        // Speak one notice at a time: wait until this one is done.
        while (m_tts->state() == QTextToSpeech::Speaking) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }

private:
    QTextToSpeech *m_tts = nullptr;
};

class TtsSink : public SpeechSink {
public:
    TtsSink()
    {
        // It has no parent, because Qt refuses to move an object with a parent to another thread.
        m_speaker = new Speaker;
        m_speaker->moveToThread(&m_thread);
        // Frees the speaker in its own thread as that thread ends.
        QObject::connect(&m_thread, &QThread::finished, m_speaker, &QObject::deleteLater);
        m_thread.setObjectName(QStringLiteral("speech"));
        m_thread.start();
    }
    ~TtsSink() override
    {
        m_thread.quit();
        m_thread.wait(3000);
    }
    void say(const QString &text) override
    {
        Speaker *s = m_speaker;
        QMetaObject::invokeMethod(s, [s, text] { s->speak(text); }, Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    Speaker *m_speaker = nullptr;
};

std::mutex g_lock;
std::shared_ptr<SpeechSink> g_sink;

} // namespace

SpeechSink &Speech::sink()
{
    std::lock_guard guard(g_lock);
    if (!g_sink)
        g_sink = std::make_shared<TtsSink>();
    return *g_sink;
}

void Speech::setSink(std::shared_ptr<SpeechSink> sink)
{
    std::lock_guard guard(g_lock);
    g_sink = std::move(sink);
}

void Speech::shutdown()
{
    // A later call to sink would create a new speaker.
    std::lock_guard guard(g_lock);
    g_sink.reset();
}
