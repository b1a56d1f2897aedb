/*
 * Lets a script run a function at a fixed interval and measure elapsed time. The constructor
 * publishes the script methods, which forward to the C++ methods of the same name. startTimer()
 * runs the internal timer, whose ticks come back through tick() and go from there to the script
 * callback. The callback has to be set before the first tick, because a tick that finds none stops
 * the timer.
 */
#include "scripting/api/engine/TimerObject.h"

#include "control/ModuleHost.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
ModuleHost* timerObjectHostOf (JavascriptProcessor* p)
{
    return p != nullptr ? hostOf (p->getScriptMainController()) : nullptr;
}

} // namespace

TimerObject::TimerObject (JavascriptProcessor* p)
    : ConstScriptingObject (p, 0), ControlledObject (timerObjectHostOf (p), true),
      resetTime (juce::Time::getMillisecondCounter()), callback (p, nullptr, juce::var(), 0)
{
    addFunction1 ("startTimer",
                  [] (ApiClass* o, const juce::var& ms)
                  {
                      ApiClass::as<TimerObject> (o).startTimer ((int) ms);
                      return juce::var::undefined();
                  });
    addFunction0 ("stopTimer",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<TimerObject> (o).stopTimer();
                      return juce::var::undefined();
                  });
    addFunction0 ("isTimerRunning",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<TimerObject> (o).isTimerRunning()); });
    addFunction1 ("setTimerCallback",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<TimerObject> (o).setTimerCallback (f);
                      return juce::var::undefined();
                  });
    addFunction0 ("resetCounter",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<TimerObject> (o).resetCounter();
                      return juce::var::undefined();
                  });
    addFunction0 ("getMilliSecondsSinceCounterReset", [] (ApiClass* o)
                  { return juce::var (ApiClass::as<TimerObject> (o).getMilliSecondsSinceCounterReset()); });
}

TimerObject::~TimerObject()
{
    // Ticks end before the callback they use is cleared.
    internal.stopTimer();
    masterReference.clear();
    callback.clear();
}

void TimerObject::startTimer (int intervalMs)
{
    // The limit itself is refused: 10 throws, 11 is accepted. The throw comes before any change,
    // so a timer that already runs keeps its interval and counter.
    if (intervalMs <= minimumIntervalExclusive)
        throw juce::String ("Go easy on the timer");

    internal.startTimer (intervalMs);
    resetCounter();
}

void TimerObject::stopTimer()
{
    internal.stopTimer();
}

void TimerObject::setTimerCallback (const juce::var& f)
{
    // The holder is replaced as a whole, so the set-up calls below have to follow each
    // replacement. A running timer goes on with the new function.
    callback = WeakCallbackHolder (getScriptProcessor(), this, f, 0);
    callback.incRefCount();
    callback.setThisObject (this);
    callback.addAsSource (this, "timerCallback");
}

DebugInformationBase::Ptr TimerObject::getChildElement (int index)
{
    if (index == 1)
        return callback.createDebugObject ("timerCallback");

    if (index != 0)
        return nullptr;

    // The lambda can outlive this object in the debugger, so it captures a weak reference instead
    // of this.
    const juce::WeakReference<TimerObject> weakThis (this);

    return new LambdaValueInformation (
        [weakThis]() -> juce::var
        {
            if (auto* t = weakThis.get())
                return t->getMilliSecondsSinceCounterReset();

            return 0;
        },
        "%PARENT%.durationSinceReset", 2);
}

void TimerObject::tick()
{
    if (!callback.isValid())
    {
        // After a later setTimerCallback() the script has to call startTimer() again.
        internal.stopTimer();
        return;
    }

    callback.callUnlessPending (callPending);
}

} // namespace vezu::ScriptingObjects
