// A rebuild that must not run on the audio thread (it allocates and prepares children): asked
// on the message thread (or, for a network's node, on its scripting or loading thread) it runs
// at once, asked elsewhere it is left to the lock-free async updater's next tick.

#pragma once

#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <functional>

namespace radedodade
{

class DspNetwork;

class DeferredRebuild : private vezu::LockfreeAsyncUpdater
{
public:
    explicit DeferredRebuild (std::function<void()> rebuildFunction) : rebuild (std::move (rebuildFunction)) {}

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

private:
    void handleAsyncUpdate() override { rebuild(); }

    std::function<void()> rebuild;
};

} // namespace radedodade
