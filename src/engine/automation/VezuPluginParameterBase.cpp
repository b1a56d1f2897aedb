#include "engine/automation/VezuPluginParameterBase.h"
#include "control/ModuleHost.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"

#include <cmath>
#include <mutex>

namespace vezu
{

VezuPluginParameterBase::VezuPluginParameterBase (MainController* mc, int index)
    : ControlledObject (mc), parameterIndex (index),
      valueListener (hostOf (mc)->getRootDispatcher(), this,
                     [this] (dispatch::SingleValueSource<float>*, float v) { sendValueToHost (-1, v); })
{
}

VezuPluginParameterBase::~VezuPluginParameterBase()
{
    masterReference.clear();
    cancelPendingUpdate();
}

juce::String VezuPluginParameterBase::getDisplayName() const
{
    auto* p = dynamic_cast<const juce::AudioProcessorParameter*> (this);
    return p != nullptr ? p->getName (10000) : juce::String();
}

void VezuPluginParameterBase::sendValueToHost (int, float newPlainValue)
{
    if (!std::isnormal (newPlainValue))
        newPlainValue = 0.0f;

    // A value beyond the range (a combo box reads 0 before it has a choice) is the nearer end;
    // a range without width has no normalised form.
    const auto range = getParameterRange();
    const auto normalised =
        range.end > range.start
            ? (float) range.convertTo0to1 (juce::jlimit (range.start, range.end, (double) newPlainValue))
            : 0.0f;

    ignoreHostValue.store (false);

    if (!sendToHost.load())
    {
        // The host knows this value (it set it, or reads it as the start state): a change still
        // waiting to be told is stale, and told late it would overwrite what the host set since.
        lastValue.store (normalised);
        cancelPendingUpdate();
        return;
    }

    if (lastValue.exchange (normalised) == normalised)
        return;

    auto* host = getModuleHost();

    if (host != nullptr && host->getCurrentThread() == KillStateTypes::MessageThread &&
        !host->isChangedCallbackRunning())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void VezuPluginParameterBase::resendLastValue()
{
    auto* host = getModuleHost();

    if (host != nullptr && host->getCurrentThread() == KillStateTypes::MessageThread)
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

static int& hostTellingDepthOfThisThread() noexcept
{
    static thread_local int depth = 0;
    return depth;
}

bool VezuPluginParameterBase::isTellingHostOnThisThread() noexcept
{
    return hostTellingDepthOfThisThread() > 0;
}

void VezuPluginParameterBase::handleAsyncUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* hostParameter = dynamic_cast<juce::AudioProcessorParameter*> (this);

    // Told late, a value the control had before the host set its own would undo the host's.
    if (hostParameter == nullptr || isHostValueWaiting())
        return;

    // A restore on the host's thread: its value is told on the next tick, after it.
    std::unique_lock<std::recursive_mutex> exchange;

    if (auto* mc = getMainController())
    {
        exchange =
            std::unique_lock<std::recursive_mutex> (mc->getKillStateHandler().getHostExchangeLock(), std::try_to_lock);

        if (!exchange.owns_lock())
        {
            triggerAsyncUpdate();
            return;
        }
    }

    const ModuleHost::ScopedHostParameterFeedbackOff feedbackOff (getModuleHost());
    const auto wasNotifying = notifying.exchange (true);
    ++hostTellingDepthOfThisThread();
    hostParameter->setValueNotifyingHost (lastValue.load());
    --hostTellingDepthOfThisThread();
    notifying.store (wasNotifying);
}

int VezuPluginParameterBase::compareIndex (const VezuPluginParameterBase* a, const VezuPluginParameterBase* b) noexcept
{
    if (a->parameterIndex < b->parameterIndex)
        return -1;

    return a->parameterIndex > b->parameterIndex ? 1 : 0;
}

} // namespace vezu
