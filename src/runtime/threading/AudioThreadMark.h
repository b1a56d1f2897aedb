// Marks the threads that render audio, so lower layers can assert that a call never comes from
// one (the kill-state handler sets the mark when a thread renders its first block).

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

} // namespace vezu::AudioThreadMark
