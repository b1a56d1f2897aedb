// One document as one HTML page: the header template's wildcards, the elements with their link
// placeholders resolved, the footer block the database asks for, and writing the page.

#include "ui/markdown/Markdown2HtmlConverter.h"

#include <gtest/gtest.h>

namespace vezu
{

// Turns short markdown texts into HTML pages and compares the result as text. A converter gets its
// database and markdown when it is made; header, footer, root title and link mode are set
// afterwards, and generateHtml or writeToFile then puts the page together. With a link mode set,
// the links are prepared before the page is generated, and one that resolves to nothing is thrown
// as a juce::String. The database takes part through createFooter, which decides whether the block
// with author and date is added.
TEST (Markdown2HtmlConverter, TheHeaderGetsTheTitleAndDescriptionOnce)
{
    struct Case
    {
        const char* frontMatter;
        const char* headerTemplate;
        const char* expected;
    };

    // With no keyword the title stops after the separator, "Docs | "; a keyword equal to the root
    // title stands alone, "Docs"; another one is joined to it, "Docs | Gain". A wildcard used
    // twice is filled in twice, and a header without wildcards stays as it is.
    const Case cases[] = {
        { "", "<title>{TITLE_SUFFIX}</title>", "<title>Docs | </title>" },
        { "keywords: Docs\n", "<title>{TITLE_SUFFIX}</title>", "<title>Docs</title>" },
        { "keywords: Gain\nsummary: How loud\n", "{TITLE_SUFFIX} {TITLE_SUFFIX} - {DESCRIPTION}",
          "Docs | Gain Docs | Gain - How loud" },
        { "keywords: Gain\n", "<head></head>", "<head></head>" },
        // The description step searches the header after the title went in.
        { "keywords: A {DESCRIPTION}\nsummary: B\n", "{TITLE_SUFFIX}", "Docs | A B" },
    };

    for (const auto& c : cases)
    {
        MarkdownDataBase db;
        db.createFooter = false;
        // An empty front matter drops the --- lines too, so the first row is a document with no
        // header at all.
        const auto text = juce::String (c.frontMatter).isEmpty()
                              ? juce::String ("Text.")
                              : "---\n" + juce::String (c.frontMatter) + "---\nText.";
        Markdown2HtmlConverter converter (db, text);
        converter.rootTitle = "Docs";
        converter.header = c.headerTemplate;
        converter.footer = "</html>";

        // (A keyword also makes the page's first headline.)
        const auto html = converter.generateHtml();
        EXPECT_TRUE (html.startsWith (c.expected)) << html;
        EXPECT_TRUE (html.endsWith ("<p>Text.</p>\n</html>")) << html;
    }
}

TEST (Markdown2HtmlConverter, EveryPlaceholderBecomesTheAddressOfItsOwnLink)
{
    MarkdownDataBase db;
    // The link mode is left at its default here, so the web addresses have to come through without
    // any preparation.
    Markdown2HtmlConverter converter (db, "See [the site](http://a.org/page)\n![pic](http://b.org/pic.png)\n");
    const auto html = converter.generateHtml();

    EXPECT_TRUE (html.contains ("<a href=\"http://a.org/page\">the site</a>")) << html;
    EXPECT_TRUE (html.contains ("<img src=\"http://b.org/pic.png\"></img>")) << html;
    EXPECT_FALSE (html.contains ("{LINK")) << html;
}

// The second row of each list holds two links, so numbering that began again at each row would
// give B the address of A.
TEST (Markdown2HtmlConverter, ListRowsLinkToTheirOwnAddresses)
{
    struct Case
    {
        const char* text;
        const char* listTag;
    };

    const Case cases[] = {
        { "- [A](http://a.org)\n- [B](http://b.org) and [C](http://c.org)\n", "ul" },
        { "1. [A](http://a.org)\n2. [B](http://b.org) and [C](http://c.org)\n", "ol" },
    };

    for (const auto& c : cases)
    {
        MarkdownDataBase db;
        db.createFooter = false;
        Markdown2HtmlConverter converter (db, c.text);
        // Sets the link mode and prepares the links in one call.
        converter.useRelativeUrlLinks ({});
        const auto html = converter.generateHtml();

        EXPECT_TRUE (html.contains ("<" + juce::String (c.listTag) + ">")) << html;
        EXPECT_TRUE (html.contains ("<a href=\"http://a.org\">A</a>")) << html;
        EXPECT_TRUE (html.contains ("<a href=\"http://b.org\">B</a>")) << html;
        EXPECT_TRUE (html.contains ("<a href=\"http://c.org\">C</a>")) << html;
        EXPECT_FALSE (html.contains ("{LINK")) << html;
    }
}

TEST (Markdown2HtmlConverter, PreparingLinksNamesALinkNothingResolves)
{
    MarkdownDataBase db;
    Markdown2HtmlConverter unresolved (db, "Read [the page](/nowhere#part) and [the site](http://a.org).");

    // Without a link mode nothing is prepared.
    EXPECT_NO_THROW (unresolved.prepareLinks());

    try
    {
        unresolved.useRelativeUrlLinks ({});
        // Reached when nothing was thrown; a silent success would otherwise pass unnoticed.
        FAIL() << "no error";
    }
    catch (const juce::String& error)
    {
        // The message gives the link as the document wrote it, anchor included.
        EXPECT_EQ (error, "Can't resolve link `/nowhere#part`");
    }

    // The mode is set before the links are prepared, so it stays changed after the error.
    EXPECT_EQ (unresolved.linkMode, Markdown2HtmlConverter::relativeUrlLinks);

    Markdown2HtmlConverter web (db, "Only [the site](http://a.org).");
    // Setting the field prepares nothing by itself, so prepareLinks follows as a separate step.
    web.linkMode = Markdown2HtmlConverter::relativeUrlLinks;
    EXPECT_NO_THROW (web.prepareLinks());
    EXPECT_TRUE (web.generateHtml().contains ("href=\"http://a.org\"")) << web.generateHtml();
}

// The document has an author and a date in both rounds, so the flag alone makes the difference.
TEST (Markdown2HtmlConverter, TheDatabaseDecidesOnTheFooterBlock)
{
    for (const bool withFooter : { false, true })
    {
        MarkdownDataBase db;
        db.createFooter = withFooter;
        Markdown2HtmlConverter converter (db, "---\nauthor: Ann\nmodified: today\n---\nText.");
        const auto html = converter.generateHtml();

        EXPECT_EQ (html.contains ("<div class=\"content-footer\">"), withFooter) << html;
        EXPECT_EQ (html.contains ("<p class=\"content-footer-metadata\">Ann<br>today<br></p>"), withFooter) << html;
    }
}

TEST (Markdown2HtmlConverter, WritingThePageReportsAFileThatCannotBeWritten)
{
    // Picks a free name without creating anything, hence the createDirectory that follows.
    const auto folder = juce::File::createTempFile ("html-export");
    ASSERT_TRUE (folder.createDirectory());

    MarkdownDataBase db;
    db.createFooter = false;
    Markdown2HtmlConverter converter (db, "Line one\n\nLine two");
    converter.header = "<html>\r\n";

    const auto page = folder.getChildFile ("sub/page.html");
    // The folder "sub" is not there yet; writing the page makes it.
    EXPECT_TRUE (converter.writeToFile (page).wasOk());
    // Reading the file does not change line ends, so this shows that the header's \r\n was written
    // as \n.
    EXPECT_EQ (page.loadFileAsString(), "<html>\n<p>Line one</p>\n<p>Line two</p>\n");

    // A file where the page's folder would be.
    const auto blocker = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto result = converter.writeToFile (blocker.getChildFile ("page.html"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("page.html")) << result.getErrorMessage();

    folder.deleteRecursively();
}

} // namespace vezu
