/*
 * These tests check BrownNoiseGenerator. It draws seeded white values in [-1, 1] with nextWhite
 * and filters each one through step, a one-pole low-pass whose state is exposed by
 * brownNoiseState. It then soft-clips with its own tanh and scales to an output gain kept below
 * 0.7. renderBrownNoise performs one step per frame, writes that same sample to every channel of
 * an interleaved buffer, and carries the filter state from one call to the next. bandPower
 * measures the spectral slope: it evaluates one DFT bin over Hann-windowed blocks.
 */
#include "session/brown_noise_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace halvane;

namespace {

std::vector<float> renderStereo(BrownNoiseGenerator &generator, int frames) {
    // The buffer is pre-filled with NaN, so any sample that rendering leaves unwritten fails the
    // isfinite check at 432.
    std::vector<float> out(static_cast<size_t>(frames) * 2, std::nanf(""));
    generator.renderBrownNoise(out.data(), frames, 2);
    return out;
}

// Mean power of `signal` at `frequency` (cycles per sample), from Hann-windowed blocks.
double bandPower(const std::vector<float> &signal, int blockSize, double frequency) {
    double total = 0;
    int blocks = 0;
    // Only whole blocks count, and any tail is dropped. A signal shorter than one block leaves
    // blocks at 0, so the result is 0/0, which is NaN.
    for (size_t start = 0; start + static_cast<size_t>(blockSize) <= signal.size(); start += blockSize, ++blocks) {
        double re = 0, im = 0;
        for (int n = 0; n < blockSize; ++n) {
            // The Hann window is zero at both ends of the block, which limits leakage from the
            // strong low frequencies into the higher bins being compared.
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / (blockSize - 1));
            const double x = signal[start + static_cast<size_t>(n)] * window;
            // Correlating with cos and −sin gives the real and imaginary parts of one DFT bin.
            // re²+im² at 419 is that bin's power.
            re += x * std::cos(2 * std::numbers::pi * frequency * n);
            im -= x * std::sin(2 * std::numbers::pi * frequency * n);
        }
        total += re * re + im * im;
    }
    return total / blocks;
}

TEST(BrownNoiseGenerator, SamplesAreFiniteBelowTheOutputGainAndEqualOnBothChannels) {
    BrownNoiseGenerator generator(7);
    double sumSquares = 0;
    float peak = 0;
    // Ten seconds at 48 kHz is 480,000 stereo frames from seed 7.
    const int frames = 48000 * 10;
    const std::vector<float> out = renderStereo(generator, frames);
    for (int f = 0; f < frames; ++f) {
        const float left = out[2 * static_cast<size_t>(f)];
        ASSERT_TRUE(std::isfinite(left)) << "frame " << f;
        // Both channels must match exactly, with no per-channel noise.
        ASSERT_EQ(left, out[2 * static_cast<size_t>(f) + 1]) << "frame " << f;
        peak = std::max(peak, std::abs(left));
        sumSquares += double(left) * left;
    }
    EXPECT_LT(peak, 0.7f);
    const double rms = std::sqrt(sumSquares / frames);
    // Audible, not silent, and not pinned at the clip.
    EXPECT_GT(rms, 0.05);
    EXPECT_LT(rms, 0.5);
}

TEST(BrownNoiseGenerator, WhiteDrawsCoverTheClosedRangeEvenly) {
    BrownNoiseGenerator generator(11);
    // With a million draws, the mean and the share of negative draws must each come within 0.005
    // of their ideal, and both ends of the range must be reached to within 0.001.
    const int draws = 1'000'000;
    double sum = 0;
    float low = 1, high = -1;
    int negative = 0;
    for (int i = 0; i < draws; ++i) {
        const float w = generator.nextWhite();
        ASSERT_GE(w, -1.0f);
        ASSERT_LE(w, 1.0f);
        sum += w;
        low = std::min(low, w);
        high = std::max(high, w);
        negative += w < 0;
    }
    EXPECT_NEAR(sum / draws, 0.0, 0.005);
    EXPECT_LT(low, -0.999f);
    EXPECT_GT(high, 0.999f);
    EXPECT_NEAR(double(negative) / draws, 0.5, 0.005);
}

TEST(BrownNoiseGenerator, LowFrequenciesCarryMostOfTheEnergy) {
    BrownNoiseGenerator generator(3);
    const int rate = 48000;
    const std::vector<float> stereo = renderStereo(generator, rate * 4);
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = stereo[2 * i];

    // Blocks of 4,800 samples at 48 kHz give 10 Hz bins, so 50, 500, 2,000 and 8,000 Hz fall
    // exactly on bins. The four seconds hold 40 blocks.
    const int block = rate / 10; // 10 Hz resolution
    const double p50 = bandPower(mono, block, 50.0 / rate);
    const double p500 = bandPower(mono, block, 500.0 / rate);
    const double p2k = bandPower(mono, block, 2000.0 / rate);
    const double p8k = bandPower(mono, block, 8000.0 / rate);
    // A one-pole filter falls about 6 dB per octave above its corner (about 150 Hz here).
    EXPECT_GT(p50, 5 * p500);
    EXPECT_GT(p500, 5 * p2k);
    EXPECT_GT(p2k, 2 * p8k);
    // A ratio of 1000 is 30 dB between 50 Hz and 8 kHz.
    EXPECT_GT(p50, 1000 * p8k);

    // Steps between neighbouring samples are small next to the signal itself: no white hiss on top.
    double signal = 0, diff = 0;
    for (size_t i = 1; i < mono.size(); ++i) {
        signal += double(mono[i]) * mono[i];
        diff += double(mono[i] - mono[i - 1]) * (mono[i] - mono[i - 1]);
    }
    // The energy of the sample-to-sample differences must stay under a tenth of the signal's
    // energy.
    EXPECT_LT(diff, 0.1 * signal);
}

