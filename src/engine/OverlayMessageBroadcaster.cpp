#include "engine/OverlayMessageBroadcaster.h"

namespace vezu
{

OverlayMessageBroadcaster::Listener::~Listener()
{
    masterReference.clear();
}

OverlayMessageBroadcaster::OverlayMessageBroadcaster() : updater (*this) {}

OverlayMessageBroadcaster::~OverlayMessageBroadcaster()
{
    updater.cancelPendingUpdate();
}

void OverlayMessageBroadcaster::postOverlayMessage (int state, const juce::String& message)
{
    if (currentState.load() == CriticalCustomErrorMessage)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (messageLock);
        customMessage = message;
        currentState.store (state);
    }

    updater.triggerAsyncUpdate();
}

juce::String OverlayMessageBroadcaster::getOverlayTextMessage() const
{
    const juce::SpinLock::ScopedLockType sl (messageLock);
    return customMessage;
}

void OverlayMessageBroadcaster::addOverlayListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (l);
}

void OverlayMessageBroadcaster::removeOverlayListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (l);
}

void OverlayMessageBroadcaster::InternalAsyncUpdater::handleAsyncUpdate()
{
    int state = 0;
    juce::String text;

    {
        const juce::SpinLock::ScopedLockType sl (owner.messageLock);
        state = owner.currentState.load();
        text = owner.customMessage;
    }

    const juce::ScopedLock sl (owner.listenerLock);

    for (int i = 0; i < owner.listeners.size();)
    {
        if (auto* l = owner.listeners[i].get())
        {
            l->overlayMessageSent (state, text);
            ++i;
        }
        else
        {
            owner.listeners.remove (i);
        }
    }
}

} // namespace vezu
