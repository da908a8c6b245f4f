#pragma once

#include "platform/linux/audio_module.h"

#include <QObject>

#include <memory>

class QAudioSink;

namespace halvane {

class RenderDevice;

// AudioOutput over QAudioSink in pull mode on the default output device, stereo at the device's preferred rate. Lives
// in the audio module; its log lines go through the function the app hands it.
class QtAudioOutput final : public QObject, public audio_module::Output {
    Q_OBJECT
public:
    explicit QtAudioOutput(audio_module::LogLine log, QObject *parent = nullptr);
    ~QtAudioOutput() override;

    bool start(AudioRenderSource &source, QString *errorDescription) override;
    void stop() override;
    void setVolume(float volume) override;
    float volume() const override { return m_volume; }

    bool isRunning() const override;
    int sampleRate() const override;

private:
    void reportStop();

    audio_module::LogLine m_log;
    std::unique_ptr<RenderDevice> m_device;
    std::unique_ptr<QAudioSink> m_sink;
    float m_volume = 1.0f;
    bool m_reportedFailure = false;
};

} // namespace halvane
