// Marks the threads that render audio, so lower layers can assert that a call never comes from
// one. The mark lasts for a host block: a host may render on a thread that also builds and
// destroys instances between blocks (an offline renderer's main thread).

#pragma once

namespace vezu::AudioThreadMark
{

inline bool& flag() noexcept
{
    static thread_local bool isAudio = false;
    return isAudio;
}

inline void setCurrentThreadIsAudio (bool isAudio) noexcept
{
    flag() = isAudio;
}

inline bool isCurrentThreadAudio() noexcept
{
    return flag();
}

/** Marks the current thread for its lifetime and puts the previous mark back. */
struct ScopedMark
{
    ScopedMark() noexcept : previous (flag()) { flag() = true; }
    ~ScopedMark() { flag() = previous; }

    ScopedMark (const ScopedMark&) = delete;
    ScopedMark& operator= (const ScopedMark&) = delete;

    const bool previous;
};

} // namespace vezu::AudioThreadMark
