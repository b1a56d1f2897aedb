/*
 * Holds counted references to script objects in a locked list until it is cleared.
 */
#include "scripting/api/CallableObjectManager.h"

namespace vezu
{

WeakCallbackHolder::CallableObjectManager::~CallableObjectManager() = default;

void WeakCallbackHolder::CallableObjectManager::registerCallableObject (juce::ReferenceCountedObject* o)
{
    if (o != nullptr)
        objects.addIfNotAlreadyThere (o);
}

void WeakCallbackHolder::CallableObjectManager::clearCallableObjects()
{
    objects.clear();
}

juce::ReferenceCountedArray<juce::ReferenceCountedObject>
WeakCallbackHolder::CallableObjectManager::getCallableObjects() const
{
    // Copying adds a reference per object, so the result stays usable after the list is cleared.
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> copy;
    copy.addArray (objects);
    return copy;
}

} // namespace vezu
