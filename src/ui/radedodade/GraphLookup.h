// Finding the graph editor's components below a component: every showing one of a kind, or the
// first that answers a test.
//
// Message thread only.

#pragma once

#include "runtime/gui/ComponentTreeSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{
class MainController;
}

namespace radedodade::GraphLookup
{

/** Appends the ids of the module tree's script modules, in tree order. The tree is walked
    under the iterator lock; the ids are read after it. */
void getScriptProcessorIds (vezu::MainController* mc, juce::StringArray& ids);

/** Depth first, in child order: each T whose ancestors are all visible is appended, then its
    children are searched; a hidden T is skipped with everything below it. */
template <class T> void collectVisibleComponentsOfClass (juce::Array<T*>& list, juce::Component* parent)
{
    if (parent == nullptr)
        return;

    for (auto* c : parent->getChildren())
    {
        if (auto* t = dynamic_cast<T*> (c))
        {
            if (!c->isShowing())
                continue;

            list.add (t);
        }

        collectVisibleComponentsOfClass (list, c);
    }
}

/** The component itself, then its children in order, until one that is a T answers true.
    Visibility is not looked at. */
template <class T> bool callForEachComponentOfClass (juce::Component* c, const std::function<bool (T&)>& f)
{
    return vezu::callRecursive<T> (c, [&f] (T* t) { return f (*t); });
}

} // namespace radedodade::GraphLookup
