// The popup's geometry and where it sits next to its target.

#include "support/JuceAssertions.h"
#include "support/MessageLoop.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/ResizableViewport.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (FloatingTilePopup, AreasFollowTheContentSizeAndItsTitle)
{
    using R = FloatingTilePopup::RectangleType;

    for (const bool titled : { true, false })
    {
        auto* content = new juce::Component (titled ? "Settings" : " ");
        content->setSize (100, 50);
        FloatingTilePopup popup (content, nullptr, {});
        const int t = titled ? 22 : 0;

        EXPECT_EQ (popup.hasTitle(), titled);
        EXPECT_EQ (popup.getRectangle (R::FullBounds), juce::Rectangle<int> (0, 0, 140, 90 + t));
        EXPECT_EQ (popup.getBounds(), popup.getRectangle (R::FullBounds));
        EXPECT_EQ (popup.getRectangle (R::BoxPath), juce::Rectangle<int> (12, 12, 116, 66 + t));
        EXPECT_EQ (popup.getRectangle (R::Title), juce::Rectangle<int> (12, 12, 116, t));
        EXPECT_EQ (popup.getRectangle (R::CloseButton), juce::Rectangle<int> (116, 0, 24, 24));
        EXPECT_EQ (popup.getRectangle (R::ContentBounds), juce::Rectangle<int> (20, titled ? 42 : 20, 100, 50));
        EXPECT_EQ (content->getPosition(), popup.getRectangle (R::ContentBounds).getPosition());

        // The content grows: the popup follows.
        content->setSize (200, 80);
        EXPECT_EQ (popup.getWidth(), 240);
    }
}

