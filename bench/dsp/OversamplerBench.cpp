// The half-band oversampler against juce::dsp::Oversampling (normal quality, polyphase IIR, the
// same samples) up- and down-sampling the same stereo 64-sample blocks at 48 kHz, at each
// factor. Second argument 1: a one-pole high-pass inside the up-sampling and a high-pass and a
// low-pass inside the down-sampling, as the preamp's shaper runs them (the baseline then runs
// the same filters apart). ratio: ours over the framework's, both timed in the same run.
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/utility/HalfBandOversampler.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

constexpr int oversamplerBlock = 64;
constexpr double oversamplerRate = 48000.0;

// 64 blocks of a sine pair, copied in before each block (a shaper's output would feed the
// next block the same way).
struct OversamplerInput
{
    OversamplerInput() : table (2, oversamplerBlock * 64)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < table.getNumSamples(); ++i)
                table.setSample (c, i, 0.5f * std::sin (0.05f * (float) i + (float) c));
    }

    void copyInto (juce::AudioBuffer<float>& b, benchmark::IterationCount block) const
    {
        const auto start = (int) (block % 64) * oversamplerBlock;

        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, table, c, start, oversamplerBlock);
    }

    juce::AudioBuffer<float> table;
};

struct OversamplerFilters
{
    explicit OversamplerFilters (int factor)
    {
        head.setMode (1);
        head.setCoefficients (oversamplerRate * factor, 40.0, 1.0, 0.0);
        tail[0].setMode (1);
        tail[0].setCoefficients (oversamplerRate, 20.0, 1.0, 0.0);
        tail[1].setMode (0);
        tail[1].setCoefficients (oversamplerRate, 8000.0, 1.0, 0.0);
    }

    static vezu::HalfBandOversampler::OnePole pole (vezu::SimpleOnePoleSubType& f)
    {
        vezu::HalfBandOversampler::OnePole p;
        p.a = f.getInputCoefficient();
        p.b = f.getFeedbackCoefficient();
        p.mode = f.getMode();
        p.states = f.getStates();
        return p;
    }

    vezu::SimpleOnePoleSubType head, tail[2];
};

double juceOversamplerSeconds (int factor, bool filtered, benchmark::IterationCount blocks)
{
    juce::dsp::Oversampling<float> os (2, (size_t) std::log2 (factor),
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    os.initProcessing (oversamplerBlock);
    OversamplerFilters filters (factor);
    juce::AudioBuffer<float> buffer (2, oversamplerBlock);
    juce::dsp::AudioBlock<float> block (buffer);
    const OversamplerInput input;

    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        input.copyInto (buffer, i);
        auto up = os.processSamplesUp (block);

        if (filtered)
        {
            float* channels[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
            juce::AudioBuffer<float> view (channels, 2, (int) up.getNumSamples());
            filters.head.processSamples (view, 0, view.getNumSamples());
        }

        os.processSamplesDown (block);

        if (filtered)
        {
            filters.tail[0].processSamples (buffer, 0, oversamplerBlock);
            filters.tail[1].processSamples (buffer, 0, oversamplerBlock);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           (double) std::max<benchmark::IterationCount> (blocks, 1);
}

void BM_HalfBandOversampler (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    const bool filtered = state.range (1) != 0;
    vezu::HalfBandOversampler os (2, (int) std::log2 (factor), vezu::HalfBandOversampler::FilterType::polyphaseIir,
                                  oversamplerBlock);
    OversamplerFilters filters (factor);
    const auto head = OversamplerFilters::pole (filters.head);
    const auto first = OversamplerFilters::pole (filters.tail[0]), second = OversamplerFilters::pole (filters.tail[1]);
    juce::AudioBuffer<float> buffer (2, oversamplerBlock);
    auto* const* channels = buffer.getArrayOfWritePointers();
    benchmark::IterationCount blocks = 0;
    const OversamplerInput input;

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        input.copyInto (buffer, blocks++);

        if (filtered)
        {
            os.processSamplesUp (channels, 2, oversamplerBlock, head);
            os.processSamplesDown (channels, 2, oversamplerBlock, first, second);
        }
        else
        {
            os.processSamplesUp (channels, 2, oversamplerBlock);
            os.processSamplesDown (channels, 2, oversamplerBlock);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.SetItemsProcessed (state.iterations() * oversamplerBlock);

    // The baseline right after, so both see the same machine load.
    state.counters["ratio"] = ours / juceOversamplerSeconds (factor, filtered, state.iterations());
}

BENCHMARK (BM_HalfBandOversampler)->ArgsProduct ({ { 2, 4, 8, 16 }, { 0, 1 } });

} // namespace
