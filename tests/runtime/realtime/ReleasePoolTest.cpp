// The release pool of the real-time kit: the audio thread hands over its last reference without
// allocating or freeing, and the objects are deleted on the thread that drains the pool.
#include "runtime/realtime/ReleasePool.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// A counted object that records its own deletion: how many there were, on which thread the latest
// one ran, and how many ran on a thread that had not declared itself a drainer.
struct ReleaseProbe : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<ReleaseProbe>;

    explicit ReleaseProbe (std::atomic<int>& deletedCount) : deleted (deletedCount) {}
    ~ReleaseProbe() override
    {
        deletedOn = std::this_thread::get_id();
        deletedOffDrain += isDrainer ? 0 : 1;
        deleted.fetch_add (1);
    }

    // Refers to a counter in the test, which must outlive every probe, including those a pool
    // still holds when it is destroyed. That is why the tests declare the counter before the pool.
    std::atomic<int>& deleted;
    static inline std::atomic<std::thread::id> deletedOn;
    static inline std::atomic<int> deletedOffDrain{ 0 };
    // One flag per thread, false until the thread sets it itself, so the destructor can tell a
    // drainer from a producer without comparing ids.
    static inline thread_local bool isDrainer = false;
};

TEST (ReleasePool, TheAudioThreadsLastReferenceIsDeletedOnTheDrainingThread)
{
    std::atomic<int> deleted{ 0 };
    ReleasePool pool;
    ReleaseProbe::Ptr held (new ReleaseProbe (deleted));
    // Starts at -1, so a 0 afterwards proves that the thread stored a reading.
    int allocations = -1, frees = -1;
    bool handedOver = false;

    std::thread audio (
        [&]
        {
            const AudioThreadMark::ScopedMark mark;
            // The move empties held, which makes local the last reference. With a copy, the main
            // thread would keep the object alive and the test would show nothing.
            auto local = std::move (held);
            const vezu::test::ScopedAllocationCounter counter;
            handedOver = pool.release (local);
            // Inside the counted stretch on purpose: had the pool not taken over the reference,
            // this would delete the probe here and show up in frees.
            local = nullptr;
            allocations = counter.getCount();
            frees = counter.getFreeCount();
        });
    audio.join();

    EXPECT_TRUE (handedOver);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    // The audio thread has finished, yet the object lives on in the pool alone.
    EXPECT_EQ (deleted.load(), 0);
    EXPECT_EQ (pool.getNumHeld(), 1);

    std::thread::id drainer;
    std::thread worker (
        [&]
        {
            // Written before the join and read after it, so the plain variable needs no lock.
            drainer = std::this_thread::get_id();
            EXPECT_EQ (pool.releaseAll(), 1);
        });
    worker.join();

    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (ReleaseProbe::deletedOn.load(), drainer);
    EXPECT_EQ (pool.getNumHeld(), 0);
}

TEST (ReleasePool, ReleaseUnusedKeepsWhatOthersStillHoldAndReleaseAllDropsOnlyThePoolsReference)
{
    std::atomic<int> deleted{ 0 };
    ReleasePool pool;

    ReleaseProbe::Ptr stillUsed (new ReleaseProbe (deleted));
    ReleaseProbe::Ptr handedOver (new ReleaseProbe (deleted));
    // A raw pointer reads the count without adding to it.
    auto* usedObject = stillUsed.get();

    ASSERT_TRUE (pool.hold (stillUsed.get()));
    ASSERT_TRUE (pool.release (handedOver));
    EXPECT_EQ (handedOver, nullptr);
    // One reference is stillUsed, the other belongs to the pool. The object passed through release
    // has only the pool's, as its pointer was emptied.
    EXPECT_EQ (usedObject->getReferenceCount(), 2);

    // Frees the object whose only reference is the pool's and skips the one with a count of 2.
    EXPECT_EQ (pool.releaseUnused(), 1);
    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (pool.getNumHeld(), 1);

    // The other holder lets go: the next drain frees it.
    stillUsed = nullptr;
    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (pool.releaseUnused(), 1);
    EXPECT_EQ (deleted.load(), 2);

    // releaseAll drops the pool's reference even where another remains, and hands back tags.
    ReleaseProbe::Ptr kept (new ReleaseProbe (deleted));
    ASSERT_TRUE (pool.hold (kept.get(), true));
    std::vector<bool> tags;
    // The returned 1 counts references dropped, not objects deleted: kept still holds the probe,
    // so deleted stays at 2.
    EXPECT_EQ (pool.releaseAll ([&tags] (juce::ReferenceCountedObject*, bool tag) { tags.push_back (tag); }), 1);
    EXPECT_EQ (tags, std::vector<bool>{ true });
    EXPECT_EQ (kept->getReferenceCount(), 1);
    EXPECT_EQ (deleted.load(), 2);
}

TEST (ReleasePool, AFullPoolRefusesAndTheCallerKeepsItsReference)
{
    std::atomic<int> deleted{ 0 };
    {
        BasicReleasePool<2> pool;
        ReleaseProbe::Ptr a (new ReleaseProbe (deleted)), b (new ReleaseProbe (deleted)),
            c (new ReleaseProbe (deleted));

        EXPECT_TRUE (pool.release (a));
        EXPECT_TRUE (pool.release (b));
        EXPECT_FALSE (pool.release (c));
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getReferenceCount(), 1);
        // The refused probe was never shared with the pool, so this deletes it at once, on this
        // thread. The 3 at the end is this one plus the two held by the pool.
        c = nullptr;
        EXPECT_EQ (deleted.load(), 1);

        ReleaseProbe::Ptr none;
        EXPECT_TRUE (pool.release (none)); // nothing to hold takes no slot
        EXPECT_EQ (pool.getNumHeld(), 2);
    }

    // The pool's destructor drains what it held.
    EXPECT_EQ (deleted.load(), 3);
}

TEST (ReleasePool, ObjectsHandedInFromSeveralThreadsWhileDrainingAreEachDeletedOnce)
{
    std::atomic<int> deleted{ 0 };
    constexpr int perThread = 2000;
    constexpr int numProducers = 3;
    ReleasePool pool;
    std::atomic<bool> producing{ true };
    std::atomic<int> drainedCount{ 0 };

    // The counter is static and shared by the tests. Earlier ones delete probes on threads that
    // never set isDrainer, so it has to start from 0 here.
    ReleaseProbe::deletedOffDrain = 0;
    std::thread drainer (
        [&]
        {
            ReleaseProbe::isDrainer = true;

            while (producing.load())
                drainedCount += pool.releaseAll();

            // Objects may come in between the last drain of the loop and the moment producing
            // reads false. This pass collects them.
            drainedCount += pool.releaseAll();
        });

    std::vector<std::thread> producers;
    for (int t = 0; t < numProducers; ++t)
        producers.emplace_back (
            [&]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    ReleaseProbe::Ptr p (new ReleaseProbe (deleted));

                    // The loop ends only once the pool has taken the reference. Otherwise p would
                    // delete the probe at the end of its scope, on the producer's thread, and
                    // raise deletedOffDrain.
                    while (!pool.release (p))
                        std::this_thread::yield();
                }
            });

    for (auto& p : producers)
        p.join();

    // Cleared only after all producers are joined, so the drainer's last pass sees every object.
    producing = false;
    drainer.join();

    EXPECT_EQ (deleted.load(), numProducers * perThread);
    EXPECT_EQ (drainedCount.load(), numProducers * perThread);
    EXPECT_EQ (ReleaseProbe::deletedOffDrain.load(), 0) << "a producer's release never deletes, even beside a drain";
}

} // namespace
} // namespace vezu
