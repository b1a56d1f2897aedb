/*
 * Keeps one value per argument and passes changes on to a list of targets sorted by falling
 * priority. Most messages go through dispatchMessage, which compares them with the last values,
 * stores them and then delivers at once or through a job in the script thread pool; a dot
 * assignment writes a single value and delivers directly. A value lives either in lastValues,
 * guarded by valueLock, or as an atomic word in plainValues, and a word other than noPlainValue
 * wins. While deliveryDepth is above zero, removed targets are just marked, and the last delivery
 * to end deletes them.
 */
#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "runtime/threading/InstalledFunction.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/broadcasters/ScriptBroadcasterForwarding.h"
#include "scripting/api/broadcasters/ScriptBroadcasterTargets.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cstring>

namespace vezu::ScriptingObjects
{

//==============================================================================
juce::Result ScriptBroadcaster::ListenerBase::callItem (TargetBase* target)
{
    const auto numCalls = getNumInitialCalls();

    for (int i = 0; i < numCalls; ++i)
    {
        const auto args = getInitialArgs (i);

        // An empty argument list means this initial call has nothing to send, so the target is not
        // called for it.
        if (args.isEmpty())
            continue;

        if (auto r = target->callSync (args); r.failed())
            return r;
    }

    return juce::Result::ok();
}

// The metadata is read with the check on, but a missing id does not stop construction: the failure
// stays in metadata.result until initialiseItem reports it.
ScriptBroadcaster::TargetBase::TargetBase (const juce::var& object, const juce::var& callback,
                                           const juce::var& metadataValue, const juce::Identifier& mapView)
    : ItemBase (Metadata::fromVar (metadataValue, true), mapView), obj (object)
{
    // The location comes from the callback, not from the object. A callback that is no debugable
    // object leaves both location fields as they were initialised.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (callback.getObject()))
    {
        const auto l = d->getLocation();
        locationFile = l.fileName;
        locationCharPosition = l.charNumber;
    }
}

juce::Array<juce::var> ScriptBroadcaster::TargetBase::createChildArray() const
{
    if (auto* a = obj.getArray())
        return *a;

    // A single object is wrapped, so callers can loop over the result without asking which form
    // the script used.
    return { obj };
}

//==============================================================================
ScriptBroadcaster::ScriptBroadcaster (JavascriptProcessor* p, const juce::var& defaults) : ConstScriptingObject (p, 0)
{
    // The weak-reference anchor is made on first use: made here, the threads that later take
    // references (a realtime send, a queued delivery, a debugger) only read it.
    const juce::WeakReference<ScriptBroadcaster> anchor (this);

    registerMethods();

    // Without a processor ownerTarget stays empty, and queueAsyncDelivery then returns without
    // adding a job.
    if (p != nullptr)
    {
        ownerTarget = static_cast<ScriptJobTarget*> (p);
        p->addCallableObject (this);
    }

    // The number of default values fixes the argument count, so this must run before the arrays
    // below are sized.
    readDefaultValues (defaults);
    lastValues = defaultValues;

    const int n = defaultValues.size();
    // At least one slot is allocated even with no arguments. The words start as noPlainValue, so
    // that reads fall through to lastValues until something is written in place.
    plainValues.calloc ((size_t) juce::jmax (1, n));

    for (int i = 0; i < n; ++i)
        plainValues[i].store (noPlainValue);

    // Sized once here, so that sendRealtime can overwrite the elements without growing the array.
    realtimeArgs.insertMultiple (0, {}, n);
}

ScriptBroadcaster::~ScriptBroadcaster()
{
    // The timer and the delayed call both lead back into this object, so they are stopped before
    // its sources and targets go.
    stopTimer();
    retireDelayedCall (std::move (pendingDelayedCall));

    sources.clear();
    targets.clear();

    if (auto* t = ownerTarget.get(); t != nullptr && !t->isDetachedFromScriptJobs())
        if (auto* p = getScriptProcessor())
            p->removeCallableObject (this);

    // From here on weak references, such as the one held by a queued delivery, read as null.
    masterReference.clear();
}

// Accepts four forms. An object with both "id" and "args" gives metadata plus arguments; any other
// object maps names to defaults, so {a: 1, b: 2} makes two arguments; an array lists names whose
// defaults are void; anything else is the default of one unnamed argument.
void ScriptBroadcaster::readDefaultValues (const juce::var& dv)
{
    auto addFromObject = [this] (const juce::var& o)
    {
        if (auto* d = o.getDynamicObject())
        {
            for (const auto& p : d->getProperties())
            {
                argumentIds.add (p.name);
                defaultValues.add (p.value);
            }
        }
    };

    auto addFromArray = [this] (const juce::var& a)
    {
        for (const auto& name : *a.getArray())
        {
            const auto text = name.toString();
            // An empty name still adds a null identifier, which keeps argumentIds and
            // defaultValues aligned by index.
            argumentIds.add (text.isNotEmpty() ? juce::Identifier (text) : juce::Identifier());
            defaultValues.add (juce::var());
        }
    };

    auto* d = dv.getDynamicObject();

    if (d != nullptr && d->hasProperty ("id") && d->hasProperty ("args"))
    {
        metadata = Metadata::fromVar (dv, true);
        const auto args = d->getProperty ("args");

        if (args.isArray())
            addFromArray (args);
        else if (args.getDynamicObject() != nullptr)
            addFromObject (args);
    }
    else if (d != nullptr)
    {
        addFromObject (dv);
    }
    else if (dv.isArray())
    {
        addFromArray (dv);
    }
    else
    {
        // No name is added here, so argumentIds stays empty and the argument cannot be reached by
        // dot access.
        defaultValues.add (dv);
    }
}

//==============================================================================
// Plain data written in place fits one atomic word: doubles as they are (every NaN as the one
// quiet NaN), and ints, 48-bit int64s, booleans, void and undefined in NaN patterns no double
// takes after that.
namespace
{
constexpr juce::uint64 tagInt = 0xfff9ull << 48, tagBool = 0xfffaull << 48, tagInt64 = 0xfffbull << 48,
                       tagVoid = 0xfffcull << 48, payloadMask = (1ull << 48) - 1;
// A 48-bit two's complement payload holds -2^47 to 2^47 - 1. Larger int64s are refused by
// encodePlain and are stored under the lock instead.
constexpr juce::int64 int64Limit = (juce::int64) 1 << 47;

/** juce::var reads void as 0, false and "": a first value of any of them must still count as
    news against "no value yet". */
bool differs (const juce::var& a, const juce::var& b)
{
    // Void and undefined count as the same: void against undefined is no change, while void
    // against 0 is one.
    const auto noValue = [] (const juce::var& v) { return v.isVoid() || v.isUndefined(); };

    if (noValue (a) || noValue (b))
        return noValue (a) != noValue (b);

    return a != b;
}
} // namespace

// Returns false for strings, arrays, objects and int64s beyond 48 bits, leaving word untouched. An
// int passes through an unsigned 32-bit type so that its sign cannot spill into the tag: -1
// becomes 0xfff90000ffffffff.
bool ScriptBroadcaster::encodePlain (const juce::var& v, juce::uint64& word) noexcept
{
    if (v.isBool())
        word = tagBool | ((bool) v ? 1u : 0u);
    else if (v.isInt())
        word = tagInt | (juce::uint32) (int) v;
    else if (v.isInt64())
    {
        const auto i = (juce::int64) v;

        if (i >= int64Limit || i < -int64Limit)
            return false;

        word = tagInt64 | ((juce::uint64) i & payloadMask);
    }
    else if (v.isDouble())
    {
        const auto d = (double) v;

        // A NaN may carry arbitrary payload bits that look like one of the tags, so all of them
        // collapse into one pattern that decodePlain reads as a double.
        if (std::isnan (d))
            word = 0x7ff8000000000000ull;
        else
            std::memcpy (&word, &d, sizeof (d));
    }
    else if (v.isVoid())
        word = tagVoid;
    else if (v.isUndefined())
        word = tagVoid | 1u;
    else
        return false;

    return true;
}

juce::var ScriptBroadcaster::decodePlain (juce::uint64 word)
{
    // The top 16 bits select the type, and the lower 48 are the payload.
    switch (word & ~payloadMask)
    {
    case tagInt:
        return (int) (juce::uint32) word;
    case tagBool:
        return (word & 1u) != 0;
    case tagInt64:
    {
        auto i = (juce::int64) (word & payloadMask);

        // Restores the sign that masking removed: -1 is stored as payload 2^48 - 1, which is not
        // below the limit, and subtracting 2^48 gives -1 again.
        if (i >= int64Limit)
            i -= (juce::int64) 1 << 48;

        return i;
    }
    case tagVoid:
        return (word & 1u) != 0 ? juce::var::undefined() : juce::var();
    // Any pattern without a tag is a double stored bit for bit.
    default:
    {
        double d;
        std::memcpy (&d, &word, sizeof (d));
        return d;
    }
    }
}

// The caller must hold valueLock, since the fallback reads lastValues, which a writer may swap.
// The index check comes first because plainValues has slots just for the declared arguments;
// JUCE's operator[] gives a void value for an index out of range.
juce::var ScriptBroadcaster::readValueUnlocked (int index) const
{
    if (juce::isPositiveAndBelow (index, defaultValues.size()))
        if (const auto w = plainValues[index].load (std::memory_order_acquire); w != noPlainValue)
            return decodePlain (w);

    return lastValues[index];
}

juce::var ScriptBroadcaster::readValue (int index) const
{
    SimpleReadWriteLock::ScopedReadLock sl (valueLock);
    return readValueUnlocked (index);
}

// The lock keeps lastValues in place while it is copied. Plain words are stored without that lock,
// so the copy is consistent per value, not across all arguments.
juce::Array<juce::var> ScriptBroadcaster::getLastValues() const
{
    SimpleReadWriteLock::ScopedReadLock sl (valueLock);
    juce::Array<juce::var> copy;
    copy.ensureStorageAllocated (lastValues.size());

    for (int i = 0; i < lastValues.size(); ++i)
        copy.add (readValueUnlocked (i));

    return copy;
}

void ScriptBroadcaster::writeInPlace (int index, const juce::var& value)
{
    if (!juce::isPositiveAndBelow (index, defaultValues.size()))
        return;

    // Plain values take this path without a lock or an allocation. Others, such as strings, need
    // the write lock below.
    if (juce::uint64 word; encodePlain (value, word))
    {
        plainValues[index].store (word, std::memory_order_release);
        return;
    }

    SimpleReadWriteLock::ScopedWriteLock sl (valueLock);

    if (index < lastValues.size())
        lastValues.getReference (index) = value;

    // A word left from an earlier number would hide the new value, because readValueUnlocked looks
    // at the word first.
    plainValues[index].store (noPlainValue, std::memory_order_release);
}

// The old values leave through newValues, so they are freed by the caller after the write lock has
// been released. The words are reset as well; otherwise earlier in-place writes would cover the
// new array.
void ScriptBroadcaster::replaceLastValues (juce::Array<juce::var>&& newValues)
{
    SimpleReadWriteLock::ScopedWriteLock sl (valueLock);
    lastValues.swapWith (newValues);

    for (int i = 0; i < defaultValues.size(); ++i)
        plainValues[i].store (noPlainValue, std::memory_order_release);
}

juce::String ScriptBroadcaster::getLastResult() const
{
    const juce::SpinLock::ScopedLockType sl (resultLock);
    return lastResult;
}

// An empty text stands for success. With mayWait false, as in realtime sends, a contested lock is
// skipped and the previous text stays.
void ScriptBroadcaster::setLastResult (const juce::Result& r, bool mayWait)
{
    if (mayWait)
    {
        const juce::SpinLock::ScopedLockType sl (resultLock);
        lastResult = r.getErrorMessage();
        return;
    }

    const juce::SpinLock::ScopedTryLockType sl (resultLock);

    if (sl.isLocked())
        lastResult = r.getErrorMessage();
}

//==============================================================================
juce::var ScriptBroadcaster::argumentOf (const juce::var& args, int index)
{
    // A value that is no array serves every index: with two arguments, 5 gives 5 and 5, while [5]
    // gives 5 and void.
    if (auto* a = args.getArray())
        return juce::isPositiveAndBelow (index, a->size()) ? a->getReference (index) : juce::var();

    return args;
}

void ScriptBroadcaster::dispatchMessage (const juce::var& args, bool isSync)
{
    if (forceSynchronous.load())
        isSync = true;

    // Realtime sends leave before the comparison below, so a repeated value is passed on again.
    if (isSync && realtimeMode.load())
    {
        sendRealtime (args);
        return;
    }

    const int n = defaultValues.size();
    juce::Array<juce::var> newValues;
    newValues.ensureStorageAllocated (n);
    bool changed = false;

    {
        // This scope must end before replaceLastValues, which takes the same lock for writing.
        SimpleReadWriteLock::ScopedReadLock sl (valueLock);

        for (int i = 0; i < n; ++i)
        {
            newValues.add (argumentOf (args, i));
            changed = changed || differs (newValues.getReference (i), readValueUnlocked (i));
        }
    }

    // An unchanged message ends here unless queue mode is on or resendLastMessage has raised
    // alwaysSend.
    if (!changed && !queueEnabled.load() && !alwaysSend.load())
        return;

    replaceLastValues (std::move (newValues));

    // The values are already stored at this point, so leaving the bypass can resend the newest
    // ones.
    if (bypassed.load())
        return;

    if (isSync)
        deliverNow();
    else
        queueAsyncDelivery();
}

void ScriptBroadcaster::deliverNow()
{
    // A listener's error stays in the last result and the map; the script goes on.
    setLastResult (deliver (nullptr));
}

void ScriptBroadcaster::sendRealtime (const juce::var& args)
{
    const int n = defaultValues.size();

    for (int i = 0; i < n; ++i)
        writeInPlace (i, argumentOf (args, i));

    // realtimeSender names the thread that may write realtimeArgs. A target that sends again on
    // that thread reuses the buffer, so targets the outer delivery has yet to call see the newer
    // values.
    const auto me = juce::Thread::getCurrentThreadId();
    const bool nested = realtimeSender.load() == me;
    auto expected = (juce::Thread::ThreadID) nullptr;

    if (nested || realtimeSender.compare_exchange_strong (expected, me))
    {
        for (int i = 0; i < n; ++i)
            realtimeArgs.getReference (i) = argumentOf (args, i);

        const auto r = deliver (&realtimeArgs);

        // The outermost send gives the buffer up. If a nested one did, another thread could
        // overwrite realtimeArgs while the outer delivery still reads it.
        if (!nested)
            realtimeSender.store (nullptr);

        setLastResult (r, false);
        return;
    }

    // Another thread delivers in realtime right now: this rare case copies.
    juce::Array<juce::var> own;

    for (int i = 0; i < n; ++i)
        own.add (argumentOf (args, i));

    setLastResult (deliver (&own), false);
}

void ScriptBroadcaster::queueAsyncDelivery()
{
    auto* target = ownerTarget.get();
    auto* p = getScriptProcessor();
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;

    if (target == nullptr || mc == nullptr || target->isDetachedFromScriptJobs())
        return;

    // In queue mode each message adds a job with its own copy of the values; otherwise one pending
    // job stands for all. After quick sends of 1, 2 and 3, three jobs carry one value each in the
    // first case, and a single job reads 3 in the second.
    const bool queued = queueEnabled.load();

    if (!queued && asyncPending.exchange (true))
        return; // the pending job delivers the newest values

    // A job the pool drops without running must not leave the flag set for good.
    struct PendingGuard
    {
        PendingGuard (ScriptBroadcaster* b, bool owns) : broadcaster (b), ownsFlag (owns) {}
        ~PendingGuard()
        {
            if (ownsFlag && !ran)
                if (auto* b = broadcaster.get())
                    b->asyncPending.store (false);
        }

        juce::WeakReference<ScriptBroadcaster> broadcaster;
        const bool ownsFlag;
        bool ran = false;
    };

    // Shared, because the job's function object may be copied; the guard's destructor runs when
    // the last copy goes, whether or not the job ran.
    auto guard = std::make_shared<PendingGuard> (this, !queued);
    juce::Array<juce::var> ownValues;

    if (queued)
        ownValues = getLastValues();

    hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, target,
                                                   [guard, ownValues, queued] (JavascriptProcessor*) -> juce::Result
                                                   {
                                                       auto* b = guard->broadcaster.get();
                                                       // Set before any return, so that the destructor
                                                       // leaves the flag alone: once the job has cleared
                                                       // it, a later job may have raised it again.
                                                       guard->ran = true;

                                                       if (b == nullptr)
                                                           return juce::Result::fail ("dangling listener");

                                                       // Cleared before the values are read: a message accepted from
                                                       // now on queues again. Cleared after the delivery, a value set
                                                       // while the targets run would find the flag up, add no job and
                                                       // never reach them.
                                                       if (guard->ownsFlag)
                                                           b->asyncPending.store (false);

                                                       // Queue mode is looked at again when the job runs.
                                                       // If it was turned off meanwhile, the newest values
                                                       // are sent instead of the copy.
                                                       return queued && b->queueEnabled.load()
                                                                  ? b->sendToTargets (ownValues)
                                                                  : b->deliver (nullptr);
                                                   });
}

