// The class and id selectors a component declares to style-sheet rules: its "class" property
// (an array of names without the ".") and its "id" property (a name without the "#").
#pragma once

#include "ui/css/Selector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vezu::simple_css
{

/** Appends each selector's text without its first character (a class's name) to the
    component's "class" array; without keepExisting the array starts empty. Drops the
    component's cached sheet. */
void setClassesOfComponent (juce::Component* c, const std::vector<Selector>& classSelectors, bool keepExisting);

/** The same from selector texts (".name"). */
void setClassesOfComponent (juce::Component* c, const juce::StringArray& classSelectors, bool keepExisting);

/** Sets the class list from the ".name" texts and the id from the last "#name"; blank texts,
    duplicates and other selector kinds are skipped. Without an id an existing "id" stays. */
void setSelectorsOfComponent (juce::Component* c, const juce::StringArray& selectors);

/** The class selectors named by the component's "class" property; empty without one. */
std::vector<Selector> getClassSelectorsOfComponent (const juce::Component* c);

} // namespace vezu::simple_css
