#pragma once

#include "platform/linux/audio_module.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace halvane {

// The system's audio output through the audio module, loaded the first time a sound starts: until then no audio
// library is mapped. Without the module a start fails with "the audio module is missing" and one log line says where
// it was looked for; the dive goes on silently.
class ModuleAudioOutput final : public audio_module::Output {
public:
    // Looks for the module at each of `candidates` in turn (by default: standardCandidates()).
    explicit ModuleAudioOutput(std::optional<QStringList> candidates = std::nullopt);
    ~ModuleAudioOutput() override;

    bool start(AudioRenderSource &source, QString *errorDescription) override;
    void stop() override;
    void setVolume(float volume) override;
    float volume() const override { return m_volume; }
    bool isRunning() const override;
    int sampleRate() const override;

    bool isLoaded() const { return m_output != nullptr; }
    // Beside the program, in the package's private folder (<prefix>/lib/halvane) and where the build put it.
    static QStringList standardCandidates();

private:
    // The module's output, made once; false (logged once) when no candidate loads.
    bool load();

    QStringList m_candidates;
    std::unique_ptr<audio_module::Output> m_output;
    bool m_loadFailed = false;
    float m_volume = 1.0f;
};

} // namespace halvane
