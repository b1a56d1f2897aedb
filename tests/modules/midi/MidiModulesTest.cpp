// The choke group processor and the transposer: attribute rules, the key range, what a
// processor remembers, chokes between two synths (kill and release) and a transposed note that
// its untouched note-off still ends.

#include "engine/KillStateHandler.h"
#include "modules/midi/MidiModules.h"
#include "modules/synths/AudioLooper.h"
#include "modules/synths/SineSynth.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include "../synths/SynthRendering.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace vezu::test
{
namespace
{

// Builds an event on channel 1, with velocity 100 for a note-on and 0 for a note-off. The event id
// is set by hand because these tests feed processors and synths directly, and a note-off has to
// carry the same id as the note-on it ends.
VezuEvent note (bool on, int number, uint16_t id)
{
    VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (uint8_t) number, on ? 100 : 0, 1);
    e.setEventId (id);
    return e;
}

TEST (ChokeGroupProcessor, AttributesKeepTheirRangesAndTheKeyPairOrdered)
{
    BareModuleHost mc;
    ChokeGroupProcessor p (mc.host(), "choke");

    // A new processor lets every key through.
    EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::LoKey), 0.0f);
    EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::HiKey), 127.0f);
    EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::KillVoice), 1.0f);

    // The rows run in order on one processor, so each expectation also holds what earlier rows
    // left behind: the group stays 3 through the key rows because 3.9 was cut to 3. Groups clamp
    // to 0..16, so 20 gives 16 and -1 gives 0. Moving a row changes what the following rows must
    // expect.
    const struct
    {
        int index;
        float value;
        float group, lo, hi;
    } steps[] = {
        { ChokeGroupProcessor::ChokeGroup, 20.0f, 16.0f, 0.0f, 127.0f },
        { ChokeGroupProcessor::ChokeGroup, -1.0f, 0.0f, 0.0f, 127.0f },
        { ChokeGroupProcessor::ChokeGroup, 3.9f, 3.0f, 0.0f, 127.0f },
        { ChokeGroupProcessor::HiKey, 40.0f, 3.0f, 0.0f, 40.0f },
        { ChokeGroupProcessor::LoKey, 60.0f, 3.0f, 60.0f, 60.0f }, // raises HiKey
        { ChokeGroupProcessor::HiKey, 50.0f, 3.0f, 50.0f, 50.0f }, // lowers LoKey
    };

    // All three attributes are checked after every step, so a change that disturbs another
    // attribute shows up as well, not just a wrong result for the one being set.
    for (const auto& s : steps)
    {
        p.setAttribute (s.index, s.value, juce::dontSendNotification);
        EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::ChokeGroup), s.group) << s.index << " " << s.value;
        EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::LoKey), s.lo) << s.index << " " << s.value;
        EXPECT_EQ (p.getAttribute (ChokeGroupProcessor::HiKey), s.hi) << s.index << " " << s.value;
    }

    // The exported state is group 3 with both keys at 50, which differs from the 0..127 range of a
    // new processor. A key that the tree failed to carry would therefore come back as 0 or 127 and
    // be noticed.
    const auto tree = p.exportAsValueTree();
    ChokeGroupProcessor copy (mc.host(), "copy");
    copy.restoreFromValueTree (tree);

    for (int i = 0; i < ChokeGroupProcessor::numSpecialParameters; ++i)
        EXPECT_EQ (copy.getAttribute (i), p.getAttribute (i)) << i;
}

