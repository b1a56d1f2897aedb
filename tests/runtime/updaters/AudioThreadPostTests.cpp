// The notification paths the audio thread uses allocate nothing once the thread has posted
// for the first time (the queue keeps a small record per producing thread).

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

TEST (AudioThreadPosts, MarkingPostingAndTriggeringAllocateNothing)
{
    PooledUIUpdater updater;
    dispatch::RootObject root (&updater);
    dispatch::library::ProcessorHandler handler (root);
    Owner owner;
    dispatch::library::Processor module (handler, &owner, dispatch::HashedCharPtr ("Gain"));
    module.setNumAttributes (40);

    PooledUIUpdater::Broadcaster broadcaster;
    broadcaster.attachToUpdater (&updater);

    ComplexDataUIUpdaterBase data;

    struct Lockfree final : LockfreeAsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } lockfree;

    UpdateDispatcher dispatcher (nullptr);

    struct Deferred final : UpdateDispatcher::Listener
    {
        using Listener::Listener;
        void handleAsyncUpdate() override {}
    } deferred (&dispatcher);

    std::atomic<int> allocations{ -1 };
    std::atomic<bool> warmedUp{ false }, go{ false };

    std::thread audio (
        [&]
        {
            // The first post of a thread registers it with each queue.
            broadcaster.postUpdate();
            deferred.triggerAsyncUpdate();
            warmedUp = true;

            while (!go.load())
                std::this_thread::yield();

            test::ScopedAllocationCounter counter;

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

            allocations = counter.getCount();
        });

    // Let the message thread take the warm-up posts, so that the measured ones queue again.
    const bool drained =
        runLoopUntil ([&] { return warmedUp.load() && !broadcaster.isPending() && !deferred.isUpdatePending(); });

    go = true;
    audio.join();

    ASSERT_TRUE (drained);
    EXPECT_TRUE (broadcaster.isPending()) << "the measured loop did queue";
    EXPECT_EQ (allocations, 0);
}

} // namespace
} // namespace vezu::testing
