/*
 * Feeds a small two-parameter interface note events and attribute writes by hand and checks what
 * its listeners receive. Events go through processEvent into a bounded queue and reach a recorder
 * later, while the message loop is pumped, so the tests inspect the queue before pumping and the
 * recorder after it. Parameter writes tell synchronous listeners at once and asynchronous ones
 * through the same pumping. The last test takes the state through value trees. Host, processor and
 * recorder are declared in that order, so the recorder is destroyed first.
 */
#include "modules/midi/RawMainProcessor.h"

#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using raw::MainProcessor;

/** An interface with two parameters, "Volume" (told asynchronously) and "Mode", that counts the
    events it sees itself. */
struct TestInterface : public MainProcessor
{
    explicit TestInterface (MainController* mc) : MainProcessor (mc)
    {
        // The order of these calls fixes the attribute indexes used below: volume is 0, mode is 1.
        volume = addParameter (std::make_unique<ParameterBase> (*this, "volume", "Volume", 0.5f, true));
        mode = addParameter (std::make_unique<ParameterBase> (*this, "mode", "Mode", 1.0f));
    }

    void onVezuEvent (VezuEvent&) override { ++numSeen; }

    // Plain pointers, since the unique_ptr is handed over to addParameter.
    ParameterBase* volume;
    ParameterBase* mode;
    int numSeen = 0;
};

// Constructing one with a processor registers it, and destroying it unregisters it. The two arrays
// grow together, one entry per delivered event.
struct Recorder : public MainProcessor::AsyncVezuEventListener
{
    using AsyncVezuEventListener::AsyncVezuEventListener;

    void onAsyncVezuEvent (const VezuEvent& e) override
    {
        notes.add (e.getNoteNumber());
        threads.add (juce::MessageManager::getInstance()->isThisTheMessageThread());
    }

    juce::Array<int> notes;
    juce::Array<bool> threads;
};

// Stands for the object on whose behalf a listener is registered. The weak reference lets a
// parameter notice that the owner has been deleted.
struct Owner
{
    juce::Array<float> heard;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
};

VezuEvent noteOn (int number)
{
    return VezuEvent (VezuEvent::Type::NoteOn, (uint8_t) number, 100, 1);
}

TEST (RawMainProcessor, EventsReachTheListenersOnTheMessageThreadInOrderAndOnlyWhenThereAreAny)
{
    test::BareModuleHost mc;
    TestInterface p (mc.controller());
    EXPECT_EQ (p.getType().toString(), "Interface");
    EXPECT_EQ (p.getDescription(), "the main interface");

    // Without a listener nothing is queued; the interface itself still sees the event.
    auto e = noteOn (60);
    p.processEvent (e);
    EXPECT_EQ (p.numSeen, 1);
    EXPECT_EQ (p.getNumQueuedEvents(), 0);

    Recorder recorder (&p);
    EXPECT_EQ (p.getNumEventListeners(), 1);

    // The first post of a thread registers it with the updater's queue.
    auto warmUp = noteOn (1);
    p.processEvent (warmUp);
    ASSERT_TRUE (test::pumpUntil ([&] { return recorder.notes.size() == 1; }));

    {
        // Counting starts after the warm-up note has been delivered, so only the three posts
        // themselves are measured.
        test::ScopedAllocationCounter allocations;

        for (int n : { 61, 62, 63 })
        {
            auto ev = noteOn (n);
            p.processEvent (ev);
        }

        EXPECT_EQ (allocations.getCount(), 0);
    }

    // Nothing has pumped the message loop since the posts, so all three events must still be
    // waiting.
    EXPECT_EQ (p.getNumQueuedEvents(), 3);
    ASSERT_TRUE (test::pumpUntil ([&] { return recorder.notes.size() == 4; }));
    // Note 1 is the warm-up. Note 60 is missing because it was processed before the recorder
    // existed.
    EXPECT_EQ (recorder.notes, juce::Array<int> ({ 1, 61, 62, 63 }));
    EXPECT_FALSE (recorder.threads.contains (false));

    // A listener that goes leaves the list.
    {
        Recorder second (&p);
        EXPECT_EQ (p.getNumEventListeners(), 2);
    }

    EXPECT_EQ (p.getNumEventListeners(), 1);
}

