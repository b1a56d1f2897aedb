// The root synth chain: block rendering, event preparation, MIDI clock and the root state tree.

#include "AudioRoadTestModules.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/state/ModuleStateTree.h"
#include "runtime/dispatch/SlotChangeSender.h"
#include "support/AllocationCounter.h"
#include "engine/debug/DebugLogger.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu::test
{
namespace
{

// Exercises the root synth chain end to end: tests build up its effects, MIDI processors, timers
// and filters, push one or more blocks through it and then read back the audio, the events or the
// saved state. The audio buffer is rendered in place, so a test fills it before a block whose
// output it checks. Input events go in through a separate list, while results are read from the
// chain's own event buffer. The fixture prepares the chain at 44100 Hz with 512-sample blocks, and
// the expected sample positions follow from those two numbers. The clock test builds its own host
// because it runs at 48000 Hz.
struct SynthChainTest : public ::testing::Test
{
    SynthChainTest() { root.prepareToPlay (44100.0, 512); }

    // Appends to the end of the root's effect chain, so the order of calls is the order of
    // processing. The returned pointer is for access only; no test deletes the effect.
    LinearMasterEffect* addEffect (const juce::String& id, float gain, float offset)
    {
        auto* fx = new LinearMasterEffect (mc.host(), id, gain, offset);
        root.getEffectChain()->getHandler()->add (fx, nullptr);
        return fx;
    }

    // The owner synth is set before the processor enters the chain, so it is already known when
    // the handler adds it. The host is passed as the first constructor argument and the remaining
    // arguments are forwarded after it.
    template <typename T, typename... Args> T* addMidi (Args&&... args)
    {
        auto* p = new T (mc.host(), std::forward<Args> (args)...);
        p->setOwnerSynth (&root);
        root.getMidiProcessorChain()->getHandler()->add (p, nullptr);
        return p;
    }

    // Overwrites the whole buffer, which also removes what an earlier in-place render left there.
    void fill (float v)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), v, buffer.getNumSamples());
    }

    RootChainHost mc;
    // Refers to an object reached through mc, so mc has to stay declared above it: members are
    // initialised in declaration order and destroyed in reverse.
    ModulatorSynthChain& root{ mc.root() };
    juce::AudioSampleBuffer buffer{ 2, 512 };
    VezuEventList events;
};

TEST_F (SynthChainTest, TheHelpRecordNamesEveryInternalChainByItsChild)
{
    std::unique_ptr<ProcessorDocumentation> doc (root.getDocumentation());
    ASSERT_NE (doc, nullptr);

    const std::pair<const char*, const char*> chains[] = { { "MidiProcessor", "MIDI" },
                                                           { "GainModulation", "Gain" },
                                                           { "PitchModulation", "Pitch" },
                                                           { "EffectChain", "FX" } };

    // Fatal on purpose: the loop below uses the documented chain count to index the four-entry
    // table above.
    ASSERT_EQ (doc->chains.size(), ModulatorSynth::numInternalChains);

    for (int i = 0; i < doc->chains.size(); ++i)
    {
        const auto& e = doc->chains.getReference (i);
        EXPECT_EQ (e.index, i);
        // The documented index must be usable as the child index too, so the help record and the
        // processor's child order have to change together.
        EXPECT_NE (root.getChildProcessor (e.index), nullptr) << i;
        EXPECT_EQ (e.id.toString(), chains[i].first);
        EXPECT_EQ (e.name, chains[i].second);
    }

    ASSERT_EQ (doc->parameters.size(), 4);
    EXPECT_TRUE (doc->parameters[0].description.startsWith ("The volume of the synth. It is stored as gain value"));
}

// The two effects do not commute, which is what proves the order: 0.25 * 2 + 0 = 0.5, then 0.5 * 1
// + 1 = 1.5. The reverse order would give (0.25 + 1) * 2 = 2.5.
TEST_F (SynthChainTest, TheMasterChainRendersTheHostBufferThroughItsEffectsInOrder)
{
    EXPECT_EQ (root.getId(), "Master Chain");
    EXPECT_EQ (root.getType().toString(), "SynthChain");

    addEffect ("Double", 2.0f, 0.0f);
    addEffect ("PlusOne", 1.0f, 1.0f);

    fill (0.25f);
    root.renderNextBlock (buffer, events);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 511), 1.5f);
    EXPECT_FLOAT_EQ (root.getEffectChain()->getDisplayValues().outL, 1.5f);
}

