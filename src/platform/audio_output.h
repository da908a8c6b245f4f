#pragma once

#include <QString>

namespace halvane {

// What an audio output pulls its samples from.
class AudioRenderSource {
public:
    virtual ~AudioRenderSource() = default;

    // Fills `frames` interleaved frames of `channels` 32-bit float samples. Runs on the audio path: it must not
    // allocate, take a lock, do input or output or wait for another thread.
    virtual void render(float *interleaved, int frames, int channels) noexcept = 0;
};

// The system's audio output with a render callback: once started it pulls stereo frames from the source until
// stopped. The volume is linear, 0 to 1, applied at once and kept across starts.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling from `source`, replacing any running stream. False, with a short description of why, when no
    // output can be opened; nothing runs then. The source must outlive the stream (until stop() or the next start()).
    virtual bool start(AudioRenderSource &source, QString *errorDescription) = 0;
    // Stops the stream; the source is no longer called afterwards. Harmless when nothing runs.
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
};

} // namespace halvane
