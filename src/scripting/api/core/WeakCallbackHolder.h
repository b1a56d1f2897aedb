// Script functions that native objects keep and call later (timers, paint routines, broadcasters,
// preset and automation callbacks), the interface of everything callable that way, and the
// registry of live callables that one script processor keeps.
//
// Design: a holder refers to its function and to the engine that made it weakly, so holding a
// callback never keeps a recompiled script alive; calls into a replaced engine do nothing and
// say so. Asynchronous calls queue a copy of the holder with its own arguments as a job of the
// scripting thread pool, so the owner may call again or go away while jobs wait.
#pragma once

#include "engine/scripting/ScriptJobTarget.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vezu
{

class WeakCallbackHolder : public ScriptingObject
{
public:
    /** Implemented by everything a script can hand to native code as a callback. */
    class CallableObject
    {
    public:
        virtual ~CallableObject();

        /** Runs the callable in the engine; the value goes to returnValue when one is given.
            The default calls the engine's callExternalFunction with this object as the function
            and gives that call's result; without an engine nothing runs and the result is
            success. */
        virtual juce::Result call (VezuJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                                   juce::var* returnValue);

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

        /** Where the callable was defined, for the debugger; empty when it does not know. */
        virtual DebugableObjectBase::Location getDefinitionLocation() const { return {}; }

        /** The callable as a counted object (null when it is none). */
        juce::ReferenceCountedObject* asReferenceCountedObject();

    private:
        juce::ReferenceCountedObject* asObject = nullptr;
        bool asObjectLookedUp = false;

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

    //==============================================================================
    /** Takes the processor's current engine and, when the value is callable, the callable with
        its captured locals. A function written inline in the call (one without a name, or whose
        only owner is the value passed in) is kept alive by the holder; a named one is not. A parent
        object lists the callback for the debugger. Scripting or message thread. */
    WeakCallbackHolder (JavascriptProcessor* processor, ApiClass* parentObject, const juce::var& callback,
                        int expectedNumArguments);

    /** Copies take new references to the same targets and start with an empty name. */
    WeakCallbackHolder (const WeakCallbackHolder& other);

    /** As the copy, and takes over the other's pending arguments. */
    WeakCallbackHolder (WeakCallbackHolder&& other);

    /** Takes the other's targets, flag and this-objects and swaps the pending arguments; keeps
        its own name and processor. */
    WeakCallbackHolder& operator= (WeakCallbackHolder&& other);
    WeakCallbackHolder& operator= (const WeakCallbackHolder& other);

    ~WeakCallbackHolder() override;

    //==============================================================================
    /** Calls the function on the calling thread and gives its result (a script error is a
        failure). When the engine or the function is gone (a gone engine also clears the holder),
        or the holder holds no function, nothing is called and the result is success. */
    juce::Result callSync (const juce::var::NativeFunctionArgs& args, juce::var* returnValue = nullptr);

    /** callSync with this holder's "this" (getThisObject). */
    juce::Result callSyncWithArgs (const juce::var* arguments, int numArguments, juce::var* returnValue = nullptr);

    /** Queues the call as a scripting-thread job ("High Priority Callbacks" when high priority,
        else "Low Priority Callbacks"); the pool runs it at once where its rules say so. Any
        count of arguments is queued as given. Nothing happens when the function or the
        processor is gone. */
    void call (const juce::var::NativeFunctionArgs& args);

    /** As call; the queued call is dropped when the flag reads false by the time it would run
        (its sender went away meanwhile). */
    void callWhileLive (const juce::var::NativeFunctionArgs& args, std::shared_ptr<const std::atomic<bool>> live);
    void callWithArgs (const juce::var* arguments, int numArguments);
    void callWithVar (const juce::var& value);
    void callWithString (const juce::String& value);
    void callWithBool (bool value);

    /** Queues a call without arguments unless the last one queued with the same flag has not
        run yet (the flag is set while it waits): a slow callback cannot flood the queue. A
        job the pool drops clears the flag too. False when nothing was queued. */
    bool callUnlessPending (const std::shared_ptr<std::atomic<bool>>& pendingFlag);

    /** The body of a queued copy: callSyncWithArgs with the pending arguments. */
    juce::Result runAsJob (JavascriptProcessor* processor);

    //==============================================================================
    /** The strongly held this-object when it holds an object, else the weak one while it
        exists, else void. */
    juce::var getThisObject() const;

    /** A weak this-object (it must be a debuggable object; anything else clears it). */
    void setThisObject (juce::ReferenceCountedObject* object);

    /** A this-object the holder keeps alive. */
    void setThisObjectRefCounted (const juce::var& value);

    /** A weak this-object of any reference-counted, weak-referenceable kind (an object that owns
        the holder, which a strong one would keep alive for ever). */
    template <class T> void setWeakThisObject (T* object)
    {
        juce::WeakReference<T> weak (object);
        weakThisObject = [weak]() -> juce::var
        {
            if (auto* o = weak.get())
                return juce::var (static_cast<juce::ReferenceCountedObject*> (o));

            return {};
        };
    }

    /** Whether the value's object is the held callable (a gone callable matches any value that
        is not callable). */
    bool matches (const juce::var& value) const;

    /** Keeps the callable alive from now on (when it allows that). */
    void incRefCount();

    /** Drops the engine, the callable, the weak this-object, the pending arguments and the
        counted reference; the name, captured locals and the strong this-object stay. */
    void clear();

    /** While the callable exists: takes the name and tells the callable which object calls it. */
    void addAsSource (DebugableObjectBase* source, const juce::String& name);

    /** A "Callback" entry named "%PARENT%." + memberName for the callable, or an empty
        "Constant" entry once it is gone. */
    DebugInformationBase::Ptr createDebugObject (const juce::String& memberName) const;

    //==============================================================================
    bool isValid() const noexcept { return callable != nullptr && engine != nullptr; }
    bool isRealtimeSafe() const { return callable != nullptr && callable->isRealtimeSafe(); }
    void setHighPriority (bool shouldBeHighPriority) noexcept { highPriority = shouldBeHighPriority; }
    bool isHighPriority() const noexcept { return highPriority; }
    int getNumExpectedArgs() const noexcept { return numExpectedArgs; }
    const juce::Identifier& getName() const noexcept { return name; }
    CallableObject* getCallable() const noexcept { return callable.get(); }
    const juce::Array<juce::var>& getPendingArguments() const noexcept { return pendingArguments; }

    /** Whether the holder keeps its function alive. */
    bool holdsStrongReference() const noexcept { return strongReference.isObject(); }

private:
    void copyTargetsFrom (const WeakCallbackHolder& other);

    juce::Identifier name;
    bool highPriority = false;
    int numExpectedArgs = 0;
    juce::Array<juce::var> pendingArguments;
    juce::var strongReference;
    juce::NamedValueSet capturedLocals;
    juce::WeakReference<CallableObject> callable;
    juce::WeakReference<DebugableObjectBase> thisObject;
    juce::var strongThisObject;
    std::function<juce::var()> weakThisObject;
    juce::WeakReference<VezuJavascriptEngine> engine;
    juce::WeakReference<ScriptJobTarget> processorTarget;
};

} // namespace vezu
