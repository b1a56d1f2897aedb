// Dialog pages from HTML markup: the name tables both ways, the descriptions of elements,
// attributes, options and table rows, and the document head's style and script code.

#include "dialogs/multipage/HtmlConversion.h"

#include "dialogs/multipage/DialogFormat.h"
#include "dialogs/multipage/State.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using multipage::HtmlHead;
using multipage::HtmlMapping;

// Answers requests for linked files from fixed texts, so the conversion needs no disk or network,
// and records which links were asked for.
struct TextProvider : public simple_css::StyleSheet::Collection::DataProvider
{
    juce::Font loadFont (const juce::String&, const juce::String&) override { return {}; }
    juce::String importStyleSheet (const juce::String& url) override
    {
        // Appended in the order of the calls, which lets the test compare both the set of links
        // and their order.
        requested.add (url);
        // Linked scripts come through this method too, despite its name: any address other than
        // "look.css" gets a line of script, which the test expects in the head's script code.
        return url == "look.css" ? ".imported { color: red; }" : "var fromLink = 1;";
    }
    juce::Image loadImage (const juce::String&) override { return {}; }

    juce::StringArray requested;
};

// Parses the markup, converts its root element and returns the description as one line of JSON. A
// value that is no object becomes the text "undefined". The head is passed in so that the caller
// can look at what was collected, and the provider may be null for markup without links.
juce::String convertedJson (const juce::String& html, HtmlHead& head, TextProvider* provider = nullptr)
{
    const auto xml = juce::parseXML (html);
    EXPECT_NE (xml, nullptr) << html;

    // The EXPECT above records the failure but does not stop, and gtest's ASSERT cannot be used in
    // a function that returns a value. This return keeps *xml from being used on null.
    if (xml == nullptr)
        return "no xml";

    const auto v = multipage::convertHtmlElement (multipage::createHtmlMapping(), provider, head, *xml);
    return v.isObject() ? juce::JSON::toString (v, true) : juce::String ("undefined");
}

// Parsing and printing again removes differences of spacing, so expected texts may be wrapped over
// lines. The order of members survives, because JUCE's objects keep their insertion order; the
// expected texts must therefore list the properties in the order the conversion sets them.
juce::String normalised (const juce::String& json)
{
    return juce::JSON::toString (juce::JSON::parse (json), true);
}

TEST (MultipageHtmlMapping, NamesTranslateBothWaysByTheFirstPairHoldingThem)
{
    // The rows below hold references to the lists in this object, so it has to stay alive for the
    // whole test.
    const auto m = multipage::createHtmlMapping();
    ASSERT_EQ (m.elementTypes.size(), 11u);
    ASSERT_EQ (m.attributes.size(), 11u);

    // A name can stand in several pairs, and the first one decides: "TextInput" gives "input"
    // although "textarea" maps to it as well. A name found in no pair gives an empty text and
    // NoSide. "Enabled" and "disabled" form a pair of opposite meaning; the lookup only swaps the
    // names, and the conversion turns the value round.
    const struct
    {
        const HtmlMapping::NamePairs& list;
        const char* name;
        const char* other;
        HtmlMapping::Side side;
    } cases[] = {
        { m.elementTypes, "select", "Choice", HtmlMapping::HtmlSide },
        { m.elementTypes, "List", "body", HtmlMapping::DialogSide },
        { m.elementTypes, "TextInput", "input", HtmlMapping::DialogSide },
        { m.elementTypes, "textarea", "TextInput", HtmlMapping::HtmlSide },
        { m.elementTypes, "table", "Table", HtmlMapping::HtmlSide },
        { m.elementTypes, "h1", "", HtmlMapping::NoSide },
        { m.attributes, "Code", "onclick", HtmlMapping::DialogSide },
        { m.attributes, "onchange", "Code", HtmlMapping::HtmlSide },
        { m.attributes, "placeholder", "EmptyText", HtmlMapping::HtmlSide },
        { m.attributes, "Enabled", "disabled", HtmlMapping::DialogSide },
        { m.attributes, "href", "", HtmlMapping::NoSide },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (HtmlMapping::lookup (c.list, c.name).toString(), juce::String (c.other)) << c.name;
        EXPECT_EQ (HtmlMapping::getSide (c.list, c.name), c.side) << c.name;
    }
}

