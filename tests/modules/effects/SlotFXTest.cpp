// The effect slot: what it hosts after each exchange, restore and swap, what it may load, how
// the hosted effect renders and stays bypassed, and that removed effects are deleted off the
// audio thread while it renders.

#include "EffectTestRoot.h"

#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/SlotFX.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/state/ModuleStateTree.h"
#include "runtime/threading/AudioThreadMark.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{

constexpr double slotFXSampleRate = 44100.0;
constexpr int slotFXBlockSize = 512;

// The fixture owns one host with a root chain and a slot "FX1" in the root's effect chain. The
// slot pointer is valid as long as the chain keeps the module; once the chain's handler is cleared
// it must not be used, so the restore test finds the new slot by its id.
struct SlotFXTest : public ::testing::Test
{
    SlotFXTest()
    {
        // The slot makes its effects from type names, so the types are registered before a test
        // asks it to load one.
        registerEffectModuleTypes();
        root.prepareToPlay (slotFXSampleRate, slotFXBlockSize);
        slot = add ("FX1");
    }

    SlotFX* add (const juce::String& id)
    {
        // The pointer is handed to the chain's handler and not deleted here; the returned copy
        // only gives the test access.
        auto* s = new SlotFX (mc.host(), id);
        root.getEffectChain()->getHandler()->add (s, nullptr);
        return s;
    }

    /** A block of a sine on every channel, rendered through the root; returns the input. */
    juce::AudioSampleBuffer renderSineBlock()
    {
        // The channels carry the same sine at the same phase, and the loop follows the buffer's
        // channel count, so the four-channel test can enlarge the buffer and still use this
        // helper.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            fillSine (buffer, c, 0.5f, position);

        // The root renders in place, so the input is copied first; without the copy there would be
        // nothing left to compare the output with.
        juce::AudioSampleBuffer input (buffer);
        root.renderNextBlock (buffer, events);
        // The next block continues the sine where this one ended, so no jump at a block border
        // disturbs the levels.
        position += slotFXBlockSize;
        return input;
    }

    /** The ratio of output to input of a block on the channel. */
    float blockGain (int channel)
    {
        // Each call renders one more block, so readings of two channels come from two successive
        // blocks. A hosted gain of -6 dB gives 10^(-6 / 20) = 0.501, and an untouched block gives
        // 1.
        const auto input = renderSineBlock();
        return buffer.getRMSLevel (channel, 0, slotFXBlockSize) / input.getRMSLevel (channel, 0, slotFXBlockSize);
    }

    /** A slot's exported state hosting "SimpleGain" at -6 dB with balance 30. */
    juce::ValueTree savedGainSlot()
    {
        // The slot is a local outside the chain, but it has the fixture slot's id, so the tree it
        // exports fits "FX1". The hosted effect is the first child under the tree's
        // ChildProcessors, which the exchange test edits.
        SlotFX saved (mc.host(), "FX1");
        EXPECT_TRUE (saved.setEffect ("SimpleGain", true));
        saved.getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
        saved.getCurrentEffect()->setAttribute (GainEffect::Balance, 30.0f, juce::dontSendNotification);
        return saved.exportAsValueTree();
    }

    // The order of these members matters: root is bound to a chain inside mc, so mc has to be
    // constructed first.
    RootChainHost mc{ 16 };
    ModulatorSynthChain& root{ mc.root() };
    SlotFX* slot = nullptr;
    juce::AudioSampleBuffer buffer{ 2, slotFXBlockSize };
    VezuEventList events;
    juce::int64 position = 0;
};

