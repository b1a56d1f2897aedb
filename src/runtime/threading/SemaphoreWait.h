// A timed wait on a POSIX semaphore: the wake-up of threads that any thread, the audio thread
// included, may signal (a post takes no lock, where the framework's thread event does).
#pragma once

#include <cerrno>
#include <ctime>
#include <semaphore.h>

namespace vezu
{

/** Waits until the semaphore is posted or the time has passed; signals do not end the wait. */
inline void waitOnSemaphore (sem_t& semaphore, int milliseconds) noexcept
{
    timespec until{};
    clock_gettime (CLOCK_REALTIME, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long> (milliseconds % 1000) * 1000000L;

    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }

    while (sem_timedwait (&semaphore, &until) != 0 && errno == EINTR)
    {
    }
}

} // namespace vezu
