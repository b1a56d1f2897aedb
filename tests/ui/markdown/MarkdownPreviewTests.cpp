// The documentation browser on a small folder of pages: layouts by view options, the in-page
// search counter and the result list's keyboard steps, zoom limits, the contents tree following
// page changes, the rebuild request of a missing cache, and reference images of the browser.

#include "ui/markdown/MarkdownPreview.h"
#include "ui/markdown/MarkdownProviders.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"
#include "InkBounds.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// The tests below count words, headlines and tree entries of these pages, so a change in their
// wording or front matter changes expected values further down.
struct PreviewDocFolder : test::ScratchFolder
{
    PreviewDocFolder() : ScratchFolder ("vezu-preview-")
    {
        write ("Readme.md", "---\nkeywords: Documentation\nsummary: The manual\n---\n# Documentation\n");
        // The lower-case word "filter" stands in three paragraphs, after "The ", "A " and "The ".
        // The search tests rely on these three hits in this order; the headline "Filter" is not
        // among them.
        write ("filter.md", "---\nkeywords: Filter\nsummary: Shapes the tone with a filter\nindex: 1\n---\n"
                            "# Filter\n\nThe filter shapes the tone.\n\n## Cutoff\n\nA filter cutoff.\n\n"
                            "## Resonance\n\nThe filter peak.\n");
        write ("delay.md", "---\nkeywords: Delay\nsummary: Echoes of the signal\nindex: 2\n---\n"
                           "# Delay\n\nRepeats the signal.\n\n## Feedback\n\nHow often it repeats.\n");
        // The folder's own Readme.md supplies the "Guides" entry, and first-steps.md gives it a
        // page below, which the tree tests need to see it open and close.
        write ("guides/Readme.md",
               "---\nkeywords: Guides\nsummary: How to start\nindex: 3\n---\n# Guides\n\nStart here.\n");
        write ("guides/first-steps.md", "---\nkeywords: First steps\nsummary: Load a preset\n---\n"
                                        "# First steps\n\nLoad a preset.\n\n## Presets\n\nPick one.\n");
    }
};

struct PreviewDocHolder : public MarkdownDatabaseHolder
{
    // Forcing cached data off makes the holder work from the pages under root. MissingCacheHolder
    // inherits this constructor, so its test has to switch the flag back on.
    explicit PreviewDocHolder (const juce::File& r) : root (r) { setForceCachedDataUse (false); }

    void registerItemGenerators() override
    {
        addItemGenerator (new MarkdownDataBase::DirectoryItemGenerator (root, juce::Colour (0xff3a8fd0)));
    }

    void registerContentProcessor (MarkdownContentProcessor* p) override
    {
        // The resolver uses the same root as the item generator, so a tree entry and the page its
        // link opens come from one folder.
        p->addLinkResolver (new MarkdownParser::FileLinkResolver (root));
    }

    juce::File getCachedDocFolder() const override { return {}; }
    juce::File getDatabaseRootDirectory() const override { return root; }

    juce::File root;
};

// Widths that do not depend on the fonts installed.
float previewTestWidth (const juce::Font& f, const juce::String& s)
{
    // The width depends only on font height and character count: "filter" at height 18 gives 18 *
    // 0.5 * 6 = 54.
    return f.getHeight() * 0.5f * (float) s.length();
}

struct PreviewFixture
{
    PreviewFixture()
    {
        // The database is filled before the preview is created. The tree gets its root item only
        // while messages run, and several tests dereference that item, so the constructor waits
        // for it.
        holder.rebuildDatabase();
        preview = std::make_unique<MarkdownPreview> (holder);
        preview->setSize (1000, 600);
        test::pumpUntil ([this] { return preview->toc.getRootItem() != nullptr; });
    }

    void show (const juce::String& path)
    {
        preview->renderer.gotoLink (MarkdownLink (folder.root, path));
        // The condition is never true, so the loop runs for its whole limit of 50. That gives work
        // posted by the page change, such as the tree selection, time to finish.
        test::pumpUntil ([] { return false; }, 50);
    }

