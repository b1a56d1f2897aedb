// Layout of markdown documents: the text layout's wrapping and boxes, the renderer's heights,
// hit tests, history, anchors and line mapping, and the image providers and link resolvers.
// Line breaks use a width function of the test's own (10 pixels a character).

#include "HostileDocuments.h"
#include "ui/markdown/MarkdownProviders.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace vezu;
using P = MarkdownParser;

namespace
{
// Ignores the font, so line breaks can be worked out by hand and do not depend on the machine's
// fonts: "abc def" is 70 pixels wide in every style.
float tenPerCharacter (const juce::Font&, const juce::String& s)
{
    return 10.0f * (float) s.length();
}

// Builds a string with a single style. The default size of 18 is the one the expected heights in
// the layout tests are computed from.
juce::AttributedString run (const juce::String& text, juce::Font font = MarkdownFonts::getRegular (18.0f))
{
    juce::AttributedString s;
    s.append (text, font, juce::Colours::white);
    return s;
}

// createTempFile only picks an unused name, so the constructor has to make the folder. Declare
// this before the providers that work in it: locals are destroyed in reverse order, and the folder
// then goes last.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("markdown-layout");
};
} // namespace

TEST (MarkdownTextLayout, WrapsAtWordsAndLineFeeds)
{
    struct Case
    {
        const char* text;
        float width;
        int lines;
    };

    const Case cases[] = {
        { "abc def", 500.0f, 1 },
        { "abc def", 45.0f, 2 },
        // A word wider than the line breaks at the edge (four characters fit into 45).
        { "abcdefghijklmnop", 45.0f, 4 },
        { "abcdefghijklmnop", 500.0f, 1 },
        { "a\nb", 500.0f, 2 },
        { "a\n\nb", 500.0f, 3 },
        // A blank after an overlong word hangs on its line; the next word still wraps.
        { "abcdefghijklmnop ", 45.0f, 4 },
        { "abcdefghijklmnop q", 45.0f, 4 }, // q fits beside the last piece
    };

    for (const auto& c : cases)
    {
        MarkdownTextLayout l (run (c.text), c.width, tenPerCharacter, false);
        // Lines are 1.5 * 18 = 27 pixels apart, but the last one counts just its font height.
        // Three lines therefore give 2 * 27 + 18 = 72, not 81.
        const auto lineHeight = 1.5f * 18.0f;
        EXPECT_FLOAT_EQ (l.getHeight(), (float) (c.lines - 1) * lineHeight + 18.0f) << c.text << " at " << c.width;
    }

    // A width of zero leaves no room for text, and the layout answers with height zero instead of
    // one line per character.
    MarkdownTextLayout empty (run ("text"), 0.0f, tenPerCharacter, false);
    EXPECT_EQ (empty.getHeight(), 0.0f);

    // A line feed is never drawn.
    MarkdownTextLayout feeds (run ("a\n\nb"), 500.0f, tenPerCharacter, true);
    EXPECT_EQ (feeds.getNormalText().getNumGlyphs(), 2);
}

TEST (MarkdownTextLayout, KeepsCodeAndLinksApartWithTheirBoxes)
{
    juce::AttributedString s;
    s.append ("plain ", MarkdownFonts::getRegular (18.0f), juce::Colours::white);
    s.append ("code", MarkdownFonts::getCode (18.0f), juce::Colours::white);
    auto linkFont = MarkdownFonts::getRegular (18.0f);
    // The layout gets nothing but fonts and colours, so the underline is what marks this run as a
    // link, as the code font marks the one before it.
    linkFont.setUnderline (true);
    s.append ("link", linkFont, juce::Colours::white);

    MarkdownTextLayout l (s, 500.0f, tenPerCharacter, false);
    EXPECT_EQ (l.getCodeText().getNumGlyphs(), 4);
    EXPECT_EQ (l.getLinkTexts().size(), 1);
    EXPECT_EQ (l.getLinkTexts()[0].getNumGlyphs(), 4);
    EXPECT_FALSE (l.getCodeBackgrounds().isEmpty());
    ASSERT_EQ (l.getHyperlinkAreas().size(), 1);
    // The range counts characters of the whole string: 6 for "plain " and 4 for "code" put the
    // link at 10 up to, but not including, 14.
    EXPECT_EQ (l.getHyperlinkAreas()[0].range, juce::Range<int> (10, 14));

    // The code box reaches 2 px past its glyphs on both sides; runs are 2 px apart.
    auto& code = const_cast<juce::GlyphArrangement&> (l.getCodeText());
    EXPECT_FLOAT_EQ (l.getCodeBackgrounds().getBounds().getX(), code.getGlyph (0).getLeft() - 2.0f);

    // With the last argument true, the 6 + 4 + 4 = 14 glyphs all land in the normal text. The
    // link's own arrangement still exists but is empty, and its clickable area is kept.
    MarkdownTextLayout single (s, 500.0f, tenPerCharacter, true);
    EXPECT_EQ (single.getNormalText().getNumGlyphs(), 14);
    EXPECT_EQ (single.getLinkTexts()[0].getNumGlyphs(), 0);
    EXPECT_EQ (single.getHyperlinkAreas().size(), 1);
}