juce::Result ScriptBroadcaster::sendToTargets (const juce::Array<juce::var>& args)
{
    return deliver (&args);
}

// Counts running deliveries, including those started from inside a target's callback. No target is
// deleted until the outermost one ends, as an outer loop may still hold a pointer to it.
struct ScriptBroadcaster::ScopedDelivery
{
    explicit ScopedDelivery (ScriptBroadcaster& b) : owner (b) { owner.deliveryDepth.fetch_add (1); }

    ~ScopedDelivery()
    {
        // fetch_sub returns the value before the subtraction, so 1 means that this was the last
        // running delivery.
        if (owner.deliveryDepth.fetch_sub (1) == 1)
            owner.purgeRemovedTargets();
    }

    ScriptBroadcaster& owner;
};

// Runs backwards, so that a removal does not shift the entries still to be looked at.
void ScriptBroadcaster::purgeRemovedTargets()
{
    for (int i = targets.size(); --i >= 0;)
        if (targets.getUnchecked (i)->removed)
            targets.remove (i);
}

// Null means the stored values are sent, anything else is sent as given. One missing, void or
// undefined argument stops the delivery and still counts as success: with two arguments, [5]
// reaches no target.
juce::Result ScriptBroadcaster::deliver (const juce::Array<juce::var>* explicitArgs)
{
    const int n = defaultValues.size();

    if (explicitArgs != nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            if (i >= explicitArgs->size())
                return juce::Result::ok();

            const auto& v = explicitArgs->getReference (i);

            if (v.isVoid() || v.isUndefined())
                return juce::Result::ok();
        }
    }
    else
    {
        // The lock is released before the targets run, since a callback may set a value and so
        // need the same lock for writing.
        SimpleReadWriteLock::ScopedReadLock sl (valueLock);

        for (int i = 0; i < n; ++i)
            if (const auto v = readValueUnlocked (i); v.isVoid() || v.isUndefined())
                return juce::Result::ok();
    }

    const ScopedDelivery delivery (*this);

    if (realtimeMode.load())
    {
        // In realtime mode one set of arguments serves all targets, and explicit arguments are
        // used without copying.
        juce::Array<juce::var> current;

        if (explicitArgs == nullptr)
            current = getLastValues();

        const auto& args = explicitArgs != nullptr ? *explicitArgs : current;

        // The size is read again on each round, so the loop copes with a callback that adds
        // targets.
        for (int i = 0; i < targets.size(); ++i)
        {
            auto* t = targets.getUnchecked (i);

            if (t->removed)
                continue;

            auto r = t->callSync (args);

            if (r.failed())
            {
                errorBroadcaster.sendMessage (juce::sendNotificationAsync, t, r.getErrorMessage());
                return r;
            }
        }

        return juce::Result::ok();
    }

    for (int i = 0; i < targets.size(); ++i)
    {
        auto* t = targets.getUnchecked (i);

        if (t->removed)
            continue;

        // Stored values are fetched again for each target, so a value set by one target's callback
        // reaches the targets after it.
        const auto copy = explicitArgs != nullptr ? *explicitArgs : getLastValues();
        auto r = t->callSync (copy);

        // The first failing target ends the delivery, and those behind it are not called.
        if (r.failed())
        {
            errorBroadcaster.sendMessage (juce::sendNotificationAsync, t,
                                          metadata.id.toString() + ": " + r.getErrorMessage());
            return r;
        }
    }

    // Sources are told about a delivery only if no target failed, and not in realtime mode.
    for (int i = 0; i < sources.size(); ++i)
        sources.getUnchecked (i)->deliveryEnded (*this);

    return juce::Result::ok();
}

