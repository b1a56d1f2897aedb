// The modulator chain: its member lists, the values it computes per voice and block through its
// owner-side holder, what knobs and networks read of it, and the effects' chain plumbing.

#include "TestModulators.h"
#include "control/CompilableScript.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/TestModules.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/events/VezuEvent.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace vezu::test
{
namespace
{

// Listener that keeps the events in arrival order. The stored pointers are only compared, never
// followed, since a removal event can name a module that is being taken out of the chain.
struct ChainRecorder : public Chain::Handler::Listener
{
    void processorChanged (Chain::Handler::EventType t, Processor* p) override { events.push_back ({ t, p }); }
    std::vector<std::pair<Chain::Handler::EventType, Processor*>> events;
};

// Members are built in declaration order and destroyed in reverse, so the host must stay above the
// owner that is constructed with it. Chains made in a test body point at the owner and are gone
// before the fixture is, because they are locals of the test.
struct ModulatorChainTest : public ::testing::Test
{
    BareModuleHost mc;
    TestModule owner{ mc.host(), "SimpleGain", "Owner", 4 };

    // Builds the holder and prepares it at once, while its chain is still empty. Tests that need
    // the chain prepared with its members in place call prepareToPlay again after adding them.
    std::unique_ptr<ModulatorChain::BufferedChain> makeChain (int mode, int blockSize = 8)
    {
        // The holder gets the owner by address, so a holder must not outlive the fixture.
        auto c = std::make_unique<ModulatorChain::BufferedChain> (
            ModulatorChain::BufferedChain::Setup{ &owner, "Chain", ModulatorChain::BufferedChain::Ordinary, mode });
        c->prepareToPlay (44100.0, blockSize);
        return c;
    }

    // Creates a module from the host, a fresh name and whatever else its constructor takes, then
    // appends it. The chain's handler takes over the raw pointer; the caller may use the returned
    // one only until the module is removed or the chain is cleared.
    template <class T, typename... Args> T* add (ModulatorChain& chain, Args&&... args)
    {
        // The running number gives modules of one test different names: m0, m1 and so on.
        auto* m = new T (mc.host(), "m" + juce::String (counter++), std::forward<Args> (args)...);
        // A null sibling appends at the end of the chain. To insert in front of a module, a test
        // has to call the handler itself with that module as the second argument.
        chain.getHandler()->add (m, nullptr);
        return m;
    }

    // Copies the first n values of the last computed block. It goes through getValueAt because
    // getReadPointer is null when a block is held as a constant, and this way ramps and flat
    // blocks read alike.
    static std::vector<float> block (const ModulatorChain::BufferedChain& c, int n)
    {
        std::vector<float> v;

        for (int i = 0; i < n; ++i)
            v.push_back (c.getValueAt (i));

        return v;
    }

    // Next number for the names given out by add; it starts at 0 for each test because the fixture
    // is built anew.
    int counter = 0;
};

TEST_F (ModulatorChainTest, ConstructionFollowsTheMode)
{
    // The start value is the neutral one of the mode: 1 where the chain's result multiplies (gain
    // and pitch ratio), 0 where it is added (offset and pan).
    const struct
    {
        int mode;
        float voiceStartValue;
        juce::Colour colour;
    } cases[] = {
        { Modulation::GainMode, 1.0f, juce::Colour (190, 149, 44) },
        { Modulation::OffsetMode, 0.0f, juce::Colour (190, 149, 44) },
        { Modulation::PanMode, 0.0f, juce::Colour (117, 89, 164) },
        { Modulation::PitchMode, 1.0f, juce::Colour (117, 89, 164) },
    };

    for (const auto& c : cases)
    {
        ModulatorChain chain (mc.host(), "Chain", 4, c.mode, &owner);
        // Voice 3 is the last of the four, so this also checks that the whole voice range is
        // initialised and not just voice 0.
        EXPECT_EQ (c.voiceStartValue, chain.getVoiceStartValueOfChain (3)) << c.mode;
        EXPECT_EQ (c.colour, chain.getColour()) << c.mode;
        EXPECT_EQ (&owner, chain.getOwnerProcessor());
        EXPECT_EQ (&chain, chain.getParentProcessor()) << "the module tree's chain restore relies on it";
        EXPECT_FALSE (chain.getEditorState (Processor::Visible));
    }
}

// The order of the active lists must follow the chain, not the time at which a module joined or
// was switched back on. The test changes membership by insertion, bypass, a switch to monophonic,
// removal and clear, and reads the lists after each.
TEST_F (ModulatorChainTest, MembersEnterTheActiveListsInChainOrder)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    ChainRecorder first, second;
    chain.getHandler()->addListener (&first);
    chain.getHandler()->addPostEventListener (&second);

    auto* env = add<TestEnvelope> (chain, 4, Modulation::GainMode, 1.0f);
    auto* tv = add<TestTimeVariantModulator> (chain, Modulation::GainMode, 1.0f);
    // Created by hand because add can only append, and this module has to go in front of the
    // envelope although it is the last to join.
    auto* early = new TestVoiceStartModulator (mc.host(), "early", 4, Modulation::GainMode);
    chain.getHandler()->add (early, env);

    auto& h = chain.getModulatorHandler();
    ASSERT_EQ (3, h.activeAllList.size());
    EXPECT_EQ (early, h.activeAllList[0]) << "inserted before its sibling";
    EXPECT_EQ (env, h.activeAllList[1]);
    EXPECT_EQ (tv, h.activeAllList[2]);
    EXPECT_TRUE (chain.hasActiveEnvelopes());
    EXPECT_TRUE (chain.hasActivePolyEnvelopes());

    // Calls the handler directly, without touching the module's own bypass flag, so that only the
    // reaction of the lists is tested.
    h.bypassChanged (env, true);
    EXPECT_FALSE (chain.hasActiveEnvelopes()) << "at once";
    h.bypassChanged (env, false);
    EXPECT_TRUE (chain.hasActiveEnvelopes());
    // Appending the returning envelope would put it at index 2 behind the time-variant member; it
    // has to come back between its neighbours.
    EXPECT_EQ (env, h.activeAllList[1]) << "back in chain order";

    // Monophonic envelopes move to their own list (here at once: nothing plays).
    env->setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
    // Dispatches messages for 20 ms before the lists are read, so that work posted to the message
    // thread by the attribute change has had its turn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (chain.hasActiveMonoEnvelopes());
    EXPECT_FALSE (chain.hasActivePolyEnvelopes());

    // The additions above were recorded as well, so the lists are emptied to count the events of
    // the removal alone.
    first.events.clear();
    second.events.clear();
    chain.getHandler()->remove (tv);
    EXPECT_EQ (2, (int) first.events.size()) << "the first list hears of a removal twice";
    ASSERT_EQ (1, (int) second.events.size());
    // The post-event listener gets no pointer for a removal, so a listener of that kind must
    // handle null and cannot tell from the event which module left.
    EXPECT_EQ (nullptr, second.events[0].second);

    // The envelope is monophonic at this point. Clearing has to reset the flags along with the
    // lists, or the chain would go on reporting a monophonic envelope that no longer exists; the
    // check after the next addition covers this.
    chain.getHandler()->clear();
    auto* only = add<TestVoiceStartModulator> (chain, 4, Modulation::GainMode);
    EXPECT_EQ (1, h.activeAllList.size());
    EXPECT_EQ (only, h.activeVoiceStartList[0]);
    EXPECT_FALSE (h.hasActiveMonoEnvelopes);

    // Both recorders are declared after the chain and so are destroyed before it. They must be
    // taken off here, or the chain would still hold pointers to them during its own destruction.
    chain.getHandler()->removeListener (&first);
    chain.getHandler()->removePostEventListener (&second);
}

/** A voice-start modulator standing in for a script-driven one: it counts its compilations. */
class CountingScriptModulator final : public TestVoiceStartModulator, public CompilableScript
{
public:
    using TestVoiceStartModulator::TestVoiceStartModulator;
    // Counts the calls and compiles nothing, so a test can tell one compilation from none or from
    // two.
    void compileScriptAgain() override { ++compilations; }
    int compilations = 0;
};

// Nothing in the test asks for a compilation. Joining through the handler alone must trigger
// exactly one.
TEST_F (ModulatorChainTest, AScriptModulatorCompilesAsItJoinsTheChain)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    auto* script = add<CountingScriptModulator> (chain, 4, Modulation::GainMode);
    EXPECT_EQ (script->compilations, 1);
}