TEST_F (SlotFXTest, ItLoadsEveryMasterEffectOfTheChainCatalogueButTheRefusedOnes)
{
    // The comparison covers the order as well as the names. The list says what may be tried, not
    // what will load: "PolyScriptFX" is in it, yet the exchange test sees its load fail.
    const juce::StringArray expected{ "CurveEq",
                                      "SimpleReverb",
                                      "SimpleGain",
                                      "Convolution",
                                      "Delay",
                                      "Chorus",
                                      "PhaseFX",
                                      "SendFX",
                                      "Saturator",
                                      "ScriptFX",
                                      "PolyScriptFX",
                                      "EmptyFX",
                                      "Dynamics",
                                      "Analyser",
                                      "ShapeFX",
                                      "Hardcoded Master FX",
                                      "HardcodedPolyphonicFX",
                                      "MidiMetronome",
                                      "NoiseGrainPlayer" };
    EXPECT_EQ (slot->getModuleList(), expected);

    SlotFX::Constrainer constrainer;
    EXPECT_EQ (constrainer.getDescription(), "No poly FX");

    // These types are also missing from the list above. "SlotFX" is among them, so a slot cannot
    // host another slot.
    for (auto* refused :
         { "PolyphonicFilter", "PolyshapeFX", "HarmonicFilter", "HarmonicFilterMono", "StereoFX", "RouteFX", "SlotFX" })
        EXPECT_FALSE (constrainer.allowType (juce::Identifier (refused))) << refused;

    EXPECT_EQ (slot->getType().toString(), "SlotFX");
    EXPECT_EQ (slot->getName(), "Effect Slot");
    EXPECT_EQ (slot->getAttribute (0), -1.0f);
    // Even an unfilled slot has its one child, since an EmptyFX takes the place of a missing
    // effect.
    EXPECT_EQ (slot->getNumChildProcessors(), 1);
    EXPECT_EQ (slot->getNumInternalChains(), 0);
}

