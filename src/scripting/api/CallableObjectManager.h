// The registry of callable script objects that belong to one script processor. Every
// compilation empties it first and tells the listeners of its boolean broadcaster.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

namespace vezu
{

class WeakCallbackHolder
{
public:
    class CallableObjectManager
    {
    public:
        CallableObjectManager() = default;
        virtual ~CallableObjectManager();

        /** Keeps the object until the next compilation (once). Message or scripting thread. */
        void registerCallableObject (juce::ReferenceCountedObject* o);

        /** Forgets every registered object. */
        void clearCallableObjects();

        juce::ReferenceCountedArray<juce::ReferenceCountedObject> getCallableObjects() const;

        /** Told (true) at the start of every compilation. */
        LambdaBroadcaster<bool> callableObjectBroadcaster;

    private:
        juce::ReferenceCountedArray<juce::ReferenceCountedObject, juce::CriticalSection> objects;
    };
};

} // namespace vezu
