/*
 * Plays WAV files and beeps through one shared sink, created on first use or installed by setSink.
 * The default sink checks a file's header, then reuses a single effect object for each sound.
 */
#include "Sound.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <mutex>

namespace {

class MultimediaSink : public SoundSink {
public:
    bool play(const QString &file, QString *error) override
    {
        // Checked before the effect is touched, so a refused file does not interrupt the sound
        // playing.
        if (!Sound::isWav(file, error))
            return false;
        // Owned by the application, so it goes before the audio system does.
        if (!m_effect)
            m_effect = new QSoundEffect(QCoreApplication::instance());
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(file));
        m_effect->play();
        return true;
    }

    void beep() override { QApplication::beep(); }

private:
    // Becomes null when the application deletes the effect, so no dangling pointer is left.
    QPointer<QSoundEffect> m_effect;
};

std::mutex g_lock;
std::shared_ptr<SoundSink> g_sink;

} // namespace

SoundSink &Sound::sink()
{
    std::lock_guard guard(g_lock);
    if (!g_sink)
        g_sink = std::make_shared<MultimediaSink>();
    return *g_sink;
}

void Sound::setSink(std::shared_ptr<SoundSink> sink)
{
    std::lock_guard guard(g_lock);
    g_sink = std::move(sink);
}

bool Sound::isWav(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray head = f.read(16);
    // Bytes 4 to 7 hold the RIFF size and are not compared.
    if (head.size() < 16 || !head.startsWith("RIFF") || head.mid(8, 8) != "WAVEfmt ") {
        if (error)
            *error = QStringLiteral("no es un archivo WAV");
        return false;
    }
    return true;
}
