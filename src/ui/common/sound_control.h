#pragma once

#include <QString>

namespace halvane {

// What the sound control of a running-dive screen shows: the noise playing, switched off, or unavailable because no
// audio output could be opened (then the control says so and offers nothing to press).
class SoundControl {
public:
    enum class State { playing, off, unavailable };

    static State state(bool isAudioPlaying, bool isAudioUnavailable) {
        if (isAudioPlaying)
            return State::playing;
        return isAudioUnavailable ? State::unavailable : State::off;
    }
    static QString symbol(State state) {
        return state == State::playing ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash");
    }
    // Tool tip and accessible name.
    static QString description(State state) {
        return state == State::unavailable ? QStringLiteral("Sound unavailable: no audio output was found")
                                           : QStringLiteral("Sound");
    }
    static bool isEnabled(State state) { return state != State::unavailable; }
    // Shown beside the symbol; empty when the symbol says it all.
    static QString label(State state) { return state == State::unavailable ? QStringLiteral("No sound") : QString(); }
};

} // namespace halvane
