// How a global cable and its runtime-target proxy hand values and data to a target list that
// other threads change under a write lock, without the sender ever waiting for that writer.
//
// A value that meets a writer is owed: the writer delivers it as it leaves, ending on the latest
// value sent meanwhile, so nothing is lost. A data block lives only for its call, so the audio
// thread drops it while a writer is inside; other senders wait for the short write section.
#pragma once

#include "runtime/threading/AudioThreadMark.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <atomic>

namespace radedodade::routing
{

class NonWaitingDelivery
{
public:
    explicit NonWaitingDelivery (vezu::SimpleReadWriteLock& listLock) noexcept : lock (listLock) {}

    /** Any thread, never waits: deliver() runs under the read lock (or on the writer's own
        thread, or without locking). Otherwise markOwed() records what the writer needs and the
        delivery is owed to the writer inside. */
    template <typename Deliver, typename MarkOwed> void sendValue (Deliver&& deliver, MarkOwed&& markOwed) noexcept
    {
        for (;;)
        {
            {
                vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

                if (sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
                {
                    deliver();
                    return;
                }
            }

            markOwed();
            owed.store (true);

            // A writer still inside sees the flag when it leaves; otherwise take the work back.
            if (lock.writeAccessIsLocked() || !owed.exchange (false))
                return;
        }
    }

    /** A writer calls it after leaving its write section (never the audio thread): makes an
        owed delivery of the latest value, and again while newer ones arrive meanwhile, so it
        ends on the latest, never on an older one read before them. */
    template <typename Deliver> void deliverOwedValue (const std::atomic<double>& latest, Deliver&& deliver)
    {
        if (!owed.exchange (false))
            return;

        vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

        for (auto v = latest.load();;)
        {
            deliver (v);

            const auto now = latest.load();

            if (now == v)
                return;

            v = now;
        }
    }

    /** Any thread: the audio thread delivers only when it gets the read lock at once (or is the
        writer, or locking is off) and else drops the block; other threads wait for the writer. */
    template <typename Deliver> void sendData (Deliver&& deliver)
    {
        if (vezu::AudioThreadMark::isCurrentThreadAudio())
        {
            vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

            if (sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
                deliver();

            return;
        }

        vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
        deliver();
    }

private:
    vezu::SimpleReadWriteLock& lock;
    std::atomic<bool> owed{ false };
};

} // namespace radedodade::routing