    MarkdownPreview::Topbar::SearchResults* search (const juce::String& text)
    {
        // The text is set without notification, so the popup is opened by the explicit call below
        // and not by a listener. The result can be null, which callers check, and after closing
        // the popup they have to fetch it again.
        preview->topbar.searchLabel.setText (text, juce::dontSendNotification);
        preview->topbar.showSearchPopup();
        return preview->getSearchResults();
    }

    // The order of these three members matters. The holder is built from folder.root, and
    // destruction runs backwards: first the preview, then the holder it refers to, then the
    // folder.
    PreviewDocFolder folder;
    PreviewDocHolder holder{ folder.root };
    std::unique_ptr<MarkdownPreview> preview;
};

// Lists the open entries below the item, parents before their children; the item passed in is not
// listed itself. Closed entries are searched too, so an open entry under a closed parent still
// appears.
juce::StringArray openTreeEntries (juce::TreeViewItem& item)
{
    juce::StringArray s;

    for (int i = 0; i < item.getNumSubItems(); ++i)
    {
        // The cast is unchecked and holds only while everything below the root is an Item.
        auto* sub = static_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*> (item.getSubItem (i));

        // An entry without children is left out whatever its open state says, so a page appears
        // here only if it has headlines or pages below it.
        if (sub->isOpen() && sub->getNumSubItems() > 0)
            s.add (sub->item.tocString);

        s.addArray (openTreeEntries (*sub));
    }

    return s;
}

// Gives an empty string when nothing is selected, so a lost selection shows up as a failed
// comparison and not as a crash.
juce::String selectedTreeEntry (MarkdownPreview& p)
{
    if (auto* sel = p.toc.getTreeView().getSelectedItem (0))
        return static_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*> (sel)->item.tocString;

    return {};
}
} // namespace

