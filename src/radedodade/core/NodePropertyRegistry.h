// What node types say about themselves beyond their parameter lists (polyphonic, runtime
// target, mode template argument, unscaled inputs ...), in one registry that every network of
// every plug-in instance in the process shares.
//
// Node constructors fill it and node creation and the connection code read it, on whichever
// thread builds a network; two instances may build networks at once, so every access is
// locked. The audio thread never reads it. The registry lives while a Holder or its slot exists
// (each add or lookup holds one for the call, each network one, and every main controller the
// slot for its whole life); after the last one it is deleted.

#pragma once

#include "engine/scripting/SharedRegistrySlot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace radedodade
{

// The registry's own description names it and its calls so; the node editors' summary calls it
// NodeTypeCapabilities, with addCapability, hasCapability and isUnnormalisedParameter.
class NodePropertyRegistry
{
public:
    /** Keeps the shared registry alive; the first creates it, the last deletes it. The engine
        holds its slot, so a main controller keeps it from its construction to its end. */
    class Holder
    {
    public:
        Holder();

        NodePropertyRegistry* operator->() const noexcept { return registry.get(); }
        NodePropertyRegistry& operator*() const noexcept { return *registry; }

    private:
        vezu::SharedNodePropertyRegistry::Ptr slot;
        std::shared_ptr<NodePropertyRegistry> registry;
    };

    /** The property id under which mode namespaces are kept. */
    static const juce::Identifier ModeNamespaces;

    /** Adds the node type under the property unless it is listed there already. */
    static void addNodeToProperty (const juce::Identifier& nodeId, const juce::Identifier& propertyId);

    /** True when the node type is listed under the property. */
    static bool nodeHasProperty (const juce::Identifier& nodeId, const juce::Identifier& propertyId);

    /** Sets (or replaces) the namespace of the node type's mode names. */
    static void setModeNamespace (const juce::Identifier& nodeId, const juce::String& modeNamespace);

    /** The namespace set for the node type, or an empty text. */
    static juce::String getModeNamespace (const juce::Identifier& nodeId);

    /** Marks a parameter of the node type as not normalised for modulation (no duplicate
        check). The registry's own description names it addUnnormalisedParameter; the node
        helpers' description, which gives the registry's whole set of operations (the mode
        namespaces and hasEntryForFactoryPath as well), names it addUnscaledParameter. The name
        stays with that set, which the registry was built and named from. */
    static void addUnscaledParameter (const juce::Identifier& nodeId, const juce::String& parameterName);

    /** True when the parameter tree's "ID" is an unscaled parameter of its node's type (the part
        of the node's "FactoryPath" after the first "."). */
    static bool hasEntryForFactoryPath (const juce::ValueTree& parameterTree);

    NodePropertyRegistry() = default;

private:
    template <typename F> static auto withRegistry (F&& f)
    {
        Holder holder;
        const juce::ScopedLock sl (holder->lock);
        return f (*holder);
    }

    juce::CriticalSection lock;
    juce::NamedValueSet properties;
    juce::NamedValueSet unscaledParameters;

    JUCE_DECLARE_NON_COPYABLE (NodePropertyRegistry)
};

} // namespace radedodade
