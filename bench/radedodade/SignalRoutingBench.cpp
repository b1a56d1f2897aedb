// The routing matrix on 8 channels and a send -> receive pair in a network (48 kHz, 64-sample
// blocks), each against copying the same block with juce::AudioBuffer. ratio: the network's
// time per block over the copy's, both timed in the same run (wall clock).

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using namespace radedodade;
using namespace radedodade::testing;

constexpr double signalRoutingSampleRate = 48000.0;
constexpr int signalRoutingBlockSize = 64;

// Values run from -2 to 2 in steps of 0.25. The factor c + 3 gives the channels different
// patterns: at i = 1 channel 0 holds -1.25 and channel 1 holds -1.0.
void signalRoutingFill (juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < signalRoutingBlockSize; ++i)
            block.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
}

double copySecondsPerBlock (int numChannels, benchmark::IterationCount blocks)
{
    juce::AudioBuffer<float> source (numChannels, signalRoutingBlockSize), target (numChannels, signalRoutingBlockSize);
    signalRoutingFill (source);

    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        // Both buffers have the same size and the flag asks JUCE to avoid reallocating, so the
        // loop times the copy and no allocation.
        target.makeCopyOf (source, true);
        benchmark::DoNotOptimize (target.getReadPointer (0)[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           (double) std::max<benchmark::IterationCount> (blocks, 1);
}

// Shared by both benchmarks: builds a network from the given nodes, times it block by block and
// sets the ratio. The caller decides the node order and the channel count, which also sizes the
// copy it is compared with.
void signalRoutingRunNetwork (benchmark::State& state, juce::Array<juce::ValueTree> nodes, int numChannels)
{
    // Has to be in scope before the network is built from its tree, and is destroyed after it.
    NodePropertyRegistry::Holder registry;
    DspNetwork network (makeNetwork ("bench", nodes));
    network.setNumChannels (numChannels);
    network.prepareToPlay (signalRoutingSampleRate, signalRoutingBlockSize);

    juce::AudioBuffer<float> buffer (numChannels, signalRoutingBlockSize);
    signalRoutingFill (buffer);
    // Built once and used for all blocks, so setting it up is not part of the measured time.
    ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, signalRoutingBlockSize, 0,
                      numChannels };

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        network.process (d);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.SetItemsProcessed (state.iterations() * signalRoutingBlockSize);
    // The copy runs here, after the state loop, for the same number of blocks. It affects this
    // counter but not the time the library reports.
    state.counters["ratio"] = ours / copySecondsPerBlock (numChannels, state.iterations());
}

void BM_RoutingMatrix8Channels (benchmark::State& state)
{
    // The matrix node gets no properties or parameters, so it runs with its default routing.
    signalRoutingRunNetwork (state, { makeNode ("m", "routing.matrix") }, 8);
}

void BM_SendReceivePair (benchmark::State& state)
{
    auto send = makeNode ("s", "routing.send");
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, PropertyIds::Connection.toString(), nullptr);
    // Must equal the id of the receive node made below, since this string is the link between the
    // two.
    p.setProperty (PropertyIds::Value, "r", nullptr);
    send.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (p, nullptr);

    // A feedback of 1, so that the receive adds what it reads.
    auto receive = makeNode ("r", "routing.receive");
    juce::ValueTree f (PropertyIds::Parameter);
    f.setProperty (PropertyIds::ID, "Feedback", nullptr);
    f.setProperty (PropertyIds::Value, 1.0, nullptr);
    receive.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (f, nullptr);

    // The send stands before the receive in the list that makes up the network, and the pair runs
    // on two channels.
    signalRoutingRunNetwork (state, { send, receive }, 2);
}

BENCHMARK (BM_RoutingMatrix8Channels);
BENCHMARK (BM_SendReceivePair);

} // namespace
