// The MIDI player's block pass over a dense sequence (a note every 60 ticks, sixteen quarters,
// looping), against a plain scan of the same juce::MidiMessageSequence over the same tick range
// of each 512-sample block. The counter "ratio" is the block pass's time over the scan's.

#include "modules/midi/MidiPlayer.h"
#include "runtime/events/EventIdHandler.h"
#include "processors/midi/MidiProcessorChain.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

constexpr int midiPlayerBlockSize = 512;

void BM_MidiPlayerBlockPassRatio (benchmark::State& state)
{
    test::RootChainHost mc{ 16 };
    auto* player = new MidiPlayer (mc.host(), "Player");
    mc.root().getMidiProcessorChain()->getHandler()->add (player, nullptr);
    player->prepareToPlay (44100.0, midiPlayerBlockSize);

    juce::MidiMessageSequence track;

    for (int i = 0; i < 256; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 100), i * 60.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 36 + i % 48), i * 60.0 + 30.0);
    }

    track.updateMatchedPairs();

    VezuMidiSequence::Ptr s (new VezuMidiSequence());
    s->createEmptyTrack();
    s->replaceCurrentTrack (std::make_unique<juce::MidiMessageSequence> (track));
    s->setLengthInQuarters (16.0);
    player->addSequence (s, true);
    player->play (0);

    const double ticksPerBlock = midiPlayerBlockSize * 960.0 / 22050.0;
    const double length = 16.0 * 960.0;
    double from = 0.0;
    int found = 0;

    Clock::duration playerTime{}, scanTime{};
    VezuEventList buffer;

    for (auto _ : state)
    {
        buffer.clear();
        const auto t0 = Clock::now();
        player->preprocessBuffer (buffer, midiPlayerBlockSize);
        mc.root().getMidiProcessorChain()->getFutureEvents().clear();
        const auto t1 = Clock::now();

        for (int i = track.getNextIndexAtTime (from); i < track.getNumEvents(); ++i)
        {
            const auto& m = track.getEventPointer (i)->message;

            if (m.getTimeStamp() >= from + ticksPerBlock)
                break;

            found += m.isNoteOn() ? 1 : 0;
        }

        from = std::fmod (from + ticksPerBlock, length);
        const auto t2 = Clock::now();

        playerTime += t1 - t0;
        scanTime += t2 - t1;
        benchmark::DoNotOptimize (buffer);

        // The synth frees the ids of the notes it ended; without that the id table fills and
        // every note-on searches all of it.
        VezuEventList::Iterator it (buffer);

        while (auto* e = it.getNextEventPointer())
            if (e->isNoteOn())
                mc.host()->getEventIdHandler().popArtificialEvent (e->getEventId());
    }

    benchmark::DoNotOptimize (found);
    const auto scanSeconds = std::chrono::duration<double> (scanTime).count();
    state.counters["ratio"] =
        scanSeconds > 0.0 ? std::chrono::duration<double> (playerTime).count() / scanSeconds : 0.0;
}

BENCHMARK (BM_MidiPlayerBlockPassRatio);

} // namespace
