// The sampler's note handling: which groups a note-on starts (round robin, mask, crossfade groups),
// what note-offs, repeats and the sustain pedal stop, the group setters' per-event records and
// their hand-over to the audio thread.
#include "support/SamplerRig.h"

#include "engine/KillStateHandler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/modulators/types/SimpleEnvelope.h"

#include "../synths/SynthRendering.h"

#include <set>
#include <thread>
#include <vector>

namespace vezu::test
{
namespace
{

using SamplerNoteHandlingS = ModulatorSampler;
// Used for prepareToPlay() as well as for every render, so no block is longer than the sampler was
// prepared for.
constexpr int samplerNoteHandlingBlockSize = 256;

// A sampler with one sample per round robin group. All samples cover the same keys and velocities,
// so nothing but the group rules decides which of them a note starts.
struct SamplerNoteTest
{
    explicit SamplerNoteTest (int numGroups = 3)
    {
        auto& s = *rig.sampler;
        // Sixteen voices leave room for overlapping notes in three groups, so running out of
        // voices does not disturb the counts.
        s.setVoiceAmount (16);
        s.setAttribute (SamplerNoteHandlingS::VoiceLimit, 16.0f, juce::dontSendNotification);
        addOpenGainEnvelope (s, 0.0f);

        juce::Array<juce::ValueTree> samples;

        // Groups count from 1. The samples are long enough to outlast a case: 30000 samples fill
        // about 117 blocks of 256 at their original pitch, so a voice that stops was stopped by
        // the note handling.
        for (int g = 1; g <= numGroups; ++g)
            samples.add (SamplerRig::sampleTree (rig.writeSample ("g" + juce::String (g) + ".wav", 30000),
                                                 { { "Root", 60 },
                                                   { "LoKey", 0 },
                                                   { "HiKey", 72 },
                                                   { "LoVel", 0 },
                                                   { "HiVel", 127 },
                                                   { "RRGroup", g } }));

        rig.load (SamplerRig::mapTree ("groups", samples));
        s.prepareToPlay (44100.0, samplerNoteHandlingBlockSize);
        s.setNonRealtime (true);
        // No audio callback runs in these tests, so the kill-state handler gets its tick by hand.
        rig.mc.getKillStateHandler().tick();
    }

    void block (std::initializer_list<VezuEvent> events = {})
    {
        rig.renderBlock (events, samplerNoteHandlingBlockSize);
    }

    static VezuEvent noteOn (int id, int note = 60) { return SamplerRig::noteOn (id, note); }
    static VezuEvent noteOff (int id, int note = 60) { return SamplerRig::noteOff (id, note); }

    // Controller 64 is MIDI's sustain pedal, with 127 for down and 0 for up.
    static VezuEvent sustain (bool down) { return VezuEvent (VezuEvent::Type::Controller, 64, down ? 127 : 0, 1); }

    /** The groups of the voices that play the event and are not released. */
    std::multiset<int> playing (int id) const
    {
        // A multiset keeps duplicates, so a group that was wrongly started twice by one event
        // shows up in the comparison.
        std::multiset<int> groups;
        auto& s = *rig.sampler;

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));

            // A released voice stays active while it fades, so both states are checked. The sound
            // can be null, as after its deletion, and must be tested before its group is read.
            if (v != nullptr && v->isActive() && !v->isReleased() && v->getCurrentEvent().getEventId() == id &&
                v->getCurrentSamplerSound() != nullptr)
                groups.insert ((int) v->getCurrentSamplerSound()->getSampleProperty (SampleIds::RRGroup));
        }

        return groups;
    }

    // Counts over all events and, unlike playing(), does not ask for a sound.
    int numPlaying() const
    {
        int n = 0;

        for (int i = 0; i < rig.sampler->getNumVoices(); ++i)
            if (auto* v = rig.sampler->getSynthVoice (i); v != nullptr && v->isActive() && !v->isReleased())
                ++n;

        return n;
    }

    // Empty blocks give ending voices time to finish: the default of 12 is 3072 samples, about 70
    // ms at 44.1 kHz.
    void settleBlocks (int n = 12)
    {
        for (int i = 0; i < n; ++i)
            block();
    }

    SamplerRig rig;
};

