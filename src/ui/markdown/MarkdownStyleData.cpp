#include "ui/markdown/MarkdownStyleData.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/look/FontStyleMapping.h"
#include "runtime/text/TextReaders.h"

namespace vezu
{

namespace MarkdownFonts
{
static const char* const regularFace = "Lato";
// Stands for the code face of the documents; shipped on every machine the plug-in builds on.
static const char* const codeFace = "DejaVu Sans Mono";

juce::Font getRegular (float height)
{
    return juce::Font (regularFace, height, juce::Font::plain);
}

juce::Font getBold (float height)
{
    return EmbeddedTypefaces::boldOf (getRegular (height));
}

juce::Font getCode (float height)
{
    return juce::Font (codeFace, height, juce::Font::plain);
}

bool isCodeFont (const juce::Font& f)
{
    // "Consolas" is what other code asks for; a run in it is code like one in the stand-in.
    const auto name = f.getTypefaceName();
    return name == codeFace || name == "Consolas";
}
} // namespace MarkdownFonts

MarkdownStyleData::MarkdownStyleData() : font (MarkdownFonts::getRegular (13.0f)) {}

MarkdownStyleData MarkdownStyleData::createBrightStyle()
{
    MarkdownStyleData s;
    s.textColour = juce::Colour (0xff333333);
    s.headlineColour = juce::Colour (0xff444444);
    s.bgColour = juce::Colour (0xffeeeeee);
    s.linkColour = juce::Colour (0xff000044);
    s.codeColour = juce::Colour (0xff333333);
    s.tableHeaderBgColour = juce::Colour (0x33808080);
    s.tableLineColour = juce::Colour (0x33808080);
    return s;
}

juce::Font MarkdownStyleData::getBoldFont() const
{
    if (useSpecialBoldFont)
        return boldFont;

    return FontStyleMapping::makeBold (font.withHeight (fontSize));
}

const MarkdownStyleData::MarginOverride* MarkdownStyleData::getMarginOverride (int elementId) const
{
    for (const auto& m : marginOverrides)
        if (m.elementId != 0 && m.elementId == elementId)
            return &m;

    return nullptr;
}

namespace
{
struct ColourKey
{
    const char* name;
    juce::Colour MarkdownStyleData::*member;
};

// The order in which they are written.
const ColourKey markdownStyleDataWriteOrder[] = {
    { "bgColour", &MarkdownStyleData::bgColour },
    { "codeBgColour", &MarkdownStyleData::codeBgColour },
    { "linkBgColour", &MarkdownStyleData::linkBgColour },
    { "textColour", &MarkdownStyleData::textColour },
    { "codeColour", &MarkdownStyleData::codeColour },
    { "linkColour", &MarkdownStyleData::linkColour },
    { "tableHeaderBgColour", &MarkdownStyleData::tableHeaderBgColour },
    { "tableLineColour", &MarkdownStyleData::tableLineColour },
    { "tableBgColour", &MarkdownStyleData::tableBgColour },
    { "headlineColour", &MarkdownStyleData::headlineColour },
};

// The order in which they are read.
const ColourKey readOrder[] = {
    { "codeBgColour", &MarkdownStyleData::codeBgColour },
    { "linkBgColour", &MarkdownStyleData::linkBgColour },
    { "textColour", &MarkdownStyleData::textColour },
    { "codeColour", &MarkdownStyleData::codeColour },
    { "linkColour", &MarkdownStyleData::linkColour },
    { "headlineColour", &MarkdownStyleData::headlineColour },
    { "bgColour", &MarkdownStyleData::bgColour },
    { "tableBgColour", &MarkdownStyleData::tableBgColour },
    { "tableHeaderBgColour", &MarkdownStyleData::tableHeaderBgColour },
    { "tableLineColour", &MarkdownStyleData::tableLineColour },
};

// Numbers and decimal texts are ARGB values. The writer's hexadecimal text is read back as
// hexadecimal (read as a decimal number it is another colour, so a write and read would lose
// every colour): any text with a hex letter or a "0x"/"#" prefix, and an all-digit text of
// exactly eight characters (the writer's form of every colour with an alpha of 0x10 or more;
// as a decimal number it would be an almost invisible colour).
juce::uint32 readColour (const juce::var& v)
{
    if (v.isString())
    {
        auto s = v.toString().trim();

        if (s.startsWithIgnoreCase ("0x"))
            return (juce::uint32) s.substring (2).getHexValue64();

        if (s.startsWithChar ('#'))
            return (juce::uint32) s.substring (1).getHexValue64();

        const bool hasHexLetter = s.containsAnyOf ("abcdefABCDEF");
        const bool allDigits = s.isNotEmpty() && s.containsOnly ("0123456789");

        if ((hasHexLetter && s.containsOnly ("0123456789abcdefABCDEF")) || (allDigits && s.length() == 8))
            return (juce::uint32) s.getHexValue64();
    }

    return (juce::uint32) (juce::int64) v;
}
} // namespace

juce::var MarkdownStyleData::toDynamicObject (bool coloursAsHexText) const
{
    auto* obj = new juce::DynamicObject();
    juce::var result (obj);

    obj->setProperty ("Font", font.getTypefaceName());
    obj->setProperty ("BoldFont", boldFont.getTypefaceName());
    obj->setProperty ("FontSize", (double) fontSize);

    for (const auto& c : markdownStyleDataWriteOrder)
    {
        const auto argb = (this->*(c.member)).getARGB();

        if (coloursAsHexText)
            obj->setProperty (c.name, juce::String::toHexString ((juce::int64) argb));
        else
            obj->setProperty (c.name, (juce::int64) argb);
    }

    obj->setProperty ("UseSpecialBoldFont", useSpecialBoldFont);
    return result;
}

bool MarkdownStyleData::fromDynamicObject (const juce::var& obj, const FontLoader& loadFont)
{
    auto* d = obj.getDynamicObject();

    auto get = [d] (const char* key) -> const juce::var*
    { return d != nullptr ? d->getProperties().getVarPointer (key) : nullptr; };

    const auto fontName = get ("Font") != nullptr ? get ("Font")->toString() : juce::String ("default");
    const auto boldName = get ("BoldFont") != nullptr ? get ("BoldFont")->toString() : juce::String ("default");

    if (auto* v = get ("UseSpecialBoldFont"))
        useSpecialBoldFont = (bool) *v;

    if (auto* v = get ("FontSize"))
        fontSize = (float) readDoubleOf (*v);

    if (fontName != "default" && loadFont)
        font = loadFont (fontName);
    else
        font = MarkdownFonts::getRegular (13.0f);

    if (boldName != "default" && loadFont)
    {
        boldFont = loadFont (boldName);
    }
    else
    {
        boldFont = MarkdownFonts::getBold (14.0f);
        useSpecialBoldFont = true;
    }

    for (const auto& c : readOrder)
        if (auto* v = get (c.name))
            this->*(c.member) = juce::Colour (readColour (*v));

    return true;
}

} // namespace vezu
