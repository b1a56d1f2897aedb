// The run-time targets that turn a parameter value into a change of a DSP object: a plain
// target wrapping a DSP object's parameter function, and a holder whose inner target can be
// exchanged while the audio thread sends values through it.

#pragma once

#include "radedodade/core/ParameterRange.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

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

/** One send of a value through the connections of control nodes, on the thread that sends:
    the outermost send opens it, the sends it sets off inside (a target's node sending on from
    its own output) join it. Every path is followed in list order, so where two paths meet the
    last one's value stays; a holder still sending drops a value that comes back into it, which
    ends a ring after one round. Nodes that all drive each other still make a number of paths
    that grows with the factorial of their count: a send makes at most a budget of deliveries
    that grows with the number of connections alive, and a send that spends it stops there
    (counted once per send, and written to the console). A value sent on another thread is a
    send of its own. No allocation, no lock, no wait. */
class send_scope
{
public:
    send_scope() noexcept : state (thread_state::current)
    {
        if (state.depth++ == 0)
        {
            state.stamp = state.next != state.end ? state.next++ : takeStamps (state);
            state.budget = budgetFor (connections.load (std::memory_order_relaxed));
            state.cut = false;
        }
    }

    ~send_scope()
    {
        if (--state.depth == 0 && state.cut)
            countCut();
    }

    /** True for one more delivery of this send; false once its budget is spent or it went
        beyond maxDepth nested sends (the stack of the sending thread), and for the rest of it. */
    bool deliver() const noexcept
    {
        if (state.budget == 0 || state.depth > maxDepth)
        {
            state.budget = 0;
            state.cut = true;
            return false;
        }

        --state.budget;
        return true;
    }

    /** No other send has this stamp. */
    std::uint64_t stamp() const noexcept { return state.stamp; }

    /** Deliveries per connection alive, and the least any send may make. */
    static constexpr std::int64_t deliveriesPerConnection = 64, minimumBudget = 4096;

    static constexpr std::int64_t budgetFor (int numConnections) noexcept
    {
        const auto b = deliveriesPerConnection * (std::int64_t) numConnections;
        return b > minimumBudget ? b : minimumBudget;
    }

    /** Deeper than any chain of control nodes a network holds, shallow enough for the stack
        of any thread that sends. */
    static constexpr int maxDepth = 512;

    /** The connections alive in every network: a holder's target and each target of a chain.
        Message or scripting thread. */
    static void addConnections (int delta) noexcept { connections.fetch_add (delta, std::memory_order_relaxed); }

    /** How many sends were cut since the program started. Any thread. */
    static int getNumCutSends() noexcept { return numCutSends.load (std::memory_order_relaxed); }

    /** True once after one or more sends were cut (the console line then says so). Any thread. */
    static bool takeCutReport() noexcept { return cutReportPending.exchange (false, std::memory_order_relaxed); }

private:
    // Inline, as every send opens a scope: each holder and chain on the way, with a delivery
    // to each of its targets.
    struct thread_state
    {
        std::uint64_t stamp = 0, next = 0, end = 0;
        std::int64_t budget = 0;
        int depth = 0;
        bool cut = false;

        // Trivially destructible, so reaching it needs no guard; the library's thread-local
        // block is set up for the audio thread at the start of its first block (the audio
        // thread mark).
        static thread_local thread_state current;
    };

    /** A new batch of stamps for the thread; answers the first. */
    static std::uint64_t takeStamps (thread_state& s) noexcept;

    static void countCut() noexcept
    {
        numCutSends.fetch_add (1, std::memory_order_relaxed);
        cutReportPending.store (true, std::memory_order_relaxed);
    }

    static inline std::atomic<int> connections{ 0 }, numCutSends{ 0 };
    static inline std::atomic<bool> cutReportPending{ false };

    thread_state& state;

    JUCE_DECLARE_NON_COPYABLE (send_scope)
};

inline thread_local send_scope::thread_state send_scope::thread_state::current;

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
    // The stamp of the send this holder is inside on some thread (see send_scope), else 0.
    std::atomic<std::uint64_t> sendingIn{ 0 };

protected:
    /** True when the send is inside this holder already: the value came back round a ring. Only
        a send of this thread writes its stamp, so a relaxed look finds it if it is there. */
    bool isInside (const send_scope& send) const noexcept
    {
        return sendingIn.load (std::memory_order_relaxed) == send.stamp();
    }

    /** Marks the holder as inside the send while it lives. */
    class sending_mark
    {
    public:
        sending_mark (dynamic_base_holder& h, const send_scope& send) noexcept
            : holder (h), previous (h.sendingIn.exchange (send.stamp(), std::memory_order_relaxed))
        {
        }

        ~sending_mark() { holder.sendingIn.store (previous, std::memory_order_relaxed); }

    private:
        dynamic_base_holder& holder;
        const std::uint64_t previous;

        JUCE_DECLARE_NON_COPYABLE (sending_mark)
    };
};

} // namespace radedodade::parameter
