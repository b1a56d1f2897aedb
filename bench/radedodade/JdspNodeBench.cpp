// Cost of the jdsp.jdelay, jdsp.jchorus and jdsp.jcompressor nodes at 48 kHz in 64-sample
// stereo blocks, run through their interpreted node, against the JUCE processor called directly
// on the same blocks (node_over_juce), and of the fx.haas and fx.bitcrush nodes against the same
// work written as a plain loop (node_over_loop). Both sides are timed in the same run (wall
// clock); 1 means the node adds nothing.

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/fx/FxNodes.h"
#include "radedodade/nodes/jdsp/JdspNodes.h"

#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

using namespace radedodade;

constexpr double jdspNodeSampleRate = 48000.0;
constexpr int jdspNodeBlockSize = 64;

// A stereo block processed in place. channels points into the object's own samples, so a copy of
// the struct would still point at the original's data. Nothing refills the samples between blocks:
// each pass works on the output of the one before.
struct JdspNodeBlock
{
    JdspNodeBlock()
    {
        // The remainder runs from 0 to 16, which gives values from -0.8 to 0.8. The channels step
        // through it by 3 and by 4, so they carry different signals.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < jdspNodeBlockSize; ++i)
                samples[c][i] = 0.1f * static_cast<float> ((i * (c + 3)) % 17) - 0.8f;
    }

    ProcessDataDyn get() { return { channels, nullptr, jdspNodeBlockSize, 0, 2 }; }

    float samples[2][jdspNodeBlockSize];
    float* channels[2] = { samples[0], samples[1] };
};

// Times a baseline over a given number of blocks, with one clock read at each end so that the
// clock adds almost nothing per block. The caller passes the node's iteration count, which makes
// both averages cover equally many blocks.
template <class F> double jdspNodeSecondsPerBlock (benchmark::IterationCount blocks, F&& processBlock)
{
    JdspNodeBlock block;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        processBlock (block);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    // The lower bound of 1 keeps a count of zero from dividing by zero.
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

template <class Processor, class Setup>
double jdspNodeJuceSecondsPerBlock (benchmark::IterationCount blocks, Setup&& setup)
{
    Processor p;
    p.prepare ({ jdspNodeSampleRate, static_cast<juce::uint32> (jdspNodeBlockSize), 2 });
    // Setup runs on a prepared processor, and reset comes last, so the timed loop starts with the
    // parameters in place and the processing state cleared.
    setup (p);
    p.reset();

    return jdspNodeSecondsPerBlock (blocks,
                                    [&p] (JdspNodeBlock& b)
                                    {
                                        // The AudioBlock only wraps the channel pointers, and the
                                        // replacing context uses it as input and output, so this
                                        // side works in place just as the node does.
                                        juce::dsp::AudioBlock<float> block (b.channels, 2, jdspNodeBlockSize);
                                        p.process (juce::dsp::ProcessContextReplacing<float> (block));
                                    });
}

template <class Node>
double jdspNodeNodeSecondsPerBlock (benchmark::State& state, const char* path,
                                    const std::vector<std::pair<const char*, double>>& parameters)
{
    // Declared before the network and the node, so it is destroyed after both of them.
    NodePropertyRegistry::Holder registry;
    DspNetwork network (juce::ValueTree (PropertyIds::Network));
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::ID, "node", nullptr);
    tree.setProperty (PropertyIds::FactoryPath, path, nullptr);
    network.getValueTree().appendChild (tree, nullptr);

    NodeBase::Ptr node = network.buildNodeFromTree (true, tree, true);

    // Every name must match a parameter of the node exactly, because the lookup result is
    // dereferenced at once.
    for (auto& [name, value] : parameters)
        node->getParameterFromName (name)->forwardToDynamicTarget (value);

    node->prepare ({ jdspNodeSampleRate, jdspNodeBlockSize, 2, nullptr });

    JdspNodeBlock block;
    // Building, parameters and prepare are finished before the clock starts, so only processing is
    // measured. The function keeps its own clock because the callers need the time per block as a
    // number to form their ratio.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // A new view for each block, over the same samples, so nothing the node changes in the
        // view itself carries over to the next block.
        auto d = block.get();
        node->process (d);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    // Counts sample frames, not single channel values: one stereo block adds 64 items.
    state.SetItemsProcessed (state.iterations() * jdspNodeBlockSize);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
}

