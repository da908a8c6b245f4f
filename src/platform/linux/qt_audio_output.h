#pragma once

#include "platform/audio_output.h"

#include <QObject>

#include <memory>

class QAudioSink;

namespace halvane {

class RenderDevice;

// AudioOutput over QAudioSink in pull mode on the default output device, stereo at the device's preferred rate.
class QtAudioOutput final : public QObject, public AudioOutput {
    Q_OBJECT
public:
    explicit QtAudioOutput(QObject *parent = nullptr);
    ~QtAudioOutput() override;

    bool start(AudioRenderSource &source, QString *errorDescription) override;
    void stop() override;
    void setVolume(float volume) override;
    float volume() const override { return m_volume; }

    bool isRunning() const;
    int sampleRate() const;

private:
    void reportStop();

    std::unique_ptr<RenderDevice> m_device;
    std::unique_ptr<QAudioSink> m_sink;
    float m_volume = 1.0f;
    bool m_reportedFailure = false;
};

} // namespace halvane