TEST (MarkdownRenderer, CachesHeightsAndStacksElements)
{
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("# Title\n\nsome text here\n\n---\n\n- a\n- b");

    const auto h = r.getHeightForWidth (400.0f);
    EXPECT_GT (h, 0.0f);
    // A width of zero asks for no new layout and returns the height of the last one, here that for
    // 400.
    EXPECT_EQ (r.getHeightForWidth (0.0f), h);
    EXPECT_EQ (r.getHeightForWidth (400.0f), h);

    // The list: 8 + (10 + row) + (10 + row) + 8.
    auto* list = dynamic_cast<P::BulletPointList*> (r.getElement (r.getNumElements() - 1));
    ASSERT_NE (list, nullptr);
    const auto rowHeight = 18.0f;
    // With a row of 18 this is 8 + 28 + 28 + 8 = 72. A one-line row counts the bare font height,
    // without the 1.5 line spacing.
    EXPECT_FLOAT_EQ (list->getLastHeight(), 8.0f + 2.0f * (10.0f + rowHeight) + 8.0f);

    // Drawing into a shorter area leaves the later elements with nothing.
    juce::Image img (juce::Image::ARGB, 400, 50, true);
    juce::Graphics g (img);
    // No expectation follows: the test passes when drawing into an area 50 pixels high returns
    // normally.
    r.draw (g, { 0.0f, 0.0f, 400.0f, 50.0f });
}

TEST (MarkdownRenderer, HitTestsPickTheSmallerOfOverlappingLinks)
{
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("see [first](one) and [second](two)");
    // The layout runs first, and the link areas are replaced by hand afterwards. In the other
    // order it could overwrite the boxes the hit tests rely on.
    r.getHeightForWidth (400.0f);

    auto* block = r.getElement (0);
    ASSERT_EQ (block->hyperLinks.size(), 2);

    // Overlap them: the second, smaller one wins inside it.
    block->hyperLinks.getReference (0).area = { 0.0f, 0.0f, 200.0f, 40.0f };
    block->hyperLinks.getReference (1).area = { 10.0f, 5.0f, 20.0f, 10.0f };

    // The area starts at x 20, which is taken off the mouse position. 35 becomes 15, inside both
    // boxes (0 to 200 and 10 to 30), so the smaller one is chosen. 25 becomes 5, which only the
    // first box covers.
    const juce::Rectangle<float> area (20.0f, 0.0f, 400.0f, 200.0f);
    EXPECT_EQ (r.getHyperLinkAt ({ 35, 8 }, area).displayString, "second");
    EXPECT_EQ (r.getHyperLinkAt ({ 25, 20 }, area).displayString, "first"); // element x 5
    EXPECT_FALSE (r.getHyperLinkAt ({ 5, 20 }, area).valid);                // left of the area

    MarkdownRenderer noLinks ("", tenPerCharacter);
    noLinks.setNewText ("plain");
    noLinks.getHeightForWidth (400.0f);
    EXPECT_FALSE (noLinks.getHyperLinkAt ({ 1, 1 }, area).valid);
}

