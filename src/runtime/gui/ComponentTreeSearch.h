// A search of a component tree for the components of one type.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

/** Calls f for every T in the tree, depth first and a component before its children; stops at
    the first call that answers true and returns true, else false. The script glue's description
    names it callRecursive; the graph editor's summary calls it ComponentTreeHelpers::visitUntil. */
template <typename T> bool callRecursive (juce::Component* c, const std::function<bool (T*)>& f)
{
    if (c == nullptr)
        return false;

    if (auto* t = dynamic_cast<T*> (c); t != nullptr && f (t))
        return true;

    for (auto* child : c->getChildren())
        if (callRecursive<T> (child, f))
            return true;

    return false;
}

} // namespace vezu