TEST (ModulatorSamplerNotes, GroupRulesChooseTheSoundsANoteStarts)
{
    struct Case
    {
        const char* name;
        std::function<void (SamplerNoteHandlingS&)> setup;
        // One entry for each note in turn, holding the groups that note must start.
        std::vector<std::multiset<int>> groupsPerNote;
    };

    const Case cases[] = {
        { "round robin moves on from group 1 before each note and wraps",
          [] (SamplerNoteHandlingS&) {},
          { { 2 }, { 3 }, { 1 }, { 2 } } },
        { "an active group is the one the next note moves on from",
          [] (SamplerNoteHandlingS& s) { s.setActiveGroup (3); },
          { { 1 }, { 2 } } },
        { "a mask plays its groups on every note",
          [] (SamplerNoteHandlingS& s)
          {
              // The first group set in the mask takes over from round robin, so neither note moves
              // on to another group.
              s.setMultiGroupIndex (1, true);
              s.setMultiGroupIndex (3, true);
          },
          { { 1, 3 }, { 1, 3 } } },
        { "clearing the last mask bit turns round robin back on",
          [] (SamplerNoteHandlingS& s)
          {
              s.setMultiGroupIndex (2, true);
              // The position was never moved while the mask was set, so round robin continues from
              // group 1 and the first note plays 2.
              s.setMultiGroupIndex (2, false);
          },
          { { 2 }, { 3 } } },
        { "all groups through index -1",
          [] (SamplerNoteHandlingS& s) { s.setMultiGroupIndex (-1, true); },
          { { 1, 2, 3 } } },
        { "crossfade groups start every group together",
          [] (SamplerNoteHandlingS& s)
          { s.setAttribute (SamplerNoteHandlingS::CrossfadeGroups, 1.0f, juce::dontSendNotification); },
          { { 1, 2, 3 }, { 1, 2, 3 } } },
        { "with round robin off the current group stays",
          [] (SamplerNoteHandlingS& s)
          {
              s.setRoundRobinEnabled (false);
              // Compare the second case: with round robin on, group 3 is where the next note moves
              // on from, so it plays 1. Here nothing moves and 3 itself plays.
              s.setActiveGroup (3);
          },
          { { 3 }, { 3 } } },
        { "a per-event record's state plays its event and stays after the block",
          [] (SamplerNoteHandlingS& s)
          {
              s.setRoundRobinEnabled (false);
              s.setMultiGroupIndex (1, true);
              // The second argument is an event id, and 1 is the id of the first note. Its record
              // wins over the mask for group 1, so that note plays group 2. After the block the
              // record has become the state, so the second note plays 2 as well and not 1.
              s.setActiveGroup (2, 1);
          },
          { { 2 }, { 2 } } },
        // The record becomes the state after the block, and the next note moves on from it.
        { "with round robin on a per-event record is not looked up at its note-on",
          [] (SamplerNoteHandlingS& s) { s.setActiveGroup (3, 1); },
          { { 2 }, { 1 } } },
    };

    for (const auto& c : cases)
    {
        // The group position and the mask outlast a note, so each case starts with a sampler of
        // its own.
        SamplerNoteTest t;
        c.setup (*t.rig.sampler);
        // The ids must start at 1, since the cases with per-event records address the first note
        // by that id.
        int id = 1;

        for (const auto& expected : c.groupsPerNote)
        {
            t.block ({ SamplerNoteTest::noteOn (id) });
            EXPECT_EQ (t.playing (id), expected) << c.name << ", note " << id;
            // The note-off comes in a later block than the check, because playing() leaves out
            // released voices.
            t.block ({ SamplerNoteTest::noteOff (id) });
            t.settleBlocks (2);
            ++id;
        }
    }
}

