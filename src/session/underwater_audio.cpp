/*
 * Plays the dive's ambient sound: play opens the output with the brown-noise generator and fades
 * it in, and fadeOut steps the volume down, stops and runs a completion. Each fade is a row of
 * scheduler tasks whose ids sit in m_fadeSteps, while a fade-out's completion waits in
 * m_fadeCompletion. cancelFade abandons a fade and hands that completion back for the caller to
 * run or drop. Each new fade calls it first, so at most one fade is pending at a time.
 */
#include "session/underwater_audio.h"

#include "platform/log.h"

#include <QPointer>

#include <cmath>

namespace halvane {

QList<UnderwaterAudio::SoundType> UnderwaterAudio::allSoundTypes() {
    return {SoundType::brownNoise, SoundType::deepOcean, SoundType::rain, SoundType::silence};
}

QString UnderwaterAudio::rawValue(SoundType sound) {
    switch (sound) {
    case SoundType::brownNoise:
        return QStringLiteral("Brown Noise");
    case SoundType::deepOcean:
        return QStringLiteral("Deep Ocean");
    case SoundType::rain:
        return QStringLiteral("Rain");
    case SoundType::silence:
        return QStringLiteral("Silence");
    }
    // Reached only by a value outside the four enumerators; the empty string it gives matches no
    // raw value.
    return {};
}

std::optional<UnderwaterAudio::SoundType> UnderwaterAudio::soundTypeFromRawValue(const QString &raw) {
    for (SoundType sound : allSoundTypes()) {
        if (rawValue(sound) == raw)
            return sound;
    }
    return std::nullopt;
}

UnderwaterAudio::UnderwaterAudio(AudioOutput &output, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_output(output), m_scheduler(scheduler) {}

// Pending steps are cancelled before the output stops, and the completion runs last, once the
// sound is already off.
UnderwaterAudio::~UnderwaterAudio() {
    // A fade-out's completion is owed to its caller even when the player goes first.
    std::function<void()> completion = cancelFade();
    if (m_graphBuilt)
        m_output.stop();
    if (completion)
        completion();
}

void UnderwaterAudio::setVolume(float volume) {
    // For example 1.7 becomes 1 and -0.2 becomes 0. A fade-in under way keeps stepping toward the
    // volume it read when it began.
    const float v = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
    if (v != m_volume) {
        m_volume = v;
        emit volumeChanged(v);
    }
    if (m_graphBuilt)
        m_output.setVolume(m_volume);
}

void UnderwaterAudio::play(SoundType sound) {
    // A new play supersedes a fade-out still under way: the sound it was ending goes on, so its completion is
    // dropped rather than reporting a fade that did not happen.
    if (m_fade == Fade::out) {
        cancelFade();
        if (m_isPlaying && m_currentSound == sound) {
            // Resumes from where the fade-out got to: at volume 0.5, halfway down is 0.25, and it
            // climbs back to 0.5.
            fadeIn(fadeInDuration, m_graphBuilt ? m_output.volume() : 0.0f);
            return;
        }
    }
    if (m_isPlaying) {
        if (m_currentSound == sound)
            return;
        // A different sound: stop first, so the recursive call finds nothing playing and takes the
        // start path below.
        stop();
        setCurrentSound(sound);
        play(sound);
        return;
    }
    setCurrentSound(sound);
    // Silence is kept as the current sound but opens no output.
    if (sound == SoundType::silence) {
        setIsPlaying(false);
        return;
    }
    setupEngine();
    startEngine();
}

void UnderwaterAudio::setupEngine() {
    // Replaces a graph left from a failed start.
    if (m_graphBuilt)
        m_output.stop();
    m_graphBuilt = true;
    m_output.setVolume(m_volume);
}

void UnderwaterAudio::startEngine() {
    if (!m_graphBuilt)
        return;
    QString error;
    if (!m_output.start(m_generator, &error)) {
        Log::line(QStringLiteral("❌ Failed to start audio engine: ") + error);
        // On failure nothing fades, and isUnavailable stays raised until a later start succeeds.
        setIsPlaying(false);
        setUnavailable(true);
        return;
    }
    setUnavailable(false);
    setIsPlaying(true);
    Log::line(QStringLiteral("🔊 Audio engine started - ") + rawValue(m_currentSound));
    fadeIn(fadeInDuration, 0.0f);
}

void UnderwaterAudio::fadeIn(double duration, float from) {
    if (!m_isPlaying)
        return;
    cancelFade();
    const float target = m_volume;
    if (m_graphBuilt)
        m_output.setVolume(from);
    // 1.5 s over 50 steps puts the tasks 0.03 s apart, 51 in all (i runs from 0 to 50). Step i
    // sets from + (target - from) * i / 50, so going from 0 to 0.5, step 10 gives 0.1. A zero,
    // negative or non-finite duration schedules every step at once.
    const double step = std::isfinite(duration) && duration > 0 ? duration / fadeInSteps : 0.0;
    QPointer<UnderwaterAudio> self(this);
    m_fade = Fade::in;
    for (int i = 0; i <= fadeInSteps; ++i) {
        m_fadeSteps.append(m_scheduler.after(i * step, [self, i, from, target] {
            if (!self)
                return;
            if (self->m_graphBuilt)
                self->m_output.setVolume(from + (target - from) * static_cast<float>(i) / fadeInSteps);
            // The last step clears the fade state, so a later cancelFade has no spent ids to
            // cancel.
            if (i == fadeInSteps) {
                self->m_fade = Fade::none;
                self->m_fadeSteps.clear();
            }
        }));
    }
}

void UnderwaterAudio::fadeOut(double duration, std::function<void()> completion) {
    if (!m_isPlaying) {
        if (completion)
            completion();
        return;
    }
    // A fade-out replacing another one ends the same sound, so the earlier completion still runs, first.
    if (std::function<void()> earlier = cancelFade()) {
        completion = [earlier = std::move(earlier), later = std::move(completion)] {
            earlier();
            if (later)
                later();
        };
    }
    const float start = m_graphBuilt ? m_output.volume() : m_volume;
    // With a duration of 0.6, the steps are 0.02 s apart, 31 in all; step i sets (1 - i / 30) *
    // start, so starting from 0.5, step 15 gives 0.25.
    const double step = std::isfinite(duration) && duration > 0 ? duration / fadeOutSteps : 0.0;
    QPointer<UnderwaterAudio> self(this);
    m_fade = Fade::out;
    m_fadeCompletion = std::move(completion);
    for (int i = 0; i <= fadeOutSteps; ++i) {
        m_fadeSteps.append(m_scheduler.after(i * step, [self, i, start] {
            if (!self)
                return;
            if (self->m_graphBuilt)
                self->m_output.setVolume((1.0f - static_cast<float>(i) / fadeOutSteps) * start);
            if (i == fadeOutSteps) {
                // The completion is taken and the fade state cleared before stop(), so stop's own
                // cancelFade finds nothing and the completion runs exactly once, after the sound
                // has stopped.
                std::function<void()> done = std::move(self->m_fadeCompletion);
                self->m_fadeCompletion = nullptr;
                self->m_fade = Fade::none;
                self->m_fadeSteps.clear();
                self->stop();
                if (done)
                    done();
            }
        }));
    }
}

// Cancels every stored id and leaves the state idle; the completion comes back unrun, and the
// destructor, stop and a second fadeOut run it while play drops it.
std::function<void()> UnderwaterAudio::cancelFade() {
    for (Scheduler::TaskId id : std::as_const(m_fadeSteps))
        m_scheduler.cancel(id);
    m_fadeSteps.clear();
    m_fade = Fade::none;
    std::function<void()> completion = std::move(m_fadeCompletion);
    m_fadeCompletion = nullptr;
    return completion;
}

void UnderwaterAudio::stop() {
    // Stopping ends whatever fade was running; a fade-out's completion is then due, as its sound has ended.
    std::function<void()> completion = cancelFade();
    if (m_graphBuilt)
        m_output.stop();
    // Cleared so the next play builds the output again through setupEngine.
    m_graphBuilt = false;
    setIsPlaying(false);
    if (completion)
        completion();
}

void UnderwaterAudio::setUnavailable(bool unavailable) {
    if (m_isUnavailable == unavailable)
        return;
    m_isUnavailable = unavailable;
    emit isUnavailableChanged(unavailable);
}

void UnderwaterAudio::setIsPlaying(bool playing) {
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged(playing);
}

void UnderwaterAudio::setCurrentSound(SoundType sound) {
    if (m_currentSound == sound)
        return;
    m_currentSound = sound;
    emit currentSoundChanged(sound);
}

} // namespace halvane
