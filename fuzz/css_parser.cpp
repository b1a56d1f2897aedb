// Fuzzes the style-sheet parser: any text must end in style sheets or a "Line N, column M"
// error, never in a crash or a hang. The sheets a text makes are then read the way the
// renderer and the layout read them, so values that parse but make no sense are tried too.
//
// Run: build-asan/fuzz/fuzz_css_parser -max_total_time=60 -max_len=4096

#include "ui/css/Parser.h"

#include <cstddef>
#include <cstdint>

using namespace vezu::simple_css;

namespace
{

// The first imports bring the fuzzed text in again, so import chains and cycles are tried too;
// later ones find nothing, or a text of many imports would multiply into too many rules to read.
struct EchoProvider : public StyleSheet::Collection::DataProvider
{
    explicit EchoProvider (const juce::String& t) : text (t) {}

    juce::Font loadFont (const juce::String&, const juce::String&) override { return juce::Font (12.0f); }
    juce::String importStyleSheet (const juce::String&) override { return ++imports <= 4 ? text : juce::String(); }
    juce::Image loadImage (const juce::String&) override { return {}; }

    juce::String text;
    int imports = 0;
};

void readSheet (const StyleSheet::Ptr& sheet)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 100.0f);
    juce::StringArray names;

    sheet->forEachProperty (
        [&names] (PseudoElementType, Property& p)
        {
            names.addIfNotAlreadyThere (p.name);
            return false;
        });

    for (const auto element : { PseudoElementType::None, PseudoElementType::Before, PseudoElementType::After })
    {
        const auto stateAndElement = makeStateAndElement (0, element);

        for (const auto& name : names)
        {
            const PropertyKey key (name, stateAndElement);
            auto a = area;
            sheet->getColourOrGradient (a, key, juce::Colours::black);
            sheet->getPixelValue (area, key, 1.0f);
            sheet->getPositionValue (key, area, true);
            sheet->getTransform (area, key);
            sheet->getShadow (area, key, false);
            sheet->getShadow (area, key, true);
            sheet->getKeywordIndex (key);
            sheet->getURL (key);
        }

        sheet->getArea (area, { "margin", stateAndElement });
        sheet->expandArea (area, { "padding", stateAndElement });
        sheet->getBounds (area, stateAndElement);
        sheet->getPseudoArea (area, 0, element);
        sheet->truncateArea (area, 0);
        sheet->getLocalBoundsFromText ("text", stateAndElement);
        sheet->getPositionType (stateAndElement);
        sheet->getBorderData (area, stateAndElement);
        sheet->getBorderPath (area, stateAndElement);
        sheet->getFont (stateAndElement, area);
        sheet->getText ("text", stateAndElement);
        sheet->getJustification (stateAndElement);
    }

    sheet->getOpacity (0);
    sheet->getFlexBox();
    sheet->getMouseCursor();
    sheet->toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (!juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    const auto code = juce::String::fromUTF8 (text, (int) size);
    Parser parser (code);
    const auto result = parser.parse();

    if (result.failed() && !result.getErrorMessage().startsWith ("Line "))
        __builtin_trap();

    auto collection = parser.getCSSValues();
    EchoProvider provider (code);
    collection.performAtRules (&provider);
    collection.toString();

    for (const auto& sheet : collection.getRules())
        readSheet (sheet);

    return 0;
}
