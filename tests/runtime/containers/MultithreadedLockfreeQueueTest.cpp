/*
 * Pushes elements into the lock-free queue, drains them through callForEachElement and checks what
 * came out, how often the callback ran and what stayed behind. The status the callback returns
 * steers the drain, while an empty function just discards the elements. The threaded tests join
 * their producers before draining, so the counts and the order are final when they are checked.
 * Order is asserted per producer, because pushes from different threads may interleave freely.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/containers/MultithreadedLockfreeQueue.h"

using vezu::MultithreadedLockfreeQueue;
using Status = vezu::MultithreadedQueueHelpers::ReturnStatus;

TEST (MultithreadedLockfreeQueue, DrainStatusesDecideWhatIsCalledAndWhatStays)
{
    // Each row drains five elements. StopCalling ends the callbacks but still empties the queue,
    // giving 1 call and 0 left; StopDraining also takes the first element out, but keeps the other
    // 4.
    const struct
    {
        Status firstStatus;
        int expectedCalls, expectedLeft;
    } cases[] = { { Status::Continue, 5, 0 }, { Status::StopCalling, 1, 0 }, { Status::StopDraining, 1, 4 } };

    for (const auto& c : cases)
    {
        MultithreadedLockfreeQueue<int> q (16);
        for (int i = 0; i < 5; ++i)
            q.push (i);

        int calls = 0;
        q.callForEachElement ([&] (int&) { return ++calls == 1 ? c.firstStatus : Status::Continue; });
        EXPECT_EQ (c.expectedCalls, calls);

        std::vector<int> left;
        q.callForEachElement (
            [&] (int& v)
            {
                left.push_back (v);
                return Status::Continue;
            });
        EXPECT_EQ ((size_t) c.expectedLeft, left.size());

        if (c.expectedLeft == 4)
        {
            EXPECT_EQ ((std::vector<int>{ 1, 2, 3, 4 }), left) << "the next drain delivers the rest in order";
        }
    }
}

TEST (MultithreadedLockfreeQueue, AnEmptyFunctionEmptiesTheQueueAndDestroysTheElements)
{
    auto token = std::make_shared<int> (0);
    MultithreadedLockfreeQueue<std::shared_ptr<int>> q (4);

    q.callForEachElement ({}); // never pushed: nothing to do
    EXPECT_FALSE (q.wasEverUsed());

    // Ten pushes exceed the capacity of 4, and none may be lost: the count is 10 copies in the
    // queue plus the local token, 11.
    for (int i = 0; i < 10; ++i)
        q.push (token);
    EXPECT_EQ (11, token.use_count());

    q.callForEachElement ({});
    EXPECT_EQ (1, token.use_count());
    EXPECT_EQ (0u, q.getApproximateSize());
}

TEST (MultithreadedLockfreeQueue, KeepsEveryElementBeyondItsCapacityAndPerThreadOrder)
{
    MultithreadedLockfreeQueue<std::pair<int, int>> q (2048);
    constexpr int numThreads = 4, perThread = 3000;

    std::vector<std::thread> producers;
    for (int t = 0; t < numThreads; ++t)
        producers.emplace_back (
            [&q, t]
            {
                for (int i = 0; i < perThread; ++i)
                    q.push ({ t, i });
            });

    for (auto& p : producers)
        p.join();

    std::map<int, int> next;
    int total = 0;
    bool inOrder = true;

    q.callForEachElement (
        [&] (std::pair<int, int>& e)
        {
            // A key seen for the first time reads as 0, so a producer's sequence has to start at 0
            // and grow by one; a lost, doubled or swapped element clears the flag for good.
            inOrder &= next[e.first] == e.second;
            next[e.first] = e.second + 1;
            ++total;
            return Status::Continue;
        });

    EXPECT_EQ (numThreads * perThread, total);
    EXPECT_TRUE (inOrder);
}

TEST (MultithreadedLockfreeQueue, MidiMessagesFromTwoThreadsKeepTheirOrder)
{
    vezu::MidiMessageQueue q (1024);
    int calls = 0;
    q.callForEachElement (
        [&] (juce::MidiMessage&)
        {
            ++calls;
            return Status::Continue;
        });
    EXPECT_EQ (calls, 0);

    auto sender = [&q] (int channel)
    {
        // Notes 0 to 99 lie within MIDI's 0 to 127, so a note number can serve as the sequence
        // number.
        for (int note = 0; note < 100; ++note)
            EXPECT_TRUE (q.push (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)));
    };

    std::thread a (sender, 1), b (sender, 2);
    a.join();
    b.join();

    std::map<int, std::vector<int>> notes;
    q.callForEachElement (
        [&] (juce::MidiMessage& m)
        {
            notes[m.getChannel()].push_back (m.getNoteNumber());
            return Status::Continue;
        });

    ASSERT_EQ (notes.size(), 2u);

    for (auto& [channel, list] : notes)
    {
        ASSERT_EQ (list.size(), 100u) << channel;

        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (list[(size_t) i], i) << channel;
    }
}
