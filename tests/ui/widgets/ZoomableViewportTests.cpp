// The zoomable viewport: zoom limits and listeners, the scroll mapping, panning, edge scrolling
// while dragging, the content swap and the overlay popup.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu
{
namespace
{

// Drives a viewport through its public handlers with hand-made mouse, wheel and key events, then
// reads back the zoom factor, the scroll bar ranges and the content's drawn bounds. The fixture
// gives each test a 400 x 300 view over content of the same size, already centred at zoom 1.
// Scroll bars may notify through the message loop, so tests either ask for a synchronous
// notification or pump the loop before they look at the content. The content swap is stepped by
// calling the timer callback directly, which makes its values exact.
struct ZoomRecorder : ZoomableViewport::ZoomListener
{
    void zoomFactorChanged (float z) override { zooms.add (z); }
    juce::Array<float> zooms;
};

// Returns a raw pointer that the tests hand to the viewport as content, pending content or popup,
// and never delete themselves. It wants keyboard focus so that the focus test can give it the
// focus.
juce::Component* sizedComponent (int w, int h, const juce::String& name = {})
{
    auto* c = new juce::Component (name);
    c->setSize (w, h);
    c->setWantsKeyboardFocus (true);
    return c;
}

// A viewport of 400 x 300 whose first centring (posted by its first layout) has run.
struct ViewportFixture : public ::testing::Test
{
    void SetUp() override { make (400, 300); }

    void make (int contentW, int contentH)
    {
        viewport = std::make_unique<ZoomableViewport> (sizedComponent (contentW, contentH, "content"));
        // The size triggers the first layout, which posts the centring, so it has to be set before
        // the queue is pumped.
        viewport->setSize (400, 300);
        EXPECT_TRUE (test::pumpPosted());
    }

    // Asks the viewport afresh on each call, because a content swap replaces the component and a
    // kept reference would then point to the old one.
    juce::Component& content() { return *viewport->getContentComponent(); }
    // Bounds in the parent include the component's transform, so they show the content as zoomed.
    juce::Rectangle<int> drawnContent() { return content().getBoundsInParent(); }

    // Declared before the viewport so that it is destroyed after it: JUCE has to be running for as
    // long as components exist.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<ZoomableViewport> viewport;
};

// The pointer sits at the middle of the view, which is the point a ctrl-wheel zoom holds in place.
juce::MouseEvent wheelEvent (juce::Component& c, juce::ModifierKeys mods)
{
    return test::mouseEventWith (c, mods, { 200.0f, 150.0f }, { 200.0f, 150.0f }, false);
}

juce::MouseWheelDetails wheel (float dx, float dy)
{
    // The braces zero the remaining fields, so the wheel is neither reversed nor smooth nor
    // inertial.
    juce::MouseWheelDetails d{};
    d.deltaX = dx;
    d.deltaY = dy;
    return d;
}

} // namespace

TEST_F (ViewportFixture, StepZoomRefusesToLeaveItsLimitsAndTheCtrlWheelStaysInThem)
{
    ZoomRecorder r;
    viewport->addZoomListener (&r);

    struct Case
    {
        float start;
        bool zoomIn;
        bool changes;
        float after;
    };

    // Starting on a limit, a step returns false and reports nothing. Close to a limit it is
    // clipped but still counts as a change: 2.9 x 1.1 = 3.19 becomes 3.0, and 0.26 / 1.1 = 0.236
    // becomes 0.25.
    for (const auto& c :
         { Case{ 0.25f, false, false, 0.25f }, Case{ 3.0f, true, false, 3.0f }, Case{ 1.0f, true, true, 1.1f },
           Case{ 1.0f, false, true, 1.0f / 1.1f }, Case{ 2.9f, true, true, 3.0f }, Case{ 0.26f, false, true, 0.25f } })
    {
        viewport->applyZoom (c.start);
        // Counted after applyZoom, which may report a change of its own, so that the step's report
        // is measured alone.
        const auto reported = r.zooms.size();
        EXPECT_EQ (viewport->stepZoom (c.zoomIn), c.changes) << c.start;
        EXPECT_FLOAT_EQ (viewport->getZoomFactor(), c.after) << c.start;
        EXPECT_EQ (r.zooms.size(), reported + (c.changes ? 1 : 0)) << c.start;
    }

    // The command modifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    // The last case left the zoom at 0.25. At a factor of 1.15 a notch, 18 notches are enough to
    // pass 3.0, so the remaining ones push against the limit.
    for (int i = 0; i < 40; ++i)
        viewport->mouseWheelMove (wheelEvent (*viewport, ctrl), wheel (0.0f, 1.0f));

    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 3.0f);

    for (int i = 0; i < 40; ++i)
        viewport->mouseWheelMove (wheelEvent (*viewport, ctrl), wheel (0.0f, -1.0f));

    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.25f);

    // A pinch is limited by the maximum only.
    viewport->mouseMagnify (wheelEvent (*viewport, {}), 0.5f);
    // 0.25 x 0.5 = 0.125, below the 0.25 at which steps and the wheel stop.
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.125f);
    viewport->mouseMagnify (wheelEvent (*viewport, {}), 100.0f);
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 3.0f);

    // Lowering the maximum below the current zoom pulls the zoom down at once, from 3.0 to 1.5,
    // and a further step in is refused.
    viewport->setMaxZoomFactor (1.5f);
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 1.5f);
    EXPECT_FALSE (viewport->stepZoom (true));

    // Nonsense from a caller leaves the zoom alone.
    viewport->applyZoom (std::nanf (""));
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 1.5f);
    // A scale of zero could not be inverted to map points back into the content, so the zoom has
    // to stay above it.
    viewport->applyZoom (0.0f);
    EXPECT_GT (viewport->getZoomFactor(), 0.0f);
    // The recorder is local while the fixture owns the viewport, which lives longer, so it is
    // taken off here.
    viewport->removeZoomListener (&r);
}