TEST (ChokeGroupProcessor, TheKeyRangeAndWhatIsRemembered)
{
    BareModuleHost mc;
    ChokeGroupProcessor p (mc.host(), "choke");
    // Narrows the range to the single key 60. LoKey goes to 60 while HiKey is still 127, so the
    // ordering rule moves neither key on the way.
    p.setAttribute (ChokeGroupProcessor::LoKey, 60.0f, juce::dontSendNotification);
    p.setAttribute (ChokeGroupProcessor::HiKey, 60.0f, juce::dontSendNotification);

    // Group 0: the range still filters, nothing is remembered.
    for (auto [number, transpose, ignored] :
         { std::tuple (60, 0, false), std::tuple (59, 0, true), std::tuple (61, 0, true), std::tuple (48, 12, false) })
    {
        // The range is compared with the key after transposition: note 48 with a transpose of 12
        // counts as 60 and passes, while 59 and 61 without one are marked ignored. A fresh event
        // per row keeps an earlier ignored flag out of the next check.
        auto e = note (true, number, 1);
        e.setTransposeAmount (transpose);
        p.processEvent (e);
        EXPECT_EQ (e.isIgnored(), ignored) << number << " + " << transpose;
    }

    EXPECT_EQ (p.getNumActiveNotes(), 0);

    // From here on the group is not 0, so note-ons are remembered. The range is opened again
    // first, so that no note is filtered out for its key and the counts below depend on memory
    // alone.
    p.setAttribute (ChokeGroupProcessor::ChokeGroup, 1.0f, juce::dontSendNotification);
    p.setAttribute (ChokeGroupProcessor::LoKey, 0.0f, juce::dontSendNotification);
    p.setAttribute (ChokeGroupProcessor::HiKey, 127.0f, juce::dontSendNotification);

    // All 300 note-ons use key 60 and differ only in their event id, so none is a repeat of
    // another. The count stops at 255, which leaves 45 of them uncounted instead of running past
    // the limit.
    for (uint16_t id = 1; id <= 300; ++id)
    {
        auto e = note (true, 60, id);
        p.processEvent (e);
    }

    EXPECT_EQ (p.getNumActiveNotes(), 255);

    // A note-off forgets its note-on and is kept until the pedal comes up.
    auto off = note (false, 60, 1);
    auto pedalDown = VezuEvent (VezuEvent::Type::Controller, 64, 127, 1);
    // The value 64 already counts as pedal up here: the released note is still counted after the
    // value 127 and is gone after this event.
    auto pedalUp = VezuEvent (VezuEvent::Type::Controller, 64, 64, 1);
    p.processEvent (pedalDown);
    p.processEvent (off);
    EXPECT_EQ (p.getNumActiveNotes(), 254);
    EXPECT_EQ (p.getNumReleasedNotes(), 1);
    p.processEvent (pedalUp);
    EXPECT_EQ (p.getNumReleasedNotes(), 0);

    // All-notes-off empties the list in one go: 254 note-ons are still held at this point, with no
    // note-off sent for them.
    auto allOff = VezuEvent (VezuEvent::Type::AllNotesOff, 123, 0, 1);
    p.processEvent (allOff);
    EXPECT_EQ (p.getNumActiveNotes(), 0);
}

/** Two sine synths, each with a choke processor in its MIDI chain. */
struct ChokeRig : public ::testing::Test
{
    ChokeRig()
    {
        // The synths and processors already exist when this body runs, as the member initialisers
        // below come first. The body only connects and prepares them.
        registerAudioRoadModuleTypes();

        for (auto* s : { &a, &b })
        {
            s->setGain (1.0f);
            addOpenGainEnvelope (*s, 1000.0f);
        }

        for (auto [synth, proc] : { std::pair (&a, chokeA), std::pair (&b, chokeB) })
        {
            // Both processors need the same group, and one other than 0: in group 0 a processor
            // remembers no notes, so there would be nothing to choke.
            proc->setAttribute (ChokeGroupProcessor::ChokeGroup, 3.0f, juce::dontSendNotification);
            synth->getMidiProcessorChain()->getHandler()->add (proc, nullptr);
            synth->prepareToPlay (48000.0, 256);
        }

        mc.getKillStateHandler().tick();
    }

    // Renders one block of 256 samples, the size given to prepareToPlay. A null event renders a
    // block without input, which lets voices go on or fade out. The audio itself is thrown away.
    static void play (ModulatorSynth& s, const VezuEvent* e)
    {
        VezuEventList events;

        if (e != nullptr)
            events.addEvent (*e);

        juce::AudioSampleBuffer out (2, 256);
        out.clear();
        s.renderNextBlock (out, events);
    }

    /** The voice that plays the event id, or null. */
    static ModulatorSynthVoice* voiceOf (ModulatorSynth& s, uint16_t id)
    {
        // The active check stands first, so the event of an idle voice is never looked at.
        // Comparing ids and not keys finds exactly the note that was started, whatever key it has.
        for (int i = 0; i < s.getNumVoices(); ++i)
            if (auto* v = s.getSynthVoice (i); v->isActive() && v->getCurrentEvent().getEventId() == id)
                return v;

        return nullptr;
    }

    // The host is declared first because everything below is built from mc.host(); members are
    // destroyed in reverse order, so it also outlives the synths. The choke processors are plain
    // pointers that the constructor hands to the chains, and the fixture does not delete them.
    BareModuleHost mc;
    SineSynth a{ mc.host(), "a", 4 }, b{ mc.host(), "b", 4 };
    ChokeGroupProcessor* chokeA = new ChokeGroupProcessor (mc.host(), "chokeA");
    ChokeGroupProcessor* chokeB = new ChokeGroupProcessor (mc.host(), "chokeB");
};

