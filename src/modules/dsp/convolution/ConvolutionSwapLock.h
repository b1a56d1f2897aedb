// The convolution engine's lock around its convolver pointers.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vezu
{

/** A read-write lock for the audio thread as the reader. Writers hold it only for pointer
    exchanges (nothing is allocated or freed inside), so a reader that meets a writer spins a
    bounded number of times for it to finish and gives up only when the writer was descheduled
    in between. The writing thread may lock again (for writing or reading) while it holds it. */
class ConvolutionSwapLock
{
public:
    /** Audio thread: one attempt. Succeeds for the thread that holds the write lock. */
    bool tryEnterRead() noexcept
    {
        if (writer.load() == juce::Thread::getCurrentThreadId())
        {
            ++nestedReads;
            return true;
        }

        for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
        {
            readers.fetch_add(1);
            if (writer.load() == nullptr)
                return true;

            readers.fetch_sub(1);
            while (writer.load() != nullptr && ++attempt < maxReadAttempts)
            {
            }
        }
        return false;
    }

    /** Spins of a reader that meets a writer: some microseconds, far below a block. */
    static constexpr int maxReadAttempts = 20000;

    void exitRead() noexcept
    {
        if (writer.load() == juce::Thread::getCurrentThreadId() && nestedReads > 0)
        {
            --nestedReads;
            return;
        }
        readers.fetch_sub(1);
    }

    /** Non-audio threads: spins (yielding) until no reader is inside. */
    void enterWrite() noexcept
    {
        const auto me = juce::Thread::getCurrentThreadId();
        if (writer.load() == me)
        {
            ++writeDepth;
            return;
        }

        for (;;)
        {
            juce::Thread::ThreadID expected = nullptr;
            if (writer.compare_exchange_weak(expected, me))
                break;
            juce::Thread::yield();
        }

        // New readers now back off; wait for those already inside.
        while (readers.load() != 0)
            juce::Thread::yield();

        writeDepth = 1;
    }

    void exitWrite() noexcept
    {
        if (--writeDepth == 0)
            writer.store(nullptr);
    }

    bool isHeldByCurrentThread() const noexcept
    {
        return writer.load() == juce::Thread::getCurrentThreadId();
    }

    struct ScopedWrite
    {
        explicit ScopedWrite(ConvolutionSwapLock& l) noexcept : lock(l) { lock.enterWrite(); }
        ~ScopedWrite() { lock.exitWrite(); }
        ConvolutionSwapLock& lock;
        JUCE_DECLARE_NON_COPYABLE(ScopedWrite)
    };

private:
    std::atomic<juce::Thread::ThreadID> writer{nullptr};
    std::atomic<int> readers{0};
    int writeDepth = 0;  // touched by the writer only
    int nestedReads = 0; // touched by the writer only
};

} // namespace vezu