// The limit counts per kind: the envelope takes no place from the voice-start members. With the
// envelope and two members too many, the chain holds the limit plus 3 children, while the
// voice-start list stops at the limit.
TEST_F (ModulatorChainTest, MembersBeyondTheLimitStayButAreNotEvaluated)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    juce::StringArray console;
    // Collects the console text in a local list instead of showing it, so the reports can be
    // counted.
    mc.getConsoleHandler().setMessageHandler ([&console] (int, EngineModule*, const juce::String& text)
                                              { console.add (text); });

    // A module that is listed already is no member beyond the limit.
    auto* env = add<TestEnvelope> (chain, 4, Modulation::GainMode, 1.0f);
    // Switching on a module that is already active must not add it a second time or report it as
    // one too many.
    chain.getModulatorHandler().bypassChanged (env, false);
    // Messages are queued, so they have to be drained before the console list says anything.
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (console.isEmpty()) << console.joinIntoString ("\n");

    for (int i = 0; i < ModulatorChain::maxModulatorsPerKind + 2; ++i)
        add<TestVoiceStartModulator> (chain, 4, Modulation::GainMode);

    mc.getConsoleHandler().drainMessages();
    EXPECT_EQ (2, console.size()) << "each member not counted is reported once";
    EXPECT_EQ (ModulatorChain::maxModulatorsPerKind + 3, chain.getNumChildProcessors());
    EXPECT_EQ (ModulatorChain::maxModulatorsPerKind, chain.getModulatorHandler().activeVoiceStartList.size());

    // Bypass changes of every member are still followed.
    auto* last = chain.getChildProcessor (ModulatorChain::maxModulatorsPerKind + 2);
    auto* first = chain.getChildProcessor (1);
    first->setBypassed (true, juce::sendNotificationSync);
    EXPECT_FALSE (chain.getModulatorHandler().activeAllList.contains (dynamic_cast<Modulator*> (first)));
    // A member that was never in the active lists must still pass through a bypass change and a
    // removal without trouble; there is nothing to check afterwards except that both calls return.
    last->setBypassed (true, juce::sendNotificationSync);
    chain.getHandler()->remove (last);
}

// No bypass change follows for a module that comes bypassed: in the active lists it would modulate.
TEST_F (ModulatorChainTest, AModuleAddedBypassedModulatesOnlyOnceSwitchedOn)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    auto* m = new TestVoiceStartModulator (mc.host(), "off", 4, Modulation::GainMode);
    // Bypassed before it joins and without a notification, so the handler can learn the state only
    // by looking at the module when it is added.
    m->setBypassed (true, juce::dontSendNotification);
    // Gives voice 0 a value other than the neutral 1. Had the bypassed module been evaluated, the
    // chain would return 0.25 below instead of 1.
    m->startWith (0, 0.25f);
    chain.getHandler()->add (m, nullptr);

    auto& h = chain.getModulatorHandler();
    EXPECT_FALSE (h.activeAllList.contains (m));
    EXPECT_FALSE (chain.hasActiveVoiceStartMods());
    EXPECT_FLOAT_EQ (1.0f, chain.getCurrentValueForVoice (0));

    // Here the notification is needed: it is what makes the handler put the module into its lists,
    // and being synchronous it has done so before the next line reads them.
    m->setBypassed (false, juce::sendNotificationSync);
    EXPECT_TRUE (h.activeVoiceStartList.contains (m));
    EXPECT_FLOAT_EQ (0.25f, chain.getCurrentValueForVoice (0));
}

// Switching an envelope on or off marks the host as changed, while doing the same with a
// voice-start member does not.
TEST_F (ModulatorChainTest, SwitchingAnEnvelopeMarksTheInstanceChanged)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    auto* env = add<TestEnvelope> (chain, 4, Modulation::GainMode, 0.5f);
    auto* start = add<TestVoiceStartModulator> (chain, 4, Modulation::GainMode);

    struct Case
    {
        Processor* module;
        bool bypassed, changed;
    };

    // The order matters: each module is first switched off and then on again, so that all four
    // steps are real state changes and send a notification.
    for (const auto& c :
         { Case{ env, true, true }, Case{ env, false, true }, Case{ start, true, false }, Case{ start, false, false } })
    {
        // Earlier steps, including the additions before the loop, may have set the mark, so it is
        // cleared before the change under test.
        mc.clearChanged();
        c.module->setBypassed (c.bypassed, juce::sendNotificationSync);
        EXPECT_EQ (mc.hasChanged(), c.changed) << c.module->getId() << (c.bypassed ? " off" : " on");
    }
}

TEST_F (ModulatorChainTest, ModeChangesReachTheMembersExceptTheCombinedMode)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    auto* m = add<TestVoiceStartModulator> (chain, 4, Modulation::GainMode);

    // A combined chain holds gain and offset members side by side, so its mode cannot be imposed
    // on them. The member keeps the mode it had.
    chain.setMode (Modulation::CombinedMode, juce::dontSendNotification);
    EXPECT_EQ (Modulation::GainMode, m->getMode());
    // The combined mode must still leave the chain with a factory for new members.
    EXPECT_NE (nullptr, chain.getFactoryType());

    chain.setMode (Modulation::PanMode, juce::dontSendNotification);
    EXPECT_EQ (Modulation::PanMode, m->getMode());
}

TEST_F (ModulatorChainTest, BaseValues)
{
    auto pitch = makeChain (Modulation::PitchMode);
    // A pitch base value is given in semitones and kept as a ratio: 12 semitones are 2^(12/12) =
    // 2.
    pitch->getChain()->setBaseValue (12.0f);
    EXPECT_FLOAT_EQ (2.0f, pitch->getChain()->getBaseValue());
    // The value 1 is the exception to the semitone rule. Converted it would give 2^(1/12), about
    // 1.059; instead it is taken as the neutral ratio and resets the base value.
    pitch->getChain()->setBaseValue (1.0f);
    EXPECT_FLOAT_EQ (1.0f, pitch->getChain()->getBaseValue()) << "the neutral value clears the custom one";

    auto gain = makeChain (Modulation::GainMode);
    // Computes the block without a started voice, for owners that have no voices of their own.
    gain->calculateAsVoiceZero (0, 8);
    EXPECT_EQ (nullptr, gain->getReadPointer (0)) << "an empty chain is a constant";
    EXPECT_FLOAT_EQ (1.0f, gain->getConstantValue());

    gain->getChain()->setBaseValue (0.5f);
    // The constant belongs to the last computed block, so the chain is computed again before the
    // new base value is read.
    gain->calculateAsVoiceZero (0, 8);
    EXPECT_FLOAT_EQ (0.5f, gain->getConstantValue());
}

