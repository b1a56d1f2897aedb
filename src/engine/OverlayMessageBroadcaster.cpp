/*
 * Passes one state and its text from a posting thread to the listeners. postOverlayMessage stores
 * the pair under messageLock and triggers the updater, whose callback copies the pair and hands it
 * to the listeners under listenerLock. Only the latest pair is kept, so two posts made before the
 * callback runs reach the listeners as one call.
 */
#include "engine/OverlayMessageBroadcaster.h"

namespace vezu
{

OverlayMessageBroadcaster::Listener::~Listener()
{
    // Makes the broadcaster's weak entry for this listener read null, so the next delivery drops
    // the entry instead of calling a dead object.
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

        // Tested again under the lock: a post that passed the first test while another thread
        // stored the critical state would replace it.
        if (currentState.load() == CriticalCustomErrorMessage)
            return;

        // Text and state change under one lock, and handleAsyncUpdate copies them under the same
        // lock, so it cannot pair a new state with an old text.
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

juce::String OverlayMessageBroadcaster::getOverlayTextMessage (int state)
{
    switch (state)
    {
    case AppDataDirectoryNotFound:
        return "The application directory is not found. (The installation seems to be broken. Please reinstall "
               "this software.)";
    case SamplesNotInstalled:
        return "Please click below to install the samples from the downloaded archive or point to the location "
               "where you've already installed the samples.";
    case SamplesNotFound:
        return "The sample directory could not be located. \nClick below to choose the sample folder.";
    case IllegalBufferSize:
        return "The audio buffer size should be a multiple of " + juce::String (1) +
               ". Please adjust your audio settings";
    default:
        return {};
    }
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
        // Copied out first because juce::SpinLock is not re-entrant: a listener that posts or
        // reads the text from its callback would otherwise wait on its own thread forever.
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
            // The index stays put, as the next entry has moved into this slot.
            owner.listeners.remove (i);
        }
    }
}

} // namespace vezu
