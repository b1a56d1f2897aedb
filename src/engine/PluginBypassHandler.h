// Notices that the host stopped calling the audio callback (the plug-in is bypassed, or an
// offline host is idle) and tells its listeners, and again when blocks arrive.
#pragma once

#include "engine/MainController.h"
#include "runtime/updaters/PooledUIUpdater.h"

namespace vezu
{

class MainController::PluginBypassHandler : public ControlledObject, private PooledUIUpdater::SimpleTimer
{
public:
    class Listener
    {
    public:
        virtual ~Listener();

        /** Message thread: true when the host stopped calling, false when blocks arrive again. */
        virtual void bypassStateChanged (bool isBypassed) = 0;

    private:
        friend class PluginBypassHandler;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    explicit PluginBypassHandler (MainController* mc);
    ~PluginBypassHandler() override;

    /** Audio thread, at the start of every block. */
    void bumpWatchDog() noexcept;

    /** Message thread: the decision, made on every tick. */
    void checkBypassState();

    /** Message thread. The new listener is told the current state at once. */
    void addListener (Listener* l);
    void removeListener (Listener* l);

    bool isBypassed() const noexcept { return bypassed.load(); }

private:
    void timerCallback() override { checkBypassState(); }
    void sendBypassState (bool state);

    std::atomic<juce::uint32> lastBlockTime{ 0 };
    std::atomic<bool> bypassed{ false };
    std::atomic<bool> reactivated{ false };
    std::atomic<bool> hasListeners{ false };
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace vezu
