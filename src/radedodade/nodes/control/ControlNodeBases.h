// The bases control nodes share: the part that owns a node's output, the part of the nodes that
// combine several inputs with a logic (the editor reads a copy of the logic through it), and
// markers for nodes without audio, without output, or whose output is not normalised.
#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/core/PropertyIds.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <type_traits>

namespace juce
{
class Component;
}

namespace vezu
{
class PooledUIUpdater;
}

namespace radedodade
{
class NodeBase;
}

namespace radedodade::control::pimpl
{

/** The output P of a control node (one target, a list, or one per clone). The node type is
    listed under "IsControlNode". */
template <typename P> struct parameter_node_base
{
    explicit parameter_node_base (const juce::Identifier& nodeId)
    {
        NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsControlNode);
    }

    virtual ~parameter_node_base() = default;

    /** What the cable node wrapper connects: a single output (one target, or one per clone); a
        list connects per slot. */
    template <typename Q = P, std::enable_if_t<std::is_base_of_v<parameter::dynamic_base_holder, Q>, int> = 0>
    Q* getParameterHolder() noexcept
    {
        return &p;
    }

    P p;
};

/** The editor's view of a multi-input logic node: a copy of the first voice's logic. */
template <typename Logic> struct combined_parameter_base
{
    virtual ~combined_parameter_base() { masterReference.clear(); }
    virtual Logic getUIData() const = 0;

    /** Builds the logic's inline editor; the interface layer sets it (null: no editor). */
    using EditorFactory = juce::Component* (*) (combined_parameter_base* object, vezu::PooledUIUpdater* updater);
    static inline EditorFactory editorFactory = nullptr;

    juce::NormalisableRange<double> range;

    JUCE_DECLARE_WEAK_REFERENCEABLE (combined_parameter_base)
};

/** The outputs a node could not send because the data it reads was being rewritten on another
    thread (its read lock is only tried, so the audio thread never waits): the node sends them at
    its next block. Any thread adds; ranges that meet widen into one. */
class pending_sends
{
public:
    void add (int from, int to) noexcept
    {
        auto current = range.load (std::memory_order_relaxed);

        for (;;)
        {
            auto f = from, t = to;

            if (current != none)
            {
                f = juce::jmin (f, lowerOf (current));
                t = juce::jmax (t, upperOf (current));
            }

            if (range.compare_exchange_weak (current, pack (f, t), std::memory_order_acq_rel))
                return;
        }
    }

    /** Audio thread: hands out and forgets the waiting range; false when none waits. */
    bool take (int& from, int& to) noexcept
    {
        if (range.load (std::memory_order_relaxed) == none)
            return false;

        const auto taken = range.exchange (none, std::memory_order_acq_rel);

        if (taken == none)
            return false;

        from = lowerOf (taken);
        to = upperOf (taken);
        return true;
    }

    bool isPending() const noexcept { return range.load (std::memory_order_relaxed) != none; }

private:
    static constexpr juce::uint64 none = ~(juce::uint64) 0;

    static juce::uint64 pack (int from, int to) noexcept
    {
        return ((juce::uint64) (juce::uint32) to << 32) | (juce::uint64) (juce::uint32) from;
    }

    static int lowerOf (juce::uint64 v) noexcept { return (int) (juce::uint32) (v & 0xffffffffu); }
    static int upperOf (juce::uint64 v) noexcept { return (int) (juce::uint32) (v >> 32); }

    std::atomic<juce::uint64> range{ none };
};

/** A control node that processes no audio. */
struct no_processing
{
    virtual ~no_processing() = default;
    virtual void initialise (NodeBase*) {}
    virtual void prepare (PrepareSpecs) {}
};

/** A control node without an output of its own. */
struct no_parameter
{
    virtual ~no_parameter() = default;
};

/** The node type's output (and the listed inputs) pass without range conversion: the type is
    listed under "UseUnnormalisedModulation" with its unscaled parameters. */
struct no_mod_normalisation
{
    no_mod_normalisation (const juce::Identifier& nodeId, const juce::StringArray& unscaledParameters);
    virtual ~no_mod_normalisation() = default;
};

/** Where a control node type finds its inline editor. The editors live in the interface layer,
    which sets the function at start-up; until then the type shows none. Object is what the
    node wrapper hands createExtraComponent: the node, or the data slot of a node with one. */
template <typename NodeType, typename Object = NodeType> struct editor_factory
{
    using Function = juce::Component* (*) (Object* object, vezu::PooledUIUpdater* updater);
    static inline Function function = nullptr;

    static juce::Component* create (void* object, vezu::PooledUIUpdater* updater)
    {
        return function != nullptr ? function (static_cast<Object*> (object), updater) : nullptr;
    }

    /** For editors shared by several node types: object is a T, handed over as its base Object. */
    template <typename T> static juce::Component* createFrom (void* object, vezu::PooledUIUpdater* updater)
    {
        return function != nullptr ? function (static_cast<T*> (object), updater) : nullptr;
    }
};

/** Editor kinds that several unrelated node types share. */
struct transport_display_kind
{
};
struct modulation_display_kind
{
};

/** The displays that need nothing of their node. */
using modulation_display_factory = editor_factory<modulation_display_kind, void>;

} // namespace radedodade::control::pimpl

namespace radedodade::control
{

/** A field that any thread may set while the audio thread reads it: one word, relaxed, copied
    by value. */
template <typename T> class shared_value
{
public:
    shared_value (T initial = {}) noexcept : v (initial) {}
    shared_value (const shared_value& other) noexcept : v (other.get()) {}

    shared_value& operator= (const shared_value& other) noexcept
    {
        set (other.get());
        return *this;
    }

    shared_value& operator= (T x) noexcept
    {
        set (x);
        return *this;
    }

    operator T() const noexcept { return get(); }
    T get() const noexcept { return v.load (std::memory_order_relaxed); }
    void set (T x) noexcept { v.store (x, std::memory_order_relaxed); }

    /** The old value; the flag form claims a pending send once. */
    T exchange (T x) noexcept { return v.exchange (x, std::memory_order_acq_rel); }

private:
    std::atomic<T> v;
};

/** The last value a node produced and whether an editor has seen it: the audio thread writes,
    an editor's timer takes the flag on the message thread. */
struct display_record
{
    /** Audio thread. */
    void write (float value) noexcept
    {
        lastValue = value;
        changed.exchange (1);
    }

    /** Like write, but only for a value that differs from the last. */
    void writeIfChanged (float value) noexcept
    {
        if (value != lastValue.get())
            write (value);
    }

    /** True once after each write; clears the flag. Message thread. */
    bool takeChange() noexcept { return changed.exchange (0) != 0; }

    shared_value<int> changed{ 0 };
    shared_value<float> lastValue{ 0.0f };
};

} // namespace radedodade::control
