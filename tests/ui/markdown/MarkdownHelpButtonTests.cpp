// The "?" beside an owner: where each placement puts it, how it follows the owner's visibility
// and deletion, the popup's content (a viewport above 700 pixels) and opening and closing it.

#include "runtime/gui/OpenGLWindow.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "ui/markdown/MarkdownHelpButton.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// The click test needs a root that is both a component and a TopLevelWindowWithOptionalOpenGL,
// because it expects the call-out box to become a child of this window.
struct HelpButtonWindow : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
};
} // namespace

TEST (MarkdownHelpButton, EachPlacementPutsTheButtonWhereTheTableSays)
{
    struct Case
    {
        MarkdownHelpButton::Placement placement;
        juce::Rectangle<int> owner;
        juce::Point<int> expected;
    };

    // The button is 16 pixels square. Overlay centres it: 50 + (100 - 16) / 2 = 92 and 40 + (30 -
    // 16) / 2 = 47. The edge placements stay 2 pixels inside, so the right one is 150 - 16 - 2 =
    // 132. TopRightOutside ends at the owner's right edge and sits on its top: 150 - 16 = 134, 40
    // - 16 = 24. In the last row the owner is 18 wide, and the button moves to 51 to leave one
    // pixel on both sides.
    const Case cases[] = {
        { MarkdownHelpButton::Overlay, { 50, 40, 100, 30 }, { 92, 47 } },
        { MarkdownHelpButton::LeftEdge, { 50, 40, 100, 30 }, { 52, 47 } },
        { MarkdownHelpButton::RightEdge, { 50, 40, 100, 30 }, { 132, 47 } },
        { MarkdownHelpButton::TopRightOutside, { 50, 40, 100, 30 }, { 134, 24 } },
        { MarkdownHelpButton::LeftOutside, { 50, 40, 100, 30 }, { 30, 42 } },
        { MarkdownHelpButton::LeftEdge, { 50, 40, 18, 30 }, { 51, 47 } },
    };

    for (const auto& c : cases)
    {
        juce::Component parent, owner;
        parent.setSize (400, 300);
        parent.addAndMakeVisible (owner);
        owner.setBounds (c.owner);

        MarkdownHelpButton b;
        b.attachTo (&owner, c.placement);
        EXPECT_EQ (b.getParentComponent(), &parent) << c.placement;
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (c.expected.x, c.expected.y, 16, 16)) << c.placement;

        // It follows the owner.
        owner.setTopLeftPosition (c.owner.getX() + 10, c.owner.getY());
        // attachTo is not called again, so the new x has to come from the button reacting to the
        // owner's move.
        EXPECT_EQ (b.getX(), c.expected.x + 10) << c.placement;
    }

    juce::Component parent, owner;
    parent.addAndMakeVisible (owner);
    owner.setBounds (10, 10, 50, 20);
    // CustomOffset reads its distance from these owner properties, counted from the owner's top
    // left corner: 10 + 5 = 15 and 10 - 3 = 7. They are set before attachTo, which places the
    // button.
    owner.getProperties().set ("helpOffsetX", 5);
    owner.getProperties().set ("helpOffsetY", -3);
    MarkdownHelpButton custom;
    custom.attachTo (&owner, MarkdownHelpButton::CustomOffset);
    EXPECT_EQ (custom.getBounds(), juce::Rectangle<int> (15, 7, 16, 16));
}

TEST (MarkdownHelpButton, ItFollowsTheOwnersVisibilityAndOnlyLetsGoWhenTheOwnerIsDeleted)
{
    juce::Component parent;
    auto owner = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*owner);
    owner->setBounds (50, 40, 100, 30);

    auto button = MarkdownHelpButton::createAndAttach (owner.get(), "Some **help**.");
    // Neither placement nor width was passed to createAndAttach, so these two checks pin its
    // defaults.
    EXPECT_EQ (button->getPlacement(), MarkdownHelpButton::TopRightOutside);
    EXPECT_EQ (button->getHelpText(), "Some **help**.");
    EXPECT_EQ (button->getPopupWidth(), 400);
    ASSERT_NE (button->getRenderer(), nullptr);
    EXPECT_EQ (button->getPosition(), juce::Point<int> (134, 24));
    EXPECT_TRUE (button->isVisible());

    owner->setVisible (false);
    EXPECT_FALSE (button->isVisible());
    owner->setVisible (true);
    EXPECT_TRUE (button->isVisible());

    // The caller owns the button: the owner's deletion detaches it, the caller deletes it.
    owner.reset();
    EXPECT_EQ (button->getOwner(), nullptr);
    EXPECT_EQ (button->getParentComponent(), nullptr);
    EXPECT_FALSE (button->isVisible());
    // The parent held both the owner and the button, so a count of zero shows that neither stayed
    // behind as a child.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    button.reset();
}