TEST (ModulatorSamplerNotes, DeletingASoundStopsOnlyTheVoicesThatPlayIt)
{
    SamplerNoteTest t;
    auto& s = *t.rig.sampler;

    // Round robin: each note plays the next group's sound.
    t.block ({ t.noteOn (1, 60) });
    t.block ({ t.noteOn (2, 62) });

    // Voice and sound are noted as pairs before the deletion, as the voice can no longer tell
    // afterwards what it played.
    std::vector<std::pair<ModulatorSamplerVoice*, ModulatorSamplerSound*>> voices;

    for (int i = 0; i < s.getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));
            v != nullptr && v->isActive() && v->getCurrentSamplerSound() != nullptr)
            voices.emplace_back (v, v->getCurrentSamplerSound());

    ASSERT_EQ (voices.size(), 2u);
    ASSERT_NE (voices[0].second, voices[1].second);

    // deleteSound() takes an index, and the order of the sounds need not follow that of the
    // voices, so the sound is searched for by its address.
    int index = -1;

    for (int i = 0; i < s.getNumSounds(); ++i)
        if (t.rig.sound (i) == voices[0].second)
            index = i;

    ASSERT_GE (index, 0);
    s.deleteSound (index);

    // Checked with no block rendered in between: the voice has to let go of the sound during the
    // deletion itself, or it would be left pointing at a removed one.
    EXPECT_EQ (voices[0].first->getCurrentSamplerSound(), nullptr);
    EXPECT_TRUE (voices[1].first->isActive());
    // The other voice must keep both its activity and its very sound, which rules out an
    // implementation that stops everything.
    EXPECT_EQ (voices[1].first->getCurrentSamplerSound(), voices[1].second);
    EXPECT_EQ (t.numPlaying(), 1);
}

TEST (ModulatorSamplerNotes, NoteOffsRepeatsAndTheSustainPedal)
{
    struct Case
    {
        const char* name;
        bool oneShot;
        int repeatMode;
        // Each inner list is rendered as one block. All notes use key 60 and differ only in their
        // event id, which is what makes the later ones repeats.
        std::vector<std::vector<VezuEvent>> blocks;
        int expectedPlaying;
    };

    using T = SamplerNoteTest;

    const Case cases[] = {
        { "a note-off releases", false, 3, { { T::noteOn (1) }, { T::noteOff (1) } }, 0 },
        { "one-shot ignores the note-off", true, 3, { { T::noteOn (1) }, { T::noteOff (1) } }, 1 },
        { "sustain holds past the note-off",
          false,
          3,
          { { T::sustain (true) }, { T::noteOn (1) }, { T::noteOff (1) } },
          1 },
        { "pedal up releases the keys that are up",
          false,
          3,
          { { T::sustain (true) }, { T::noteOn (1) }, { T::noteOff (1) }, { T::sustain (false) } },
          0 },
        { "one-shot voices end with the pedal too",
          true,
          3,
          { { T::sustain (true) }, { T::noteOn (1) }, { T::noteOff (1) }, { T::sustain (false) } },
          1 },
        { "repeat mode 3 keeps the two newest",
          false,
          3,
          { { T::noteOn (1) }, { T::noteOn (2) }, { T::noteOn (3) } },
          2 },
        { "repeat mode 2 lets all overlap", false, 2, { { T::noteOn (1) }, { T::noteOn (2) }, { T::noteOn (3) } }, 3 },
        { "repeat mode 1 releases the older",
          false,
          1,
          { { T::noteOn (1) }, { T::noteOn (2) }, { T::noteOn (3) } },
          1 },
        { "repeat mode 0 kills the older", false, 0, { { T::noteOn (1) }, { T::noteOn (2) }, { T::noteOn (3) } }, 1 },
    };

    for (const auto& c : cases)
    {
        // One group: every note starts one voice.
        SamplerNoteTest t (1);
        auto& s = *t.rig.sampler;
        s.setAttribute (SamplerNoteHandlingS::OneShot, c.oneShot ? 1.0f : 0.0f, juce::dontSendNotification);
        // Set in every case, so that the outcome does not rest on the default mode. Three notes on
        // one key leave 1 voice in modes 0 and 1, 3 in mode 2 and 2 in mode 3.
        s.setAttribute (SamplerNoteHandlingS::SamplerRepeatMode, (float) c.repeatMode, juce::dontSendNotification);

        for (const auto& events : c.blocks)
        {
            // The list is filled by hand because block() takes an initializer_list, which cannot
            // be made from a vector at run time.
            VezuEventList list;

            for (const auto& e : events)
                list.addEvent (e);

            juce::AudioSampleBuffer out (2, samplerNoteHandlingBlockSize);
            s.renderNextBlock (out, list);
        }

        // Voices that were killed or released get time to end before they are counted.
        t.settleBlocks();
        EXPECT_EQ (t.numPlaying(), c.expectedPlaying) << c.name;
    }
}

