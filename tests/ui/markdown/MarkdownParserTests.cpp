// The parse of markdown texts into elements: block grammar, inline runs, tables, front matter
// and the parser's own services (providers, resolvers, navigation, the cursor's errors).

#include "HostileDocuments.h"
#include "support/Sanitizers.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/look/FontStyleMapping.h"
#include "ui/markdown/MarkdownElements.h"

#include "support/FakeXdgOpen.h"

#include <gtest/gtest.h>

#include <limits>

#include <malloc.h>

using namespace vezu;
using P = MarkdownParser;

namespace
{
// Short name of an element's type for the expected strings. The first cast that succeeds decides,
// so a type derived from another one in this chain has to be tested before its base. Headlines add
// their level and code blocks their language number, as in "h2" or "code1".
juce::String kindOf (P::Element* e)
{
    if (dynamic_cast<P::EnumerationList*> (e))
        return "ol";
    if (dynamic_cast<P::BulletPointList*> (e))
        return "ul";
    if (auto* h = dynamic_cast<P::Headline*> (e))
        return "h" + juce::String (h->getLevel());
    if (dynamic_cast<P::TextBlock*> (e))
        return "p";
    if (dynamic_cast<P::Comment*> (e))
        return "comment";
    if (dynamic_cast<P::HorizontalRuler*> (e))
        return "hr";
    if (dynamic_cast<P::ActionButton*> (e))
        return "button";
    if (dynamic_cast<P::ImageElement*> (e))
        return "img";
    if (auto* c = dynamic_cast<P::CodeBlock*> (e))
        return "code" + juce::String (c->getLanguage());
    if (dynamic_cast<P::MarkdownTable*> (e))
        return "table";
    if (dynamic_cast<P::ContentFooter*> (e))
        return "footer";
    // An element of a type not listed here shows up as "?" in the failed comparison.
    return "?";
}

// "kind:copy text" of every element, joined by " / ", line feeds shown as "\n".
juce::String describe (const P& p)
{
    juce::StringArray parts;

    for (int i = 0; i < p.getNumElements(); ++i)
    {
        // An element without text still leaves its kind and colon, as in "hr:", while a document
        // without elements gives an empty string.
        auto* e = p.getElement (i);
        parts.add (kindOf (e) + ":" + e->getTextToCopy().replace ("\n", "\\n"));
    }

    return parts.joinIntoString (" / ");
}

// Parser that has already read a text. The constructor of the parser only stores its text, and
// setNewText is what parses. Elements are reached through the parser, so keep this object alive
// while a test uses pointers to them.
struct ParsedText
{
    explicit ParsedText (const juce::String& text) : parser ("") { parser.setNewText (text); }
    P parser;
};

// A markdown text and what describe() should return for it.
struct BlockCase
{
    const char* text;
    const char* elements;
};
} // namespace

