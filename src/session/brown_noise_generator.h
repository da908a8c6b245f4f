#pragma once

#include "platform/audio_output.h"

#include <QtGlobal>

#include <atomic>

namespace halvane {

// Brown noise: white noise through a one-pole low-pass filter, then a soft clip, so every sample stays below 0.7.
// Safe on a real-time thread: no allocation, no lock, its own random generator.
class BrownNoiseGenerator final : public AudioRenderSource {
public:
    static constexpr float stateDecay = 0.98f;
    static constexpr float whiteGain = 0.02f;
    static constexpr float drive = 3.5f;
    static constexpr float outputGain = 0.7f;

    // Seeded from the system's random source.
    BrownNoiseGenerator();
    // A fixed seed gives the same noise every time.
    explicit BrownNoiseGenerator(quint64 seed);

    // Writes the same sample into every channel of each frame and advances the filter once per frame.
    void renderBrownNoise(float *interleaved, int frames, int channels) noexcept;
    void render(float *interleaved, int frames, int channels) noexcept override {
        renderBrownNoise(interleaved, frames, channels);
    }

    // One filter step with the given white input (-1 to 1); returns the sample.
    float step(float white) noexcept {
        float state = m_state.load(std::memory_order_relaxed);
        const float sample = filter(state, white);
        m_state.store(state, std::memory_order_relaxed);
        return sample;
    }

    // A uniform draw from the closed range -1 to 1 on a grid of 2^24 steps.
    float nextWhite() noexcept;

    // tanh as a rational minimax fit, within 4e-7 of the exact value over all floats; a third of the cost of the
    // library call, which matters on the audio path.
    static float tanh(float x) noexcept {
        constexpr float limit = 7.90531110763549805f; // beyond this the fit is 1 to float precision
        x = x < -limit ? -limit : (x > limit ? limit : x);
        const float x2 = x * x;
        float p = -2.76076847742355e-16f;
        p = p * x2 + 2.00018790482477e-13f;
        p = p * x2 - 8.60467152213735e-11f;
        p = p * x2 + 5.12229709037114e-08f;
        p = p * x2 + 1.48572235717979e-05f;
        p = p * x2 + 6.37261928875436e-04f;
        p = p * x2 + 4.89352455891786e-03f;
        float q = 1.19825839466702e-06f;
        q = q * x2 + 1.18534705686654e-04f;
        q = q * x2 + 2.26843463243900e-03f;
        q = q * x2 + 4.89352518554385e-03f;
        return x * p / q;
    }

    float brownNoiseState() const { return m_state.load(std::memory_order_relaxed); }

private:
    static float filter(float &state, float white) noexcept {
        state = state * stateDecay + white * whiteGain;
        return tanh(state * drive) * outputGain;
    }

    quint64 m_rng;
    // Only the render path writes it while a stream runs; atomic so that reading it elsewhere is still defined.
    std::atomic<float> m_state{0.0f};
};

} // namespace halvane
