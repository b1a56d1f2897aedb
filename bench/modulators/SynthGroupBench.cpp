// A synth group of two sine children at unison 4 on sixteen held notes (128 child voices),
// against the same 128 voices rendered by two sine synths of their own (each note started four
// times). The counter "ratio" is the group's time over the children's (the cost of the group's
// unison, mixing and per-voice modulation; above 1 is slower).

#include "engine/KillStateHandler.h"
#include "modules/synths/SineSynth.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "support/ModuleHostFixtures.h"

#include "RatioCounters.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

// Renders the same number of sine voices along two routes: GroupSide lets a synth group multiply
// each note, while DirectSide sends each note four times to two independent synths. Both start
// their notes in an untimed first block in their constructors. The benchmark checks the voice
// counts before it times anything, then renders one block of each side per iteration with no
// further events.
constexpr int synthGroupBlockSize = 512;
constexpr int numNotes = 16;
constexpr int numUnisono = 4;
// 64 voices for each synth, enough for 16 notes at 4 voices; two synths make 128.
constexpr int synthGroupNumVoices = numNotes * numUnisono;
constexpr double synthGroupSampleRate = 44100.0;

// Child 0 is taken to be the envelope just added, so call this while the gain chain is still
// empty.
void addOpenEnvelope (ModulatorSynth& s)
{
    s.setGain (1.0f);
    s.addDefaultGainEnvelope();
    s.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f, juce::dontSendNotification);
}

// The id runs on across the copies: one copy of the 16 notes uses ids 1 to 16 and four copies use
// 1 to 64, so repeated notes remain distinct events.
void addHeldNotes (VezuEventList& events, int copies)
{
    uint16_t id = 1;

    for (int c = 0; c < copies; ++c)
    {
        for (int i = 0; i < numNotes; ++i)
        {
            VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) (40 + i), 100, 1);
            e.setEventId (id++);
            events.addEvent (e);
        }
    }
}

struct GroupSide
{
    GroupSide()
    {
        registerAudioRoadModuleTypes();
        addOpenEnvelope (group);

        // The children get the same voice count and the same open envelope as the group itself.
        for (auto* id : { "a", "b" })
        {
            auto* s = new SineSynth (mc.host(), id, synthGroupNumVoices);
            addOpenEnvelope (*s);
            group.getHandler()->add (s, nullptr);
        }

        // Four voices per note, so the 16 notes sent once below fill all 64 voices of each child.
        group.setAttribute (ModulatorSynthGroup::UnisonoVoiceAmount, (float) numUnisono, juce::dontSendNotification);
        group.setAttribute (ModulatorSynthGroup::UnisonoDetune, 0.1f, juce::dontSendNotification);
        group.prepareToPlay (synthGroupSampleRate, synthGroupBlockSize);
        mc.getKillStateHandler().tick();

        VezuEventList events;
        addHeldNotes (events, 1);
        render (events);
    }

    void render (VezuEventList& events)
    {
        out.clear();
        group.renderNextBlock (out, events);
    }

    test::BareModuleHost mc;
    ModulatorSynthGroup group{ mc.host(), "group", synthGroupNumVoices };
    juce::AudioSampleBuffer out{ 2, synthGroupBlockSize };
};

struct DirectSide
{
    DirectSide()
    {
        registerAudioRoadModuleTypes();

        for (auto* s : { &a, &b })
        {
            addOpenEnvelope (*s);
            // Each note number is started four times on one channel, and all four copies have to
            // keep sounding to reach 64 voices per synth.
            s->setShouldKillRetriggeredNote (false);
            s->prepareToPlay (synthGroupSampleRate, synthGroupBlockSize);
        }

        mc.getKillStateHandler().tick();

        VezuEventList events;
        addHeldNotes (events, numUnisono);
        render (events);
    }

    void render (VezuEventList& events)
    {
        out.clear();
        // Both synths receive the same event list and render into the same buffer, which is
        // cleared once for the pair.
        a.renderNextBlock (out, events);
        b.renderNextBlock (out, events);
    }

    test::BareModuleHost mc;
    SineSynth a{ mc.host(), "a", synthGroupNumVoices }, b{ mc.host(), "b", synthGroupNumVoices };
    juce::AudioSampleBuffer out{ 2, synthGroupBlockSize };
};

void BM_SynthGroupUnisonRatio (benchmark::State& state)
{
    GroupSide grouped;
    DirectSide direct;

    // Each side must have all 128 voices running, or the ratio would compare unequal amounts of
    // work. On a mismatch the benchmark reports an error and returns before the timed loop.
    if (grouped.group.getNumActiveVoices() != 2 * synthGroupNumVoices ||
        direct.a.getNumActiveVoices() + direct.b.getNumActiveVoices() != 2 * synthGroupNumVoices)
    {
        state.SkipWithError ("the notes did not all start");
        return;
    }

    VezuEventList none;
    Clock::duration groupTime{}, directTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        grouped.render (none);
        benchmark::DoNotOptimize (grouped.out.getSample (0, synthGroupBlockSize - 1));
        const auto t1 = Clock::now();
        direct.render (none);
        benchmark::DoNotOptimize (direct.out.getSample (0, synthGroupBlockSize - 1));
        const auto t2 = Clock::now();

        groupTime += t1 - t0;
        directTime += t2 - t1;
    }

    // The direct side takes the place of the loop, so its time appears as "loop_us" next to
    // "group_us".
    vezu::bench::reportRatio (state, groupTime, directTime, "group");
}

BENCHMARK (BM_SynthGroupUnisonRatio)->Unit (benchmark::kMicrosecond);

} // namespace