// The rows run in order on the same slot, and each starts from what the row before left behind.
// Moving one can break the next: the swap needs "Delay" in this slot and "Dynamics" in the other.
TEST_F (SlotFXTest, EachExchangeLeavesOneHostedEffectAndDeletesTheOneItReplaced)
{
    auto* other = add ("FX2");
    ASSERT_TRUE (other->setEffect ("Dynamics", true));

    const auto gainState = savedGainSlot();
    // A juce::ValueTree is a reference to shared data, so without createCopy the new type would
    // also be written into gainState, which two rows restore as a good state.
    auto routeState = gainState.createCopy();
    routeState.getChildWithName (ModuleStateTree::Ids::ChildProcessors)
        .getChild (0)
        .setProperty ("Type", "RouteFX", nullptr);
    // Here the whole child list is gone, as opposed to a child of a refused type; both must leave
    // the slot empty.
    auto childlessState = gainState.createCopy();
    childlessState.removeChild (childlessState.getChildWithName (ModuleStateTree::Ids::ChildProcessors), nullptr);

    enum Action
    {
        Set,
        Clear,
        Swap,
        SwapWithNothing,
        Restore
    };

    // hostedId is the id of the hosted processor, made of the id of the slot that loaded it, an
    // underscore and the type. currentId is the name the slot reports. unchanged means that the
    // very same object must still be hosted after the action.
    struct Row
    {
        Action action;
        juce::String name;
        juce::ValueTree state;
        bool result;
        juce::String hostedId, currentId;
        bool unchanged;
    };

    // Loading the type already hosted succeeds and keeps the object. A failed load still removes
    // the old effect: "RouteFX" after "Dynamics" returns false and leaves "FX1_Empty". Names are
    // case-sensitive, so "simplegain" fails where "SimpleGain" loads. "EmptyFX" loaded by name
    // reports its type, not "No Effect", although the slot counts as empty.
    const Row rows[] = {
        { Set, "Dynamics", {}, true, "FX1_Dynamics", "Dynamics", false },
        { Set, "Dynamics", {}, true, "FX1_Dynamics", "Dynamics", true },
        { Set, "RouteFX", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "SimpleGain", {}, true, "FX1_SimpleGain", "SimpleGain", false },
        { Set, "simplegain", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "Delay", {}, true, "FX1_Delay", "Delay", false },
        { Set, "SlotFX", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "Chorus", {}, true, "FX1_Chorus", "Chorus", false },
        { Set, "StereoFX", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "PhaseFX", {}, true, "FX1_PhaseFX", "PhaseFX", false },
        // Let through by the constrainer, but no master effect (or not built at all here).
        { Set, "PolyScriptFX", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "NoSuchEffect", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "EmptyFX", {}, true, "FX1_EmptyFX", "EmptyFX", false },
        { Set, "", {}, false, "FX1_Empty", "No Effect", false },
        { Set, "CurveEq", {}, true, "FX1_CurveEq", "CurveEq", false },
        { Clear, "", {}, true, "FX1_Empty", "No Effect", false },
        { Set, "Delay", {}, true, "FX1_Delay", "Delay", false },
        // The effects change slots and keep their ids.
        { Swap, "", {}, true, "FX2_Dynamics", "Dynamics", false },
        { SwapWithNothing, "", {}, false, "FX2_Dynamics", "Dynamics", true },
        { Restore, "", gainState, true, "FX1_SimpleGain", "SimpleGain", false },
        { Restore, "", routeState, true, "FX1_Empty", "No Effect", false },
        { Restore, "", gainState, true, "FX1_SimpleGain", "SimpleGain", false },
        { Restore, "", childlessState, true, "FX1_Empty", "No Effect", false },
    };

    EXPECT_EQ (slot->getCurrentEffectId(), "No Effect");
    EXPECT_EQ (slot->getCurrentEffect()->getId(), "FX1_Empty");
    EXPECT_TRUE (slot->isEmpty());

    for (const auto& row : rows)
    {
        const auto where = "row " + juce::String ((int) (&row - rows)) + " " + row.name;
        auto* before = slot->getCurrentEffect();
        // The weak reference turns null when the effect is deleted, so the test can wait for that
        // without touching a pointer that may dangle.
        juce::WeakReference<Processor> beforeRef (before);
        // Clearing and restoring give no result here, so their rows keep this true and expect
        // true.
        bool result = true;

        switch (row.action)
        {
        case Set:
            result = slot->setEffect (row.name, true);
            break;
        case Clear:
            slot->clearEffect();
            break;
        case Swap:
            // Both slots keep an effect: "Dynamics" arrives with the id "FX2_Dynamics", and
            // "Delay" leaves for the other slot.
            result = slot->swap (other);
            break;
        case SwapWithNothing:
            result = slot->swap (nullptr);
            break;
        case Restore:
            slot->restoreFromValueTree (row.state);
            break;
        }

        auto* hosted = slot->getCurrentEffect();
        ASSERT_NE (hosted, nullptr) << where;
        EXPECT_EQ (result, row.result) << where;
        EXPECT_EQ (hosted->getId(), row.hostedId) << where;
        EXPECT_EQ (slot->getCurrentEffectId(), row.currentId) << where;
        // Whatever the action was, the hosted effect is the slot's child 0 and has the slot as its
        // parent. A swap has to update the parent on both sides.
        EXPECT_EQ (slot->getChildProcessor (0), hosted) << where;
        EXPECT_EQ (hosted->getParentProcessor(), slot) << where;
        // Emptiness is checked against the object's class because the names differ: an empty slot
        // may report "No Effect" or "EmptyFX".
        EXPECT_EQ (slot->isEmpty(), dynamic_cast<EmptyFX*> (hosted) != nullptr) << where;

        if (row.unchanged)
        {
            EXPECT_EQ (hosted, before) << where;
        }
        else if (row.action == Swap)
        {
            EXPECT_EQ (other->getCurrentEffect(), before) << where;
            EXPECT_EQ (before->getParentProcessor(), other) << where;
            EXPECT_EQ (other->getCurrentEffectId(), "Delay") << where;
        }
        else
        {
            EXPECT_NE (hosted, before) << where;
            // The deletion need not have happened when the exchange returns, so the message loop
            // runs until the weak reference is null.
            EXPECT_TRUE (pumpUntil ([&] { return beforeRef.get() == nullptr; }))
                << where << ": the replaced effect was not deleted";
        }
    }
}

