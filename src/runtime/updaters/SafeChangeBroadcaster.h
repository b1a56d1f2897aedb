// A change broadcaster for objects that change on any thread and are watched on the message
// thread: at once when the caller is on the message thread, through one asynchronous message
// otherwise, or through the shared 30 ms pooled updater it derives from.

#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

namespace vezu
{

class SafeChangeBroadcaster;

class SafeChangeListener : public PooledUIUpdater::Listener
{
public:
    ~SafeChangeListener() override = default;

    // Pooled deliveries arrive here; b is null when the broadcaster is no SafeChangeBroadcaster.
    void handlePooledMessage (PooledUIUpdater::Broadcaster* b) override;

    // Message thread (or the thread that holds the message-manager lock when it sends).
    virtual void changeListenerCallback (SafeChangeBroadcaster* b) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (SafeChangeListener)
};

class SafeChangeBroadcaster : public PooledUIUpdater::Broadcaster
{
public:
    explicit SafeChangeBroadcaster (const juce::String& name = {});
    ~SafeChangeBroadcaster() override;

    // Any thread. Adds to both the direct and the pooled listener list, each once.
    void addChangeListener (SafeChangeListener* l);
    void removeChangeListener (SafeChangeListener* l);

    // Any thread. Cancels a pending asynchronous delivery and empties the direct list.
    void removeAllChangeListeners();

    // Any thread: on the message thread the listeners are called now, elsewhere one message
    // is posted (repeated calls before it runs give one delivery).
    void sendChangeMessage();

    // Any thread: always through the asynchronous message.
    void sendAsyncChangeMessage();

    const juce::String& getName() const noexcept { return name; }
    int getNumChangeListeners() const;

private:
    struct AsyncBroadcaster final : juce::AsyncUpdater
    {
        explicit AsyncBroadcaster (SafeChangeBroadcaster& b) : owner (b) {}
        void handleAsyncUpdate() override { owner.sendChangeMessage(); }
        SafeChangeBroadcaster& owner;
    };

    juce::String name;
    AsyncBroadcaster asyncBroadcaster;
    juce::Array<juce::WeakReference<SafeChangeListener>, juce::CriticalSection> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SafeChangeBroadcaster)
};

} // namespace vezu