TEST_F (ChokeRig, ANoteOnChokesTheOtherSynthsHeldNotesButNeverItsOwn)
{
    for (bool kill : { true, false })
    {
        SCOPED_TRACE (kill ? "kill" : "release");
        // KillVoice is set on B only, while A keeps its default of 1. That the second round still
        // releases B's notes shows that the processor whose notes are ended decides how they end,
        // not the one that sends the choke.
        chokeB->setAttribute (ChokeGroupProcessor::KillVoice, kill ? 1.0f : 0.0f, juce::dontSendNotification);

        // Each round has its own ids, 10 to 12 and then 20 to 22, so voiceOf cannot pick up a
        // voice left from the round before.
        const uint16_t base = kill ? 10 : 20;
        auto heldOnB = note (true, 40, base);
        auto secondOnB = note (true, 41, (uint16_t) (base + 1));
        play (b, &heldOnB);
        play (b, &secondOnB);

        // B's own second note-on left its first note alone.
        auto* v = voiceOf (b, base);
        ASSERT_NE (v, nullptr);
        EXPECT_FALSE (v->isBeingKilled() || v->isReleased());

        auto onA = note (true, 60, (uint16_t) (base + 2));
        play (a, &onA);

        for (uint16_t id : { base, (uint16_t) (base + 1) })
        {
            auto* choked = voiceOf (b, id);
            // A choked voice must still be active after the block that chokes it, otherwise
            // voiceOf returns null and its state cannot be read. Kill and release exclude each
            // other: a killed voice is not also marked as released, nor the other way round.
            ASSERT_NE (choked, nullptr) << id;
            EXPECT_EQ (choked->isBeingKilled(), kill) << id;
            EXPECT_EQ (choked->isReleased(), !kill) << id;
        }

        // A's note stays.
        auto* own = voiceOf (a, (uint16_t) (base + 2));
        ASSERT_NE (own, nullptr);
        EXPECT_FALSE (own->isBeingKilled() || own->isReleased());

        a.killAllVoices();
        b.killAllVoices();

        // Gives the killed voices time to end before the next round needs the four voices of each
        // synth: 40 blocks of 256 samples are 10240 samples, about 213 ms at 48 kHz.
        for (int i = 0; i < 40; ++i)
        {
            play (a, nullptr);
            play (b, nullptr);
        }
    }
}

// Without KillVoice every remembered note, held or released, ends with a fresh note-off of its
// channel, number and event id: no velocity and no timestamp carried over from another block.
TEST (ChokeGroupProcessor, AReleasingChokeSendsFreshNoteOffs)
{
    // Keeps a copy of each note-off that reaches the synth and then passes it on, so the synth
    // behaves as usual while the test can read the exact events.
    struct RecordingSynth : public AudioLooper
    {
        using AudioLooper::AudioLooper;
        void handleNoteOff (const VezuEvent& e) override
        {
            offs.push_back (e);
            AudioLooper::handleNoteOff (e);
        }
        std::vector<VezuEvent> offs;
    };

    registerAudioRoadModuleTypes();
    BareModuleHost mc;
    RecordingSynth synth (mc.host(), "s", 4);
    auto* p = new ChokeGroupProcessor (mc.host(), "choke");
    p->setAttribute (ChokeGroupProcessor::ChokeGroup, 2.0f, juce::dontSendNotification);
    p->setAttribute (ChokeGroupProcessor::KillVoice, 0.0f, juce::dontSendNotification);
    synth.getMidiProcessorChain()->getHandler()->add (p, nullptr);

    struct Case
    {
        bool released;
        int number, channel;
        uint16_t id;
    };

    // Key, channel and id all differ between the two cases, so a value taken from the wrong note
    // is noticed. The order matters too: the checks below pair the recorded note-offs with these
    // rows by index, so the held note must end before the released one.
    const Case cases[] = { { false, 40, 3, 5 }, { true, 41, 7, 6 } };

    for (const auto& c : cases)
    {
        auto on = note (true, c.number, c.id);
        on.setChannel (c.channel);
        // The timestamps 30 and 100 and the velocities 100 and 90 are all non-zero on purpose. The
        // zeros expected below can then only come from a newly made note-off, not from a
        // remembered event.
        on.setTimeStamp (30);
        p->processEvent (on);

        if (c.released)
        {
            auto off = VezuEvent (VezuEvent::Type::NoteOff, (uint8_t) c.number, 90, (uint8_t) c.channel);
            off.setEventId (c.id);
            off.setTimeStamp (100);
            p->processEvent (off);
        }
    }

    // Calls the choke reaction directly, so no second synth and no rendered block is needed. The
    // note-offs reach the synth during this call, as the next line already counts them.
    p->chokeMessageSent();
    // An assertion and not an expectation, because the loop below uses the recorded count to index
    // the cases.
    ASSERT_EQ (synth.offs.size(), std::size (cases));

    for (size_t i = 0; i < synth.offs.size(); ++i)
    {
        SCOPED_TRACE (cases[i].released ? "released" : "held");
        const auto& e = synth.offs[i];
        EXPECT_TRUE (e.isNoteOff());
        EXPECT_EQ (e.getNoteNumber(), cases[i].number);
        EXPECT_EQ (e.getChannel(), cases[i].channel);
        EXPECT_EQ (e.getEventId(), cases[i].id);
        EXPECT_EQ (e.getVelocity(), 0);
        EXPECT_EQ (e.getTimeStamp(), 0);
    }

    // A choke also forgets what it ended, both held and released notes, so the same note is not
    // ended again by the next one.
    EXPECT_EQ (p->getNumActiveNotes(), 0);
    EXPECT_EQ (p->getNumReleasedNotes(), 0);
}