TEST_F (ViewportFixture, ZoomListenersAreHeldOnceAndWeakly)
{
    ZoomRecorder r;
    viewport->addZoomListener (&r);
    // Adding the same listener twice must still give one report for each change, so 2.0 is
    // recorded once below.
    viewport->addZoomListener (&r);
    viewport->applyZoom (2.0f);
    EXPECT_EQ (r.zooms, juce::Array<float> ({ 2.0f }));

    {
        // Destroyed at the end of this block while still registered, which leaves the viewport
        // with a dead entry to skip.
        ZoomRecorder gone;
        viewport->addZoomListener (&gone);
    }

    viewport->applyZoom (1.0f); // the listener that went is skipped
    viewport->removeZoomListener (&r);
    viewport->applyZoom (1.5f);
    // The 1.5 is missing because the recorder was removed before that change.
    EXPECT_EQ (r.zooms, juce::Array<float> ({ 2.0f, 1.0f }));
}

TEST_F (ViewportFixture, TheScrollBarsPlaceTheContent)
{
    // The first layout centres the content at zoom 1.
    EXPECT_EQ (drawnContent(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_TRUE (viewport->getWantsKeyboardFocus());

    auto& h = viewport->getHorizontalScrollBar();
    auto& v = viewport->getVerticalScrollBar();

    // The synchronous notification moves the content before the call returns, so no pumping is
    // needed. Start 0 puts the left edge at 3/4 of 400 = 300, start 1 puts the right edge at 1/4
    // of 400 = 100.
    h.setCurrentRangeStart (0.0, juce::sendNotificationSync);
    EXPECT_EQ (drawnContent().getX(), 300); // left edge at three quarters
    h.setCurrentRangeStart (1.0, juce::sendNotificationSync);
    EXPECT_EQ (drawnContent().getRight(), 100); // right edge at a quarter
    v.setCurrentRangeStart (0.0, juce::sendNotificationSync);
    // The same mapping vertically: 3/4 of 300 = 225.
    EXPECT_EQ (drawnContent().getY(), 225);

    // Content far wider than the view still gets a visible size of 0.3.
    content().setSize (4000, 300);
    EXPECT_NEAR (viewport->getHorizontalScrollBar().getCurrentRangeSize(), 0.3, 1e-9);
    EXPECT_NEAR (viewport->getVerticalScrollBar().getCurrentRangeSize(), 1.0, 1e-9);
}

TEST_F (ViewportFixture, ZoomingOnAPointOrAnAreaCentresIt)
{
    viewport->applyZoom (2.0f, { 100.0f, 50.0f });
    // Maps the content's point through its transform into the view, where it should land on the
    // middle of 400 x 300.
    const auto centre = viewport->getLocalPoint (&content(), juce::Point<float> (100.0f, 50.0f));
    EXPECT_NEAR (centre.x, 200.0f, 1.0f);
    EXPECT_NEAR (centre.y, 150.0f, 1.0f);

    // 100 x 50 into 400 x 300: limited by the width, then by the maximum.
    viewport->fitToArea ({ 300, 200, 100, 50 });
    // The width allows 400 / 100 = 4 and the height 300 / 50 = 6. The smaller one, 4, is cut to
    // the maximum of 3; once the maximum is 5, the 4 is used in full.
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 3.0f);
    viewport->setMaxZoomFactor (5.0f);
    viewport->fitToArea ({ 300, 200, 100, 50 });
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 4.0f);
    const auto areaCentre = viewport->getLocalPoint (&content(), juce::Point<float> (350.0f, 225.0f));
    EXPECT_NEAR (areaCentre.x, 200.0f, 3.0f);
    EXPECT_NEAR (areaCentre.y, 150.0f, 3.0f);

    // A huge area is shown at the smallest zoom, still centred on its centre; an empty one
    // changes nothing.
    content().setSize (3000, 6000);
    // The fit would need 400 / 2000 = 0.2 across and 300 / 4000 = 0.075 down, both below the
    // smallest zoom, so 0.25 is used. The area's centre is (100 + 1000, 200 + 2000).
    viewport->fitToArea ({ 100, 200, 2000, 4000 });
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.25f);
    const auto middle = viewport->getLocalPoint (&content(), juce::Point<float> (1100.0f, 2200.0f));
    EXPECT_NEAR (middle.x, (float) (viewport->getWidth() / 2), 3.0f);
    EXPECT_NEAR (middle.y, (float) (viewport->getHeight() / 2), 3.0f);
    viewport->fitToArea ({ 0, 0, 100000, 100000 });
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.25f);
    // An empty area has no size to divide by, so the zoom must stay as it was.
    viewport->fitToArea ({});
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.25f);
}

