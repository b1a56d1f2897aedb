// A network of stand-in gain nodes run through its holder's audio entry, against the same gain
// nodes called directly: the cost of the entry (lock attempt, error check, the chain's loop).
// 48 kHz, 64-sample stereo blocks; ratio = network / direct.
//
// Then the script synthesiser with 16 voices over a one-gain network against the same network
// processed once per voice directly: the synth's share (voice loop, event handling, gain
// modulation, the try-lock per voice). "ratio" is the synth's time over the direct loop's.

#include "engine/KillStateHandler.h"
#include "scripting/processor/JavascriptSynthesiser.h"
#include "scripting/processor/RadedodadeVoiceKiller.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using namespace radedodade;
using namespace radedodade::testing;

constexpr double networkSampleRate = 48000.0;
constexpr int networkBlockSize = 64;

// One prepared network, reachable in two ways: through network, or through direct, a list of the
// gain nodes inside it. Both benchmarks build it alike, so they differ in the call path and not in
// the nodes or the samples.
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
            // The buffer is processed in place over and over without a refill, so a gain other
            // than 1.0 would compound from one iteration to the next.
            p.setProperty (PropertyIds::Value, 1.0, nullptr);
            g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
            gains.add (g);
        }

        // restoreNetworks gets the parent state, with the network two levels down: Processor, then
        // Networks, then the network itself.
        juce::ValueTree state ("Processor");
        juce::ValueTree list ("Networks");
        list.appendChild (makeNetwork ("bench", gains), nullptr);
        state.appendChild (list, nullptr);
        holder.restoreNetworks (state);

        network = holder.getActiveNetwork();
        network->setNumChannels (2);
        network->prepareToPlay (networkSampleRate, networkBlockSize);

        for (auto* n : network->nodes)
            if (auto* g = dynamic_cast<StandInGain*> (n))
                direct.add (g);

        // Fills both channels with a repeatable pattern from -2 to 2 in steps of 0.25. Channel 0
        // at i = 6 gives 18 % 17 = 1, hence -1.75.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < networkBlockSize; ++i)
                buffer.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
    }

    // A new descriptor over the same samples at each call, with no events. It points into buffer
    // and is valid as long as that is neither resized nor destroyed.
    ProcessDataDyn block()
    {
        return { const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, networkBlockSize, 0, 2 };
    }

    // Must come before holder: members are built in this order and destroyed in reverse, so the
    // test factories are in place for as long as the holder exists.
    ScopedTestFactories factories;
    TestHolder holder;
    DspNetwork* network = nullptr;
    NodeBase::List direct;
    juce::AudioBuffer<float> buffer{ 2, networkBlockSize };
};

void networkReportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * networkBlockSize);
}