TEST (MarkdownParser, BlocksBecomeTheirElements)
{
    // A number starts a list item only with a point behind it: in "1. a\n2. b\n3 c" the list ends
    // after two items and "3 c" becomes a paragraph. The written numbers don't count, so 7 and 9
    // come out as 1 and 2. Two blanks inside a line are a line break. Dashes are a ruler only
    // below other text, since on the first line they open a front matter.
    const BlockCase cases[] = {
        { "", "" },
        { "***bold text", "hr:" },
        { "text\n-----", "p:text / hr:" },
        { "___", "hr:" },
        { "one\ntwo", "p:onetwo" },
        { "one\n\ntwo", "p:one / p:two" },
        { "one  two", "p:one\\ntwo" },
        { "0 is a paragraph", "p:0 is a paragraph" },
        { "2024 was a year", "p:2024 was a year" },
        { "1. a\n2. b\n3 c", "ol:1. a\\n2. b\\n / p:3 c" },
        { "7. x\n9. y", "ol:1. x\\n2. y\\n" },
        { "- one\n-two", "ul:- one\\n- two\\n" },
        // Every item is one line: a line that starts with a blank is a paragraph.
        { "- one\n  - inner\n- two", "ul:- one\\n / p:\\n- inner / ul:- two\\n" },
        { "- one\n  text", "ul:- one\\n / p:\\ntext" },
        { "  - alone", "p:\\n- alone" },
        { "* not a list", "p: not a list" },
        // Five or more number signs are a level-4 headline.
        { "##### deep", "h4:deep" },
        { "####### deeper", "h4:deeper" },
        { "# Title\ntext", "h1:Title / p:text" },
        // Each ">" line is a comment of its own; one ">" and one blank are its marker.
        { "> quoted\n> again", "comment:quoted / comment:again" },
        { "> > inner", "comment:> inner" },
        // An item goes on over lines that start a paragraph; one that starts with a block's
        // character is empty, and each list numbers its items from 1.
        { "1. first\n   - sub a\n2. second", "ol:1. first\\n - sub a\\n2. second\\n" },
        { "1. -x", "ol:1. \\n / ul:- x\\n" },
        { "1. a\n\n5. b", "ol:1. a\\n / ol:1. b\\n" },
        { "- item\n  ```\n  var x = 1;\n  ```\n- next", "ul:- item\\n / p:\\n\\nvar x = 1;\\n / ul:- next\\n" },
        { "```javascript\nvar x = 1;\n```", "code2:var x = 1;" },
        { "```\nplain\n```", "code0:plain" },
        { "```cpp int a;```", "code1:int a;" },
        { "$[Go](page)", "button:Go" },
        { "![Alt text](/images/pic.png)", "img:Alt text" },
        { "!not an image", "p:!not an image" },
        { "`single` tick", "p:single tick" },
    };

    for (const auto& c : cases)
    {
        ParsedText t (c.text);
        // Checked apart from the elements, because a failed parse keeps those read before the
        // error and could still match.
        EXPECT_TRUE (t.parser.getParseResult().wasOk())
            << c.text << ": " << t.parser.getParseResult().getErrorMessage();
        EXPECT_EQ (describe (t.parser), juce::String (c.elements)) << c.text;
    }
}

// Four headline levels, each smaller than the one above; five or more number signs are the fourth.
TEST (MarkdownParser, FourHeadlineLevelsEachSmallerThanTheOneAbove)
{
    // Starts at the largest float so that level 1 passes its comparison.
    auto previous = std::numeric_limits<float>::max();
    // Text and width are the same for each level, so a difference in height can only come from the
    // level. The height is returned as a number because the parser ends with the lambda.
    auto heightOf = [] (int level)
    {
        ParsedText t (juce::String::repeatedString ("#", level) + " Heading");
        // EXPECT and not ASSERT, as a fatal assertion can't be used in a function that returns a
        // value.
        EXPECT_EQ (t.parser.getNumElements(), 1);
        return t.parser.getElement (0)->getHeightForWidth (600.0f);
    };

    for (int level = 1; level <= 4; ++level)
    {
        const auto height = heightOf (level);
        EXPECT_LT (height, previous) << "level " << level;
        previous = height;
    }

    // After the loop, previous holds the height of level 4.
    EXPECT_FLOAT_EQ (heightOf (5), previous);
    EXPECT_FLOAT_EQ (heightOf (6), previous);
}

// The header's title heads the page; a first headline that repeats it is appended like any other.
TEST (MarkdownParser, AHeaderTitleIsFollowedByEveryHeadlineOfTheText)
{
    // With a header, the first h1 comes from the keyword and the second from the text. "Filters"
    // differs by one letter, and the last case has no header, so both of its headlines come from
    // the text.
    const BlockCase cases[] = {
        { "---\nkeywords: Filter\n---\n# Filter\n\nThe tone.\n", "h1:Filter / h1:Filter / p:The tone." },
        { "---\nkeywords: Filter\n---\n# Filters\n", "h1:Filter / h1:Filters" },
        { "# Filter\n# Filter\n", "h1:Filter / h1:Filter" },
    };

    for (const auto& c : cases)
    {
        ParsedText t (c.text);
        EXPECT_TRUE (t.parser.getParseResult().wasOk()) << c.text;
        EXPECT_EQ (describe (t.parser), juce::String (c.elements)) << c.text;
    }
}