//==============================================================================
void ScriptBroadcaster::resendLastMessage (const juce::var& isSync)
{
    const bool sync = ApiHelpers::getDispatchType (isSync, false) == dispatch::sendNotificationSync;
    // The resent values equal the stored ones, so dispatchMessage would drop them without this
    // flag. It can be restored right after the call, since the comparison happens before any job
    // is queued.
    const bool previous = alwaysSend.exchange (true);
    dispatchMessage (juce::var (getLastValues()), sync || forceSynchronous.load());
    alwaysSend.store (previous);
}

void ScriptBroadcaster::setBypassed (bool shouldBeBypassed, bool sendMessageIfEnabled, bool resendSynchronously)
{
    if (shouldBeBypassed == bypassed.load())
        return;

    // Stored before the resend, which would otherwise stop at the bypass check in dispatchMessage.
    bypassed.store (shouldBeBypassed);

    if (!shouldBeBypassed && sendMessageIfEnabled)
        resendLastMessage (resendSynchronously);
}

void ScriptBroadcaster::reset()
{
    // The defaults go out as explicit arguments, so the stored values are left as they are. If a
    // default is void, as with an array of names, deliver sends nothing.
    sendToTargets (defaultValues);
}

void ScriptBroadcaster::sendMessageWithDelay (const juce::var& args, int delayMs)
{
    if (forceSynchronous.load())
    {
        dispatchMessage (args, true);
        return;
    }

    {
        const juce::ScopedLock sl (*delayLock);
        pendingDelayedArgs = args;
    }

    // Starting a running timer resets its countdown, and the arguments were just replaced: calls
    // at 0 ms and 50 ms with a delay of 100 lead to one message, at about 150 ms, with the second
    // arguments.
    startTimer (juce::jmax (1, delayMs));
}