TEST_F (ViewportFixture, TheWheelPansAndDraggingPansOnlyWhenAllowed)
{
    auto& h = viewport->getHorizontalScrollBar();
    auto& v = viewport->getVerticalScrollBar();
    const auto h0 = h.getCurrentRangeStart(), v0 = v.getCurrentRangeStart();

    viewport->mouseWheelMove (wheelEvent (*viewport, {}), wheel (0.5f, 1.0f));
    // A wheel delta of 1 moves a bar by 0.1, so 0.5 gives 0.05. Positive deltas lower the start.
    EXPECT_NEAR (h.getCurrentRangeStart(), h0 - 0.05, 1e-9);
    EXPECT_NEAR (v.getCurrentRangeStart(), v0 - 0.1, 1e-9);
    // Taken before the loop runs: the bar's range has already changed, but the content has not
    // followed yet.
    const auto movedBefore = drawnContent();
    // The bars notify later.
    EXPECT_TRUE (test::pumpUntil ([&] { return drawnContent() != movedBefore; }));

    viewport->setWheelScrollEnabled (false);
    viewport->mouseWheelMove (wheelEvent (*viewport, {}), wheel (1.0f, 1.0f));
    EXPECT_NEAR (v.getCurrentRangeStart(), v0 - 0.1, 1e-9);

    // Runs one complete drag of 60 pixels to the right and returns how far the horizontal start
    // moved. Each call takes its own starting value, so calls can follow one another.
    const auto drag = [&] (juce::ModifierKeys button)
    {
        const auto start = h.getCurrentRangeStart();
        viewport->mouseDown (test::mouseEventWith (*viewport, button, { 200, 150 }, { 200, 150 }, false));
        viewport->mouseDrag (test::mouseEventWith (*viewport, button, { 260, 150 }, { 200, 150 }, true));
        // Lets pending notifications run while the button is still down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        viewport->mouseUp (test::mouseEventWith (*viewport, button, { 260, 150 }, { 200, 150 }, true));
        return h.getCurrentRangeStart() - start;
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto middle = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);

    // Dragging right moves the content right: the start falls.
    EXPECT_LT (drag (left), -0.01);
    // This switch affects the left button; the middle button pans with it off as well.
    viewport->enableDragScrolling (false);
    EXPECT_NEAR (drag (left), 0.0, 1e-9);
    EXPECT_LT (drag (middle), -0.01);
}

