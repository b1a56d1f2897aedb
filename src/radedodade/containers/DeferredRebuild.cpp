#include "radedodade/containers/DeferredRebuild.h"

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

} // namespace radedodade
