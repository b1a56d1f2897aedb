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

    /** One attempt, never waits: takes the write lock only when no reader is inside and no other
        writer holds it. Prefer ScopedTryWriteLock. */
    bool tryEnterWrite() noexcept;

    /** Ends a write section; the pending flag is cleared with it. */
    void exitWrite() noexcept;

    /** A writer whose try found the lock busy marks its write as owed: its owner makes it later,
        when a try succeeds. The end of the next write section clears the mark. */
    void setWritePending() noexcept { writePending.store (true, std::memory_order_release); }
    void clearWritePending() noexcept { writePending.store (false, std::memory_order_release); }
    bool isWritePending() const noexcept { return writePending.load (std::memory_order_acquire); }

    void spinUntilLocked() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    int getNumReaders() const noexcept { return numReaders.load (std::memory_order_acquire); }

    /** Counts the write sections that have ended: a reader that sees it change knows that a
        writer was in between (a rebuild, a reset). */
    juce::uint32 getNumWrites() const noexcept { return numWrites.load (std::memory_order_acquire); }
    bool writeAccessIsLocked() const noexcept { return writerThread.load (std::memory_order_acquire) != nullptr; }
    bool writeAccessIsLockedByCurrentThread() const noexcept
    {
        // Most calls find no writer: the thread id is asked for only when there is one.
        const auto w = writerThread.load (std::memory_order_acquire);
        return w != nullptr && w == juce::Thread::getCurrentThreadId();
    }

    // The lock's own description names its holders ScopedReadLock and ScopedWriteLock; the
    // summaries of other areas call them ReadWriteLock::ScopedReader and ScopedWriter.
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

    /** A write section for a caller that must not wait (a reader may be the audio thread, which
        skips its block while a writer waits for it): one attempt; check hasAccess() and make the
        write later when it is false. */
    class ScopedTryWriteLock
    {
    public:
        explicit ScopedTryWriteLock (SimpleReadWriteLock& l) noexcept;
        ~ScopedTryWriteLock() { release(); }

        bool holdsLock() const noexcept { return holds; }

        /** The caller may write: it took the lock, was its writer already, or locking is off. */
        bool hasAccess() const noexcept { return access; }

        void release() noexcept;

    private:
        SimpleReadWriteLock& lock;
        bool holds = false, access = false;
        JUCE_DECLARE_NON_COPYABLE (ScopedTryWriteLock)
    };

private:
    static void pause (int times) noexcept;
    bool tryTakeSpinFlag() noexcept { return spinFlag.exchange (1, std::memory_order_seq_cst) == 0; }
    bool isWriterThread() const noexcept { return writeAccessIsLockedByCurrentThread(); }

    std::atomic<int> spinFlag{ 0 };
    std::atomic<int> numReaders{ 0 };
    std::atomic<juce::uint32> numWrites{ 0 };
    std::atomic<juce::Thread::ThreadID> writerThread{ nullptr };
    std::atomic<bool> enabled{ true };
    std::atomic<bool> writePending{ false };

    JUCE_DECLARE_NON_COPYABLE (SimpleReadWriteLock)
};

} // namespace vezu