TEST (MarkdownParser, ErrorsEndTheParseAndKeepEarlierElements)
{
    struct ErrorCase
    {
        const char* text;
        const char* error;
        const char* elements;
    };

    // Errors of the cursor name the line, the text behind the offending character and then that
    // character. In "-----" three dashes open the header and a line feed must follow; the fourth
    // dash is the actual character and the fifth is the context. In "$[Go]x" nothing follows the
    // x, so the context is empty. Errors of the tables and of the header carry no line number. A
    // table needs its line of widths and at least one row after it.
    const ErrorCase cases[] = {
        { "before\n\n```js\nnever closed", "end tag ``` missing", "p:before" },
        // A first line of "---" always opens a front matter.
        { "-----", "Line 1 - Error at '-': Expected: \n, Actual: -", "" },
        { "$[Go]x", "Line 1 - Error at '': Expected: (, Actual: x", "" },
        { "---\nplain text\n---\n", "Error at YAML Header parsing: no value", "" },
        { "---\n- item\n---\n", "Error at YAML Header parsing: no item for list", "" },
        { "| A | B |\n", "Table lines needed", "" },
        { "| A | B |\n|---|---|", "No table rows defined", "" },
        { "| A |\n| abc |\n| x |", "Table lines illegal text:  abc ", "" },
    };

    for (const auto& c : cases)
    {
        ParsedText t (c.text);
        EXPECT_TRUE (t.parser.getParseResult().failed()) << c.text;
        EXPECT_EQ (t.parser.getParseResult().getErrorMessage(), juce::String (c.error)) << c.text;
        EXPECT_EQ (describe (t.parser), juce::String (c.elements)) << c.text;
    }
}

TEST (MarkdownParser, NeverParsedReportsSoAndLineEndsAreNormalised)
{
    // The constructor keeps the text but doesn't parse it, so there are no elements and the result
    // is still a failure.
    P p ("text");
    EXPECT_EQ (p.getParseResult().getErrorMessage(), "Nothing parsed yet");
    EXPECT_EQ (p.getNumElements(), 0);

    // Both forms must give a single line feed. Replacing each carriage return by itself would turn
    // "\r\n" into two and split the paragraph.
    for (auto* text : { "a\r\nb", "a\rb" })
    {
        p.setNewText (text);
        EXPECT_EQ (p.getCurrentText(), "a\nb");
    }

    P empty ("");
    // Setting a style on a parser with an empty text doesn't count as a parse.
    empty.setStyleData (MarkdownStyleData());
    EXPECT_EQ (empty.getParseResult().getErrorMessage(), "Nothing parsed yet");

    P withFooter ("");
    // Has to come before setNewText, which parses within the call. The footer is added even to an
    // empty document, with both of its values blank.
    withFooter.setCreateFooter (true);
    withFooter.setNewText ("");
    EXPECT_EQ (describe (withFooter), "footer:Author: \\nModified: ");
}

TEST (MarkdownParser, CursorMatchErrorNamesLineContextAndCharacters)
{
    P::MarkdownTextIterator it ("a\nb\nyz following text here that is long");
    it.advance (4);
    EXPECT_EQ (it.lineNumber, 2);

    try
    {
        it.match ('x');
        FAIL() << "no error";
    }
    catch (const juce::String& e)
    {
        // The cursor throws a juce::String, which a handler for std::exception would not catch.
        EXPECT_EQ (e, "Line 3 - Error at 'z following text her': Expected: x, Actual: y");
    }

    // At the end of the text a match returns false and doesn't throw.
    P::MarkdownTextIterator end ("");
    EXPECT_FALSE (end.match ('x'));
}

