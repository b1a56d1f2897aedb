// Cost of core.fix_delay at 48 kHz in 64-sample stereo blocks, against juce::dsp::DelayLine
// without interpolation at the same delay. x_juce: how many times faster the node runs than
// the framework's line, both timed in the same run (wall clock). The argument is the delay in
// samples: 4,800 (100 ms) and 24 (0.5 ms, shorter than a block, as the amp's mic distance).

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include "radedodade/nodes/core/FixDelay.h"

#include <chrono>

namespace
{

constexpr double delayNodeSampleRate = 48000.0;
constexpr int delayNodeBlockSize = 64;

// Returns a stereo block with a fixed pattern between -2.0 and 2.0. The channels step through it
// at different rates, so they don't carry the same signal.
juce::AudioBuffer<float> delayNodeMakeBlock()
{
    juce::AudioBuffer<float> block (2, delayNodeBlockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < delayNodeBlockSize; ++i)
            block.setSample (c, i, 0.25f * static_cast<float> ((i * (c + 3)) % 17) - 2.0f);
    return block;
}

// The JUCE delay line with the per-sample loop it needs, shared by the ratio's baseline and the
// standalone benchmark so that both time the same code.
struct JuceDelay
{
    // The capacity is one sample above the delay, which keeps the value given to setDelay within
    // the line's maximum.
    explicit JuceDelay (int delaySamples) : line (delaySamples + 1)
    {
        line.prepare ({ delayNodeSampleRate, (juce::uint32) delayNodeBlockSize, 2 });
        line.setDelay ((float) delaySamples);
    }

    void process (juce::AudioBuffer<float>& block)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* d = block.getWritePointer (c);
            for (int i = 0; i < delayNodeBlockSize; ++i)
            {
                // Pushing before popping makes the delay exact: with 24 samples, the value pushed
                // at index 0 comes out at index 24 of the same block. The input must also be
                // stored before d[i] is overwritten. The line keeps separate positions per
                // channel, so one channel can be finished before the next starts.
                line.pushSample (c, d[i]);
                d[i] = line.popSample (c);
            }
        }
    }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line;
};

double delayNodeJuceSecondsPerBlock (int delaySamples, benchmark::IterationCount blocks)
{
    JuceDelay juce (delaySamples);
    auto block = delayNodeMakeBlock();
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        juce.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

void BM_FixDelayNode (benchmark::State& state)
{
    const int delaySamples = static_cast<int> (state.range (0));
    radedodade::core::fix_delay node;
    // The node takes milliseconds: 1000 x 4800 / 48000 = 100 ms, and 24 samples give 0.5 ms. The
    // sample rate reaches it afterwards, through prepare.
    node.setDelayTime (1000.0 * delaySamples / delayNodeSampleRate);
    radedodade::PrepareSpecs ps;
    ps.sampleRate = delayNodeSampleRate;
    ps.blockSize = delayNodeBlockSize;
    ps.numChannels = 2;
    node.prepare (ps);
    node.reset();

    auto block = delayNodeMakeBlock();
    // These pointers lead into block, so it must stay alive and unresized while the node runs.
    float* channels[2] = { block.getWritePointer (0), block.getWritePointer (1) };
    radedodade::ProcessDataDyn data;
    data.channels = channels;
    data.numChannels = 2;
    data.numSamples = delayNodeBlockSize;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        node.process (data);
        benchmark::DoNotOptimize (channels[0][0]);
    }
    // This time becomes the divisor of x_juce, so higher is better: 1 µs for the node against 3 µs
    // for JUCE reads as 3.
    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    state.SetItemsProcessed (state.iterations() * delayNodeBlockSize);

    // The baseline right after, so both see the same machine load.
    state.counters["x_juce"] = delayNodeJuceSecondsPerBlock (delaySamples, state.iterations()) / ours;
}
BENCHMARK (BM_FixDelayNode)->Arg (4800)->Arg (24);

// Reports the JUCE line's absolute time at the same two delays. It computes no ratio of its own.
void BM_JuceDelayLineNoInterpolation (benchmark::State& state)
{
    JuceDelay juce (static_cast<int> (state.range (0)));
    auto block = delayNodeMakeBlock();
    for (auto _ : state)
    {
        juce.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
    state.SetItemsProcessed (state.iterations() * delayNodeBlockSize);
}
BENCHMARK (BM_JuceDelayLineNoInterpolation)->Arg (4800)->Arg (24);

} // namespace
