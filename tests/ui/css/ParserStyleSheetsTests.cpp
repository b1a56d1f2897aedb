// What declarations become in style sheets: shared sheets for equal selectors, shorthands,
// importance, variables, colours and transitions.

#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace vezu::simple_css
{

namespace
{
StyleSheet::Collection parseCss (const juce::String& css)
{
    Parser p (css);
    p.parse();
    return p.getCSSValues();
}

// The text stored for the property in the first sheet, "<unset>" when there is none.
juce::String stored (const StyleSheet::Collection& c, const juce::String& name, int state = 0,
                     PseudoElementType element = PseudoElementType::None)
{
    if (c.getRules().isEmpty())
        return "<no rules>";

    for (const auto& p : c.getRules().getFirst()->getProperties (element))
        if (p.name == name)
            for (const auto& e : p.values)
                if (e.state == state)
                    return e.value.valueAsString + (e.value.important ? " !" : "");

    return "<unset>";
}
} // namespace

TEST (ParserStyleSheets, DeclarationsBecomeStoredValues)
{
    struct Case
    {
        const char* css;
        const char* property;
        int state;
        const char* expected;
    };

    const Case cases[] = {
        { "a { margin: 1px 2px; }", "margin-top", 0, "1px" },
        { "a { margin: 1px 2px; }", "margin-bottom", 0, "1px" },
        { "a { margin: 1px 2px; }", "margin-left", 0, "2px" },
        { "a { margin: 1px 2px; }", "margin-right", 0, "2px" },
        { "a { margin: 3px; }", "margin-right", 0, "3px" },
        { "a { padding: 1px 2px 3px; }", "padding-top", 0, "1px" },
        { "a { padding: 1px 2px 3px; }", "padding-left", 0, "2px" },
        { "a { padding: 1px 2px 3px; }", "padding-right", 0, "2px" },
        { "a { padding: 1px 2px 3px; }", "padding-bottom", 0, "3px" },
        // four values: top, bottom, left, right
        { "a { padding: 1px 2px 3px 4px; }", "padding-top", 0, "1px" },
        { "a { padding: 1px 2px 3px 4px; }", "padding-bottom", 0, "2px" },
        { "a { padding: 1px 2px 3px 4px; }", "padding-left", 0, "3px" },
        { "a { padding: 1px 2px 3px 4px; }", "padding-right", 0, "4px" },
        { "a { padding: 1px 2px 3px 4px 5px; }", "padding-top", 0, "<unset>" },
        { "a { margin-top: 1px 2px; }", "margin-top", 0, "1px" },
        { "a { border-radius: 50%; }", "border-bottom-right-radius", 0, "50%" },
        { "a { border-radius: 1px 2px; }", "border-top-left-radius", 0, "1px" },
        { "a { border-radius: 1px 2px; }", "border-top-right-radius", 0, "2px" },
        { "a { border-radius: 1px 2px; }", "border-bottom-left-radius", 0, "2px" },
        { "a { border-radius: 1px 2px; }", "border-bottom-right-radius", 0, "1px" },
        { "a { border-radius: 1px 2px 3px 4px; }", "border-bottom-left-radius", 0, "3px" },
        { "a { border-radius: 1px 2px 3px; }", "border-top-left-radius", 0, "<unset>" },
        { "a { border-width: 2px; }", "border-width", 0, "2px" },
        { "a { border: 1px solid red; }", "border-width", 0, "1px" },
        { "a { border: 1px solid red; }", "border-style", 0, "solid" },
        { "a { border: 1px solid red; }", "border-color", 0, "0xFFFF0000" },
        { "a { border: 2px solid var(--c); }", "border", 0, "var(--c)" },
        { "a { background: #333 url(x); }", "background-color", 0, "0xFF333333" },
        { "a { background: #333 url(x); }", "background", 0, "url(x)" },
        { "a { background-image: linear-gradient(to bottom, #222, #333); }", "background-color", 0,
          "linear-gradient(to bottom, #222, #333)" },
        { "a { color: red; }", "color", 0, "0xFFFF0000" },
        { "a { color: #ff0000; }", "color", 0, "0xFFFF0000" },
        { "a { color: #80ff0000; }", "color", 0, "0x80FF0000" },
        { "a { color: rgba(0, 0, 255, 0.5); }", "color", 0, "0x800000FF" },
        { "a { color: var(--c); }", "color", 0, "var(--c)" },
        { "a { color: transparent; }", "color", 0, "0x00000000" },
        { "a { color: #abc; }", "color", 0, "0xFFAABBCC" },
        { "a { background: red; }", "background-color", 0, "0xFFFF0000" },
        { "a { border: var(--c); }", "border", 0, "var(--c)" },
        { "a { color: inherit; }", "color", 0, "default" },
        { "a { color: red !important; }", "color", 0, "0xFFFF0000 !" },
        { "a { color: red!important; }", "color", 0, "red!important" },
        { "a { color: !important; }", "color", 0, "<unset>" },
        { "a { font-family: Lato, sans-serif; }", "font-family", 0, "<unset>" },
        { "a { font-family: 'Lato Light'; }", "font-family", 0, "Lato Light" },
        { "a { width: 100% auto; }", "width", 0, "<unset>" },
        { "a { width: calc(100% - 10px); }", "width", 0, "calc(100% - 10px)" },
        { "a { content: ''; }", "content", 0, "" },
        { "a { transform: rotate(5deg) scale(2); }", "transform", 0, "rotate(5deg)scale(2)" },
        { "a { box-shadow: var(--s) 2px; }", "box-shadow", 0, "|var(--s)|2px" },
        { "a { box-shadow: 0px 2px 4px red; }", "box-shadow", 0, "t:outer;c:ffff0000;p:[ 0px 2px 4px 0px ]|" },
        { "button.primary:hover { color: red; }", "color", 0, "0xFFFF0000" },
        { "button.primary:hover { color: red; }", "color", 8, "0xFFFF0000" },
        { "button { color: red; } button:hover { color: blue; }", "color", 8, "0xFF0000FF" },
        { "a { color: red !important; } a { color: blue; }", "color", 0, "0xFFFF0000 !" },
        { "a { color: red; } a { color: blue !important; }", "color", 0, "0xFF0000FF !" },
        { "a { color: red; color: blue; }", "color", 0, "0xFF0000FF" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stored (parseCss (c.css), c.property, c.state), juce::String (c.expected))
            << c.css << " " << c.property;
}

TEST (ParserStyleSheets, RulesWithEqualSelectorsShareOneSheet)
{
    EXPECT_TRUE (parseCss ("/* nothing */").getRules().isEmpty());

    const auto c = parseCss ("button { color: red; } button:hover { color: blue; } a, b { margin: 1px; }");
    ASSERT_EQ (c.getRules().size(), 3);
    EXPECT_EQ (c.getRules()[0], c.getRules()[1]); // once per rule that filled it
    EXPECT_EQ (c.getRules()[2]->selectors.size(), 2);

    // A universal rule keeps a sheet of its own.
    const auto u = parseCss ("* { color: red; } button { color: blue; }");
    ASSERT_EQ (u.getRules().size(), 2);
    EXPECT_NE (u.getRules()[0], u.getRules()[1]);
    EXPECT_EQ (stored (u, "color"), "0xFFFF0000");

    // Each at-rule keeps its own sources.
    const auto fonts = parseCss ("@font-face { src: url(a.ttf); } @font-face { src: url(b.ttf); } @import 'x.css';");
    ASSERT_EQ (fonts.getRules().size(), 3);
    EXPECT_EQ (stored (fonts, "src"), "url(a.ttf)");
    EXPECT_NE (fonts.getRules()[0], fonts.getRules()[1]);

    // Pseudo-elements fill their own slot.
    const auto e = parseCss ("a::before { width: 4px; }");
    EXPECT_EQ (stored (e, "width", 0, PseudoElementType::Before), "4px");
    EXPECT_EQ (stored (e, "width"), "<unset>");
}

TEST (ParserStyleSheets, VariablesAreStoredWithoutTheirDashes)
{
    const auto c = parseCss ("a:hover { --accent: #ff0000; --pad: 1px 2px; --size: 4px; }");
    const auto& vars = c.getRules().getFirst()->varProperties;
    ASSERT_NE (vars, nullptr);
    EXPECT_EQ (vars->getProperty ("accent").toString(), "0xFFFF0000");
    EXPECT_EQ (vars->getProperty ("size").toString(), "4px");
    EXPECT_FALSE (vars->hasProperty ("pad"));
}

TEST (ParserStyleSheets, TransitionsAttachToTheValuesOfTheirRule)
{
    {
        const auto c = parseCss ("a { color: red; width: 10px; transition: all 0.3s ease-in 100ms; }");
        const auto& sheet = *c.getRules().getFirst();
        const auto& t = sheet.defaultTransitions[0];
        EXPECT_TRUE (t.active);
        EXPECT_DOUBLE_EQ (t.duration, 0.3);
        EXPECT_DOUBLE_EQ (t.delay, 0.1);
        EXPECT_EQ (t.timingFunctionName, "ease-in");
        ASSERT_TRUE (static_cast<bool> (t.timingFunction));
        EXPECT_LT (t.timingFunction (0.5), 0.5); // easing in starts slowly

        for (const auto* name : { "color", "width" })
        {
            const auto v = sheet.getPropertyValue ({ name, 0 });
            EXPECT_TRUE (v.transition.active) << name;
            EXPECT_DOUBLE_EQ (v.transition.duration, 0.3) << name;
        }
    }

    {
        const auto c = parseCss ("a { transition: 250ms; } b { transition-duration: 2.5ms; }");
        EXPECT_DOUBLE_EQ (c.getRules()[0]->defaultTransitions[0].duration, 0.25);
        EXPECT_DOUBLE_EQ (c.getRules()[1]->defaultTransitions[0].duration, 0.002);
    }

    {
        // A named transition applies after "all" and wins for what it covers ("border"
        // covers "border-color").
        const auto c =
            parseCss ("a:hover { border-color: red; opacity: 0.5; transition: all 1s; transition: border 2s; }");
        const auto& sheet = *c.getRules().getFirst();
        EXPECT_DOUBLE_EQ (sheet.getPropertyValue ({ "border-color", 8 }).transition.duration, 2.0);
        EXPECT_DOUBLE_EQ (sheet.getPropertyValue ({ "opacity", 8 }).transition.duration, 1.0);
        EXPECT_FALSE (sheet.defaultTransitions[0].active); // the rule has no plain state
    }
}

} // namespace vezu::simple_css
