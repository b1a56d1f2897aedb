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

    // The values of the first entry with that key (keys compare exactly), or none.
    juce::StringArray getKeyList (const juce::String& key) const
    {
        for (const auto& i : items)
            if (i.key == key)
                return i.values;

        return {};
    }

    // The first value of the entry with that key, or an empty text.
    juce::String getKeyValue (const juce::String& key) const { return getKeyList (key)[0]; }

    juce::StringArray getKeywords() const { return getKeyList ("keywords"); }
    juce::String getFirstKeyword() const { return getKeywords()[0]; }
    juce::String getDescription() const { return getKeyValue ("summary"); }
    juce::String getIcon() const { return getKeyValue ("icon"); }

    // "#AARRGGBB"; six digits leave the alpha at 0, which counts as no colour.
    juce::Colour getColour() const
    {
        const auto v = getKeyValue ("colour");
        return v.isEmpty() ? juce::Colour() : juce::Colour ((juce::uint32) v.substring (1).getHexValue32());
    }

    // The text up to and including the front matter's closing "---\n", or empty without one.
    static juce::String getHeaderText (const juce::String& text)
    {
        if (!text.contains ("---"))
            return {};

        const auto end = text.lastIndexOf ("---\n");
        return end < 0 ? text : text.substring (0, end + 4);
    }

    static juce::String getTextWithoutHeader (const juce::String& text)
    {
        const auto end = text.lastIndexOf ("---\n");
        return end < 0 ? text : text.substring (end + 4);
    }

    juce::Array<Item> items;
};

} // namespace vezu
