// A synth's MIDI chain holding the arpeggiator with eight keys held, against the same chain
// without it. Each iteration processes one 512-sample block whose buffer holds a timer event of
// the arpeggiator's slot, so that every block runs a step (the heaviest case: a step is due
// every twelve blocks at 120 BPM). The counter "ratio" is the time with the arpeggiator over
// the time without it.

#include "engine/KillStateHandler.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/processor/Arpeggiator.h"
#include "scripting/processor/ScriptModuleTypes.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

constexpr int arpeggiatorChainBlockSize = 512;

void BM_ArpeggiatorChainRatio (benchmark::State& state)
{
    registerScriptModuleTypes();
    test::RootChainHost withArp, without;

    MidiProcessorFactoryType factory (&withArp.root());
    auto* arp = dynamic_cast<Arpeggiator*> (factory.createProcessor (11, "Arp"));
    arp->prepareToPlay (48000.0, arpeggiatorChainBlockSize);
    auto* chain = withArp.root().getMidiProcessorChain();
    chain->getHandler()->add (arp, nullptr);
    auto* plainChain = without.root().getMidiProcessorChain();

    // The block runs on a thread registered as the audio thread, as the engine's would.
    std::thread audio (
        [&]
        {
            withArp.getKillStateHandler().registerAudioThread();
            without.getKillStateHandler().registerAudioThread();

            VezuEventList keys;

            for (int k = 0; k < 8; ++k)
                keys.addEvent (VezuEvent (VezuEvent::Type::NoteOn, (juce::uint8) (48 + k * 3), 100, 1));

            chain->processEventBuffer (keys, arpeggiatorChainBlockSize);
            chain->getFutureEvents().clear();

            Clock::duration arpTime{}, plainTime{};
            VezuEventList buffer;

            for (auto _ : state)
            {
                buffer.clear();
                buffer.addEvent (VezuEvent::makeTimerEvent ((juce::uint8) arp->getIndex(), 0));
                const auto t0 = Clock::now();
                chain->processEventBuffer (buffer, arpeggiatorChainBlockSize);
                chain->getFutureEvents().clear();
                const auto t1 = Clock::now();

                buffer.clear();
                buffer.addEvent (VezuEvent::makeTimerEvent (0, 0));
                plainChain->processEventBuffer (buffer, arpeggiatorChainBlockSize);
                plainChain->getFutureEvents().clear();
                const auto t2 = Clock::now();

                arpTime += t1 - t0;
                plainTime += t2 - t1;
            }

            const auto plainSeconds = std::chrono::duration<double> (plainTime).count();
            state.counters["ratio"] =
                plainSeconds > 0.0 ? std::chrono::duration<double> (arpTime).count() / plainSeconds : 0.0;

            withArp.getKillStateHandler().unregisterAudioThread();
            without.getKillStateHandler().unregisterAudioThread();
        });

    audio.join();
}

BENCHMARK (BM_ArpeggiatorChainRatio)->Unit (benchmark::kMicrosecond);

} // namespace
