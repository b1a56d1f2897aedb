// A spinning reader-writer lock that never calls into the operating system.
#pragma once

#include <atomic>

#include <juce_core/juce_core.h>

namespace vezu
{

/** Many readers share data with one writer; waiting is spinning with pause instructions.

    Reads on the writer's own thread pass without counting in, and a writer may re-enter its
    own write section. A writer must not take the write lock while it holds a read lock of
    the same lock. Code on the audio thread uses the try form and skips its work on failure.
    With locking disabled every operation takes nothing.
*/
class SimpleReadWriteLock
{
public:
    explicit SimpleReadWriteLock (bool isEnabled = true) noexcept : enabled (isEnabled) {}

    /** Any thread. False (nothing taken) when disabled or on the writer's thread. */
    bool enterRead() noexcept;

    /** Any thread, the audio thread included: one attempt, never waits; fails only while a
        writer holds or is taking the lock, or a blocking reader is counting itself in. */
    bool tryEnterRead() noexcept;

    void exitRead() noexcept { numReaders.fetch_sub (1, std::memory_order_release); }

    /** Waits for the readers inside to leave; returns holding the spin flag. Prefer ScopedWriteLock. */
    void enterWrite() noexcept;
    void exitWrite() noexcept;

    void spinUntilLocked() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    int getNumReaders() const noexcept { return numReaders.load (std::memory_order_acquire); }

    /** Counts the write sections that have ended: a reader that sees it change knows that a
        writer was in between (a rebuild, a reset). */
    juce::uint32 getNumWrites() const noexcept { return numWrites.load (std::memory_order_acquire); }
    bool writeAccessIsLocked() const noexcept { return writer.load (std::memory_order_acquire) != nullptr; }
    bool writeAccessIsLockedByCurrentThread() const noexcept
    {
        // Most calls find no writer: the thread id is asked for only when there is one.
        const auto w = writer.load (std::memory_order_acquire);
        return w != nullptr && w == juce::Thread::getCurrentThreadId();
    }

    class ScopedReadLock
    {
    public:
        explicit ScopedReadLock (SimpleReadWriteLock& l) noexcept : lock (l), holds (l.enterRead()) {}
        ~ScopedReadLock() { release(); }

        bool holdsLock() const noexcept { return holds; }
        void release() noexcept;

    private:
        SimpleReadWriteLock& lock;
        bool holds;
        JUCE_DECLARE_NON_COPYABLE (ScopedReadLock)
    };

    /** Check holdsLock() and skip the work when it is false (unless on the writer's thread). */
    class ScopedTryReadLock
    {
    public:
        explicit ScopedTryReadLock (SimpleReadWriteLock& l) noexcept : lock (l), holds (l.tryEnterRead()) {}
        ~ScopedTryReadLock() { release(); }

        bool holdsLock() const noexcept { return holds; }
        void release() noexcept;

    private:
        SimpleReadWriteLock& lock;
        bool holds;
        JUCE_DECLARE_NON_COPYABLE (ScopedTryReadLock)
    };

    class ScopedWriteLock
    {
    public:
        /** With tryToAcquire false the scope holds nothing (a caller that already knows it runs
            inside the writer's scope, or chooses not to lock). */
        explicit ScopedWriteLock (SimpleReadWriteLock& l, bool tryToAcquire = true) noexcept;
        ~ScopedWriteLock() { release(); }

        bool holdsLock() const noexcept { return holds; }
        void release() noexcept;

    private:
        SimpleReadWriteLock& lock;
        bool holds = false;
        JUCE_DECLARE_NON_COPYABLE (ScopedWriteLock)
    };

private:
    static void pause (int times) noexcept;
    bool tryTakeSpinFlag() noexcept { return spinFlag.exchange (1, std::memory_order_seq_cst) == 0; }
    bool isWriterThread() const noexcept { return writeAccessIsLockedByCurrentThread(); }

    std::atomic<int> spinFlag{ 0 };
    std::atomic<int> numReaders{ 0 };
    std::atomic<juce::uint32> numWrites{ 0 };
    std::atomic<juce::Thread::ThreadID> writer{ nullptr };
    std::atomic<bool> enabled{ true };

    JUCE_DECLARE_NON_COPYABLE (SimpleReadWriteLock)
};

} // namespace vezu
