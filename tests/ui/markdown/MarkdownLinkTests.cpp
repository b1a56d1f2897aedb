// Link texts and their classification, canonical URLs, text forms and files.

#include "ui/markdown/MarkdownLink.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// Scratch folder on disk for the tests that need real files. It holds a document with front matter
// and a folder whose own text is in Readme.md. Cleanup sits in the destructor, so it also runs
// when an ASSERT leaves a test early.
struct TempRoot
{
    TempRoot()
    {
        root.createDirectory();
        // The keyword differs from the file name on purpose: a name read from the header is
        // "Getting Going", one made from the path would be "Getting Started".
        root.getChildFile ("getting-started.md").replaceWithText ("---\nkeywords:\n- Getting Going\n---\nBody\n");
        root.getChildFile ("guide").createDirectory();
        root.getChildFile ("guide/Readme.md").replaceWithText ("Guide");
    }

    ~TempRoot() { root.deleteRecursively(); }

    // createTempFile only picks an unused name. The member is initialised before the constructor
    // body runs, which then creates the directory under that name.
    juce::File root = juce::File::createTempFile ("markdown-root");
};
} // namespace

TEST (MarkdownLink, ParsesEveryKindOfLinkText)
{
    struct Case
    {
        const char* text;
        MarkdownLink::Type type;
        const char* everything;
        const char* htmlPath;
        const char* extra;
    };

    const Case cases[] = {
        { "", MarkdownLink::invalid, "", "", "" },
        { "#intro", MarkdownLink::anchor, "#intro", "intro", "" },
        { "https://host/a:b:c", MarkdownLink::web, "https://host/a:b:c", "https://host/a", "b:c" },
        { "/images/icon_warning:64px", MarkdownLink::icon, "/images/icon_warning:64px", "images/icon_warning.png",
          "64px" },
        { "Picture.PNG", MarkdownLink::image, "/picture.png", "picture.png", "" },
        { "drawing.SVG", MarkdownLink::fileOrFolder, "/drawing.svg", "drawing.svg", "" },
        { "pic.svg", MarkdownLink::svg, "/pic.svg", "pic.svg", "" },
        { "01 Intro (old)/Page", MarkdownLink::fileOrFolder, "/intro-old/page", "intro-old/page", "" },
        { "Page#Some Heading", MarkdownLink::fileOrFolder, "/page#some-heading", "page#some-heading", "" },
    };

    for (const auto& c : cases)
    {
        MarkdownLink l (juce::File(), c.text);
        EXPECT_EQ (l.getType(), c.type) << c.text;
        EXPECT_EQ (l.toString (MarkdownLink::Everything), juce::String (c.everything)) << c.text;
        EXPECT_EQ (l.toString (MarkdownLink::HtmlPath), juce::String (c.htmlPath)) << c.text;
        EXPECT_EQ (l.getExtraString(), juce::String (c.extra)) << c.text;
    }

    MarkdownLink icon ({}, "/images/icon_warning:64px");
    EXPECT_EQ (icon.toString (MarkdownLink::IconName), "warning");
    EXPECT_DOUBLE_EQ (MarkdownLinkHelpers::getSizeFromExtraString (icon.getExtraString()), 64.0);
    EXPECT_DOUBLE_EQ (MarkdownLinkHelpers::getSizeFromExtraString ("50%"), -0.5);

    MarkdownLink anchor ({}, "#intro");
    EXPECT_EQ (anchor.toString (MarkdownLink::AnchorWithoutHashtag), "intro");
}

TEST (MarkdownLink, SizeTextIsPixelsOrANegativeShare)
{
    // A percentage comes back negative so that one double can carry both meanings: 12.5% is
    // -0.125, while a plain 0.5 stays half a pixel. The percent sign wins over a "px" behind it,
    // and text without a number gives 0.
    const std::pair<const char*, double> cases[] = {
        { "64px", 64.0 },  { "64", 64.0 },     { "0.5", 0.5 }, { "50%", -0.5 }, { "12.5%", -0.125 },
        { "50%px", -0.5 }, { " 20 px", 20.0 }, { "", 0.0 },    { "wide", 0.0 },
    };

    for (const auto& [text, size] : cases)
        EXPECT_DOUBLE_EQ (MarkdownLinkHelpers::getSizeFromExtraString (text), size) << text;
}

