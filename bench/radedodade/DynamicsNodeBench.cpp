// Cost of the dynamics.comp, dynamics.limiter and dynamics.updown_comp nodes at 48 kHz in
// 64-sample stereo blocks, run through their modulation node wrapper (ducking output and
// display included), against the engine's dynamics stage called directly on the same blocks.
// node_over_stage: the node's time per block divided by the stage's, both timed in the same run
// (wall clock); 1 means the node adds nothing. The up-down compressor has no stage of its own: it
// is timed against the compressor stage, the nearest per-sample compressor of the engine.

#include <benchmark/benchmark.h>

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/dynamics/DynamicsNodes.h"

#include <chrono>
#include <utility>
#include <vector>

namespace
{

using namespace radedodade;

constexpr double dynamicsNodeSampleRate = 48000.0;
constexpr int dynamicsNodeBlockSize = 64;

struct Block
{
    Block()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < dynamicsNodeBlockSize; ++i)
                samples[c][i] = 0.1f * static_cast<float> ((i * (c + 3)) % 17) - 0.8f;
    }

    ProcessDataDyn get() { return { channels, nullptr, dynamicsNodeBlockSize, 0, 2 }; }

    float samples[2][dynamicsNodeBlockSize];
    float* channels[2] = { samples[0], samples[1] };
};

template <class Stage> double stageSecondsPerBlock (benchmark::IterationCount blocks)
{
    Stage stage;
    stage.setThreshold (-12.0);
    stage.setAttack (10.0);
    stage.setRelease (100.0);

    if constexpr (std::is_same_v<Stage, vezu::DynamicsCompressor>)
        stage.setRatio (4.0);

    stage.setSampleRate (dynamicsNodeSampleRate);
    stage.reset();

    Block block;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        stage.process (block.samples[0], block.samples[1], dynamicsNodeBlockSize);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

template <class Node>
double nodeSecondsPerBlock (benchmark::State& state, const char* path,
                            const std::vector<std::pair<const char*, double>>& parameters)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network (juce::ValueTree (PropertyIds::Network));
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::ID, "dynamics", nullptr);
    tree.setProperty (PropertyIds::FactoryPath, path, nullptr);
    network.getValueTree().appendChild (tree, nullptr);

    NodeBase::Ptr node = InterpretedModNode::create<Node> (&network, tree);

    for (auto& [name, value] : parameters)
        node->getParameterFromName (name)->forwardToDynamicTarget (value);

    node->prepare ({ dynamicsNodeSampleRate, dynamicsNodeBlockSize, 2, nullptr });

    Block block;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        auto d = block.get();
        node->process (d);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * dynamicsNodeBlockSize);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
}

const std::vector<std::pair<const char*, double>> stageSettings{
    { "Threshhold", -12.0 }, { "Attack", 10.0 }, { "Release", 100.0 }, { "Ratio", 4.0 }
};

void BM_CompNode (benchmark::State& state)
{
    const double ours = nodeSecondsPerBlock<dynamics::comp_node> (state, "dynamics.comp", stageSettings);
    // The baseline right after, so both see the same machine load.
    state.counters["node_over_stage"] = ours / stageSecondsPerBlock<vezu::DynamicsCompressor> (state.iterations());
}
BENCHMARK (BM_CompNode);

void BM_LimiterNode (benchmark::State& state)
{
    const double ours = nodeSecondsPerBlock<dynamics::limiter_node> (state, "dynamics.limiter", stageSettings);
    state.counters["node_over_stage"] = ours / stageSecondsPerBlock<vezu::DynamicsLimiter> (state.iterations());
}
BENCHMARK (BM_LimiterNode);

void BM_UpDownCompNode (benchmark::State& state)
{
    const double ours = nodeSecondsPerBlock<dynamics::updown_comp_node> (
        state, "dynamics.updown_comp",
        { { "LowThreshold", -40.0 }, { "LowRatio", 2.0 }, { "HighThreshold", -12.0 }, { "HighRatio", 4.0 } });
    state.counters["node_over_stage"] = ours / stageSecondsPerBlock<vezu::DynamicsCompressor> (state.iterations());
}
BENCHMARK (BM_UpDownCompNode);

} // namespace
