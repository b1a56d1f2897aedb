// Emphasis on the placeholder families maps onto the engine's typefaces.

#include "ui/look/FontStyleMapping.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using Fn = juce::Font (*) (const juce::Font&);

TEST (FontStyleMapping, PlaceholderFamiliesAndPlainFonts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Must stay alive as long as the table below, which keeps raw pointers into this string's
    // text.
    const auto mono = FontStyleMapping::getMonospaceFamily();

    // Emphasis on plain Oxygen switches to bold Lato, and makeItalic gives bold there too, not
    // italic. Oxygen that is already bold keeps its family under makeBold. Source Code Pro becomes
    // the monospace family and loses all emphasis. Any other family, here DejaVu Sans, keeps its
    // name: makeBold adds to an existing italic, and makePlain removes both styles.
    const struct
    {
        Fn fn;
        juce::Font in;
        const char* family; // the family the result starts with
        bool bold, italic;
    } cases[] = {
        { FontStyleMapping::makeBold, juce::Font ("Oxygen", 15.0f, juce::Font::plain), "Lato", true, false },
        { FontStyleMapping::makeBold, juce::Font ("Oxygen", 15.0f, juce::Font::bold), "Oxygen", true, false },
        { FontStyleMapping::makeItalic, juce::Font ("Oxygen", 15.0f, juce::Font::plain), "Lato", true, false },
        { FontStyleMapping::makePlain, juce::Font ("Oxygen", 15.0f, juce::Font::bold), "Lato", false, false },
        { FontStyleMapping::makeBold, juce::Font ("Source Code Pro", 15.0f, juce::Font::plain), mono.toRawUTF8(), false,
          false },
        { FontStyleMapping::makeItalic, juce::Font ("Source Code Pro", 15.0f, juce::Font::plain), mono.toRawUTF8(),
          false, false },
        { FontStyleMapping::makeBold, juce::Font ("DejaVu Sans", 15.0f, juce::Font::italic), "DejaVu Sans", true,
          true },
        { FontStyleMapping::makePlain, juce::Font ("DejaVu Sans", 15.0f, juce::Font::bold | juce::Font::italic),
          "DejaVu Sans", false, false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto out = c.fn (c.in);
        // Compares only the start of the name, so a typeface name with further words after the
        // family still matches.
        EXPECT_TRUE (out.getTypefaceName().startsWith (c.family)) << i << " " << out.getTypefaceName();
        EXPECT_EQ (c.bold, out.getTypefaceStyle().contains ("Bold")) << i << " " << out.getTypefaceStyle();
        EXPECT_EQ (c.italic, out.getTypefaceStyle().contains ("Italic")) << i;
        // The mapping may swap the typeface but must carry the height over.
        EXPECT_FLOAT_EQ (15.0f, out.getHeight()) << i;
    }

    const juce::Font plain ("DejaVu Sans", 12.0f, juce::Font::plain);
    // A font that is already plain and no placeholder has to come back equal, not merely similar.
    EXPECT_TRUE (FontStyleMapping::makePlain (plain) == plain);
}

} // namespace
} // namespace vezu
