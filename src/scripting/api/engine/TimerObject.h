// The "Timer" object of Engine.createTimerObject: a private message-thread timer whose ticks
// queue the script function as a scripting-thread job, and a millisecond counter.
//
// A tick queues no second call while the last one still waits, so a callback slower than the
// interval cannot flood the scripting queue.
#pragma once

#include "control/ControlledObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

namespace vezu::ScriptingObjects
{

class TimerObject final : public ConstScriptingObject, public ControlledObject
{
public:
    /** Intervals of this many milliseconds or less are refused. */
    static constexpr int minimumIntervalExclusive = 10;

    explicit TimerObject (JavascriptProcessor* p);
    ~TimerObject() override;

    juce::Identifier getObjectTypeName() const override { return "Timer"; }
    bool objectExists() const override { return true; }

    /** Throws "Go easy on the timer" for 10 ms or less. Message or scripting thread. */
    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const { return internal.isTimerRunning(); }

    void setTimerCallback (const juce::var& f);

    void resetCounter() noexcept { resetTime = juce::Time::getMillisecondCounter(); }
    juce::int64 getMilliSecondsSinceCounterReset() const noexcept
    {
        return (juce::int64) (juce::uint32) (juce::Time::getMillisecondCounter() - resetTime);
    }

    void shutdown() override { internal.stopTimer(); }

    /** Two debug children: "%PARENT%.durationSinceReset", the milliseconds since the last
        reset, read when shown (0 once the timer is gone), and the callback's "timerCallback". */
    int getNumChildElements() const override { return 2; }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

    /** Message thread. */
    void tick();

private:
    struct InternalTimer final : juce::Timer
    {
        explicit InternalTimer (TimerObject& o) : owner (o) {}
        ~InternalTimer() override { stopTimer(); }
        void timerCallback() override { owner.tick(); }
        TimerObject& owner;
    };

    juce::uint32 resetTime;
    InternalTimer internal{ *this };
    WeakCallbackHolder callback;
    std::shared_ptr<std::atomic<bool>> callPending = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_WEAK_REFERENCEABLE (TimerObject)
};

} // namespace vezu::ScriptingObjects