TEST (MarkdownPreview, ViewOptionsAndWidthsGiveTheLayout)
{
    struct Case
    {
        const char* name;
        int options, width;
        bool treeVisible;
        // An empty rectangle means the component gets no space. First row: the tree takes 300, so
        // the viewport starts at 300 + 32 = 332, is 700 - 32 - 16 = 652 wide, and is 600 - 46 - 16
        // - 16 = 522 high.
        juce::Rectangle<int> topbar, tree, viewport;
        // The document stays 13 narrower than a viewport of 652, giving 639, and stops at 800 in
        // one of 952. Margins come off the left first: at width 40, 32 go and the remaining 8 do
        // not cover the right margin, so the width is 0. At width 200 the tree takes everything
        // and the viewport starts at 200, not 232.
        int documentWidth;
    };

    // The tree is 300 wide without a fixed width; the viewport keeps 32/16/16/16 of what is left.
    const Case cases[] = {
        { "everything", 255, 1000, true, { 0, 0, 1000, 46 }, { 0, 46, 300, 554 }, { 332, 62, 652, 522 }, 639 },
        { "tree hidden", 255, 1000, false, { 0, 0, 1000, 46 }, {}, { 32, 62, 952, 522 }, 800 },
        { "nothing", 0, 1000, true, {}, {}, { 32, 16, 952, 568 }, 800 },
        { "no tree option", 128, 1000, true, { 0, 0, 1000, 46 }, {}, { 32, 62, 952, 522 }, 800 },
        { "narrow, tree hidden", 255, 40, false, { 0, 0, 40, 46 }, {}, { 32, 62, 0, 522 }, 0 },
        { "narrower than the tree", 255, 200, true, { 0, 0, 200, 46 }, { 0, 46, 200, 554 }, { 200, 62, 0, 522 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewDocFolder folder;
        PreviewDocHolder holder (folder.root);
        MarkdownPreview p (holder, previewTestWidth);
        // Tree width, visibility and options are set before setSize, because the size change runs
        // the layout that reads them. No messages are pumped, so the bounds have to be right at
        // once.
        p.toc.fixedWidth = 300;
        p.toc.setVisible (c.treeVisible);
        p.viewOptions = c.options;
        p.setSize (c.width, 600);

        EXPECT_EQ (p.topbar.getBounds(), c.topbar);
        EXPECT_EQ (p.toc.getBounds(), c.treeVisible ? c.tree : juce::Rectangle<int>());
        EXPECT_EQ (p.viewport.getBounds(), c.viewport);
        EXPECT_EQ (p.internalComponent.getWidth(), c.documentWidth);
    }
}

TEST (MarkdownPreview, TocButtonGivesTheTreeWidthToTheDocument)
{
    PreviewFixture f;
    f.preview->toc.fixedWidth = 300;
    // The fixture has already laid itself out at 1000 x 600, and setting a field moves nothing, so
    // the layout is run by hand.
    f.preview->resized();
    EXPECT_EQ (f.preview->viewport.getX(), 332);

    f.preview->topbar.tocButton.triggerClick();
    // triggerClick only posts the click, so the tree is still visible until messages have run.
    test::pumpUntil ([&] { return !f.preview->toc.isVisible(); });
    EXPECT_EQ (f.preview->viewport.getX(), 32);
    EXPECT_EQ (f.preview->internalComponent.getWidth(), 800);
}

TEST (MarkdownPreview, InPageCounterStepsAndWraps)
{
    PreviewFixture f;
    f.show ("/filter");
    ASSERT_TRUE (f.preview->renderer.getCurrentText().contains ("Cutoff"));

    auto* popup = f.search ("filter");
    ASSERT_NE (popup, nullptr);
    // Opening the popup counts the hits without stepping to one, so the counter starts at 0 and
    // the first click on next leads to 1/3.
    EXPECT_EQ (popup->getPageSearchText(), "Search in current page:0/3");
    EXPECT_TRUE (popup->getNextButton().isVisible());

    // On pale red, in the document's font at its size.
    const auto& label = popup->getPageSearchLabel();
    const auto& style = f.preview->internalComponent.styleData;
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colour (0xffffb2b2));
    EXPECT_EQ (label.getFont().getTypefaceName(), style.font.getTypefaceName());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), style.fontSize);

    // The fourth click goes past the last hit and has to land on the first again.
    for (auto expected : { "1/3", "2/3", "3/3", "1/3" })
    {
        popup->getNextButton().triggerClick();
        // Each expected ending differs from the one before, so the wait cannot end before the
        // click has been handled.
        test::pumpUntil ([&] { return popup->getPageSearchText().endsWith (expected); });
        EXPECT_EQ (popup->getPageSearchText(), juce::String ("Search in current page:") + expected);
        EXPECT_EQ (popup->getHeight(), 32);
        EXPECT_FALSE (f.preview->internalComponent.searchHighlight.isEmpty());
    }

    // The loop left the counter at 1/3, so one step back has to wrap to the last hit.
    popup->getPrevButton().triggerClick();
    test::pumpUntil ([&] { return popup->getPageSearchText().endsWith ("3/3"); });
    EXPECT_EQ (popup->getPageSearchText(), "Search in current page:3/3");

    f.preview->closeSearchPopup();
    f.show ("/delay");
    popup = f.search ("filter");
    ASSERT_NE (popup, nullptr);
    // The counter covers the shown page only. The delay page does not contain "filter", although
    // another page of the folder does.
    EXPECT_EQ (popup->getPageSearchText(), "No matches");
    EXPECT_FALSE (popup->getNextButton().isVisible());
}

