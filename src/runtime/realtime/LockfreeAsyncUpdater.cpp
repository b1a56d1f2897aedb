/*
 * Polling starts with construction; destruction drops a pending trigger without handling it.
 */
#include "runtime/realtime/LockfreeAsyncUpdater.h"

namespace vezu
{

LockfreeAsyncUpdater::LockfreeAsyncUpdater() : timer (*this)
{
    timer.startTimer (intervalMs);
}

LockfreeAsyncUpdater::~LockfreeAsyncUpdater()
{
    // The derived handleAsyncUpdate() is already gone here, so no tick may call it.
    timer.dirty.store (false, std::memory_order_release);
    timer.stopTimer();
}

} // namespace vezu
