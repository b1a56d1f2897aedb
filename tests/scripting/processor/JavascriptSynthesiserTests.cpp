// The script synthesiser, the polyphonic script effect and the voice killer: which voices and
// events their network sees, how voices end through the network, and their module parts.

#include "support/ModuleHostFixtures.h"
#include "engine/KillStateHandler.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/factory/ProcessorCreators.h"
#include "scripting/processor/JavascriptPolyphonicEffect.h"
#include "scripting/processor/JavascriptSynthesiser.h"
#include "scripting/processor/RadedodadeVoiceKiller.h"
#include "support/MessageLoop.h"
#include "scripting/processor/ScriptModuleTypes.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/TestNodes.h"
#include "VoiceGateNode.h"

namespace vezu::test
{
namespace
{
namespace rt = radedodade::testing;
using Type = VezuEvent::Type;

// Builds a network with a single gate node. ResetAll is written only on request, so without it the
// node finds no such property at all.
juce::ValueTree gateNetwork (bool resetAll = false)
{
    auto gate = rt::makeNode ("gate", "project.gate");

    if (resetAll)
        gate.setProperty ("ResetAll", true, nullptr);

    return rt::makeNetwork ("net", { gate });
}

// Brings the network in the way a saved state would, as a child of "Networks" inside a processor's
// tree, so the tests use the holder's own restore path.
void javascriptSynthesiserHostNetwork (radedodade::DspNetwork::Holder& holder, juce::ValueTree network)
{
    juce::ValueTree state ("Processor"), networks ("Networks");
    networks.appendChild (network, nullptr);
    state.appendChild (networks, nullptr);
    holder.restoreNetworks (state);
}

// The id is what ties a note-off to its note-on, so tests give both the same one. It is stored in
// 16 bits.
VezuEvent javascriptSynthesiserMakeEvent (Type type, int number, int value, int id, int timestamp = 0, int channel = 1)
{
    VezuEvent e (type, number, value, channel);
    e.setEventId ((juce::uint16) id);
    e.setTimeStamp (timestamp);
    return e;
}

// A synthesiser with a voice killer in its gain chain and a network that holds only the gate,
// prepared for blocks of 64 samples. At a gain of 1 a sounding voice adds 1.0 to the output, so a
// sample tells how many voices sound: 2.0 means two.
struct ScriptSynthTest : public ::testing::Test
{
    explicit ScriptSynthTest (int numVoices = 4, bool resetAll = false) : synth (mc.controller(), "synth", numVoices)
    {
        synth.setGain (1.0f);
        // The gain chain takes over the killer; the fixture's pointer is only for looking at it
        // and stays valid as long as the synth keeps it.
        synth.getGainChain()->getHandler()->add (
            killer = new RadedodadeVoiceKiller (mc.host(), "killer", numVoices, Modulation::GainMode), nullptr);
        // Loaded before prepareToPlay, so that the network is prepared together with the synth.
        javascriptSynthesiserHostNetwork (synth, gateNetwork (resetAll));
        synth.prepareToPlay (48000.0, 64);
        mc.getKillStateHandler().tick();
        // The cast gives null if the network or its node is of another kind, which is why a test
        // checks the pointer before using it.
        gate = dynamic_cast<VoiceGate*> (synth.getActiveNetwork()->getNodeWithId ("gate"));
    }

    /** One block of 64 samples with the events; the left channel's first sample. */
    float render (std::initializer_list<VezuEvent> list = {})
    {
        VezuEventList events;

        for (const auto& e : list)
            events.addEvent (e);

        // Cleared for each block, so the returned sample holds this block's voices and nothing
        // left from the one before.
        out.clear();
        synth.renderNextBlock (out, events);
        return out.getSample (0, 0);
    }

    // Finds the voice that plays the event with this id. Inactive voices are passed over, as one
    // may still carry the event it played last.
    int voiceOf (int eventId)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* v = synth.getSynthVoice (i); v->isActive() && v->getCurrentEvent().getEventId() == eventId)
                return i;

        return -1;
    }

    // Counts from the voices' own flags, so tests can compare it with the number the synth keeps
    // itself.
    int numActiveSynthVoices()
    {
        int n = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            n += synth.getSynthVoice (i)->isActive() ? 1 : 0;

        return n;
    }

