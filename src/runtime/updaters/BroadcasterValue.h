// The value a LambdaBroadcaster keeps: written by the sender, read by deliveries that may run
// on another thread (an audio-thread sender with deliveries on the message thread).
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <tuple>
#include <type_traits>

namespace vezu
{

template <typename... Args> constexpr bool allTriviallyCopyable = (std::is_trivially_copyable_v<Args> && ...);

template <bool Trivial, typename... Args> class BroadcasterValue;

/** Plain data travels through a sequence lock over atomic words: the writer never waits for a
    reader and a reader never sees half of a write. Senders on several threads at once wait for
    each other briefly instead of mixing their values. */
template <typename... Args> class BroadcasterValue<true, Args...>
{
public:
    using Value = std::tuple<Args...>;

    BroadcasterValue() noexcept { store (Value{}); }

    /** Any thread: no lock, no allocation. */
    void store (const Value& v) noexcept
    {
        std::array<uint64_t, numWords> words{};
        auto* dst = reinterpret_cast<unsigned char*> (words.data());
        std::apply ([&dst] (const auto&... a) { ((std::memcpy (dst, &a, sizeof (a)), dst += sizeof (a)), ...); }, v);

        auto s = sequence.load (std::memory_order_relaxed);

        for (;;)
        {
            if ((s & 1u) == 0 && sequence.compare_exchange_weak (s, s + 1, std::memory_order_acquire))
                break;

            std::this_thread::yield();
            s = sequence.load (std::memory_order_relaxed);
        }

        // Release stores (no fences, which ThreadSanitizer cannot follow): a reader that sees any
        // word of this write also sees the odd sequence number before it.
        for (size_t i = 0; i < numWords; ++i)
            data[i].store (words[i], std::memory_order_release);

        sequence.store (s + 2, std::memory_order_release);
    }

    /** Any thread. Retries while a write is under way. */
    Value load() const noexcept
    {
        std::array<uint64_t, numWords> words{};

        for (;;)
        {
            const auto s = sequence.load (std::memory_order_acquire);

            if ((s & 1u) != 0)
            {
                std::this_thread::yield();
                continue;
            }

            // Acquire loads keep the second sequence read after them.
            for (size_t i = 0; i < numWords; ++i)
                words[i] = data[i].load (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == s)
                break;
        }

        Value v{};
        const auto* src = reinterpret_cast<const unsigned char*> (words.data());
        std::apply ([&src] (auto&... a) { ((std::memcpy (&a, src, sizeof (a)), src += sizeof (a)), ...); }, v);
        return v;
    }

private:
    static constexpr size_t numBytes = (sizeof (Args) + ... + size_t (0));
    static constexpr size_t numWords = numBytes == 0 ? 1 : (numBytes + 7) / 8;

    std::atomic<uint32_t> sequence{ 0 };
    std::array<std::atomic<uint64_t>, numWords> data{};
};

/** Values that own heap memory (strings, vars, counted pointers) are copied plainly: owners send
    them from one thread, and no delivery on another thread may run while they do. Debug builds
    assert that rule. */
template <typename... Args> class BroadcasterValue<false, Args...>
{
public:
    using Value = std::tuple<Args...>;

    void store (const Value& v)
    {
#if JUCE_DEBUG
        const bool alone = writers.fetch_add (1) == 0 && readers.load() == 0;
        jassert (alone); // two senders at once, or a send during a delivery on another thread
        value = v;
        writers.fetch_sub (1);
#else
        value = v;
#endif
    }

    Value load() const
    {
#if JUCE_DEBUG
        readers.fetch_add (1);
        jassert (writers.load() == 0); // a send on another thread is writing the value
        Value v = value;
        readers.fetch_sub (1);
        return v;
#else
        return value;
#endif
    }

private:
    Value value{};
#if JUCE_DEBUG
    mutable std::atomic<int> writers{ 0 }, readers{ 0 };
#endif
};

} // namespace vezu