TEST (MarkdownRenderer, GoesBackToThePreviousPageAndItsScrollPosition)
{
    // Serves two pages from memory. The anchor is stripped before comparing, so a link into a page
    // still finds it, and an unknown address gives an empty string.
    struct Pages : P::LinkResolver
    {
        juce::String resolveURL (const MarkdownLink& l) override
        {
            const auto url = l.toString (MarkdownLink::UrlWithoutAnchor);
            return url == "/one" ? "# One\ntext" : url == "/two" ? "# Two\ntext" : "";
        }
        // The resolver has no state and needs no parser, so a fresh object is as good as a copy
        // and the argument is ignored.
        LinkResolver* clone (P*) const override { return new Pages(); }
        juce::Identifier getId() const override { return "Pages"; }
        int getPriority() const override { return 2; }
    };

    MarkdownRenderer r ("", tenPerCharacter);
    r.setLinkResolver (new Pages());
    EXPECT_FALSE (r.canNavigate (true));

    // createWithoutRoot turns "one" into "/one", the form the resolver compares with.
    r.gotoLink (MarkdownLink::createWithoutRoot ("one"));
    r.getHeightForWidth (300.0f);
    // The y of the visible area, 120, is remembered for page one. It must be reported before the
    // next gotoLink, since it is what going back has to restore.
    r.scrolled ({ 0, 120, 300, 100 });
    r.gotoLink (MarkdownLink::createWithoutRoot ("two"));
    EXPECT_EQ (r.getElement (0)->getTextToCopy(), "Two");

    // True means back and false means forward, for canNavigate as well as navigate.
    ASSERT_TRUE (r.canNavigate (true));
    ASSERT_TRUE (r.navigate (true));
    EXPECT_EQ (r.getElement (0)->getTextToCopy(), "One");
    EXPECT_EQ (r.getLastScrollPosition(), 120.0f);

    ASSERT_TRUE (r.navigate (false));
    EXPECT_EQ (r.getElement (0)->getTextToCopy(), "Two");

    // The mouse's back (128) and forward (256) buttons navigate; other presses are not theirs.
    juce::Component c;
    const auto press = [&] (int flags)
    { return vezu::test::mouseEventWith (c, juce::ModifierKeys (flags), {}, {}, false); };

    // The rows depend on their order, as each starts from the page the one before left. From
    // "Two", back gives "One", the left button changes nothing, forward gives "Two" again even
    // with shift held, and the right button changes nothing.
    const std::tuple<int, bool, const char*> presses[] = {
        { 128, true, "One" },
        { juce::ModifierKeys::leftButtonModifier, false, "One" },
        { 256 | juce::ModifierKeys::shiftModifier, true, "Two" },
        { juce::ModifierKeys::rightButtonModifier, false, "Two" },
    };

    for (const auto& [flags, taken, page] : presses)
    {
        EXPECT_EQ (r.navigateFromXButtons (press (flags)), taken) << flags;
        EXPECT_EQ (r.getElement (0)->getTextToCopy(), page) << flags;
    }

    // While requests are suppressed, scrollToY must not touch the remembered position either, so
    // it stays at 120 rather than 500.
    r.setSuppressScrollRequests (true);
    r.scrollToY (500.0f);
    EXPECT_EQ (r.getLastScrollPosition(), 120.0f);
}

TEST (MarkdownRenderer, TheViewportKeepsItsLastVisibleAreaAndTellsLiveListeners)
{
    ViewportWithScrollCallback vp;
    juce::Component content;
    // The content is much higher than the viewport's 100 pixels. Otherwise the view could not move
    // to 350 and no scroll callback would come.
    content.setSize (300, 2000);
    vp.setViewedComponent (&content, false);
    vp.setSize (300, 100);

    MarkdownRenderer r ("", tenPerCharacter);
    auto gone = std::make_unique<MarkdownRenderer> ("", tenPerCharacter);
    vp.addListener (&r);
    // Added twice on purpose: the single removeListener below has to be enough to stop the calls,
    // so a listener must not be kept twice.
    vp.addListener (&r);
    vp.addListener (gone.get());
    // This listener is deleted without being removed. The next scroll must skip it, so the
    // viewport may not rely on listeners signing off.
    gone.reset();

    vp.setViewPosition (0, 350);
    EXPECT_EQ (vp.getLastVisibleArea(), vp.getViewArea());
    EXPECT_EQ (vp.getLastVisibleArea().getY(), 350);
    EXPECT_EQ (r.getLastScrollPosition(), 350.0f);

    vp.removeListener (&r);
    vp.setViewPosition (0, 40);
    EXPECT_EQ (vp.getLastVisibleArea().getY(), 40);
    // The viewport goes on tracking its own area, now at 40, while the removed renderer keeps the
    // last value it was told.
    EXPECT_EQ (r.getLastScrollPosition(), 350.0f);
}