void ScriptBroadcaster::timerCallback()
{
    // JUCE timers repeat until stopped, and this message is due once.
    stopTimer();
    juce::var args;

    {
        const juce::ScopedLock sl (*delayLock);
        args = pendingDelayedArgs;
    }

    dispatchMessage (args, false);
}

void ScriptBroadcaster::callWithDelay (int delayMs, const juce::var& argArray, const juce::var& function)
{
    // Without a function or an array it only cancels the pending call, as the broadcaster's
    // description gives it (no "argArray must be an array" error).
    std::unique_ptr<DelayedFunction> next;

    if (dynamic_cast<WeakCallbackHolder::CallableObject*> (function.getObject()) != nullptr && argArray.isArray())
        next = std::make_unique<DelayedFunction> (this, function, *argArray.getArray(), delayMs, juce::var());

    // Just the swap happens under the lock; cancelling and deleting the old call follow once it is
    // released.
    std::unique_ptr<DelayedFunction> old;

    {
        const juce::ScopedLock sl (*delayLock);
        old = std::move (pendingDelayedCall);
        pendingDelayedCall = std::move (next);
    }

    retireDelayedCall (std::move (old));
}

void ScriptBroadcaster::retireDelayedCall (std::unique_ptr<DelayedFunction> call)
{
    if (call == nullptr)
        return;

    {
        const juce::ScopedLock sl (*call->delayLock);
        call->cancel();
    }

    // Timers fire on the message thread: deleting there (outside the call's own callback)
    // cannot meet a firing one.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Returning here deletes the call on the spot, as the unique_ptr goes out of scope. Without a
    // message manager there is no queue to hand it to.
    if (mm == nullptr || (mm->isThisTheMessageThread() && !call->isInsideCallback()))
        return;

    // callAsync takes a std::function, which must be copyable, so a shared_ptr carries the call.
    // The lambda has no body: destroying it on the message thread is what deletes the call.
    std::shared_ptr<DelayedFunction> later (call.release());
    juce::MessageManager::callAsync ([later] {});
}

