// Character widths of one typeface at height 1, measured once when the font is loaded, so that
// scripts can measure text without laying it out. The table covers the printable ASCII range;
// other characters are measured by the typeface itself.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vezu
{

class CustomFontWidthTable
{
public:
    static constexpr int numSlots = 128;

    /** Measures the characters " " to "~" with the typeface; the other slots stay 0. An empty
        id makes the typeface's name the font's name. */
    CustomFontWidthTable (juce::Typeface::Ptr typeface, const juce::Identifier& id = {});

    /** A table with given widths and no typeface (characters above 127 then add the kerning
        only). */
    CustomFontWidthTable (const juce::String& name, const std::array<float, numSlots>& widths);

    juce::Typeface::Ptr getTypeface() const { return typeface; }
    const juce::Identifier& getId() const noexcept { return id; }
    juce::String getTypefaceName() const { return typeface != nullptr ? typeface->getName() : juce::String(); }

    /** The id, or the typeface's name when the id is empty. */
    juce::String getName() const { return id.isValid() ? id.toString() : typefaceName; }

    float getWidth (int slot) const noexcept
    {
        return juce::isPositiveAndBelow (slot, numSlots) ? widths[(size_t) slot] : 0.0f;
    }

    /** The sum over the text's characters of (width + kerning), times the height. Characters
        below 31 count as slot 31; characters above 127 never index the table: the typeface
        measures them. Any thread that may use the typeface. */
    float getStringWidth (const juce::String& text, float height, float kerning) const;

private:
    juce::Typeface::Ptr typeface;
    juce::Identifier id;
    juce::String typefaceName;
    std::array<float, numSlots> widths{};
};

} // namespace vezu
