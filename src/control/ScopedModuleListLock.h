// The two locks a change of the module lists takes, in their order: the iterator lock, then
// the audio lock.
#pragma once

#include "control/LockHelpers.h"

namespace vezu
{

/** Both guards, taken while the flag is on (the audio thread reads no inactive module's lists). */
class ScopedModuleListLock
{
public:
    ScopedModuleListLock (ModuleHost* host, bool shouldLock = true)
        : iteratorLock (host, LockHelpers::Type::IteratorLock, shouldLock),
          audioLock (host, LockHelpers::Type::AudioLock, shouldLock)
    {
    }

    /** True when either guard must stop the change (LockHelper::mustStop). */
    bool mustStop() const noexcept { return iteratorLock.mustStop() || audioLock.mustStop(); }

private:
    LockHelper iteratorLock, audioLock;

    JUCE_DECLARE_NON_COPYABLE (ScopedModuleListLock)
};

} // namespace vezu