//==============================================================================
void ScriptBroadcaster::initialiseItem (ItemBase* item)
{
    // A failed metadata check is reported, but the item is kept and set up like any other.
    if (item->metadata.result.failed())
        errorBroadcaster.sendMessage (juce::sendNotificationAsync, item, item->metadata.result.getErrorMessage());

    if (bypassed.load())
        return;

    if (auto* source = dynamic_cast<ListenerBase*> (item))
    {
        for (int i = 0; i < source->getNumInitialCalls(); ++i)
        {
            auto args = source->getInitialArgs (i);
            // A copy is handed over because replaceLastValues swaps its argument away, while args
            // is still needed for the targets below.
            replaceLastValues (juce::Array<juce::var> (args));
            const ScopedDelivery delivery (*this);

            for (int t = 0; t < targets.size(); ++t)
                if (auto* target = targets.getUnchecked (t); !target->removed)
                    target->callSync (args);
        }
    }
}

void ScriptBroadcaster::initialiseTarget (TargetBase* target)
{
    initialiseItem (target);

    // Without sources the new target gets the stored values; with sources it gets their initial
    // calls instead, and the other targets are not called again.
    if (sources.isEmpty() || bypassed.load())
    {
        const auto values = getLastValues();

        // This path calls the target without going through deliver, so the check for void values
        // is made here, where sendForUndefined can lift it.
        if (!values.isEmpty() && !sendForUndefined.load())
            for (const auto& v : values)
                if (v.isVoid() || v.isUndefined())
                    return;

        if (!bypassed.load())
            if (auto r = target->callSync (values); r.failed())
                errorBroadcaster.sendMessage (juce::sendNotificationAsync, target, r.getErrorMessage());

        return;
    }

    for (int i = 0; i < sources.size(); ++i)
        if (auto r = sources.getUnchecked (i)->callItem (target); r.failed())
            errorBroadcaster.sendMessage (juce::sendNotificationAsync, target, r.getErrorMessage());
}

