// A block through an InterpretedNode against the same object's process function called directly:
// the wrapper should add one bypass test and one indirect call. 64-sample stereo blocks of a
// small gain object; ratio = wrapped / direct.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace radedodade;

constexpr int interpretedNodeBlockSize = 64;

struct InterpretedNodeBenchGain
{
    static juce::Identifier getNodeTypeId() { return "bench_gain"; }

    // Out of line in both runs, so that both measure the same loop and only the way in differs.
    __attribute__ ((noinline)) void process (ProcessDataDyn& d) noexcept
    {
        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.channels[c][i] *= gain;
    }

    float gain = 0.999f;
};

struct InterpretedNodeBlock
{
    InterpretedNodeBlock()
    {
        for (auto& ch : samples)
            std::fill (std::begin (ch), std::end (ch), 0.5f);
    }

    ProcessDataDyn get() { return { channels, nullptr, interpretedNodeBlockSize, 0, 2 }; }

    float samples[2][interpretedNodeBlockSize];
    float* channels[2] = { samples[0], samples[1] };
};

void directProcess (benchmark::State& state)
{
    InterpretedNodeBenchGain gain;
    InterpretedNodeBlock block;

    for (auto _ : state)
    {
        auto d = block.get();
        gain.process (d);
        benchmark::ClobberMemory();
    }
}

void wrappedProcess (benchmark::State& state)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network (juce::ValueTree (PropertyIds::Network));
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::ID, "gain", nullptr);
    tree.setProperty (PropertyIds::FactoryPath, "core.bench_gain", nullptr);
    network.getValueTree().appendChild (tree, nullptr);

    NodeBase::Ptr node = InterpretedNode::create<InterpretedNodeBenchGain> (&network, tree);
    InterpretedNodeBlock block;

    for (auto _ : state)
    {
        auto d = block.get();
        node->process (d);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK (directProcess);
BENCHMARK (wrappedProcess);
