// A script effect hosting a network of one stand-in gain, rendered as the effect chain renders
// it, against the same gain node called directly: the cost of the effect's frame (routing,
// bypass state, levels, the holder's lock). 48 kHz, 64-sample stereo blocks.

#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace vezu;
namespace rt = radedodade::testing;
namespace PropertyIds = radedodade::PropertyIds;

// Builds an effect around a one-node network and runs the same buffer either through the effect or
// straight through the node. Both benchmarks use the same fixture, so the node is restored and
// prepared by the effect in either case, and the difference between their times is what the effect
// adds.
constexpr double scriptEffectSampleRate = 48000.0;
constexpr int scriptEffectBlockSize = 64;

struct ScriptEffectOverGain
{
    // The order matters: restoreNetworks gives the effect its network, prepareToPlay readies it
    // for the rate and block size, and only then is the node looked up by the id "gain" given to
    // it here.
    ScriptEffectOverGain()
    {
        auto gain = rt::makeNode ("gain", "core.gain");
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Gain", nullptr);
        p.setProperty (PropertyIds::Value, 1.0, nullptr);
        gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);

        juce::ValueTree state ("Processor"), networks ("Networks");
        networks.appendChild (rt::makeNetwork ("bench", { gain }), nullptr);
        state.appendChild (networks, nullptr);
        fx.restoreNetworks (state);
        fx.prepareToPlay (scriptEffectSampleRate, scriptEffectBlockSize);

        direct = fx.getActiveNetwork()->getNodeWithId ("gain");

        // The samples are multiples of 0.25 between -2 and 2, with a different pattern per
        // channel: at i = 5, channel 0 gets 15 % 17 = 15, so 1.75, and channel 1 gets 20 % 17 = 3,
        // so -1.25. The buffer is filled only here, so later passes work on what earlier ones
        // left.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < scriptEffectBlockSize; ++i)
                buffer.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
    }

    rt::ScopedTestFactories factories;
    test::BareModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "ScriptFX" };
    // Not owned: it points to a node of the effect's network and is valid only as long as that
    // network is.
    radedodade::NodeBase* direct = nullptr;
    juce::AudioBuffer<float> buffer{ 2, scriptEffectBlockSize };
};

void BM_ScriptEffectOverAStandInNetwork (benchmark::State& state)
{
    ScriptEffectOverGain s;

    for (auto _ : state)
    {
        s.fx.renderMasterBlock (s.buffer);
        benchmark::DoNotOptimize (s.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * scriptEffectBlockSize);
}

void BM_StandInCalledDirectly (benchmark::State& state)
{
    ScriptEffectOverGain s;

    for (auto _ : state)
    {
        // Built anew in each pass, so its small cost is part of the direct figure; the 2 matches
        // the buffer's channel count.
        radedodade::ProcessDataDyn d{ const_cast<float**> (s.buffer.getArrayOfWritePointers()), nullptr,
                                      scriptEffectBlockSize, 0, 2 };
        s.direct->process (d);
        benchmark::DoNotOptimize (s.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Items are sample frames, 64 per iteration and not 128 for the two channels.
    state.SetItemsProcessed (state.iterations() * scriptEffectBlockSize);
}

BENCHMARK (BM_ScriptEffectOverAStandInNetwork);
BENCHMARK (BM_StandInCalledDirectly);

} // namespace
