// The thread-safe storage between threads: a reader never waits in tryLoad, the writing thread
// reads its own value, and values handed over while other threads read stay whole.
#include "scripting/api/data/ScriptThreadSafeStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using Storage = ScriptingObjects::ScriptThreadSafeStorage;

TEST (ScriptThreadSafeStorage, TryLoadGivesTheFailValueWhileAnotherThreadWrites)
{
    juce::ReferenceCountedObjectPtr<Storage> s (new Storage (nullptr));
    s->store (3);

    std::atomic<bool> holding{ false }, release{ false };
    juce::var readByWriter;

    // The writer holds the lock until it is told to let go. Its own tryLoad must give the stored 3
    // and not -1, since the lock it waits on is its own.
    std::thread writer (
        [&]
        {
            SimpleReadWriteLock::ScopedWriteLock sl (s->getLock());
            readByWriter = s->tryLoad (-1);
            holding = true;

            while (!release)
                std::this_thread::yield();
        });

    while (!holding)
        std::this_thread::yield();

    // The main thread gets here only once the lock is held, so the 5 is the fail value and not a
    // matter of timing.
    EXPECT_EQ ((int) s->tryLoad (5), 5);
    // Has to come before join, or the writer would spin for ever. After the join readByWriter can
    // be read without a race.
    release = true;
    writer.join();

    EXPECT_EQ ((int) readByWriter, 3);
    EXPECT_EQ ((int) s->tryLoad (5), 3);
    EXPECT_EQ ((int) s->load(), 3);
}

TEST (ScriptThreadSafeStorage, ReadersSeeWholeValuesWhileAWriterReplacesThem)
{
    juce::ReferenceCountedObjectPtr<Storage> s (new Storage (nullptr));
    std::atomic<bool> done{ false };
    std::atomic<int> badReads{ 0 }, reads{ 0 };

    const auto check = [&] (const juce::var& v)
    {
        // Every stored array holds n copies of n.
        if (auto* a = v.getArray())
        {
            ++reads;

            for (const auto& e : *a)
                if ((int) e != a->size())
                    ++badReads;
        }
    };

    // Stored before the reader starts, so that its first load already finds an array.
    s->store (juce::Array<juce::var> ({ juce::var (1) }));

    std::thread reader (
        [&]
        {
            // The loop runs at least once, even if the writer is done first, which keeps reads
            // above 0. A failed tryLoad gives a void value, which check ignores.
            do
            {
                check (s->load());
                check (s->tryLoad (juce::var()));
            } while (!done);
        });

    for (int n = 1; n < 2000; ++n)
    {
        // n = 1 stores two 2s and n = 16 a single 1. Neighbouring values differ in length and
        // content, so a mixture of two would hold an element unlike the size.
        juce::Array<juce::var> a;

        for (int i = 0; i < n % 16 + 1; ++i)
            a.add (n % 16 + 1);

        if (n % 2 == 0)
            s->store (juce::var (a));
        else
            s->storeWithCopy (juce::var (a));
    }

    done = true;
    reader.join();
    EXPECT_EQ (badReads.load(), 0);
    EXPECT_GT (reads.load(), 0);
}

} // namespace
} // namespace vezu::test