TEST (MarkdownPreview, InPageMarksCoverTheWordsTheyFind)
{
    PreviewFixture f;
    f.show ("/filter");
    auto& r = f.preview->renderer;

    // The page drawn before any search, so that no mark hides the words.
    const auto width = 700.0f;
    // The cast cuts off the fraction of the height, and the extra row makes up for it: 500.6
    // becomes 501. The image starts out cleared.
    juce::Image page (juce::Image::ARGB, (int) width, (int) r.getHeightForWidth (width) + 1, true);
    {
        // The inner scope ends the graphics context before the pixels are read.
        juce::Graphics g (page);
        r.draw (g, page.getBounds().toFloat());
    }

    const auto hits = r.searchInContent ("filter");
    // The loops below index hits 0 to 2, so a different count has to stop the test here.
    ASSERT_EQ (hits.getNumRectangles(), 3);

    const auto font = r.getStyleData().font.withHeight (r.getStyleData().fontSize);
    // The text in front of each hit on its line. Its measured width plus 2 is the expected left
    // edge of the mark, which places the mark on the word and not just on the line.
    const juce::String before[] = { "The ", "A ", "The " };

    for (int i = 0; i < 3; ++i)
    {
        const auto box = hits.getRectangle (i);
        EXPECT_NEAR (box.getX(), 2.0f + font.getStringWidthFloat (before[i]), 1.5f) << i; // a run starts at 2
        EXPECT_NEAR (box.getWidth(), font.getStringWidthFloat ("filter"), 1.5f) << i;

        // The word's ink, searched well above and below the mark, lies within it.
        const auto ink = test::findLightInk (page, box.toNearestInt().expanded (0, (int) box.getHeight()));

        // Without this check a region with no ink could pass or fail the next test for the wrong
        // reason. The one pixel added there allows for ink edges rounded to whole pixels.
        ASSERT_FALSE (ink.isEmpty()) << i;
        EXPECT_TRUE (box.expanded (1.0f).contains (ink.toFloat()))
            << i << ": mark " << box.toString() << ", ink " << ink.toString();
    }

    // The page drawn with its marks: each red mark lies where its hit is.
    juce::Image marked (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (marked);
        // The renderer keeps the hits of searchInContent, so this draw call, otherwise the same as
        // the first, now paints the marks too.
        r.draw (g, marked.getBounds().toFloat());
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto box = hits.getRectangle (i);
        // The region reaches a full mark height above and below the hit, so a shifted mark is
        // reported with its wrong position and not just as absent. Clipping to the image keeps the
        // pixel reads in bounds.
        const auto around = box.toNearestInt().expanded (4, (int) box.getHeight()).getIntersection (marked.getBounds());
        juce::Rectangle<int> red;

        // Builds the bounding box of the clearly red pixels. A pixel of (200, 20, 20) counts,
        // while grey (120, 120, 120) and white fail the green and blue limits.
        for (int y = around.getY(); y < around.getBottom(); ++y)
            for (int x = around.getX(); x < around.getRight(); ++x)
                if (const auto c = marked.getPixelAt (x, y); c.getRed() > 100 && c.getGreen() < 60 && c.getBlue() < 60)
                    red = red.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : red.getUnion (juce::Rectangle<int> (x, y, 1, 1));

        ASSERT_FALSE (red.isEmpty()) << i;
        EXPECT_NEAR ((float) red.getY(), box.getY(), 2.0f)
            << i << ": mark drawn at " << red.toString() << ", hit " << box.toString();
        EXPECT_NEAR ((float) red.getBottom(), box.getBottom(), 2.0f) << i;
    }
}

