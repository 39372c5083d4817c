#pragma once
// Alert sounds: WAV files played one at a time (a new sound stops the one playing) and the
// system beep. The default sink plays through Qt Multimedia on the user-interface thread; tests
// install a recording sink.
#include <QString>
#include <memory>

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // Stops the sound playing and starts `file`; returns at once. False, with the reason in
    // `error`, when the file cannot be played.
    virtual bool play(const QString &file, QString *error) = 0;
    // The system's default beep.
    virtual void beep() = 0;
};

namespace Sound {
SoundSink &sink();
// Installs another sink; nullptr restores the default one.
void setSink(std::shared_ptr<SoundSink> sink);
// True when `file` starts like a PCM WAV file (RIFF, WAVE, a format chunk); the reason otherwise.
bool isWav(const QString &file, QString *error = nullptr);
} // namespace Sound
