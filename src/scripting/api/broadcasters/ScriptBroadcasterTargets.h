// The function targets of a broadcaster: a script function called at once, one called after a
// delay, and the one-shot delayed call both the delayed target and callWithDelay use.
#pragma once

#include "scripting/api/broadcasters/ScriptBroadcaster.h"

namespace vezu::ScriptingObjects
{

/** Calls a script function with every message, on the delivering thread. */
class ScriptBroadcaster::ScriptTarget final : public TargetBase
{
public:
    ScriptTarget (ScriptBroadcaster* b, const juce::var& object, const juce::var& function,
                  const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "Script Callback"; }

    /** Arrays of plain values stay one entry. */
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callSync (const juce::Array<juce::var>& args) override;

    bool isRealtimeSafe() const { return callback.isRealtimeSafe(); }

private:
    WeakCallbackHolder callback;
};

/** A timer that hands its function to the scripting thread once, after the delay. */
class ScriptBroadcaster::DelayedFunction final : private juce::Timer
{
public:
    /** thisValue: an object other than the broadcaster becomes the call's this-object. */
    DelayedFunction (ScriptBroadcaster* b, const juce::var& function, const juce::Array<juce::var>& args, int delayMs,
                     const juce::var& thisValue);
    ~DelayedFunction() override;

    /** Message thread. */
    void timerCallback() override;

    /** Under the delay lock: the call will not happen. */
    void cancel();
    bool isInsideCallback() const noexcept { return insideCallback.load(); }

    /** The delay has not passed yet. Message thread. */
    bool isWaiting() const { return isTimerRunning(); }

private:
    friend class ScriptBroadcaster;

    juce::Array<juce::var> arguments;
    WeakCallbackHolder callback;
    juce::WeakReference<ScriptBroadcaster> broadcaster;
    std::shared_ptr<juce::CriticalSection> delayLock;
    std::atomic<bool> beingDestroyed{ false }, insideCallback{ false };
};

/** Calls a script function a delay after the last message, with that message's values. */
class ScriptBroadcaster::DelayedItem final : public TargetBase
{
public:
    DelayedItem (ScriptBroadcaster* b, const juce::var& object, const juce::var& function, int delayMs,
                 const juce::var& metadataValue);
    ~DelayedItem() override;

    juce::Identifier getItemId() const override { return "Delayed Callback"; }

    /** Replaces the pending call (under the broadcaster's delay lock, as the firing takes it). */
    juce::Result callSync (const juce::Array<juce::var>& args) override;

    /** A call waits for its delay. Message thread. */
    bool hasPendingCall() const;

private:
    const int delay;
    const juce::var function;
    std::unique_ptr<DelayedFunction> pending;
    juce::WeakReference<ScriptBroadcaster> broadcaster;
};

} // namespace vezu::ScriptingObjects
