// CSS text to raw rules: selector groups with their pseudo states, declarations with their value
// tokens, and the first syntax error with its line and column.

#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace vezu::simple_css
{

namespace
{
// One line per rule: the groups ("_" for a descendant step, ":N" a pseudo-class state, "::N" a
// pseudo-element slot), then the declarations with their values separated by "|".
juce::String dump (const std::vector<Parser::RawRule>& rules)
{
    juce::StringArray lines;

    for (const auto& r : rules)
    {
        juce::StringArray groups;

        for (const auto& g : r.selectors)
        {
            juce::StringArray items;

            for (const auto& item : g)
            {
                // A descendant step has no name to print, so "_" marks its place and the group
                // keeps one visible entry per item.
                auto t = item.selector.type == SelectorType::Descendant ? juce::String ("_") : item.selector.toString();

                // States of one item add up in a single number: :hover alone prints 8, and
                // :hover:active prints 24. Zero means no state and prints nothing, so an unknown
                // pseudo-class leaves no trace.
                if (item.state.state != 0)
                    t << ":" << item.state.state;

                // The enum's number is printed, not its name, so reordering PseudoElementType
                // changes expected strings such as "a::1" for a::before.
                if (item.state.element != PseudoElementType::None)
                    t << "::" << static_cast<int> (item.state.element);

                items.add (t);
            }

            groups.add (items.joinIntoString (" "));
        }

        juce::StringArray declarations;

        for (const auto& d : r.declarations)
        {
            juce::StringArray values;

            // The brackets show where each token starts and ends, and make an empty one visible:
            // content: '' gives "[]", whereas a declaration with no values would print nothing
            // after its colon.
            for (const auto& v : d.values)
                values.add ("[" + v + "]");

            declarations.add (d.name + ":" + values.joinIntoString ("|"));
        }

        // A rule without declarations prints two spaces between its braces, one from each side of
        // the empty join. The expected text "a:8 _ b _ {  }" relies on that.
        lines.add (groups.joinIntoString (", ") + " { " + declarations.joinIntoString ("; ") + " }");
    }

    return lines.joinIntoString ("\n");
}

// Shared by two tests: the second field holds the dumped rules in the first and the error message
// in the second.
struct ParserCase
{
    const char* css;
    const char* rules;
};
} // namespace

TEST (Parser, RulesKeepTheirSelectorsAndValueTokens)
{
    // A space before the brace counts as a descendant step, so "a, b {" gives "a" and "b _", while
    // "a{" gives none. Within values a closing bracket at the outermost level ends the token:
    // rgba(0,0,0)x becomes two, but min(calc(1px + 2px), 3px) stays whole. A closing quote does
    // not end it, so 'Lato Light'x is one token, and a comma stays with the word before it.
    const ParserCase cases[] = {
        { "", "" },
        { " \n\t/* only a comment */ ", "" },
        { "/* unterminated", "" },
        { "a, b { margin: 1px 2px; }", "a, b _ { margin:[1px]|[2px] }" },
        { "a:hover b { }", "a:8 _ b _ {  }" },
        { "button.primary:hover{color:red;}", "button .primary:8 { color:[red] }" },
        { "a::before:hover:active{x:1;}", "a:24::1 { x:[1] }" },
        { "a::after2::before{x:1;}", "a::1 { x:[1] }" }, // the last pseudo-element wins
        { "a:unknown::unknown{x:1;}", "a { x:[1] }" },
        { "*:root{x:1;}", "*:4 { x:[1] }" },
        { "::selection{x:1;}", ".::selection { x:[1] }" },
        { "#preset{x:1;}", "#preset { x:[1] }" },
        { "element(1a2b){x:1;}", "element(1a2b) { x:[1] }" },
        { "my-widget_2{x:1;}", "my-widget_2 { x:[1] }" },
        { "@font-face { font-family: Lato; src: 'url(x)'; }", "@font-face { font-family:[Lato]; src:[url(x)] }" },
        { "@import 'base.css';\na{x:1;}", "@import { src:[base.css] }\na { x:[1] }" },
        { "a { content: ''; }", "a _ { content:[] }" },
        { "a { content: 'two  words'; }", "a _ { content:[two  words] }" },
        { "a { content: 'x' y; }", "a _ { content:[x]|[y] }" },
        { "a { font-family: 'Lato Light'x; }", "a _ { font-family:[Lato Lightx] }" },
        { "a { width: calc(100% - 10px); }", "a _ { width:[calc(100% - 10px)] }" },
        { "a { color: rgba(0, 0, 0, 0.5); }", "a _ { color:[rgba(0, 0, 0, 0.5)] }" },
        { "a { color: rgba(0,0,0)x; }", "a _ { color:[rgba(0,0,0)]|[x] }" },
        { "a { w: min(calc(1px + 2px), 3px)x; }", "a _ { w:[min(calc(1px + 2px), 3px)]|[x] }" },
        { "a { font-family: Lato, sans-serif; }", "a _ { font-family:[Lato,]|[sans-serif] }" },
        { "a { color: red !important; }", "a _ { color:[red]|[!important] }" },
        { "a { color: red!important; }", "a _ { color:[red!important] }" },
        { "a { color:\tre/* c */d\n; }", "a _ { color:[red] }" },
        { "a { unknown-property: 1; --var: #fff; }", "a _ { unknown-property:[1]; --var:[#fff] }" },
        { "a { x: 1 }", "" }, // the last value needs its ";"
        { "h1 { x: 1; }\n\nh2 { y: 2; }", "h1 _ { x:[1] }\nh2 _ { y:[2] }" },
    };

    for (const auto& c : cases)
    {
        Parser p (juce::CharPointer_UTF8 (c.css));
        // The result is dropped on purpose of the table: "a { x: 1 }" fails to parse and still
        // belongs here, since only the rules left behind are compared.
        p.parse();
        EXPECT_EQ (dump (p.getRules()), juce::String (juce::CharPointer_UTF8 (c.rules))) << c.css;
    }
}

TEST (Parser, TheFirstSyntaxErrorIsReportedByLineAndColumn)
{
    // The column counts from 1 within its line. For an unexpected token it is where that token
    // starts: in "a { color red; }" the word red begins at 11. An unclosed value is reported one
    // past the end, so the 12 characters of "a{color:red}" give 13. Characters count, not bytes:
    // the two accented letters in the last case take four bytes, yet the stray ";" is at 24 and
    // not 26.
    const ParserCase cases[] = {
        { "a { x: 1; }", "" },
        { ":hover {}", "Line 1, column 2: Expected token: :" },
        { "{ color: red; }", "Line 1, column 1: Expected token: EOF" },
        { "a{color:red}", "Line 1, column 13: Expected ;" },
        { "a { color red; }", "Line 1, column 11: Expected token: :" },
        { "@media screen { }", "Line 1, column 8: Expected token: {" },
        { "a > b { }", "Line 1, column 3: Expected token: css keyword" },
        { "a + b { }", "Line 1, column 3: Expected token: css keyword" },
        { "@import 'base.css'", "Line 1, column 19: Expected token: ;" },
        { "@import ;", "Line 1, column 9: Expected token: value" },
        { "@ { }", "Line 1, column 3: Expected token: css keyword" },
        { "a:: { }", "Line 1, column 5: Expected token: css keyword" },
        { "element a { }", "Line 1, column 9: Expected token: (" },
        { "element(a { }", "Line 1, column 11: Expected token: )" },
        { "element() { }", "Line 1, column 9: Expected token: css keyword" },
        { "a { color: ; }", "Line 1, column 12: Expected token: value" },
        { "a { x: 1; ", "Line 1, column 11: Expected token: }" },
        { "a { x: 1 }", "Line 1, column 11: Expected ;" },
        { "a { x: 1", "Line 1, column 9: Expected token: }" },
        { "a { x: 1; } b", "Line 1, column 14: Expected token: {" },
        { "a {\n  x: 1;\n  y 2;\n}", "Line 3, column 5: Expected token: :" },
        { "/* \xc3\xa9\xc3\xa9 */ a b { x: 1; } ;", "Line 1, column 24: Expected token: css keyword" },
    };

    for (const auto& c : cases)
    {
        Parser p (juce::CharPointer_UTF8 (c.css));
        // A successful result has an empty message, which is why the valid first case expects "".
        EXPECT_EQ (p.parse().getErrorMessage(), juce::String (c.rules)) << c.css;
    }
}

TEST (Parser, RulesBeforeAnErrorAreKept)
{
    // The third rule lacks its colon. It must vanish whole, without even an empty "c" entry, while
    // the two finished rules stay readable after the failure.
    Parser p ("a { x: 1; }\nb { y: 2; }\nc { z 3; }");
    EXPECT_TRUE (p.parse().failed());
    EXPECT_EQ (dump (p.getRules()), "a _ { x:[1] }\nb _ { y:[2] }");
}

} // namespace vezu::simple_css
