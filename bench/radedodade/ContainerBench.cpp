// container.oversample at 2x and 4x (children: an empty chain) in a network at 48 kHz with
// 64-sample stereo blocks, against juce::dsp::Oversampling up- and down-sampling the same blocks
// directly with the same settings. ratio: the container's time per block over the framework's,
// both timed in the same run (wall clock).

#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>

namespace
{

using namespace radedodade;
using namespace radedodade::testing;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

void fill (juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
}

double juceSecondsPerBlock (int factor, benchmark::IterationCount blocks)
{
    juce::dsp::Oversampling<float> os (2, (size_t) juce::roundToInt (std::log2 (factor)),
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    os.initProcessing (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fill (buffer);
    juce::dsp::AudioBlock<float> block (buffer);

    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0)[0]);
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           (double) std::max<benchmark::IterationCount> (blocks, 1);
}

void BM_OversampleContainer (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    ScopedTestFactories factories;

    auto os = makeNode ("os", "container.oversample");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Oversampling", nullptr);
    p.setProperty (PropertyIds::Value, factor == 2 ? 1.0 : 2.0, nullptr);
    os.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    os.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("empty", "container.chain"), nullptr);

    DspNetwork network (makeNetwork ("bench", { os }));
    network.setNumChannels (2);
    network.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fill (buffer);
    ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, blockSize, 0, 2 };

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        network.process (d);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.SetItemsProcessed (state.iterations() * blockSize);

    // The baseline right after, so both see the same machine load.
    state.counters["ratio"] = ours / juceSecondsPerBlock (factor, state.iterations());
}

void BM_JuceOversampling (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    juce::dsp::Oversampling<float> os (2, (size_t) juce::roundToInt (std::log2 (factor)),
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    os.initProcessing (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fill (buffer);
    juce::dsp::AudioBlock<float> block (buffer);

    for (auto _ : state)
    {
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0)[0]);
        os.processSamplesDown (block);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (BM_OversampleContainer)->Arg (2)->Arg (4);
BENCHMARK (BM_JuceOversampling)->Arg (2)->Arg (4);

} // namespace
