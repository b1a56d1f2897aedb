/*
 * Keeps a weakly held list of objects to shut down, with one lock guarding registration, removal
 * and the hand-over to the shutdown pass.
 */
#include "control/ModuleHost.h"
#include "control/ControlledObject.h"

#include <juce_events/juce_events.h>

namespace vezu
{

ModuleHost::~ModuleHost()
{
    closeModuleDestructionHook();
    masterReference.clear();
}

bool ModuleHost::isMessageThread()
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm->isThisTheMessageThread();

    return false;
}

void ModuleHost::notifyShutdown()
{
    juce::Array<juce::WeakReference<ControlledObject>> objects;

    {
        const juce::ScopedLock sl (registeredObjectLock);
        // Swapping empties the shared list, so a shutdown() that unregisters its object cannot
        // alter the array being walked, and a second call finds nothing.
        objects.swapWith (registeredObjects);
    }

    for (auto& o : objects)
    {
        if (auto* obj = o.get())
            obj->shutdown();
    }
}

void ModuleHost::registerControlledObject (ControlledObject* o)
{
    const juce::ScopedLock sl (registeredObjectLock);
    registeredObjects.add (o);
}

void ModuleHost::unregisterControlledObject (ControlledObject* o)
{
    const juce::ScopedLock sl (registeredObjectLock);
    // An object registered twice goes completely with one call.
    registeredObjects.removeAllInstancesOf (o);
}

} // namespace vezu
