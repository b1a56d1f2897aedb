/*
 * Runs script functions on behalf of native code, either at once or as jobs of the scripting
 * thread pool. The queueing methods end in callWhileLive or callUnlessPending, which move a copy
 * of the holder into a job; the job passes through runAsJob and callSyncWithArgs to callSync,
 * where the function is looked up and called. The function is tested when a call is queued and
 * again when it runs, because its weak reference can become null in between. A call that finds its
 * engine or function gone counts as success.
 */
#include "scripting/api/core/WeakCallbackHolder.h"
#include "control/ModuleHost.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

//==============================================================================
juce::Result WeakCallbackHolder::CallableObject::call (VezuJavascriptEngine* engine,
                                                       const juce::var::NativeFunctionArgs& args,
                                                       juce::var* returnValue)
{
    auto* self = asReferenceCountedObject();

    // A recompile replaces the engine: a call that outlived it is no fault of the script.
    if (engine == nullptr || self == nullptr)
        return juce::Result::ok();

    auto result = juce::Result::ok();
    auto value = engine->callExternalFunction (juce::var (self), args, &result);

    // The value is handed over even when the call failed, so callers must look at the result
    // before they use it.
    if (returnValue != nullptr)
        *returnValue = std::move (value);

    return result;
}

// CallableObject does not derive from ReferenceCountedObject, so this is a cross cast that
// succeeds only if the concrete class derives from both. The separate flag lets a null outcome be
// cached too. A first call while the object is still being constructed could cache null for good.
juce::ReferenceCountedObject* WeakCallbackHolder::CallableObject::asReferenceCountedObject()
{
    if (!asObjectLookedUp)
    {
        asObject = dynamic_cast<juce::ReferenceCountedObject*> (this);
        asObjectLookedUp = true;
    }

    return asObject;
}

//==============================================================================
namespace
{
// Gives null for values that hold no object and for objects of other kinds, so callers need no
// type check of their own.
WeakCallbackHolder::CallableObject* callableOf (const juce::var& v)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (v.getObject());
}
} // namespace

WeakCallbackHolder::WeakCallbackHolder (JavascriptProcessor* p, ApiClass* parentObject, const juce::var& callback,
                                        int expectedNumArguments)
    : ScriptingObject (p), numExpectedArgs (expectedNumArguments)
{
    if (parentObject != nullptr)
        parentObject->addDebugChildObject (callback);

    // Without a processor both references stay null: callSync then clears the holder and reports
    // success, and the queueing methods return early.
    if (p != nullptr)
    {
        processorTarget = static_cast<ScriptJobTarget*> (p);
        engine = p->getScriptEngine();
    }

    if (auto* c = callableOf (callback))
    {
        callable = c;
        // With true the function writes its captured values into this holder's own set; callSync
        // hands them back with false just before a call.
        c->storeCapturedLocals (capturedLocals, true);

        // A function written inline in the call dies with the call (or with the code piece
        // whose tree holds it): the holder keeps it. Such a function has no name; one whose only
        // owner is the value passed in is one too.
        if (c->allowRefCount() && (callback.getObject()->getReferenceCount() == 1 || c->getName().isNull()))
            strongReference = callback;
    }
}

WeakCallbackHolder::WeakCallbackHolder (const WeakCallbackHolder& other)
    : ScriptingObject (other.getScriptProcessor()), pendingArguments (other.pendingArguments)
{
    copyTargetsFrom (other);
}

WeakCallbackHolder::WeakCallbackHolder (WeakCallbackHolder&& other) : ScriptingObject (other.getScriptProcessor())
{
    // The targets are copied, not moved, so the source can still be called afterwards; only its
    // pending arguments leave it.
    copyTargetsFrom (other);
    pendingArguments.swapWith (other.pendingArguments);
}

WeakCallbackHolder& WeakCallbackHolder::operator= (WeakCallbackHolder&& other)
{
    if (this != &other)
    {
        copyTargetsFrom (other);
        pendingArguments.swapWith (other.pendingArguments);
    }

    return *this;
}

WeakCallbackHolder& WeakCallbackHolder::operator= (const WeakCallbackHolder& other)
{
    if (this != &other)
    {
        copyTargetsFrom (other);
        pendingArguments = other.pendingArguments;
    }

    return *this;
}

WeakCallbackHolder::~WeakCallbackHolder()
{
    clear();
}

