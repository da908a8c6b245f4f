/*
 * Measures how fast brown noise renders into interleaved stereo buffers of 256, 512 and 4096
 * frames, reported per frame.
 */
#include "session/brown_noise_generator.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace halvane;

namespace {

// Cost of rendering brown noise into an interleaved stereo buffer, per frame, at typical device buffer sizes.
void BM_BrownNoiseRenderStereo(benchmark::State &state) {
    const int frames = static_cast<int>(state.range(0));
    BrownNoiseGenerator generator(1);
    // Two floats per frame for interleaved stereo: 512 frames need 1024 floats.
    std::vector<float> buffer(static_cast<size_t>(frames) * 2);
    for (auto _ : state) {
        generator.renderBrownNoise(buffer.data(), frames, 2);
        // Keeps the compiler from dropping the writes as unused.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    // Rate turned upside down: frames divided by time, inverted, gives the time per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrownNoiseRenderStereo)->Arg(256)->Arg(512)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
