// Colour values of style sheets: hexadecimal, rgb(), rgba(), hsl(), keywords, color-mix() and
// linear-gradient() texts resolved to a plain colour or a gradient, their text forms and their
// blending while a transition runs.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::simple_css
{

enum class ValueType
{
    Undefined = 0,
    Colour,
    Gradient,
    Size,
    Number,
    Time,
    Variable
};

/** The kind of a value text ("12px" a size, "#fff" and "red" colours ...). */
ValueType getValueType (const juce::String& text);

struct NamedColour
{
    bool found = false;
    juce::Colour colour;
};

/** A CSS colour keyword (exact case); not found gives transparent black. */
NamedColour getNamedColour (const juce::String& text);

/** Hexadecimal ARGB read character by character: a digit shifts in, any other character sets
    all bits ("0x112233" is opaque, "ff112233" as written). */
juce::Colour parseHexColour (const juce::String& text);

/** One colour in any single-colour form; unknown texts give transparent black. */
juce::Colour parseColour (const juce::String& text);

/** The gradient of the text between the parentheses of linear-gradient(...) for the area. */
juce::ColourGradient parseLinearGradient (juce::Rectangle<float> area, const juce::String& arguments);

/** linear-gradient(direction, #stop, ...): a keyword direction when the end point is a corner
    of the area, else an angle. */
juce::String gradientToString (juce::Rectangle<float> area, const juce::ColourGradient& gradient);

/** Splits at the separator where no parenthesis is open; pieces are trimmed, and empty ones
    skipped unless keepEmpty is set (a list of arguments keeps its places). */
juce::StringArray splitOutsideParentheses (const juce::String& text, juce::juce_wchar separator,
                                           bool keepEmpty = false);

/** A resolved colour value: the gradient when it has stops, else the plain colour. */
struct ColourInfo
{
    ColourInfo() = default;
    ColourInfo (juce::Colour c) : colour (c) {}
    ColourInfo (juce::Colour c, const juce::ColourGradient& g) : colour (c), gradient (g) {}

    bool isGradient() const noexcept { return gradient.getNumColours() > 0; }

    bool operator== (const ColourInfo& other) const noexcept
    {
        return colour == other.colour && gradient == other.gradient;
    }
    bool operator!= (const ColourInfo& other) const noexcept { return !(*this == other); }

    /** The gradient text for the area, else the colour as lower-case hexadecimal ARGB. */
    juce::String toString (juce::Rectangle<float> area) const;

    /** Plain colours blend; with a gradient on either side, every stop blends. */
    static ColourInfo interpolate (const ColourInfo& a, const ColourInfo& b, float t);

    juce::Colour colour;
    juce::ColourGradient gradient;
};

} // namespace vezu::simple_css