// The lookups global modulators use: past the effect chain to the sound generator, also for a
// module whose parent link is not set yet.
TEST_F (SynthChainTest, TheNearestSynthAboveAModuleIsFoundThroughItsChains)
{
    auto* fx = addEffect ("Fx", 1.0f, 0.0f);
    // This lookup searches downwards from the given root, whereas findParentSynth climbs the
    // parent links. The last argument asks for the nearest sound generator instead of the direct
    // parent, which skips the effect chain.
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, fx, false), root.getEffectChain());
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, fx, true), &root);

    // Through the links alone: the direct parent, or the nearest sound generator.
    EXPECT_EQ (ProcessorHelpers::findParentSynth (fx, false), root.getEffectChain());
    EXPECT_EQ (ProcessorHelpers::findParentSynth (fx, true), &root);
    EXPECT_EQ (ProcessorHelpers::findParentSynth (&root, false), nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentSynth (nullptr, false), nullptr);

    // Cutting the link separates the two lookups: the search from the root still reaches the
    // effect through the child lists, while the climb through links ends at once with null.
    fx->setParentProcessor (nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, fx, true), &root);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, &root, true), nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentSynth (fx, true), nullptr);

    // With the effect chain's link gone too, the walk still finds the generator before it.
    root.getEffectChain()->setParentProcessor (nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, fx, true), &root);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, nullptr, true), nullptr);
}

TEST_F (SynthChainTest, ABypassedChainLeavesTheBufferAndEventsUntouched)
{
    auto* recorder = addMidi<RecordingMidiProcessor> ("Recorder");
    addEffect ("Double", 2.0f, 0.0f);

    // Bypass is expected to skip both the audio and the MIDI path: the effect must not double the
    // 0.3, and the recorder must not see the note.
    root.setBypassed (true);
    ASSERT_TRUE (root.isBypassedForRendering());

    fill (0.3f);
    events.addEvent (makeNote (true, 60, 0, 1));
    root.renderNextBlock (buffer, events);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.3f);
    EXPECT_EQ (recorder->numSeen, 0);

    root.setBypassed (false);
    // The event list was not cleared, so the same note is offered again. This time it is recorded,
    // and the untouched 0.3 is doubled to 0.6.
    root.renderNextBlock (buffer, events);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.6f);
    EXPECT_EQ (recorder->numSeen, 1);
}

TEST_F (SynthChainTest, MidiPassesTheProcessorChainAndDelayedNotesFallDueLater)
{
    // The delay of 600 samples is longer than a block, so a note at 100 is due at 700 and cannot
    // sound in the first block.
    auto* delay = addMidi<RecordingMidiProcessor> ("Delay", 600);

    events.addEvent (makeNote (true, 60, 100, 1));
    events.addEvent (makeNote (false, 60, 300, 1));
    root.renderNextBlock (buffer, events);

    // The note-on was held back; the note-off passed.
    ASSERT_EQ (delay->numSeen, 2);
    // A held-back note keeps its place in the buffer and is marked as ignored, which is why the
    // note-off is still found at index 1.
    EXPECT_TRUE (root.getEventBuffer().getEvent (0).isIgnored());
    EXPECT_TRUE (root.getEventBuffer().getEvent (1).isNoteOff());

    // Without this the original notes would be offered again and mix with the delayed one.
    events.clear();
    root.renderNextBlock (buffer, events);

    const auto due = root.getEventBuffer().getEvent (0);
    EXPECT_TRUE (due.isNoteOn());
    // Time stamps are relative to the block: 700 - 512 = 188 in the second block.
    EXPECT_EQ (due.getTimeStamp(), 100 + 600 - 512);
    // The count stays at 2 because the due note does not pass through the processor a second time,
    // which would otherwise delay it again.
    EXPECT_EQ (delay->numSeen, 2);
}

