// A network of stand-in gain nodes run through its holder's audio entry, against the same gain
// nodes called directly: the cost of the entry (lock attempt, error check, the chain's loop).
// 48 kHz, 64-sample stereo blocks; ratio = network / direct.

#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace radedodade;
using namespace radedodade::testing;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

struct GainNetwork
{
    explicit GainNetwork (int numGains)
    {
        juce::Array<juce::ValueTree> gains;

        for (int i = 0; i < numGains; ++i)
        {
            auto g = makeNode ("gain" + juce::String (i), "core.gain");
            juce::ValueTree p (PropertyIds::Parameter);
            p.setProperty (PropertyIds::ID, "Gain", nullptr);
            p.setProperty (PropertyIds::Value, 1.0, nullptr);
            g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
            gains.add (g);
        }

        juce::ValueTree state ("Processor");
        juce::ValueTree list ("Networks");
        list.appendChild (makeNetwork ("bench", gains), nullptr);
        state.appendChild (list, nullptr);
        holder.restoreNetworks (state);

        network = holder.getActiveNetwork();
        network->setNumChannels (2);
        network->prepareToPlay (sampleRate, blockSize);

        for (auto* n : network->nodes)
            if (auto* g = dynamic_cast<StandInGain*> (n))
                direct.add (g);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
    }

    ProcessDataDyn block()
    {
        return { const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, blockSize, 0, 2 };
    }

    ScopedTestFactories factories;
    TestHolder holder;
    DspNetwork* network = nullptr;
    NodeBase::List direct;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
};

void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_GainsThroughTheNetworkHolder (benchmark::State& state)
{
    GainNetwork g ((int) state.range (0));

    for (auto _ : state)
    {
        auto d = g.block();
        g.network->process (d);
        benchmark::DoNotOptimize (g.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

void BM_GainsCalledDirectly (benchmark::State& state)
{
    GainNetwork g ((int) state.range (0));

    for (auto _ : state)
    {
        auto d = g.block();

        for (auto* n : g.direct)
            n->process (d);

        benchmark::DoNotOptimize (g.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

BENCHMARK (BM_GainsThroughTheNetworkHolder)->Arg (1)->Arg (4)->Arg (16);
BENCHMARK (BM_GainsCalledDirectly)->Arg (1)->Arg (4)->Arg (16);

} // namespace
