// Emphasis for rendered text: the placeholder families of documents map onto the engine's own
// typefaces, the monospace family stays plain.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::FontStyleMapping
{

/** The monospace face the "Source" families become; the name documents use, resolved to an
    installed face. */
juce::String getMonospaceFamily();

// The look-and-feel's own description names these so; the code editor's summary calls them
// getBoldVariant, getPlainVariant and getItalicVariant.
juce::Font makeBold (const juce::Font& f);
juce::Font makePlain (const juce::Font& f);
juce::Font makeItalic (const juce::Font& f);

} // namespace vezu::FontStyleMapping