TEST (MarkdownRenderer, MapsAnchorsAndSourceLines)
{
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("# First\ntext\n\n# Second\nmore text\n");
    r.getHeightForWidth (300.0f);

    // At the top of the page no anchor is reported, although the first headline starts there.
    EXPECT_EQ (r.getAnchorForY (1), "");

    auto* second = dynamic_cast<P::Headline*> (r.getElement (2));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (r.getAnchorForY ((int) second->yPosition + 40), "#second");

    EXPECT_EQ (r.getYForLineNumber (0), 0.0f);
    EXPECT_FLOAT_EQ (r.getYForLineNumber (3), second->yPosition);
    EXPECT_EQ (r.getLineNumberForY (second->yPosition + 1.0f), 3);

    // Text positions: each element's block start ("# Second" at 14), its characters spread over
    // its height, and nothing below the last element.
    EXPECT_EQ (r.getTextPositionForY (second->yPosition), 14);
    EXPECT_FLOAT_EQ (r.getYForTextPosition (14), second->yPosition);
    EXPECT_EQ (r.getTextPositionForY (0.0f), 0);
    // Positions past the end are not clamped to the last element: both directions answer zero, the
    // same value as the start of the document.
    EXPECT_EQ (r.getTextPositionForY (1.0e6f), 0);
    EXPECT_EQ (r.getYForTextPosition (1000), 0.0f);

    // A text position is a whole character, so the way there and back loses up to one character's
    // share of the element's height. The tolerance of 6 pixels allows for that.
    for (const auto y : { 3.0f, 31.0f, second->yPosition + 7.0f })
        EXPECT_NEAR (r.getYForTextPosition (r.getTextPositionForY (y)), y, 6.0f) << y;
}

TEST (MarkdownProviders, AreAskedIconsFirstAndThePlaceholderLast)
{
    // Knows one name and returns an empty path for others, which is how a factory says that it has
    // no such icon.
    struct Square : PathFactory
    {
        juce::String getId() const override { return "Squares"; }
        juce::Path createPath (const juce::String& name) const override
        {
            juce::Path p;
            if (name == "square")
                p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
            return p;
        }
    };

    TempFolder t;
    P p ("");
    // The providers are added in the reverse of the expected order, so the list must be sorted by
    // the providers themselves and not by insertion. The EmptyImageProvider is not added here; the
    // parser brings it along.
    p.setImageProvider (new P::FileBasedImageProvider (&p, t.root));
    p.setImageProvider (new P::URLImageProvider (t.root.getChildFile ("cache"), &p));
    p.setImageProvider (new P::GlobalPathProvider (&p));

    juce::StringArray order;
    for (auto* ip : p.getImageProviders())
        order.add (ip->getId().toString());

    EXPECT_EQ (order, juce::StringArray ({ "GlobalPathProvider", "URLImageProvider", "FileBasedImageProvider",
                                           "EmptyImageProvider" }));

    auto* icons = dynamic_cast<P::GlobalPathProvider*> (p.getImageProviders()[0]);
    icons->getFactories().add (new Square());
    // The ":64px" suffix decides the width, not the 600 pixels that are available.
    EXPECT_EQ (p.getImage (MarkdownLink::createWithoutRoot ("/images/icon_square:64px"), 600.0f).getWidth(), 64);

    // An unknown icon falls through to the placeholder at the full width.
    EXPECT_EQ (p.getImage (MarkdownLink::createWithoutRoot ("/images/icon_unknown"), 300.0f).getHeight(), 40);

    P other ("");
    other.setLinkResolver (new P::FileLinkResolver (t.root));
    other.setLinkResolver (new P::FileLinkResolver (t.root));
    // The second resolver of the same kind does not add an entry, so setting one again is harmless
    // to the list's length.
    EXPECT_EQ (other.getLinkResolvers().size(), 2); // the default and one file resolver
}

