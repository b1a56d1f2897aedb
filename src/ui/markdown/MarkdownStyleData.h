// The fonts, sizes and colours a markdown document is laid out and drawn with, and its
// JSON-like form through which scripts and dialogs restyle documents.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace vezu
{

// The built-in faces of the documents: the regular and bold text face and the monospace face
// that inline code and code blocks are set in (and recognised by).
namespace MarkdownFonts
{
juce::Font getRegular (float height);
juce::Font getBold (float height);
juce::Font getCode (float height = 14.0f);
bool isCodeFont (const juce::Font& f);
} // namespace MarkdownFonts

struct MarkdownStyleData
{
    using FontLoader = std::function<juce::Font (const juce::String&)>;

    struct MarginOverride
    {
        int elementId = 0;
        float marginTop = 0.0f;
        float marginBottom = 0.0f;
    };

    MarkdownStyleData();

    static MarkdownStyleData createBrightStyle();

    juce::var toDynamicObject (bool coloursAsHexText) const;
    bool fromDynamicObject (const juce::var& obj, const FontLoader& loadFont);

    // The bold face: the special bold font when it is switched on, else the bold variant of the
    // style font at the font size. Callers set the height they need afterwards.
    juce::Font getBoldFont() const;

    // The entry for an element id, or null.
    const MarginOverride* getMarginOverride (int elementId) const;

    juce::Font font;
    juce::Font boldFont;
    float fontSize = 18.0f;
    juce::Colour codeBgColour{ 0x33888888 };
    juce::Colour linkBgColour{ 0x008888ff };
    juce::Colour textColour{ 0xffffffff };
    juce::Colour codeColour{ 0xffffffff };
    juce::Colour linkColour{ 0xffaaaaff };
    juce::Colour headlineColour{ 0xff90ffb1 };
    juce::Colour bgColour{ 0xff333333 };
    juce::Colour tableBgColour{ 0x33808080 };
    juce::Colour tableHeaderBgColour{ 0x33808080 };
    juce::Colour tableLineColour{ 0x33808080 };
    bool useSpecialBoldFont = false;
    std::array<float, 4> headlineFontSizeFactors{ { 2.375f, 1.9375f, 1.5f, 1.2f } };
    std::array<MarginOverride, 8> marginOverrides{};
};

} // namespace vezu
