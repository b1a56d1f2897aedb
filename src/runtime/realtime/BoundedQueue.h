// A fixed-capacity multi-producer, multi-consumer queue that never allocates after construction.
//
// The concurrentqueue dependency creates an implicit producer (an allocation) the first time a
// thread pushes, and a shared explicit producer token must not be used by two threads at once.
// Queues that any thread, the audio thread included, may push into use this ring instead: each
// cell carries a sequence number, so producers and consumers claim cells with one atomic
// compare-exchange and never wait for one another.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vezu
{

template <typename T> class BoundedQueue
{
public:
    /** The capacity is rounded up to a power of two (at least 2). */
    explicit BoundedQueue (size_t minimumCapacity)
    {
        size_t capacity = 2;
        while (capacity < minimumCapacity)
            capacity <<= 1;

        mask = capacity - 1;
        cells.reset (new Cell[capacity]);

        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    ~BoundedQueue() { clear(); }

    BoundedQueue (const BoundedQueue&) = delete;
    BoundedQueue& operator= (const BoundedQueue&) = delete;

    size_t capacity() const noexcept { return mask + 1; }

    /** Any thread. Returns false when the queue is full; the item is then left untouched. */
    bool tryPush (T&& item) noexcept (std::is_nothrow_move_constructible_v<T>) { return emplace (std::move (item)); }

    bool tryPush (const T& item) { return emplace (item); }

    /** Any thread. Returns false when the queue is empty. */
    bool tryPop (T& out) noexcept (std::is_nothrow_move_assignable_v<T>)
    {
        auto pos = dequeuePos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[pos & mask];
            auto seq = cell.sequence.load (std::memory_order_acquire);
            auto diff = (std::ptrdiff_t) seq - (std::ptrdiff_t) (pos + 1);

            if (diff == 0)
            {
                if (dequeuePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    auto* value = cell.get();
                    out = std::move (*value);
                    value->~T();
                    cell.sequence.store (pos + mask + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = dequeuePos.load (std::memory_order_relaxed);
            }
        }
    }

    /** Destroys every queued item without looking at it. */
    void clear()
    {
        T item{};
        while (tryPop (item))
            item = T{};
    }

    /** A snapshot: other threads may change it at any time. */
    size_t approximateSize() const noexcept
    {
        auto in = enqueuePos.load (std::memory_order_relaxed);
        auto out = dequeuePos.load (std::memory_order_relaxed);
        return in > out ? in - out : 0;
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence{ 0 };
        alignas (T) unsigned char storage[sizeof (T)];

        T* get() noexcept { return std::launder (reinterpret_cast<T*> (storage)); }
    };

    template <typename Arg> bool emplace (Arg&& item)
    {
        auto pos = enqueuePos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[pos & mask];
            auto seq = cell.sequence.load (std::memory_order_acquire);
            auto diff = (std::ptrdiff_t) seq - (std::ptrdiff_t) pos;

            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    new (cell.storage) T (std::forward<Arg> (item));
                    cell.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = enqueuePos.load (std::memory_order_relaxed);
            }
        }
    }

    std::unique_ptr<Cell[]> cells;
    size_t mask = 0;
    alignas (64) std::atomic<size_t> enqueuePos{ 0 };
    alignas (64) std::atomic<size_t> dequeuePos{ 0 };
};

} // namespace vezu
