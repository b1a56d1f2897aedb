// What declarations become in style sheets: shared sheets for equal selectors, shorthands,
// importance, variables, colours and transitions.

#include "ui/css/ExpressionParser.h"
#include "ui/css/Parser.h"
#include "ui/css/ShadowParser.h"

#include <gtest/gtest.h>

namespace vezu::simple_css
{

namespace
{
// The result of parse() is dropped, so a refused text shows up just through the sheets it leaves.
// The collection is returned by value and outlives the parser.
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
    // Comes first because an empty list has no first sheet to look into. The separate text tells
    // "nothing parsed" from "property not set".
    if (c.getRules().isEmpty())
        return "<no rules>";

    // Looks at the first rule alone, so in texts with several rules the result shows what the
    // first sheet holds, including what later rules with equal selectors added to it. Important
    // values get " !" appended.
    for (const auto& p : c.getRules().getFirst()->getProperties (element))
        if (p.name == name)
            for (const auto& e : p.values)
                if (e.state == state)
                    return e.value.valueAsString + (e.value.important ? " !" : "");

    // Also reached when the property exists but has no value for the state asked for.
    return "<unset>";
}

// Builds a long text from numbered pieces; writing to a stream avoids copying the whole text for
// each piece.
juce::String repeatedCss (const std::function<void (juce::MemoryOutputStream&, int)>& piece, int times)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < times; ++i)
        piece (out, i);

    return out.toUTF8();
}
} // namespace

TEST (ParserStyleSheets, DeclarationsBecomeStoredValues)
{
    struct Case
    {
        const char* css;
        const char* property;
        // 0 is the plain state and 8 the one that ":hover" rules store under.
        int state;
        const char* expected;
    };

    // Colours are stored as 0xAARRGGBB: "#80ff0000" has its alpha first, "#abc" doubles its
    // digits, and an rgba alpha of 0.5 becomes 0x80. Values with var() stay as text. Shorthands
    // with an unsupported number of values set nothing, such as five paddings or three radii. An
    // important value is not replaced by a later plain one, and a shadow without a spread gets
    // 0px.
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

// Compares the sheets by pointer: rules with the same set of selectors fill one sheet, and the
// list names that sheet once for each of those rules.
TEST (ParserStyleSheets, RulesWithEqualSelectorsShareOneSheet)
{
    EXPECT_TRUE (parseCss ("/* nothing */").getRules().isEmpty());

    const auto c = parseCss ("button { color: red; } button:hover { color: blue; } a, b { margin: 1px; }");
    ASSERT_EQ (c.getRules().size(), 3);
    EXPECT_EQ (c.getRules()[0], c.getRules()[1]); // once per rule that filled it
    EXPECT_EQ (c.getRules()[2]->selectors.size(), 2);

    // The order of the selectors does not matter.
    const auto swapped = parseCss ("a, b { color: red; } b:hover, a { margin: 1px; } a { color: blue; }");
    // ":hover" is left out when selectors are compared, so "b:hover, a" matches "a, b". The single
    // "a" is another set and gets its own sheet.
    ASSERT_EQ (swapped.getRules().size(), 3);
    EXPECT_EQ (swapped.getRules()[0], swapped.getRules()[1]);
    EXPECT_NE (swapped.getRules()[0], swapped.getRules()[2]);

    // A universal rule keeps a sheet of its own.
    const auto u = parseCss ("* { color: red; } button { color: blue; }");
    ASSERT_EQ (u.getRules().size(), 2);
    EXPECT_NE (u.getRules()[0], u.getRules()[1]);
    // The first sheet still holds red: the button rule did not write into the universal one.
    EXPECT_EQ (stored (u, "color"), "0xFFFF0000");

    // Each at-rule keeps its own sources.
    const auto fonts = parseCss ("@font-face { src: url(a.ttf); } @font-face { src: url(b.ttf); } @import 'x.css';");
    ASSERT_EQ (fonts.getRules().size(), 3);
    // The first font keeps its own source; with a shared sheet the second src would have replaced
    // it.
    EXPECT_EQ (stored (fonts, "src"), "url(a.ttf)");
    EXPECT_NE (fonts.getRules()[0], fonts.getRules()[1]);

    // Pseudo-elements fill their own slot.
    const auto e = parseCss ("a::before { width: 4px; }");
    EXPECT_EQ (stored (e, "width", 0, PseudoElementType::Before), "4px");
    // The width of ::before must not leak into the element itself.
    EXPECT_EQ (stored (e, "width"), "<unset>");
}

// Single values are stored under the name without "--", with colours normalised as for a colour
// property. A variable made of two values, like --pad, is not stored.
TEST (ParserStyleSheets, VariablesAreStoredWithoutTheirDashes)
{
    const auto c = parseCss ("a:hover { --accent: #ff0000; --pad: 1px 2px; --size: 4px; }");
    // A reference into the first sheet, so the collection c has to live as long as it is used.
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
        // Index 0 is the plain state; times are kept in seconds, so the delay of 100ms reads as
        // 0.1.
        const auto& t = sheet.defaultTransitions[0];
        EXPECT_TRUE (t.active);
        EXPECT_DOUBLE_EQ (t.duration, 0.3);
        EXPECT_DOUBLE_EQ (t.delay, 0.1);
        EXPECT_EQ (t.timingFunctionName, "ease-in");
        // Has to stop the test when no function is set, because calling an empty one on the next
        // line would throw.
        ASSERT_TRUE (static_cast<bool> (t.timingFunction));
        EXPECT_LT (t.timingFunction (0.5), 0.5); // easing in starts slowly

        for (const auto* name : { "color", "width" })
        {
            // Both values got the transition although it comes after them in the rule.
            const auto v = sheet.getPropertyValue ({ name, 0 });
            EXPECT_TRUE (v.transition.active) << name;
            EXPECT_DOUBLE_EQ (v.transition.duration, 0.3) << name;
        }
    }

    {
        const auto c = parseCss ("a { transition: 250ms; } b { transition-duration: 2.5ms; }");
        EXPECT_DOUBLE_EQ (c.getRules()[0]->defaultTransitions[0].duration, 0.25);
        // Milliseconds count as whole numbers here: 2.5ms is read as 2ms, which is 0.002 seconds.
        EXPECT_DOUBLE_EQ (c.getRules()[1]->defaultTransitions[0].duration, 0.002);
    }

    {
        // A named transition applies after "all" and wins for what it covers ("border"
        // covers "border-color").
        const auto c =
            parseCss ("a:hover { border-color: red; opacity: 0.5; transition: all 1s; transition: border 2s; }");
        const auto& sheet = *c.getRules().getFirst();
        // Both transitions cover border-color and the named one wins with 2 seconds, while opacity
        // keeps the 1 second of "all".
        EXPECT_DOUBLE_EQ (sheet.getPropertyValue ({ "border-color", 8 }).transition.duration, 2.0);
        EXPECT_DOUBLE_EQ (sheet.getPropertyValue ({ "opacity", 8 }).transition.duration, 1.0);
        EXPECT_FALSE (sheet.defaultTransitions[0].active); // the rule has no plain state
    }
}

} // namespace vezu::simple_css