// In gain mode a member yields 1 - intensity * (1 - value). With a value of 0 the chain gives 0 at
// intensity 1, then 0.5 at intensity 0.5, and 0.505 at 0.495. The first change is large enough for
// a ramp, the second is not.
TEST_F (ModulatorChainTest, VoiceBlocksRampBetweenConstants)
{
    auto c = makeChain (Modulation::GainMode, 8);
    c->setAlwaysCalculateMonophonic (true);
    auto* chain = c->getChain();
    auto* vs = add<TestVoiceStartModulator> (*chain, 4, Modulation::GainMode);

    // Must be set before the note-on, because a voice-start member takes its value when the note
    // arrives and keeps it for the voice.
    vs->value = 0.0f;
    // Sent straight to the member and not through the holder; startVoice then takes the value over
    // for voice 0.
    vs->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
    c->startVoice (0);
    c->calculateMonophonicValues (0, 8);
    c->calculateVoiceValues (0, 0, 8);
    EXPECT_FLOAT_EQ (0.0f, c->getValueAt (7));

    // No new note follows: the running voice has to pick up the new intensity with its next block.
    vs->setIntensity (0.5f);
    c->calculateVoiceValues (0, 0, 8);
    const auto ramp = block (*c, 8);

    // The ramp starts at the old value and does not reach the new one inside the block: sample 0
    // is 0, sample 4 is 0.25 and sample 7 is 0.4375. The target is due at the first sample of the
    // following block.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (0.5f * (float) i / 8.0f, ramp[(size_t) i], 1e-6f) << i;

    // The constant already holds the end of the ramp, not the value of any sample in this block,
    // so it must not be used in place of the buffer while a ramp runs.
    EXPECT_FLOAT_EQ (0.5f, c->getConstantValue());

    vs->setIntensity (0.495f);
    c->calculateVoiceValues (0, 0, 8);

    for (float v : block (*c, 8))
        EXPECT_FLOAT_EQ (0.505f, v) << "a move of 0.005 is a flat block";
}

// One member per chain, so the expected numbers follow by hand. Gain envelope: 1 - 0.5 * (1 -
// 0.25) = 0.625. Pitch: a bipolar raw value of 1 at intensity 1 is an octave up, ratio 2. Offset:
// 0.5 * 0.4 = 0.2. A bypassed gain chain falls back to the neutral 1.
TEST_F (ModulatorChainTest, ChainCasesPerVoice)
{
    const struct
    {
        const char* name;
        int mode;
        int kind; // 0 voice start, 1 time variant, 2 envelope
        float raw, intensity;
        bool memberBipolar, bypassChain;
        float expectedFirst; // value of voice 0 at sample 0 after one block
        float expectedLast;
    } cases[] = {
        { "gain, voice start", Modulation::GainMode, 0, 0.5f, 1.0f, false, false, 0.5f, 0.5f },
        { "gain, time variant", Modulation::GainMode, 1, 0.25f, 1.0f, false, false, 0.25f, 0.25f },
        { "gain, envelope", Modulation::GainMode, 2, 0.25f, 0.5f, false, false, 0.625f, 0.625f },
        { "pitch, bipolar envelope up", Modulation::PitchMode, 2, 1.0f, 1.0f, true, false, 2.0f, 2.0f },
        { "offset, voice start", Modulation::OffsetMode, 0, 0.5f, 0.4f, false, false, 0.2f, 0.2f },
        { "bypassed gain chain", Modulation::GainMode, 0, 0.5f, 1.0f, false, true, 1.0f, 1.0f },
    };

    for (const auto& k : cases)
    {
        auto c = makeChain (k.mode, 8);
        auto& chain = *c->getChain();
        Modulation* member = nullptr;

        if (k.kind == 0)
            member = add<TestVoiceStartModulator> (chain, 4, k.mode, k.raw);
        else if (k.kind == 1)
            member = add<TestTimeVariantModulator> (chain, k.mode, k.raw);
        else
            member = add<TestEnvelope> (chain, 4, k.mode, k.raw);

        member->setBipolar (k.memberBipolar);
        member->setIntensity (k.intensity);
        // Set before the note, so a bypassed chain never gets to apply its member at all.
        chain.setBypassed (k.bypassChain);

        const VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
        // The note-on goes first: it gives voice-start members their value, which startVoice then
        // assigns to voice 0.
        c->handleVezuEvent (on);
        c->startVoice (0);

        // The time variant's intensity ramp settles within the first 50 ms.
        for (int b = 0; b < 400; ++b)
        {
            // Monophonic values come first in each round, since the voice values of the same block
            // are combined with them. 400 blocks of 8 samples are 3200 samples, about 73 ms at
            // 44.1 kHz, which is past the 50 ms ramp.
            c->calculateMonophonicValues (0, 8);
            c->calculateVoiceValues (0, 0, 8);
        }

        // First and last sample are both checked, so a block that is still ramping would fail at
        // one of them.
        EXPECT_NEAR (k.expectedFirst, c->getValueAt (0), 1e-5f) << k.name;
        EXPECT_NEAR (k.expectedLast, c->getValueAt (7), 1e-5f) << k.name;
    }
}

// One member of each kind is added so that the voice-start, monophonic and envelope paths all run
// inside the counted section. Frees count too, since on an audio thread they can block just as
// allocations can.
TEST_F (ModulatorChainTest, ComputationsNeverAllocate)
{
    auto c = makeChain (Modulation::GainMode, 64);
    auto& chain = *c->getChain();
    add<TestVoiceStartModulator> (chain, 4, Modulation::GainMode, 0.5f);
    add<TestTimeVariantModulator> (chain, Modulation::GainMode, 0.5f);
    add<TestEnvelope> (chain, 4, Modulation::GainMode, 0.5f)->setIntensity (0.5f);
    // Registers a reader so that publishing the signal is part of the counted work. The buffer
    // this needs is set up here, before counting starts.
    chain.getRuntimeTargetSource().updateConnectionCount (true, 64);

    const VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    // Counting begins with this object, so the setup that may allocate has to stay above it.
    ScopedAllocationCounter allocations;

    c->handleVezuEvent (on);
    c->startVoice (1);

    for (int b = 0; b < 8; ++b)
    {
        c->calculateMonophonicValues (0, 64);
        c->calculateVoiceValues (1, 0, 64);
        c->detectVoiceConstant (1, 0, 64);
    }

    c->stopVoice (1);
    EXPECT_EQ (0, allocations.getCount());
    EXPECT_EQ (0, allocations.getFreeCount());
}