TEST_F (SlotFXTest, ARestoredTreeRebuildsTheSlotWithTheHostedEffectsValues)
{
    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
    slot->getCurrentEffect()->setAttribute (GainEffect::Balance, 30.0f, juce::dontSendNotification);

    // The whole root is exported, not just the slot, so the restore has to rebuild the slot itself
    // before its hosted effect.
    const auto saved = root.exportAsValueTree();
    root.getEffectChain()->getHandler()->clear();
    // The condition never holds, so this runs the message loop up to its limit of 50 and lets work
    // pending from the clear finish before the restore.
    pumpUntil ([] { return false; }, 50);

    const auto result = ModuleStateTree::restore (root, saved);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // The restore builds new objects, hence the search by id; the fixture's slot pointer belongs
    // to the cleared chain.
    auto* restored = dynamic_cast<SlotFX*> (ProcessorHelpers::findProcessorById (&root, "FX1"));
    ASSERT_NE (restored, nullptr);
    auto* gain = dynamic_cast<GainEffect*> (restored->getCurrentEffect());
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getId(), "FX1_SimpleGain");
    EXPECT_EQ (restored->getCurrentEffectId(), "SimpleGain");
    EXPECT_FLOAT_EQ (gain->getAttribute (GainEffect::Gain), -6.0f);
    EXPECT_FLOAT_EQ (gain->getAttribute (GainEffect::Balance), 30.0f);
}

TEST_F (SlotFXTest, AHostedGainAtMinusSixDecibelsHalvesTheBlockWithoutAllocating)
{
    EXPECT_NEAR (blockGain (0), 1.0f, 1.0e-6f) << "the empty slot passes the block on";

    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);

    // The gain smoother settles first.
    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    EXPECT_NEAR (blockGain (0), 0.501f, 0.001f);
    EXPECT_NEAR (blockGain (1), 0.501f, 0.001f);

    // Counting starts after loading and settling, which may allocate. The block is rendered
    // directly because renderSineBlock copies the buffer and would be counted itself.
    ScopedAllocationCounter counter;
    root.renderNextBlock (buffer, events);
    EXPECT_EQ (counter.getCount(), 0);
}

TEST_F (SlotFXTest, OnAFourChannelBufferTheHostedEffectRendersTheSlotsOwnPair)
{
    // The root gets its new channel count and the buffer its new size before the second
    // prepareToPlay, so the preparation already sees four channels.
    root.getMatrix().setNumSourceChannels (4);
    buffer.setSize (4, slotFXBlockSize);
    root.prepareToPlay (slotFXSampleRate, slotFXBlockSize);

    auto& m = slot->getMatrix();
    // The slot's earlier connections go first; otherwise it would still be routed to channels
    // other than 2 and 3, and the source channels asserted below could differ.
    m.clearAllConnections();
    m.addConnection (2, 2);
    m.addConnection (3, 3);
    ASSERT_EQ (slot->getLeftSourceChannel(), 2);
    ASSERT_EQ (slot->getRightSourceChannel(), 3);

    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);

    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    // The first pair lies outside the slot's routing and keeps its level, while channels 2 and 3
    // get the -6 dB.
    const float expected[] = { 1.0f, 1.0f, 0.501f, 0.501f };

    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR (blockGain (c), expected[c], 0.001f) << c;
}

TEST_F (SlotFXTest, ABypassedSlotStaysSilentThroughTheChainsBypassRefreshAndANewLoad)
{
    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
    slot->setBypassed (true);

    // Past any fade of the soft bypass.
    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    EXPECT_NEAR (blockGain (0), 1.0f, 1.0e-5f);

    // As when a tail ended.
    root.getEffectChain()->updateSoftBypassStates();

    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    EXPECT_NEAR (blockGain (0), 1.0f, 1.0e-5f) << "the refresh woke the hosted effect";

    // "Dynamics" goes in between because loading the type already hosted keeps the old object, and
    // this step needs a newly made gain.
    ASSERT_TRUE (slot->setEffect ("Dynamics", true));
    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    // The new gain is set to -6 dB so that it would show if it ran; at unity, a sounding effect
    // and a bypassed one would look the same.
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);

    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    EXPECT_NEAR (blockGain (0), 1.0f, 1.0e-5f) << "the new effect sounds in a bypassed slot";

    // The drop to 0.501 after this shows that the gain was loaded and set all along and that only
    // the bypass held it back.
    slot->setBypassed (false);

    for (int i = 0; i < 20; ++i)
        renderSineBlock();

    EXPECT_NEAR (blockGain (0), 0.501f, 0.001f);
}

