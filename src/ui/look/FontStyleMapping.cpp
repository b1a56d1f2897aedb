/*
 * Finds the bold, plain or italic counterpart of a font by looking at its typeface and style
 * names. Oxygen fonts map to the embedded interface faces, Source fonts to the monospace family,
 * and others to a style of their own family where possible. The order of the checks matters, as
 * the first match decides.
 */
#include "ui/look/FontStyleMapping.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu::FontStyleMapping
{

namespace
{
bool isBold (const juce::Font& f)
{
    return f.getTypefaceStyle().contains ("Bold");
}

// Some families, DejaVu among them, name their slanted style "Oblique".
bool isItalic (const juce::Font& f)
{
    const auto s = f.getTypefaceStyle();
    return s.contains ("Italic") || s.contains ("Oblique");
}

bool isOxygen (const juce::Font& f)
{
    return f.getTypefaceName().startsWith ("Oxygen");
}

bool isSource (const juce::Font& f)
{
    return f.getTypefaceName().startsWith ("Source");
}

// Carries over the height alone; other settings such as underline or kerning are lost.
juce::Font onTypeface (juce::Typeface::Ptr t, const juce::Font& heightFrom)
{
    juce::Font f (t);
    f.setHeight (heightFrom.getHeight());
    return f;
}

juce::Font monospace (const juce::Font& heightFrom)
{
    return juce::Font (getMonospaceFamily(), heightFrom.getHeight(), juce::Font::plain);
}
} // namespace

juce::String getMonospaceFamily()
{
    // Documents ask for "Consolas", which Linux does not ship; DejaVu Sans Mono is its installed
    // stand-in (fonts-dejavu-core).
    return "DejaVu Sans Mono";
}

juce::Font makeBold (const juce::Font& f)
{
    if (isBold (f))
        return f;
    if (isOxygen (f))
        return onTypeface (EmbeddedTypefaces::getUIBold(), f);
    if (isSource (f))
        return monospace (f);

    return EmbeddedTypefaces::boldOf (f);
}

juce::Font makePlain (const juce::Font& f)
{
    // This comes before the style check so that a bold Oxygen font gets the regular embedded face.
    if (isOxygen (f))
        return onTypeface (EmbeddedTypefaces::getUIRegular(), f);
    if (isSource (f))
        return monospace (f);
    if (isBold (f) || isItalic (f))
        return f.withStyle (juce::Font::plain);

    return f;
}

juce::Font makeItalic (const juce::Font& f)
{
    if (isItalic (f))
        return f;
    // Oxygen text is emphasised with the bold face here, not a slanted one.
    if (isOxygen (f))
        return onTypeface (EmbeddedTypefaces::getUIBold(), f);
    if (isSource (f))
        return monospace (f);

    return f.italicised();
}

} // namespace vezu::FontStyleMapping