TEST (MarkdownPreview, SearchListsPagesAndStepsThroughThem)
{
    PreviewFixture f;
    f.show ("/delay");

    // Every page whose keywords, summary or title contain the text, heaviest first.
    auto* popup = f.search ("e");
    ASSERT_NE (popup, nullptr);
    const auto n = popup->getNumResults();
    ASSERT_GE (n, 3);

    // Neighbours may have equal weight; only a heavier page after a lighter one fails.
    for (int i = 1; i < n; ++i)
        EXPECT_GE (popup->getResult (i - 1)->item.getWeight(), popup->getResult (i)->item.getWeight());

    EXPECT_EQ (popup->getSelectedItem(), nullptr);
    // With nothing selected, a step forward takes the first result. From there a step back wraps
    // to the last, and the next step forward wraps to the first.
    popup->selectNext (true);
    EXPECT_EQ (popup->getSelectedItem(), popup->getResult (0));
    popup->selectNext (false);
    EXPECT_EQ (popup->getSelectedItem(), popup->getResult (n - 1));
    popup->selectNext (true);
    EXPECT_EQ (popup->getSelectedItem(), popup->getResult (0));
    EXPECT_TRUE (popup->getResult (0)->hover);

    // A "/" path names one page; return opens it and closes the popup.
    f.preview->closeSearchPopup();
    popup = f.search ("/filter");
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getNumResults(), 1);

    // The key goes straight to the topbar, so the test needs no keyboard focus. The popup pointer
    // must not be used after this, as the popup is closed.
    f.preview->topbar.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), nullptr);
    EXPECT_EQ (f.preview->getSearchResults(), nullptr);
    EXPECT_TRUE (f.preview->renderer.getCurrentText().contains ("Cutoff"));
    // Opening a result is a history step, so going back returns to the delay page, the only one
    // with a "Feedback" headline.
    EXPECT_TRUE (f.preview->renderer.navigate (true));
    EXPECT_TRUE (f.preview->renderer.getCurrentText().contains ("Feedback"));
}

TEST (MarkdownPreview, WheelZoomStopsAtHalfAndThreeTimes)
{
    PreviewFixture f;
    f.show ("/filter");
    auto& ic = f.preview->internalComponent;
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto e = test::mouseEventWith (ic, command, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false);

    juce::MouseWheelDetails down{};
    down.deltaY = -1.0f;

    // More steps than the range needs, so the last ones push against the limit. The base size 18
    // then gives 18 * 0.5 = 9, and the document's 800 shrinks to at most 400.
    for (int i = 0; i < 10; ++i)
        ic.mouseWheelMove (e, down);

    EXPECT_FLOAT_EQ (ic.getZoomFactor(), 0.5f);
    EXPECT_FLOAT_EQ (ic.styleData.fontSize, 9.0f);
    EXPECT_LE (ic.getWidth(), 400);

    juce::MouseWheelDetails up{};
    up.deltaY = 1.0f;

    for (int i = 0; i < 20; ++i)
        ic.mouseWheelMove (e, up);

    EXPECT_FLOAT_EQ (ic.getZoomFactor(), 3.0f);
    EXPECT_FLOAT_EQ (ic.styleData.fontSize, 54.0f);
    // Three times 800 would be 2400, far wider than the view, so the viewport less its scroll bar
    // sets the limit.
    EXPECT_LE (ic.getWidth(), f.preview->viewport.getWidth() - MarkdownPreview::scrollBarThickness);

    // Without the command key the wheel scrolls and the zoom stays.
    ic.mouseWheelMove (test::mouseEventWith (ic, {}, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false), down);
    EXPECT_FLOAT_EQ (ic.getZoomFactor(), 3.0f);

    // The night switch brings the base font size back.
    f.preview->topbar.nightButton.triggerClick();
    test::pumpUntil ([&] { return ic.styleData.fontSize == 18.0f; });
    EXPECT_FLOAT_EQ (ic.styleData.fontSize, 18.0f);
}