    // Declared ahead of the synth, so the gate's factory is there when the network is built and is
    // destroyed only after the synth.
    ScopedVoiceGateFactory factories;
    HeadlessModuleHost mc;
    JavascriptSynthesiser synth;
    RadedodadeVoiceKiller* killer = nullptr;
    VoiceGate* gate = nullptr;
    juce::AudioSampleBuffer out{ 2, 64 };
};

// TEST_F constructs a fixture without arguments, so another voice count needs a type of its own.
struct SixteenVoiceSynth : public ScriptSynthTest
{
    SixteenVoiceSynth() : ScriptSynthTest (16) {}
};

// Four voices again, but the gate is built with ResetAll set.
struct ResetAllSynth : public ScriptSynthTest
{
    ResetAllSynth() : ScriptSynthTest (4, true) {}
};
} // namespace

TEST_F (ScriptSynthTest, TheNetworkSeesEachEventInTheVoicesItBelongsTo)
{
    ASSERT_NE (gate, nullptr);

    // One event as the gate is expected to record it, in the order of arrival.
    struct Seen
    {
        Type type;
        int voiceOfId; // the voice the note-on with this id started, -1 for none
        int velocity;
    };

    const struct
    {
        const char* name;
        VezuEvent event;
        std::vector<Seen> seen;
    } cases[] = {
        { "a note-off reaches the voice of its id only",
          javascriptSynthesiserMakeEvent (Type::NoteOff, 64, 0, 2),
          { { Type::NoteOff, 2, 0 } } },
        { "an all-notes-off reaches every voice as a note-off of velocity 0",
          javascriptSynthesiserMakeEvent (Type::AllNotesOff, 0, 0, 0),
          { { Type::NoteOff, 1, 0 }, { Type::NoteOff, 2, 0 } } },
        { "a controller reaches the voices of its channel",
          javascriptSynthesiserMakeEvent (Type::Controller, 1, 99, 0),
          { { Type::Controller, 1, 0 }, { Type::Controller, 2, 0 } } },
        { "a controller of another channel reaches none",
          javascriptSynthesiserMakeEvent (Type::Controller, 1, 99, 0, 0, 5),
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ends the voices of the previous case, and the empty block that follows lets the synth
        // settle, so each case starts without a sounding note.
        synth.killAllVoices();
        synth.resetAllVoices();
        render();

        // Each voice's first block resets its network voice, then plays the note-on.
        render ({ javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1),
                  javascriptSynthesiserMakeEvent (Type::NoteOn, 64, 90, 2) });
        ASSERT_EQ (synth.getNumActiveVoices(), 2);
        // Slot 0 is a filler, so that the event ids 1 and 2 can be used directly as indices.
        const int voices[] = { -1, voiceOf (1), voiceOf (2) };
        ASSERT_NE (voices[1], voices[2]);
        // The test does not clear these counts between the cases, so the two voices are compared
        // with each other and not with a fixed number.
        EXPECT_EQ (gate->numResets[(size_t) voices[1]], gate->numResets[(size_t) voices[2]]);
        ASSERT_EQ (gate->events.size(), 2u);
        EXPECT_EQ (gate->events[0].voice, voices[1]);
        EXPECT_TRUE (gate->events[1].event.isNoteOn());

        // Drops the two note-ons, so that what is recorded next comes from the case's event alone.
        gate->events.clear();
        render ({ c.event });

        // Has to stop the test on a mismatch, because the loop below indexes the recorded events
        // by the expected ones.
        ASSERT_EQ (gate->events.size(), c.seen.size());

        for (size_t i = 0; i < c.seen.size(); ++i)
        {
            EXPECT_EQ (gate->events[i].event.getType(), c.seen[i].type) << i;
            EXPECT_EQ (gate->events[i].voice, voices[c.seen[i].voiceOfId]) << i;

            // The velocity is compared for note-offs only; for the controller cases the 0 in the
            // table is just a placeholder.
            if (c.seen[i].type == Type::NoteOff)
            {
                EXPECT_EQ (gate->events[i].event.getVelocity(), c.seen[i].velocity) << i;
            }
        }

        // The next case expects exactly two recorded events after its note-ons, so nothing may
        // remain from this one.
        gate->events.clear();
    }
}