void BM_JdelayNode (benchmark::State& state)
{
    const double ours = jdspNodeNodeSecondsPerBlock<jdsp::jdelay<1>> (state, "jdsp.jdelay",
                                                                      { { "Limit", 100.0 }, { "DelayTime", 10.3 } });
    // Node time over baseline time, so 1.5 means the node takes half as long again. The node must
    // have run before this line, since state.iterations() is its block count.
    state.counters["node_over_juce"] =
        ours / jdspNodeJuceSecondsPerBlock<juce::dsp::DelayLine<float>> (state.iterations(),
                                                                         [] (auto& d)
                                                                         {
                                                                             // The same settings in samples: 100 ms at 48 samples
                                                                             // per ms is 4800, and 10.3 ms is 494.4. The maximum
                                                                             // goes first because setDelay limits its value to
                                                                             // the current maximum.
                                                                             d.setMaximumDelayInSamples (4800);
                                                                             d.setDelay (494.4f);
                                                                         });
}
BENCHMARK (BM_JdelayNode);

void BM_JchorusNode (benchmark::State& state)
{
    // Neither side is given a parameter, so each runs with its own defaults.
    const double ours = jdspNodeNodeSecondsPerBlock<jdsp::jchorus> (state, "jdsp.jchorus", {});
    state.counters["node_over_juce"] =
        ours / jdspNodeJuceSecondsPerBlock<juce::dsp::Chorus<float>> (state.iterations(), [] (auto&) {});
}
BENCHMARK (BM_JchorusNode);

void BM_JcompressorNode (benchmark::State& state)
{
    const double ours = jdspNodeNodeSecondsPerBlock<jdsp::jcompressor_node> (
        state, "jdsp.jcompressor",
        { { "Treshold", -12.0 }, { "Ratio", 4.0 }, { "Attack", 10.0 }, { "Release", 100.0 } });
    state.counters["node_over_juce"] =
        ours / jdspNodeJuceSecondsPerBlock<juce::dsp::Compressor<float>> (state.iterations(),
                                                                          [] (auto& c)
                                                                          {
                                                                              // These four values repeat the node's list above;
                                                                              // change them together, or the two sides no longer
                                                                              // do the same work.
                                                                              c.setThreshold (-12.0f);
                                                                              c.setRatio (4.0f);
                                                                              c.setAttack (10.0f);
                                                                              c.setRelease (100.0f);
                                                                          });
}
BENCHMARK (BM_JcompressorNode);

void BM_HaasNode (benchmark::State& state)
{
    const double ours = jdspNodeNodeSecondsPerBlock<fx::haas<1>> (state, "fx.haas", { { "Position", 0.5 } });

    // The same delay by hand: a 2048-sample ring on channel 1, channel 2 through.
    std::vector<float> ring (2048, 0.0f);
    int write = 0;
    // 0.5 * 0.02 s * 48000 = 480 samples. It has to stay below the ring's 2048.
    const int delay = (int) (0.5 * 0.02 * jdspNodeSampleRate);

    state.counters["node_over_loop"] =
        ours / jdspNodeSecondsPerBlock (state.iterations(),
                                        [&] (JdspNodeBlock& b)
                                        {
                                            for (int i = 0; i < jdspNodeBlockSize; ++i)
                                            {
                                                ring[(size_t) write] = b.samples[0][i];
                                                // The mask also wraps a negative index, which works
                                                // because the ring size is a power of two: write =
                                                // 100 gives 100 - 480 = -380, and -380 & 2047 =
                                                // 1668. The input was stored in the ring first, so
                                                // overwriting the sample in place loses nothing.
                                                b.samples[0][i] = ring[(size_t) ((write - delay) & 2047)];
                                                write = (write + 1) & 2047;
                                            }
                                        });
}
BENCHMARK (BM_HaasNode);

void BM_BitcrushNode (benchmark::State& state)
{
    const double ours = jdspNodeNodeSecondsPerBlock<fx::bitcrush<1>> (state, "fx.bitcrush", { { "BitDepth", 8.0 } });
    // A bit depth of 8 gives 2^8 = 256 steps per unit, and q is the width of one step.
    const float d = 256.0f, q = 1.0f / d;

    state.counters["node_over_loop"] =
        ours / jdspNodeSecondsPerBlock (state.iterations(),
                                        [&] (JdspNodeBlock& b)
                                        {
                                            for (auto* c : b.channels)
                                                for (int i = 0; i < jdspNodeBlockSize; ++i)
                                                    c[i] = std::ceil (d * c[i]) * q - 0.5f * q;
                                        });
}
BENCHMARK (BM_BitcrushNode);

} // namespace
