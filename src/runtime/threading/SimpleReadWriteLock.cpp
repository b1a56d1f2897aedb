#include "runtime/threading/SimpleReadWriteLock.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#define VEZU_CPU_PAUSE() _mm_pause()
#elif defined(__aarch64__)
#define VEZU_CPU_PAUSE() asm volatile("yield")
#else
#define VEZU_CPU_PAUSE()
#endif

namespace vezu
{

void SimpleReadWriteLock::pause (int times) noexcept
{
    for (int i = 0; i < times; ++i)
        VEZU_CPU_PAUSE();
}

void SimpleReadWriteLock::spinUntilLocked() noexcept
{
    // Short bursts first: the flag is usually held only for a reader counting itself in.
    for (int i = 0; i < 5; ++i)
        if (tryTakeSpinFlag())
            return;

    for (int i = 0; i < 10; ++i)
    {
        if (tryTakeSpinFlag())
            return;
        pause (1);
    }

    while (!tryTakeSpinFlag())
        pause (10);
}

bool SimpleReadWriteLock::enterRead() noexcept
{
    if (!enabled || isWriterThread())
        return false;

    spinUntilLocked();
    numReaders.fetch_add (1, std::memory_order_acq_rel);
    spinFlag.store (0, std::memory_order_release);
    return true;
}

bool SimpleReadWriteLock::tryEnterRead() noexcept
{
    if (!enabled || isWriterThread())
        return false;

    // Counted in first, then the flag looked at: a writer takes the flag first, then looks at
    // the count (both in the one order of sequentially consistent operations), so one of the
    // two sees the other. Readers then never take the flag from each other: taking it would make
    // the audio thread's try fail while another thread counts itself in, and its voice or send
    // would render a block of silence with no writer anywhere.
    numReaders.fetch_add (1, std::memory_order_seq_cst);

    if (spinFlag.load (std::memory_order_seq_cst) == 0)
        return true;

    numReaders.fetch_sub (1, std::memory_order_release);
    return false;
}

void SimpleReadWriteLock::enterWrite() noexcept
{
    while (numReaders.load (std::memory_order_acquire) > 0)
        pause (2);

    spinUntilLocked();

    // New readers are kept out now; wait for the ones that slipped in before.
    for (int i = 0; i < 5; ++i)
        if (numReaders.load (std::memory_order_seq_cst) == 0)
            return;

    for (int i = 0; i < 10; ++i)
    {
        if (numReaders.load (std::memory_order_seq_cst) == 0)
            return;
        pause (1);
    }

    while (numReaders.load (std::memory_order_seq_cst) != 0)
        pause (10);
}

bool SimpleReadWriteLock::tryEnterWrite() noexcept
{
    if (numReaders.load (std::memory_order_seq_cst) != 0 || !tryTakeSpinFlag())
        return false;

    // A reader counts itself in before it looks at the flag, this side the other way round
    // (all sequentially consistent): a reader that came in meanwhile is seen here, one that
    // comes later sees the flag and leaves.
    if (numReaders.load (std::memory_order_seq_cst) == 0)
        return true;

    spinFlag.store (0, std::memory_order_release);
    return false;
}

void SimpleReadWriteLock::exitWrite() noexcept
{
    writePending.store (false, std::memory_order_release);
    numWrites.fetch_add (1, std::memory_order_acq_rel);
    writerThread.exchange (nullptr, std::memory_order_acq_rel);
    spinFlag.store (0, std::memory_order_release);
}

void SimpleReadWriteLock::ScopedReadLock::release() noexcept
{
    if (holds)
    {
        lock.exitRead();
        holds = false;
    }
}

void SimpleReadWriteLock::ScopedTryReadLock::release() noexcept
{
    if (holds)
    {
        lock.exitRead();
        holds = false;
    }
}

SimpleReadWriteLock::ScopedWriteLock::ScopedWriteLock (SimpleReadWriteLock& l, bool tryToAcquire) noexcept : lock (l)
{
    if (!tryToAcquire || !lock.enabled || lock.isWriterThread())
        return;

    lock.enterWrite();
    lock.writerThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
    holds = true;
}

void SimpleReadWriteLock::ScopedWriteLock::release() noexcept
{
    if (holds)
    {
        lock.exitWrite();
        holds = false;
    }
}

SimpleReadWriteLock::ScopedTryWriteLock::ScopedTryWriteLock (SimpleReadWriteLock& l) noexcept : lock (l)
{
    if (!lock.enabled || lock.isWriterThread())
    {
        access = true;
        return;
    }

    if (lock.tryEnterWrite())
    {
        lock.writerThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
        holds = access = true;
    }
}

void SimpleReadWriteLock::ScopedTryWriteLock::release() noexcept
{
    if (holds)
    {
        lock.exitWrite();
        holds = false;
    }

    access = false;
}

} // namespace vezu