TEST (MarkdownParser, BoldAndItalicRunsOfTheTwoReplacedFamiliesTakeTheirStandIns)
{
    struct Case
    {
        const char* family;
        const char* boldFace;
        const char* italicFace;
    };

    // The cases hold raw pointers into these two strings, so both must outlive the table. Asking
    // the loaded fonts for their names keeps the test free of fixed family names.
    const auto ui = juce::Font (EmbeddedTypefaces::getUIRegular()).getTypefaceName();
    const auto mono = FontStyleMapping::getMonospaceFamily();
    const Case cases[] = {
        { "Oxygen", ui.toRawUTF8(), ui.toRawUTF8() },
        { "Source Code Pro", mono.toRawUTF8(), mono.toRawUTF8() },
    };

    for (const auto& c : cases)
    {
        P parser ("");
        // The style goes in before the text, because the fonts of the runs are chosen while
        // parsing.
        auto style = parser.getStyleData();
        style.font = juce::Font (c.family, 16.0f, juce::Font::plain);
        style.useSpecialBoldFont = false;
        parser.setStyleData (style);
        parser.setNewText ("plain **bold** then *it* rest");
        auto* block = dynamic_cast<P::TextBlock*> (parser.getElement (0));
        ASSERT_NE (block, nullptr);
        const auto& s = block->getContent();

        // Typeface of the run that covers the first occurrence of a word. If the word is missing,
        // indexOf gives -1, no range contains it, and the empty name fails the comparison.
        auto faceAt = [&s] (const char* word)
        {
            const auto index = s.getText().indexOf (word);

            for (int i = 0; i < s.getNumAttributes(); ++i)
                if (s.getAttribute (i).range.contains (index))
                    return s.getAttribute (i).font.getTypefaceName();

            return juce::String();
        };

        EXPECT_EQ (faceAt ("bold"), c.boldFace) << c.family;
        EXPECT_EQ (faceAt ("it "), c.italicFace) << c.family;
    }
}

TEST (MarkdownParser, InlineRunsCarryFontsColoursAndLinks)
{
    // One paragraph with nested and neighbouring styles. The bar inside the ticks must stay a
    // character of the code and not divide table cells.
    ParsedText t ("plain **bold *it* rest** after [the link](target#a) `co|de` end");
    auto* block = dynamic_cast<P::TextBlock*> (t.parser.getElement (0));
    ASSERT_NE (block, nullptr);

    const auto& s = block->getContent();
    EXPECT_EQ (s.getText(), "plain bold it rest after the link co|de end");

    auto fontAt = [&s] (int index)
    {
        for (int i = 0; i < s.getNumAttributes(); ++i)
            if (s.getAttribute (i).range.contains (index))
                return s.getAttribute (i).font;
        // A default font is neither bold, italic nor underlined, so the checks that expect one of
        // these can't pass on an index that no run covers.
        return juce::Font();
    };

    const auto& text = s.getText();
    EXPECT_FALSE (fontAt (0).isBold());
    EXPECT_TRUE (fontAt (text.indexOf ("bold")).isBold());
    EXPECT_TRUE (fontAt (text.indexOf ("it ")).isItalic());
    EXPECT_FALSE (fontAt (text.indexOf ("rest")).isBold()); // the italic end also ends bold
    EXPECT_TRUE (fontAt (text.indexOf ("the link")).isUnderlined());
    EXPECT_TRUE (MarkdownFonts::isCodeFont (fontAt (text.indexOf ("co|de"))));
    // The code font ends with the closing tick.
    EXPECT_FALSE (MarkdownFonts::isCodeFont (fontAt (text.indexOf ("end"))));

    ASSERT_EQ (block->getHyperLinks().size(), 1);
    const auto& link = block->getHyperLinks()[0];
    EXPECT_TRUE (link.valid);
    EXPECT_EQ (link.displayString, "the link");
    // The range counts characters of the displayed text, not of the markdown source. "the link"
    // covers 25 to 33 here, because the stars before it are already gone.
    EXPECT_EQ (text.substring (link.textRange.getStart(), link.textRange.getEnd()), "the link");
    EXPECT_EQ (link.url.toString (MarkdownLink::UrlWithAnchor), "/target#a");
    EXPECT_TRUE (t.parser.hasLinks());
}

TEST (MarkdownParser, LinkForms)
{
    // Square brackets without a target stay in the text as written. The "Button:" prefix is taken
    // off the shown text, with a capital or a small b.
    const BlockCase cases[] = {
        { "[no target] after", "p:[no target] after" },
        { "[Button: Press](x)", "p:Press" },
        { "[button: Press](x)", "p:Press" },
        { "[`code` link](x)", "p:code link" },
        { "[open](never closed", "p:[open]" },
    };

    for (const auto& c : cases)
    {
        ParsedText t (c.text);
        EXPECT_EQ (describe (t.parser), juce::String (c.elements)) << c.text;
    }

    ParsedText code ("[`code` link](x)");
    auto* b = dynamic_cast<P::TextBlock*> (code.parser.getElement (0));
    ASSERT_NE (b, nullptr);
    // The first run is the word in ticks, which keeps its code font inside the link.
    EXPECT_TRUE (MarkdownFonts::isCodeFont (b->getContent().getAttribute (0).font));
}

