// The instance's fonts as the scripts and their drawing use them: the project's custom typefaces
// and the global font, looked up by the descriptions the scripts give.
#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Font;
class Typeface;
} // namespace juce

namespace vezu
{

class FontProvider
{
public:
    virtual ~FontProvider() = default;

    /** "Default" gives the global font as it is; a custom font id gives that typeface; else the
        name without " Bold" and " Italic" names a custom font or a system font, made bold and
        italic as the description said. */
    virtual juce::Font getFontFromString (const juce::String& description, float height) const = 0;

    /** The width of the text in the custom font of that name (or typeface name), else in the
        default font. */
    virtual float measureTextWidth (const juce::String& fontName, const juce::String& text, float height,
                                    float kerning) const = 0;

    /** Appends each custom font's name the list does not hold yet. */
    virtual void fillCustomFontNames (juce::StringArray& names) const = 0;

    /** The custom font of that name; null when there is none. */
    virtual juce::ReferenceCountedObjectPtr<juce::Typeface> findCustomTypeface (const juce::String& name) const = 0;
};

} // namespace vezu
