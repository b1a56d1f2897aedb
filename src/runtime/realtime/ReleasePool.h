// Counted objects whose last reference must not go on the audio thread: the audio thread hands
// its reference to a pool of fixed lock-free slots, and the message thread or a worker empties
// the pool, so the objects are deleted there.
#pragma once

#include "runtime/threading/AudioThreadMark.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vezu
{

/** Holds references to counted objects until a drain drops them. Handing one in (hold() or
    release()) is lock-free and never allocates, so the audio thread may do it; draining
    (releaseAll(), releaseUnused()) deletes the objects whose last reference the pool held and
    belongs to the message thread or a worker, one drainer at a time (a second drain running
    meanwhile does nothing). Each entry carries one bit of the caller's own, handed back by
    releaseAll(). */
template <int Capacity> class BasicReleasePool
{
public:
    static constexpr int capacity = Capacity;

    BasicReleasePool() = default;
    BasicReleasePool (const BasicReleasePool&) = delete;
    BasicReleasePool& operator= (const BasicReleasePool&) = delete;

    /** Not on the audio thread: what is still held goes now. */
    ~BasicReleasePool() { releaseAll(); }

    /** Any thread. Takes a reference of the pool's own to o; false when every slot is taken
        (then nothing is taken). A null object is held trivially. */
    bool hold (juce::ReferenceCountedObject* o, bool tag = false) noexcept
    {
        if (o == nullptr)
            return true;

        o->incReferenceCount();

        if (place (o, tag))
            return true;

        // Another reference (the caller's) still holds it: this never deletes.
        o->decReferenceCountWithoutDeleting();
        return false;
    }

    /** Any thread: moves p's reference into the pool and clears p. False when the pool is full;
        p then keeps its reference (try again later, never drop it on the audio thread). */
    template <typename T> bool release (juce::ReferenceCountedObjectPtr<T>& p) noexcept
    {
        auto* o = p.get();

        if (o == nullptr)
            return true;

        // p's reference becomes the pool's: p lets go under a count of our own, which goes into
        // the slot. Dropping p after placing it could delete here if a drain ran in between.
        o->incReferenceCount();
        p = nullptr;

        if (place (o, false))
            return true;

        p = o;
        o->decReferenceCountWithoutDeleting();
        return false;
    }

    /** Message thread or a worker. Drops every reference the pool holds, deleting the objects
        nothing else holds; beforeRelease (object, tag) runs for each first. Returns how many
        references it dropped. */
    template <typename F> int releaseAll (F&& beforeRelease) { return drain (false, beforeRelease); }

    int releaseAll()
    {
        return releaseAll ([] (juce::ReferenceCountedObject*, bool) {});
    }

    /** Message thread or a worker: deletes the objects only the pool still holds and keeps the
        others for a later call (for objects the audio thread may still be using). Returns how
        many it deleted. */
    int releaseUnused()
    {
        return drain (true, [] (juce::ReferenceCountedObject*, bool) {});
    }

    /** Any thread; a snapshot. */
    bool contains (const juce::ReferenceCountedObject* o) const noexcept
    {
        for (auto& slot : slots)
            if ((slot.load (std::memory_order_acquire) & ~std::uintptr_t (1)) == reinterpret_cast<std::uintptr_t> (o))
                return o != nullptr;

        return false;
    }

    /** Any thread; a snapshot. */
    int getNumHeld() const noexcept
    {
        int n = 0;

        for (auto& slot : slots)
            n += slot.load (std::memory_order_relaxed) != 0 ? 1 : 0;

        return n;
    }

private:
    /** Puts a reference the caller hands over into a free slot; false when every slot is taken. */
    bool place (juce::ReferenceCountedObject* o, bool tag) noexcept
    {
        const auto entry = reinterpret_cast<std::uintptr_t> (o) | (tag ? std::uintptr_t (1) : std::uintptr_t (0));

        for (auto& slot : slots)
        {
            std::uintptr_t expected = 0;

            if (slot.compare_exchange_strong (expected, entry, std::memory_order_acq_rel))
                return true;
        }

        return false;
    }

    template <typename F> int drain (bool onlyUnused, F&& beforeRelease)
    {
        jassert (!AudioThreadMark::isCurrentThreadAudio());

        if (draining.exchange (true, std::memory_order_acquire))
            return 0;

        int n = 0;

        // Only hold() writes other slots, and only empty ones: a full slot stays as it is until
        // this drain empties it.
        for (auto& slot : slots)
        {
            const auto entry = slot.load (std::memory_order_acquire);

            if (entry == 0)
                continue;

            auto* o = reinterpret_cast<juce::ReferenceCountedObject*> (entry & ~std::uintptr_t (1));

            if (onlyUnused && o->getReferenceCount() > 1)
                continue;

            slot.store (0, std::memory_order_release);
            beforeRelease (o, (entry & 1) != 0);
            o->decReferenceCount();
            ++n;
        }

        draining.store (false, std::memory_order_release);
        return n;
    }

    std::array<std::atomic<std::uintptr_t>, (size_t) Capacity> slots{};
    std::atomic<bool> draining{ false };
};

using ReleasePool = BasicReleasePool<64>;

} // namespace vezu