// With voices sounding, a controller is recorded once per voice. With none, it must not get lost:
// it arrives a single time, with -1 in place of a voice.
TEST_F (ScriptSynthTest, AControllerWithoutVoicesReachesTheNetworkOnceWithoutAVoice)
{
    render ({ javascriptSynthesiserMakeEvent (Type::Controller, 1, 10, 0) });
    ASSERT_EQ (gate->events.size(), 1u);
    EXPECT_EQ (gate->events[0].voice, -1);
}

TEST_F (ScriptSynthTest, TheVoiceKillerRegistersAMomentAfterItIsMadeAndNeverOnceDeleted)
{
    auto* gains = synth.getGainChain()->getHandler();
    // Taken before the killer is made, so the elapsed time is never underestimated. On a slow
    // machine the early check is then skipped rather than failing.
    const auto made = juce::Time::getMillisecondCounterHiRes();
    auto* late = new RadedodadeVoiceKiller (mc.host(), "late", 4, Modulation::GainMode);
    gains->add (late, nullptr);

    // Not on the next pass of the message loop: a little later (on a machine slow enough that
    // the delay passed meanwhile, only the registration itself is checked; under
    // ThreadSanitizer the timers' pacing is too loose to tell the moment).
    runMessageLoopUntil ([] { return false; }, 30);

#if !defined(__SANITIZE_THREAD__)
    // Stays below the full delay by a fifth, as a timer close to its end may fire at any moment.
    if (juce::Time::getMillisecondCounterHiRes() - made < 0.8 * RadedodadeVoiceKiller::registrationDelayMs)
    {
        EXPECT_FALSE (late->isRegistered());
    }
#else
    juce::ignoreUnused (made);
#endif
    EXPECT_TRUE (runMessageLoopUntil ([late] { return late->isRegistered(); }));

    // One deleted meanwhile is never asked.
    auto* gone = new RadedodadeVoiceKiller (mc.host(), "gone", 4, Modulation::GainMode);
    gains->add (gone, nullptr);
    // Removed and deleted while its registration is still pending.
    gains->remove (gone, true);
    // The condition never holds, so the loop runs for the whole time. Twice the delay is enough
    // for the pending registration of the deleted killer to come up if it had not been dropped.
    runMessageLoopUntil ([] { return false; }, 2 * RadedodadeVoiceKiller::registrationDelayMs);
    EXPECT_TRUE (late->isRegistered());
}

// The search starts with the root itself and goes down through its children. The pitch chain has
// no killer below it, and a null root gives null instead of a crash.
TEST_F (ScriptSynthTest, TheFirstVoiceKillerBelowARootIsFoundAndNoneBelowAnother)
{
    EXPECT_EQ (ProcessorHelpers::getFirstRadedodadeVoiceKiller (&synth), killer);
    EXPECT_EQ (ProcessorHelpers::getFirstRadedodadeVoiceKiller (killer), killer) << "the root itself counts";
    EXPECT_EQ (ProcessorHelpers::getFirstRadedodadeVoiceKiller (synth.getGainChain()), killer);
    EXPECT_EQ (ProcessorHelpers::getFirstRadedodadeVoiceKiller (synth.getPitchChain()), nullptr);
    EXPECT_EQ (ProcessorHelpers::getFirstRadedodadeVoiceKiller (nullptr), nullptr);
}

TEST_F (ScriptSynthTest, WithTheVoiceKillerAVoiceSoundsAfterItsNoteOffUntilTheNetworkEndsIt)
{
    // The killer registers itself on the message thread once it sits in the gain chain.
    ASSERT_TRUE (killer->registerWithSynth());

    // One voice at a gain of 1 gives exactly 1.0.
    EXPECT_EQ (render ({ javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1) }), 1.0f);
    EXPECT_EQ (render(), 1.0f);
    EXPECT_EQ (killer->getNumActiveVoices(), 1);

    // The note-off does not end the voice: this block still sounds, then the network ends it.
    EXPECT_EQ (render ({ javascriptSynthesiserMakeEvent (Type::NoteOff, 60, 0, 1) }), 1.0f);
    // The killer, the voices' flags and the synth's own count have to agree that the voice has
    // ended; a difference would mean that one of them was not told.
    EXPECT_EQ (killer->getNumActiveVoices(), 0);
    EXPECT_EQ (numActiveSynthVoices(), 0);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
    EXPECT_EQ (render(), 0.0f);
}

