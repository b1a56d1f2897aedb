/*
 * Adds the object to its host's shutdown registrations on construction, when asked, and removes it
 * in the destructor.
 */
#include "control/ControlledObject.h"
#include "control/ModuleHost.h"

namespace vezu
{

ControlledObject::ControlledObject (ModuleHost* h, bool registerForShutdown)
    : registeredForShutdown (registerForShutdown && h != nullptr), host (h),
      mainController (h != nullptr ? h->asMainController() : nullptr)
{
    if (registeredForShutdown)
    {
        registration = host;
        host->registerControlledObject (this);
    }
}

ControlledObject::~ControlledObject()
{
    // Null when nothing was registered or the host has already gone.
    if (auto* h = registration.get())
        h->unregisterControlledObject (this);

    masterReference.clear();
}

} // namespace vezu