TEST (MarkdownProviders, TakeTheFirstIconPathWithAnyLineEvenAFlatOne)
{
    // Two factories know the name: the first draws a single horizontal line (empty bounds), the
    // second a square. The first one's path wins; a flat line fills no pixel.
    struct Factory : PathFactory
    {
        // One class plays both parts: the flag chooses the line or the square for the same name
        // "rule".
        Factory (const char* factoryId, bool flat) : id (factoryId), drawsLine (flat) {}
        juce::String getId() const override { return id; }
        juce::Path createPath (const juce::String& name) const override
        {
            juce::Path p;

            if (name == "rule" && drawsLine)
            {
                // Both points have y 5, so the path contains a line but its bounds have no height.
                // Choosing by empty bounds would wrongly move on to the second factory.
                p.startNewSubPath (0.0f, 5.0f);
                p.lineTo (10.0f, 5.0f);
            }
            else if (name == "rule")
                p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);

            return p;
        }
        juce::String id;
        bool drawsLine;
    };

    P p ("");
    auto* icons = new P::GlobalPathProvider (&p);
    p.setImageProvider (icons);
    // The flat one is added first, because the factories are asked in this order and the first
    // path found is taken.
    icons->getFactories().add (new Factory ("FlatRuleIcons", true));
    icons->getFactories().add (new Factory ("SquareRuleIcons", false));

    const auto img = icons->getImage (MarkdownLink::createWithoutRoot ("/images/icon_rule:32px"), 600.0f);
    ASSERT_TRUE (img.isValid());
    EXPECT_EQ (img.getWidth(), 32);
    // The centre of the 32 pixel image would be filled if the square had been drawn, so a
    // transparent pixel there tells the two factories apart.
    EXPECT_EQ (img.getPixelAt (16, 16).getAlpha(), 0) << "the square of the second factory was drawn";
}

TEST (MarkdownProviders, FitPicturesToTheirWidthAndSizeLimit)
{
    struct Case
    {
        int w, h;
        float width;
        int expectedW, expectedH;
    };

    // Pictures are shrunk but never enlarged: 100 by 50 stays as it is, and 1200 by 600 is halved
    // to fit 600. Width zero gives an invalid image, which the checks below count as 0 by 0.
    for (const auto& c :
         { Case{ 100, 50, 600.0f, 100, 50 }, Case{ 1200, 600, 600.0f, 600, 300 }, Case{ 100, 50, 0.0f, 0, 0 } })
    {
        const auto fitted = MarkdownImages::fitToWidth (juce::Image (juce::Image::ARGB, c.w, c.h, true), c.width);
        EXPECT_EQ (fitted.isValid() ? fitted.getWidth() : 0, c.expectedW);
        EXPECT_EQ (fitted.isValid() ? fitted.getHeight() : 0, c.expectedH);
    }

    struct Limit
    {
        const char* link;
        float expected;
    };

    // With 600 available, 50% gives 300 and 200px gives 200, while 900px is held at 600. A suffix
    // that is neither gives zero, and no suffix means the full width.
    for (const auto& l :
         { Limit{ "pic.png:50%", 300.0f }, Limit{ "pic.png:200px", 200.0f }, Limit{ "pic.png:900px", 600.0f },
           Limit{ "pic.png:wide", 0.0f }, Limit{ "pic.png", 600.0f } })
        EXPECT_FLOAT_EQ (MarkdownLink::createWithoutRoot (l.link).applySizeToWidth (600.0f), l.expected) << l.link;
}

