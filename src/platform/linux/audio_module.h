#pragma once

#include "platform/audio_output.h"

#include <QString>

// What the audio module (halvane-audio.so, Qt Multimedia and the sound server's libraries behind it) gives the app.
// It is loaded the first time a sound plays, so a run without sound never maps those libraries.
namespace halvane::audio_module {

// The module's output, with what its tests read besides the interface.
class Output : public AudioOutput {
public:
    virtual bool isRunning() const = 0;
    virtual int sampleRate() const = 0;
};

// Where the module writes its log lines (the app's log).
using LogLine = void (*)(const QString &line);

// The one symbol the module exports: a new output, owned by the caller, writing its log lines through `log`.
using Create = Output *(*)(LogLine log);
inline constexpr char createSymbol[] = "halvane_create_audio_output";
inline constexpr char fileName[] = "halvane-audio.so";

} // namespace halvane::audio_module
