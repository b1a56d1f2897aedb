// Cost of the filters.one_pole and filters.svf_eq nodes at 48 kHz in 64-sample stereo blocks,
// run through their interpreted node, against the same MultiChannelFilter called directly.
// node_over_direct: the node's time per block divided by the direct filter's, both timed in the
// same run (wall clock); 1 means the node adds nothing. The filters.ladder and
// filters.linkwitzriley nodes are timed against JUCE's own ladder and Linkwitz-Riley filters on
// the same blocks (node_over_juce).

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/filters/FilterNodes.h"

#include <chrono>
#include <cmath>
#include <type_traits>

namespace
{

using namespace radedodade;

constexpr double filterNodeSampleRate = 48000.0;
constexpr int filterNodeBlockSize = 64;

// Two channels of samples together with the pointer array that the processing calls expect. The
// pointers lead into the object's own storage, so a copy would still point at the samples of the
// original; create each block where it is used.
struct FilterNodeBlock
{
    FilterNodeBlock()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < filterNodeBlockSize; ++i)
                samples[c][i] = 0.25f * static_cast<float> ((i * (c + 3)) % 17) - 2.0f;
    }

    // Returns a view, not a copy of the samples: whatever processes it changes this block, and the
    // next call sees the changed contents.
    ProcessDataDyn get() { return { channels, nullptr, filterNodeBlockSize, 0, 2 }; }

    float samples[2][filterNodeBlockSize];
    float* channels[2] = { samples[0], samples[1] };
};

// Times the bare filter without node or network. The filter type is deduced from what the node's
// getFilter returns, so the baseline follows the node if its filter changes. The settings must
// mirror those in filterNodeNodeSecondsPerBlock, or the ratio compares different work.
template <class Node> double directSecondsPerBlock (benchmark::IterationCount blocks, int mode)
{
    using Filter = std::remove_reference_t<decltype (std::declval<typename Node::NodeType&>().getFilter (0))>;
    Filter filter;
    filter.setMode (mode);
    filter.setSmoothingTime (0.01);
    filter.setNumChannels (2);
    filter.setSampleRate (filterNodeSampleRate);
    filter.setFrequency (2000.0);
    // The node receives 3.0 for its Gain, while the filter gets the linear factor for 3 dB:
    // 10^(0.05 x 3), about 1.41.
    filter.setGain (std::pow (10.0, 0.05 * 3.0));

    FilterNodeBlock block;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        // Wraps the existing channel pointers without copying samples. Both wrappers are rebuilt
        // inside the loop, so their small cost counts towards the direct filter's time.
        juce::AudioBuffer<float> view (block.channels, 2, filterNodeBlockSize);
        vezu::FilterBlock b (view, 0, filterNodeBlockSize);
        filter.process (b);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

/** Seconds per block of a node over the benchmark's iterations. */
template <class Node> double filterNodeNodeSecondsPerBlock (benchmark::State& state, const char* path, int mode)
{
    // Declared first and therefore destroyed last, after the network and the node.
    NodePropertyRegistry::Holder registry;
    DspNetwork network (juce::ValueTree (PropertyIds::Network));
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::ID, "filter", nullptr);
    tree.setProperty (PropertyIds::FactoryPath, path, nullptr);
    network.getValueTree().appendChild (tree, nullptr);

    // The node is created from the tree already attached to the network, and is then driven
    // directly. The network's own processing is never called, so it adds nothing to the measured
    // time.
    NodeBase::Ptr node = InterpretedNode::create<Node> (&network, tree);
    // The lookups are by name and their results are used unchecked, so a node type timed here must
    // have parameters called Mode, Frequency and Gain.
    node->getParameterFromName ("Mode")->forwardToDynamicTarget (mode);
    node->getParameterFromName ("Frequency")->forwardToDynamicTarget (2000.0);
    node->getParameterFromName ("Gain")->forwardToDynamicTarget (3.0);
    node->prepare ({ filterNodeSampleRate, filterNodeBlockSize, 2, nullptr });

    FilterNodeBlock block;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // A fresh view for every iteration, since process takes a named object; the samples behind
        // it carry over from the previous pass.
        auto d = block.get();
        node->process (d);
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * filterNodeBlockSize);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
}