TEST (MarkdownProviders, ReadPicturesAndPagesFromFolders)
{
    TempFolder t;
    juce::Image picture (juce::Image::RGB, 40, 20, true);
    juce::PNGImageFormat png;
    {
        // The inner scope closes the stream, so the picture is completely written before the
        // provider reads it.
        juce::FileOutputStream out (t.root.getChildFile ("pic.png"));
        png.writeImageToStream (picture, out);
    }

    // Reading files works without a parser, hence the null pointer.
    P::FileBasedImageProvider files (nullptr, t.root);
    EXPECT_EQ (files.getImage (MarkdownLink (t.root, "pic.png"), 600.0f).getWidth(), 40);
    EXPECT_FALSE (files.getImage (MarkdownLink (t.root, "missing.png"), 600.0f).isValid());

    t.root.getChildFile ("page.md").replaceWithText ("# Page\r\nbody");
    P::FileLinkResolver pages (t.root);
    // The link has no extension, so the resolver finds "page.md" itself, and the carriage return
    // is gone from the text it returns.
    EXPECT_EQ (pages.resolveURL (MarkdownLink (t.root, "page")), "# Page\nbody");

    auto folder = t.root.getChildFile ("guide");
    folder.createDirectory();
    // Written in the order b, a, so that the listing's order shows sorting. The text file checks
    // that only markdown pages are listed.
    folder.getChildFile ("b.md").replaceWithText ("b");
    folder.getChildFile ("a.md").replaceWithText ("a");
    folder.getChildFile ("readme.txt").replaceWithText ("skipped");

    P::FolderTocCreator toc (t.root);
    EXPECT_EQ (toc.resolveURL (MarkdownLink (t.root, "guide")),
               "## Content of Guide  \n[A](/guide/a)  \n[B](/guide/b)  \n");

    // A folder with its own page shows that page instead.
    folder.getChildFile ("Readme.md").replaceWithText ("Own page");
    // The two other pages are still in the folder, so its own page takes precedence over the
    // generated list.
    EXPECT_EQ (toc.resolveURL (MarkdownLink (t.root, "guide")), "Own page");
}

TEST (MarkdownProviders, WebPicturesStayInTheirCacheFolder)
{
    TempFolder t;
    const auto cache = t.root.getChildFile ("cache");
    P::URLImageProvider web (cache, nullptr);
    EXPECT_TRUE (cache.isDirectory()) << "the provider makes its cache folder";

    // A path that climbs out of the cache folder gets no file at all, shown by the empty
    // juce::File, rather than a shortened path inside the cache.
    EXPECT_EQ (web.getCacheFile (MarkdownLink::createWithoutRoot ("https://host/../../escape.png")), juce::File());
    EXPECT_TRUE (web.getCacheFile (MarkdownLink::createWithoutRoot ("https://host/a/b.png")).isAChildOf (cache));

    // Nothing listens on port 1: the download fails at once and leaves no empty file behind.
    const auto link = MarkdownLink::createWithoutRoot ("http://127.0.0.1:1/pic.png");
    // The name is asked for before the download, so the last check looks at the very file the
    // failed attempt would have left.
    const auto file = web.getCacheFile (link);
    EXPECT_FALSE (web.getImage (link, 100.0f).isValid());
    EXPECT_FALSE (file.existsAsFile());
}

// A fence under a list item is no part of the item: the code block's component spans the page
// from its left edge, 30 below the list.
TEST (MarkdownRenderer, ACodeBlockAfterAListItemStandsAtThePagesLeftEdge)
{
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("- item\n```\nvar x = 1;\n```\n");
    // Components are placed from the element positions of the last layout, so this call has to
    // come before updateCreatedComponents.
    r.getHeightForWidth (500.0f);

    juce::Component target;
    target.setSize (500, 400);
    r.setTargetComponent (&target);
    r.updateCreatedComponents();

    ASSERT_EQ (r.getNumElements(), 2);
    auto* block = dynamic_cast<MarkdownParser::CodeBlock*> (r.getElement (1));
    ASSERT_NE (block, nullptr);
    EXPECT_FLOAT_EQ (block->getTopMargin(), 30.0f);
    // The list draws itself and creates no component, so the code block's is the single child.
    ASSERT_EQ (target.getNumChildComponents(), 1);
    auto* code = target.getChildComponent (0);
    EXPECT_EQ (code->getX(), 0);
    EXPECT_EQ (code->getRight(), 500);

    // The target is declared after the renderer and is destroyed first. Taking it away here keeps
    // the renderer from holding a component that is gone.
    r.setTargetComponent (nullptr);
}

TEST (MarkdownRenderer, PlacesElementComponentsInItsTarget)
{
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("Text first\n\n$[Go](page)");
    r.getHeightForWidth (500.0f);

    juce::Component target;
    target.setSize (500, 400);
    r.setTargetComponent (&target);
    r.updateCreatedComponents();

    ASSERT_EQ (target.getNumChildComponents(), 1);
    auto* button = target.getChildComponent (0);
    // The button has a width of its own, 200, and does not stretch over the 500 available. The
    // call with 120 below shows that a narrower limit is respected.
    EXPECT_EQ (button->getWidth(), 200);
    EXPECT_GT (button->getY(), 0);

    EXPECT_EQ (r.getElement (1)->createComponent (120)->getWidth(), 120);

    r.setTargetComponent (nullptr);
    // Taking the target away also removes the components that were put into it.
    EXPECT_EQ (target.getNumChildComponents(), 0);
}