// One thread changes the parameters while another computes, as knobs and the audio thread do.
// Which values meet in a block depends on timing, so only a finite result can be demanded.
TEST_F (ModulatorChainTest, IntensitiesAndBaseValuesMayChangeWhileTheChainComputes)
{
    auto c = makeChain (Modulation::GainMode, 64);
    auto* tv = add<TestTimeVariantModulator> (*c->getChain(), Modulation::GainMode, 0.5f);
    auto* vs = add<TestVoiceStartModulator> (*c->getChain(), 4, Modulation::GainMode, 0.5f);
    c->startVoice (0);

    // Read by the setter thread and written by this one, hence atomic; a plain bool would be a
    // data race.
    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            // The cycles of 10, 7 and 3 steps share no factor, so the three parameters run through
            // 210 different combinations before they repeat.
            for (int i = 0; !done.load(); ++i)
            {
                tv->setIntensity ((float) (i % 10) / 10.0f);
                vs->setIntensity ((float) (i % 7) / 7.0f);
                c->getChain()->setBaseValue ((float) (i % 3) / 3.0f);
            }
        });

    // No fatal assertion may stand between the start of the thread and its join: it would return
    // from the test with the thread still joinable, and the std::thread destructor would end the
    // program.
    for (int b = 0; b < 500; ++b)
    {
        c->calculateMonophonicValues (0, 64);
        c->calculateVoiceValues (0, 0, 64);
    }

    // The order of these two lines is essential: the setter loops until it sees the flag, so
    // joining first would wait forever.
    done = true;
    setter.join();

    for (float v : block (*c, 64))
        EXPECT_TRUE (std::isfinite (v));
}

// Pan runs from -1 to 1 but is shown on a scale from 0 to 1 with 0.5 as the middle. Raw 0 becomes
// -1 and is shown as 0; raw 1 becomes 1 and is shown as 1.
TEST_F (ModulatorChainTest, PanChainsShowTheirValueAroundTheMiddle)
{
    for (const float raw : { 0.0f, 1.0f })
    {
        auto c = makeChain (Modulation::PanMode, 8);
        add<TestVoiceStartModulator> (*c->getChain(), 4, Modulation::PanMode, raw);
        c->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
        c->startVoice (0);
        c->calculateVoiceValues (0, 0, 8);
        EXPECT_FLOAT_EQ (raw, c->getChain()->getDisplayValue()) << "a value of " << (raw * 2 - 1);
    }
}

// Without polyphonic envelopes a voice lasts until stopVoice is called. With them it lasts only as
// long as all of them play, so the first to finish ends the voice.
TEST_F (ModulatorChainTest, VoicesPlayWhileEveryPolyphonicEnvelopePlays)
{
    ModulatorChain chain (mc.host(), "Chain", 4, Modulation::GainMode, &owner);
    add<TestTimeVariantModulator> (chain, Modulation::GainMode, 1.0f);
    chain.startVoice (2);
    chain.allNotesOff();
    EXPECT_TRUE (chain.isPlaying (2)) << "time-variant members alone take no notes off";
    chain.stopVoice (2);
    EXPECT_FALSE (chain.isPlaying (2));
    // Indices outside the voice range, below and above, answer false instead of reading past the
    // stored states.
    EXPECT_FALSE (chain.isPlaying (-1));
    EXPECT_FALSE (chain.isPlaying (300));

    auto* a = add<TestEnvelope> (chain, 4, Modulation::GainMode, 1.0f);
    auto* b = add<TestEnvelope> (chain, 4, Modulation::GainMode, 1.0f);
    chain.startVoice (1);
    EXPECT_TRUE (chain.isPlaying (1));
    // Ends only the second envelope for voice 1. The chain must report the voice as finished
    // although the first one still plays.
    b->playing[1] = false;
    EXPECT_FALSE (chain.isPlaying (1));
    EXPECT_TRUE (a->isPlaying (1));
}

// The bypass test sits in the holder. Code that calls the chain directly has to look at the bypass
// state itself, or members of a bypassed chain will receive the events.
TEST_F (ModulatorChainTest, EventsReachMembersOnlyThroughAnActiveHolder)
{
    auto c = makeChain (Modulation::GainMode);
    auto* tv = add<TestTimeVariantModulator> (*c->getChain(), Modulation::GainMode, 1.0f);
    const VezuEvent cc (VezuEvent::Type::Controller, 1, 64, 1);

    c->getChain()->setBypassed (true);
    c->handleVezuEvent (cc);
    EXPECT_EQ (0, tv->numEvents);

    c->getChain()->handleVezuEvent (cc);
    EXPECT_EQ (1, tv->numEvents) << "the chain itself does not test its bypass state";
}

// A block may be replaced by a constant only if it is nearly flat and also close to the value the
// voice had before it. Otherwise the step from the old value to the new one would be lost.
TEST_F (ModulatorChainTest, ConstantBlockDetection)
{
    auto c = makeChain (Modulation::GainMode, 8);
    add<TestEnvelope> (*c->getChain(), 4, Modulation::GainMode, 0.7f);
    // The detection is an option of the holder and has to be switched on before
    // detectVoiceConstant is used.
    c->setDetectConstantBlocks (true);
    c->startVoice (0);

    // Computed first so that the voice has a buffer; its contents are then overwritten by hand to
    // get a controlled shape.
    c->calculateVoiceValues (0, 0, 8);
    float* w = c->getWritePointer (0);
    ASSERT_NE (nullptr, w);
    // All values lie within 0.0005 above 0.5, so the block is not exactly flat but close enough to
    // count as constant.
    const float nearlyFlat[8] = { 0.5f, 0.5003f, 0.5005f, 0.5001f, 0.5f, 0.5002f, 0.5004f, 0.5f };
    std::copy (nearlyFlat, nearlyFlat + 8, w);
    c->setVoiceStartValue (0, 0.5002f);
    c->detectVoiceConstant (0, 0, 8);
    EXPECT_EQ (nullptr, c->getReadPointer (0));
    // The constant is 0.5, the value the buffer starts and ends with, and not the 0.5002 that was
    // set as the start value.
    EXPECT_FLOAT_EQ (0.5f, c->getConstantValue());

    // Computing again replaces the hand-made values with the envelope's flat 0.7 and makes the
    // buffer readable again.
    c->calculateVoiceValues (0, 0, 8);
    c->setVoiceStartValue (0, 0.5f);
    c->detectVoiceConstant (0, 0, 8);
    EXPECT_NE (nullptr, c->getReadPointer (0)) << "a flat 0.7 does not hold 0.5";
    // With the buffer in use the constant stays at the neutral 1, so code that multiplies by it
    // changes nothing.
    EXPECT_FLOAT_EQ (1.0f, c->getConstantValue());
}

// Pins the exact buffer size for a block of 512, so a deliberate change of the layout has to be
// made here as well.
TEST_F (ModulatorChainTest, BufferLayout)
{
    auto c = makeChain (Modulation::GainMode, 512);
    EXPECT_EQ (1584, c->getBufferCapacity());

    // Preparing for a smaller block must not shrink the buffers; both the capacity and the block
    // size they are laid out for stay as they were.
    c->prepareToPlay (44100.0, 256);
    EXPECT_EQ (1584, c->getBufferCapacity());
    EXPECT_EQ (512, c->getBufferBlockSize()) << "a smaller block keeps the larger layout";

    auto* scratch = c->getScratchBuffer();
    // The scratch buffer has to start on a 16-byte boundary, which aligned SIMD loads and stores
    // of four floats require.
    EXPECT_EQ (0u, reinterpret_cast<std::uintptr_t> (scratch) % 16u);
}

// A base value of 2 and a member at 1 would give 2. With clamping on, the buffer must hold 1
// throughout.
TEST_F (ModulatorChainTest, NetworkHostedChainsAreLimited)
{
    auto c = makeChain (Modulation::GainMode, 8);
    // With the monophonic part always computed the result is written to a buffer even though the
    // only member is a voice-start one.
    c->setAlwaysCalculateMonophonic (true);
    c->setClampToUnitRange (true);
    c->getChain()->setBaseValue (2.0f);
    add<TestVoiceStartModulator> (*c->getChain(), 4, Modulation::GainMode, 1.0f);

    c->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
    c->startVoice (0);
    c->calculateMonophonicValues (0, 8);
    c->calculateVoiceValues (0, 0, 8);

    ASSERT_NE (nullptr, c->getReadPointer (0)) << "the monophonic values are applied";

    for (float v : block (*c, 8))
        EXPECT_FLOAT_EQ (1.0f, v);
}

