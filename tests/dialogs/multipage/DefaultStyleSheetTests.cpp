// The built-in dialog looks: which blocks each look is made of, their order, and the state's
// lookup of a look by name or of a style-sheet asset.

#include "dialogs/multipage/DefaultStyleSheet.h"
#include "dialogs/multipage/State.h"
#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace
{
using namespace vezu::multipage;
using vezu::simple_css::Parser;

size_t countRules (const juce::String& code)
{
    Parser p (code);
    EXPECT_TRUE (p.parse().wasOk()) << p.parse().getErrorMessage();
    return p.getRules().size();
}

TEST (DefaultStyleSheet, EachLookIsMadeOfItsBlocks)
{
    // Base 9 rules; the six shared blocks 46; themes: property editor 16, raw HTML 4, dark 23,
    // modal popup 23; bright adds its 37 after the dark look.
    const struct
    {
        int type;
        size_t rules;
    } cases[] = { { 0, 9 }, { 1, 71 }, { 2, 59 }, { 3, 78 }, { 4, 115 }, { 5, 78 }, { 6, 55 }, { -1, 55 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (countRules (getDefaultStyleSheetCode (c.type, {})), c.rules) << c.type;
        EXPECT_EQ (countRules (getDefaultStyleSheetCode (c.type, ".extra { width: 1px; }")), c.rules + 1) << c.type;
    }

    const auto none = getDefaultStyleSheetCode (0, {});

    for (const auto* absent : { ".popup", "th {", ".error", "progress", ".fold-bar", ".tag-button" })
        EXPECT_FALSE (none.contains (absent)) << absent;
}

// The rules as the looks list them: the step count grey, a label-less input white, and the
// bright block without a title, table or tag-text rule of its own.
TEST (DefaultStyleSheet, TheLooksHoldTheirListedRules)
{
    const auto dark = getDefaultStyleSheetCode (3, {});
    const auto bright = getDefaultStyleSheetCode (4, {});
    const auto brightBlock = bright.substring (bright.indexOf ("background-color: #cccccf;"));

    const struct
    {
        const juce::String* code;
        const char* text;
        bool present;
    } cases[] = {
        { &dark, "background: transparent; color: #777; height: 24px;", true },
        { &dark, ".no-label { color: white; width: 100%; }", true },
        { &dark, "#title { font-size: 2.0em; font-weight: 500; padding-bottom: 5px; color: var(--headlineColour); }",
          true },
        { &brightBlock, ".tag-button { background: #666; border-color: #555; }", true },
        { &brightBlock, "#title", false },
        { &brightBlock, "th {", false },
        { &brightBlock, "td {", false },
        { &brightBlock, "tr:hover", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.code->contains (c.text), c.present) << c.text;
}

TEST (DefaultStyleSheet, BrightFollowsDarkAndTheExtraStyleComesLast)
{
    const auto bright = getDefaultStyleSheetCode (4, "body { background-color: #123456; }");
    const auto dark = getDefaultStyleSheetCode (3, {});

    EXPECT_TRUE (bright.startsWith (dark));
    const auto darkBody = bright.indexOf ("background: #333;");
    const auto brightBody = bright.indexOf ("background-color: #cccccf;");
    const auto extra = bright.indexOf ("#123456");
    EXPECT_GE (darkBody, 0);
    EXPECT_GT (brightBody, darkBody);
    EXPECT_GT (extra, brightBody);

    // The cascade keeps the later declaration of the body's background colour.
    auto css = getDefaultStyleSheet (4, "body { background-color: #123456; }");
    auto body = css.findRuleForSelector (vezu::simple_css::Selector (vezu::simple_css::ElementType::Body));
    ASSERT_NE (body, nullptr);
    EXPECT_TRUE (body->toString().contains ("123456")) << body->toString();
}

TEST (DefaultStyleSheet, StateLooksUpSheetsByNameAndByAsset)
{
    auto state = juce::ReferenceCountedObjectPtr<State> (new State (juce::var()));
    auto* sheet = new Asset();
    sheet->type = Asset::CSS;
    sheet->id = "sheet";
    const juce::String sheetCss = ".mine { width: 10px; }";
    sheet->data.append (sheetCss.toRawUTF8(), sheetCss.getNumBytesAsUTF8());
    state->assets.add (sheet);

    // The universal rule of the base block matches every lookup: look for the selector's text.
    const auto hasRule = [] (const vezu::simple_css::StyleSheet::Collection& c, const char* selector)
    { return c.toString().contains (juce::String (selector) + " "); };

    EXPECT_TRUE (hasRule (state->loadStyleSheet ("${sheet}", ".more { width: 1px; }"), ".mine"));
    EXPECT_TRUE (hasRule (state->loadStyleSheet ("${sheet}", ".more { width: 1px; }"), ".more"));
    EXPECT_FALSE (hasRule (state->loadStyleSheet ("${sheet}"), ".error"));
    EXPECT_TRUE (hasRule (state->loadStyleSheet ("Dark"), ".error"));
    EXPECT_TRUE (hasRule (state->loadStyleSheet ("Bright"), ".nav-button"));
    EXPECT_FALSE (hasRule (state->loadStyleSheet ("None"), ".error"));
    EXPECT_TRUE (state->loadStyleSheet ("dark").isEmpty()); // names compare exactly
    EXPECT_TRUE (state->loadStyleSheet ("${missing}").isEmpty());

    // An asset of any kind gives its bytes as the sheet.
    auto* plain = new Asset();
    plain->type = Asset::File;
    plain->id = "plain";
    const juce::String plainCss = ".plain { width: 2px; }";
    plain->data.append (plainCss.toRawUTF8(), plainCss.getNumBytesAsUTF8());
    state->assets.add (plain);
    EXPECT_TRUE (hasRule (state->loadStyleSheet ("${plain}", ".more { width: 1px; }"), ".plain"));
    EXPECT_TRUE (hasRule (state->loadStyleSheet ("${plain}", ".more { width: 1px; }"), ".more"));
}

} // namespace