TEST_F (ResetAllSynth, VoicesEndedFromInsideARenderStillRenderTheirBlock)
{
    // The synth itself ends the voices: the killer only keeps them alive meanwhile.
    render ({ javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1),
              javascriptSynthesiserMakeEvent (Type::NoteOn, 64, 100, 2) });
    // Two voices at 1.0 each.
    EXPECT_EQ (render(), 2.0f);

    // The first voice's render ends every voice; the second renders its block all the same.
    EXPECT_EQ (render ({ javascriptSynthesiserMakeEvent (Type::NoteOff, 60, 0, 1) }), 2.0f);
    EXPECT_EQ (numActiveSynthVoices(), 0);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
    EXPECT_EQ (render(), 0.0f);
}

// Starts all sixteen voices in one block and renders four more, counting allocations throughout,
// so both the start of a voice and its steady rendering are covered.
TEST_F (SixteenVoiceSynth, SixteenVoicesRenderWithoutAllocating)
{
    render(); // the first block after preparation may still grow buffers

    // Created after the warm-up block, so that buffers growing there are not counted.
    ScopedAllocationCounter allocations;

    {
        VezuEventList events;

        for (int i = 0; i < 16; ++i)
            events.addEvent (javascriptSynthesiserMakeEvent (Type::NoteOn, 40 + i, 100, i + 1));

        out.clear();
        synth.renderNextBlock (out, events);
    }

    VezuEventList none;

    for (int b = 0; b < 4; ++b)
    {
        out.clear();
        synth.renderNextBlock (out, none);
    }

    EXPECT_EQ (allocations.getCount(), 0);
    // Frees are checked as well, since releasing memory while rendering can stall the audio just
    // like allocating it.
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_EQ (synth.getNumActiveVoices(), 16);
    // Sixteen voices at 1.0 each, read from the right channel and in the middle of the block, to
    // show that the sum is not confined to the first left sample.
    EXPECT_EQ (out.getSample (1, 10), 16.0f);
}

TEST_F (ScriptSynthTest, ModulePartsChainsAndAttributes)
{
    EXPECT_EQ (synth.getNumChildProcessors(), 6);
    EXPECT_EQ (synth.getChildProcessor (JavascriptSynthesiser::Extra1ChainIndex)->getId(), "Extra1");
    EXPECT_EQ (synth.getChildProcessor (JavascriptSynthesiser::Extra2ChainIndex)->getId(), "Extra2");
    // The six children have the indices 0 to 5, so 6 is the first one out of range and answers
    // null.
    EXPECT_EQ (synth.getChildProcessor (6), nullptr);
    EXPECT_EQ (synth.getNumSnippets(), 2);
    EXPECT_EQ (synth.getControlCallbackIndex(), 1);

    // The synth's own four attributes come first.
    synth.setAttribute (ModulatorSynth::Gain, 0.5f, juce::dontSendNotification);
    EXPECT_EQ (synth.getAttribute (ModulatorSynth::Gain), 0.5f);
    // The last of the synth's four attributes; a script's controls are numbered from 4 on.
    EXPECT_EQ (synth.getParameterIndexForIdentifier ("KillFadeTime"), 3);
    EXPECT_EQ (synth.getNumAttributes(), 4);

    // No network parameter is modulated: no knob query.
    EXPECT_EQ (synth.getChainOutputQuery (0), nullptr);

    int offers = 0;
    synth.connectRuntimeTargets (
        [&] (bool, const runtime_target::connection& c)
        {
            // The callback may be offered other connections too, so only those with this pair of
            // type and hash are counted, and exactly one is expected.
            if (c.getType() == 5 && c.getHash() == 5000)
                ++offers;
        },
        true);
    EXPECT_EQ (offers, 1);
}

TEST (ScriptSynth, APitchModNodeOfItsNetworkReadsTheSynthsPitchChain)
{
    HeadlessModuleHost mc;
    JavascriptSynthesiser synth (mc.controller(), "synth", 4);
    auto& pitch = synth.getPitchChain()->getRuntimeTargetSource();

    javascriptSynthesiserHostNetwork (synth, rt::makeNetwork ("net", { rt::makeNode ("pm", "core.pitch_mod") }));
    // Loading the network is enough to connect the node to the pitch chain; nothing has been
    // prepared yet.
    EXPECT_EQ (pitch.getConnectionCount(), 1);

    // Once prepared, the chain's buffer holds a block for the node to read.
    synth.prepareToPlay (48000.0, 64);
    EXPECT_EQ (pitch.getValidLength(), 64);

    // Afterwards the chain has no reader left, so the connection does not outlast the explicit
    // disconnect.
    synth.disconnectRuntimeTargets (&synth);
    EXPECT_EQ (pitch.getConnectionCount(), 0);
}

