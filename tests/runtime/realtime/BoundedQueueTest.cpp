// The bounded multi-producer queue: its capacity, a refused push that leaves the item alone, the
// items it still holds at clear and destruction, and several producers beside one consumer.

#include "runtime/realtime/BoundedQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Eight distinct numbers go in and come out by value, so a lost, repeated or swapped item shows up
// as a mismatch at its index.
TEST (BoundedQueue, HoldsItsRoundedCapacityInOrderAndRefusesWithoutTakingTheItem)
{
    // The requested 5 is rounded up to 8, so the ninth push, not the sixth, is the first one
    // refused.
    BoundedQueue<std::unique_ptr<int>> q (5);
    ASSERT_EQ (q.capacity(), 8u);

    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (q.tryPush (std::make_unique<int> (i)));

    auto extra = std::make_unique<int> (99);
    // std::move is only a cast here: the pointer is emptied only if tryPush really moves from it,
    // which a full queue must not do.
    EXPECT_FALSE (q.tryPush (std::move (extra)));
    ASSERT_NE (extra, nullptr) << "a refused item stays with the caller";
    EXPECT_EQ (*extra, 99);
    EXPECT_EQ (q.approximateSize(), 8u);

    std::unique_ptr<int> out;

    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (q.tryPop (out));
        EXPECT_EQ (*out, i);
    }

    EXPECT_FALSE (q.tryPop (out));
    EXPECT_TRUE (q.tryPush (std::move (extra))) << "room again after the pops";
}

TEST (BoundedQueue, ClearAndDestructionReleaseWhatIsQueued)
{
    auto counted = std::make_shared<int> (1);

    {
        BoundedQueue<std::shared_ptr<int>> q (4);

        for (int i = 0; i < 3; ++i)
            q.tryPush (counted);

        // One reference held here plus three copies in the queue.
        ASSERT_EQ (counted.use_count(), 4);
        q.clear();
        EXPECT_EQ (counted.use_count(), 1);
        EXPECT_EQ (q.approximateSize(), 0u);

        // Left in the queue on purpose, so the end of the scope tests the destructor: the count
        // goes from 3 back to 1.
        q.tryPush (counted);
        q.tryPush (counted);
    }

    EXPECT_EQ (counted.use_count(), 1);
}

TEST (BoundedQueue, SeveralProducersAndOneConsumerLoseNothingAndKeepEachProducersOrder)
{
    constexpr int numProducers = 4;
    constexpr int perProducer = 20000;
    // 80000 items pass through 64 places, so the places are reused over and over.
    BoundedQueue<int> q (64);

    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
        producers.emplace_back (
            [&q, p]
            {
                // The value carries its origin: producer 2 at i = 5 pushes 40005, which the
                // consumer splits into 40005 / 20000 = 2 and 40005 % 20000 = 5.
                for (int i = 0; i < perProducer; ++i)
                    while (!q.tryPush (p * perProducer + i))
                        std::this_thread::yield();
            });

    // One counter for each producer, because the order between different producers is not fixed.
    std::array<int, numProducers> next{};
    int received = 0, v = 0;

    while (received < numProducers * perProducer)
    {
        if (!q.tryPop (v))
        {
            std::this_thread::yield();
            continue;
        }

        const int producer = v / perProducer;
        ASSERT_EQ (v % perProducer, next[(size_t) producer]) << "producer " << producer;
        ++next[(size_t) producer];
        ++received;
    }

    for (auto& t : producers)
        t.join();

    // The producers have been joined, so nothing can arrive any more and an item found here would
    // be a duplicate.
    EXPECT_FALSE (q.tryPop (v));
}

} // namespace
} // namespace vezu
