// A rebuild that must not run on the audio thread (it allocates and prepares children): asked
// on the message thread (or, for a network's node, on its scripting or loading thread) it runs
// at once, asked elsewhere it is left to the lock-free async updater's next tick. The rebuilds
// of a holder's networks that wait for their tick are counted: a preset switch's duck waits for
// them, so that the new preset does not fade in while a rebuild of it is still on its way.

#pragma once

#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace radedodade
{

class DspNetwork;

class DeferredRebuild : private vezu::LockfreeAsyncUpdater
{
public:
    /** The rebuilds of the networks of one holder that wait for their tick (or run now). Shared
        by the holder, its networks and their rebuilds: a rebuild that outlives its network
        still counts into a live count. Any thread. */
    struct PendingCount final : juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<PendingCount>;

        bool isAnyPending() const noexcept { return numPending.load (std::memory_order_acquire) > 0; }

        std::atomic<int> numPending{ 0 };
    };

    /** A rebuild of the network (or of one of its nodes), counted in the network's count; a
        null network counts it nowhere. */
    DeferredRebuild (DspNetwork* network, std::function<void()> rebuildFunction);
    ~DeferredRebuild() override;

    /** Any thread, the audio thread included: on the message thread the rebuild runs now. */
    void request();

    /** As request(), and also at once on the scripting and sample-loading threads of the
        network's main controller. */
    void request (DspNetwork* network);

    /** Any thread: leaves the rebuild to the message thread's next tick, also when asked there
        (for a change that came in while a preparation that cannot run it again was running). */
    void requestLater();

    /** Message thread: runs a pending rebuild now. */
    void runPending() { handleUpdateNowIfNeeded(); }

    bool isPending() const noexcept { return isUpdatePending(); }

    /** The tick's timer: suspended, the rebuild waits (its requests accumulate) until it resumes. */
    using vezu::LockfreeAsyncUpdater::getTimer;

private:
    void handleAsyncUpdate() override;

    /** Runs the rebuild on this thread, in place of a tick still due. */
    void runNow();

    // The count follows the updater's flag: raised after it, and lowered only once the rebuild
    // ran, then raised again when a request came in meanwhile.
    void countPending() noexcept;
    void uncountUnlessPending() noexcept;

    std::function<void()> rebuild;
    const PendingCount::Ptr pendingCount;
    std::atomic<bool> counted{ false };
};

} // namespace radedodade
