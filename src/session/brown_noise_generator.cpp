#include "session/brown_noise_generator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace halvane {

namespace {

// splitmix64: tiny state, good enough spread for audio noise, and cheap enough for every frame.
inline quint64 nextRandom(quint64 &state) noexcept {
    quint64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr quint64 gridSteps = 1ULL << 24;

inline float whiteFrom(quint64 &rng) noexcept {
    // Maps the top 32 random bits onto 0 ... 2^24 inclusive.
    const quint64 r = ((nextRandom(rng) >> 32) * (gridSteps + 1)) >> 32;
    return static_cast<float>(r) * (2.0f / static_cast<float>(gridSteps)) - 1.0f;
}

} // namespace

BrownNoiseGenerator::BrownNoiseGenerator() : m_rng(QRandomGenerator::system()->generate64()) {}

BrownNoiseGenerator::BrownNoiseGenerator(quint64 seed) : m_rng(seed) {}

float BrownNoiseGenerator::nextWhite() noexcept {
    return whiteFrom(m_rng);
}

void BrownNoiseGenerator::renderBrownNoise(float *interleaved, int frames, int channels) noexcept {
    if (!interleaved || frames <= 0 || channels <= 0)
        return;
    // Kept in registers for the call and stored once: nothing can observe the state in between. The filter runs
    // first over a block, then the soft clip, which has no dependency between frames and so vectorises.
    quint64 rng = m_rng;
    float state = m_state.load(std::memory_order_relaxed);
    constexpr int block = 64;
    float states[block] = {}; // the tail of a short last block is clipped too, harmlessly
    for (int first = 0; first < frames; first += block) {
        const int n = std::min(block, frames - first);
        for (int i = 0; i < n; ++i) {
            state = state * stateDecay + whiteFrom(rng) * whiteGain;
            states[i] = state;
        }
        for (int i = 0; i < block; ++i)
            states[i] = tanh(states[i] * drive) * outputGain;
        float *out = interleaved + static_cast<ptrdiff_t>(first) * channels;
        if (channels == 2) {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = states[i];
                out[2 * i + 1] = states[i];
            }
        } else {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    out[i * channels + c] = states[i];
        }
    }
    m_rng = rng;
    m_state.store(state, std::memory_order_relaxed);
}

} // namespace halvane
