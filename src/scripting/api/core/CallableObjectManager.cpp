#include "scripting/api/core/WeakCallbackHolder.h"

namespace vezu
{

WeakCallbackHolder::CallableObject::~CallableObject()
{
    masterReference.clear();
}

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
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> copy;
    copy.addArray (objects);
    return copy;
}

void WeakCallbackHolder::CallableObjectManager::addCallableObject (CallableObject* c)
{
    if (c == nullptr)
        return;

    for (const auto& w : registry)
        if (w.get() == c)
            return;

    registry.add (c);
}

void WeakCallbackHolder::CallableObjectManager::removeCallableObject (CallableObject* c)
{
    for (int i = registry.size(); --i >= 0;)
        if (registry.getReference (i).get() == c)
            registry.remove (i);
}

juce::Array<WeakCallbackHolder::CallableObject*>
WeakCallbackHolder::CallableObjectManager::getRegisteredCallables() const
{
    juce::Array<CallableObject*> live;

    for (const auto& w : registry)
        if (auto* c = w.get())
            live.add (c);

    return live;
}

} // namespace vezu
