// The bounded single-producer queue: its real capacity, order, early stop, and a producer and
// consumer on two threads.

#include "runtime/realtime/LockfreeQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{

TEST (LockfreeQueue, HoldsTwiceTheCapacityLessOneInOrder)
{
    // A capacity of 512 gives room for 2 * 512 - 1 = 1023 items, so the push of the value 1023,
    // the 1024th, is refused.
    LockfreeQueue<int> q (512);

    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE (q.push (i));

    EXPECT_FALSE (q.push (1023));

    int v = -1;

    for (int i = 0; i < 1023; ++i)
    {
        ASSERT_TRUE (q.pop (v));
        EXPECT_EQ (v, i);
    }

    EXPECT_FALSE (q.pop (v));
    EXPECT_TRUE (q.push (7)); // room again after the pops
}

TEST (LockfreeQueue, CallForEachConsumesUpToTheFirstFalse)
{
    LockfreeQueue<juce::String> q;

    for (auto s : { "a", "b", "c", "d" })
        q.push (s);

    juce::StringArray seen;
    // The item for which the callback returns false is consumed as well: "b" is seen and gone,
    // while "c" and "d" stay, hence 2 ready.
    q.callForEach (
        [&] (juce::String& s)
        {
            seen.add (s);
            return s != "b";
        });

    EXPECT_EQ (seen.joinIntoString (","), "a,b");
    EXPECT_EQ (q.getNumReady(), 2);
}

TEST (LockfreeQueue, OneProducerAndOneConsumerOnTwoThreadsLoseNothing)
{
    LockfreeQueue<int> q (64);
    constexpr int total = 100000;

    std::thread producer (
        [&]
        {
            // A refused push is repeated with the same i, so a full queue delays the producer but
            // skips no number.
            for (int i = 0; i < total; ++i)
                while (!q.push (i))
                    std::this_thread::yield();
        });

    int expected = 0, v = 0;

    while (expected < total)
    {
        if (q.pop (v))
        {
            // Comparing with a running count catches loss, repetition and reordering at once, as
            // the numbers are pushed without gaps.
            ASSERT_EQ (v, expected++);
        }
    }

    producer.join();
}

} // namespace
} // namespace vezu
