// Dialog pages written as a small subset of HTML: the tag and attribute names both ways, the
// conversion of a parsed document into element descriptions, and the style and script code of
// the document's head, which is parsed into sheets and run in the dialog's script engine.
//
// Threads: message thread.
#pragma once

#include "ui/css/StyleSheetCollection.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vezu::multipage
{

class State;

// The HTML conversion belongs to the dialog framework, whose description names these
// HtmlMapping, HtmlHead (without a property object) and convertHtmlElement; the script
// objects' description calls them HtmlConverter, HtmlHeadInfo and HtmlConverter::convert.
struct HtmlMapping
{
    using NamePairs = std::vector<std::pair<juce::Identifier, juce::Identifier>>;

    enum Side
    {
        HtmlSide = 0,
        DialogSide,
        NoSide
    };

    /** The other side of the first pair holding the name on either side; empty when none. */
    static juce::Identifier lookup (const NamePairs& list, const juce::Identifier& name);

    static Side getSide (const NamePairs& list, const juce::Identifier& name);

    /** Tag to element type. */
    NamePairs elementTypes;

    /** Attribute to element property. */
    NamePairs attributes;
};

HtmlMapping createHtmlMapping();

/** What a document's head holds: the sheets made by apply, and the code gathered. */
struct HtmlHead
{
    enum CodeType
    {
        StyleCode = 0,
        ScriptCode
    };

    void appendCode (CodeType type, const juce::String& text);

    /** Parses the style code into styleSheets (at-rules through the provider), then runs the
        script code in the state's engine. A style error stops before the script runs. */
    juce::Result apply (simple_css::StyleSheet::Collection::DataProvider* provider, State& state);

    simple_css::StyleSheet::Collection styleSheets;
    juce::String styleCode;
    juce::String scriptCode;
};

/** The head's "style" and "script" texts and the "link"ed texts (sheets by "rel"). */
HtmlHead parseHtmlHead (simple_css::StyleSheet::Collection::DataProvider* provider, const juce::XmlElement& head);

/** "Columns" from the first direct "tr", "Items" from the others (cells joined with " | "). */
void convertHtmlTable (const juce::XmlElement& table, juce::DynamicObject& description);

/** The element description of the markup, or undefined for a tag without element type. An
    "html" document gives its body's description and leaves its head in head. */
juce::var convertHtmlElement (const HtmlMapping& mapping, simple_css::StyleSheet::Collection::DataProvider* provider,
                              HtmlHead& head, const juce::XmlElement& element);

} // namespace vezu::multipage
