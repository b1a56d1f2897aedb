// Notices that the host stopped calling the audio callback (the plug-in is bypassed, or an
// offline host is idle) and tells its broadcaster's listeners, and again when blocks arrive.
#pragma once

#include "control/ControlledObject.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/PooledUIUpdater.h"

namespace vezu
{

class EngineModule;
class MainController;

class PluginBypassHandler : public ControlledObject, private PooledUIUpdater::SimpleTimer
{
public:
    explicit PluginBypassHandler (MainController* mc);
    ~PluginBypassHandler() override;

    /** Audio thread, at the start of every block. */
    void bumpWatchDog() noexcept;

    /** Message thread: the decision, made on every tick. */
    void checkBypassState();

    /** Message thread: true when the host stopped calling, false when blocks arrive again. A new
        listener is told the current state at once unless it asks not to be. */
    LambdaBroadcaster<bool> bypassBroadcaster;

    bool isBypassed() const noexcept { return bypassed.load(); }

private:
    void timerCallback() override { checkBypassState(); }

    std::atomic<juce::uint32> lastBlockTime{ 0 };
    std::atomic<bool> bypassed{ false };
    std::atomic<bool> reactivated{ false };
};

} // namespace vezu
