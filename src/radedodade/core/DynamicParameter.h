// The run-time targets that turn a parameter value into a change of a DSP object: a plain
// target wrapping a DSP object's parameter function, and a holder whose inner target can be
// exchanged while the audio thread sends values through it.

#pragma once

#include "radedodade/core/ParameterRange.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

namespace radedodade
{
class NodeBase;
}

namespace radedodade::parameter
{

/** A DSP object's parameter function with the object it belongs to. */
struct callback
{
    using Function = void (*) (void*, double);

    void referTo (void* object, Function function) noexcept
    {
        obj = object;
        f = function;
    }

    void clear() noexcept { referTo (nullptr, nullptr); }

    void call (double value) const
    {
        if (f != nullptr && obj != nullptr)
            f (obj, value);
    }

    void* obj = nullptr;
    Function f = nullptr;
};

/** Wraps a DSP object's parameter function, the target parameter's range and the last value
    sent. Kinds that replace the sending step (target chains, the bypass target of a node)
    override call. */
struct dynamic_base : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_base>;
    using Function = callback::Function;

    dynamic_base() = default;
    dynamic_base (void* object, Function function) noexcept : f (function), obj (object) {}
    explicit dynamic_base (const callback& c) noexcept : f (c.f), obj (c.obj) {}
    ~dynamic_base() override;

    /** Stores the value and passes it unchanged to the object's function when there is one.
        Any thread, the audio thread included. */
    virtual void call (double value);

    virtual double getDisplayValue() const { return lastValue; }

    virtual ParameterRange getRange() const { return range; }

    /** Reads the range from a "Parameter" tree (set 0). Thread of the tree change. */
    virtual void updateRange (const juce::ValueTree& tree);

    /** Stores the value without calling the function. */
    void setLastValue (double value) noexcept { lastValue = value; }

    Function f = nullptr;
    void* obj = nullptr;
    ParameterRange range;
    // Written by whichever thread sends (the audio thread included), read for display.
    std::atomic<double> lastValue{ 0.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic_base)
};

/** Marks an output as sending on the threads inside its send. Control nodes connected in a ring
    (the graph editor lets a user draw one, a stored network can hold one) bring a value back
    into an output that is still sending it: that send is dropped, so a value goes once round
    the ring and stops. Other threads sending at the same time pass as before. No allocation,
    no lock, no wait. */
struct send_guard
{
    /** Claims the output for this thread unless the thread is inside its send already. */
    class Scope
    {
    public:
        explicit Scope (send_guard& g) noexcept;
        ~Scope();

        /** False for a send that came back round a ring (or a fifth thread at once): drop it. */
        bool maySend() const noexcept { return slot != nullptr; }

    private:
        std::atomic<void*>* slot = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** The threads inside the send; more at once than any network has sending threads. */
    std::array<std::atomic<void*>, 4> senders{};
};

/** Forwards to an exchangeable inner target under its own read-write lock. Modulation sources
    and macro parameters send into a holder; a rebuild of their connections swaps the inner
    target in while the audio thread may be calling. */
struct dynamic_base_holder : public dynamic_base
{
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_base_holder>;

    ~dynamic_base_holder() override;

    /** Any thread, the audio thread included: one try of the read lock, one forward. While a
        swap holds the lock the value is kept, and the swap forwards it. A value that comes back
        round a ring of control nodes while this holder is sending is dropped. */
    void call (double value) override;

    double getDisplayValue() const override;

    /** The inner target's range, or the default range without one. */
    ParameterRange getRange() const override;

    /** Passed on to the inner target only after the connection code cleared ignoreRangeUpdates. */
    void updateRange (const juce::ValueTree& tree) override;

    /** Swaps the inner target in (a forwarding-only holder is skipped for its own target) and
        sends it the value this holder showed before the swap. Message or scripting thread. */
    virtual void setParameter (NodeBase* node, dynamic_base::Ptr newTarget);

    dynamic_base::Ptr getInnerTarget() const { return base; }

    dynamic_base::Ptr base;
    mutable vezu::SimpleReadWriteLock lock{ true };
    bool ignoreRangeUpdates = true;
    std::atomic<bool> sentDuringSwap{ false };
    send_guard sending;
};

} // namespace radedodade::parameter
