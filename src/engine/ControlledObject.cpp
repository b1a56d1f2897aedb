/*
 * Registers the object with its main controller on construction, if asked to and a controller is
 * given, and unregisters it on destruction while the registration still yields one.
 */
#include "engine/ControlledObject.h"
#include "engine/MainController.h"

namespace vezu
{

ControlledObject::ControlledObject (MainController* mc, bool registerForShutdown)
    : registeredForShutdown (registerForShutdown && mc != nullptr), mainController (mc)
{
    if (registeredForShutdown)
    {
        registration = mainController;
        mainController->registerControlledObject (this);
    }
}

ControlledObject::~ControlledObject()
{
    if (auto* mc = registration.get())
        mc->unregisterControlledObject (this);

    masterReference.clear();
}

} // namespace vezu
