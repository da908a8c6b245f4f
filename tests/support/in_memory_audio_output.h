#pragma once

#include "platform/audio_output.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane::test {

// Records what the player asks of the output and lets a test pull frames as the audio device would.
class InMemoryAudioOutput final : public AudioOutput {
public:
    bool start(AudioRenderSource &source, QString *errorDescription) override {
        ++startCount;
        m_source = nullptr;
        if (failure) {
            if (errorDescription)
                *errorDescription = *failure;
            return false;
        }
        m_source = &source;
        return true;
    }
    void stop() override {
        ++stopCount;
        m_source = nullptr;
    }
    void setVolume(float volume) override {
        m_volume = volume;
        volumeHistory.append(volume);
    }
    float volume() const override { return m_volume; }

    bool isRunning() const { return m_source != nullptr; }
    // Interleaved samples of `frames` frames; empty while nothing runs.
    QList<float> pull(int frames, int channels = 2) {
        QList<float> samples;
        if (!m_source)
            return samples;
        samples.resize(static_cast<qsizetype>(frames) * channels);
        m_source->render(samples.data(), frames, channels);
        return samples;
    }

    std::optional<QString> failure; // set to make every start fail with this description
    int startCount = 0;
    int stopCount = 0;
    QList<float> volumeHistory;

private:
    AudioRenderSource *m_source = nullptr;
    float m_volume = 1.0f;
};

} // namespace halvane::test