TEST (MarkdownPreview, ZoomKeepsTheTextAtTheTopOfTheViewWithinALongParagraph)
{
    PreviewFixture f;
    juce::String paragraph;

    for (int i = 0; i < 400; ++i)
        paragraph << "word" << i << " ";

    // The whole paragraph is one source line: a place inside it has no line of its own.
    f.folder.write ("long.md", "---\nkeywords: Long\nsummary: One long paragraph\n---\n# Long\n\n" + paragraph +
                                   "\n\n## End\n\nlast\n");
    // The page was written after the database was built, but the link is resolved against the
    // files under root, so it can still be opened.
    f.show ("/long");
    auto& ic = f.preview->internalComponent;
    auto& vp = f.preview->viewport;
    ASSERT_TRUE (f.preview->renderer.getCurrentText().contains ("word399"));

    // One factor enlarges the text and the other shrinks it, so the paragraph wraps into more
    // lines and then into fewer.
    for (const auto zoom : { 1.6f, 0.8f })
    {
        vp.setViewPosition (0, ic.getHeight() / 3);
        const auto before = f.preview->renderer.getTextPositionForY ((float) vp.getViewPositionY());
        // Makes sure the view starts well inside the paragraph. Near the top of the page the
        // position would hold even if the zoom did nothing to keep it.
        ASSERT_GT (before, f.preview->renderer.getCurrentText().indexOf ("word50")) << zoom;

        ic.setZoomFactor (zoom);
        test::pumpUntil ([] { return false; }, 50);

        // The pixel position changes as the lines wrap anew, so the text position is compared. The
        // tolerance of 40 characters is about five words such as "word123 ".
        const auto after = f.preview->renderer.getTextPositionForY ((float) vp.getViewPositionY());
        EXPECT_NEAR (after, before, 40) << zoom;
        // Scroll requests held back during the zoom have to be let through again, or later jumps
        // would be ignored.
        EXPECT_FALSE (f.preview->renderer.isSuppressingScrollRequests());
    }
}

TEST (MarkdownPreview, TreeOpensThePathToTheShownPage)
{
    PreviewFixture f;

    f.show ("/guides/first-steps");
    EXPECT_EQ (selectedTreeEntry (*f.preview), "First steps");
    EXPECT_TRUE (openTreeEntries (*f.preview->toc.getRootItem()).contains ("Guides"));

    f.show ("/filter");
    EXPECT_EQ (selectedTreeEntry (*f.preview), "Filter");
    const auto open = openTreeEntries (*f.preview->toc.getRootItem());
    // Leaving the folder closes its entry again. "Filter" is listed as open because its headlines
    // are entries below it.
    EXPECT_FALSE (open.contains ("Guides"));
    EXPECT_TRUE (open.contains ("Filter"));

    // The headline at the top of the view selects its entry; the top of the page the page.
    f.preview->toc.setCurrentAnchor ("resonance");
    EXPECT_EQ (selectedTreeEntry (*f.preview), "Resonance");
    f.preview->toc.setCurrentAnchor ("");
    EXPECT_EQ (selectedTreeEntry (*f.preview), "Filter");

    // Back through the history moves the selection with it.
    f.preview->renderer.navigate (true);
    // This step does not go through show, so it needs its own wait before the tree is read.
    test::pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (selectedTreeEntry (*f.preview), "First steps");
}

// Searches depth first and returns the first entry with that name in tree order, or null. The item
// passed in is not compared.
MarkdownPreview::MarkdownDatabaseTreeview::Item* treeEntryNamed (juce::TreeViewItem& item, const juce::String& name)
{
    for (int i = 0; i < item.getNumSubItems(); ++i)
    {
        auto* sub = static_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*> (item.getSubItem (i));

        if (sub->item.tocString == name)
            return sub;

        if (auto* found = treeEntryNamed (*sub, name))
            return found;
    }

    return nullptr;
}

