// Single-value sources as the custom automation slots use them.

#include "DispatchTestFixture.h"
#include "runtime/dispatch/SingleValueSource.h"

#include <atomic>
#include <thread>

namespace vezu::dispatch::testing
{
namespace
{

TEST (SingleValueSourceTest, ListenersReadTheCurrentValueOnTheirQueue)
{
    // Declaration order matters: locals go in reverse, so the listeners leave before the slot, the
    // slot before its manager, and the manager before the root and the updater.
    PooledUIUpdater updater;
    vezu::testing::TickCounter ticks (updater);
    RootObject root (&updater);
    library::CustomAutomationSourceManager automation (root);
    EXPECT_TRUE (automation.matchesPath (DispatchPath ("automation.*.*.*")));
    // Constructing the manager is enough to enter it in the root; there is no separate call to add
    // it.
    EXPECT_EQ (root.getNumSourceManagers(), 1);

    ModuleOwner owner;
    SingleValueSource<float> slot (automation, &owner, HashedCharPtr ("Volume"));

    // The callbacks capture these vectors by reference, so they are declared ahead of the
    // listeners that write to them.
    std::vector<float> sync, async;
    SingleValueSource<float>::Listener s (root, nullptr,
                                          [&] (SingleValueSource<float>* src, float v)
                                          {
                                              EXPECT_EQ (src, &slot);
                                              sync.push_back (v);
                                          });
    SingleValueSource<float>::Listener a (root, nullptr,
                                          [&] (SingleValueSource<float>*, float v) { async.push_back (v); });
    s.registerAt (slot, sendNotificationSync);
    a.registerAt (slot, sendNotificationAsync);

    slot.setValue (0.5f, sendNotificationSync);
    EXPECT_EQ (sync, std::vector<float> ({ 0.5f }));

    slot.setValue (0.25f, sendNotificationAsync);
    // This overwrites 0.25 while its event is still pending. The event carries no copy of the
    // value, so the listener reads 0.75 at the tick and never sees 0.25.
    slot.setValue (0.75f, dontSendNotification);
    EXPECT_EQ (slot.getValue(), 0.75f);

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (async, std::vector<float> ({ 0.75f })) << "one event, the current value";
}

TEST (SingleValueSourceTest, AValueListenerGetsTheSlotIndexAndMayStartWithTheCurrentValue)
{
    PooledUIUpdater updater;
    vezu::testing::TickCounter ticks (updater);
    RootObject root (&updater);
    library::CustomAutomationSourceManager automation (root);
    ModuleOwner owner;
    // The last argument is the slot index, which the index callbacks below receive as their first
    // parameter.
    SingleValueSource<float> slot (automation, &owner, HashedCharPtr ("Gain"), 3);
    slot.setValue (0.5f, dontSendNotification);

    std::vector<std::pair<int, float>> eager, lazy;
    using L = SingleValueSource<float>::Listener;
    // An IndexFunction gets the index and the value, where the callbacks of the test above get the
    // source pointer and the value.
    L e (root, nullptr, L::IndexFunction ([&] (int i, float v) { eager.push_back ({ i, v }); }));
    L l (root, nullptr, L::IndexFunction ([&] (int i, float v) { lazy.push_back ({ i, v }); }));

    // The flag asks for an immediate first call with the current value, made inside
    // addValueListener even though later changes arrive through the high-priority queue.
    slot.addValueListener (e, true, sendNotificationAsyncHiPriority);
    slot.addValueListener (l, false, sendNotificationAsyncHiPriority);
    EXPECT_EQ (eager, (std::vector<std::pair<int, float>>{ { 3, 0.5f } })) << "before the call returns";
    EXPECT_TRUE (lazy.empty());

    slot.setValue (0.25f, sendNotificationAsyncHiPriority);
    ASSERT_TRUE (ticks.waitForTicks());
    // The eager listener already holds its initial call, so only its newest entry is compared; the
    // lazy one has just this entry.
    EXPECT_EQ (eager.back(), (std::pair<int, float>{ 3, 0.25f }));
    EXPECT_EQ (lazy, (std::vector<std::pair<int, float>>{ { 3, 0.25f } }));
}

} // namespace
} // namespace vezu::dispatch::testing

namespace vezu::dispatch::testing
{
namespace
{
// A host may run the message thread's timers while a plug-in builds its modules on another
// thread: a source is listed from its base constructor on, before its senders exist.
TEST (SingleValueSourceTest, FlushesSkipASourceWhileItIsStillBeingBuilt)
{
    PooledUIUpdater updater;
    RootObject root (&updater);
    library::CustomAutomationSourceManager automation (root);
    ModuleOwner owner;

    // The builder thread sets this flag and the test thread polls it, hence the atomic.
    std::atomic<bool> done{ false };
    std::thread builder (
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                // The source lives for one pass only, so the flushes can meet it during
                // construction, in use or during destruction.
                SingleValueSource<float> s (automation, &owner, HashedCharPtr ("Built"));
                // A pending asynchronous change gives a concurrent flush something to deliver.
                s.setValue ((float) i, sendNotificationAsync);
            }

            done = true;
        });

    while (!done.load())
    {
        // The test thread drives both asynchronous queues directly rather than waiting for ticks,
        // which makes an overlap with the builder far more likely.
        automation.flush (sendNotificationAsync);
        automation.flush (sendNotificationAsyncHiPriority);
    }

    // The thread refers to locals of this test and has to finish before they go; destroying a
    // joinable std::thread would also terminate the program.
    builder.join();
    // There is no value to compare: the test passes by getting here without a crash or a hang.
    SUCCEED();
}
} // namespace
} // namespace vezu::dispatch::testing