// The offset is added after scaling: the gain part is the neutral 1, the offset 0.5 * 0.4 = 0.2,
// the sum 1.2. Without clamping the result may exceed 1.
TEST_F (ModulatorChainTest, CombinedChainsAddTheirOffsetMembers)
{
    auto c = makeChain (Modulation::CombinedMode, 8);
    auto* offset = add<TestVoiceStartModulator> (*c->getChain(), 4, Modulation::GainMode, 0.5f);
    // The member is built for gain and switched afterwards, so the chain has to go by its current
    // mode when it sorts gain from offset members.
    offset->setMode (Modulation::OffsetMode, juce::dontSendNotification);
    offset->setIntensity (0.4f);
    // The chain was prepared by makeChain while it was still empty, so it is prepared again with
    // its member in place.
    c->prepareToPlay (44100.0, 8);

    c->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
    c->startVoice (0);
    c->calculateMonophonicValues (0, 8);
    c->calculateVoiceValues (0, 0, 8);
    EXPECT_FLOAT_EQ (1.2f, c->getValueAt (3));
}

// The shown offset is the one the last block added, read from the combined-mode record: the
// voice-start offset, the monophonic offset on top when time-variant members play, or the
// voice's offset buffer when envelopes add offsets.
TEST_F (ModulatorChainTest, TheCombinedOffsetIsWhatTheLastBlockAdded)
{
    struct Case
    {
        const char* what;
        bool timeVariant, envelope, bypassed;
        float offset;
    };

    // The contributions add up: voice start 0.5 * 0.4 = 0.2, time-variant 0.5 * 0.6 = 0.3,
    // envelope 0.5 * 0.5 = 0.25. That makes 0.2, then 0.5, then 0.75.
    const Case cases[] = {
        { "voice start", false, false, false, 0.2f },
        { "voice start and time-variant", true, false, false, 0.5f },
        { "voice start, time-variant and envelope", true, true, false, 0.75f },
        { "bypassed", true, true, true, 0.0f },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        auto c = makeChain (Modulation::CombinedMode, 8);
        auto* chain = c->getChain();

        auto* start = add<TestVoiceStartModulator> (*chain, 4, Modulation::OffsetMode, 0.5f);
        start->setIntensity (0.4f);

        if (k.timeVariant)
            add<TestTimeVariantModulator> (*chain, Modulation::OffsetMode, 0.5f)->setIntensity (0.6f);

        if (k.envelope)
            add<TestEnvelope> (*chain, 4, Modulation::OffsetMode, 0.5f)->setIntensity (0.5f);

        c->prepareToPlay (44100.0, 8);
        EXPECT_FLOAT_EQ (0.0f, chain->getCombinedRange().offset) << "nothing rendered yet";

        c->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
        c->startVoice (0);

        // Until the members' intensities have glided to their targets.
        for (int i = 0; i < 1000; ++i)
        {
            // 1000 blocks of 8 samples are 8000 samples, about 181 ms at 44.1 kHz.
            c->calculateMonophonicValues (0, 8);
            c->calculateVoiceValues (0, 0, 8);
        }

        // Bypassed only after rendering, when the last block has recorded an offset of 0.75. The
        // expected 0 therefore shows that the bypass state is looked at when the range is read.
        chain->setBypassed (k.bypassed);

        EXPECT_NEAR (k.offset, chain->getCombinedRange().offset, 1.0e-6f);
    }

    // Right after an intensity change the shown offset is the one that block applied, still on
    // its way to the new intensity.
    auto c = makeChain (Modulation::CombinedMode, 8);
    auto* lfo = add<TestTimeVariantModulator> (*c->getChain(), Modulation::OffsetMode, 0.5f);
    lfo->setIntensity (0.6f);
    c->prepareToPlay (44100.0, 8);

    // No voice is started here: the monophonic computation alone has to update the recorded
    // offset. It settles at 0.5 * 0.6 = 0.3.
    for (int i = 0; i < 1000; ++i)
        c->calculateMonophonicValues (0, 8);

    lfo->setIntensity (1.0f);
    // One block of 8 samples covers only about 0.2 ms of the glide from 0.3 to 0.5, so the offset
    // shown must have barely left 0.3.
    c->calculateMonophonicValues (0, 8);

    const float shown = c->getChain()->getCombinedRange().offset;
    // The small tolerance allows for rounding in the settled value; going below 0.3 by more would
    // mean the glide runs the wrong way.
    EXPECT_GE (shown, 0.3f - 1.0e-6f);
    EXPECT_LT (shown, 0.5f) << "not yet the target's 0.5";
}

TEST_F (ModulatorChainTest, TheCombinedRangeStaysWithinZeroAndOne)
{
    const juce::NormalisableRange<double> unit (0.0, 1.0);

    struct Case
    {
        float intensity;
        bool bipolar;
        float min, max;
    };

    // The range starts at 1 and is widened by the offset, then limited. Bipolar 0.8 gives 0.2 to
    // 1.8, so 0.2 to 1. Unipolar 3 gives 1 to 4, so 1 to 1. Unipolar -3 gives -2 to 1, so 0 to 1.
    // Bipolar 0.5 gives 0.5 to 1.5, so 0.5 to 1.
    for (const auto& c : { Case{ 0.8f, true, 0.2f, 1.0f }, Case{ 3.0f, false, 1.0f, 1.0f },
                           Case{ -3.0f, false, 0.0f, 1.0f }, Case{ 0.5f, true, 0.5f, 1.0f } })
    {
        SCOPED_TRACE (c.intensity);
        ModulatorChain combined (mc.host(), "Combined", 4, Modulation::CombinedMode, &owner);
        auto* m = add<TestVoiceStartModulator> (combined, 4, Modulation::OffsetMode);
        m->setBipolar (c.bipolar);
        m->setIntensity (c.intensity);

        const auto r = combined.getCombinedRange();
        EXPECT_FLOAT_EQ (c.min, r.minimum);
        EXPECT_FLOAT_EQ (c.max, r.maximum);

        // The range drawn around a knob at 0.5 has to stay inside the scale and in order even when
        // the intensity is far outside it.
        const auto d = combined.getModulationRangeForValue (0.5, unit);
        EXPECT_GE (d.modulationMin, 0.0);
        EXPECT_LE (d.modulationMax, 1.0);
        EXPECT_LE (d.modulationMin, d.modulationMax);
    }
}

// The gain members scale before the offset members widen, whatever their order; a bypassed chain
// keeps the range and shows no offset.
TEST_F (ModulatorChainTest, TheCombinedRangeScalesBeforeItWidens)
{
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed);
        ModulatorChain combined (mc.host(), "Combined", 4, Modulation::CombinedMode, &owner);
        // The offset member is added first on purpose. Scaling first gives 0.5 to 1, widened by
        // 0.2 to 0.3 at the bottom. Going by chain order would widen to 0.8 and then scale to 0.4,
        // which the check below would catch.
        auto* offset = add<TestVoiceStartModulator> (combined, 4, Modulation::OffsetMode);
        offset->setBipolar (true);
        offset->setIntensity (0.2f);
        add<TestVoiceStartModulator> (combined, 4, Modulation::GainMode)->setIntensity (0.5f);
        combined.setBypassed (bypassed);

        const auto r = combined.getCombinedRange();
        EXPECT_FLOAT_EQ (0.3f, r.minimum);
        EXPECT_FLOAT_EQ (1.0f, r.maximum);

        if (bypassed)
        {
            EXPECT_FLOAT_EQ (0.0f, r.offset);
        }
    }
}

