#include "radedodade/containers/DeferredRebuild.h"

#include "engine/MainController.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

void DeferredRebuild::request()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        rebuild();
        return;
    }

    triggerAsyncUpdate();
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
            cancelPendingUpdate();
            rebuild();
            return;
        }
    }

    request();
}

void DeferredRebuild::requestLater()
{
    triggerAsyncUpdate();
}

} // namespace radedodade
