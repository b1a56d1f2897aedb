// Script values that native code can call (script functions, inline functions, broadcasters),
// and the registry of them that one script processor keeps. Every compilation empties the
// kept list first and tells the listeners of its boolean broadcaster.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"

namespace vezu
{

class WeakCallbackHolder
{
public:
    /** Implemented by everything a script can hand to native code as a callback. */
    class CallableObject
    {
    public:
        virtual ~CallableObject();

        /** Whether the callable may run on the audio thread. */
        virtual bool isRealtimeSafe() const = 0;

        /** Whether a holder may keep the callable alive with a counted reference. */
        virtual bool allowRefCount() const { return true; }

        /** store = true copies captured local values into the list, false takes them back. */
        virtual void storeCapturedLocals (juce::NamedValueSet&, bool /*store*/) {}

        /** Tells the callable which debuggable object calls it, under which name. */
        virtual void addAsSource (DebugableObjectBase*, const juce::Identifier&) {}

        virtual juce::String getComment() const { return {}; }
        virtual juce::Identifier getName() const = 0;

    private:
        juce::String text;

        JUCE_DECLARE_WEAK_REFERENCEABLE (CallableObject)
    };

    class CallableObjectManager
    {
    public:
        CallableObjectManager() = default;
        virtual ~CallableObjectManager();

        /** Keeps the object until the next compilation (once). Message or scripting thread. */
        void registerCallableObject (juce::ReferenceCountedObject* o);

        /** Forgets every kept object. */
        void clearCallableObjects();

        juce::ReferenceCountedArray<juce::ReferenceCountedObject> getCallableObjects() const;

        //==============================================================================
        /** Lists a live callable (weakly, once; null is ignored). Scripting thread. */
        void addCallableObject (CallableObject* c);

        /** Drops every entry of that callable; with null, every entry whose callable is gone.
            The others keep their order. Scripting thread. */
        void removeCallableObject (CallableObject* c);

        /** The listed callables that still exist, in order. */
        juce::Array<CallableObject*> getRegisteredCallables() const;
        int getNumRegistryEntries() const noexcept { return registry.size(); }

        /** Told (true) at the start of every compilation. */
        LambdaBroadcaster<bool> callableObjectBroadcaster;

    private:
        juce::ReferenceCountedArray<juce::ReferenceCountedObject, juce::CriticalSection> objects;
        juce::Array<juce::WeakReference<CallableObject>> registry;
    };
};

} // namespace vezu