TEST (Transposer, NoteOnsMoveAndTheirNoteOffsStillEndTheVoice)
{
    registerAudioRoadModuleTypes();
    BareModuleHost mc;
    SineSynth synth (mc.host(), "s", 4);
    synth.setGain (1.0f);
    synth.addDefaultGainEnvelope();
    synth.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                               juce::dontSendNotification);

    auto* t = new Transposer (mc.host(), "t");
    // Fractions are cut, not rounded: 12.7 is stored as 12.
    t->setAttribute (Transposer::TransposeAmount, 12.7f, juce::dontSendNotification);
    EXPECT_EQ (t->getAttribute (Transposer::TransposeAmount), 12.0f);
    synth.getMidiProcessorChain()->getHandler()->add (t, nullptr);
    synth.prepareToPlay (48000.0, 256);
    mc.getKillStateHandler().tick();

    VezuEventList events;
    // The event keeps key 60 and carries the transposition beside it, as the voice's amount of 12
    // shows. That is why the note-off below, sent for key 60 with the same id 7 and not for key
    // 72, still finds its voice.
    events.addEvent (note (true, 60, 7));
    juce::AudioSampleBuffer out (2, 256);
    synth.renderNextBlock (out, events);

    auto* v = synth.getSynthVoice (0);
    ASSERT_TRUE (v->isActive());
    EXPECT_EQ (v->getTransposeAmount(), 12);

    VezuEventList offs;
    offs.addEvent (note (false, 60, 7));
    synth.renderNextBlock (out, offs);
    EXPECT_TRUE (v->isReleased());

    // The byte wraps as a signed one; other events pass unchanged.
    t->setAttribute (Transposer::TransposeAmount, 200.0f, juce::dontSendNotification);
    // The wrap happens when the amount is put on a note, not when it is stored: the attribute
    // keeps 200, which the copy below reads back, while the note carries 200 - 256 = -56.
    auto on = note (true, 60, 8);
    t->processEvent (on);
    EXPECT_EQ (on.getTransposeAmount(), 200 - 256);
    auto off = note (false, 60, 8);
    t->processEvent (off);
    EXPECT_EQ (off.getTransposeAmount(), 0);

    const auto tree = t->exportAsValueTree();
    Transposer copy (mc.host(), "copy");
    copy.restoreFromValueTree (tree);
    EXPECT_EQ (copy.getAttribute (Transposer::TransposeAmount), 200.0f);
}

TEST (MidiModuleTypes, TheCatalogueCreatesThemForTheirSynth)
{
    registerMidiModuleTypes();
    BareModuleHost mc;
    SineSynth synth (mc.host(), "s", 2);

    for (const char* type : { "ChokeGroupProcessor", "Transposer" })
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = "m";
        // The created processor is never added to a chain here, so the owner that getOwnerSynth
        // returns below can only have come from these arguments.
        args.owner = &synth;
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, args));
        ASSERT_NE (p, nullptr) << type;
        EXPECT_EQ (p->getType().toString(), type);
        EXPECT_EQ (dynamic_cast<MidiProcessor*> (p.get())->getOwnerSynth(), &synth) << type;
    }
}

} // namespace
} // namespace vezu::test
