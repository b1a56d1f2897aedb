// An equaliser band of ours against juce::dsp::IIR::Filter on the same stereo signal.
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/StaticBiquadSubType.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <random>

namespace
{

// Times one peak band against the framework's peak filter, and a pair of bands run one after the
// other against a joint pass. Each benchmark builds its filter and noise once, then per iteration
// copies the noise into a work buffer, filters it in place and reads back one output sample so the
// work can't be optimised away. Filter state carries on from one iteration to the next.
juce::AudioBuffer<float> makeNoise (int numSamples)
{
    // The fixed seed gives the same samples on each call, so the compared filters get equal input.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, dist (rng));
    return b;
}

// Blocks of 512 in pieces of 64, as the equaliser renders; arg 1 glides the gain throughout.
void BM_OurPeakBand (benchmark::State& state)
{
    vezu::MultiChannelFilter<vezu::StaticBiquadSubType> band;
    band.setSmoothingTime (0.28);
    band.setSampleRate (44100.0);
    band.setMode (vezu::StaticBiquadSubType::peak);
    band.setFrequency (200.0);
    band.setQ (0.62);
    band.setGain (2.4);

    const auto input = makeNoise (512);
    juce::AudioBuffer<float> work (2, 512);
    double gain = 1.0;

    for (auto _ : state)
    {
        // Filtering is in place, so without this copy each iteration would boost the last one's
        // output again.
        work.makeCopyOf (input, true);
        // Steps once per 512 samples: 1.01, 1.02 and so on until the gain has passed 3.0, then
        // back to 1.0 after some 200 iterations.
        if (state.range (0) != 0)
            band.setGain (gain = gain > 3.0 ? 1.0 : gain + 0.01);
        for (int start = 0; start < 512; start += 64)
        {
            vezu::FilterBlock block (work, start, 64);
            band.process (block);
        }
        benchmark::DoNotOptimize (work.getReadPointer (1)[511]);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

void BM_JucePeakFilter (benchmark::State& state)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    // One mono filter per channel, both reading the one shared state, so assigning through
    // *filter.state changes the coefficients of both channels.
    juce::dsp::ProcessorDuplicator<Filter, juce::dsp::IIR::Coefficients<float>> filter;
    *filter.state = *juce::dsp::IIR::Coefficients<float>::makePeakFilter (44100.0, 200.0f, 0.62f, 2.4f);
    filter.prepare ({ 44100.0, 512, 2 });

    const auto input = makeNoise (512);
    juce::AudioBuffer<float> work (2, 512);
    float gain = 1.0f;

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        if (state.range (0) != 0)
        {
            // Same steps as our band's glide. Each makePeakFilter call allocates a new coefficient
            // object, so with arg 1 that cost is part of the timing.
            gain = gain > 3.0f ? 1.0f : gain + 0.01f;
            *filter.state = *juce::dsp::IIR::Coefficients<float>::makePeakFilter (44100.0, 200.0f, 0.62f, gain);
        }
        juce::dsp::AudioBlock<float> block (work);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (work.getReadPointer (1)[511]);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

// Two settled bands in series on 64-sample stereo blocks: arg 0 one pass per band, arg 1 both
// bands in one pass (as the equaliser runs a pair of bands).
void BM_OurTwoPeakBands (benchmark::State& state)
{
    vezu::StaticBiquadSubType bands[2];
    for (int b = 0; b < 2; ++b)
    {
        bands[b].setMode (vezu::StaticBiquadSubType::peak);
        bands[b].reset (2);
        bands[b].setCoefficients (48000.0, b == 0 ? 82.0 : 1868.0, 1.2, 2.0);
    }

    const auto input = makeNoise (64);
    juce::AudioBuffer<float> work (2, 64);

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        if (state.range (0) != 0)
        {
            vezu::StaticBiquadSubType::processCascade (bands[0], bands[1], work, 0, 64);
        }
        else
        {
            bands[0].processSamples (work, 0, 64);
            bands[1].processSamples (work, 0, 64);
        }
        benchmark::DoNotOptimize (work.getReadPointer (1)[63]);
    }
    // Counts stereo frames: 64 per iteration, not 128.
    state.SetItemsProcessed (state.iterations() * 64);
}

BENCHMARK (BM_OurPeakBand)->Arg (0)->Arg (1);
BENCHMARK (BM_OurTwoPeakBands)->Arg (0)->Arg (1);
BENCHMARK (BM_JucePeakFilter)->Arg (0)->Arg (1);

} // namespace
