// The front matter of a document: ordered keys, each with a list of values.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct MarkdownHeader
{
    struct Item
    {
        juce::String key;
        juce::StringArray values;
    };

    // The first value of the entry with that key, or an empty text.
    juce::String getKeyValue (const juce::String& key) const
    {
        for (const auto& i : items)
            if (i.key == key)
                return i.values[0];

        return {};
    }

    juce::StringArray getKeywords() const
    {
        for (const auto& i : items)
            if (i.key == "keywords")
                return i.values;

        return {};
    }

    juce::Array<Item> items;
};

} // namespace vezu
