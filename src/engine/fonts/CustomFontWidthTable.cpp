#include "engine/fonts/CustomFontWidthTable.h"

namespace vezu
{

CustomFontWidthTable::CustomFontWidthTable (juce::Typeface::Ptr t, const juce::Identifier& i)
    : typeface (std::move (t)), id (i), typefaceName (getTypefaceName())
{
    if (typeface == nullptr)
        return;

    for (int c = 32; c < 127; ++c)
        widths[(size_t) c] = typeface->getStringWidth (juce::String::charToString ((juce::juce_wchar) c));
}

CustomFontWidthTable::CustomFontWidthTable (const juce::String& name, const std::array<float, numSlots>& w)
    : typefaceName (name), widths (w)
{
}

float CustomFontWidthTable::getStringWidth (const juce::String& text, float height, float kerning) const
{
    float sum = 0.0f;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        // Characters beyond the table are measured by the typeface: the slot of their low eight
        // bits belongs to another character ("\u0141" would measure as "A"), and a clamp to 128
        // would read one past the last of the 128 slots.
        const auto c = (int) *p;
        float w;

        if (c < numSlots)
            w = widths[(size_t) juce::jmax (31, c)];
        else
            w = typeface != nullptr ? typeface->getStringWidth (juce::String::charToString (*p)) : 0.0f;

        sum += w + kerning;
    }

    return sum * height;
}

} // namespace vezu
