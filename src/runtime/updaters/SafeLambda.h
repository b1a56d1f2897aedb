// Functions bound weakly to an owner object: once the owner is deleted they are never called.
// The broadcaster's listeners and one-shot message-thread jobs both use them.
#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace vezu
{

/** An entry of a LambdaBroadcaster's list. The owner type is erased so one list holds all. */
template <typename R, typename... Args> class SafeLambdaBase
{
public:
    virtual ~SafeLambdaBase() = default;

    virtual R call (Args... args) = 0;

    /** Whether the owner is still alive (false for an entry built without one). */
    virtual bool isValid() const = 0;

    /** Whether the owner (null once it died) is the given object. */
    virtual bool matches (const void* owner) const = 0;

    /** A broadcaster marks an entry that was removed while a delivery was calling it: it is
        not called again and goes when the delivery ends. */
    void detach() noexcept { detached.store (true, std::memory_order_release); }
    bool isDetached() const noexcept { return detached.load (std::memory_order_acquire); }

private:
    std::atomic<bool> detached{ false };
};

/** T carries a juce::WeakReference master (JUCE_DECLARE_WEAK_REFERENCEABLE). The entry holds a
    share of it and never owns the owner. */
template <class T, typename R, typename... Args> class SafeLambda final : public SafeLambdaBase<R, Args...>
{
public:
    SafeLambda (T* o, std::function<R (T&, Args...)> f) : owner (o), function (std::move (f)) {}

    /** Calls the function with the owner when it is alive; an empty function with a live owner
        throws std::bad_function_call. */
    R call (Args... args) override
    {
        if (auto* o = owner.get())
            return function (*o, args...);

        if constexpr (!std::is_void_v<R>)
            return R();
    }

    bool isValid() const override { return owner.get() != nullptr; }

    bool matches (const void* o) const override { return static_cast<const void*> (owner.get()) == o; }

private:
    juce::WeakReference<T> owner;
    std::function<R (T&, Args...)> function;
};

/** One-shot jobs for the message thread that run only if their object still exists then. */
namespace SafeAsyncCall
{

template <class T> struct SafeAsyncCaller
{
    SafeAsyncCaller (T& o, std::function<void (T&)> f) : owner (&o), function (std::move (f)) {}

    void operator()() const
    {
        if (auto* o = owner.get())
            function (*o);
    }

    juce::WeakReference<T> owner;
    std::function<void (T&)> function;
};

/** Any thread: always posts the job to the message thread, also from there (so that a job
    that deletes the caller never runs inside the caller's own call). The weak callbacks' own
    description holds: the shared helpers' summary has call() run at once on the message
    thread, which callOnMessageThread() does. */
template <class T> void call (T& owner, std::function<void (T&)> f)
{
    juce::MessageManager::callAsync (SafeAsyncCaller<T> (owner, std::move (f)));
}

/** The same as call(). The dialogs' summary calls it callAsyncWeak. */
template <class T> void callAsync (T& owner, std::function<void (T&)> f)
{
    call (owner, std::move (f));
}

/** Any thread: runs at once on the message thread, otherwise posts like call(). */
template <class T> void callOnMessageThread (T& owner, std::function<void (T&)> f)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        f (owner);
    else
        call (owner, std::move (f));
}

/** A one-shot call on the message thread after a delay. JUCE's timer thread counts the time it
    spent waiting for a busy message thread against a timer started meanwhile, so a timer can come
    a few hundred milliseconds early: this one waits out the rest before it runs. It deletes
    itself when it has run, or with JUCE's shutdown objects when it never did. */
class DelayedCall final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** Message thread. */
    static void start (int milliseconds, std::function<void()> f) { new DelayedCall (milliseconds, std::move (f)); }

private:
    DelayedCall (int milliseconds, std::function<void()> f)
        : function (std::move (f)), due (juce::Time::getMillisecondCounterHiRes() + milliseconds)
    {
        startTimer (juce::jmax (1, milliseconds));
    }

    void timerCallback() override
    {
        const auto left = due - juce::Time::getMillisecondCounterHiRes();

        if (left >= 1.0)
        {
            startTimer ((int) std::ceil (left));
            return;
        }

        stopTimer();
        auto f = std::move (function);
        delete this;
        f();
    }

    std::function<void()> function;
    double due;
};

/** Message thread: runs the job once the delay has passed, if the owner still exists then. */
template <class T> void callWithDelay (T& owner, std::function<void (T&)> f, int milliseconds)
{
    DelayedCall::start (milliseconds, SafeAsyncCaller<T> (owner, std::move (f)));
}

/** Any thread: repaints the whole component on the message thread, skipped when the component
    was deleted in between. */
inline void repaint (juce::Component* c)
{
    if (c == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        c->repaint();
        return;
    }

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::Component> (c)]
        {
            if (auto* comp = safe.getComponent())
                comp->repaint();
        });
}

} // namespace SafeAsyncCall

} // namespace vezu
