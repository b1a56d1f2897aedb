// Base of every object that needs the main controller: a plain back pointer, and an optional
// registration for the main controller's shutdown call.
//
// The pointer is held as the ModuleHost interface, so that the module tree can use it without
// the engine's headers; getMainController() gives areas above the engine the full controller.
#pragma once

#include "control/ModuleHostOf.h"

#include <juce_core/juce_core.h>

namespace vezu
{

class MainController;
class ModuleHost;

class ControlledObject
{
public:
    /** With registerForShutdown, shutdown() is called once when the main controller shuts down,
        unless this object is destroyed first. */
    explicit ControlledObject (ModuleHost* host, bool registerForShutdown = false);

    /** The same for a main controller known only by its declaration. */
    explicit ControlledObject (MainController* mc, bool registerForShutdown = false)
        : ControlledObject (hostOf (mc), registerForShutdown)
    {
    }
    virtual ~ControlledObject();

    /** Called by MainController::notifyShutdown on the thread that shuts the instance down. */
    virtual void shutdown() {}

    MainController* getMainController() noexcept { return mainController; }
    const MainController* getMainController() const noexcept { return mainController; }

    ModuleHost* getModuleHost() noexcept { return host; }
    const ModuleHost* getModuleHost() const noexcept { return host; }

    bool isRegisteredForShutdown() const noexcept { return registeredForShutdown; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ControlledObject)

    bool registeredForShutdown = false;
    ModuleHost* const host;
    MainController* const mainController;

    // Registered objects unregister through this, so one that outlives its main controller by
    // mistake does not touch freed memory.
    juce::WeakReference<ModuleHost> registration;

    JUCE_DECLARE_NON_COPYABLE (ControlledObject)
};

} // namespace vezu