// Binary search in a list sorted by falling priority. For priorities 10, 5, 0, a new 7 compares
// with 5, then with 10, and returns 1. An empty list skips the loop and gives 0.
int ScriptBroadcaster::getInsertPosition (int priority) const
{
    int first = 0, last = targets.size();

    while (first < last)
    {
        // An equal priority goes directly behind the match found here: with priorities 0, 0 a new
        // 0 lands at 1, between them.
        if (priority == targets.getUnchecked (first)->metadata.priority)
            return first + 1;

        const int half = (first + last) / 2;
        const int atHalf = targets.getUnchecked (half)->metadata.priority;

        // One candidate is left. Without this exit, first = half would change nothing and the loop
        // would not end.
        if (half == first)
            return priority <= atHalf ? first + 1 : first;

        if (priority <= atHalf)
            first = half;
        else
            last = half;
    }

    return first;
}

void ScriptBroadcaster::addTarget (std::unique_ptr<TargetBase> target, bool initialise)
{
    // The target gets its first call before it joins the list, so a message sent from inside that
    // call does not come back to it.
    if (initialise)
        initialiseTarget (target.get());

    // Worked out after the first call, whose callback may have changed the list.
    const int position = getInsertPosition (target->metadata.priority);
    targets.insert (position, target.release());
}