TEST_F (SynthChainTest, TheChannelFilterIgnoresDisabledChannels)
{
    auto* recorder = addMidi<RecordingMidiProcessor> ("Recorder");

    events.addEvent (makeNote (true, 60, 0, 1, 1));
    events.addEvent (makeNote (true, 62, 0, 2, 2));
    root.renderNextBlock (buffer, events);
    EXPECT_EQ (recorder->numSeen, 2);

    // Everything is closed first, then channel 1 alone is opened, so the second block differs from
    // the first just in its filter.
    root.setAllChannelsEnabled (false);
    root.setMidiChannelEnabled (1, true);

    events.clear();
    events.addEvent (makeNote (true, 60, 0, 3, 1));
    events.addEvent (makeNote (true, 62, 0, 4, 2));
    root.renderNextBlock (buffer, events);

    // One more than before: the note on channel 1 got through. The note on channel 2 stays in the
    // buffer as an ignored event and is not counted by the recorder.
    EXPECT_EQ (recorder->numSeen, 3);
    EXPECT_TRUE (root.getEventBuffer().getEvent (1).isIgnored());
}

// The settings' and the plug-in state's integer form is read from its magnitude; bits above
// channel 16 mean nothing.
TEST_F (SynthChainTest, TheChannelFilterIsRestoredFromTheMagnitudeOfItsIntegerForm)
{
    struct Case
    {
        int mask;
        int expectedBits;
    };

    // Bit 0 stands for all channels and bit n for channel n, so 6 (binary 110) enables channels 1
    // and 2. The smallest int has no positive counterpart; its magnitude is bit 31 alone, which
    // lies above channel 16, so nothing remains.
    const Case cases[] = {
        { 1, 1 },
        { 6, 6 },
        { -5, 5 },               // all channels and channel 2
        { -2, 2 },               // channel 1 alone
        { (1 << 17) | 4, 4 },    // above channel 16: ignored
        { 0x7fff0000, 1 << 16 }, // channel 16 and nothing else
        { std::numeric_limits<int>::min(), 0 },
    };

    for (const auto& c : cases)
    {
        // The cases share one chain, so each restore has to replace the previous filter and not
        // add to it: after 1, restoring 6 must give 6, not 7.
        root.restoreChannelsFromBits (c.mask);
        EXPECT_EQ (root.exportChannelsToBits(), c.expectedBits) << c.mask;
    }
}

TEST_F (SynthChainTest, MidiActivityDecaysPerSilentBlock)
{
    events.addEvent (makeNote (true, 60, 0, 1));
    root.renderNextBlock (buffer, events);
    EXPECT_FLOAT_EQ (root.getMidiActivityValue(), 1.0f);

    // The note has to go, because a block that contains it would not count as silent.
    events.clear();
    root.renderNextBlock (buffer, events);
    EXPECT_FLOAT_EQ (root.getMidiActivityValue(), 0.98f);

    // Together with the block above this makes 50 silent blocks. In exact arithmetic 50 steps of
    // 0.02 would take 1.0 to zero, but here a remainder above zero is expected, and one block
    // later exactly zero, so the value must not run below it.
    for (int i = 0; i < 49; ++i)
        root.renderNextBlock (buffer, events);

    EXPECT_GT (root.getMidiActivityValue(), 0.0f);
    root.renderNextBlock (buffer, events);
    EXPECT_EQ (root.getMidiActivityValue(), 0.0f);
}

TEST (SynthChainClock, SongPositionEventsMarkTheGridPoints)
{
    // The clock reads the transport from the main controller; with the grid off only start
    // and stop are sent.
    RootChainHost mc;
    auto& root = mc.root();
    root.prepareToPlay (48000.0, 512);

    juce::AudioSampleBuffer buffer (2, 512);
    VezuEventList events;

    root.renderNextBlock (buffer, events);
    EXPECT_TRUE (root.getEventBuffer().isEmpty());
    EXPECT_EQ (root.getClockGridExponent(), ModulatorSynthChain::clockGridOff);

    // A speed of 4 gives exponent 0, the quarter-note grid, and a speed of 0 switches the grid
    // off.
    root.setClockSpeed (4);
    EXPECT_EQ (root.getClockGridExponent(), 0);
    root.setClockSpeed (3);
    EXPECT_EQ (root.getClockGridExponent(), 0);
    root.setClockSpeed (0);
    EXPECT_EQ (root.getClockGridExponent(), ModulatorSynthChain::clockGridOff);

    struct Case
    {
        double position, bpm, sampleRate;
        int exponent, offset;
    };

    // At 120 BPM and 48000 Hz a quarter note lasts 24000 samples. From 0.99 to grid point 1.0 is
    // 0.01 quarters, or 240 samples. From 0.5 the next point is 12000 samples away, far outside
    // the 512-sample block, so the result is -1. Exponent 1 halves the grid spacing, so 0.49 is
    // also 240 samples before a point, at 0.5.
    const Case cases[] = {
        { 0.99, 120.0, 48000.0, 0, 240 }, // grid point 1.0 lies 240 samples in
        { 0.99, 0.0, 48000.0, 0, 240 },   // an unknown tempo counts as 120 BPM
        { 0.5, 120.0, 48000.0, 0, -1 },   // no grid point inside the block
        { 0.99, 120.0, 48000.0, ModulatorSynthChain::clockGridOff, -1 },
        { 0.49, 120.0, 48000.0, 1, 240 }, // eighth notes
    };

    for (const auto& c : cases)
        EXPECT_EQ (ModulatorSynthChain::getClockOffset (c.position, c.bpm, c.sampleRate, 512, c.exponent), c.offset)
            << c.position << " " << c.exponent;
}