// Passes one mode to both sides. The node has to run first, because its loop settles the iteration
// count that the direct filter then repeats.
template <class Node> void nodeAgainstDirect (benchmark::State& state, const char* path, int mode)
{
    const double ours = filterNodeNodeSecondsPerBlock<Node> (state, path, mode);

    // The baseline right after, so both see the same machine load.
    state.counters["node_over_direct"] = ours / directSecondsPerBlock<Node> (state.iterations(), mode);
}

/** Seconds per block of a juce::dsp processor prepared for the same blocks. */
template <class Processor, class Setup>
double filterNodeJuceSecondsPerBlock (benchmark::IterationCount blocks, Setup&& setup)
{
    // Processor must be default-constructible and follow the juce::dsp prepare and process
    // pattern.
    Processor p;
    p.prepare ({ filterNodeSampleRate, static_cast<juce::uint32> (filterNodeBlockSize), 2 });
    // Runs after prepare, so the cutoff is set when the sample rate is already known. The callback
    // is generic and receives the processor by reference.
    setup (p);

    FilterNodeBlock block;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        juce::dsp::AudioBlock<float> b (block.channels, 2, filterNodeBlockSize);
        // A replacing context uses the block as input and output, so the filter works in place as
        // the nodes do.
        p.process (juce::dsp::ProcessContextReplacing<float> (b));
        benchmark::DoNotOptimize (block.samples[0][0]);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

void BM_OnePoleNode (benchmark::State& state)
{
    nodeAgainstDirect<filters::one_pole<1>> (state, "filters.one_pole", 0);
}
BENCHMARK (BM_OnePoleNode);

void BM_SvfEqNode (benchmark::State& state)
{
    // A peak band is the case where the 3 dB gain shapes the result.
    nodeAgainstDirect<filters::svf_eq<1>> (state, "filters.svf_eq", vezu::StateVariableEqSubType::peak);
}
BENCHMARK (BM_SvfEqNode);

// The same node built for 256 voices instead of one. The path and settings match BM_OnePoleNode,
// so comparing the two shows what the polyphonic version adds.
void BM_PolyOnePoleNode (benchmark::State& state)
{
    nodeAgainstDirect<filters::one_pole<256>> (state, "filters.one_pole", 0);
}
BENCHMARK (BM_PolyOnePoleNode);

void BM_LadderNodeAgainstJuce (benchmark::State& state)
{
    const double ours = filterNodeNodeSecondsPerBlock<filters::ladder<1>> (state, "filters.ladder", 0);
    state.counters["node_over_juce"] = ours / filterNodeJuceSecondsPerBlock<juce::dsp::LadderFilter<float>> (
                                                  state.iterations(),
                                                  [] (auto& f)
                                                  {
                                                      f.setMode (juce::dsp::LadderFilterMode::LPF24);
                                                      // Matches the 2000.0 that the node receives as
                                                      // Frequency. Resonance is set on the JUCE side
                                                      // alone; the node keeps the value it was created
                                                      // with.
                                                      f.setCutoffFrequencyHz (2000.0f);
                                                      f.setResonance (0.2f);
                                                  });
}
BENCHMARK (BM_LadderNodeAgainstJuce);

void BM_LinkwitzRileyNodeAgainstJuce (benchmark::State& state)
{
    const double ours = filterNodeNodeSecondsPerBlock<filters::linkwitzriley<1>> (state, "filters.linkwitzriley", 0);
    state.counters["node_over_juce"] = ours / filterNodeJuceSecondsPerBlock<juce::dsp::LinkwitzRileyFilter<float>> (
                                                  state.iterations(),
                                                  [] (auto& f)
                                                  {
                                                      f.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
                                                      // The same 2000 Hz as the node's Frequency; change
                                                      // both together.
                                                      f.setCutoffFrequency (2000.0f);
                                                  });
}
BENCHMARK (BM_LinkwitzRileyNodeAgainstJuce);

} // namespace