TEST (MarkdownParser, TablesReadHeaderWidthsAndRows)
{
    ParsedText t ("| A | B |\n|---|:120|\n| 1 | [x](y) |\n");
    ASSERT_TRUE (t.parser.getParseResult().wasOk()) << t.parser.getParseResult().getErrorMessage();
    auto* table = dynamic_cast<P::MarkdownTable*> (t.parser.getElement (0));
    ASSERT_NE (table, nullptr);

    const auto& header = table->getHeaderRow();
    ASSERT_EQ (header.cells.size(), 2);
    EXPECT_EQ (header.cells[0].content.getText().trim(), "A");
    EXPECT_TRUE (header.cells[0].content.getAttribute (0).font.isBold());
    // The column widths share one int array: the three dashes of the first column give 3, and the
    // number 120 behind a colon comes back raised by 100000.
    EXPECT_EQ (table->getWidthValues(), juce::Array<int> ({ 3, 100120 }));
    ASSERT_EQ (table->getRows().size(), 1);
    ASSERT_EQ (table->getRows()[0].cells.size(), 2);
    // Links are kept by the cell they stand in.
    EXPECT_EQ (table->getRows()[0].cells[1].cellLinks.size(), 1);

    // A cell written without a blank after its bar keeps its first character.
    ParsedText tight ("|A|B|\n|-|-|\n|c|d|\n");
    auto* t2 = dynamic_cast<P::MarkdownTable*> (tight.parser.getElement (0));
    ASSERT_NE (t2, nullptr);
    ASSERT_EQ (t2->getHeaderRow().cells.size(), 2);
    // Compared without trimming, unlike the header above, so a lost or added character shows.
    EXPECT_EQ (t2->getHeaderRow().cells[1].content.getText(), "B");
    ASSERT_EQ (t2->getRows()[0].cells.size(), 2);
    EXPECT_EQ (t2->getRows()[0].cells[1].content.getText(), "d");
}

TEST (MarkdownParser, FrontMatterFillsTheHeaderAndTitle)
{
    ParsedText t ("---\nkeywords:\n- Intro\n- Setup\nauthor: Someone\n---\ntext");
    ASSERT_TRUE (t.parser.getParseResult().wasOk()) << t.parser.getParseResult().getErrorMessage();
    // The headline isn't in the text: it is made from the first keyword, and the second one only
    // appears in the header's list.
    EXPECT_EQ (describe (t.parser), "h1:Intro / p:text");
    EXPECT_EQ (t.parser.getHeader().getKeywords(), juce::StringArray ({ "Intro", "Setup" }));
    EXPECT_EQ (t.parser.getHeader().getKeyValue ("author"), "Someone");
}

TEST (MarkdownParser, ProvidersAreOrderedByPriorityAndUnique)
{
    // Provider with a chosen priority and id that has no image for any link, so the parser has to
    // go on to the next one.
    struct Provider : P::ImageProvider
    {
        Provider (P* p, int prio, const char* name) : ImageProvider (p), priority (prio), id (name) {}
        int getPriority() const override { return priority; }
        juce::Identifier getId() const override { return id; }
        juce::Image getImage (const MarkdownLink&, float) override { return {}; }
        int priority;
        juce::Identifier id;
    };

    P p ("");
    p.setImageProvider (new Provider (&p, 1, "FileBasedImageProvider"));
    p.setImageProvider (new Provider (&p, 5, "GlobalPathProvider"));
    p.setImageProvider (new Provider (&p, 3, "GlobalPathProvider")); // same id: dropped

    juce::StringArray order;
    for (auto* ip : p.getImageProviders())
        order.add (ip->getId().toString());

    // The highest priority comes first: 5, then 1. Of two providers with the same id the one set
    // first stays. The last entry was not set by the test; the parser brings it along.
    EXPECT_EQ (order, juce::StringArray ({ "GlobalPathProvider", "FileBasedImageProvider", "EmptyImageProvider" }));

    // Both test providers return an invalid image, so this one is the placeholder of the last
    // provider, made for the asked width of 100. A width of 0 gives an invalid image.
    auto img = p.getImage (MarkdownLink::createWithoutRoot ("/x.png"), 100.0f);
    EXPECT_EQ (img.getWidth(), 100);
    EXPECT_EQ (img.getHeight(), 40);
    EXPECT_FALSE (p.getImage ({}, 0.0f).isValid());
}