TEST_F (ModulatorChainTest, KnobsShowTheModulationRange)
{
    // With a range from 0 to 1 a knob's value and its normalised position are the same number, so
    // the results can be read directly.
    const juce::NormalisableRange<double> unit (0.0, 1.0);

    ModulatorChain gain (mc.host(), "Gain", 4, Modulation::GainMode, &owner);
    // A chain without members has no range to show.
    EXPECT_FALSE (gain.getModulationRangeForValue (0.8, unit).active);
    add<TestVoiceStartModulator> (gain, 4, Modulation::GainMode)->setIntensity (0.5f);
    auto g = gain.getModulationRangeForValue (0.8, unit);
    EXPECT_TRUE (g.active);
    // Gain only pulls a value down: from 0.8 at intensity 0.5 it reaches as low as 0.8 * (1 - 0.5)
    // = 0.4, with the knob's own value at the top.
    EXPECT_DOUBLE_EQ (0.4, g.modulationMin);
    EXPECT_DOUBLE_EQ (0.8, g.modulationMax);

    ModulatorChain offset (mc.host(), "Offset", 4, Modulation::OffsetMode, &owner);
    auto* m = add<TestVoiceStartModulator> (offset, 4, Modulation::OffsetMode);
    m->setBipolar (true);
    m->setIntensity (0.2f);
    auto o = offset.getModulationRangeForValue (0.5, unit);
    // A bipolar offset of 0.2 reaches the same distance to both sides of 0.5. The comparison needs
    // a tolerance because 0.2f is not exactly 0.2 once widened to double.
    EXPECT_NEAR (0.3, o.modulationMin, 1e-6);
    EXPECT_NEAR (0.7, o.modulationMax, 1e-6);

    // A drag moves every recorded intensity by a third of the delta, limited by mode.
    EXPECT_TRUE (Processor::offsetChainIntensities (gain, true, 0.0));
    EXPECT_TRUE (Processor::offsetChainIntensities (gain, false, 3.0));
    // A delta of 3 moves the recorded 0.5 by 1 to 1.5, which gain mode limits to 1.
    EXPECT_FLOAT_EQ (1.0f, Modulator::asModulation (gain.getChildProcessor (0))->getIntensity());

    gain.setBypassed (true);
    EXPECT_FALSE (Processor::offsetChainIntensities (gain, true, 0.0));
}

TEST (ModulatorChainRuntimeTarget, HashesNameTheModulatedQuantity)
{
    RootChainHost mc (4);
    auto* synth = mc.host()->getMainSynthChain();
    EXPECT_EQ (90002, synth->getGainChain()->getRuntimeTargetSource().getRuntimeHash());
    EXPECT_EQ (90001, synth->getPitchChain()->getRuntimeTargetSource().getRuntimeHash());

    TestModule owner (mc.host(), "SimpleGain", "Owner");
    ModulatorChain loose (mc.host(), "Loose", 1, Modulation::GainMode, &owner);
    // The hash depends on where the chain sits among its owner's children. This chain has an owner
    // but was never made its child, so it gets -1 and cannot be found by hash.
    EXPECT_EQ (-1, loose.getRuntimeTargetSource().getRuntimeHash()) << "not among its owner's children";

    auto& source = loose.getRuntimeTargetSource();
    // The source counts its readers and keeps a signal buffer only while there is at least one.
    // Connecting passes the block size needed; disconnecting passes a size that is not used to
    // shrink the buffer.
    source.updateConnectionCount (true, 32);
    source.updateConnectionCount (true, 32);
    EXPECT_EQ (32, source.getValidLength());
    source.updateConnectionCount (false, 0);
    EXPECT_EQ (32, source.getValidLength()) << "one reader is left";
    source.updateConnectionCount (true, 16);
    EXPECT_EQ (32, source.getValidLength()) << "a smaller block keeps the larger buffer";
    source.updateConnectionCount (false, 0);
    source.updateConnectionCount (false, 0);
    // Two readers are left before these three calls, so the third is one too many. The count must
    // stop at 0, since a negative one would swallow the next connection.
    source.updateConnectionCount (false, 0);
    EXPECT_EQ (0, source.getConnectionCount());
    EXPECT_EQ (0, source.getValidLength());
    EXPECT_EQ (nullptr, source.getSignal());
}

// Stands in for a network node that reads a chain's signal. It keeps the last table it was handed
// and counts the deliveries, so a test can tell a repeated connection from a new one.
struct ChainSignalReader : public runtime_target::typed_target<radedodade::modulation::SignalSource>
{
    // Disconnects in this destructor and not in a base one, because onValue can be reached through
    // a virtual call only while this class still exists.
    ~ChainSignalReader() override { disconnectFromSource(); }
    void onValue (const radedodade::modulation::SignalSource& t) override
    {
        table = t;
        ++numTables;
    }

    radedodade::modulation::SignalSource table;
    int numTables = 0;
};

TEST (ModulatorChainRuntimeTarget, ASecondSourceReplacesTheConnectedOne)
{
    RootChainHost mc (4);
    auto* synth = mc.host()->getMainSynthChain();
    synth->prepareToPlay (48000.0, 64);

    // Collects what the chain offers and resolves the first entry by type and hash. The result
    // points to the source inside the chain, not into the local list, so it stays valid after the
    // lambda returns as long as the chain lives.
    auto sourceOf = [] (ModulatorChain* chain, int hash)
    {
        std::vector<runtime_target::connection> offered;
        chain->connectRuntimeTargets ([&] (bool, const runtime_target::connection& r) { offered.push_back (r); }, true);
        return offered.empty() ? nullptr : runtime_target::source_base::fromConnection (offered[0], 5, hash);
    };

    auto* pitch = sourceOf (synth->getPitchChain(), 90001);
    auto* gain = sourceOf (synth->getGainChain(), 90002);
    ASSERT_NE (pitch, nullptr);
    ASSERT_NE (gain, nullptr);

    ChainSignalReader reader;
    reader.connectToSource (true, pitch);
    EXPECT_EQ (1, synth->getPitchChain()->getRuntimeTargetSource().getConnectionCount());

    // Connects without disconnecting first. The reader has to release the pitch chain itself, or
    // that chain would go on counting a reader it no longer has.
    reader.connectToSource (true, gain);
    EXPECT_EQ (0, synth->getPitchChain()->getRuntimeTargetSource().getConnectionCount()) << "the old one lets go";
    EXPECT_EQ (1, synth->getGainChain()->getRuntimeTargetSource().getConnectionCount());
    EXPECT_EQ (reader.getConnectedSource(), gain);

    // Taken after the switch, so a table delivered again for the same source would show as a
    // higher count.
    const int tables = reader.numTables;
    reader.connectToSource (true, gain);
    EXPECT_EQ (tables, reader.numTables) << "the same source again is ignored";
    EXPECT_EQ (1, synth->getGainChain()->getRuntimeTargetSource().getConnectionCount());
}