TEST_F (ViewportFixture, EdgeScrollingWaitsUntilTheDragHasBeenInside)
{
    auto& inner = content();
    auto& h = viewport->getHorizontalScrollBar();
    const auto rightEdge = juce::Point<float> (395.0f, 150.0f);
    const auto middle = juce::Point<float> (200.0f, 150.0f);
    // Builds the event on the content, as a component dragged inside it would. The static call has
    // to find the viewport from that component, and the event's position is relative to it, hence
    // the conversion. The flag marks the mouse up.
    const auto dragAt = [&] (juce::Point<float> p, bool up)
    {
        const auto inContent = inner.getLocalPoint (viewport.get(), p);
        return ZoomableViewport::checkDragScroll (test::mouseEventAt (inner, inContent, inContent, true), up);
    };

    // Starting in the edge zone does nothing ...
    const auto start = h.getCurrentRangeStart();
    EXPECT_FALSE (dragAt (rightEdge, false));
    // Gives a scroll timer time to fire, so an unwanted start would show up as a moved bar.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_DOUBLE_EQ (h.getCurrentRangeStart(), start);

    // ... until the pointer was inside once.
    dragAt (middle, false);
    dragAt (rightEdge, false);
    // At the right edge the start rises, which brings content further to the right into view.
    EXPECT_TRUE (test::pumpUntil ([&] { return h.getCurrentRangeStart() > start + 0.01; }));

    // After mouse up the next drag has to arm it again.
    dragAt (rightEdge, true);
    const auto stopped = h.getCurrentRangeStart();
    dragAt (rightEdge, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // The small tolerance allows for a last bit of movement; real edge scrolling would go well
    // beyond it.
    EXPECT_NEAR (h.getCurrentRangeStart(), stopped, 0.02);

    // Outside any viewport the call does nothing.
    juce::Component loose;
    loose.setSize (10, 10);
    EXPECT_FALSE (ZoomableViewport::checkDragScroll (test::mouseEventAt (loose, {}, {}, true), false));
}

TEST_F (ViewportFixture, AContentSwapShrinksAndFadesThenTheNewContentFadesIn)
{
    viewport->beginContentSwap (0.9f);
    EXPECT_TRUE (viewport->isSwappingContent());
    EXPECT_FALSE (content().isVisible());
    const auto startBounds = viewport->getSwapBounds();

    // Called by hand, since the message loop does not run in this test and no timer fires in
    // between. Two ticks at 0.9 give 0.9 x 0.9 = 0.81, for the alpha and for the size, which
    // shrinks around a fixed centre.
    viewport->timerCallback();
    viewport->timerCallback();
    EXPECT_NEAR (viewport->getSwapAlpha(), 0.81f, 1e-5f);
    EXPECT_NEAR (viewport->getSwapBounds().getWidth(), startBounds.getWidth() * 0.81f, 0.01f);
    EXPECT_NEAR (viewport->getSwapBounds().getCentreX(), startBounds.getCentreX(), 0.01f);
    EXPECT_NEAR (viewport->getSwapBounds().getCentreY(), startBounds.getCentreY(), 0.01f);

    // No callback set: installing still works and the missing callback is skipped.
    viewport->setPendingContent (sizedComponent (800, 600, "next"));
    viewport->installPendingContent();
    EXPECT_EQ (content().getName(), "next");
    EXPECT_FALSE (viewport->isSwappingContent());
    EXPECT_TRUE (content().isVisible());
    // The new content takes over the alpha the old one had faded to, so the picture doesn't jump.
    EXPECT_NEAR (content().getAlpha(), 0.81f, 0.01f);
    // 800 x 600 fits into 400 x 300 at 0.5.
    EXPECT_FLOAT_EQ (viewport->getZoomFactor(), 0.5f); // fitted into the view

    // Each tick now multiplies by 1.2: 0.81 becomes 0.972, and the next tick would give 1.166, so
    // the alpha is held at 1 and the timer stops.
    viewport->timerCallback();
    EXPECT_NEAR (content().getAlpha(), 0.81f * 1.2f, 0.01f);
    EXPECT_TRUE (viewport->isTimerRunning());
    viewport->timerCallback();
    EXPECT_FLOAT_EQ (content().getAlpha(), 1.0f);
    EXPECT_FALSE (viewport->isTimerRunning());

    juce::Array<juce::Component*> told;
    viewport->setContentChangedCallback ([&] (juce::Component* c) { told.add (c); });
    viewport->installPendingContent(); // nothing pending: nothing happens
    EXPECT_TRUE (told.isEmpty());
    viewport->setPendingContent (sizedComponent (100, 100, "third"));
    viewport->installPendingContent();
    // Called once, with the component that is already installed as content when the callback is
    // checked.
    EXPECT_EQ (told, juce::Array<juce::Component*> ({ &content() }));
}

TEST_F (ViewportFixture, AnOverlayPopupGrowsWithTheZoomAndTheDarkLayerClosesIt)
{
    viewport->applyZoom (2.0f);
    viewport->showInOverlay (sizedComponent (80, 40, "Popup"), { 10, 10, 30, 20 });
    auto* holder = viewport->getOverlayPopup();
    ASSERT_NE (holder, nullptr);
    // The holder adds 20 to the width and 52 to the height of its component: 80 x 40 gives 100 x
    // 92, and 120 x 60 later gives 140 x 112.
    EXPECT_EQ (holder->getWidth(), 100);
    EXPECT_EQ (holder->getHeight(), 92);
    // The popup grows more slowly than the content: at zoom 2 its scale is 2 to the power of 0.7,
    // about 1.62.
    EXPECT_NEAR (holder->getTransform().mat00, std::pow (2.0f, 0.7f), 1e-5f);
    EXPECT_TRUE (viewport->getDarkLayer().isVisible());
    EXPECT_EQ (viewport->getDarkLayer().getPopupBounds(), holder->getBoundsInParent());
    EXPECT_EQ (viewport->getDarkLayer().getSourceArea(), juce::Rectangle<float> (10, 10, 30, 20));
    EXPECT_TRUE (viewport->getLocalBounds().contains (holder->getBoundsInParent()));

    // A component that grows resizes its popup.
    holder->getContent()->setSize (120, 60);
    EXPECT_EQ (holder->getWidth(), 140);
    EXPECT_EQ (holder->getHeight(), 112);

    // A popup larger than the view less 50 pixels is shown at scale 1, never smaller.
    viewport->showInOverlay (sizedComponent (500, 400, "Large"), {});
    // Showing another popup changes what getOverlayPopup returns, so the earlier holder pointer is
    // not used after this point.
    EXPECT_FLOAT_EQ (viewport->getOverlayPopup()->getTransform().mat00, 1.0f);

    auto& dark = viewport->getDarkLayer();
    dark.mouseDown (test::mouseEventAt (dark, { 5, 5 }, { 5, 5 }, false));
    EXPECT_EQ (viewport->getOverlayPopup(), nullptr);
    EXPECT_FALSE (dark.isVisible());
    // The layer itself outlives its popup and is merely taken out of its parent, so the reference
    // stays valid here.
    EXPECT_EQ (dark.getParentComponent(), nullptr);
}

TEST_F (ViewportFixture, ThePopupTakesTheFocusAndClosingItGivesItBackToTheContent)
{
    // Keyboard focus needs a component that is showing in a real window, so this test puts the
    // viewport on the desktop.
    viewport->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    viewport->setVisible (true);
    ASSERT_TRUE (test::pumpUntil ([&] { return viewport->isShowing(); }));
    content().grabKeyboardFocus();

    // Some displays never grant the focus, which says nothing about the viewport, so the test is
    // skipped and does not fail.
    if (!test::pumpUntil ([&] { return content().hasKeyboardFocus (false); }, 2000))
        GTEST_SKIP() << "no keyboard focus on this display";

    viewport->showInOverlay (sizedComponent (80, 40, "Popup"), { 10, 10, 30, 20 });
    ASSERT_NE (viewport->getOverlayPopup(), nullptr);
    // With true, focus on a child of the holder counts too; the check on the content below asks
    // for the component itself.
    EXPECT_TRUE (viewport->getOverlayPopup()->hasKeyboardFocus (true));

    auto& dark = viewport->getDarkLayer();
    dark.mouseDown (test::mouseEventAt (dark, { 5, 5 }, { 5, 5 }, false));
    EXPECT_EQ (viewport->getOverlayPopup(), nullptr);
    EXPECT_TRUE (content().hasKeyboardFocus (false));
    viewport->removeFromDesktop();
}

TEST_F (ViewportFixture, DraggingThePopupMovesItsShadowButNotTheSourceHighlight)
{
    viewport->showInOverlay (sizedComponent (80, 40, "Popup"), { 10, 10, 30, 20 });
    auto* holder = viewport->getOverlayPopup();
    ASSERT_NE (holder, nullptr);
    const auto before = holder->getBoundsInParent();

    holder->mouseDown (test::mouseEventAt (*holder, { 5, 5 }, { 5, 5 }, false));
    holder->mouseDrag (test::mouseEventAt (*holder, { 25, 15 }, { 5, 5 }, true));
    // The pointer moves from (5, 5) to (25, 15). At zoom 1 the popup's scale is 1, so that is
    // exactly 20 and 10 pixels in the view.
    EXPECT_EQ (holder->getBoundsInParent(), before.translated (20, 10));
    EXPECT_EQ (viewport->getDarkLayer().getPopupBounds(), holder->getBoundsInParent());
    EXPECT_EQ (viewport->getDarkLayer().getSourceArea(), juce::Rectangle<float> (10, 10, 30, 20));
}

} // namespace vezu