TEST (FloatingTilePopup, SitsBelowItsPointWhenThereIsRoomAndStaysInsideTheTile)
{
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        juce::Point<int> expected;
    };

    // A 140 x 90 popup in a 400 x 400 tile.
    const Case cases[] = {
        { "room below and on both sides", { 200, 100 }, { 130, 100 } },
        { "near the bottom: above the point", { 200, 380 }, { 130, 260 } },
        { "near the right edge", { 380, 100 }, { 260, 100 } },
        { "near the left edge", { 10, 100 }, { 0, 100 } },
    };

    for (const auto& c : cases)
    {
        FloatingTile root (nullptr, nullptr);
        root.setSize (400, 400);
        juce::Component target;
        root.addAndMakeVisible (target);
        target.setBounds (0, 0, 400, 400);

        auto* content = new juce::Component();
        content->setSize (100, 50);
        auto* popup = root.showPopupForComponent (content, &target, c.point);
        ASSERT_NE (popup, nullptr) << c.what;
        EXPECT_EQ (popup->getPosition(), c.expected) << c.what;

        // Escape closes it; with shift held it is passed on.
        EXPECT_FALSE (
            popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (root.getCurrentPopup(), popup) << c.what;
        EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << c.what;
        EXPECT_EQ (root.getCurrentPopup(), nullptr) << c.what;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

TEST (FloatingTilePopup, ADetachedPopupStaysWhereItIsWhenItsTargetMoves)
{
    FloatingTile root (nullptr, nullptr);
    root.setSize (400, 400);
    juce::Component target;
    root.addAndMakeVisible (target);
    target.setBounds (0, 0, 200, 200);

    auto* content = new juce::Component();
    content->setSize (100, 50);
    auto* popup = root.showPopupForComponent (content, &target, { 100, 100 });
    ASSERT_NE (popup, nullptr);

    juce::Button* move = nullptr;

    for (auto* child : popup->getChildren())
        if (child->getName() == "move")
            move = dynamic_cast<juce::Button*> (child);

    ASSERT_NE (move, nullptr);
    move->triggerClick();
    test::pumpUntil ([&] { return popup->isDetached(); });
    ASSERT_TRUE (popup->isDetached());

    // A component inside the popup that asks for one gets its answer from this popup.
    auto inner = std::make_unique<juce::Component>();
    content->addAndMakeVisible (inner.get());
    EXPECT_EQ (root.showPopupForComponent (nullptr, inner.get(), {}), popup);
    EXPECT_EQ (root.getNumDetachedPopups(), 1);

    const auto before = popup->getPosition();
    target.setBounds (50, 50, 300, 300);
    EXPECT_EQ (popup->getPosition(), before);

    popup->deleteAndClose();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

// A popup asked for from inside a popup opens a call-out box on the top-level component that
// points at the converted point itself, an empty area there, as a box built for that point does.
TEST (FloatingTilePopup, APopupAskedForInsideAPopupOpensACallOutBoxAtThePoint)
{
    FloatingTile root (nullptr, nullptr);
    root.setSize (400, 400);
    juce::Component target;
    root.addAndMakeVisible (target);
    target.setBounds (0, 0, 400, 400);

    auto* content = new juce::Component();
    content->setSize (100, 50);
    auto* popup = root.showPopupForComponent (content, &target, { 200, 60 });
    ASSERT_NE (popup, nullptr);

    juce::Component inner;
    content->addAndMakeVisible (inner);
    inner.setBounds (10, 10, 20, 20);

    auto* boxContent = new juce::Component();
    boxContent->setSize (60, 30);
    EXPECT_EQ (root.showPopupForComponent (boxContent, &inner, { 5, 5 }), popup);
    EXPECT_EQ (root.getCurrentPopup(), popup);

    juce::CallOutBox* box = nullptr;

    for (auto* child : root.getChildren())
        if (auto* b = dynamic_cast<juce::CallOutBox*> (child))
            box = b;

    ASSERT_NE (box, nullptr);
    EXPECT_EQ (boxContent->getParentComponent(), box);

    const auto point = root.getLocalPoint (&inner, juce::Point<int> (5, 5));
    juce::Component same;
    same.setSize (60, 30);
    juce::CallOutBox expected (same, juce::Rectangle<int> (point, point), &root);
    EXPECT_EQ (box->getBounds(), expected.getBounds());

    root.removeChildComponent (&expected);
    box->dismiss();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

// 100 ms after it opens, a popup that is still on screen takes the focus and is repainted; one
// that went out of sight or closed is left alone.
TEST (FloatingTilePopup, AShowingPopupIsRepaintedWhenItTakesTheFocus)
{
    // Counts repaints of the whole popup; a child that repaints itself (a button that takes the
    // focus) marks only its own area.
    struct RepaintCounter : public juce::CachedComponentImage
    {
        explicit RepaintCounter (std::shared_ptr<int> c) : count (std::move (c)) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++*count > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
        std::shared_ptr<int> count;
    };

    enum class Then
    {
        staysShown,
        tileHidden,
        closed
    };

    const std::pair<Then, bool> cases[] = { { Then::staysShown, true },
                                            { Then::tileHidden, false },
                                            { Then::closed, false } };

    for (const auto& [then, repainted] : cases)
    {
        SCOPED_TRACE ((int) then);
        FloatingTile root (nullptr, nullptr);
        root.setSize (400, 400);
        root.addToDesktop (0);
        root.setVisible (true);
        juce::Component target;
        root.addAndMakeVisible (target);
        target.setBounds (0, 0, 400, 400);

        auto* content = new juce::Component();
        content->setSize (100, 50);
        juce::Component::SafePointer<juce::Component> popup (
            root.showPopupForComponent (content, &target, { 100, 100 }));
        ASSERT_NE (popup, nullptr);

        // The fade ends at once, so that only the focus step can repaint the popup from here on.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
        auto count = std::make_shared<int> (0);
        popup->setCachedComponentImage (new RepaintCounter (count));

        if (then == Then::tileHidden)
            root.setVisible (false);
        else if (then == Then::closed)
            root.showPopupForComponent (nullptr, &target, {});

        *count = 0;
        const auto assertions =
            test::countJuceAssertions ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); });

        EXPECT_EQ (*count > 0, repainted);
        EXPECT_EQ (assertions, 0);

        if (popup != nullptr)
            popup->setCachedComponentImage (nullptr);
    }
}

// A popup without a resize corner of its own gets a resizable viewport sized by the window
// that holds the tile; one with a corner anywhere inside stays as it is.
TEST (FloatingTilePopup, OnlyContentWithoutAResizeCornerIsWrappedInAViewport)
{
    juce::Component window;
    window.setSize (1000, 800);
    FloatingTile tile (nullptr, nullptr);
    window.addAndMakeVisible (tile);

    juce::Component withCorner, deeper, inner;
    juce::ResizableCornerComponent corner (&withCorner, nullptr), innerCorner (&inner, nullptr);
    withCorner.addAndMakeVisible (corner);
    deeper.addAndMakeVisible (inner);
    inner.addAndMakeVisible (innerCorner);

    for (auto* c : { &withCorner, &deeper })
    {
        EXPECT_TRUE (FloatingTile::containsResizableCorner (c));
        EXPECT_EQ (tile.wrapInResizableViewport (c, 0), c);
    }

    for (const int maximised : { 0, 1 })
    {
        SCOPED_TRACE (maximised);
        auto* content = new juce::Component ("Content");
        content->setSize (200, 900);
        EXPECT_FALSE (FloatingTile::containsResizableCorner (content));

        std::unique_ptr<juce::Component> wrapped (tile.wrapInResizableViewport (content, maximised));
        auto* viewport = dynamic_cast<ResizableViewport*> (wrapped.get());
        ASSERT_NE (viewport, nullptr);
        EXPECT_EQ (viewport->getViewport().getViewedComponent(), content);
        EXPECT_EQ (viewport->getRestoreHeight(), 600) << "three quarters of the window's 800";
        EXPECT_EQ (viewport->getMaximiseButton().getToggleState(), maximised == 1);
    }
}

} // namespace vezu
