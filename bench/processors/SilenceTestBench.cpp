// The engine's silence test on stereo 512-sample blocks against JUCE's per-channel
// findMinAndMax, for a silent block (the whole block is read) and a block loud at its end.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "processors/effects/EffectProcessor.h"

namespace
{

constexpr int silenceTestBlockSize = 512;

juce::AudioBuffer<float> silenceTestMakeBlock (bool loudAtEnd)
{
    juce::AudioBuffer<float> b (2, silenceTestBlockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < silenceTestBlockSize; ++i)
            b.setSample (c, i, 1.0e-6f * static_cast<float> ((i * (c + 3)) % 17 - 8));

    if (loudAtEnd)
        b.setSample (1, silenceTestBlockSize - 1, 0.5f);

    return b;
}

bool juceSilent (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto r = juce::FloatVectorOperations::findMinAndMax (b.getReadPointer (c), silenceTestBlockSize);

        if (juce::jmax (-r.getStart(), r.getEnd()) > vezu::EffectProcessor::silenceThreshold)
            return false;
    }

    return true;
}

void BM_SilenceTest (benchmark::State& state)
{
    const auto b = silenceTestMakeBlock (state.range (0) != 0);

    for (auto _ : state)
        benchmark::DoNotOptimize (vezu::EffectProcessor::isSilent (b, 0, silenceTestBlockSize));

    state.SetItemsProcessed (state.iterations() * silenceTestBlockSize);
}

void BM_FindMinAndMax (benchmark::State& state)
{
    const auto b = silenceTestMakeBlock (state.range (0) != 0);

    for (auto _ : state)
        benchmark::DoNotOptimize (juceSilent (b));

    state.SetItemsProcessed (state.iterations() * silenceTestBlockSize);
}

BENCHMARK (BM_SilenceTest)->ArgName ("loudAtEnd")->Arg (0)->Arg (1);
BENCHMARK (BM_FindMinAndMax)->ArgName ("loudAtEnd")->Arg (0)->Arg (1);

} // namespace
