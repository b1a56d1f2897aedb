// Cost per sample of the gain effect's signal path at 48 kHz in 64-sample stereo blocks,
// against a plain two-channel vector multiply.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "modules/dsp/gain/GainCore.h"

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

juce::AudioBuffer<float> makeBlock()
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, 0.25f * static_cast<float> ((i * (c + 3)) % 17) - 2.0f);
    return block;
}

void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["per_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The shipped project's setting: a static gain, no delay, full width, centre balance. */
void BM_GainCoreStatic (benchmark::State& state)
{
    vezu::GainCore core;
    core.setGainDecibels (-2.0f);
    core.prepare (sampleRate, blockSize);
    auto block = makeBlock();

    for (auto _ : state)
    {
        core.process (block, 0, blockSize, {});
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportPerSample (state);
}
BENCHMARK (BM_GainCoreStatic);

/** Every stage busy: a gain ramp that never ends, delay, width and balance. */
void BM_GainCoreEverythingOn (benchmark::State& state)
{
    vezu::GainCore core;
    core.prepare (sampleRate, blockSize);
    core.setDelayMilliseconds (5.0f);
    core.setWidthPercent (150.0f);
    core.setBalance (30.0f);
    core.setInvertPolarity (true);
    auto block = makeBlock();

    bool loud = false;
    for (auto _ : state)
    {
        core.setGainDecibels (loud ? 0.0f : -6.0f); // flips before the 50 ms ramp ends
        loud = !loud;
        core.process (block, 0, blockSize, {});
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportPerSample (state);
}
BENCHMARK (BM_GainCoreEverythingOn);

void BM_BaselineVectorMultiply (benchmark::State& state)
{
    auto block = makeBlock();
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), 0.99f, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportPerSample (state);
}
BENCHMARK (BM_BaselineVectorMultiply);

} // namespace
