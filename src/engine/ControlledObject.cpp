#include "engine/ControlledObject.h"
#include "engine/MainController.h"

namespace vezu
{

ControlledObject::ControlledObject (MainController* mc, bool registerForShutdown)
    : registeredForShutdown (registerForShutdown && mc != nullptr),
      mainController (mc)
{
    if (registeredForShutdown)
        mainController->registerControlledObject (this);
}

ControlledObject::~ControlledObject()
{
    if (registeredForShutdown)
        mainController->unregisterControlledObject (this);

    masterReference.clear();
}

} // namespace vezu