// Runs each piece of markup through the conversion with a head of its own and compares the
// resulting JSON text.
TEST (MultipageHtmlConversion, ElementsAttributesOptionsAndTables)
{
    // Details worth knowing: options are joined by line feeds, table cells by " | ", and header
    // cells become "name:" lines in Columns. "onclick" and "onchange" both map to "Code", so the
    // later attribute wins. For "disabled" the value counts, not its presence: "true" and "1"
    // disable, while an empty text leaves the element enabled. Attributes and child tags without a
    // mapping, such as "href" and "h2", are dropped.
    const struct
    {
        const char* what;
        const char* html;
        const char* json; // "undefined" for no description
    } cases[] = {
        { "select with options",
          "<select id=\"amp\"><option>Clean</option><option>Crunch</option><option>Lead</option></select>",
          R"({"Type": "Choice", "NoLabel": true, "ID": "amp", "Items": "Clean\nCrunch\nLead"})" },
        { "disabled input with placeholder", "<input disabled=\"true\" placeholder=\"Your name\"/>",
          R"({"Type": "TextInput", "NoLabel": true, "Enabled": false, "EmptyText": "Your name"})" },
        { "an empty disabled text enables", "<input disabled=\"\"/>",
          R"({"Type": "TextInput", "NoLabel": true, "Enabled": true})" },
        { "a number disables", "<button disabled=\"1\">Go</button>",
          R"({"Type": "Button", "NoLabel": true, "Enabled": false, "Text": "Go"})" },
        { "onchange overwrites onclick", "<button onclick=\"a()\" onchange=\"b()\" href=\"x\">Go</button>",
          R"js({"Type": "Button", "NoLabel": true, "Code": "b()", "Text": "Go"})js" },
        { "textarea", "<textarea class=\"big\">Some text</textarea>",
          R"({"Type": "TextInput", "NoLabel": true, "Class": "big", "Text": "Some text", "Multiline": true})" },
        { "a dialog type name as tag", "<TextInput/>", "undefined" },
        { "unknown tag", "<h1>Title</h1>", "undefined" },
        { "div with children; unknown ones dropped",
          "<div style=\"gap: 4px;\"><span>Hi</span><h2>x</h2><img src=\"${logo}\"/></div>",
          R"({"Type": "List", "NoLabel": true, "Children": [{"Type": "SimpleText", "NoLabel": true, "Text": "Hi"},
              {"Type": "Image", "NoLabel": true, "Source": "${logo}"}], "Style": "gap: 4px;"})" },
        { "empty div keeps its empty child list", "<div/>", R"({"Type": "List", "NoLabel": true, "Children": []})" },
        { "table",
          "<table "
          "id=\"t\"><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>",
          R"({"Type": "Table", "NoLabel": true, "ID": "t", "Items": "1 | 2\n3 | 4", "Columns": "name:A\nname:B"})" },
        { "table rows inside a body wrapper are not read", "<table><tbody><tr><td>1</td></tr></tbody></table>",
          R"({"Type": "Table", "NoLabel": true, "Items": "", "Columns": ""})" },
        { "list item", "<li items=\"a, b\"/>", R"({"Type": "TagList", "NoLabel": true, "Items": "a, b"})" },
    };

    for (const auto& c : cases)
    {
        HtmlHead head;
        // "undefined" is this table's own marker and no JSON, so it must bypass the normalising.
        const auto expected = juce::String (c.json) == "undefined" ? juce::String ("undefined") : normalised (c.json);
        EXPECT_EQ (convertedJson (c.html, head), expected) << c.what;
    }
}

// Converts a whole document: the body becomes a List, while style and script code, inline or
// linked, is gathered in the head.
TEST (MultipageHtmlConversion, ADocumentGivesItsBodyAndKeepsItsHead)
{
    TextProvider provider;
    HtmlHead head;

    const auto json = convertedJson (R"(<html><head><style>.a { color: red; }</style><script>var x = 1;</script>
                                        <link rel="stylesheet" href="look.css"/><link href="code.js"/><title>T</title></head>
                                        <body><p>Hello</p></body></html>)",
                                     head, &provider);

    EXPECT_EQ (json, normalised (R"({"Type": "List", "NoLabel": true,
                                     "Children": [{"Type": "MarkdownText", "NoLabel": true, "Text": "Hello"}]})"));
    // Inline and linked code is appended in document order with nothing between the pieces. A link
    // with rel="stylesheet" goes to the style code and the one without it to the script code; the
    // title adds to neither.
    EXPECT_EQ (head.styleCode, ".a { color: red; }.imported { color: red; }");
    EXPECT_EQ (head.scriptCode, "var x = 1;var fromLink = 1;");
    EXPECT_EQ (provider.requested, juce::StringArray ({ "look.css", "code.js" }));

    // Without a body nothing is shown, but the head is still read.
    HtmlHead headOnly;
    EXPECT_EQ (convertedJson ("<html><head><script>y();</script></head></html>", headOnly), "undefined");
    EXPECT_EQ (headOnly.scriptCode, "y();");
}

// Three heads are applied to one shared state, so a value written by the first shows whether a
// later script ran.
TEST (MultipageHtmlHead, ApplyParsesTheStyleThenRunsTheScript)
{
    const multipage::State::Ptr state (new multipage::State (juce::var()));

    HtmlHead good;
    good.appendCode (HtmlHead::StyleCode, ".big { font-size: 20px; }");
    // The script reaches the dialog's global state under the name "state", and a property it sets
    // there can be read back from C++.
    good.appendCode (HtmlHead::ScriptCode, "state.ran = 42;");
    EXPECT_TRUE (good.apply (nullptr, *state).wasOk());
    EXPECT_FALSE (good.styleSheets.isEmpty());
    EXPECT_EQ ((int) state->globalState["ran"], 42);

    HtmlHead badStyle;
    // The closing brace is missing, which makes the style sheet fail to parse.
    badStyle.appendCode (HtmlHead::StyleCode, ".big { font-size: 20px; ");
    badStyle.appendCode (HtmlHead::ScriptCode, "state.ran = 7;");
    EXPECT_TRUE (badStyle.apply (nullptr, *state).failed());
    // Still the 42 of the first head. A 7 would mean that the script had run in spite of the style
    // error.
    EXPECT_EQ ((int) state->globalState["ran"], 42) << "a style error stops before the script";

    HtmlHead badScript;
    badScript.appendCode (HtmlHead::ScriptCode, "this is no script");
    // An error in the script is reported through the same Result as one in the style.
    EXPECT_TRUE (badScript.apply (nullptr, *state).failed());
}

} // namespace
} // namespace vezu