TEST (ScriptSynth, PastTheSynthsOwnAttributesComeTheControlsWhileTheNetworkKeepsThem)
{
    // Before the audio runs the compilation happens at once.
    ScopedVoiceGateFactory factories;
    HeadlessModuleHost mc;
    JavascriptSynthesiser synth (mc.controller(), "synth", 2);
    javascriptSynthesiserHostNetwork (synth, gateNetwork());

    // The text is one script that is split into the callbacks, the top-level statement for onInit
    // and the function for onControl.
    ASSERT_TRUE (synth.splitScriptIntoCallbacks ("var k = Content.addKnob(\"Knob1\", 0, 0);\n"
                                                 "function onControl(number, value) {}\n"));
    synth.compileScript();
    ASSERT_TRUE (synth.wasLastCompileOk()) << synth.getLastResult().getErrorMessage();

    // With the forwarding off, the attributes past the synth's own address the script's controls
    // and not the network's parameters.
    synth.getActiveNetwork()->setForwardControlsToParameters (false);
    synth.getContent()->getComponentByIndex (0)->setValue (0.3);

    // Four attributes of the synth and one knob make five. Index 4 is therefore the first control,
    // and 4 - 4 = 0 is its index in the content.
    EXPECT_EQ (synth.getNumAttributes(), 5);
    EXPECT_FLOAT_EQ (synth.getAttribute (4), 0.3f);
    EXPECT_EQ (synth.getIdentifierForParameterIndex (4).toString(), "Knob1");
    EXPECT_EQ (synth.getIdentifierForParameterIndex (1).toString(), "Balance");

    // The network's parameter count still answers, forwarding or not.
    EXPECT_EQ (synth.getNumParameters(), 0);
}

TEST_F (ScriptSynthTest, TheStateKeepsTheNetworkTheKillerAndTheExtraChains)
{
    // Has to come before the restore, which creates the killer in the gain chain from its type
    // name.
    registerScriptModuleTypes();
    const auto state = synth.exportAsValueTree();
    ASSERT_TRUE (state.getChildWithName ("Networks").isValid());

    // Given the same id and voice count as the original, so that the comparison of the two
    // exported states can match exactly.
    JavascriptSynthesiser copy (mc.controller(), "synth", 4);
    copy.restoreFromValueTree (state);
    ASSERT_NE (copy.getActiveNetwork(), nullptr);
    EXPECT_EQ (copy.getGainChain()->getNumChildProcessors(), 1);
    // Comparing the whole XML also catches a part that is restored but exported differently, which
    // the single checks above would miss.
    EXPECT_EQ (copy.exportAsValueTree().toXmlString(), state.toXmlString());
}

TEST (ScriptModuleTypes, TheFactoriesCreateTheNetworkModules)
{
    HeadlessModuleHost mc;
    registerScriptModuleTypes();

    for (const auto* type : { "ScriptSynth", "PolyScriptFX", "RadedodadeVoiceKiller" })
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = type;
        args.numVoices = 8;
        // The created processor belongs to the caller, so the unique_ptr deletes it at the end of
        // each round.
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, args));
        ASSERT_NE (p, nullptr) << type;
        EXPECT_EQ (p->getType().toString(), type);
    }
}

// The polyphonic script effect ---------------------------------------------------------------

namespace
{
// A polyphonic effect for four voices, prepared without a network. A test that loads one calls
// prepareToPlay again, so that the network learns the sample rate and block size.
struct PolyScriptFxTest : public ::testing::Test
{
    PolyScriptFxTest() { fx.prepareToPlay (48000.0, 64); }

    // Rises from 0.01 to 0.64 on both channels. No sample is zero, so the input never counts as
    // silent, and none is 1.0, the value the gate puts out.
    static juce::AudioSampleBuffer ramp()
    {
        juce::AudioSampleBuffer b (2, 64);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                b.setSample (c, i, 0.01f * (float) (i + 1));

        return b;
    }