TEST (MarkdownHelpButton, AHelpTextHigherThanSevenHundredPixelsScrolls)
{
    MarkdownHelpButton b;
    // Without a help text there is no content to show, and callers get a null pointer rather than
    // an empty component.
    EXPECT_EQ (b.createPopupContent(), nullptr);

    b.setHelpText ("A short help.");
    auto shortContent = b.createPopupContent();
    ASSERT_NE (dynamic_cast<MarkdownHelpButton::MarkdownHelp*> (shortContent.get()), nullptr);
    // The text is laid out 400 wide and the content adds 20 pixels in both directions. The height
    // is cut to a whole number, so the expectation casts in the same way.
    EXPECT_EQ (shortContent->getWidth(), 420);
    EXPECT_EQ (shortContent->getHeight(), (int) (b.getRenderer()->getHeightForWidth (400.0f) + 20.0f));
    EXPECT_LE (shortContent->getHeight(), MarkdownHelpButton::maxPopupHeight);

    juce::StringArray paragraphs;

    // Joined with blank lines these become 60 separate paragraphs, enough to pass the 700 pixel
    // limit and get a viewport.
    for (int i = 0; i < 60; ++i)
        paragraphs.add ("Paragraph " + juce::String (i) + " of a long help text.");

    b.setHelpText (paragraphs.joinIntoString ("\n\n"));
    auto longContent = b.createPopupContent();
    auto* viewport = dynamic_cast<juce::Viewport*> (longContent.get());
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getHeight(), 700);
    // The viewport is wider by its scroll bar, so the 420 pixel content still fits beside it and
    // no horizontal bar is needed.
    EXPECT_EQ (viewport->getWidth(), 420 + viewport->getScrollBarThickness());
    ASSERT_NE (viewport->getViewedComponent(), nullptr);
    EXPECT_GT (viewport->getViewedComponent()->getHeight(), 700);
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());
}

TEST (MarkdownHelpButton, ClickingTwiceOpensAndClosesTheCallOutBox)
{
    HelpButtonWindow window;
    window.setSize (600, 400);
    juce::Component owner;
    window.addAndMakeVisible (owner);
    owner.setBounds (100, 100, 120, 24);

    MarkdownHelpButton b;
    b.attachTo (&owner, MarkdownHelpButton::RightEdge);

    // Without a text nothing opens.
    b.triggerClick();
    // triggerClick works through the message loop. The condition never becomes true, so the loop
    // runs for the whole time limit and a popup would have had its chance to open.
    test::pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (b.getCurrentPopup(), nullptr);

    b.setHelpText ("The **gain** of the first stage.");
    b.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return b.getCurrentPopup() != nullptr; }));
    auto* box = dynamic_cast<juce::CallOutBox*> (b.getCurrentPopup());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &window);
    EXPECT_TRUE (box->isAlwaysOnTop());

    b.triggerClick();
    // The owner and the button are the two children that remain once the box has left the window.
    EXPECT_TRUE (test::pumpUntil ([&] { return window.getNumChildComponents() == 2; }));
    EXPECT_EQ (b.getCurrentPopup(), nullptr);

    // A click into the help closes it too.
    b.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return b.getCurrentPopup() != nullptr; }));
    MarkdownHelpButton::MarkdownHelp* content = nullptr;

    for (auto* child : b.getCurrentPopup()->getChildren())
        if (auto* h = dynamic_cast<MarkdownHelpButton::MarkdownHelp*> (child))
            content = h;

    ASSERT_NE (content, nullptr);
    // The handler is called directly on the content, but the box may close later, so the result is
    // awaited through the message loop.
    content->mouseDown (test::mouseEventAt (*content, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_TRUE (test::pumpUntil ([&] { return b.getCurrentPopup() == nullptr; }));
}

} // namespace vezu
