/*
 * Checks a read-write lock on one thread and across threads, through its scoped holders and its
 * direct calls. A holder tells by holdsLock() whether it took the lock, while the lock reports its
 * reader count and its writer, and the tests compare the two views. The threaded tests order their
 * phases with atomic flags: one thread signals that it is inside, the other checks the state and
 * then sets a release flag, and joins precede the final checks. A write that could not be made is
 * remembered as a flag on the lock until a write section ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/threading/SimpleReadWriteLock.h"

using vezu::SimpleReadWriteLock;

TEST (SimpleReadWriteLock, DisabledLockTakesNothing)
{
    SimpleReadWriteLock lock (false);
    EXPECT_FALSE (lock.enterRead());
    EXPECT_FALSE (lock.tryEnterRead());
    EXPECT_EQ (0, lock.getNumReaders());

    // A holder on a disabled lock is legal; it just reports that it holds nothing.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    EXPECT_FALSE (sl.holdsLock());
    EXPECT_FALSE (lock.writeAccessIsLocked());
}

TEST (SimpleReadWriteLock, ReadsOnTheWritersThreadPassWithoutCountingIn)
{
    SimpleReadWriteLock lock;
    SimpleReadWriteLock::ScopedWriteLock outer (lock);
    ASSERT_TRUE (outer.holdsLock());

    {
        // Waiting for the writer here would deadlock, since the writer is this very thread. The
        // holder passes through instead and must remember that it has no count to give back.
        SimpleReadWriteLock::ScopedReadLock rl (lock);
        EXPECT_FALSE (rl.holdsLock());
        EXPECT_EQ (0, lock.getNumReaders());
    }
    EXPECT_EQ (0, lock.getNumReaders()) << "releasing a holder that took nothing does not decrement";

    {
        SimpleReadWriteLock::ScopedWriteLock nested (lock);
        EXPECT_FALSE (nested.holdsLock());
    }
    EXPECT_TRUE (lock.writeAccessIsLockedByCurrentThread()) << "the nested holder leaves the outer lock in place";
}

TEST (SimpleReadWriteLock, TryReadFailsAtOnceWhileAnotherThreadWrites)
{
    SimpleReadWriteLock lock;
    std::atomic<bool> writing{ false }, done{ false };

    std::thread writer (
        [&]
        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            writing = true;
            while (!done)
                std::this_thread::yield();
        });

    while (!writing)
        std::this_thread::yield();

    {
        // The writer keeps the lock until done is set, so a try that waited would hang the test
        // here.
        SimpleReadWriteLock::ScopedTryReadLock rl (lock);
        EXPECT_FALSE (rl.holdsLock());
    }
    EXPECT_EQ (0, lock.getNumReaders());
    EXPECT_TRUE (lock.writeAccessIsLocked());
    EXPECT_FALSE (lock.writeAccessIsLockedByCurrentThread());

    done = true;
    writer.join();
    EXPECT_FALSE (lock.writeAccessIsLocked());

    // The same try now succeeds, so the earlier failure came from the writer alone.
    SimpleReadWriteLock::ScopedTryReadLock rl (lock);
    EXPECT_TRUE (rl.holdsLock());
}

TEST (SimpleReadWriteLock, ReadersShareAndAWriterWaitsForThem)
{
    SimpleReadWriteLock lock;
    std::atomic<int> inside{ 0 };
    std::atomic<bool> release{ false }, writerEntered{ false };

    auto reader = [&]
    {
        SimpleReadWriteLock::ScopedReadLock rl (lock);
        ++inside;
        while (!release)
            std::this_thread::yield();
    };

    // Both readers stay inside until release is set, so the count of two is stable while it is
    // checked.
    std::thread r1 (reader), r2 (reader);
    while (inside < 2)
        std::this_thread::yield();

    EXPECT_EQ (2, lock.getNumReaders());

    std::thread writer (
        [&]
        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            writerEntered = true;
        });

    // Gives the writer time to reach the lock. A writer that starts late also leaves the flag
    // false, so a slow machine cannot fail the check.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (writerEntered) << "the writer waits for the readers inside";

    release = true;
    r1.join();
    r2.join();
    writer.join();
    EXPECT_TRUE (writerEntered);
    EXPECT_EQ (0, lock.getNumReaders());
}

TEST (SimpleReadWriteLock, WritersExcludeReaders)
{
    SimpleReadWriteLock lock;
    int a = 0, b = 0; // written together under the write lock
    std::atomic<bool> stop{ false };
    std::atomic<int> torn{ 0 }, reads{ 0 };

    std::thread writer (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                SimpleReadWriteLock::ScopedWriteLock sl (lock);
                ++a;
                ++b;
            }
            stop = true;
        });

    std::thread reader (
        [&]
        {
            while (!stop)
            {
                SimpleReadWriteLock::ScopedReadLock rl (lock);
                // The plain ints may be read only while the lock is held, so a holder without it
                // skips the comparison.
                if (rl.holdsLock())
                {
                    ++reads;
                    // A reader let in between the two increments would see, for instance, a at 5
                    // and b at 4.
                    if (a != b)
                        ++torn;
                }
            }
        });

    writer.join();
    reader.join();
    EXPECT_EQ (0, torn.load());
    EXPECT_EQ (20000, a);
}

TEST (SimpleReadWriteLock, AWriteScopeAskedNotToAcquireHoldsNothing)
{
    SimpleReadWriteLock lock;

    {
        // With false the holder leaves even a free, enabled lock alone.
        SimpleReadWriteLock::ScopedWriteLock sl (lock, false);
        EXPECT_FALSE (sl.holdsLock());
        EXPECT_FALSE (lock.writeAccessIsLocked());
    }

    SimpleReadWriteLock::ScopedWriteLock sl (lock, true);
    EXPECT_TRUE (sl.holdsLock());
}

TEST (SimpleReadWriteLock, ATryWriteNeverWaitsAndItsOwedWriteIsMarkedUntilAWriteEnds)
{
    SimpleReadWriteLock lock;
    std::atomic<bool> reading{ false }, release{ false };

    // A reader inside (the audio thread in its block): the try fails at once and takes nothing.
    std::thread reader (
        [&]
        {
            SimpleReadWriteLock::ScopedTryReadLock rl (lock);
            reading = rl.holdsLock();
            while (!release)
                std::this_thread::yield();
        });

    while (!reading)
        std::this_thread::yield();

    {
        SimpleReadWriteLock::ScopedTryWriteLock sl (lock);
        EXPECT_FALSE (sl.holdsLock());
        EXPECT_FALSE (sl.hasAccess());
        // The caller whose try failed marks the write it still owes.
        lock.setWritePending();
    }

    EXPECT_FALSE (lock.writeAccessIsLocked());
    EXPECT_TRUE (lock.isWritePending());

    {
        SimpleReadWriteLock::ScopedTryReadLock rl (lock);
        EXPECT_TRUE (rl.holdsLock()) << "a failed try leaves readers free";
    }

    release = true;
    reader.join();

    {
        SimpleReadWriteLock::ScopedTryWriteLock sl (lock);
        ASSERT_TRUE (sl.holdsLock());
        EXPECT_TRUE (lock.writeAccessIsLockedByCurrentThread());

        SimpleReadWriteLock::ScopedTryReadLock rl (lock);
        EXPECT_FALSE (rl.holdsLock());

        // Access and ownership differ here: the nested holder may write because its thread already
        // does, but it must not release the lock when it ends.
        SimpleReadWriteLock::ScopedTryWriteLock nested (lock);
        EXPECT_FALSE (nested.holdsLock());
        EXPECT_TRUE (nested.hasAccess()) << "the writer's own thread writes on";
        // The mark stays during the write section and goes when the section ends.
        EXPECT_TRUE (lock.isWritePending());
    }

    EXPECT_FALSE (lock.isWritePending()) << "the write section that ended made the owed write";
    EXPECT_FALSE (lock.writeAccessIsLocked());

    SimpleReadWriteLock disabled (false);
    // A disabled lock grants access although nothing is held.
    SimpleReadWriteLock::ScopedTryWriteLock sl (disabled);
    EXPECT_FALSE (sl.holdsLock());
    EXPECT_TRUE (sl.hasAccess());
}
