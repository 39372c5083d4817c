#pragma once
// Spoken notices. The default sink speaks through Qt TextToSpeech on a thread of its own and
// queues notices instead of speaking them over each other; tests install a recording sink.
#include <QString>
#include <memory>

class SpeechSink {
public:
    virtual ~SpeechSink() = default;
    // Queues `text`; returns at once.
    virtual void say(const QString &text) = 0;
};

namespace Speech {
SpeechSink &sink();
void setSink(std::shared_ptr<SpeechSink> sink);
// Stops the default speaker's thread (program end).
void shutdown();
} // namespace Speech
