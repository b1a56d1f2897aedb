// An identifier with its namespaces, such as the node type "container::chain".

#pragma once

#include <juce_core/juce_core.h>

namespace radedodade
{

// The node base's own description names this NamespacedIdentifier (what a node's path gives);
// the node-property registry's helpers call the same path NamespacePath.
struct NamespacedIdentifier
{
    NamespacedIdentifier() = default;
    explicit NamespacedIdentifier (const juce::Identifier& i) : id (i) {}

    /** Splits a text at "::": the last part is the identifier, the others its namespaces. */
    static NamespacedIdentifier fromString (const juce::String& s)
    {
        auto parts = juce::StringArray::fromTokens (s.replace ("::", ":"), ":", "");
        parts.removeEmptyStrings();

        NamespacedIdentifier result;

        for (int i = 0; i < parts.size(); ++i)
        {
            if (i == parts.size() - 1)
                result.id = juce::Identifier (parts[i]);
            else
                result.namespaces.add (juce::Identifier (parts[i]));
        }

        return result;
    }

    bool isValid() const noexcept { return id.isValid(); }

    // The identifier's text form, as juce::Identifier's; the graph editor's summary of the effect
    // nodes calls it joinNamespacedId.
    juce::String toString() const
    {
        juce::String s;

        for (const auto& n : namespaces)
            s << n.toString() << "::";

        return s + id.toString();
    }

    bool operator== (const NamespacedIdentifier& other) const noexcept
    {
        return id == other.id && namespaces == other.namespaces;
    }

    bool operator!= (const NamespacedIdentifier& other) const noexcept { return !(*this == other); }

    juce::Array<juce::Identifier> namespaces;
    juce::Identifier id;
};

} // namespace radedodade