TEST (MarkdownParser, AnExportLinkNothingResolvesIsNamedAsTheDocumentWroteIt)
{
    // A resolver that moves every link elsewhere, still to no document.
    struct Moving : P::LinkResolver
    {
        juce::String resolveURL (const MarkdownLink&) override { return {}; }
        LinkResolver* clone (P*) const override { return new Moving(); }
        juce::Identifier getId() const override { return "MovingResolver"; }
        MarkdownLink getFinalLink (const MarkdownLink&) override { return MarkdownLink::createWithoutRoot ("/moved"); }
        int getPriority() const override { return 1; }
    };

    P p ("Read [the page](/nowhere#part).");
    p.parse();
    // Set after the parse and still in time, because the links are resolved only when the export
    // asks for them.
    p.setLinkResolver (new Moving());
    ASSERT_EQ (p.getNumElements(), 1);

    try
    {
        p.getElement (0)->resolveLinksForExport();
        FAIL() << "no error";
    }
    catch (const juce::String& error)
    {
        // The message must show the address from the text. "/moved" would name a link that the
        // writer of the document can't find in it.
        EXPECT_EQ (error, "Can't resolve link `/nowhere#part`");
    }
}

TEST (MarkdownParser, LinksResolveAndNavigate)
{
    // Counts the jumps to an anchor, so the test can tell a jump from a reload without any view.
    struct Recorder : P
    {
        Recorder() : P ("") {}
        void jumpToCurrentAnchor() override { ++jumps; }
        int jumps = 0;
    };

    // Knows one document, "/page", and compares without the anchor, so "page#part" finds it too.
    // An empty string means that it has no content for the link. The counter shows whether the
    // parser asked again.
    struct Resolver : P::LinkResolver
    {
        juce::String resolveURL (const MarkdownLink& l) override
        {
            ++asked;
            return l.toString (MarkdownLink::UrlWithoutAnchor) == "/page" ? "# Page" : "";
        }
        LinkResolver* clone (P*) const override { return new Resolver(); }
        juce::Identifier getId() const override { return "TestResolver"; }
        int getPriority() const override { return 1; }
        int asked = 0;
    };

    Recorder r;
    // The pointer is kept to read the counter after the resolver has been handed to the parser.
    auto* resolver = new Resolver();
    r.setLinkResolver (resolver);

    // A link that nobody resolves gives the message as its content. Nothing is thrown here, unlike
    // in the export.
    EXPECT_EQ (r.resolveLink (MarkdownLink::createWithoutRoot ("other#x")), "Can't resolve link /other#x");

    r.gotoLink (MarkdownLink::createWithoutRoot ("page"));
    EXPECT_EQ (describe (r), "h1:Page");
    EXPECT_EQ (r.jumps, 1);

    const int askedBefore = resolver->asked;
    // Same document with another anchor: the parser must not load it again. The resolver isn't
    // asked, the elements stay, and only the jump and the last link change.
    r.gotoLink (MarkdownLink::createWithoutRoot ("page#part"));
    EXPECT_EQ (resolver->asked, askedBefore);
    EXPECT_EQ (r.jumps, 2);
    EXPECT_EQ (r.getLastLink().toString (MarkdownLink::AnchorWithHashtag), "#part");
    EXPECT_EQ (describe (r), "h1:Page");

    // A link that only names a headline is handled by the default resolver: the page stays.
    const int jumpsBefore = r.jumps;
    r.gotoLink (MarkdownLink::createWithoutRoot ("#other"));
    EXPECT_EQ (describe (r), "h1:Page");
    // Only asks for more jumps than before; how many this path makes is left open.
    EXPECT_GT (r.jumps, jumpsBefore);
}

