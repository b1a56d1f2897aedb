// A script effect hosting a network of one stand-in gain, rendered as the effect chain renders
// it, against the same gain node called directly: the cost of the effect's frame (routing,
// bypass state, levels, the holder's lock). 48 kHz, 64-sample stereo blocks.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace vezu;
namespace rt = radedodade::testing;
namespace PropertyIds = radedodade::PropertyIds;

constexpr double scriptEffectSampleRate = 48000.0;
constexpr int scriptEffectBlockSize = 64;

struct ScriptEffectOverGain
{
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

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < scriptEffectBlockSize; ++i)
                buffer.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
    }

    rt::ScopedTestFactories factories;
    test::BareModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "ScriptFX" };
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
        radedodade::ProcessDataDyn d{ const_cast<float**> (s.buffer.getArrayOfWritePointers()), nullptr,
                                      scriptEffectBlockSize, 0, 2 };
        s.direct->process (d);
        benchmark::DoNotOptimize (s.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * scriptEffectBlockSize);
}

// A script effect whose processBlock runs a short body (range 0: one statement, 1: a loop over
// the block), rendered with and without the callback's run-time measurement, each pair in the
// same pass so that the machine's drift cancels: "ratio" is measured / unmeasured.
struct ScriptEffectWithProcessBlock
{
    explicit ScriptEffectWithProcessBlock (bool loop)
    {
        fx.prepareToPlay (scriptEffectSampleRate, scriptEffectBlockSize);
        const juce::String body = loop ? "for (i = 0; i < 64; i++) sum += i;" : "sum += 1;";
        fx.splitScriptIntoCallbacks ("var sum = 0;\n"
                                     "function prepareToPlay(sampleRate, blockSize) {}\n"
                                     "function processBlock(channels) { " +
                                     body +
                                     " }\n"
                                     "function onControl(number, value) {}\n");
        fx.compileScript();
        callback = fx.getScriptEngine()->getRootObject()->getSpecialData().getCallback ("processBlock");
    }

    void render()
    {
        fx.renderMasterBlock (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    test::BareModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "ScriptFX" };
    VezuJavascriptEngine::RootObject::Callback* callback = nullptr;
    juce::AudioBuffer<float> buffer{ 2, scriptEffectBlockSize };
};

void BM_ScriptCallbackRunTimeMeasurement (benchmark::State& state)
{
    ScriptEffectWithProcessBlock s (state.range (0) != 0);

    if (!s.fx.wasLastCompileOk() || s.callback == nullptr)
    {
        state.SkipWithError ("the script did not compile");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration measured{}, unmeasured{};

    for (auto _ : state)
    {
        s.callback->measureRunTime = true;
        const auto t0 = Clock::now();
        s.render();
        const auto t1 = Clock::now();
        s.callback->measureRunTime = false;
        s.render();
        const auto t2 = Clock::now();
        measured += t1 - t0;
        unmeasured += t2 - t1;
    }

    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    const auto measuredSeconds = std::chrono::duration<double> (measured).count();
    const auto unmeasuredSeconds = std::chrono::duration<double> (unmeasured).count();
    state.counters["measured_ns"] = 1.0e9 * measuredSeconds / n;
    state.counters["unmeasured_ns"] = 1.0e9 * unmeasuredSeconds / n;
    state.counters["ratio"] = unmeasuredSeconds > 0.0 ? measuredSeconds / unmeasuredSeconds : 0.0;
}

BENCHMARK (BM_ScriptEffectOverAStandInNetwork);
BENCHMARK (BM_StandInCalledDirectly);
BENCHMARK (BM_ScriptCallbackRunTimeMeasurement)->DenseRange (0, 1);

} // namespace
