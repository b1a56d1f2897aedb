// The notification paths the audio thread uses allocate nothing, from a thread's very first
// post on: a host may hand the audio to a thread that never posted before.

#include "support/AllocationCounter.h"
#include "runtime/dispatch/library/Processor.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::testing
{
namespace
{

struct Owner : dispatch::SourceOwner
{
};

TEST (AudioThreadPosts, MarkingPostingAndTriggeringAllocateNothingFromAThreadsFirstPost)
{
    PooledUIUpdater updater;
    dispatch::RootObject root (&updater);
    dispatch::library::ProcessorHandler handler (root);
    Owner owner;
    dispatch::library::Processor module (handler, &owner, dispatch::HashedCharPtr ("Gain"));
    // Matches the block % 40 below, so each attribute index sent is in range.
    module.setNumAttributes (40);

    PooledUIUpdater::Broadcaster broadcaster;
    broadcaster.attachToUpdater (&updater);

    ComplexDataUIUpdaterBase data;

    struct Lockfree final : LockfreeAsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } lockfree;

    // Built without an updater argument of its own, so the listener's delivery at the end relies
    // on the message loop alone.
    UpdateDispatcher dispatcher (nullptr);

    struct Deferred final : UpdateDispatcher::Listener
    {
        using Listener::Listener;
        void handleAsyncUpdate() override {}
    } deferred (&dispatcher);

    // Starts at -1 so that a zero at the end can come only from the counter in the thread.
    std::atomic<int> allocations{ -1 };

    std::thread audio (
        [&]
        {
            // Made before the first post, so one-time setup for a new thread would be counted too.
            test::ScopedAllocationCounter counter;

            // The first block posts into idle objects, the later ones into objects that may still
            // have a post waiting. The 100 blocks pass attributes 0 to 39 twice and 0 to 19 a
            // third time.
            for (int block = 0; block < 100; ++block)
            {
                module.sendAttributeChange (static_cast<uint16_t> (block % 40), dispatch::sendNotificationAsync);
                module.setBypassed (block % 2 == 0, dispatch::sendNotificationAsync);
                broadcaster.postUpdate();
                data.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, block / 100.0,
                                           juce::sendNotificationAsync);
                data.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ValueChange, block,
                                           juce::sendNotificationAsync);
                lockfree.triggerAsyncUpdate();
                deferred.triggerAsyncUpdate();
            }

            // Read inside the thread while the counter still exists.
            allocations = counter.getCount();
        });

    // Joining first keeps the count apart from the delivery, which runs on this thread and may
    // allocate.
    audio.join();

    // What the thread queued is delivered.
    const bool drained = runLoopUntil ([&] { return !broadcaster.isPending() && !deferred.isUpdatePending(); });

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (drained);
}

} // namespace
} // namespace vezu::testing