TEST_F (SynthChainTest, SynthAttributesFollowTheirLaws)
{
    root.setBalance (0.0f);
    // The centre leaves both sides at unity. At the right end one side is near 0 and the other is
    // the square root of 2, so in both positions the squares of the two gains add up to 2.
    EXPECT_EQ (root.getBalance (false), 1.0f);
    EXPECT_EQ (root.getBalance (true), 1.0f);

    root.setBalance (1.0f);
    EXPECT_NEAR (root.getBalance (false), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (root.getBalance (true), std::sqrt (2.0f));

    // Out-of-range input is clamped: -3 gives the left side the same gain that the right side has
    // at the full right position.
    root.setBalance (-3.0f);
    EXPECT_FLOAT_EQ (root.getBalance (false), std::sqrt (2.0f));

    root.setKillFadeTime (20.0f);
    // 20 ms at 44100 Hz are 882 samples. The factor is applied once per sample, so after 882
    // multiplications the level is down to 0.001, which is -60 dB.
    EXPECT_FLOAT_EQ (root.getKillFadeFactor(), std::pow (0.001f, 1.0f / 882.0f));

    struct Case
    {
        int multiplier, requested, limit, effective;
    };

    // The requested limit is clamped to 2..256 and the effective one is divided by the multiplier:
    // 64 / 4 = 16. With a multiplier of 4 it does not fall below 8, so 16 gives 8 and not 4, yet
    // an undivided limit may be as low as 2. A multiplier of 3 is not applied at all; it also does
    // not keep the 4 of the case before, which would give 16.
    const Case cases[] = {
        { 1, 0, 2, 2 }, { 1, 300, 256, 256 }, { 4, 64, 64, 16 }, { 4, 16, 16, 8 }, { 3, 64, 64, 64 }
    };

    for (const auto& c : cases)
    {
        root.setVoiceAmountMultiplier (c.multiplier);
        root.setVoiceLimit (c.requested);
        EXPECT_EQ (root.getVoiceLimit(), c.limit) << c.requested;
        EXPECT_EQ (root.getEffectiveVoiceLimit(), c.effective) << c.requested << " x" << c.multiplier;
    }
}

TEST_F (SynthChainTest, TimersAddTimerEventsWhenDue)
{
    // An interval of 2 ms is refused, so the unused slot keeps its interval of 0.
    root.startSynthTimer (1, 0.002, 0);
    EXPECT_EQ (root.getTimerInterval (1), 0.0);
    EXPECT_EQ (root.getFreeTimerSlot(), 0);

    root.startSynthTimer (0, 0.005, 0); // due 220 samples after the current uptime
    EXPECT_EQ (root.getFreeTimerSlot(), 1);

    root.renderNextBlock (buffer, events);

    int numTimerEvents = 0;

    for (const auto& e : root.getEventBuffer())
    {
        if (e.isTimerEvent())
        {
            ++numTimerEvents;
            EXPECT_EQ (e.getChannel(), 0);
            EXPECT_TRUE (e.isArtificial());
        }
    }

    // 0.005 s are 220.5 samples, so a third event would fall due near 661, beyond this block.
    EXPECT_EQ (numTimerEvents, 2); // at 220 and 441 samples

    root.stopSynthTimer (0);
    root.renderNextBlock (buffer, events);
    // The input list is empty throughout this test, so an empty buffer means that the timer added
    // nothing.
    EXPECT_TRUE (root.getEventBuffer().isEmpty());
}

TEST_F (SynthChainTest, ATimerIntervalTooShortStopsTheCallbacksAndKeepsTheSlotsInterval)
{
    root.startSynthTimer (0, 0.005, 0);
    // Unlike in an unused slot, the refusal here has an effect: the running timer falls silent,
    // although its slot still reports 0.005 and still counts as taken.
    root.startSynthTimer (0, 0.002, 0);
    EXPECT_EQ (root.getTimerInterval (0), 0.005);
    EXPECT_EQ (root.getFreeTimerSlot(), 1);

    // Four blocks are 2048 samples, more than nine intervals of 220.5, so a timer that was merely
    // postponed would show up.
    for (int block = 0; block < 4; ++block)
    {
        root.renderNextBlock (buffer, events);

        for (const auto& e : root.getEventBuffer())
            EXPECT_FALSE (e.isTimerEvent()) << block;
    }

    // A usable interval starts it again.
    root.startSynthTimer (0, 0.005, 0);
    root.renderNextBlock (buffer, events);
    EXPECT_FALSE (root.getEventBuffer().isEmpty());
}

TEST_F (SynthChainTest, TheRootStateTreeCarriesRoutingMacrosAutomationAndMpe)
{
    addEffect ("Gain", 1.0f, 0.0f);
    root.getMatrix().setNumSourceChannels (4);
    mc.host()->getMidiAutomationHandler()->getMPEData().setMpeMode (true);

    const auto v = root.exportAsValueTree();

    EXPECT_EQ (v.getProperty ("Type").toString(), "SynthChain");
    EXPECT_EQ (v.getProperty ("ID").toString(), "Master Chain");

    // The order matters as well as the presence, since the loop compares by index.
    const char* children[] = { "EditorStates",   "ChildProcessors", "RoutingMatrix",
                               "macro_controls", "MidiAutomation",  "MPEData" };

    ASSERT_EQ (v.getNumChildren(), 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (v.getChild (i).getType().toString(), children[i]);

    EXPECT_EQ (v.getChildWithName ("macro_controls").getNumChildren(), 8);
    EXPECT_EQ (v.getChildWithName ("macro_controls").getChild (7).getProperty ("name").toString(), "Macro 8");
    EXPECT_EQ ((int) v.getChildWithName ("RoutingMatrix").getProperty ("NumSourceChannels"), 4);
    EXPECT_TRUE ((bool) v.getChildWithName ("MPEData").getProperty ("Enabled"));
    EXPECT_FLOAT_EQ ((float) v.getProperty ("Gain"), 1.0f);

    const auto fxList = v.getChildWithName ("ChildProcessors");
    ASSERT_EQ (fxList.getNumChildren(), 4);
    // Index 3 is the effect chain, the same position it has in the help record's list of internal
    // chains.
    EXPECT_EQ (fxList.getChild (3).getProperty ("ID").toString(), "FX");
    // A missing child yields an invalid tree in JUCE, so the chained calls cannot crash and a gap
    // anywhere along the path ends up as a failed check.
    EXPECT_EQ (fxList.getChild (3)
                   .getChildWithName ("ChildProcessors")
                   .getChild (0)
                   .getChildWithName ("RoutingMatrix")
                   .isValid(),
               true);
}

TEST_F (SynthChainTest, RestoringTheRootTreeRebuildsTheEffectsAndResetsMissingMpe)
{
    // Maps the type name to the test effect for as long as this object lives, so it has to outlast
    // the restore below.
    ProcessorCreators::ScopedRegistration testFx (
        "SimpleGain",
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new LinearMasterEffect (a.mainController, a.id, 2.0f, 0.0f); });

    auto* fx = new LinearMasterEffect (mc.host(), "Saved", 2.0f, 0.0f);
    root.getEffectChain()->getHandler()->add (fx, nullptr);

    auto v = root.exportAsValueTree();

    // The test effect reports its own type; store it under a catalogue type.
    auto fxEntry =
        v.getChildWithName ("ChildProcessors").getChild (3).getChildWithName ("ChildProcessors").getChild (0);
    fxEntry.setProperty ("Type", "SimpleGain", nullptr);
    v.setProperty ("packageName", "Orvallis", nullptr);
    v.setProperty ("VoiceLimit", 32, nullptr);
    v.removeChild (v.getChildWithName ("MPEData"), nullptr);

    // MPE is turned on and the effects are removed after the export. The live state then differs
    // from the saved tree, and the checks below can pass just through the restore: one effect
    // again, and MPE off because its entry is missing.
    mc.host()->getMidiAutomationHandler()->getMPEData().setMpeMode (true);
    root.getEffectChain()->getHandler()->clear();

    const auto result = ModuleStateTree::restore (root, v);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    ASSERT_EQ (root.getEffectChain()->getMasterEffects().size(), 1);
    EXPECT_EQ (root.getEffectChain()->getMasterEffects()[0]->getId(), "Saved");
    EXPECT_EQ (root.getPackageName(), "Orvallis");
    EXPECT_EQ (root.getVoiceLimit(), 32);
    EXPECT_FALSE (mc.host()->getMidiAutomationHandler()->getMPEData().isMpeEnabled());

    fill (1.0f);
    root.prepareToPlay (44100.0, 512);
    root.renderNextBlock (buffer, events);
    // The registered creator passes a gain of 2.0, so the input of 1.0 comes out as 2.0.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 2.0f);
}

TEST_F (SynthChainTest, TheChainsRenderIsMeasuredWhileTheDebugLoggerRecords)
{
    ScopedTemporaryHome home;
    // The counter is reached through a static call and may hold counts from earlier renders, so
    // the checks compare with the value taken before and not with zero. Being a reference, it
    // shows later changes.
    auto& count = AudioDebugLog::getStatistics().counts[AudioDebugLog::SynthChainRendering];
    const auto before = count.load();

    root.renderNextBlock (buffer, events);
    EXPECT_EQ (count.load(), before);

    mc.getDebugLogger().startLogging();
    root.renderNextBlock (buffer, events);
    EXPECT_EQ (count.load(), before + 1);
    mc.getDebugLogger().stopLogging();
}

TEST_F (SynthChainTest, TheResetClearsTheIconColourAndTellsTheColourSlot)
{
    root.setIconColour (juce::Colours::red);
    auto* sender = root.getDispatcher().getSlotSender (dispatch::library::Processor::NameAndColour);
    ASSERT_NE (sender, nullptr);
    // The flag must still be clear after the colour was set, otherwise the check at the end could
    // not attribute it to the reset.
    ASSERT_FALSE (sender->getPending (dispatch::sendNotificationAsync).isSet (1));

    root.resetRootChain();

    EXPECT_EQ (root.getIconColour().getARGB(), 0u);
    EXPECT_TRUE (sender->getPending (dispatch::sendNotificationAsync).isSet (1));
}

TEST_F (SynthChainTest, ContainersAreCreatedByTheirTypeString)
{
    auto* factory = root.getFactoryType();
    const int index = factory->getProcessorTypeIndex ("SynthChain");
    ASSERT_NE (index, -1);

    // The caller owns what the factory returns; the cast pointer below borrows it and is valid as
    // long as p lives.
    std::unique_ptr<Processor> p (factory->createProcessor (index, "Container1"));
    auto* container = dynamic_cast<ModulatorSynthChain*> (p.get());
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getId(), "Container1");
    EXPECT_EQ (container->getVoiceAmount(), 256);
    EXPECT_EQ (container->getNumChildProcessors(), 4);

    // A container that is not the root writes none of the root's extra children.
    const auto v = container->exportAsValueTree();
    EXPECT_FALSE (v.getChildWithName ("macro_controls").isValid());
    EXPECT_FALSE (v.hasProperty ("packageName"));
    EXPECT_TRUE (v.getChildWithName ("RoutingMatrix").isValid());
}