void WeakCallbackHolder::copyTargetsFrom (const WeakCallbackHolder& other)
{
    callable = other.callable;
    numExpectedArgs = other.numExpectedArgs;
    highPriority = other.highPriority;
    strongReference = other.strongReference;
    engine = other.engine;
    strongThisObject = other.strongThisObject;
    thisObject = other.thisObject;
    weakThisObject = other.weakThisObject;
    capturedLocals = other.capturedLocals;

    // A holder keeps the job target it already has. In the constructors the reference is still
    // null, so the other's target is taken; in an assignment that happens only if this holder
    // never had one or its target is gone.
    if (processorTarget == nullptr)
        processorTarget = other.processorTarget;
}

//==============================================================================
juce::Result WeakCallbackHolder::callSync (const juce::var::NativeFunctionArgs& args, juce::var* returnValue)
{
    // The weak reference turns null once the engine made for this callback is deleted; the holder
    // never looks up the processor's newer engine.
    auto* e = engine.get();

    // Left over from before a recompile (or holding nothing callable): nothing to call and
    // nothing to report.
    if (e == nullptr || e->getRootObject() == nullptr)
    {
        clear();
        return juce::Result::ok();
    }

    auto* c = callable.get();

    if (c == nullptr)
        return juce::Result::ok();

    // Keeps the function while it runs, even if the call drops every other owner.
    const juce::var keepAlive (c->asReferenceCountedObject());

    // Must come before the call, since the function reads its captured values while it runs.
    if (!capturedLocals.isEmpty())
        c->storeCapturedLocals (capturedLocals, false);

    return c->call (e, args, returnValue);
}

juce::Result WeakCallbackHolder::callSyncWithArgs (const juce::var* arguments, int numArguments, juce::var* returnValue)
{
    const auto thisValue = getThisObject();
    return callSync (juce::var::NativeFunctionArgs (thisValue, arguments, numArguments), returnValue);
}

void WeakCallbackHolder::call (const juce::var::NativeFunctionArgs& args)
{
    callWhileLive (args, nullptr);
}

void WeakCallbackHolder::callWhileLive (const juce::var::NativeFunctionArgs& args,
                                        std::shared_ptr<const std::atomic<bool>> live)
{
    auto* target = processorTarget.get();

    if (callable == nullptr || target == nullptr || target->isDetachedFromScriptJobs())
        return;

    auto* processor = getScriptProcessor();
    auto* mc = processor != nullptr ? processor->getScriptMainController() : nullptr;

    if (mc == nullptr)
        return;

    // The job needs its own holder and arguments, as the caller's array may be gone when it runs.
    // Calls with 1 and then 2 leave two jobs holding [1] and [2]. clearQuick first removes
    // arguments copied along from this holder.
    WeakCallbackHolder copy (*this);
    copy.pendingArguments.clearQuick();
    copy.pendingArguments.addArray (args.arguments, args.numArguments);

    const auto type = highPriority ? JavascriptThreadPool::Task::HighPriorityCallback
                                   : JavascriptThreadPool::Task::LowPriorityCallback;

    try
    {
        hostOf (mc)->getJavascriptThreadPool().addJob (
            type, target,
            [copy = std::move (copy), live = std::move (live)] (JavascriptProcessor* p) mutable
            {
                // Read when the job runs, not when it is queued. A null flag means the call has no
                // such condition.
                if (live != nullptr && !live->load())
                    return juce::Result::ok();

                return copy.runAsJob (p);
            });
    }
    catch (const juce::String&)
    {
        // A job the pool ran at once threw past its own handling: the caller is not a script.
    }
}

bool WeakCallbackHolder::callUnlessPending (const std::shared_ptr<std::atomic<bool>>& pendingFlag)
{
    auto* target = processorTarget.get();

    if (pendingFlag == nullptr || callable == nullptr || target == nullptr || target->isDetachedFromScriptJobs())
        return false;

    auto* processor = getScriptProcessor();
    auto* mc = processor != nullptr ? processor->getScriptMainController() : nullptr;

    // The exchange stands last so that the flag is set only once the other checks have passed; set
    // earlier, a refused call would leave it true with no job to clear it. With two requests in a
    // row, the first reads false and queues, the second reads true and returns false.
    if (mc == nullptr || pendingFlag->exchange (true))
        return false;

    // Clears the flag when the job has run or was dropped without running.
    struct FlagReset
    {
        explicit FlagReset (std::shared_ptr<std::atomic<bool>> f) : flag (std::move (f)) {}
        ~FlagReset() { flag->store (false); }
        std::shared_ptr<std::atomic<bool>> flag;
    };

    // Shared, so that copies of the job refer to one reset object; a reset held by value would
    // clear the flag whenever a temporary copy was destroyed.
    auto reset = std::make_shared<FlagReset> (pendingFlag);
    WeakCallbackHolder copy (*this);
    copy.pendingArguments.clearQuick();

    const auto type = highPriority ? JavascriptThreadPool::Task::HighPriorityCallback
                                   : JavascriptThreadPool::Task::LowPriorityCallback;

    try
    {
        hostOf (mc)->getJavascriptThreadPool().addJob (type, target,
                                                       [copy = std::move (copy), reset] (JavascriptProcessor* p) mutable
                                                       {
                                                           // Cleared before the callback starts, so that a
                                                           // request made while it runs is not refused.
                                                           reset->flag->store (false);
                                                           return copy.runAsJob (p);
                                                       });
    }
    catch (const juce::String&)
    {
    }

    return true;
}

