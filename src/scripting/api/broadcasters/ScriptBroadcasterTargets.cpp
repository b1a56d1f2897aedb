/*
 * Runs the script functions attached to a broadcaster, either at once with the message or once
 * after a delay. The immediate target passes the message's arguments to its callback and returns
 * the result. The delayed target ignores them: each message builds a one-shot timer that holds the
 * broadcaster's last values and takes the place of the one before, so a burst of messages keeps
 * pushing the call back. Swapping the timer and its last check before firing both happen under the
 * broadcaster's delay lock.
 */
#include "scripting/api/broadcasters/ScriptBroadcasterTargets.h"

namespace vezu::ScriptingObjects
{

//==============================================================================
ScriptBroadcaster::ScriptTarget::ScriptTarget (ScriptBroadcaster* b, const juce::var& object, const juce::var& function,
                                               const juce::var& metadataValue)
    // An array of plain values is shown as one array display.
    : TargetBase (object, function, metadataValue, "PrimitiveArrayDisplay"),
      callback (b->getScriptProcessor(), b, function, b->getNumArguments())
{
    callback.incRefCount();
    callback.addAsSource (b, metadata.id.toString());
}

juce::Array<juce::var> ScriptBroadcaster::ScriptTarget::createChildArray() const
{
    // One object or nested array is enough to list all entries singly: [1, knob] gives two
    // children, while [1, 2] and [] each give one, the array itself.
    if (auto* a = obj.getArray(); a != nullptr && !a->isEmpty())
        for (const auto& v : *a)
            if (v.isObject() || v.isArray())
                return *a;

    return { obj };
}

juce::Result ScriptBroadcaster::ScriptTarget::callSync (const juce::Array<juce::var>& args)
{
    return callback.callSync (juce::var::NativeFunctionArgs (obj, args.getRawDataPointer(), args.size()));
}

//==============================================================================
ScriptBroadcaster::DelayedFunction::DelayedFunction (ScriptBroadcaster* b, const juce::var& function,
                                                     const juce::Array<juce::var>& args, int delayMs,
                                                     const juce::var& thisValue)
    : arguments (args), callback (b->getScriptProcessor(), b, function, 0), broadcaster (b), delayLock (b->delayLock)
{
    callback.setHighPriority (true);
    callback.incRefCount();
    callback.addAsSource (b, "delayedFunction");

    if (thisValue.isObject() && thisValue.getObject() != static_cast<juce::ReferenceCountedObject*> (b))
        callback.setThisObjectRefCounted (thisValue);

    // Started last, when the callback is fully set up. A delay of 0 or less becomes 1 ms, so the
    // function is never called from inside this constructor.
    startTimer (juce::jmax (1, delayMs));
}

ScriptBroadcaster::DelayedFunction::~DelayedFunction()
{
    beingDestroyed.store (true);
    stopTimer();
}

void ScriptBroadcaster::DelayedFunction::cancel()
{
    // Set before the timer stops: a timerCallback that has already begun and waits for the delay
    // lock finds the flag and drops its call.
    beingDestroyed.store (true);
    stopTimer();
}

void ScriptBroadcaster::DelayedFunction::timerCallback()
{
    // JUCE timers repeat until stopped; this one fires once. A call dropped below, for a bypassed
    // or deleted broadcaster, is therefore not made up later.
    stopTimer();
    insideCallback.store (true);
    bool shouldCall = false;

    {
        const juce::ScopedLock sl (*delayLock);

        if (!beingDestroyed.load())
            if (auto* b = broadcaster.get())
                shouldCall = !b->isBypassed();
    }

    // Outside the lock: the pool may run the job right here, and the script may schedule again.
    if (shouldCall)
        callback.callWithArgs (arguments.getRawDataPointer(), arguments.size());

    insideCallback.store (false);
}

//==============================================================================
ScriptBroadcaster::DelayedItem::DelayedItem (ScriptBroadcaster* b, const juce::var& object, const juce::var& f,
                                             int delayMs, const juce::var& metadataValue)
    : TargetBase (object, f, metadataValue), delay (delayMs), function (f), broadcaster (b)
{
}

ScriptBroadcaster::DelayedItem::~DelayedItem()
{
    retireDelayedCall (std::move (pending));
}

juce::Result ScriptBroadcaster::DelayedItem::callSync (const juce::Array<juce::var>&)
{
    auto* b = broadcaster.get();

    if (b == nullptr)
        return juce::Result::ok();

    auto next = std::make_unique<DelayedFunction> (b, function, b->getLastValues(), delay, obj);
    // Declared outside the locked block, so the replaced call is retired only after the lock is
    // released.
    std::unique_ptr<DelayedFunction> old;

    {
        const juce::ScopedLock sl (*b->delayLock);
        old = std::move (pending);
        pending = std::move (next);
    }

    retireDelayedCall (std::move (old));
    return juce::Result::ok();
}

bool ScriptBroadcaster::DelayedItem::hasPendingCall() const
{
    auto* b = broadcaster.get();

    if (b == nullptr)
        return false;

    const juce::ScopedLock sl (*b->delayLock);
    // A fired call stays in pending until the next message replaces it, so a non-null pointer
    // alone doesn't mean that a call is waiting.
    return pending != nullptr && pending->isWaiting();
}

} // namespace vezu::ScriptingObjects
