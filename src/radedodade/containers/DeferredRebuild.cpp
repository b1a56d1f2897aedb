#include "radedodade/containers/DeferredRebuild.h"

namespace radedodade
{

namespace
{
constexpr int pollMilliseconds = 30;
}

DeferredRebuild::DeferredRebuild (std::function<void()> f) : rebuild (std::move (f))
{
    startTimer (pollMilliseconds);
}

DeferredRebuild::~DeferredRebuild()
{
    stopTimer();
}

void DeferredRebuild::request()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        pending.store (false, std::memory_order_release);
        rebuild();
        return;
    }

    pending.store (true, std::memory_order_release);
}

void DeferredRebuild::runPending()
{
    if (pending.exchange (false, std::memory_order_acq_rel))
        rebuild();
}

} // namespace radedodade