// Each absent property reads as 0 and then passes through its setter's own rules: the voice limit
// is raised to its minimum of 2, the balance lands on the centre with unity gain, and a fade time
// of 0 gives a factor of 0. Defaults are not put back.
TEST_F (SynthChainTest, MissingAttributesRestoreAsZero)
{
    auto v = root.exportAsValueTree();

    for (auto* name : { "Gain", "Balance", "VoiceLimit", "KillFadeTime" })
        v.removeProperty (name, nullptr);

    // The colour is stored as a hexadecimal ARGB string without a prefix.
    v.setProperty ("IconColour", "ff123456", nullptr);
    root.restoreFromValueTree (v);

    EXPECT_EQ (root.getAttribute (ModulatorSynth::Gain), 0.0f);
    EXPECT_EQ (root.getVoiceLimit(), 2);
    EXPECT_EQ (root.getKillFadeFactor(), 0.0f);
    EXPECT_EQ (root.getBalance (false), 1.0f);
    EXPECT_EQ (root.getIconColour(), juce::Colour (0xff123456));
}

TEST_F (SynthChainTest, ASynthWithoutVoicesRendersItsEffectChainIntoItsParent)
{
    // A child synth's master effects render its internal buffer, which it adds to its outputs.
    auto* child = new ModulatorSynthChain (mc.host(), "Child", 4);
    root.getHandler()->add (child, nullptr);
    EXPECT_EQ (root.getNumChildProcessors(), 5);
    // The child was never prepared by the test; it took over the block size when it was added to
    // the prepared root.
    EXPECT_EQ (child->getLargestBlockSize(), 512);

    auto* fx = new LinearMasterEffect (mc.host(), "Offset", 1.0f, 0.5f);
    child->getEffectChain()->getHandler()->add (fx, nullptr);
    child->setGain (0.5f);

    juce::AudioSampleBuffer out (2, 512);
    out.clear();
    VezuEventList none;
    // The qualified name bypasses the override and runs the base class's render, the path that
    // works on the internal buffer. With no voices this buffer is silent, the effect lifts it to
    // 0.5, and the gain of 0.5 adds 0.25 to the cleared output.
    child->ModulatorSynth::renderNextBlock (out, none);

    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.25f);

    // The root chain never renders its children.
    buffer.clear();
    root.renderNextBlock (buffer, events);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.0f);
}