    ScopedVoiceGateFactory factories;
    rt::ScopedTestFactories coreFactories;
    HeadlessModuleHost mc;
    JavascriptPolyphonicEffect fx{ mc.controller(), "fx", 4 };
};
} // namespace

TEST_F (PolyScriptFxTest, WithoutANetworkEveryVoicePassesUnchangedAndTheEffectSuspendsOnSilence)
{
    EXPECT_TRUE (fx.isSuspendableOnSilence());
    EXPECT_FALSE (fx.hasTail());
    EXPECT_FALSE (fx.getVoiceResetter().managesVoiceEnd()) << "the resetter answers with the tail";
    EXPECT_TRUE (fx.isPolyphonic()) << "the network holder stays polyphonic";

    auto b = ramp();
    fx.startVoice (1, javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1));
    fx.renderVoice (1, b, 0, 64);

    const auto original = ramp();

    // Compared for exact equality: without a network the voice's samples must not be touched, not
    // even by a rounding error.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (b.getSample (1, i), original.getSample (1, i));
}

TEST_F (PolyScriptFxTest, ANetworkProcessesEachVoiceAndSeesOnlyItsOwnNoteOff)
{
    javascriptSynthesiserHostNetwork (fx, gateNetwork());
    fx.prepareToPlay (48000.0, 64);
    auto* g = dynamic_cast<VoiceGate*> (fx.getActiveNetwork()->getNodeWithId ("gate"));
    ASSERT_NE (g, nullptr);
    // Through this link the network can tell the effect that a voice has ended.
    EXPECT_EQ (fx.getActiveNetwork()->getPolyHandler()->voiceResetter.get(), &fx.getVoiceResetter());
    EXPECT_TRUE (fx.getVoiceResetter().managesVoiceEnd());

    fx.startVoice (0, javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1));
    fx.startVoice (2, javascriptSynthesiserMakeEvent (Type::NoteOn, 62, 100, 2));
    EXPECT_EQ (fx.getNumActiveVoices(), 2);

    auto b = ramp();
    fx.renderVoice (2, b, 0, 64);
    // The ramp had 0.06 at this sample, so 1.0 can only come from the network.
    EXPECT_EQ (b.getSample (0, 5), 1.0f);

    // Removes the recorded note-ons, so that the note-off is the only event left to count.
    g->events.clear();
    fx.receiveEvent (javascriptSynthesiserMakeEvent (Type::NoteOff, 62, 0, 2));
    ASSERT_EQ (g->events.size(), 1u);
    EXPECT_EQ (g->events[0].voice, 2);

    // The next block of voice 2 asks the effect to forget the voice.
    fx.renderVoice (2, b, 0, 64);
    EXPECT_EQ (fx.getNumActiveVoices(), 1);
    // The remaining voice 0 sits in the first slot, so removing voice 2 leaves no gap in the
    // stack.
    EXPECT_EQ (fx.getVoiceStack().voices[0].voiceIndex, 0);

    fx.resetVoice (0);
    EXPECT_EQ (fx.getNumActiveVoices(), 0);
}

TEST_F (PolyScriptFxTest, AVoiceSilentForLongerThanTheLimitIsSuspendedUntilItsInputSounds)
{
    auto network = rt::makeNetwork ("net", { rt::makeNode ("g", "core.gain") });
    network.setProperty ("SuspendOnSilence", true, nullptr);
    javascriptSynthesiserHostNetwork (fx, network);
    fx.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (fx.isSuspendableOnSilence());

    fx.startVoice (0, javascriptSynthesiserMakeEvent (Type::NoteOn, 60, 100, 1));
    juce::AudioSampleBuffer silent (2, 64);

    // Renders two blocks more than the limit, since the voice has to be silent for longer than the
    // limit before it is suspended.
    for (int i = 0; i <= fx.getSilenceLimit() + 1; ++i)
    {
        // Cleared each time because rendering works in place and might have changed the buffer.
        silent.clear();
        fx.renderVoice (0, silent, 0, 64);
    }

    EXPECT_TRUE (fx.isVoiceSuspended (0));

    auto b = ramp();
    fx.renderVoice (0, b, 0, 64);
    // The voice is given two sounding blocks before the check; nothing is claimed about its state
    // after the first one alone.
    fx.renderVoice (0, b, 0, 64);
    EXPECT_FALSE (fx.isVoiceSuspended (0));
}

} // namespace vezu::test
