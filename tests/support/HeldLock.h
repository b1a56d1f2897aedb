// Holds a lock on a thread of its own for as long as the object lives, so a test can check what
// the code under test does when it meets a busy lock (try-lock paths on the message thread).
#pragma once

#include <atomic>
#include <thread>

namespace vezu::test
{

template <typename ScopedLockType> class HeldElsewhere
{
public:
    /** Returns once the other thread holds the lock. */
    template <typename Lock>
    explicit HeldElsewhere (Lock& lock)
        : holder (
              [this, &lock]
              {
                  const ScopedLockType sl (lock);
                  holding = true;

                  while (!released)
                      std::this_thread::yield();
              })
    {
        while (!holding)
            std::this_thread::yield();
    }

    ~HeldElsewhere() { release(); }

    /** Lets the lock go and waits until the other thread has left it. */
    void release()
    {
        released = true;

        if (holder.joinable())
            holder.join();
    }

    HeldElsewhere (const HeldElsewhere&) = delete;
    HeldElsewhere& operator= (const HeldElsewhere&) = delete;

private:
    std::atomic<bool> holding{ false }, released{ false };
    std::thread holder;
};

} // namespace vezu::test