TEST (ModulatorSamplerNotes, NoteVelocitiesAndGroupVolumes)
{
    SamplerNoteTest t;
    auto& s = *t.rig.sampler;

    auto transposed = SamplerNoteTest::noteOn (1, 120);
    // Key 120 moved up by 20 is 140, past the last MIDI note 127. Such a note must pass through
    // without marking a key, so key 120 reads 0 below.
    transposed.setTransposeAmount (20);
    t.block ({ SamplerNoteTest::noteOn (2, 64), transposed });
    EXPECT_EQ (s.getNoteVelocity (64), 100);
    EXPECT_EQ (s.getNoteVelocity (120), 0);
    t.block ({ SamplerNoteTest::noteOff (2, 64) });
    EXPECT_EQ (s.getNoteVelocity (64), 0);

    // A displayed voice that is reset without a note-off clears its key's mark.
    t.block ({ SamplerNoteTest::noteOn (3, 65) });
    // The mark has to be there first, otherwise the 0 after the reset would prove nothing.
    ASSERT_EQ (s.getNoteVelocity (65), 100);
    ASSERT_NE (s.getLastStartedVoice(), nullptr);
    // Resetting the voice directly bypasses the note-off path, so the reset itself must clear the
    // mark.
    s.getLastStartedVoice()->resetVoice();
    EXPECT_EQ (s.getNoteVelocity (65), 0);

    EXPECT_FLOAT_EQ (s.getGroupGain(), 1.0f);
    // With three groups the current one is 1, 2 or 3. Entries 0 and 4 are never current, so
    // setting them brings the volumes into use without touching the gain that is read.
    s.setGroupVolume (0, 0.5f);
    s.setGroupVolume (4, 0.5f);
    EXPECT_FLOAT_EQ (s.getGroupGain(), 1.0f) << "untouched entries are 1 once volumes are used";

    // A volume that is not a number is turned into silence, which keeps it from spreading through
    // the rendered audio.
    s.setGroupVolume (s.getGroupState().currentGroup, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (s.getGroupGain(), 0.0f);
    // Index -1 reaches the current group without naming it, and a valid volume replaces the
    // silence again.
    s.setGroupVolume (-1, 0.25f);
    EXPECT_FLOAT_EQ (s.getGroupGain(), 0.25f);

    // The loaded map has three groups, so 4 is refused and 3 is the highest one accepted.
    EXPECT_FALSE (s.setActiveGroup (4));
    EXPECT_TRUE (s.setActiveGroup (3));
    // HiKey is inclusive: 72 is still mapped, 73 is not.
    EXPECT_TRUE (s.isNoteNumberMapped (72));
    EXPECT_FALSE (s.isNoteNumberMapped (73));
}

TEST (ModulatorSamplerNotes, EventGroupRecordsBeyondTheTableAreRefused)
{
    SamplerNoteTest t;
    auto& s = *t.rig.sampler;

    // Every call uses a new event id, so each takes a record of its own until the table is full.
    for (int i = 0; i < SamplerNoteHandlingS::maxEventGroupRecords; ++i)
        ASSERT_TRUE (s.setActiveGroup (1, 100 + i)) << i;

    EXPECT_FALSE (s.setActiveGroup (1, 500));
    // The mask setters draw on the same table as setActiveGroup(), so they are refused as well
    // once it is full.
    EXPECT_FALSE (s.setMultiGroupIndex (1, true, 501));

    const int values[128] = {};
    EXPECT_FALSE (s.setMultiGroupState (values, 1, 502));

    // Without an event id the state itself changes: no record is needed.
    EXPECT_TRUE (s.setMultiGroupIndex (2, true));

    // A block later the table is empty again.
    t.block();
    EXPECT_TRUE (s.setActiveGroup (1, 600));
}

TEST (ModulatorSamplerNotes, GroupChangesFromAnotherThreadReachNoteOnsWhole)
{
    SamplerNoteTest t;
    auto& s = *t.rig.sampler;
    // Repeat mode 2 lets notes on one key overlap, so the previous note has no part in what the
    // next one starts.
    s.setAttribute (SamplerNoteHandlingS::SamplerRepeatMode, 2.0f, juce::dontSendNotification);
    std::atomic<bool> stop{ false };

    // The setter thread flips between two masks; a note-on must see one or the other, never a
    // mix (a torn state would show a round-robin group or a lone group).
    std::thread setter (
        [&]
        {
            int values[128];

            while (!stop.load())
            {
                // The array index is the group number: 1 puts the group into the mask, -1 leaves
                // it out.
                for (int i = 0; i < 128; ++i)
                    values[i] = (i == 1 || i == 3) ? 1 : -1;

                // The second argument is the number of groups in the mask, and it must arrive
                // together with the mask it belongs to.
                s.setMultiGroupState (values, 2);

                for (int i = 0; i < 128; ++i)
                    values[i] = (i == 2) ? 1 : -1;

                s.setMultiGroupState (values, 1);
                std::this_thread::yield();
            }
        });

    // Builds the mask as the state holds it, with bit g for group g: groups 1 and 3 give 2 + 8 =
    // 10, group 2 gives 4.
    const auto maskOf = [] (std::initializer_list<int> groups)
    {
        juce::uint64 m = 0;

        for (int g : groups)
            m |= (juce::uint64) 1 << g;

        return m;
    };

    for (int id = 1; id < 300; ++id)
    {
        t.block ({ SamplerNoteTest::noteOn (id) });
        // Taken once into a local, so the three checks below all look at the same state even
        // though the setter keeps running.
        const auto st = s.getGroupState();
        // Mask, count and round robin flag must fit together. A mask of 10 with a count of 1, for
        // instance, would be a mix of the two states and match none of the three.
        const bool first = st.mask == maskOf ({ 1, 3 }) && st.multiGroupCount == 2 && st.roundRobin == 0;
        const bool second = st.mask == maskOf ({ 2 }) && st.multiGroupCount == 1 && st.roundRobin == 0;
        // The first notes can be rendered before the setter thread has made its first call, so the
        // untouched state is valid too.
        const bool initial = st.mask == 0 && st.roundRobin == 1;
        EXPECT_TRUE (first || second || initial) << id;

        const auto groups = t.playing (id);

        // The voices must agree with the state that was read. In the initial state round robin
        // picks the group, so nothing is compared there.
        if (first)
        {
            EXPECT_EQ (groups, std::multiset<int> ({ 1, 3 })) << id;
        }
        else if (second)
        {
            EXPECT_EQ (groups, std::multiset<int> ({ 2 })) << id;
        }

        t.block ({ SamplerNoteTest::noteOff (id) });
    }

    // The setter uses the sampler, so it must have ended before t is destroyed. The loop uses
    // EXPECT and not ASSERT for this reason too: an early return would destroy a thread that was
    // not joined, which terminates the program.
    stop.store (true);
    setter.join();
}

} // namespace
} // namespace vezu::test
