// Cost of the equaliser and convolution modules per block: the equaliser with one and four
// bands, the convolution effect with a cabinet-sized and a room-sized response, each at 64-
// and 512-sample blocks, rendered through processEffectRange as the master frame calls it.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ModuleHostFixtures.h"

#include <cmath>
#include <memory>
#include <random>

namespace
{

constexpr double eqConvolutionModulesSampleRate = 48000.0;

juce::AudioBuffer<float> noiseBlock (int numSamples)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (2, numSamples);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, dist (rng));

    return b;
}

void curveEqModule (benchmark::State& state)
{
    const int numBands = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    vezu::test::RootChainHost mc{ 16 };
    vezu::CurveEq eq (mc.host(), "EQ");
    eq.prepareToPlay (eqConvolutionModulesSampleRate, blockSize);

    for (int i = 0; i < numBands; ++i)
        eq.addFilterBand (100.0 * std::pow (3.0, i), 2.0, -1);

    const auto input = noiseBlock (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        eq.processEffectRange (block, 0, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (curveEqModule)->ArgsProduct ({ { 1, 4 }, { 64, 512 } });

void convolutionModule (benchmark::State& state)
{
    const int length = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    vezu::test::RootChainHost mc{ 16 };
    vezu::ConvolutionEffect fx (mc.host(), "Convolution");
    fx.setAttribute (vezu::ConvolutionEffect::WetGain, 0.0f, juce::dontSendNotification);
    fx.setImpulseResponse (noiseBlock (length), eqConvolutionModulesSampleRate, "{PROJECT_FOLDER}bench.wav");
    fx.prepareToPlay (eqConvolutionModulesSampleRate, blockSize);

    const auto input = noiseBlock (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        fx.processEffectRange (block, 0, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (convolutionModule)->ArgsProduct ({ { 1024, 20045 }, { 64, 512 } });

} // namespace