// The button's click reaches the parser later, when a new parse (or the parser's end) may
// already have deleted the element that was clicked.
TEST (MarkdownRenderer, ActionButtonClicksOutliveTheirElement)
{
    // Records a followed link instead of loading it, so the page shown does not change and the
    // address can be compared afterwards.
    struct Recorder : MarkdownRenderer
    {
        Recorder() : MarkdownRenderer ("", tenPerCharacter) {}
        bool gotoLink (const MarkdownLink& l) override
        {
            followed.add (l.toString (MarkdownLink::Everything));
            return true;
        }
        juce::StringArray followed;
    };

    // Tells the test that the click has been delivered, the moment at which the element is to be
    // deleted.
    struct Clicked : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { done = true; }
        bool done = false;
    };

    // The first round deletes the clicked element by parsing a new text, the second by deleting
    // the whole parser.
    for (const bool deleteParser : { false, true })
    {
        auto r = std::make_unique<Recorder>();
        r->setNewText ("$[Go](page)");
        auto* button = dynamic_cast<juce::Button*> (r->getElement (0)->createComponent (200));
        ASSERT_NE (button, nullptr);

        Clicked clicked;
        button->addListener (&clicked);
        button->triggerClick();
        ASSERT_TRUE (test::pumpUntil ([&] { return clicked.done; }));
        // Removed while the button is known to exist; the next step deletes the element behind it.
        button->removeListener (&clicked);

        // The list lives inside the recorder, so it cannot be read once that is deleted. In that
        // round the test just requires that the deferred call runs without harm.
        juce::StringArray* followed = deleteParser ? nullptr : &r->followed;

        if (deleteParser)
            r.reset();
        else
            r->setNewText ("A new page");

        ASSERT_TRUE (test::pumpPosted()) << "the button's deferred call has run";

        if (followed != nullptr)
        {
            EXPECT_EQ (followed->joinIntoString ("|"), "/page") << "the link was taken by value";
        }
    }
}

TEST (MarkdownTextLayout, MeasuresWordsInWorkLinearInTheText)
{
    // Counts the characters the width function is given: a word that fits its line is measured
    // again from every glyph on, which cost the square of its length.
    const auto measuredFor = [] (const juce::String& text, float width)
    {
        juce::int64 measured = 0;
        const auto counting = [&measured] (const juce::Font&, const juce::String& s)
        {
            measured += s.length();
            return 10.0f * (float) s.length();
        };

        MarkdownTextLayout l (run (text), width, counting, false);
        EXPECT_GT (l.getHeight(), 0.0f);
        return measured;
    };

    // Three extremes: a single word of 20000 letters on an endless line, words of 50 pixels that
    // wrap six to a line of 300, and one-letter words that never wrap.
    const struct
    {
        const char* piece;
        float width;
    } cases[] = { { "x", 1.0e9f }, { "word ", 300.0f }, { "a ", 1.0e9f } };

    for (const auto& c : cases)
    {
        // The leading blank allows a break before the first word.
        const auto once = measuredFor (" " + test::repeated (c.piece, 20000), c.width);
        const auto twice = measuredFor (" " + test::repeated (c.piece, 40000), c.width);
        EXPECT_GT (once, 0) << c.piece;
        // Twice the text may cost 2.1 times the work, which leaves a little slack. Work growing
        // with the square would show a factor near 4.
        EXPECT_LE ((double) twice, 2.1 * (double) once) << c.piece;
        // Bounds the work itself and not just its growth: a piece has at most five characters, and
        // on average may cause no more than one further word of the measuring limit.
        EXPECT_LE (twice, (juce::int64) 40000 * (MarkdownTextLayout::maxMeasuredWordLength + 5)) << c.piece;
    }
}

