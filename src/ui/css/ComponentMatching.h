// What a component is to style-sheet selectors: its type, class, id and instance selectors,
// the component that carries the style of a transparent wrapper, and how selector parts match
// and rank against them.
//
// Threads: message thread.
#pragma once

#include "ui/css/ComplexSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::simple_css
{

/** The rank of one matched complex selector; a parent part outranks any count. */
struct Specificity
{
    Specificity() = default;
    Specificity (const ComplexSelector& s, const std::vector<Selector>& componentSelectors);

    /** -1, 0 or 1. */
    int compareElements (const Specificity& other) const noexcept;
    bool operator<(const Specificity& other) const noexcept { return compareElements (other) < 0; }

    int ids = 0;
    int classes = 0;
    int types = 0;
    bool hasParentSelector = false;
};

/** A part matches a list when every selector of it is universal or in the list. */
bool matchesPart (const std::vector<ComplexSelector::Item>& part, const std::vector<Selector>& list);

/** Own part against the component's list, parent part against its ancestors'. */
bool matchesComponent (const ComplexSelector& s, const std::vector<Selector>& own,
                       const std::vector<Selector>& ancestors);

/** Through "invisibleParent" wrappers to the component whose style they carry; null when a
    wrapper has no child. */
juce::Component* resolveInvisibleParent (juce::Component* c);

Selector getTypeSelectorOfComponent (juce::Component* c);

/** The empty selector when the component has no "id". */
Selector getIdSelectorOfComponent (juce::Component* c);

/** Type selector, class selectors, then the id selector when there is one. */
std::vector<Selector> getSelectorsOfComponent (juce::Component* c);

/** The selector of this one instance: element(address in hex). */
Selector getElementSelectorOfComponent (juce::Component* c);

juce::String getInlineStyleOfComponent (juce::Component* c);

/** "defaultWidth" by "defaultHeight" at the origin. */
juce::Rectangle<int> getDefaultBounds (juce::Component* c);

/** True when the candidate is the component or one of its ancestors, up to and including the
    first CSS root. */
bool isSelfOrAncestorWithinRoot (juce::Component* candidate, juce::Component* c);

} // namespace vezu::simple_css
