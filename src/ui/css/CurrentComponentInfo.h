// The component (or one item of it) that is being painted; running transitions are keyed by it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::simple_css
{

struct CurrentComponentInfo
{
    CurrentComponentInfo() = default;
    CurrentComponentInfo (juce::Component* c, int index = -1, juce::Rectangle<int> a = {})
        : component (c), itemIndex (index), area (a)
    {
    }

    /** Same component and item; the area is not compared. */
    bool matches (const CurrentComponentInfo& other) const noexcept
    {
        return component.getComponent() == other.component.getComponent() && itemIndex == other.itemIndex;
    }

    juce::Component::SafePointer<juce::Component> component;
    int itemIndex = -1; // -1: the whole component
    juce::Rectangle<int> area;
};

} // namespace vezu::simple_css
