// Style sheets for the style-sheet tests, made from property texts for the plain state.
#pragma once

#include "ui/css/StyleSheet.h"

#include <tuple>
#include <utility>
#include <vector>

namespace vezu::test
{

/** Pseudo-element, property name and text. */
using SheetValues = std::vector<std::tuple<simple_css::PseudoElementType, const char*, const char*>>;

/** A sheet for the selector with each property, for its pseudo-element. */
inline simple_css::StyleSheet::Ptr sheetWith (const SheetValues& values, const juce::String& selector = "div")
{
    using namespace simple_css;
    StyleSheet::Ptr s = new StyleSheet (selector);

    for (const auto& [element, name, text] : values)
    {
        Property p (name);
        p.setValue (0, { getPropertyType (name), text });
        s->getProperties (element).push_back (p);
    }

    return s;
}

/** The same with every property for the element itself: pairs of name and text. */
inline simple_css::StyleSheet::Ptr plainSheetWith (const std::vector<std::pair<juce::String, juce::String>>& values,
                                                   const juce::String& selector = "div")
{
    SheetValues all;

    for (const auto& [name, text] : values)
        all.emplace_back (simple_css::PseudoElementType::None, name.toRawUTF8(), text.toRawUTF8());

    return sheetWith (all, selector);
}

} // namespace vezu::test
