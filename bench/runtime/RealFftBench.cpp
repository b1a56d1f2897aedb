// One forward and one inverse real transform (split layout), FFTW against our own.
#include "runtime/fft/RealFft.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{

// Arguments: order, implementation (0: FFTW, 1: our own), layout (0: split, 1: interleaved).
void BM_RealFftPair (benchmark::State& state)
{
    const int order = static_cast<int> (state.range (0));
    const bool interleaved = state.range (2) != 0;
    auto fft = vezu::RealFft::create (order, state.range (1) == 0 ? vezu::RealFft::Implementation::fftw
                                                                  : vezu::RealFft::Implementation::portable);
    const int n = fft->getSize(), stride = fft->getSplitStride();

    auto signal = vezu::allocateAlignedFloats (n);
    // Room for two runs of stride floats: the split calls put one part at the start and the other
    // at stride, while the interleaved calls use the same buffer as a whole.
    auto spectrum = vezu::allocateAlignedFloats (2 * stride);
    // A fixed seed gives every combination of a given size the same input signal.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        signal[i] = dist (rng);

    // A forward and inverse pair multiplies the signal by n. Since each pass feeds its result to
    // the next, leaving out this factor would make the values grow until they overflow.
    const float scale = 1.0f / static_cast<float> (n);
    for (auto _ : state)
    {
        if (interleaved)
        {
            fft->forward (signal.get(), spectrum.get());
            fft->inverse (spectrum.get(), signal.get());
        }
        else
        {
            fft->forwardSplit (signal.get(), spectrum.get(), spectrum.get() + stride);
            fft->inverseSplit (spectrum.get(), spectrum.get() + stride, signal.get());
        }
        // This scaling is inside the timed loop, so it is part of each figure, equally for both
        // implementations and layouts.
        for (int i = 0; i < n; ++i)
            signal[i] *= scale;
        benchmark::DoNotOptimize (signal[0]);
    }
    state.SetItemsProcessed (state.iterations() * n);
}

// The product of the three lists gives 6 * 2 * 2 = 24 runs.
BENCHMARK (BM_RealFftPair)->ArgsProduct ({ { 7, 8, 10, 11, 14, 15 }, { 0, 1 }, { 0, 1 } });

} // namespace