/** Records where each module it listens to was deleted. */
struct DeletionRecorder : public Processor::DeleteListener
{
    void processorDeleted (Processor*) override
    {
        // A deletion counts as wrong if the thread is marked as audio or is the test's own render
        // thread, so either sign is enough.
        if (AudioThreadMark::isCurrentThreadAudio() || juce::Thread::getCurrentThreadId() == audioThread.load())
            onAudioThread.fetch_add (1);

        deleted.fetch_add (1);
    }

    void updateChildEditorList (bool) override {}

    // The render thread writes its id here and the deleting thread reads it, hence the atomic. It
    // is null until the render thread has started.
    std::atomic<juce::Thread::ThreadID> audioThread{ nullptr };
    std::atomic<int> deleted{ 0 }, onAudioThread{ 0 };
};

// Audio renders on its own thread the whole time; ThreadSanitizer checks that the hosted effect
// is never written while the audio thread reads it.
TEST (SlotFXThreads, EffectsExchangedWhileAudioRendersAreDeletedOffTheAudioThread)
{
    registerEffectModuleTypes();
    // The recorder stands outside the block below, so it outlives the host and the effects that
    // report their deletion to it.
    DeletionRecorder recorder;

    {
        RootChainHost mc{ 16 };
        auto* slot = new SlotFX (mc.host(), "FX1");
        mc.root().getEffectChain()->getHandler()->add (slot, nullptr);
        mc.prepareToPlay (slotFXSampleRate, 256);

        std::atomic<bool> done{ false };
        std::atomic<int> blocks{ 0 };

        std::thread audio (
            [&]
            {
                // The id is stored before the first block, so a deletion made while rendering is
                // recognised.
                recorder.audioThread.store (juce::Thread::getCurrentThreadId());
                juce::AudioSampleBuffer b (2, 256);
                juce::MidiBuffer midi;

                for (juce::int64 position = 0; !done.load(); position += 256)
                {
                    fillSine (b, 0, 0.5f, position);
                    fillSine (b, 1, 0.5f, position);
                    mc.renderHostBlock (b, midi);
                    blocks.fetch_add (1);
                }
            });

        const char* names[] = { "SimpleGain", "Dynamics", "Delay", "RouteFX", "Chorus", "PhaseFX", "CurveEq" };
        int removed = 0;

        for (int i = 0; i < 150; ++i)
        {
            // The listener is added before the exchange, as the effect may be gone right after it.
            slot->getCurrentEffect()->addDeleteListener (&recorder);

            // Every ninth pass clears instead of loading. In pass 52 the refused "RouteFX" leaves
            // the slot empty and pass 53 clears it again; that pass counts too, so clearing an
            // empty slot must also replace its EmptyFX.
            if (i % 9 == 8)
                slot->clearEffect();
            else
                slot->setEffect (names[i % 7], false);

            ++removed;

            // Let a few blocks render with each effect.
            const auto target = blocks.load() + 2;

            while (blocks.load() < target)
                std::this_thread::yield();
        }

        // The thread uses locals of this block by reference, so it is stopped and joined before
        // the checks and before the host goes.
        done = true;
        audio.join();

        EXPECT_TRUE (pumpUntil ([&] { return recorder.deleted.load() == removed; }))
            << recorder.deleted.load() << " of " << removed << " deleted";
        EXPECT_EQ (recorder.onAudioThread.load(), 0);
        EXPECT_TRUE (slot->getCurrentEffect()->getId().startsWith ("FX1_"));
    }
}

} // namespace
} // namespace vezu::test
