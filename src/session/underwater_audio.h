#pragma once

#include "platform/audio_output.h"
#include "platform/scheduler.h"
#include "session/brown_noise_generator.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// The ambient sound of a dive: generated brown noise with fades, played through the system's audio output.
class UnderwaterAudio final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(SoundType currentSound READ currentSound NOTIFY currentSoundChanged)
    Q_PROPERTY(bool isUnavailable READ isUnavailable NOTIFY isUnavailableChanged)

public:
    // Every sound but silence is the same brown noise.
    enum class SoundType { brownNoise, deepOcean, rain, silence };
    Q_ENUM(SoundType)

    static QList<SoundType> allSoundTypes();
    static QString rawValue(SoundType sound);
    // Exact, case-sensitive match of the raw value; anything else is no sound type.
    static std::optional<SoundType> soundTypeFromRawValue(const QString &raw);

    static constexpr double fadeInDuration = 1.5;
    static constexpr int fadeInSteps = 50;
    static constexpr int fadeOutSteps = 30;

    UnderwaterAudio(AudioOutput &output, Scheduler &scheduler, QObject *parent = nullptr);
    ~UnderwaterAudio() override;

    bool isPlaying() const { return m_isPlaying; }
    float volume() const { return m_volume; }
    SoundType currentSound() const { return m_currentSound; }
    // The last start found no audio output to open (no device, no sound server); the next successful start clears it.
    bool isUnavailable() const { return m_isUnavailable; }

    void play(SoundType sound);
    // Clamped to 0...1 (not a number gives 1); reaches the output at once, even during a fade.
    void setVolume(float volume);
    // Fades to silence over `duration` seconds, then stops and runs `completion`. When nothing plays the completion
    // runs at once.
    void fadeOut(double duration, std::function<void()> completion = {});

    const BrownNoiseGenerator &generator() const { return m_generator; }

signals:
    void isPlayingChanged(bool isPlaying);
    void volumeChanged(float volume);
    void currentSoundChanged(halvane::UnderwaterAudio::SoundType currentSound);
    void isUnavailableChanged(bool isUnavailable);

private:
    enum class Fade { none, in, out };

    void stop();
    void setupEngine();
    void startEngine();
    void fadeIn(double duration, float from);
    // Drops the steps of a pending fade; hands back a pending fade-out's completion, which has not run.
    std::function<void()> cancelFade();
    void setIsPlaying(bool playing);
    void setCurrentSound(SoundType sound);
    void setUnavailable(bool unavailable);

    AudioOutput &m_output;
    Scheduler &m_scheduler;
    BrownNoiseGenerator m_generator;
    bool m_isPlaying = false;
    bool m_isUnavailable = false;
    float m_volume = 0.5f;
    SoundType m_currentSound = SoundType::brownNoise;
    // The output stands in for the audio graph: built means its volume is ours to step.
    bool m_graphBuilt = false;
    Fade m_fade = Fade::none;
    QList<Scheduler::TaskId> m_fadeSteps;
    std::function<void()> m_fadeCompletion;
};

} // namespace halvane