void BM_GainsThroughTheNetworkHolder (benchmark::State& state)
{
    GainNetwork g ((int) state.range (0));

    for (auto _ : state)
    {
        auto d = g.block();
        g.network->process (d);
        // The pointer escapes here and ClobberMemory then tells the compiler that memory may have
        // been read, so the samples written by process cannot be optimised away.
        benchmark::DoNotOptimize (g.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    networkReportPerSample (state);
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

    networkReportPerSample (state);
}

BENCHMARK (BM_GainsThroughTheNetworkHolder)->Arg (1)->Arg (4)->Arg (16);
BENCHMARK (BM_GainsCalledDirectly)->Arg (1)->Arg (4)->Arg (16);

constexpr int numSynthVoices = 16;

// Brings the synthesiser to a steady state before any timing: the network is restored, then
// prepared, then sixteen notes are started. A second holder gets the same network for the direct
// loop.
struct SynthFixture
{
    SynthFixture()
    {
        synth.setGain (1.0f);
        synth.getGainChain()->getHandler()->add (
            new vezu::RadedodadeVoiceKiller (mc.host(), "killer", numSynthVoices, vezu::Modulation::GainMode), nullptr);

        auto g = makeNode ("gain", "core.gain");
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Gain", nullptr);
        p.setProperty (PropertyIds::Value, 0.5, nullptr);
        g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);

        juce::ValueTree state ("Processor"), list ("Networks");
        list.appendChild (makeNetwork ("bench", { g }), nullptr);
        state.appendChild (list, nullptr);
        synth.restoreNetworks (state);
        synth.prepareToPlay (networkSampleRate, networkBlockSize);
        mc.getKillStateHandler().tick();

        vezu::VezuEventList events;

        // Sixteen different notes, 40 to 55, one for each voice, with event ids 1 to 16 so that no
        // two notes share an id and none has 0.
        for (int i = 0; i < numSynthVoices; ++i)
        {
            vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 40 + i, 100, 1);
            on.setEventId ((juce::uint16) (i + 1));
            events.addEvent (on);
        }

        // The note-ons are used up in this untimed block. The timed blocks pass the empty list
        // none, so they measure running voices and not their start.
        synth.renderNextBlock (out, events);

        // The same network for the direct loop, with a buffer per voice.
        direct.restoreNetworks (state);
        network = direct.getActiveNetwork();
        network->setNumChannels (2);
        network->prepareToPlay (networkSampleRate, networkBlockSize);
    }

    ScopedTestFactories factories;
    // Declared before synth, which is built from this host's controller and so has to be destroyed
    // first.
    vezu::test::HeadlessModuleHost mc;
    vezu::JavascriptSynthesiser synth{ mc.controller(), "synth", numSynthVoices };
    TestHolder direct{ true };
    DspNetwork* network = nullptr;
    juce::AudioBuffer<float> out{ 2, networkBlockSize };
    juce::AudioBuffer<float> voiceBuffer{ 2, networkBlockSize };
    vezu::VezuEventList none;
};

void BM_ScriptSynthAgainstTheNetworkPerVoice (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SynthFixture f;
    Clock::duration synthTime{}, directTime{};

    for (auto _ : state)
    {
        // Three clock readings split an iteration in two, with t1 as the end of the synth's part
        // and the start of the direct one. Either part includes one clear of the output buffer.
        const auto t0 = Clock::now();
        f.out.clear();
        f.synth.renderNextBlock (f.out, f.none);
        benchmark::DoNotOptimize (f.out.getReadPointer (0));
        const auto t1 = Clock::now();

        f.out.clear();

        for (int v = 0; v < numSynthVoices; ++v)
        {
            // The buffer is shared by all voices and processed in place, so without the clear a
            // voice would start from the output of the one before.
            f.voiceBuffer.clear();
            // Selects voice v until the end of this pass of the loop, so it has to stand before
            // process.
            PolyHandler::ScopedVoiceSetter svs (*f.network->getPolyHandler(), v);
            ProcessDataDyn d{ const_cast<float**> (f.voiceBuffer.getArrayOfWritePointers()), nullptr, networkBlockSize,
                              0, 2 };
            f.network->process (d);

            for (int c = 0; c < 2; ++c)
                f.out.addFrom (c, 0, f.voiceBuffer, c, 0, networkBlockSize);
        }

        benchmark::DoNotOptimize (f.out.getReadPointer (0));
        const auto t2 = Clock::now();

        synthTime += t1 - t0;
        directTime += t2 - t1;
    }

    const auto synthSeconds = std::chrono::duration<double> (synthTime).count();
    const auto directSeconds = std::chrono::duration<double> (directTime).count();
    // At least 1, so the divisions below are defined. For example, 0.5 s over 10000 iterations
    // reads as 50 microseconds.
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["synth_us"] = 1.0e6 * synthSeconds / n;
    state.counters["direct_us"] = 1.0e6 * directSeconds / n;
    state.counters["ratio"] = directSeconds > 0.0 ? synthSeconds / directSeconds : 0.0;
    // Shows whether the comparison is even: the direct loop runs 16 voices whatever happens, so a
    // figure below 16 means that the synth had less to do at the end.
    state.counters["voices"] = (double) f.synth.getNumActiveVoices();
}

BENCHMARK (BM_ScriptSynthAgainstTheNetworkPerVoice)->Unit (benchmark::kMicrosecond);

} // namespace