TEST (ModulatorChainRuntimeTarget, ASoundGeneratorsChainsAreOfferedToTheNodesThatReadThem)
{
    RootChainHost mc (4);
    auto* synth = mc.host()->getMainSynthChain();
    synth->prepareToPlay (48000.0, 64);

    struct Case
    {
        const char* name;
        ModulatorChain* chain;
        int hash;
    };

    const Case cases[] = { { "pitch", synth->getPitchChain(), 90001 }, { "gain", synth->getGainChain(), 90002 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two readers share one source, which lets the test see that the buffer survives the first
        // disconnect and goes with the second.
        ChainSignalReader a, b;
        std::vector<runtime_target::connection> offered;
        c.chain->connectRuntimeTargets ([&] (bool, const runtime_target::connection& r) { offered.push_back (r); },
                                        true);
        ASSERT_EQ (1u, offered.size()) << "the chain offers only its own source";
        EXPECT_EQ (5, offered[0].getType());
        EXPECT_EQ (c.hash, offered[0].getHash());

        auto* s = runtime_target::source_base::fromConnection (offered[0], 5, c.hash);
        ASSERT_NE (nullptr, s);
        a.connectToSource (true, s);
        b.connectToSource (true, s);

        auto& source = c.chain->getRuntimeTargetSource();
        EXPECT_EQ (2, source.getConnectionCount());
        // The table carries the rate and block size the sound generator was last prepared with.
        EXPECT_EQ (48000.0, a.table.sampleRate);
        EXPECT_EQ (64, a.table.blockSize);

        // The first two values differ from each other and from the zeros that fill the rest, so
        // reading element 1 shows that the published block arrived in order.
        const float values[64] = { 0.25f, 0.5f };
        source.publish (values, 0.0f, 0, 64, 64);
        const auto signal = a.table.getSignal (0, VezuEvent(), false);
        ASSERT_TRUE (signal.hasBuffer());
        EXPECT_EQ (radedodade::modulation::ModulationSignal::Envelope, signal.kind);
        EXPECT_EQ (64, *signal.numValues);
        EXPECT_EQ (0.5f, signal.data[1]);
        // A chain's own source fills slot 0 only.
        EXPECT_FALSE (a.table.getSignal (1, VezuEvent(), false).isValid());

        // A host that prepares again at a smaller block keeps the buffer.
        synth->prepareToPlay (48000.0, 32);
        EXPECT_EQ (64, source.getValidLength());
        // Goes back to 64 so that the next case again finds the block size its table is checked
        // against.
        synth->prepareToPlay (48000.0, 64);

        a.connectToSource (false, s);
        EXPECT_EQ (-1.0, a.table.sampleRate) << "a disconnect hands over an empty table";
        EXPECT_EQ (1, source.getConnectionCount());
        EXPECT_EQ (64, source.getValidLength());
        b.connectToSource (false, s);
        EXPECT_EQ (0, source.getConnectionCount());
        EXPECT_EQ (0, source.getValidLength());
    }
}

TEST (ModulatorChainQueries, SoundGeneratorGainAndPitch)
{
    RootChainHost mc (4);
    auto* synth = mc.host()->getMainSynthChain();
    auto* gainMember = new TestVoiceStartModulator (mc.host(), "g", 4, Modulation::GainMode);
    synth->getGainChain()->getHandler()->add (gainMember, nullptr);
    // Set by hand in place of a rendered block, because the query only reads the displayed value.
    synth->getGainChain()->setDisplayValue (0.5f);

    const juce::NormalisableRange<double> decibels (-100.0, 0.0);
    ModulatorChain::SpecialQueryFunctions::GainModulation gain;
    auto g = gain.getDisplayValue (synth, -20.0, decibels);
    EXPECT_TRUE (g.active);
    EXPECT_NEAR (0.8, g.normalisedValue, 1e-9);
    // The scale value is the modulation in decibels, mapped to the range and multiplied by the
    // knob position: a gain of 0.5 is about -6.02 dB, which maps to 0.94, times 0.8 is about 0.75.
    EXPECT_NEAR (decibels.convertTo0to1 (20.0 * std::log10 (0.5)) * 0.8, g.scaleValue, 1e-6);

    synth->getGainChain()->setBypassed (true);
    EXPECT_FALSE (gain.getDisplayValue (synth, -20.0, decibels).active);
    EXPECT_FALSE (gain.onDrag (synth, true, 0.0)) << "a bypassed chain takes no drag";

    auto* pitchMember = new TestVoiceStartModulator (mc.host(), "p", 4, Modulation::PitchMode);
    synth->getPitchChain()->getHandler()->add (pitchMember, nullptr);
    pitchMember->setIntensity (6.0f); // half an octave of a 24-semitone range each way

    const juce::NormalisableRange<double> semitones (-12.0, 12.0);
    ModulatorChain::SpecialQueryFunctions::PitchModulation pitch;
    auto p = pitch.getDisplayValue (synth, 0.0, semitones);
    EXPECT_NEAR (0.0, p.modulationMin, 1e-9) << "3 below the middle, limited";
    EXPECT_NEAR (1.0, p.modulationMax, 1e-9);
    // The limits of the range are available even then, so a caller has to look at the active flag
    // before treating them as live modulation.
    EXPECT_FALSE (p.active) << "no voice plays";
}

TEST_F (ModulatorChainTest, NetworkHostsOfferTheirExtraChains)
{
    // Owns the holders that release hands over. It is declared before the source that refers to
    // them, so the source is destroyed first.
    juce::OwnedArray<ModulatorChain::BufferedChain> chains;

    for (int i = 0; i < 3; ++i)
        chains.add (makeChain (Modulation::GainMode).release());

    ModulatorChain::ExtraModulatorRuntimeTargetSource source;
    // The second argument is the index of the first extra chain. Of the three chains here the last
    // two count, so extra chain 0 is chains[1].
    source.addModulationChains (chains, 1);
    EXPECT_EQ (2, source.getNumExtraModulationChains());

    chains[1]->getChain()->setBaseValue (0.25f);
    for (int block = 0; block < 2; ++block)
    {
        chains[1]->calculateMonophonicValues (0, 8);
        chains[1]->calculateVoiceValues (0, 0, 8);
    }

    // The first block ramps from 0; the second holds the base value.
    EXPECT_FLOAT_EQ (0.25f, source.getExtraModulationValue (0, 3)) << "monophonic values always computed";

    // A query exists only for a parameter that is modulated. Parameter 16 lies just past the 16
    // entries of the table (0 to 15), so the index must be checked before the table is read.
    const juce::uint8 table[16] = { 1, 0, 7 };
    const struct
    {
        int numModulated, parameter;
        bool expectQuery;
    } cases[] = { { 1, 0, true }, { 1, 1, true }, { 0, 0, false }, { 1, 2, false }, { 1, 16, false } };

    for (const auto& c : cases)
    {
        ModulationDisplayValue::QueryFunction::Ptr q = source.createQueryFunction (table, c.numModulated, c.parameter);
        EXPECT_EQ (c.expectQuery, q != nullptr) << c.parameter;
    }
}

TEST_F (ModulatorChainTest, TheExtraSourceGivesEachReaderOneSlotPerChainAndEveryChainCountsIt)
{
    // Both readers are declared before the source and so outlive it, which is why the test
    // disconnects them by hand before it ends.
    ChainSignalReader reader, second;
    ModulatorChain::ExtraModulatorRuntimeTargetSource source;
    EXPECT_FALSE (source.connect (true, &reader)) << "no extra chains";
    EXPECT_EQ (0, reader.numTables);

    juce::OwnedArray<ModulatorChain::BufferedChain> chains;

    for (int i = 0; i < 2; ++i)
        chains.add (makeChain (Modulation::GainMode).release());

    // The holders were prepared at 44.1 kHz and the owner at 48 kHz. Finding 48000 in the reader's
    // table below shows that it describes the owner.
    owner.prepareToPlay (48000.0, 8);
    source.addModulationChains (chains, 0);

    auto* s = runtime_target::source_base::fromConnection (source.createConnection(), 5, 5000);
    ASSERT_EQ (static_cast<runtime_target::source_base*> (&source), s);
    reader.connectToSource (true, s);
    second.connectToSource (true, s);
    // A second registration of the same reader is refused and must leave the chains' counts alone:
    // they are expected to be 2 below, not 3.
    EXPECT_FALSE (source.connect (true, &reader)) << "a reader is listed once";

    EXPECT_EQ (48000.0, reader.table.sampleRate);
    EXPECT_EQ (8, reader.table.blockSize);
    // Slots are numbered by extra chain: two chains fill slots 0 and 1, and the rest stay empty.
    EXPECT_FALSE (reader.table.slots[0].isEmpty());
    EXPECT_FALSE (reader.table.slots[1].isEmpty());
    EXPECT_TRUE (reader.table.slots[2].isEmpty());

    for (auto* c : chains)
        EXPECT_EQ (2, c->getChain()->getRuntimeTargetSource().getConnectionCount());

    // A counted chain publishes its block, and slot 1 reads the second chain.
    chains[1]->getChain()->setBaseValue (0.25f);

    // The first block ramps up from 0 and the second is flat at 0.25. Computing the monophonic
    // part is enough to publish; no voice is started.
    for (int block = 0; block < 2; ++block)
        chains[1]->calculateMonophonicValues (0, 8);

    const auto signal = reader.table.getSignal (1, VezuEvent(), false);
    ASSERT_TRUE (signal.hasBuffer());
    EXPECT_FLOAT_EQ (0.25f, signal.data[3]);

    reader.connectToSource (false, s);
    EXPECT_TRUE (reader.table.slots[0].isEmpty()) << "a reader that goes keeps no slots";
    EXPECT_FALSE (source.connect (false, &reader)) << "it is no longer listed";
    EXPECT_EQ (1, chains[0]->getChain()->getRuntimeTargetSource().getConnectionCount());

    // The last reader leaves, so the counts fall to 0 and the signal buffers are given up.
    second.connectToSource (false, s);
    EXPECT_EQ (0, chains[0]->getChain()->getRuntimeTargetSource().getConnectionCount());
    EXPECT_EQ (0, chains[1]->getChain()->getRuntimeTargetSource().getValidLength());
}

/** A master effect with two modulated parameters. */
class TestEffect : public MasterEffectProcessor
{
public:
    TestEffect (ModuleHost* mc) : MasterEffectProcessor (mc, "Effect")
    {
        parameterNames.add ("A");
        // The order of these calls fixes the indices: gain is chain 0 and pan chain 1.
        // completeModulationChains comes after the last addition.
        addModulationChain ("A Modulation", Modulation::GainMode);
        addModulationChain ("B Modulation", Modulation::PanMode);
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "TestEffect"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    // Leaves the audio alone, so what the tests see comes from the base class computing the
    // chains.
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

protected:
    void applyAttribute (int, float) override {}
};

TEST_F (ModulatorChainTest, EffectsOwnTheirChains)
{
    TestEffect fx (mc.host());
    ASSERT_EQ (2, fx.getNumChildProcessors());
    EXPECT_EQ (Modulation::PanMode, fx.getModulationChain (1)->getMode());
    EXPECT_EQ (&fx, fx.getModulationChain (0)->getOwnerProcessor());
    EXPECT_EQ (5000, fx.getModulationChain (0)->getRuntimeTargetSource().getRuntimeHash());
    EXPECT_EQ (juce::Colour (58, 102, 102), fx.getColour());

    const struct
    {
        double sampleRate;
        int blockSize, silenceLimit;
    } tails[] = { { 44100.0, 512, 43 }, { 44100.0, 256, 86 }, { 48000.0, 32, 500 } };

    for (const auto& t : tails)
    {
        fx.prepareToPlay (t.sampleRate, t.blockSize);
        EXPECT_EQ (t.silenceLimit, fx.getSilenceLimit()) << t.blockSize;
    }

    // Relies on the last row of the table having left the limit at 500.
    fx.prepareToPlay (-1.0, 64);
    EXPECT_EQ (500, fx.getSilenceLimit()) << "an unprepared rate leaves it";

    auto* tv = new TestTimeVariantModulator (mc.host(), "tv", Modulation::GainMode, 0.25f);
    fx.getModulationChain (0)->getHandler()->add (tv, nullptr);
    // Prepared again because the modulator joined after the last valid preparation.
    fx.prepareToPlay (44100.0, 32);

    const VezuEvent cc (VezuEvent::Type::Controller, 1, 64, 1);
    fx.receiveEvent (cc);
    EXPECT_EQ (1, tv->numEvents);
    fx.getModulationChain (0)->setBypassed (true);
    fx.receiveEvent (cc);
    EXPECT_EQ (1, tv->numEvents) << "a bypassed chain passes nothing on";

    // The chain takes part again before the rendering below, which computes both chains of the
    // effect.
    fx.getModulationChain (0)->setBypassed (false);
    juce::AudioSampleBuffer buffer (2, 32);
    fx.renderBufferRange (buffer, 0, 32);
    EXPECT_EQ (nullptr, fx.getBufferedChain (1)->getReadPointer (0)) << "an empty chain is its base value";
    EXPECT_FLOAT_EQ (0.0f, fx.getBufferedChain (1)->getConstantValue());
}

// The valid length has to follow the block that was actually rendered and not the size the buffer
// was prepared for, or a network would read samples left over from an earlier block.
TEST (ModulatorChainRuntimeTarget, ANetworkReadsAsManySamplesAsTheBlockWrote)
{
    RootChainHost mc (4);
    auto* fx = new TestEffect (mc.host());
    // The effect chain takes over the raw pointer, and only as part of the module tree is the
    // effect rendered by the host.
    mc.root().getEffectChain()->getHandler()->add (fx, nullptr);
    auto* chain = fx->getModulationChain (0);
    chain->getHandler()->add (new TestTimeVariantModulator (mc.host(), "tv", Modulation::GainMode, 0.5f), nullptr);
    mc.prepareToPlay (44100.0, 512);
    mc.getKillStateHandler().tick();

    auto& source = chain->getRuntimeTargetSource();
    // Takes the place of a connected reader; without one the source keeps no buffer and its valid
    // length would be 0.
    source.updateConnectionCount (true, 512);

    // The sizes go up to the prepared maximum and then down again, so a length that only ever
    // grows would fail at 100.
    for (const int n : { 64, 512, 100 })
    {
        juce::AudioSampleBuffer b (2, n);
        // A JUCE sample buffer is not zeroed when constructed, so it is cleared before it is used
        // as input.
        b.clear();
        juce::MidiBuffer midi;
        mc.renderHostBlock (b, midi);
        EXPECT_EQ (source.getValidLength(), n);
    }

    // Balances the connection made above, so the count is back at 0 before the host is destroyed.
    source.updateConnectionCount (false, 512);
}

} // namespace
} // namespace vezu::test
