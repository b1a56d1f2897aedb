// The CSS words the engine knows, by category, with the value words of the enumerated
// properties (a word's position in its list is the value the getters compute) and the
// properties a component takes over from its ancestors. One instance serves the process.
#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace vezu::simple_css
{

enum class KeywordCategory
{
    Type = 0,
    Property,
    PseudoClass,
    AtRule,
    Keywords,
    Expression,
    NumKeywords,
    Undefined
};

/** "type", "property", ...; "" outside the categories. */
juce::String getKeywordCategoryName (int category);

struct KeywordDatabase
{
    /** Shared: built with the first pointer, deleted with the last. */
    using Ptr = juce::SharedResourcePointer<KeywordDatabase>;

    KeywordDatabase();

    /** The first category from Type to Expression whose list holds the word, else Undefined. */
    KeywordCategory getCategory (const juce::String& word) const;

    const juce::StringArray& getKeywords (KeywordCategory category) const;

    /** The value list, else the expression list of a known property; else empty. The selectors'
        own description names it so; the dialog services' summary calls it getKeywordsForProperty. */
    juce::StringArray getValuesForProperty (const juce::String& propertyName) const;

    std::map<juce::String, juce::StringArray> valueLists;
    std::map<juce::String, juce::StringArray> expressionLists;
    juce::StringArray keywords[(int) KeywordCategory::NumKeywords];
    juce::StringArray inheritedProperties;
};

} // namespace vezu::simple_css