void WeakCallbackHolder::callWithArgs (const juce::var* arguments, int numArguments)
{
    // The empty this value is not queued: callWhileLive copies only the arguments, and the job
    // asks getThisObject when it runs.
    call (juce::var::NativeFunctionArgs (juce::var(), arguments, numArguments));
}

void WeakCallbackHolder::callWithVar (const juce::var& value)
{
    callWithArgs (&value, 1);
}

void WeakCallbackHolder::callWithString (const juce::String& value)
{
    callWithVar (juce::var (value));
}

void WeakCallbackHolder::callWithBool (bool value)
{
    callWithVar (juce::var (value));
}

juce::Result WeakCallbackHolder::runAsJob (JavascriptProcessor*)
{
    // The processor passed by the pool is not used; the call goes to the engine the holder took
    // when it was made, so a job that outlives that engine does nothing.
    return callSyncWithArgs (pendingArguments.getRawDataPointer(), pendingArguments.size());
}

//==============================================================================
juce::var WeakCallbackHolder::getThisObject() const
{
    if (strongThisObject.isObject())
        return strongThisObject;

    // The weak reference is to a debuggable object, which need not be reference counted; if the
    // cast fails or the object is gone, the next source is tried.
    if (auto* o = dynamic_cast<juce::ReferenceCountedObject*> (thisObject.get()))
        return juce::var (o);

    if (weakThisObject)
        return weakThisObject();

    return {};
}

void WeakCallbackHolder::setThisObject (juce::ReferenceCountedObject* object)
{
    thisObject = dynamic_cast<DebugableObjectBase*> (object);
}

void WeakCallbackHolder::setThisObjectRefCounted (const juce::var& value)
{
    // A value that is no object, such as 5 or void, is stored but passed over by getThisObject, so
    // passing void removes an earlier object.
    strongThisObject = value;
}

bool WeakCallbackHolder::matches (const juce::var& value) const
{
    return callableOf (value) == callable.get();
}

void WeakCallbackHolder::incRefCount()
{
    if (auto* c = callable.get(); c != nullptr && c->allowRefCount())
        if (auto* o = c->asReferenceCountedObject())
            strongReference = juce::var (o);
}

void WeakCallbackHolder::clear()
{
    engine = nullptr;
    callable = nullptr;
    thisObject = nullptr;
    weakThisObject = nullptr;
    pendingArguments.clear();
    // Released last, because this can delete the function; by then the holder no longer refers to
    // it.
    strongReference = juce::var();
}

void WeakCallbackHolder::addAsSource (DebugableObjectBase* source, const juce::String& sourceName)
{
    auto* c = callable.get();

    if (c == nullptr)
        return;

    // An Identifier must not be built from an empty string, so an empty name becomes the null
    // identifier.
    name = sourceName.isNotEmpty() ? juce::Identifier (sourceName) : juce::Identifier();

    if (auto* e = engine.get())
        e->addCallbackSource (source, [] (DebugInformationBase::Ptr) {});

    c->addAsSource (source, name);
}

DebugInformationBase::Ptr WeakCallbackHolder::createDebugObject (const juce::String& memberName) const
{
    static constexpr int callbackType = 5;
    static constexpr int constantType = 2;

    if (auto* c = callable.get())
    {
        const auto entryName = "%PARENT%." + memberName;

        // A callable that is itself debuggable is shown through its own object, under the entry
        // name; for others the entry is filled by hand. A member name of onClick gives
        // %PARENT%.onClick.
        if (auto* d = dynamic_cast<DebugableObjectBase*> (c))
            return new ObjectDebugInformationWithCustomName (d, callbackType, entryName);

        auto* info = new SettableDebugInfo();
        info->type = callbackType;
        info->name = entryName;
        info->category = DebugInformation::getTextForTypeNumber (callbackType);
        info->value = c->getName().toString();
        info->dataType = "function";
        return info;
    }

    return new DebugInformation (constantType);
}

} // namespace vezu