namespace vezu
{

TEST_F (ViewportFixture, ZoomingKeepsTheContentPointUnderThePointerInPlace)
{
    // The pointer was last over the content's middle (where the first centring puts it).
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    for (int i = 0; i < 3; ++i)
    {
        viewport->mouseWheelMove (wheelEvent (*viewport, ctrl), wheel (0.0f, 1.0f));
        // At zoom 1 the content fills the view, so the point (200, 150) has the same coordinates
        // in both and should keep them. It is checked after each notch, so a drift can't cancel
        // out by the end.
        const auto p = viewport->getLocalPoint (&content(), juce::Point<float> (200.0f, 150.0f));
        EXPECT_NEAR (p.x, 200.0f, 2.0f) << i;
        EXPECT_NEAR (p.y, 150.0f, 2.0f) << i;
    }

    EXPECT_NEAR (viewport->getZoomFactor(), 1.15f * 1.15f * 1.15f, 1e-4f);
}

TEST_F (ViewportFixture, WasdKeysAreTakenWithoutModifiersAndScrollOnlyWhereAllowed)
{
    struct Case
    {
        juce::KeyPress key;
        bool taken;
    };

    // Upper and lower case letters are both taken, but a held shift or command key makes the press
    // fall through to others.
    for (const auto& c : { Case{ juce::KeyPress ('w'), true }, Case{ juce::KeyPress ('A'), true },
                           Case{ juce::KeyPress ('s', {}, 's'), true }, Case{ juce::KeyPress ('d'), true },
                           Case{ juce::KeyPress ('x'), false },
                           Case{ juce::KeyPress ('w', juce::ModifierKeys::commandModifier, 0), false },
                           Case{ juce::KeyPress ('d', juce::ModifierKeys::shiftModifier, 'D'), false } })
        EXPECT_EQ (viewport->keyPressed (c.key), c.taken) << c.key.getTextDescription();

    // Without a focus predicate, or one that refuses, the keys never scroll.
    EXPECT_FALSE (viewport->keyStateChanged (true));
    int asked = 0;
    // Counts the question, then refuses. The count of 1 shows that the predicate was really asked,
    // so the false result is not just the one seen without a predicate.
    viewport->setFocusPredicate ([&] (juce::Component*) { return ++asked, false; });
    EXPECT_FALSE (viewport->keyStateChanged (true));
    EXPECT_EQ (asked, 1);
}

} // namespace vezu
