// Fonts of the main controller: the project's custom fonts, fonts by description and the text
// widths that scripts measure without laying text out.

#include "engine/MainController.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/FontDecoding.h"

namespace vezu
{

void MainController::initialiseDefaultFont()
{
    defaultFontTable = std::make_unique<CustomFontWidthTable> (EmbeddedTypefaces::getUIRegular());
}

// Entries keep the order of the tree's children, and the name lookups below search from the front,
// so the earlier of two matching children wins.
void MainController::loadCustomFonts (const juce::ValueTree& tree)
{
    // A ValueTree refers to shared data, so this keeps the caller's tree rather than a deep copy.
    customFontData = tree;

    for (const auto& child : tree)
    {
        const auto* data = child["Data"].getBinaryData();

        if (data == nullptr)
            continue;

        // Bytes that hold no font still get an entry, without a typeface.
        auto typeface = FontDecoding::createTypeface (data->getData(), data->getSize());
        // A missing FontId reads as an empty string, and juce::Identifier must not be built from
        // one; the null Identifier instead makes the id search skip this entry.
        const auto fontId = child["FontId"].toString();
        customFonts.add (
            new CustomFontWidthTable (typeface, fontId.isNotEmpty() ? juce::Identifier (fontId) : juce::Identifier()));
    }
}

juce::Font MainController::getFontFromString (const juce::String& description, float height) const
{
    // The global font comes back at its own size; height is ignored here.
    if (description == "Default")
        return getGlobalFont();

    // Ids are compared with the whole description before style words are cut off, so an id "Title
    // Bold" finds its own entry and gets no added bold.
    for (const auto* f : customFonts)
        if (f->getId().isValid() && f->getId().toString() == description && f->getTypeface() != nullptr)
            return juce::Font (f->getTypeface()).withHeight (height);

    // "Body Bold Italic" sets both flags and leaves the name "Body". The leading space matters: a
    // font called just "Bold" keeps its name.
    const auto bold = description.contains (" Bold");
    const auto italic = description.contains (" Italic");
    const auto name = description.replace (" Bold", "").replace (" Italic", "");

    // Stays in use when no custom font matches, leaving JUCE to resolve the name among the
    // installed fonts.
    juce::Font font (name, height, juce::Font::plain);

    for (const auto* f : customFonts)
    {
        if (f->getName() == name && f->getTypeface() != nullptr)
        {
            font = juce::Font (f->getTypeface()).withHeight (height);
            break;
        }
    }

    if (bold)
        font = font.boldened();

    if (italic)
        font = font.italicised();

    return font;
}

void MainController::changeGlobalFont (const juce::String& description)
{
    const auto font = description.isNotEmpty() ? getFontFromString (description, 14.0f) : juce::Font (13.0f);
    GlobalFontReceiver receiver;
    {
        // The receiver is copied under the lock but called after its release, so its code never
        // keeps other threads waiting here.
        const juce::ScopedLock sl (fontReceiverLock);
        globalFont = font;
        globalFontChanged = true;
        receiver = globalFontReceiver;
    }

    if (!receiver)
        return;

    // Widgets read the look's font while they paint: it changes on the message thread only.
    // The receiver holds its look-and-feel weakly, so a message that arrives late does nothing.
    auto tell = [receiver = std::move (receiver), font] { receiver (font); };

    // On the message thread the receiver has run by the time this returns; from elsewhere it runs
    // later, on the captured copies.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        tell();
    else
        juce::MessageManager::callAsync (std::move (tell));
}

float MainController::getStringWidthFromWidthTable (const CustomFontWidthTable& table, const juce::String& text,
                                                    float height, float kerning)
{
    return table.getStringWidth (text, height, kerning);
}

float MainController::measureTextWidth (const juce::String& fontName, const juce::String& text, float height,
                                        float kerning) const
{
    for (const auto* f : customFonts)
        if (f->getName() == fontName || f->getTypefaceName() == fontName)
            return getStringWidthFromWidthTable (*f, text, height, kerning);

    // Unknown names are measured with the default table, so initialiseDefaultFont must have run
    // first.
    return getStringWidthFromWidthTable (*defaultFontTable, text, height, kerning);
}

// Null means either no match or a first match without a typeface; the search does not go on past
// it.
juce::Typeface::Ptr MainController::findCustomTypeface (const juce::String& name) const
{
    for (const auto* f : customFonts)
        if (f->getName() == name)
            return f->getTypeface();

    return nullptr;
}

// Adds to whatever names already holds, including entries without a typeface.
void MainController::fillCustomFontNames (juce::StringArray& names) const
{
    for (const auto* f : customFonts)
        names.addIfNotAlreadyThere (f->getName());
}

} // namespace vezu
