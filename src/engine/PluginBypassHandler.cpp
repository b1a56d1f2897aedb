#include "engine/PluginBypassHandler.h"

namespace vezu
{

using BypassHandler = MainController::PluginBypassHandler;

BypassHandler::Listener::~Listener()
{
    masterReference.clear();
}

BypassHandler::PluginBypassHandler (MainController* mc)
    : ControlledObject (mc), SimpleTimer (mc->getGlobalUIUpdater(), mc->getGlobalUIUpdater() != nullptr)
{
}

BypassHandler::~PluginBypassHandler() = default;

void BypassHandler::bumpWatchDog() noexcept
{
    if (!hasListeners.load())
        return;

    if (bypassed.load())
        reactivated.store (true);

    bypassed.store (false);
    lastBlockTime.store (juce::Time::getApproximateMillisecondCounter());
}

void BypassHandler::checkBypassState()
{
    if (!hasListeners.load())
        return;

    const auto now = juce::Time::getApproximateMillisecondCounter();
    const auto sampleRate = getMainController()->getOriginalSamplerate();

    if (sampleRate == 0.0)
        return;

    if (reactivated.exchange (false))
    {
        bypassed.store (false);
        sendBypassState (false);
        return;
    }

    const auto blockSize = getMainController()->getOriginalBufferSize();
    const auto threshold = (juce::uint32) juce::roundToInt ((double) blockSize / sampleRate * 10000.0);
    const bool stopped = threshold < now - lastBlockTime.load();

    if (stopped == bypassed.load())
        return;

    bypassed.store (stopped);
    sendBypassState (stopped);
}

void BypassHandler::sendBypassState (bool state)
{
    for (int i = 0; i < listeners.size();)
    {
        if (auto* l = listeners[i].get())
        {
            l->bypassStateChanged (state);
            ++i;
        }
        else
        {
            listeners.remove (i);
        }
    }
}

void BypassHandler::addListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.addIfNotAlreadyThere (l);
    hasListeners.store (true);
    l->bypassStateChanged (bypassed.load());
}

void BypassHandler::removeListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.removeAllInstancesOf (l);
    hasListeners.store (!listeners.isEmpty());
}

} // namespace vezu
