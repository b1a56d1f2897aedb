// A rebuild that must not run on the audio thread (it allocates and prepares children): asked
// on the message thread it runs at once, asked elsewhere it is left to the lock-free async
// updater's next tick.

#pragma once

#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <functional>

namespace radedodade
{

class DeferredRebuild : private vezu::LockfreeAsyncUpdater
{
public:
    explicit DeferredRebuild (std::function<void()> rebuildFunction) : rebuild (std::move (rebuildFunction)) {}

    /** Any thread, the audio thread included: on the message thread the rebuild runs now. */
    void request();

    /** Message thread: runs a pending rebuild now. */
    void runPending() { handleUpdateNowIfNeeded(); }

    bool isPending() const noexcept { return isUpdatePending(); }

private:
    void handleAsyncUpdate() override { rebuild(); }

    std::function<void()> rebuild;
};

} // namespace radedodade