TEST (MarkdownTextLayout, PlacesAtMostItsGlyphLimit)
{
    // Every repetition has two letters, so there are at least twice as many glyphs to place as the
    // limit allows.
    const auto text = juce::String::repeatedString ("ab ", MarkdownTextLayout::maxGlyphs);
    MarkdownTextLayout l (run (text), 400.0f, tenPerCharacter, true);
    EXPECT_EQ (l.getNormalText().getNumGlyphs(), MarkdownTextLayout::maxGlyphs);

    // Many code spans and links (four style runs each): links keep their areas.
    const auto spans = test::repeated ("`c` [l](t) ", 3000);
    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText (spans);
    EXPECT_GT (r.getHeightForWidth (500.0f), 0.0f);
    auto* block = r.getElement (0);
    ASSERT_EQ (block->hyperLinks.size(), 3000);
    EXPECT_FALSE (block->hyperLinks.getFirst().area.isEmpty());
    EXPECT_FALSE (block->hyperLinks.getLast().area.isEmpty());
    // The last link must lie on a later line. This shows that it was really placed, and not given
    // the first one's area.
    EXPECT_GT (block->hyperLinks.getLast().area.getY(), block->hyperLinks.getFirst().area.getY());
}

TEST (MarkdownRenderer, HostileDocumentsLayOutAndDrawWithinBounds)
{
    for (const auto& d : test::hostileDocuments())
    {
        MarkdownRenderer r ("", tenPerCharacter);
        r.setNewText (d.text);

        for (const auto width : { 600.0f, 1.0e9f })
        {
            const auto h = r.getHeightForWidth (width);
            // The second width is far beyond any window, where sums and products of floats could
            // overflow to infinity or become not a number.
            EXPECT_TRUE (std::isfinite (h) && h > 0.0f) << d.name << " at " << width;
        }

        // Drawn through a window of the document, as a viewport shows it.
        juce::Image img (juce::Image::ARGB, 600, 400, true);
        juce::Graphics g (img);
        // Asked again because the loop left the renderer laid out for 1e9, and the drawing below
        // is 600 wide.
        const auto h = r.getHeightForWidth (600.0f);
        // Shifting the document up by half its height puts its middle into the 400 visible pixels.
        // The second call passes no visible window and draws the document from its top.
        r.draw (g, { 0.0f, -h / 2.0f, 600.0f, h }, { 0, 0, 600, 400 });
        r.draw (g, { 0.0f, 0.0f, 600.0f, h });
    }
}

TEST (MarkdownProviders, ImagesAreNeverLargerThanTheLimit)
{
    P parser ("");
    // No provider here knows this picture, so the requests are answered by the placeholder, whose
    // size follows the asked width.
    const auto link = MarkdownLink::createWithoutRoot ("/picture.png");
    const auto limit = P::ImageProvider::maxImageSize;

    // The placeholder is made for the asked width: 1e9 once made a 40 by 1e9 image.
    EXPECT_EQ (parser.getImage (link, 1.0e9f).getWidth(), limit);
    EXPECT_EQ (parser.getImage (link, std::numeric_limits<float>::infinity()).getWidth(), limit);
    // A negative width is raised to 1 and infinity is lowered to the limit, but a width that is
    // not a number has no nearest size and gives an invalid image.
    EXPECT_EQ (parser.getImage (link, -1.0e9f).getWidth(), 1);
    EXPECT_FALSE (parser.getImage (link, std::numeric_limits<float>::quiet_NaN()).isValid());
    EXPECT_EQ (parser.getImage (link, 300.0f).getWidth(), 300);

    MarkdownRenderer r ("", tenPerCharacter);
    r.setNewText ("![picture](/picture.png)\n\n# ![icon](/icon.png) Title");
    EXPECT_TRUE (std::isfinite (r.getHeightForWidth (1.0e9f)));

    // An SVG drawing far taller than wide.
    TempFolder folder;
    // Scaled to a width of 400, this drawing would be 400 million pixels high, so limiting the
    // width alone is not enough and both sides are checked.
    folder.root.getChildFile ("tall.svg")
        .replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1000000\">"
                          "<rect width=\"1\" height=\"1000000\" fill=\"red\"/></svg>");
    P::FileBasedImageProvider files (&parser, folder.root);
    const auto tall = files.getImage (MarkdownLink (folder.root, "tall.svg"), 400.0f);
    ASSERT_TRUE (tall.isValid());
    EXPECT_LE (tall.getHeight(), limit);
    EXPECT_LE (tall.getWidth(), limit);
}