namespace vezu::simple_css
{

// Texts that took 6 to 120 seconds on the message thread: each is refused where it passes a
// limit, with the place and the limit, or read in work linear in its length.
TEST (ParserStyleSheets, HostileTextsAreRefusedPastALimitOrReadInLinearWork)
{
    // Each layer is 21 characters with four values and ends in a comma, so the caller appends a
    // last layer to close the list.
    const auto layers = [] (int n)
    { return repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "0px 0px 2px #000000, "; }, n); };

    struct Case
    {
        const char* name;
        juce::String css;
        // Part of the expected message is enough, as the check uses contains().
        const char* error; // empty: it parses
        // Counted after an error too: rules finished before the refusal remain.
        int numRules;
    };

    // The columns can be worked out. "a { box-shadow: " has 16 characters, and 1024 layers of 21
    // characters hold 4096 values, so the next value starts at 16 + 21504 + 1 = 21521. The open
    // string ends after 14 + 1048576 characters, and the error is one past that. Rule 4097 begins
    // with ".c4096 ", which puts its brace at column 8. The passing rows stay within the limits:
    // 1001 layers have 4004 values.
    const Case cases[] = {
        { "40,000 shadow layers (0.9 MB)", "a { box-shadow: " + layers (40000) + "0px 0px 2px #000; }",
          "Line 1, column 21521: A declaration has more than 4096 values", 0 },
        { "1000 shadow layers", "a { box-shadow: " + layers (1000) + "0px 0px 2px #000; }", "", 1 },
        { "one rule of 200,000 properties",
          "a {" + repeatedCss ([] (juce::MemoryOutputStream& o, int i) { o << " p" << i << ": 1px;"; }, 200000) + "}",
          "The style sheet has more than 65536 declarations (counted once per selector of their rule)", 0 },
        { "one rule of 60,000 properties",
          "a {" + repeatedCss ([] (juce::MemoryOutputStream& o, int i) { o << " p" << i << ": 1px;"; }, 60000) + "}",
          "", 1 },
        { "60,000 shadow declarations in one rule",
          "a {" + repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "box-shadow: 0px 1px 2px #000;"; }, 60000) +
              "}",
          "", 1 },
        { "a calc() of 300,000 terms",
          "a { width: calc(" + repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "1px + "; }, 300000) +
              "1px); }",
          "", 1 },
        { "an unterminated 1 MB string", "a { content: \"" + juce::String::repeatedString ("x", 1 << 20),
          "Line 1, column 1048591: Expected token: }", 0 },
        { "100,000 rules",
          repeatedCss ([] (juce::MemoryOutputStream& o, int i) { o << ".c" << i << " { color: red; }\n"; }, 100000),
          "Line 4097, column 8: The style sheet has more than 4096 rules", 4096 },
        { "4096 rules of one sheet, each with a transition",
          repeatedCss ([] (juce::MemoryOutputStream& o, int i) { o << "a { transition: all 1s; p" << i << ": 1px; }"; },
                       4096),
          "", 4096 },
        { "100,000 selectors",
          "a" + repeatedCss ([] (juce::MemoryOutputStream& o, int i) { o << ", b" << i; }, 100000) + " { color: red; }",
          "A rule has more than 1024 selectors", 0 },
        { "60 rules of the same 1001 selectors",
          repeatedCss (
              [] (juce::MemoryOutputStream& o, int)
              {
                  // "a" and 1000 others make 1001 selectors, below the limit of 1024. Since a
                  // declaration counts once per selector, 60 such rules come to 60060, still under
                  // 65536.
                  o << "a";

                  for (int j = 0; j < 1000; ++j)
                      o << ", b" << j;

                  o << " { color: red; }\n";
              },
              60),
          "", 60 },
    };

    for (const auto& c : cases)
    {
        // The time covers building the parser, parsing and collecting the sheets, because slow
        // work could sit in either of the calls below.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        Parser p (c.css);
        const auto r = p.parse();
        const auto sheets = p.getCSSValues();

        if (juce::String (c.error).isEmpty())
            EXPECT_TRUE (r.wasOk()) << c.name << ": " << r.getErrorMessage();
        else
            EXPECT_TRUE (r.getErrorMessage().contains (c.error)) << c.name << ": " << r.getErrorMessage();

        // Checked for refused texts as well. Most of them fail inside their first rule and leave
        // 0, whereas the 100,000 rules leave the 4096 read before the limit.
        EXPECT_EQ (sheets.getRules().size(), c.numRules) << c.name;

        // Tens of milliseconds here; a loose bound for a busy machine.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << c.name;
    }
}

