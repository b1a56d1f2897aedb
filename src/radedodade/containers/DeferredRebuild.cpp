#include "radedodade/containers/DeferredRebuild.h"

#include "engine/MainController.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

DeferredRebuild::DeferredRebuild (DspNetwork* network, std::function<void()> rebuildFunction)
    : rebuild (std::move (rebuildFunction)), pendingCount (network != nullptr ? network->getPendingRebuilds() : nullptr)
{
}

DeferredRebuild::~DeferredRebuild()
{
    // A rebuild that goes with its node while it waits never runs: it counts no longer.
    if (counted.exchange (false, std::memory_order_acq_rel) && pendingCount != nullptr)
        pendingCount->numPending.fetch_sub (1, std::memory_order_acq_rel);
}

void DeferredRebuild::countPending() noexcept
{
    if (!counted.exchange (true, std::memory_order_acq_rel) && pendingCount != nullptr)
        pendingCount->numPending.fetch_add (1, std::memory_order_acq_rel);
}

void DeferredRebuild::uncountUnlessPending() noexcept
{
    if (counted.exchange (false, std::memory_order_acq_rel) && pendingCount != nullptr)
        pendingCount->numPending.fetch_sub (1, std::memory_order_acq_rel);

    // A request that came in while the rebuild ran is still on its way.
    if (isUpdatePending())
        countPending();
}

void DeferredRebuild::handleAsyncUpdate()
{
    rebuild();
    uncountUnlessPending();
}

void DeferredRebuild::runNow()
{
    cancelPendingUpdate();
    rebuild();
    uncountUnlessPending();
}

void DeferredRebuild::request()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        runNow();
        return;
    }

    requestLater();
}

void DeferredRebuild::request (DspNetwork* network)
{
    auto* holder = network != nullptr ? network->getParentHolder() : nullptr;
    auto* mc = holder != nullptr ? holder->getHolderMainController() : nullptr;

    // A thread that is not known to be the scripting or loading thread may be an audio
    // thread (a host's block thread is one only while it renders): the rebuild waits for the
    // message thread there.
    if (mc != nullptr)
    {
        const auto thread = mc->getCurrentThread();

        if (thread == vezu::KillStateTypes::ScriptingThread || thread == vezu::KillStateTypes::SampleLoadingThread)
        {
            runNow();
            return;
        }
    }

    request();
}

void DeferredRebuild::requestLater()
{
    triggerAsyncUpdate();
    countPending();
}

} // namespace radedodade