// Turns on many features at once so that their paths run while allocations are counted: tail and
// suspendable effects, delayed and injected notes, an attached note, a timer, the clock and the
// level displays.
TEST_F (SynthChainTest, RenderingAllocatesNothing)
{
    auto* reverb = addEffect ("Reverb", 0.5f, 0.0f);
    reverb->tail = true;
    auto* eq = addEffect ("EQ", 1.0f, 0.0f);
    eq->suspendable = true;
    addMidi<RecordingMidiProcessor> ("Delay", 300);
    auto* player = addMidi<InjectingMidiProcessor> ("Player");
    root.getMidiProcessorChain()->setFixNoteOnAfterNoteOff (true);
    root.getMidiProcessorChain()->attachNote (1, 9);
    // 0.01 s are 441 samples, shorter than a block, so the timer falls due in every block.
    root.startSynthTimer (0, 0.01, 0);
    root.setClockSpeed (4);
    root.getMatrix().increaseDisplayCounter (0, true);
    reverb->getMatrix().increaseDisplayCounter (0, true);

    // Warm up: first calls may set up thread-local state outside the audio road.
    root.renderNextBlock (buffer, events);

    int allocations = 0;

    for (int block = 0; block < 120; ++block)
    {
        events.clear();

        if (block % 3 == 0)
            events.addEvent (makeNote (true, 60, 10, (juce::uint16) (block + 1)));

        // The note-on of the block before used its own block number plus one as event id, which
        // equals this block's number, so the two ids match: on in block 3 with id 4, off in block
        // 4 with id 4.
        if (block % 3 == 1)
            events.addEvent (makeNote (false, 60, 20, (juce::uint16) block));

        // A time stamp of 700 lies past the end of the 512-sample block, so the note is not due in
        // the block it is injected into.
        player->inject (makeNote (true, 64, 700, 500));
        // Fifty blocks of signal are followed by seventy of silence, so the effects run both with
        // input and without it.
        fill (block < 50 ? 0.1f : 0.0f);

        if (block == 30)
            root.killAllVoices(); // tail start and soft bypass, on this thread under no lock

        // Declared after the block's setup, so adding events, injecting and filling are not
        // counted, just the render and the reading of the count.
        ScopedAllocationCounter counter;
        root.renderNextBlock (buffer, events);
        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
}

} // namespace
} // namespace vezu::test