void ScriptBroadcaster::addSource (std::unique_ptr<ListenerBase> source, bool initialise)
{
    auto* s = sources.add (source.release());

    if (initialise)
        initialiseItem (s);
}

namespace
{
template <class Item> bool removeFirstMatching (juce::OwnedArray<Item>& items, const juce::var& metadataValue)
{
    // Items match by the hash of their id, so the text "x" and an object with the id "x" and any
    // other properties remove the same item.
    const auto wanted = BroadcasterMetadata::fromVar (metadataValue, true);

    for (int i = 0; i < items.size(); ++i)
    {
        if (items.getUnchecked (i)->metadata == wanted)
        {
            items.remove (i);
            return true;
        }
    }

    return false;
}
} // namespace

bool ScriptBroadcaster::removeTarget (const juce::var& metadataValue)
{
    const auto wanted = BroadcasterMetadata::fromVar (metadataValue, true);

    for (int i = 0; i < targets.size(); ++i)
    {
        auto* t = targets.getUnchecked (i);

        // Targets already marked are passed over, so a second call with the same id finds the next
        // match or returns false.
        if (t->removed || !(t->metadata == wanted))
            continue;

        // The target may be the one running now: it stays allocated until the delivery ends.
        if (deliveryDepth.load() > 0)
            t->removed = true;
        else
            targets.remove (i);

        return true;
    }

    return false;
}

bool ScriptBroadcaster::removeSource (const juce::var& metadataValue)
{
    return removeFirstMatching (sources, metadataValue);
}

void ScriptBroadcaster::removeAllTargets()
{
    if (deliveryDepth.load() == 0)
    {
        targets.clear();
        return;
    }

    for (auto* t : targets)
        t->removed = true;
}

void ScriptBroadcaster::removeAllSources()
{
    sources.clear();
}

bool ScriptBroadcaster::addListener (const juce::var& object, const juce::var& metadataValue, const juce::var& function)
{
    // Also a function that is not realtime-safe in realtime mode: the broadcaster's description
    // accepts it, the script objects' summary would refuse it.
    addTarget (std::make_unique<ScriptTarget> (this, object, function, metadataValue));
    return true;
}

bool ScriptBroadcaster::addDelayedListener (int delayMs, const juce::var& object, const juce::var& metadataValue,
                                            const juce::var& function)
{
    if (delayMs == 0)
        return addListener (object, metadataValue, function);

    // With false the target is added without a first call, so it waits for the next delivery.
    addTarget (std::make_unique<DelayedItem> (this, object, function, delayMs, metadataValue), false);
    return true;
}

