// The toolbar wrapper: item layout, bookmarks, rebuilding on a new content.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "ui/floatingtiles/WrapperWithMenuBarBase.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Hands out a raw pointer that the caller has to pass on to an owner. The tests give it to the
// wrapper's canvas, either through the constructor or as pending content.
juce::Component* sizedComponent (int w, int h)
{
    auto* c = new juce::Component();
    c->setSize (w, h);
    return c;
}

// A wrapper with five toolbar items, in the order button, button, spacer, button, bookmark box,
// that records which bookmarks are applied and how often its toolbar is built.
class TestWrapper final : public WrapperWithMenuBarBase
{
public:
    TestWrapper() : WrapperWithMenuBarBase (sizedComponent (400, 300))
    {
        for (auto* id : { "one", "two", "three" })
        {
            juce::ValueTree b ("Bookmark");
            b.setProperty ("ID", id, nullptr);
            // The semicolons separate ids. For "two" the base passes on the list two, x, y, which
            // applyBookmark records as "two|x|y".
            b.setProperty ("Value", juce::String (id) + ";x;y", nullptr);
            bookmarks.appendChild (b, nullptr);
        }

        // A virtual call from the base constructor could not reach the override below, so the
        // first build happens here. The bookmarks have to be complete by then, as the box lists
        // them.
        rebuildToolbar();
    }

    void rebuildToolbar() override
    {
        ++rebuilds;

        for (int i = 0; i < 3; ++i)
        {
            auto* b = new juce::TextButton (juce::String (i));
            b->setSize (24, 24);
            addToolbarItem (b);

            if (i == 1)
                addSpacer();
        }

        addBookmarkComboBox();
    }

    // A ValueTree is a handle to shared data, so the base sees children added to the member later
    // on, and gets the change messages for them.
    void getBookmarkTree (juce::ValueTree& tree) override { tree = bookmarks; }
    int getCurrentBookmarkIndex() override { return currentBookmark; }
    void applyBookmark (const juce::StringArray& ids) override { applied.add (ids.joinIntoString ("|")); }

    juce::ValueTree bookmarks{ "Bookmarks" };
    juce::StringArray applied;
    int currentBookmark = -1;
    int rebuilds = 0;
};

juce::Array<int> itemLefts (const WrapperWithMenuBarBase& w)
{
    juce::Array<int> x;

    for (int i = 0; i < w.getNumToolbarItems(); ++i)
        x.add (w.getToolbarItem (i)->getX());

    return x;
}

TEST (WrapperWithMenuBarBase, ItemsStandLeftToRightAndStopAdvancingAtTheRightEdge)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestWrapper w;
    int callbacks = 0;
    w.layoutCallback = [&] (juce::Component* c)
    {
        EXPECT_EQ (c, w.getCanvas().getContentComponent());
        ++callbacks;
    };

    // Buttons 24 wide, a spacer 10 wide, the bookmark box 100 wide, 3 pixels apart.
    w.setSize (500, 300);
    // Each position is the one before plus that item's width and 3: 24 + 3 = 27, then 54, then 54
    // + 10 + 3 = 67 after the spacer, then 94. The canvas starts below the 24 pixel toolbar and
    // gets the remaining 276.
    EXPECT_EQ (itemLefts (w), juce::Array<int> ({ 0, 27, 54, 67, 94 }));
    EXPECT_EQ (w.getCanvas().getBounds(), juce::Rectangle<int> (0, 24, 500, 276));
    EXPECT_EQ (callbacks, 1);

    // 60 pixels: x never passes the remaining width, so the last items pile up at the right
    // edge; every item stays shown (there is no other way to them).
    w.setSize (60, 20);
    // The fourth item would stand at 67 but is held at 60, and the box after it stays there too.
    EXPECT_EQ (itemLefts (w), juce::Array<int> ({ 0, 27, 54, 60, 60 }));

    for (int i = 0; i < w.getNumToolbarItems(); ++i)
        EXPECT_TRUE (w.getToolbarItem (i)->isVisible()) << i;

    EXPECT_EQ (w.getNumChildComponents(), w.getNumToolbarItems() + 1) << "the items and the canvas, nothing else";
    EXPECT_EQ (w.getToolbarItem (4)->getWidth(), 100);
    // A height of 20 is less than the toolbar's 24, so the canvas starts at 20 with height 0 and
    // does not get a negative one.
    EXPECT_EQ (w.getCanvas().getBounds(), juce::Rectangle<int> (0, 20, 60, 0));
}

