// Cost per sample of the gain effect's signal path at 48 kHz in 64-sample stereo blocks,
// against a plain two-channel vector multiply.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/gain/GainCore.h"

namespace
{

constexpr double gainSampleRate = 48000.0;
constexpr int gainBlockSize = 64;

juce::AudioBuffer<float> gainMakeBlock()
{
    juce::AudioBuffer<float> block (2, gainBlockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < gainBlockSize; ++i)
            block.setSample (c, i, 0.25f * static_cast<float> ((i * (c + 3)) % 17) - 2.0f);
    return block;
}

void gainReportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * gainBlockSize);
    state.counters["per_sample"] =
        benchmark::Counter (gainBlockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The shipped project's setting: a static gain, no delay, full width, centre balance. */
void BM_GainCoreStatic (benchmark::State& state)
{
    vezu::GainCore core;
    core.setGainDecibels (-2.0f);
    core.prepare (gainSampleRate, gainBlockSize);
    auto block = gainMakeBlock();

    for (auto _ : state)
    {
        core.process (block, 0, gainBlockSize, {});
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    gainReportPerSample (state);
}
BENCHMARK (BM_GainCoreStatic);

/** Every stage busy: a gain ramp that never ends, delay, width and balance. */
void BM_GainCoreEverythingOn (benchmark::State& state)
{
    vezu::GainCore core;
    core.prepare (gainSampleRate, gainBlockSize);
    core.setDelayMilliseconds (5.0f);
    core.setWidthPercent (150.0f);
    core.setBalance (30.0f);
    core.setInvertPolarity (true);
    auto block = gainMakeBlock();

    bool loud = false;
    for (auto _ : state)
    {
        core.setGainDecibels (loud ? 0.0f : -6.0f); // flips before the 50 ms ramp ends
        loud = !loud;
        core.process (block, 0, gainBlockSize, {});
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    gainReportPerSample (state);
}
BENCHMARK (BM_GainCoreEverythingOn);

void BM_BaselineVectorMultiply (benchmark::State& state)
{
    auto block = gainMakeBlock();
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), 0.99f, gainBlockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    gainReportPerSample (state);
}
BENCHMARK (BM_BaselineVectorMultiply);

} // namespace