TEST(BrownNoiseGenerator, SameSeedSameNoiseAndOneFilterStepPerFrame) {
    BrownNoiseGenerator a(42), b(42), c(43);
    const std::vector<float> first = renderStereo(a, 512);
    EXPECT_EQ(first, renderStereo(b, 512));
    EXPECT_NE(first, renderStereo(c, 512));

    // Rendering equals stepping the filter by hand once per frame with the same draws.
    BrownNoiseGenerator rendered(5), stepped(5);
    const std::vector<float> block = renderStereo(rendered, 512);
    // One step on one fresh draw per frame reproduces the rendered left channel bit for bit. So
    // rendering uses exactly one draw and one step per frame.
    for (int f = 0; f < 512; ++f)
        ASSERT_EQ(stepped.step(stepped.nextWhite()), block[2 * static_cast<size_t>(f)]) << "frame " << f;
    EXPECT_EQ(rendered.brownNoiseState(), stepped.brownNoiseState());
    // A non-zero state shows that the filter actually moved from where it started.
    EXPECT_NE(rendered.brownNoiseState(), 0.0f);

    // The state carries over from one call to the next.
    BrownNoiseGenerator whole(9), split(9);
    // Rendering 100 frames and then 412 must equal rendering 512 frames in one call, which holds
    // only if the filter state carries across calls.
    std::vector<float> joined = renderStereo(split, 100);
    const std::vector<float> rest = renderStereo(split, 412);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(renderStereo(whole, 512), joined);
}

TEST(BrownNoiseGenerator, ConstantFullWhiteInputSettlesJustBelowTheOutputGain) {
    BrownNoiseGenerator generator(1);
    float sample = 0;
    // A constant input of 1.0 drives the state to 1 within 1e-4. The sample then settles at
    // tanh(3.5)·0.7, which is still under 0.7.
    for (int i = 0; i < 2000; ++i)
        sample = generator.step(1.0f);
    EXPECT_NEAR(generator.brownNoiseState(), 1.0f, 1e-4f);
    EXPECT_NEAR(sample, std::tanh(3.5f) * 0.7f, 1e-5f);
    EXPECT_LT(sample, 0.7f);
}

TEST(BrownNoiseGenerator, SoftClipFollowsTanhClosely) {
    double worst = 0;
    // The test scans [-20, 20] in steps of 0.001 and keeps the largest gap from the
    // double-precision tanh.
    for (float x = -20.0f; x <= 20.0f; x += 1.0e-3f)
        worst = std::max(worst, std::abs(double(BrownNoiseGenerator::tanh(x)) - std::tanh(double(x))));
    EXPECT_LT(worst, 4e-7);
    EXPECT_EQ(BrownNoiseGenerator::tanh(0.0f), 0.0f);
    // Even huge inputs must stay within [-1, 1].
    EXPECT_LE(BrownNoiseGenerator::tanh(1e30f), 1.0f);
    EXPECT_GE(BrownNoiseGenerator::tanh(-1e30f), -1.0f);
}

TEST(BrownNoiseGenerator, EveryChannelLayoutCarriesTheSameSamples) {
    BrownNoiseGenerator stereo(8), mono(8), surround(8);
    const std::vector<float> twoChannels = renderStereo(stereo, 200); // longer than one internal block
    // Mono and six-channel buffers are rendered from the same seed as the stereo one, and every
    // channel must hold the stereo left sample.
    std::vector<float> one(200), six(200 * 6);
    mono.renderBrownNoise(one.data(), 200, 1);
    surround.renderBrownNoise(six.data(), 200, 6);
    for (size_t f = 0; f < 200; ++f) {
        ASSERT_EQ(one[f], twoChannels[2 * f]);
        for (size_t c = 0; c < 6; ++c)
            ASSERT_EQ(six[6 * f + c], one[f]);
    }
}

TEST(BrownNoiseGenerator, RenderIgnoresEmptyRequests) {
    BrownNoiseGenerator generator(2);
    float untouched = 123.0f;
    // Zero frames, or a null buffer, must leave the buffer untouched. The state still being 0
    // shows that neither call stepped the filter.
    generator.renderBrownNoise(&untouched, 0, 2);
    generator.renderBrownNoise(nullptr, 16, 2);
    EXPECT_EQ(untouched, 123.0f);
    EXPECT_EQ(generator.brownNoiseState(), 0.0f);
}

} // namespace