TEST (WrapperWithMenuBarBase, BookmarksListTheTreeAndApplyTheirValue)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestWrapper w;
    auto* box = w.getBookmarkBox();
    ASSERT_NE (box, nullptr);

    // The three bookmarks and the entry for adding one.
    ASSERT_EQ (box->getNumItems(), 4);
    // Nothing chosen yet: an unnamed box with no text of its own.
    EXPECT_EQ (box->getSelectedId(), 0);
    EXPECT_EQ (box->getTextWhenNothingSelected(), juce::String());
    EXPECT_EQ (box->getTooltip(), juce::String());
    EXPECT_EQ (box->getName(), juce::String());
    EXPECT_EQ (box->getItemText (0), "one");
    EXPECT_EQ (box->getItemText (3), "Add new bookmark");

    // The synchronous notification makes the box call back before this line returns, so the result
    // can be checked at once.
    box->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (w.applied, juce::StringArray ("two|x|y"));

    // "Add new bookmark" shows the current bookmark, or nothing, and applies none.
    box->setSelectedItemIndex (3, juce::sendNotificationSync);
    // currentBookmark is still -1 here, so the box falls back to no selection. Once it is 2, the
    // same entry leads back to "three", and the applied list keeps its single entry.
    EXPECT_EQ (box->getSelectedId(), 0);
    w.currentBookmark = 2;
    box->setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (box->getText(), "three");
    EXPECT_EQ (w.applied.size(), 1);

    // A new bookmark shows up once the tree's change is delivered.
    juce::ValueTree b ("Bookmark");
    b.setProperty ("ID", "four", nullptr);
    w.bookmarks.appendChild (b, nullptr);
    // The box is refilled from the message loop, not inside appendChild, hence the wait. Refilling
    // keeps the current bookmark selected.
    test::pumpUntil ([&] { return box->getNumItems() == 5; });
    EXPECT_EQ (box->getNumItems(), 5);
    EXPECT_EQ (box->getText(), "three");
}

TEST (WrapperWithMenuBarBase, ANewContentRebuildsTheToolbar)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestWrapper w;
    w.setSize (300, 200);
    auto* oldBox = w.getBookmarkBox();
    // New content is first stored as pending and takes effect when it is installed. That brings
    // the second build, after the one in the constructor, and a count of 5 rather than 10 shows
    // that the old items went first.
    w.getCanvas().setPendingContent (sizedComponent (100, 100));
    w.getCanvas().installPendingContent();

    EXPECT_EQ (w.rebuilds, 2);
    EXPECT_EQ (w.getNumToolbarItems(), 5);
    EXPECT_NE (w.getBookmarkBox(), nullptr);
    EXPECT_EQ (w.getToolbarItem (4), w.getBookmarkBox());
    // The old box may be deleted by now, so its pointer is not used. Comparing addresses would
    // prove nothing either, as a new box can get the same one.
    juce::ignoreUnused (oldBox);
}

TEST (WrapperWithMenuBarBase, TheBookmarkStepIsOneAndAHalf)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestWrapper w;
    EXPECT_FLOAT_EQ (w.getBookmarkStep(), 1.5f);
}

TEST (WrapperWithMenuBarBase, Picture)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Content : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff2b3a4a));
            g.setColour (juce::Colours::white);
            g.drawRect (getLocalBounds(), 2);
        }
    };

    // Overrides none of the hooks, so it relies on the base class supplying usable defaults for
    // them, and fills its toolbar once in the constructor. The box therefore appears without
    // bookmarks.
    struct Wrapper : WrapperWithMenuBarBase
    {
        Wrapper() : WrapperWithMenuBarBase (new Content())
        {
            getCanvas().getContentComponent()->setSize (200, 100);

            for (auto* name : { "A", "B" })
            {
                auto* b = new juce::TextButton (name);
                b->setSize (24, 24);
                addToolbarItem (b);
            }

            addSpacer();
            addBookmarkComboBox();
        }
    };

    Wrapper w;
    w.setSize (320, 180);
    test::pumpPosted(); // the viewport's first centring
    auto img = vezu::test::renderComponent (w);
    test::expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles"),
                                  "menu-bar-wrapper", 0.002, 24, 1);
}

} // namespace
} // namespace vezu