TEST (MarkdownParser, AWebLinkGoesToTheOpenerAsItStandsAndRunsNothing)
{
    vezu::test::FakeXdgOpen opener;
    const auto scratch = opener.getScratch();
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    // This file would appear if a shell ever read one of the addresses below and ran the touch in
    // it.
    const auto marker = scratch.getChildFile ("marker").getFullPathName();

    // In a shell ${IFS} stands for a blank, so the addresses hold a whole command without
    // containing one. The first uses backticks, the second closes a double quote and starts a new
    // command.
    const juce::String opened[] = {
        "http://example.invalid/`touch${IFS}" + marker + "`",
        "http://example.invalid/\";touch${IFS}" + marker + ";echo${IFS}\"x",
    };

    P parser ("");

    for (const auto& address : opened)
        EXPECT_TRUE (parser.gotoLink (MarkdownLink::createWithoutRoot (address)));

    // Web-looking links a browser should not get: refused by the opener, nothing starts.
    parser.gotoLink (MarkdownLink::createWithoutRoot ("http-x:/bin/sh"));
    parser.gotoLink (MarkdownLink::createWithoutRoot ("https://a b"));

    ASSERT_TRUE (opener.waitForStarts ((int) std::size (opened)));
    // The wait ends once the expected starts are there. The pause gives a start too many, such as
    // one from the two refused links, time to be recorded before the count is taken.
    juce::Thread::sleep (200);
    const auto starts = opener.getStarts();
    ASSERT_EQ (starts.size(), (int) std::size (opened));

    // The starts may be recorded in any order, so each address is searched for in the whole list.
    // It must be the only argument of its start and unchanged: an address split in two would not
    // equal the one-element array.
    for (const auto& address : opened)
        EXPECT_TRUE (std::any_of (starts.begin(), starts.end(),
                                  [&] (const juce::StringArray& a) { return a == juce::StringArray (address); }))
            << address;

    EXPECT_FALSE (juce::File (marker).exists());
}

TEST (MarkdownParser, SearchRangesSkipLineFeedsAndShortTexts)
{
    using Ranges = juce::Array<juce::Range<int>>;
    // Matches don't overlap: the search goes on behind each hit, so "aaaa" gives 0 to 2 and 2 to 4
    // but not 1 to 3. A search text of one character finds nothing.
    EXPECT_EQ (P::Element::findSearchRanges ("aaaa", "aa", false),
               Ranges ({ juce::Range<int> (0, 2), juce::Range<int> (2, 4) }));
    EXPECT_TRUE (P::Element::findSearchRanges ("aaaa", "a", false).isEmpty());
    // The last argument says whether line feeds count as positions. In "x\nab" the match starts at
    // 1 without them and at 2 with them.
    EXPECT_EQ (P::Element::findSearchRanges ("x\nab", "ab", false), Ranges ({ juce::Range<int> (1, 3) }));
    EXPECT_EQ (P::Element::findSearchRanges ("x\nab", "ab", true), Ranges ({ juce::Range<int> (2, 4) }));
}

TEST (MarkdownParser, ElementsWriteHtml)
{
    ParsedText t ("# Head line\n**b** [l](x) `c`\n- item\n> note");
    ASSERT_EQ (t.parser.getNumElements(), 4);
    EXPECT_EQ (t.parser.getElement (0)->generateHtml(), "<h1 id=\"head-line\"><b>Head line</b>\n</h1>\n");
    // The link is written as a placeholder with its index in the paragraph, not with its target x.
    EXPECT_EQ (t.parser.getElement (1)->generateHtml(),
               "<p><b>b</b>\n <a href=\"{LINK0}\">l</a>\n <code>c</code>\n</p>\n");
    EXPECT_EQ (t.parser.getElement (2)->generateHtml(), "<ul><li>item</li>\n</ul>\n");
    EXPECT_EQ (t.parser.getElement (3)->generateHtml(), "<p class=\"comment\">note</p>\n");

    juce::AttributedString two;
    two.append ("a\nb", juce::Font (12.0f), juce::Colours::black);
    // A line feed inside one run becomes a break tag.
    EXPECT_EQ (HtmlHelpers::getSnippetHtml (two, 0), "a<br>b");
}