TEST (MarkdownPreview, ReturnInTheTreeFollowsTheSelectedEntryAndEveryFollowIsAHistoryStep)
{
    PreviewFixture f;
    f.show ("/filter");
    f.show ("/delay");
    ASSERT_EQ (selectedTreeEntry (*f.preview), "Delay");

    // Following the page shown now still makes a step: back stays on it.
    auto* delay = treeEntryNamed (*f.preview->toc.getRootItem(), "Delay");
    ASSERT_NE (delay, nullptr);
    // The history is now filter, delay, delay, so one step back still shows "/delay". Had
    // following the shown page added no step, going back would lead to "/filter".
    delay->gotoLink();
    test::pumpUntil ([] { return false; }, 50);
    f.preview->renderer.navigate (true);
    test::pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (f.preview->renderer.getLastLink().toString (MarkdownLink::UrlWithoutAnchor), "/delay");

    auto* guides = treeEntryNamed (*f.preview->toc.getRootItem(), "Guides");
    ASSERT_NE (guides, nullptr);
    // The second argument deselects everything else first, so exactly one entry may answer the
    // keys below.
    guides->setSelected (true, true);
    auto& tree = f.preview->toc.getTreeView();

    struct Case
    {
        juce::KeyPress key;
        bool consumed;
    };

    // The down key has to be left for the tree's own navigation, while return is taken even with
    // shift held.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::downKey), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), true },
    };

    for (const auto& c : cases)
    {
        // Every entry listens to the tree; only the selected one answers.
        int consumed = 0;
        // A std::function, because the lambda has to call itself to reach the deeper levels. It
        // counts the entries that take the key, so a second one answering would fail the test as
        // well.
        std::function<void (juce::TreeViewItem&)> offer = [&] (juce::TreeViewItem& parent)
        {
            for (int i = 0; i < parent.getNumSubItems(); ++i)
            {
                auto* sub = static_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*> (parent.getSubItem (i));
                consumed += sub->keyPressed (c.key, &tree) ? 1 : 0;
                offer (*sub);
            }
        };

        offer (*f.preview->toc.getRootItem());
        EXPECT_EQ (consumed, c.consumed ? 1 : 0) << c.key.getTextDescription();
    }

    test::pumpUntil ([] { return false; }, 50);
    // The page shown before was "/delay", so a link under "/guides" proves that return followed
    // the selection. The prefix test leaves open how the folder's link ends.
    EXPECT_TRUE (f.preview->renderer.getLastLink().toString (MarkdownLink::UrlWithoutAnchor).startsWith ("/guides"))
        << f.preview->renderer.getLastLink().toString (MarkdownLink::UrlWithoutAnchor);
}

TEST (MarkdownPreview, TheSearchFieldKeepsTypedTextOnFocusLossAndTheResultsScrollByDragging)
{
    PreviewFixture f;
    EXPECT_FALSE (f.preview->topbar.searchLabel.doesLossOfFocusDiscardChanges());
    EXPECT_TRUE (f.preview->topbar.searchLabel.isEditableOnSingleClick());

    auto* popup = f.search ("filter");
    ASSERT_NE (popup, nullptr);
    juce::Viewport* viewport = nullptr;

    // The viewport is looked up by type among the popup's direct children; nested ones would not
    // be found.
    for (auto* c : popup->getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (c))
            viewport = v;

    ASSERT_NE (viewport, nullptr);
    // The mode "all" covers dragging with the mouse as well as by touch.
    EXPECT_EQ (viewport->getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::all);
}

TEST (MarkdownPreview, TheTopbarIconsAreFoundByTheirCleanedNamesAndListedOnce)
{
    MarkdownPreview::Topbar::TopbarPaths paths;
    const auto back = paths.createPath ("back");
    // If this path were empty, a name that gives no path would have the same bounds and pass as
    // found.
    ASSERT_FALSE (back.isEmpty());

    struct Case
    {
        const char* name;
        bool found;
    };

    // Case, a leading number with a space, and enclosing brackets make no difference to the
    // lookup; a trailing digit or a URL prefix does.
    const Case cases[] = { { "Back", true },   { "1 Back", true }, { "(Back)", true },
                           { "[back]", true }, { "back2", false }, { "http://back", false } };

    for (const auto& c : cases)
        EXPECT_EQ (paths.createPath (c.name).getBounds() == back.getBounds(), c.found) << c.name;

    // The comparison includes the order, so moving an icon in the list fails here as well.
    EXPECT_EQ (paths.getIdList(), juce::StringArray ({ "back", "forward", "search", "home", "drag", "select", "sun",
                                                       "night", "book", "rebuild", "edit", "lock" }));
}