TEST (ParserStyleSheets, LongValuesKeepTheirTextAndShadowsAppendInOrder)
{
    // A long quoted value and a long calc() come out whole.
    const auto text = juce::String::repeatedString ("x", 100000);
    const auto quoted = parseCss ("a { content: \"" + text + "\"; }");
    EXPECT_EQ (stored (quoted, "content"), text);

    const auto terms = repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "1px + "; }, 50000);
    const auto calc = parseCss ("a { width: calc(" + terms + "1px); }");
    // The whole expression must come back character by character, including the spaces around the
    // plus signs.
    EXPECT_EQ (stored (calc, "width"), "calc(" + terms + "1px)");

    // The min() of many terms evaluates to its smallest one.
    ExpressionParser::Context context;
    context.fullArea = { 0.0f, 0.0f, 100.0f, 100.0f };
    // The smallest term stands last, so a result of 2 shows that the evaluation went through all
    // 50,001 terms.
    const auto many = "min(" + repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "3px, "; }, 50000) + "2px)";
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate (many, context), 2.0f);

    // Shadows of several declarations follow each other; a reset in between drops those before.
    const auto shadows = parseCss ("a { box-shadow: 1px 1px 1px #ff0000; box-shadow: 2px 2px 2px #00ff00; } "
                                   "a { box-shadow: 3px 3px 3px #0000ff; }");
    const auto all = ShadowParser::parseStored (stored (shadows, "box-shadow"), { 0, 0, 10, 10 });
    // The three indexed reads below need exactly this many entries.
    ASSERT_EQ (all.size(), 3u);
    EXPECT_EQ (all[0].x, 1);
    EXPECT_EQ (all[1].x, 2);
    EXPECT_EQ (all[2].x, 3);

    // However many declarations add up, a paint reads at most so many shadows.
    const auto twoThousand = parseCss (
        "a {" + repeatedCss ([] (juce::MemoryOutputStream& o, int) { o << "box-shadow: 0px 1px 2px #000;"; }, 2000) +
        "}");
    // 2000 declarations with one shadow apiece are stored, and reading them back stops at exactly
    // maximumShadows.
    EXPECT_EQ (ShadowParser::parseStored (stored (twoThousand, "box-shadow"), { 0, 0, 10, 10 }).size(),
               (size_t) ShadowParser::maximumShadows);
}

} // namespace vezu::simple_css