TEST (MarkdownParser, HeadlineMarginsFollowLevelAndPosition)
{
    ParsedText t ("#### first\n# second");
    auto* first = dynamic_cast<P::Headline*> (t.parser.getElement (0));
    auto* second = dynamic_cast<P::Headline*> (t.parser.getElement (1));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // The first headline has only the plain margin of 15. For the second, the sum below comes to
    // about 50.9.
    EXPECT_FLOAT_EQ (first->getTopMargin(), 15.0f);
    EXPECT_FLOAT_EQ (second->getTopMargin(), 18.0f / 17.0f * 15.0f + 15.0f + 20.0f);
    EXPECT_FLOAT_EQ (second->getBottomGap(), 10.0f);
}

TEST (MarkdownParser, HostileDocumentsParseWholeInLinearWork)
{
    for (const auto& d : test::hostileDocuments())
    {
        ParsedText t (d.text);
        ASSERT_TRUE (t.parser.getParseResult().wasOk())
            << d.name << ": " << t.parser.getParseResult().getErrorMessage();
        ASSERT_GT (t.parser.getNumElements(), 0) << d.name;

        // 64 bit, since the allowed HTML is up to 64 times the text and could pass the range of an
        // int for a long document.
        juce::int64 copied = 0, html = 0;

        for (int i = 0; i < t.parser.getNumElements(); ++i)
        {
            copied += t.parser.getElement (i)->getTextToCopy().length();
            html += t.parser.getElement (i)->generateHtml().length();
        }

        // Nothing of the text is lost, and the copies stay in proportion to it.
        EXPECT_GT (copied, d.text.length() / 10) << d.name;
        // Output sizes are measured and not times, so a slow machine can't fail the test. The
        // added constants leave room for short texts: 10 characters may give fewer than 36 copied
        // and fewer than 704 of HTML.
        EXPECT_LT (copied, 2 * (juce::int64) d.text.length() + 16) << d.name;
        EXPECT_LT (html, 64 * (juce::int64) d.text.length() + 64) << d.name;
    }
}

#if !VEZU_BUILT_WITH_SANITIZER
// Left out of sanitizer builds, because a sanitizer can bring its own allocator and the figures of
// mallinfo2 would then say nothing.
TEST (MarkdownParser, SmallElementsHoldLittleMemory)
{
    // Each element's text layouts once reserved room for 128 glyphs twice over, and its rows
    // and cells for eight: a 3.1 MB document of list items and tables took 2.8 GB.
    struct Case
    {
        const char* piece;
        int elementsPerPiece;
    };

    // The counts are lower bounds. The last piece has 0, because its repeats read on as rows of a
    // table and don't each add an element.
    const Case cases[] = {
        { "- a\n| h |\n|-|\n| c |\n", 2 },
        { "- | a | b |\n", 2 },
        { "a\n\n", 1 },
        { "| a |\n|-|\n| b |\n", 0 },
    };

    for (const auto& c : cases)
    {
        const auto text = test::repeated (c.piece, 20000);
        // Read after the text has been built, so that string isn't counted. The second reading has
        // to happen while the parser is alive, or its memory would already be returned.
        const auto before = mallinfo2().uordblks;
        ParsedText t (text);
        const auto held = (double) (mallinfo2().uordblks - before);
        EXPECT_GE (t.parser.getNumElements(), c.elementsPerPiece * 20000) << c.piece;

        // Per piece (a list and a table, a list, a paragraph, three rows): 13 to 30 KB before,
        // 1 to 4 KB now.
        EXPECT_LT (held / 20000.0, 8192.0) << c.piece;
    }
}
#endif

TEST (MarkdownParser, LinksAndImagesKeepTheirTargetsInLongDocuments)
{
    ParsedText links (test::repeated ("[link](target) ", 50000));
    ASSERT_EQ (links.parser.getNumElements(), 1);
    const auto& hyperLinks = links.parser.getElement (0)->getHyperLinks();
    ASSERT_EQ (hyperLinks.size(), 50000);
    // Each link shows as "link " with 5 characters, though it takes 15 in the source. The last one
    // therefore covers 249995 to 249999, and an offset that drifted anywhere before it would show
    // here.
    EXPECT_EQ (hyperLinks.getLast().textRange, juce::Range<int> (49999 * 5, 49999 * 5 + 4));

    ParsedText images (test::repeated ("![a](b)\n", 50000));
    // Each image has the same target, and repeated targets are kept, one entry per image.
    EXPECT_EQ (images.parser.getImageLinks().size(), 50000);
}