TEST (MarkdownPreview, ShowFileDoesNothingWhenThePagesMarkdownFormIsAFolder)
{
    PreviewFixture f;

    // "notes" has no folder of its own, and its markdown form "notes.md/Readme.md" is a folder.
    ASSERT_TRUE (f.folder.root.getChildFile ("notes.md/Readme.md").createDirectory().wasOk());
    const MarkdownLink link (f.folder.root, "/notes");
    // Checks the setup: if the link led to an ordinary file, the refusal below would not be about
    // a folder.
    ASSERT_TRUE (link.toFile (MarkdownLink::ContentFile).isDirectory());

    EXPECT_FALSE (f.preview->performPopupMenuAction (MarkdownPreview::RevealFile, link));
    // A page with no file at all is refused in the same way.
    EXPECT_FALSE (
        f.preview->performPopupMenuAction (MarkdownPreview::RevealFile, MarkdownLink (f.folder.root, "/missing")));
}

TEST (MarkdownPreview, MissingCacheAsksForOneRebuildOnly)
{
    struct MissingCacheHolder : public PreviewDocHolder
    {
        using PreviewDocHolder::PreviewDocHolder;
        // Names a folder that nothing here creates, so the cache stays missing even after a
        // rebuild.
        juce::File getCachedDocFolder() const override { return root.getChildFile ("no-cache"); }
        bool shouldUseCachedData() const override { return true; }
    };

    struct CountingPreview : public MarkdownPreview
    {
        using MarkdownPreview::MarkdownPreview;

        // Counts the request and still carries it out. Calls made while the base constructor runs
        // do not reach this override, so the count covers the time after construction.
        void rebuildDatabase() override
        {
            ++rebuilds;
            getHolder().rebuildDatabase();
        }

        int rebuilds = 0;
    };

    PreviewDocFolder folder;
    MissingCacheHolder holder (folder.root);
    // Has to come before the rebuild, since the inherited constructor switched the flag off.
    holder.setForceCachedDataUse (true);
    holder.rebuildDatabase();
    ASSERT_TRUE (holder.isCachedContentMissing());

    CountingPreview p (holder);
    // As the cache is still missing after each rebuild, a preview that asked again each time would
    // loop. The wait ends early in that case and otherwise runs to its limit, leaving time for a
    // second request.
    test::pumpUntil ([&] { return p.rebuilds > 3; }, 300);
    EXPECT_EQ (p.rebuilds, 1);
}

TEST (MarkdownPreview, BrowserMatchesItsReferenceImages)
{
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("markdown");
    PreviewDocFolder docs;
    PreviewDocHolder holder (docs.root);
    holder.rebuildDatabase();
    MarkdownPreview p (holder);
    // A fixed tree width and component size keep the pictures comparable from run to run.
    p.toc.fixedWidth = 240;
    p.setSize (900, 520);
    test::pumpUntil ([&] { return p.toc.getRootItem() != nullptr; });
    p.renderer.gotoLink (MarkdownLink (docs.root, "/filter"));
    test::pumpUntil ([] { return false; }, 100);

    test::expectMatchesReference (p.createComponentSnapshot (p.getLocalBounds()), folder, "preview-browser");

    p.topbar.searchLabel.setText ("filter", juce::dontSendNotification);
    p.topbar.showSearchPopup();
    // The popup gets time to settle before the second picture, which shows the same page with the
    // search open.
    test::pumpUntil ([] { return false; }, 100);
    test::expectMatchesReference (p.createComponentSnapshot (p.getLocalBounds()), folder, "preview-search-popup");
}

} // namespace vezu