//==============================================================================
juce::Result ScriptBroadcaster::call (VezuJavascriptEngine*, const juce::var::NativeFunctionArgs& args, juce::var*)
{
    auto lastResultAsResult = [this]
    {
        const auto text = getLastResult();
        return text.isEmpty() ? juce::Result::ok() : juce::Result::fail (text);
    };

    // Fewer arguments than a button's call carries read as void and false.
    const auto first = args.numArguments > 0 ? args.arguments[0] : juce::var();

    // The sources are asked in order whether the first argument is one of their radio buttons. -2
    // means no, and the next one is asked; any other index ends the call here, and a message goes
    // out only for a button that is on and has an index of at least 0.
    for (int i = 0; i < sources.size(); ++i)
    {
        const int index = sources.getUnchecked (i)->getRadioButtonIndex (first);

        if (index == -2)
            continue;

        const bool isOn = args.numArguments > 1 && (bool) args.arguments[1];

        if (isOn && index >= 0)
            dispatchMessage (index, false);

        return lastResultAsResult();
    }

    if (args.numArguments != defaultValues.size())
        return juce::Result::fail (
            metadata.id.toString() + " - " +
            "argument amount mismatch for connected callback. Expected: " + juce::String (defaultValues.size()));

    juce::Array<juce::var> values (args.arguments, args.numArguments);
    // With sources present the delivery is normally queued, so the result returned next still
    // comes from an earlier one.
    dispatchMessage (juce::var (values), sources.isEmpty());
    return lastResultAsResult();
}

bool ScriptBroadcaster::assignDotProperty (const juce::Identifier& name, const juce::var& newValue)
{
    const int index = name.isNull() ? -1 : argumentIds.indexOf (name);

    if (index < 0)
        return false;

    if (differs (newValue, readValue (index)) || queueEnabled.load())
    {
        // One argument is replaced, but all of them are sent. While another is still void, the new
        // value is kept and deliver calls no target.
        writeInPlace (index, newValue);
        deliverNow();
    }

    return true;
}

juce::var ScriptBroadcaster::getDotProperty (const juce::Identifier& name) const
{
    const int index = name.isNull() ? -1 : argumentIds.indexOf (name);
    return index >= 0 ? readValue (index) : juce::var();
}

bool ScriptBroadcaster::registerCallSite (const juce::Identifier& methodName, const juce::String& fileName,
                                          int charPosition)
{
    if (methodName != juce::Identifier ("sendMessage") && !argumentIds.contains (methodName))
        return false;

    // A negative answer means that the source does not take this call site. The first one that
    // does ends the search, and 1 is the answer reported as true.
    for (int i = 0; i < sources.size(); ++i)
        if (const int r = sources.getUnchecked (i)->addCallSite (methodName, fileName, charPosition); r >= 0)
            return r == 1;

    // The new source makes sources non-empty, which also changes the paths taken in call and
    // initialiseTarget.
    addSource (std::make_unique<ScriptCallListener> (this, methodName, fileName, charPosition));
    return true;
}

DebugInformationBase::Ptr ScriptBroadcaster::getChildElement (int index)
{
    if (!juce::isPositiveAndBelow (index, defaultValues.size()))
        return nullptr;

    const auto id = argumentIds[index];
    const auto name = "%PARENT%." + (id.isValid() ? id.toString() : "arg" + juce::String (index));
    // The debugger may keep the entry longer than the broadcaster lives. The value is looked up
    // when asked for, and reads as void once the broadcaster is gone.
    const juce::WeakReference<ScriptBroadcaster> weakThis (this);

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            if (auto* b = weakThis.get())
                return b->readValue (index);

            return {};
        },
        name, 2);
}

void ScriptBroadcaster::setDisplayFactory (DisplayFactory f)
{
    InstalledFunction<ScriptBroadcaster, DisplayFactory>::install (std::move (f));
}

juce::Component* ScriptBroadcaster::createDebugPopupComponent (juce::Component*)
{
    const auto f = InstalledFunction<ScriptBroadcaster, DisplayFactory>::get();
    // Until a factory is installed there is no popup, and the caller gets null.
    return f != nullptr ? f (this) : nullptr;
}

} // namespace vezu::ScriptingObjects