TEST (MarkdownLink, ResolvesDocumentsAndFoldersUnderAnExistingRoot)
{
    TempRoot t;

    // The text is brought into its canonical form before the disk is asked, which is how "Getting
    // Started.md" finds getting-started.md.
    MarkdownLink doc (t.root, "Getting Started.md");
    EXPECT_EQ (doc.getType(), MarkdownLink::file);
    EXPECT_EQ (doc.toString (MarkdownLink::UrlWithoutAnchor), "/getting-started");
    EXPECT_EQ (doc.toString (MarkdownLink::HtmlPath), "getting-started.html");
    // Header and body together give the whole file back: the header part keeps its closing "---"
    // and line feed, and the body starts right behind them.
    EXPECT_EQ (doc.toString (MarkdownLink::ContentWithoutHeader), "Body\n");
    EXPECT_EQ (doc.toString (MarkdownLink::ContentHeader), "---\nkeywords:\n- Getting Going\n---\n");
    EXPECT_EQ (doc.getNameFromHeader(), "Getting Going");
    EXPECT_EQ (doc.toString (MarkdownLink::MarkdownLinkText), "[Getting Going](/getting-started)");

    MarkdownLink folder (t.root, "guide");
    EXPECT_EQ (folder.getType(), MarkdownLink::folder);
    EXPECT_EQ (folder.toString (MarkdownLink::HtmlPath), "guide/index.html");
    EXPECT_EQ (folder.getMarkdownFile(), t.root.getChildFile ("guide/Readme.md"));
    // guide/sub doesn't exist on disk, so the parent is found from the paths alone.
    EXPECT_TRUE (MarkdownLink (t.root, "guide/sub").isChildOf (folder));

    // A path with nothing behind it still names the .md file it would have. Reading it gives an
    // empty text and no error.
    MarkdownLink missing (t.root, "nowhere");
    EXPECT_EQ (missing.getType(), MarkdownLink::fileOrFolder);
    EXPECT_EQ (missing.getMarkdownFile(), t.root.getChildFile ("nowhere.md"));
    EXPECT_EQ (missing.toString (MarkdownLink::ContentFull), "");
    EXPECT_EQ (missing.getPrettyFileName(), "Nowhere");
}

TEST (MarkdownLink, PathsNeverLeaveTheRoot)
{
    TempRoot t;
    // The file has to exist and hold text, or the empty content expected below would prove
    // nothing.
    auto outside = t.root.getParentDirectory().getChildFile ("outside-markdown-root.md");
    outside.replaceWithText ("secret");

    MarkdownLink escaping (t.root, "../outside-markdown-root");
    EXPECT_EQ (escaping.toString (MarkdownLink::ContentFull), "");
    EXPECT_EQ (escaping.getMarkdownFile(), juce::File());

    MarkdownLink rootless ({}, "etc/passwd");
    EXPECT_EQ (rootless.getMarkdownFile(), juce::File());
    // It lies beside the root, so the TempRoot destructor doesn't remove it.
    outside.deleteFile();
}

TEST (MarkdownLink, AnAnchorCountsOnlyWithANamePastItsHash)
{
    struct Case
    {
        const char* text;
        bool expected;
    };

    for (const auto& c :
         { Case{ "/a#x", true }, Case{ "#top", true }, Case{ "/a", false }, Case{ "#", false }, Case{ "/a#", false } })
        EXPECT_EQ (MarkdownLink::createWithoutRoot (c.text).hasAnchor(), c.expected) << c.text;

    // withAnchor returns a changed copy. An empty anchor takes the present one away.
    EXPECT_TRUE (MarkdownLink::createWithoutRoot ("/a").withAnchor ("z").hasAnchor());
    EXPECT_FALSE (MarkdownLink::createWithoutRoot ("/a#x").withAnchor ({}).hasAnchor());
}

TEST (MarkdownLink, ComparesByUrlAndDerivesCopies)
{
    auto a = MarkdownLink::createWithoutRoot ("/a#x");
    auto b = MarkdownLink::createWithoutRoot ("/a#y");
    // Equality leaves the anchor out, so two places in one document are equal; equalsFull takes it
    // into account.
    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a.equalsFull (b));

    EXPECT_EQ (a.withAnchor ("z").toString (MarkdownLink::AnchorWithHashtag), "#z");
    // The leading colon is accepted and dropped, so the result reads the same as an extra string
    // parsed from a link text.
    EXPECT_EQ (a.withExtraString (":64px").getExtraString(), "64px");
    EXPECT_EQ (a.getChildUrl ("child").toString (MarkdownLink::UrlWithAnchor), "/a#x/child");
    // A type passed in replaces the one the text would be given, which is fileOrFolder for a plain
    // path.
    EXPECT_EQ (MarkdownLink::createWithoutRoot ("x", MarkdownLink::rootless).getType(), MarkdownLink::rootless);

    MarkdownLink moved;
    moved = MarkdownLink::createWithoutRoot ("/moved");
    EXPECT_EQ (moved.toString (MarkdownLink::UrlWithoutAnchor), "/moved");
    EXPECT_EQ (moved.getType(), MarkdownLink::fileOrFolder);

    EXPECT_EQ (MarkdownLinkHelpers::getPrettyName ("getting-started"), "Getting Started");
}
