// The state and text of the message that the editor shows over the interface (missing samples,
// illegal buffer size, custom errors), delivered asynchronously to its listeners.
#pragma once

#include <juce_events/juce_events.h>

namespace vezu
{

class OverlayMessageBroadcaster
{
public:
    enum State
    {
        AppDataDirectoryNotFound = 0,
        CriticalCustomErrorMessage = 8,
        SamplesNotInstalled = 9,
        SamplesNotFound = 10,
        IllegalBufferSize = 11,
        CustomErrorMessage = 12,
        CustomInformation = 13
    };

    class Listener
    {
    public:
        virtual ~Listener();

        /** Message thread; once per update, with the latest state and text. The overlay
            registry's own description names this overlayMessageSent; the blocking overlay's
            description calls it onOverlayMessage. The registry owns the interface: its name
            holds. */
        virtual void overlayMessageSent (int state, const juce::String& message) = 0;

    private:
        friend class OverlayMessageBroadcaster;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    OverlayMessageBroadcaster();
    virtual ~OverlayMessageBroadcaster();

    /** Any thread. Ignored once the state is CriticalCustomErrorMessage, which is final. */
    void postOverlayMessage (int state, const juce::String& message = {});

    int getCurrentOverlayState() const noexcept { return currentState.load(); }

    /** The text the sender gave with the last message. */
    juce::String getOverlayTextMessage() const;

    /** The built-in text of a state; empty for the states whose sender supplies it. The
        widgets' own description of these texts names it so; their summary and the blocking
        overlay's description call it getOverlayTextForState, the script objects' summary
        DeactiveOverlay::getTextForError. */
    static juce::String getOverlayTextMessage (int state);

    /** Whether the editor shows its own blocking overlay for these messages (off until set;
        a script that handles them itself leaves it off). */
    void setUseDefaultOverlay (bool shouldUse) noexcept { useDefaultOverlay = shouldUse; }
    bool isUsingDefaultOverlay() const noexcept { return useDefaultOverlay; }

    void addOverlayListener (Listener* l);
    void removeOverlayListener (Listener* l);

private:
    struct InternalAsyncUpdater : public juce::AsyncUpdater
    {
        explicit InternalAsyncUpdater (OverlayMessageBroadcaster& o) : owner (o) {}
        void handleAsyncUpdate() override;
        OverlayMessageBroadcaster& owner;
    };

    std::atomic<int> currentState{ 0 };
    std::atomic<bool> useDefaultOverlay{ false };
    juce::String customMessage;
    juce::SpinLock messageLock;
    InternalAsyncUpdater updater;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace vezu