TEST (RawMainProcessor, AFullQueueDropsAndCountsWhatItCannotTake)
{
    test::BareModuleHost mc;
    TestInterface p (mc.controller());
    Recorder recorder (&p);

    // Three times the capacity overflows the queue even if it holds somewhat more than its nominal
    // size, which is why the held count is only checked from below.
    const int pushed = MainProcessor::queueCapacity * 3;

    for (int i = 0; i < pushed; ++i)
    {
        auto e = noteOn (i % 128);
        p.processEvent (e);
    }

    const int held = p.getNumQueuedEvents();
    EXPECT_GE (held, MainProcessor::queueCapacity);
    // An event is either held or counted as dropped: with 300 pushed and 128 held, the counter
    // would have to be 172.
    EXPECT_EQ (p.getNumDroppedEvents(), pushed - held);

    ASSERT_TRUE (test::pumpUntil ([&] { return recorder.notes.size() == held; }));
    // The oldest event survives, so an overflow discards the newcomers instead of overwriting what
    // is queued.
    EXPECT_EQ (recorder.notes[0], 0);
    EXPECT_EQ (p.getNumQueuedEvents(), 0);
}

TEST (RawMainProcessor, ParametersAreTheAttributesAndTellTheirListeners)
{
    test::BareModuleHost mc;
    TestInterface p (mc.controller());

    EXPECT_EQ (p.getNumParameters(), 2);
    EXPECT_EQ (p.getIdentifierForParameterIndex (1).toString(), "Mode");
    EXPECT_EQ (p.getIdentifierForParameterIndex (2).toString(), "");
    EXPECT_FLOAT_EQ (p.getAttribute (0), 0.5f);
    EXPECT_FLOAT_EQ (p.getAttribute (7), 0.0f);

    Owner syncOwner, asyncOwner;
    p.volume->addSyncListener (&syncOwner, [&] (float v) { syncOwner.heard.add (v); });
    p.volume->addAsyncListener (&asyncOwner, [&] (float v) { asyncOwner.heard.add (v); });

    auto gone = std::make_unique<Owner>();
    int heardByGone = 0;
    // The counter is a local and not a member of the owner, so a call made after the owner's
    // deletion would be counted without touching freed memory.
    p.volume->addSyncListener (gone.get(), [&] (float) { ++heardByGone; });
    gone.reset();

    // The same value tells nobody.
    p.setAttribute (0, 0.5f, juce::dontSendNotification);
    EXPECT_TRUE (syncOwner.heard.isEmpty());

    // The synchronous listener runs inside this call, even with dontSendNotification.
    p.setAttribute (0, 0.8f, juce::dontSendNotification);
    EXPECT_EQ (syncOwner.heard, juce::Array<float> ({ 0.8f }));
    EXPECT_EQ (heardByGone, 0);
    EXPECT_TRUE (asyncOwner.heard.isEmpty());
    ASSERT_TRUE (test::pumpUntil ([&] { return asyncOwner.heard.size() == 1; }));
    // A first entry of 0.8 also shows that the unchanged write of 0.5 queued nothing.
    EXPECT_FLOAT_EQ (asyncOwner.heard[0], 0.8f);
}

TEST (RawMainProcessor, StateIsAPresetTreeKeyedByStorageId)
{
    test::BareModuleHost mc;
    TestInterface p (mc.controller());
    p.setAttribute (0, 0.25f, juce::dontSendNotification);

    const auto preset = p.exportAsValueTree();
    EXPECT_EQ (preset.getType().toString(), "Preset");
    EXPECT_DOUBLE_EQ ((double) preset["volume"], 0.25);
    EXPECT_DOUBLE_EQ ((double) preset["mode"], 1.0);

    // A missing property gives its parameter 0.
    juce::ValueTree partial ("Preset");
    partial.setProperty ("volume", 0.75, nullptr);
    // Mode was 1.0 and is absent from the tree, so it drops to 0 and neither keeps its value nor
    // returns to its default.
    p.restoreFromValueTree (partial);
    EXPECT_FLOAT_EQ (p.getAttribute (0), 0.75f);
    EXPECT_FLOAT_EQ (p.getAttribute (1), 0.0f);

    // A parameter's own "Control" tree only restores under its id.
    const auto control = p.volume->exportAsValueTree();
    EXPECT_EQ (control.getType().toString(), "Control");
    EXPECT_EQ (control["id"].toString(), "volume");

    // A ValueTree is a shared handle, so a deep copy is needed to edit the properties without
    // changing the exported tree.
    auto other = control.createCopy();
    other.setProperty ("id", "mode", nullptr);
    other.setProperty ("value", 0.1, nullptr);
    p.volume->restoreFromValueTree (other);
    EXPECT_FLOAT_EQ (p.getAttribute (0), 0.75f);

    other.setProperty ("id", "volume", nullptr);
    p.volume->restoreFromValueTree (other);
    EXPECT_FLOAT_EQ (p.getAttribute (0), 0.1f);
}

} // namespace
} // namespace vezu
